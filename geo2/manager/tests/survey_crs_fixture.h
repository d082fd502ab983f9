// The WKT1 texts of tests/data/survey_crs_wkt1.txt (made by make_survey_crs.sh),
// coordinate transforms built from them, and the reader of the data files.
#pragma once

#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/transform_manager.h"
#include "geo2/wkt/object_builder.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace survey_crs_fixture {

inline std::string wkt1_text(int code)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/survey_crs_wkt1.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (!line.empty() && line[0] != '#' && tab != std::string::npos && std::stoi(line.substr(0, tab)) == code)
            return line.substr(tab + 1);
    }
    throw std::runtime_error("survey_crs_fixture: no text for the code");
}

// The numbers of each line of a file of tests/data ('#' lines are comments).
inline std::vector<std::vector<double>> data_rows(const std::string& name)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        std::vector<double> values;
        for (double v; row >> v;)
            values.push_back(v);
        rows.push_back(values);
    }
    return rows;
}

// A transform over the one manager built from the code's text.
inline Hvl::geo2::coordinate_transform transform_over(int code)
{
    Hvl::geo2::transform_manager managers;
    Hvl::geo2::wkt::object_builder builder;
    if (!builder.try_build_coordinate_manager_from_text(wkt1_text(code), managers, true))
        throw std::runtime_error("survey_crs_fixture: the text does not build");
    Hvl::geo2::coordinate_transform t;
    t.set_manager(managers);
    return t;
}

} // namespace survey_crs_fixture
