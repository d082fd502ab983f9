/*
 * Turns 32- and 128-bit values into hexadecimal text and back, four bits per digit. Both readers
 * get their digits from digit_value, whose hex_error ends the conversion at the first bad
 * character.
 */
#include "foundation/hex.h"

namespace Hvl {

namespace {

// The value of a hex digit of either case, or hex_error.
uint32_t digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<uint32_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<uint32_t>(c - 'a' + 10);
    throw hex_error();
}

void append_half(std::string& out, uint64_t half)
{
    static const char digits[] = "0123456789abcdef";
    for (int shift = 60; shift >= 0; shift -= 4)
        out += digits[(half >> shift) & 0xF];
}

} // namespace

std::string uint32_to_hex(uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Digits come out lowest first and go in at the front; testing after the pass lets 0 yield one
    // digit.
    do {
        out.insert(out.begin(), digits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return out;
}

uint32_t hex_to_uint32(const std::string& text)
{
    if (text.size() > 8)
        throw hex_overflow();
    uint32_t value = 0;
    for (char c : text)
        value = value * 16 + digit_value(c);
    return value;
}

std::string uint128_to_hex(const uint128& value)
{
    std::string out;
    out.reserve(32);
    append_half(out, value.high);
    append_half(out, value.low);
    return out;
}

uint128 hex_to_uint128(const std::string& text)
{
    uint128 value;
    for (char c : text) {
        const uint32_t d = digit_value(c);
        // The top four bits of low must move into high before the next line shifts them out; what
        // leaves the top of high is dropped.
        value.high = (value.high << 4) | (value.low >> 60);
        value.low = (value.low << 4) | d;
    }
    return value;
}

} // namespace Hvl
