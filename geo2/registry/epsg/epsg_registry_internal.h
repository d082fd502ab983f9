// Helpers shared by the EPSG registry's sources; includes sqlite3.h, so it
// stays out of the public header.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <locale>
#include <string>
#include <string_view>

namespace Hvl::geo2::epsg_detail {

// The EPSG codes of the units the sources name.
inline constexpr epsg_code metre_code = 9001;
inline constexpr epsg_code degree_code = 9102;
inline constexpr epsg_code arc_second_code = 9104;
inline constexpr epsg_code packed_dms_code = 9110;
inline constexpr epsg_code integer_dms_code = 9121;
inline constexpr epsg_code ppm_code = 9202;

// Every EPSG code fits in 32 bits: read as such and sign-extended.
inline epsg_code code_column(sqlite3_stmt* statement, int column)
{
    return static_cast<epsg_code>(sqlite3_column_int(statement, column));
}

// The text without white space (classic locale) at either end.
inline std::string trimmed(const std::string& text)
{
    const auto space = [](char c) { return std::isspace(c, std::locale::classic()); };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && space(text[begin]))
        ++begin;
    while (end > begin && space(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The factor of a loaded unit of the kind; 0 when the table lacks it or
// it has no real factor (the sexagesimal forms load with factor 1).
inline double unit_factor(const epsg_registry& registry, epsg_code code, int32_t kind)
{
    const auto it = registry.unit_table().find(code);
    if (it == registry.unit_table().end() || it->second.kind() != kind)
        return 0.0;
    if (it->second.factor() == 1.0 && kind == unit_kind_angle && code != 9101)
        return 0.0;
    return it->second.factor();
}

// ---- identification of a WKT CRS ----
// The text with A to Z in lower case; every other byte (also of UTF-8
// sequences) unchanged.
inline std::string ascii_lower_case(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The EPSG datum of ESRI's name of it ("D_NAD_1983_2011"), 0 for another
// name: the WKT1_ESRI texts of 502 datums name them so.
epsg_code esri_datum_code(std::string_view name);

} // namespace Hvl::geo2::epsg_detail
