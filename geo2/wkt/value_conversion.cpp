#include "geo2/wkt/value_conversion.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Hvl::geo2::wkt {

int32_t atoi_text(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            value = int64_t(std::numeric_limits<int32_t>::max()) + 1; // stays clamped
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

double atof_text(std::string_view text)
{
    const std::string copy(text); // value texts are slices without a terminator
    return std::strtod(copy.c_str(), nullptr);
}

bool read_whole_double(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    const std::string copy(text);
    char* end = nullptr;
    value = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size() && end != copy.c_str();
}

bool reads_as_finite(std::string_view text)
{
    // Fewer digits than double's range has, with no exponent and no word,
    // always read as a finite number: most values need no conversion.
    if (text.size() < 300 && text.find_first_not_of("0123456789.+- \t") == std::string_view::npos)
        return true;
    return std::isfinite(atof_text(text));
}

std::string not_finite_reason(std::string_view keyword, std::string_view name, std::string_view value)
{
    constexpr size_t shown = 40; // a value of thousands of digits is named by its start
    std::string text = "the value ";
    text.append(value.substr(0, shown));
    if (value.size() > shown)
        text += "...";
    if (keyword.empty()) {
        text += " at the top level of the WKT text";
    } else {
        text += " of ";
        text.append(keyword);
        if (!name.empty()) {
            text += "[\"";
            text.append(name);
            text += "\"]";
        }
    }
    text += " is no finite number";
    return text;
}

} // namespace Hvl::geo2::wkt
