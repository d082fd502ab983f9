#pragma once
// Readers of the stored reference files in tests/data (made by make_reference.py there).

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cad/cg/area.h"

namespace cg_test {

inline std::string data_path(const std::string& name)
{
    return std::string(HVL_TEST_DATA_DIR) + "/" + name;
}

inline std::ifstream open_data(const std::string& name)
{
    std::ifstream in(data_path(name));
    if (!in)
        throw std::runtime_error("missing reference file " + name);
    return in;
}

// "ring <n> x y ..." after the keyword has been read.
inline Hvl::cg::area_ring read_ring(std::istream& in, bool hole = false)
{
    std::size_t n = 0;
    in >> n;
    Hvl::cg::area_ring ring;
    ring.hole = hole;
    for (std::size_t i = 0; i < n; ++i) {
        double x = 0, y = 0;
        in >> x >> y;
        ring.emplace_back(x, y);
    }
    return ring;
}

inline Hvl::cg::area square(double x0, double y0, double x1, double y1, bool hole = false)
{
    return Hvl::cg::area{Hvl::cg::area_ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, hole)};
}

} // namespace cg_test
