// What a METADATA node says about the definition it heads: the writer puts
// it out, a build fills it from the text it reads.
#pragma once

#include "geo2/objects/area_of_use.h"

#include <cstdint>
#include <string>

namespace Hvl::geo2::wkt {

struct metadata_info {
    explicit metadata_info(int32_t mode_argument = 0) : mode(mode_argument) {}

    int32_t record_kind = 3;
    bool flag = false;
    int32_t mode = 0;
    std::string name;
    std::string source;
    int32_t code = 0; // the definition's code at that source; signed, as codes are written
    std::string timestamp; // empty: the writer stamps the current local time
    degree_area area{std::string(), Hvl::unit::degrees(0.0), Hvl::unit::degrees(0.0), Hvl::unit::degrees(0.0),
                     Hvl::unit::degrees(0.0)};
    double version = 2.0; // 0.0: no METADATA node is written
    double t = 0.0;       // epoch in years; 0.0: none
    std::string comment;
};

} // namespace Hvl::geo2::wkt
