// Reading numbers out of typed-in texts for the angle, position and date
// readers: always with the decimal point ".", whatever the process locale,
// and telling where the number ended so that a reader can go on from there.
#pragma once

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace Hvl::detail
{

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A decimal number at text[pos]: an optional sign, digits with an optional
// "." (at least one digit), an optional exponent. No white space is skipped
// and infinities or NaN are not numbers here. On success value is set, pos
// moves behind the number and the result is true; otherwise nothing moves.
inline bool scan_decimal(const std::string& text, std::size_t& pos, double& value)
{
    std::size_t i = pos;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t body = i;
    std::size_t digits = 0;
    while (i < n && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        if (j < n && is_digit(text[j])) {
            while (j < n && is_digit(text[j]))
                ++j;
            i = j;
        }
    }
    double v = 0.0;
    const auto result = std::from_chars(text.data() + body, text.data() + i, v, std::chars_format::general);
    if (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)
        return false;
    if (result.ec == std::errc::result_out_of_range || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    pos = i;
    return true;
}

// A whole number at text[pos]: an optional sign and digits, held in a long
// long (too many digits fail). As scan_decimal otherwise.
inline bool scan_integer(const std::string& text, std::size_t& pos, long long& value)
{
    std::size_t i = pos;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t body = i;
    while (i < n && is_digit(text[i]))
        ++i;
    if (i == body)
        return false;
    long long v = 0;
    const auto result = std::from_chars(text.data() + body, text.data() + i, v);
    if (result.ec != std::errc())
        return false;
    value = negative ? -v : v;
    pos = i;
    return true;
}

inline std::string trimmed(const std::string& text)
{
    std::size_t b = 0, e = text.size();
    while (b < e && is_blank(text[b]))
        ++b;
    while (e > b && is_blank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

} // namespace Hvl::detail
