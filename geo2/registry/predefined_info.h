// One line of "predefined_info.wkt": a ready-made coordinate system set-up
// named by code and name, made of a CRS (by EPSG code or inline WKT), an
// optional datum transformation (EPSG code or shift model id) and an
// optional geoid model id.
//
// Line format: fields separated by '|' or TAB, a run of separators counting
// as one, at least 8 fields (later ones ignored):
//   code | crs code | fourth | transformation code | name | crs wkt | shift model id | geoid model id
// Since runs merge, a field is never empty: a line that gives its CRS by
// code puts a placeholder text in field 6.
#pragma once

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

namespace predefined {
// The base-10 integer at the start of the text (leading white space skipped,
// trailing characters ignored); 0 when there is none or it is out of range.
int32_t int_or_zero(const std::string& text);
} // namespace predefined

namespace wkt {

struct predefined_info {
    // False, the record unchanged, for a line of fewer than 8 fields.
    bool parse_line(const std::string& line);
    void clear();

    int32_t code = 0; // 0 marks an unusable record
    std::string name; // trimmed
    int32_t crs_code = 0; // 0: crs_wkt is the CRS
    int32_t fourth = 0;   // read, not used
    int32_t transformation_code = 0;
    int32_t shift_model_id = 0;
    int32_t geoid_model_id = 0;
    std::string crs_wkt;
};

} // namespace wkt
} // namespace Hvl::geo2
