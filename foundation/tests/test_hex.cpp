/*
 * Checks the conversions between unsigned integers and hexadecimal text in both directions, for 32
 * and 128 bits. The two widths follow different rules: 32-bit text is written in upper case
 * without leading zeros and a ninth digit is refused on reading, while 128-bit text is lower case,
 * padded to 32 digits, and reading drops excess digits at the front. Both readers accept either
 * case and take empty text as zero. The tests share no state, so their order does not matter.
 */
#include "foundation/hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Hex, Uint32ToText)
{
    // 0x10 gives "10" with no padding, while 0 still gives one digit.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"}, {255, "FF"}, {4294967295u, "FFFFFFFF"}, {0x10, "10"}, {0xABCDEF, "ABCDEF"}, {305419896, "12345678"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(Hvl::uint32_to_hex(value), text) << value;
}

TEST(Hex, TextToUint32)
{
    const std::pair<const char*, uint32_t> cases[] = {
        {"ff", 255}, {"FF", 255}, {"0ff", 255}, {"", 0}, {"12345678", 305419896},
        {"FFFFFFFF", 4294967295u}, {"00000000", 0}, {"aBcD", 0xABCD},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(Hvl::hex_to_uint32(text), value) << text;
    // 0x7FFFFFFF and 0x80000000 lie on the two sides of the sign bit, where a signed step would
    // show.
    for (uint32_t v : {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xDEADBEEFu})
        EXPECT_EQ(Hvl::hex_to_uint32(Hvl::uint32_to_hex(v)), v);
}

TEST(Hex, Uint32Errors)
{
    // Length is refused before any digit is read, even when the value fits.
    for (const char* text : {"123456789", "00000000F", "xxxxxxxxx"})
        EXPECT_THROW(Hvl::hex_to_uint32(text), Hvl::hex_overflow) << text;
    for (const char* text : {"0x1", " 1", "1 ", "g", "-1", "+1", "12G4"})
        EXPECT_THROW(Hvl::hex_to_uint32(text), Hvl::hex_error) << text;
    // The length of 2 keeps the NUL in the string; without it the text would end after "1" and
    // convert.
    EXPECT_THROW(Hvl::hex_to_uint32(std::string("1\0", 2)), Hvl::hex_error);
    EXPECT_STREQ(Hvl::hex_error().what(), "illegal character in hex conversion");
    EXPECT_STREQ(Hvl::hex_overflow().what(), "value overflow in hex conversion");
}

TEST(Hex, Uint128Text)
{
    EXPECT_EQ(Hvl::uint128_to_hex(Hvl::uint128(1)), std::string(31, '0') + "1");
    // The constructor takes the low half first, so 10 in the high half becomes the 16th digit,
    // "a".
    EXPECT_EQ(Hvl::uint128_to_hex(Hvl::uint128(0, 10)), std::string(15, '0') + "a" + std::string(16, '0'));
    // A negative int fills only the low half.
    const Hvl::uint128 minusOne(-1);
    EXPECT_EQ(minusOne.low, ~0ull);
    EXPECT_EQ(minusOne.high, 0u);
    EXPECT_EQ(Hvl::uint128_to_hex(minusOne), std::string(16, '0') + std::string(16, 'f'));

    const Hvl::uint128 values[] = {
        {0, 0}, {1, 0}, {0x0123456789abcdefull, 0xfedcba9876543210ull}, {~0ull, ~0ull}, {0, 1}, {~0ull, 0},
    };
    for (const auto& v : values)
        EXPECT_EQ(Hvl::hex_to_uint128(Hvl::uint128_to_hex(v)), v) << Hvl::uint128_to_hex(v);

    // Digits move from the low half into the high half.
    EXPECT_EQ(Hvl::hex_to_uint128("1" + std::string(16, '0')), Hvl::uint128(0, 1));
    EXPECT_EQ(Hvl::hex_to_uint128("ABCdef"), Hvl::uint128(0xabcdef, 0));
    EXPECT_EQ(Hvl::hex_to_uint128(""), Hvl::uint128());
    // A 33rd digit pushes the first one out.
    const std::string digits32 = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(Hvl::hex_to_uint128("f" + digits32), Hvl::hex_to_uint128(digits32));
    EXPECT_EQ(Hvl::uint128_to_hex(Hvl::hex_to_uint128("f" + digits32)), digits32);
    for (const char* text : {"0x1", "12 ", "z", "0123456789abcdeg"})
        EXPECT_THROW(Hvl::hex_to_uint128(text), Hvl::hex_error) << text;
}

} // namespace
