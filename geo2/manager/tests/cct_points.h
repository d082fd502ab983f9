// Points moved by PROJ's cct, as the reference scripts of tests/data store
// them: "case<TAB>x y z -> x' y' z'" lines under '#' comments.
#pragma once

#include "geo2/manager/tests/manager_registry_support.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mgrtest {

struct cct_point {
    double in[3];
    double out[3];
};

// The points of one case of a stored reference file in tests/data.
inline std::vector<cct_point> cct_points(const std::string& file, const std::string& name)
{
    std::vector<cct_point> out;
    std::ifstream in(data_path(file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + "\t", 0) != 0)
            continue;
        std::string arrow;
        cct_point p{};
        std::istringstream fields(line.substr(name.size() + 1));
        fields >> p.in[0] >> p.in[1] >> p.in[2] >> arrow >> p.out[0] >> p.out[1] >> p.out[2];
        out.push_back(p);
    }
    return out;
}

} // namespace mgrtest
