/*
 * Checks the Hvl text conversions between UTF-8, UTF-16, UTF-32, UCS-2, wide strings, latin-1 and
 * cp1252. Expected values come from reference data files or from byte sequences written out by
 * hand, so the library is not measured against itself alone. The helpers at the top read those
 * files, build byte strings and hash long results, and the tests loop over the cases they yield.
 * Two kinds of UTF-8 decoder are told apart: strict ones that throw on ill-formed input, and
 * lenient ones that let surrogates and values above U+10FFFF through. U+0000 needs care, since
 * some decoders drop it and utf8_to_wide keeps it.
 */
#include "foundation/unicode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reference files made by tests/data/make_unicode_reference.py with Debian's
// python3 codecs (see the script for what each file holds).
std::vector<std::string> ReadDataLines(const char* name)
{
    // HVL_TEST_DATA_DIR must be defined by the build as a string. The check below is EXPECT_TRUE
    // because gtest's fatal assertions need a function returning void; a missing file therefore
    // gives an empty list, and each caller's assertion on the line count stops the test.
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    std::string line;
    // A comment line has '#' as its very first character; with a space before it the line would be
    // returned as data.
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

// Taking ints lets bytes above 0x7F be listed without narrowing errors, and lets a 0x00 stand in
// the middle, where a plain string literal would end.
std::string ByteString(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Reads two digits at a time, so "E282AC" becomes the bytes E2 82 AC. A single digit left at the
// end is ignored, and empty text gives an empty string.
std::string FromHex(const std::string& hex)
{
    std::string s;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        s += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return s;
}

// 64-bit FNV-1a, which lets the data file hold one number per block instead of the whole encoded
// text. Empty input returns the starting value unchanged.
uint64_t Fnv1a64(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // The bytes must be read as unsigned: a negative char would be sign-extended and flip the
    // upper bits of the hash. The xor comes before the multiplication, and the product wraps
    // modulo 2^64.
    for (unsigned char b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// Takes the bytes by shifting, lowest first, so the hash does not depend on the byte order of the
// machine. The UTF-16 units D83D DE00 come out as 3D D8 00 DE.
template <typename Unit> std::string LittleEndianBytes(const std::basic_string<Unit>& text)
{
    std::string out;
    for (Unit u : text)
        for (size_t k = 0; k < sizeof(Unit); ++k)
            out += static_cast<char>((static_cast<uint32_t>(u) >> (8 * k)) & 0xFF);
    return out;
}

// "error" or the code points of a reference line's verdict.
bool ParseVerdict(std::istringstream& in, std::u32string& points)
{
    // Reading goes on from the stream's current position, so the caller must have taken the first
    // column off already. A line with nothing after that column is valid and stands for empty
    // text.
    std::string word;
    points.clear();
    while (in >> word) {
        if (word == "error")
            return false;
        points += static_cast<char32_t>(std::stoul(word, nullptr, 16));
    }
    return true;
}

// Turns reference text into what a decoder that drops U+0000 should return. The argument is a
// copy, so the caller's text keeps its NULs.
std::u32string WithoutNul(std::u32string s)
{
    std::erase(s, U'\0');
    return s;
}

// Each line gives the first and last code point of a block and the hashes of its UTF-8, UTF-16 and
// UTF-32 forms. The block is rebuilt here, encoded, compared by hash, then decoded again by
// several routes.
TEST(Unicode, RoundTripsOverEveryScalarValueMatchPythonCodecs)
{
    const auto lines = ReadDataLines("unicode_blocks.txt");
    ASSERT_EQ(lines.size(), 272u);
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string first, last, d8, d16, d32;
        in >> first >> last >> d8 >> d16 >> d32;
        const uint32_t lo = static_cast<uint32_t>(std::stoul(first, nullptr, 16));
        const uint32_t hi = static_cast<uint32_t>(std::stoul(last, nullptr, 16));
        std::u32string u32;
        // Surrogates are left out because they are not scalar values and utf32_to_utf16 would
        // throw on them.
        for (uint32_t c = lo; c <= hi; ++c)
            if (c < 0xD800 || c > 0xDFFF)
                u32 += static_cast<char32_t>(c);
        SCOPED_TRACE(first);
        // Fatal, because the later comparisons mean nothing if the text built here is not the text
        // that was hashed for the file.
        ASSERT_EQ(Fnv1a64(LittleEndianBytes(u32)), std::stoull(d32, nullptr, 16));

        const std::string u8 = Hvl::utf32_to_utf8(u32);
        const std::u16string u16 = Hvl::utf32_to_utf16(u32);
        EXPECT_EQ(Fnv1a64(u8), std::stoull(d8, nullptr, 16));
        EXPECT_EQ(Fnv1a64(LittleEndianBytes(u16)), std::stoull(d16, nullptr, 16));

        // Back again; the UTF-8 decoders drop U+0000, the others keep it.
        const std::u32string noNul = WithoutNul(u32);
        EXPECT_EQ(Hvl::utf16_to_utf32(u16), u32);
        EXPECT_EQ(Hvl::utf16_to_utf8(u16), u8);
        EXPECT_EQ(Hvl::utf16_to_utf32(Hvl::utf8_to_utf16(u8)), noNul);
        EXPECT_EQ(Hvl::utf8_to_utf32(u8), noNul);
        // utf8_to_wide keeps U+0000, so these two lines compare with the full u8 and u16 and not
        // with the stripped text.
        EXPECT_EQ(Hvl::wide_to_utf8(Hvl::utf8_to_wide(u8)), u8);
        EXPECT_EQ(Hvl::utf8_to_wide(u8), u16);

        // UCS-2 has one unit for each code point, even above U+FFFF, so the length must equal the
        // number of code points left without NUL.
        const std::u16string ucs2 = Hvl::utf8_to_ucs2(u8);
        ASSERT_EQ(ucs2.size(), noNul.size());
        // Text from the first plane without surrogates reads the same as UCS-2 and as UTF-16. The
        // other branch expects nothing but U+FFFD, so no block in the file may straddle U+FFFF.
        if (hi <= 0xFFFF) {
            EXPECT_EQ(Hvl::utf16_to_utf32(ucs2), noNul);
            EXPECT_EQ(Hvl::ucs2_to_utf8(ucs2), Hvl::utf32_to_utf8(noNul));
        } else {
            EXPECT_EQ(ucs2, std::u16string(ucs2.size(), u'\uFFFD'));
        }
    }
}

TEST(Unicode, StrictUtf8DecodingAgreesWithPython)
{
    const auto lines = ReadDataLines("utf8_cases.txt");
    ASSERT_GT(lines.size(), 400u);
    int errors = 0;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string hex;
        in >> hex;
        std::u32string expected;
        const bool valid = ParseVerdict(in, expected);
        const std::string bytes = FromHex(hex);
        SCOPED_TRACE(hex);
        if (valid) {
            // The strict result is UTF-16, so it is taken on to UTF-32 to be compared with the
            // code points in the file.
            EXPECT_EQ(Hvl::utf16_to_utf32(Hvl::utf8_to_utf16(bytes)), WithoutNul(expected));
            // Where strict decoding succeeds, lenient decoding must agree.
            EXPECT_EQ(Hvl::utf8_to_utf32(bytes), WithoutNul(expected));
        } else {
            ++errors;
            // The file says that the bytes are invalid but not why, so either error type will do
            // here; StrictUtf8ErrorKinds pins down which one belongs to which fault.
            bool threw = false;
            try {
                Hvl::utf8_to_utf16(bytes);
            } catch (const Hvl::utf_encoding_error&) {
                threw = true;
            } catch (const Hvl::unicode_plane_error&) {
                threw = true;
            }
            EXPECT_TRUE(threw);
            EXPECT_THROW(Hvl::utf8_to_wide(bytes), std::range_error);
            // The lenient decoder never complains about ranges.
            try {
                // The result is ignored, since some of these inputs decode leniently and others
                // throw utf_encoding_error. A unicode_plane_error would escape the handler and
                // fail the test.
                Hvl::utf8_to_utf32(bytes);
            } catch (const Hvl::utf_encoding_error&) {
            }
        }
    }
    // Makes sure that the error branch really ran, and often.
    EXPECT_GT(errors, 300);
}

TEST(Unicode, StrictUtf8ErrorKinds)
{
    struct Case {
        std::string bytes;
        bool plane; // unicode_plane_error, else utf_encoding_error
    };
    // The plane error needs a complete sequence whose value is too large: F4 90 80 80 gives
    // 0x100000 + 0x10000 = 0x110000, one past the last code point. A five-byte lead that is cut
    // short counts as an encoding error instead.
    const Case cases[] = {
        {ByteString({0xED, 0xA0, 0x80}), false},       // an encoded surrogate
        {ByteString({0xC0, 0x80}), false},             // overlong NUL
        {ByteString({0xE0, 0x80, 0x80}), false},       // overlong three bytes
        {ByteString({0xF0, 0x80, 0x80, 0x80}), false}, // overlong four bytes
        {ByteString({0x80}), false},                   // stray continuation
        {ByteString({0xE2, 0x82}), false},             // cut short
        {ByteString({0xE2, 0x41, 0xAC}), false},       // bad continuation
        {ByteString({0xFE}), false},
        {ByteString({0xFF, 0x80, 0x80, 0x80, 0x80, 0x80}), false},
        {ByteString({0xF4, 0x90, 0x80, 0x80}), true}, // U+110000
        {ByteString({0xF7, 0xBF, 0xBF, 0xBF}), true},
        {ByteString({0xF8, 0x88, 0x80, 0x80, 0x80}), true},
        {ByteString({0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}), true},
        {ByteString({0xF8, 0x88, 0x80, 0x80}), false}, // five-byte lead cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        // The error stops the conversion even after good text.
        const std::string text = "ok" + c.bytes;
        if (c.plane) {
            EXPECT_THROW(Hvl::utf8_to_utf16(text), Hvl::unicode_plane_error);
            EXPECT_THROW(Hvl::utf8_to_latin1(text), Hvl::unicode_plane_error);
            EXPECT_THROW(Hvl::utf8_to_cp1252(text), Hvl::unicode_plane_error);
        } else {
            EXPECT_THROW(Hvl::utf8_to_utf16(text), Hvl::utf_encoding_error);
            EXPECT_THROW(Hvl::utf8_to_latin1(text), Hvl::utf_encoding_error);
            EXPECT_THROW(Hvl::utf8_to_cp1252(text), Hvl::utf_encoding_error);
        }
    }
    EXPECT_STREQ(Hvl::utf_encoding_error().what(), "invalid UTF encoding");
    EXPECT_STREQ(Hvl::unicode_plane_error().what(), "character value is outside the Unicode plane");
}

TEST(Unicode, LenientUtf8Decoding)
{
    struct Case {
        std::string bytes;
        std::u32string utf32; // of utf8_to_utf32
        std::u16string ucs2;  // of utf8_to_ucs2
    };
    // Values are put together from the payload bits without a range check: ED A0 80 gives 0xD000 +
    // 0x800 = 0xD800, and F8 88 80 80 80 gives 8 << 18 = 0x200000. In UCS-2 whatever exceeds
    // 0xFFFF turns into a single U+FFFD.
    const Case cases[] = {
        {ByteString({0xED, 0xA0, 0x80}), U"\xD800", u"\xD800"},
        {ByteString({0xE0, 0x81, 0x81}), U"A", u"A"}, // overlong taken at its value
        {ByteString({0xC2, 0x80}), U"\x80", u"\x80"},
        {ByteString({0xE0, 0x80, 0x80}), U"", u""},   // overlong NUL, dropped
        {ByteString({0xF0, 0x9F, 0x98, 0x80}), U"\U0001F600", u"\uFFFD"},
        {ByteString({0xF4, 0x90, 0x80, 0x80}), std::u32string(1, char32_t(0x110000)), u"\uFFFD"},
        {ByteString({0xF8, 0x88, 0x80, 0x80, 0x80}), std::u32string(1, char32_t(0x200000)), u"\uFFFD"},
        {ByteString({0xFD, 0xBF, 0xBF, 0xBF, 0xBF, 0xBF}), std::u32string(1, char32_t(0x7FFFFFFF)), u"\uFFFD"},
        {ByteString({'a', 0x00, 'b'}), U"ab", u"ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Hvl::utf8_to_utf32(c.bytes), c.utf32);
        EXPECT_EQ(Hvl::utf8_to_ucs2(c.bytes), c.ucs2);
    }
    // The limits of the leniency: the lead C1 is refused although the overlong E0 81 81 above is
    // accepted, and so are stray, missing or wrong continuation bytes and the leads FE and FF.
    for (const std::string& bad : {ByteString({0x80}), ByteString({0xC1, 0xBF}), ByteString({0xFE}), ByteString({0xFF}),
                                   ByteString({0xE2, 0x82}), ByteString({0xF8, 0x88, 0x80, 0x80, 0x41})}) {
        EXPECT_THROW(Hvl::utf8_to_utf32(bad), Hvl::utf_encoding_error);
        EXPECT_THROW(Hvl::utf8_to_ucs2(bad), Hvl::utf_encoding_error);
    }
    // UCS-2 units are encoded one by one, surrogates included.
    EXPECT_EQ(Hvl::ucs2_to_utf8(u"\xD83D\xDE00"), ByteString({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}));
    // Lone surrogates pass both ways unchanged. The x also ends the hex escape; a letter from a to
    // f in its place would become part of the number.
    EXPECT_EQ(Hvl::ucs2_to_utf16(u"\xD800x"), u"\xD800x");
    EXPECT_EQ(Hvl::utf16_to_ucs2(u"\xDC00"), u"\xDC00");
}

TEST(Unicode, Utf16PairingAgreesWithPython)
{
    const auto lines = ReadDataLines("utf16_cases.txt");
    ASSERT_GT(lines.size(), 15u);
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string unitsText;
        in >> unitsText;
        // The first column lists the units in hex with commas between them. "D83D,DE00" gives two
        // units, which pair up to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        std::u16string units;
        std::istringstream us(unitsText);
        std::string u;
        while (std::getline(us, u, ','))
            units += static_cast<char16_t>(std::stoul(u, nullptr, 16));
        std::u32string expected;
        const bool valid = ParseVerdict(in, expected);
        SCOPED_TRACE(unitsText);
        if (valid) {
            // The expected text is used as it stands, because the UTF-16 decoders keep U+0000.
            EXPECT_EQ(Hvl::utf16_to_utf32(units), expected);
            EXPECT_EQ(Hvl::utf16_to_utf8(units), Hvl::utf32_to_utf8(expected));
            EXPECT_EQ(Hvl::wide_to_utf8(units), Hvl::utf32_to_utf8(expected));
        } else {
            EXPECT_THROW(Hvl::utf16_to_utf32(units), Hvl::utf_encoding_error);
            EXPECT_THROW(Hvl::utf16_to_utf8(units), Hvl::utf_encoding_error);
            EXPECT_THROW(Hvl::wide_to_utf8(units), std::range_error);
        }
    }
}

// The two encoders differ on surrogates: utf32_to_utf8 writes them as three bytes, while
// utf32_to_utf16 throws. Both refuse values above U+10FFFF.
TEST(Unicode, Utf32Encoders)
{
    EXPECT_EQ(Hvl::utf32_to_utf8(U"\xD800"), ByteString({0xED, 0xA0, 0x80})); // no complaint
    EXPECT_THROW(Hvl::utf32_to_utf16(U"\xD800"), Hvl::unicode_plane_error);
    EXPECT_THROW(Hvl::utf32_to_utf16(U"\xDFFF"), Hvl::unicode_plane_error);
    const std::u32string tooBig(1, char32_t(0x110000));
    EXPECT_THROW(Hvl::utf32_to_utf16(tooBig), Hvl::unicode_plane_error);
    EXPECT_THROW(Hvl::utf32_to_utf8(tooBig), Hvl::unicode_plane_error);
    EXPECT_EQ(Hvl::utf32_to_utf16(U"\U0001F600"), u"\xD83D\xDE00");
    EXPECT_EQ(Hvl::utf8_to_utf16(ByteString({0xF0, 0x9F, 0x98, 0x80})), u"\xD83D\xDE00");
    EXPECT_EQ(Hvl::utf16_to_utf8(u"\xD83D\xDE00"), ByteString({0xF0, 0x9F, 0x98, 0x80}));
    // A NUL unit survives encoding.
    EXPECT_EQ(Hvl::utf16_to_utf8(std::u16string(u"a\0b", 3)), std::string("a\0b", 3));
    // The explicit length 3 is needed on both sides, since a string built from the pointer alone
    // would stop at the NUL.
    EXPECT_EQ(Hvl::utf8_to_wide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

TEST(Unicode, Cp1252MatchesTheWhatwgIndex)
{
    const auto lines = ReadDataLines("cp1252.txt");
    ASSERT_EQ(lines.size(), 256u);
    std::string all;
    std::u16string expected;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string b, cp;
        in >> b >> cp;
        // Bytes are collected in file order, and the last check cuts off the first one as the NUL,
        // so the file must begin with byte 00.
        all += static_cast<char>(std::stoi(b, nullptr, 16));
        expected += static_cast<char16_t>(std::stoul(cp, nullptr, 16));
    }
    EXPECT_EQ(Hvl::cp1252_to_utf16(all), expected);
    EXPECT_EQ(Hvl::cp1252_to_utf8(all), Hvl::utf16_to_utf8(expected));
    // Every byte but NUL (dropped by the UTF-8 decoder) comes back.
    EXPECT_EQ(Hvl::utf8_to_cp1252(Hvl::cp1252_to_utf8(all)), all.substr(1));
}

// Shows how the two code pages treat a character they lack: utf8_to_latin1 throws
// utf_encoding_error on the euro sign, while utf8_to_cp1252 leaves such characters out silently.
TEST(Unicode, SingleByteCodePages)
{
    EXPECT_EQ(Hvl::utf8_to_latin1(ByteString({0xC3, 0xA9})), ByteString({0xE9}));
    EXPECT_THROW(Hvl::utf8_to_latin1(ByteString({0xE2, 0x82, 0xAC})), Hvl::utf_encoding_error);
    EXPECT_EQ(Hvl::utf8_to_cp1252(ByteString({0xE2, 0x82, 0xAC})), ByteString({0x80}));
    EXPECT_EQ(Hvl::cp1252_to_utf8(ByteString({0x80})), ByteString({0xE2, 0x82, 0xAC}));
    EXPECT_EQ(Hvl::cp1252_to_utf8(ByteString({0x81})), ByteString({0xC2, 0x81}));
    // 0xFF splits into its top two bits, 0xC0 | 3 = C3, and its low six bits, 0x80 | 0x3F = BF.
    EXPECT_EQ(Hvl::latin1_to_utf8(ByteString({0xFF})), ByteString({0xC3, 0xBF}));
    EXPECT_EQ(Hvl::latin1_to_utf8(ByteString({'A', 0x80, 0xBF, 0xC0})), ByteString({'A', 0xC2, 0x80, 0xC2, 0xBF, 0xC3, 0x80}));
    // Characters the code page lacks are dropped: U+0080, CJK, an emoji.
    EXPECT_EQ(Hvl::utf8_to_cp1252(ByteString({'a', 0xC2, 0x80, 0xE4, 0xB8, 0xAD, 0xF0, 0x9F, 0x98, 0x80, 'b'})), "ab");
    // A latin-1 round trip keeps every byte but NUL.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(Hvl::utf8_to_latin1(Hvl::latin1_to_utf8(all)), all);
}

} // namespace
