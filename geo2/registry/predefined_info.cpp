/*
 * Cuts one line of predefined definitions into fields and copies them into a record. Parsing is
 * lenient about numbers and strict about length: a number that cannot be read becomes 0, while a
 * line with too few fields is refused before the record is touched.
 */
#include "geo2/registry/predefined_info.h"

#include <boost/algorithm/string/trim.hpp>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

namespace Hvl::geo2 {

int32_t predefined::int_or_zero(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    // The text "12abc" gives 12. "3000000000" fits a long long, so strtoll accepts it and the
    // int32_t range test is what turns it into 0. errno is reset beforehand because strtoll leaves
    // it alone on success.
    if (end == begin || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return 0;
    return static_cast<int32_t>(value);
}

namespace wkt {

namespace {

bool is_separator(char c) { return c == '|' || c == '\t'; }

std::vector<std::string> split_fields(const std::string& line)
{
    std::vector<std::string> fields;
    size_t pos = 0;
    // Separators at either end add no field: "|7||x|" gives "7" and "x".
    while (pos < line.size()) {
        while (pos < line.size() && is_separator(line[pos]))
            ++pos;
        if (pos == line.size())
            break;
        size_t end = pos;
        while (end < line.size() && !is_separator(line[end]))
            ++end;
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

} // namespace

bool predefined_info::parse_line(const std::string& line)
{
    std::string text = line;
    const std::vector<std::string> fields = split_fields(text);
    if (fields.size() < 8)
        return false;
    code = predefined::int_or_zero(fields[0]);
    crs_code = predefined::int_or_zero(fields[1]);
    fourth = predefined::int_or_zero(fields[2]);
    transformation_code = predefined::int_or_zero(fields[3]);
    name = boost::algorithm::trim_copy(fields[4]);
    crs_wkt = fields[5];
    shift_model_id = predefined::int_or_zero(fields[6]);
    geoid_model_id = predefined::int_or_zero(fields[7]);
    return true;
}

void predefined_info::clear() { *this = predefined_info(); }

} // namespace wkt
} // namespace Hvl::geo2
