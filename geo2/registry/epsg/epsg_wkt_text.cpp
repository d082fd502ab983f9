// Small pieces every WKT writer of the registry shares: the AUTHORITY
// element, quoting, and the keywords of transformation methods and
// projection parameters.
#include "geo2/registry/epsg/epsg_registry.h"

#include "foundation/string_format.h"

#include <sqlite3.h>

#include <locale>

namespace Hvl::geo2 {

namespace {

// The words the method keywords are made of.
constexpr const char word_molodensky[] = "molodensky";
constexpr const char word_badekas[] = "badekas";
constexpr const char word_standard[] = "standard";
constexpr const char word_abridged[] = "abridged";
constexpr const char word_coordinate_frame[] = "coordinate_frame";
constexpr const char word_position_vector[] = "position_vector";

// The underscore goes only between words, because it is added when something is already in the
// text: molodensky and badekas become molodensky_badekas.
std::string joined(std::initializer_list<const char*> words)
{
    std::string text;
    for (const char* word : words) {
        if (!text.empty())
            text += '_';
        text += word;
    }
    return text;
}

// Keeps the keywords ready for lookup by method code. The constructor lists them the other way
// round, one keyword with all its codes, and spreads each row into single map entries.
struct method_keywords {
    std::map<epsg_code, std::string> by_code;
    method_keywords()
    {
        const std::string badekas_frame = joined({word_molodensky, word_badekas, word_coordinate_frame});
        const std::string badekas_vector = joined({word_molodensky, word_badekas, word_position_vector});
        const std::pair<std::vector<epsg_code>, std::string> rows[] = {
            {{1031, 1035, 9603}, "geocentric_translation"},
            {{1032, 1038, 9607}, word_coordinate_frame},
            {{1033, 1037, 9606}, word_position_vector},
            {{1034, 1039, 9636}, badekas_frame},
            {{1061, 1062, 1063}, badekas_vector},
            {{1053, 1054, 1055}, "time_dependent_position_vector"},
            {{1056, 1057, 1058}, "time_dependent_coordinate_frame"},
            {{1065}, "time_specific_position_vector"},
            {{1066}, "time_specific_coordinate_frame"},
            {{9604}, joined({word_standard, word_molodensky})},
            {{9605}, joined({word_abridged, word_molodensky})},
            {{9613}, "nadcon"},
            {{9615}, "ntv2"},
            {{9619}, "geographic_offset_2d"},
            {{9620}, "norway_offshore_interpolation"},
            {{9660}, "geographic_offset_3d"},
        };
        // No code stands in two rows. If one did, the later row would silently replace the earlier
        // keyword.
        for (const auto& [codes, keyword] : rows)
            for (const epsg_code code : codes)
                by_code[code] = keyword;
    }
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. C++ guarantees that concurrent first calls build it only once.
const std::map<epsg_code, std::string>& method_keyword_table()
{
    static const method_keywords table;
    return table.by_code;
}

} // namespace

// SQLite accepts a null statement here and does nothing. The result is dropped, since it only
// repeats the error of the last step.
void statement_finaliser::operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }

// The code is written as given, in quotes: 4326 becomes AUTHORITY["EPSG","4326"].
std::string epsg_registry::authority_text(epsg_code code)
{
    return "AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]";
}

std::string epsg_registry::quoted(const std::string& text) { return "\"" + text + "\""; }

// Unlike quoted, this passes the text as a C string, so anything after an embedded NUL character
// is left out.
std::string epsg_registry::quoted_format(const std::string& text) { return Hvl::format("\"%s\"", text.c_str()); }

std::string epsg_registry::wkt_parameter_name(epsg_code parameter)
{
    // The bounds are the lowest and highest codes of the switch below. A new case outside them
    // would never be reached unless the range is widened too.
    if (parameter < 1036 || parameter > 8833)
        return std::string();
    switch (parameter) {
    case 1036: // Krovak's co-latitude of the cone axis, WKT1's azimuth
        return "azimuth";
    case 1039:
        return "projection_plane_origin_height";
    // Several codes share one keyword, here and in the groups below, so a keyword cannot be turned
    // back into a single code.
    case 8801:
    case 8821:
    case 8828:
        return "latitude_of_origin";
    case 8802:
    case 8822:
    case 8833:
        return "central_meridian";
    case 8805:
    case 8815:
    case 8819:
    case 1038:
        return "scale_factor";
    case 8806:
    case 8816:
    case 8826:
        return "false_easting";
    case 8807:
    case 8817:
    case 8827:
        return "false_northing";
    case 8811:
        return "latitude_of_center";
    case 8812:
        return "longitude_of_center";
    case 8813:
        return "azimuth";
    case 8814:
        return "rectified_grid_angle";
    case 8818:
        return "pseudo_standard_parallel_1";
    case 8823:
    case 8832:
        return "standard_parallel_1";
    case 8824:
        return "standard_parallel_2";
    case 8829:
        return "longitude_of_origin";
    case 8830:
        return "initial_longitude";
    case 8831:
        return "zone_width";
    // Codes inside the range but without a keyword end here; the empty string tells the caller
    // that there is none.
    default:
        return std::string();
    }
}

std::string epsg_registry::transformation_method_keyword(epsg_code method) const
{
    // 1031 and 9660 are the lowest and highest codes in the keyword table, so a method added
    // beyond them needs this range changed as well. Codes that fall between the entries are caught
    // by the lookup.
    if (method < 1031 || method > 9660)
        return std::string();
    const auto& table = method_keyword_table();
    const auto it = table.find(method);
    return it != table.end() ? it->second : std::string();
}

std::string epsg_registry::parameter_name(epsg_code parameter) const
{
    // Uses find rather than the index operator, which would insert an entry for an unknown code
    // and is not allowed in a const method.
    const auto it = parameter_name_table_.find(parameter);
    return it != parameter_name_table_.end() ? it->second : std::string();
}

std::string epsg_registry::parameter_identifier(epsg_code parameter) const
{
    const auto it = parameter_identifier_table_.find(parameter);
    return it != parameter_identifier_table_.end() ? it->second : std::string();
}

// An alias wins and is returned exactly as the table holds it. Only an identifier without an alias
// is put in lower case, so False_Easting would become false_easting.
std::string epsg_registry::parameter_keyword(const std::string& identifier) const
{
    const auto it = parameter_alias_table_.find(identifier);
    if (it != parameter_alias_table_.end())
        return it->second;
    // The classic locale, so that the keyword is the same on every machine.
    std::string lower = identifier;
    for (char& c : lower)
        c = std::tolower(c, std::locale::classic());
    return lower;
}

// Goes from code to identifier to keyword. An unknown code is not stopped halfway: its empty
// identifier passes through the same alias lookup.
std::string epsg_registry::parameter_keyword_by_code(epsg_code parameter) const
{
    return parameter_keyword(parameter_identifier(parameter));
}

epsg_code_set epsg_registry::accepted_methods() { return accepted_method_codes(); }

} // namespace Hvl::geo2
