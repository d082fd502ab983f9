// Small helpers of the header-record readers.
#pragma once

#include <cctype>
#include <string>

namespace Hvl::geo2::db::detail {

inline std::string trim(const std::string& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// The text without its last occurrence of the part (exact case), trimmed.
inline std::string without_last(const std::string& text, const std::string& part)
{
    const size_t at = text.rfind(part);
    if (at == std::string::npos)
        return trim(text);
    return trim(text.substr(0, at) + text.substr(at + part.size()));
}

inline const std::string harn_suffix = " (HARN)";

// A value this small or smaller counts as zero; two units this close are one.
inline constexpr double smallest_value = 2.220446049250313e-16;
inline constexpr double unit_tolerance = 1.5696105811844188e-11;

} // namespace Hvl::geo2::db::detail
