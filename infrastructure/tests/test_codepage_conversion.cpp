/*
 * Checks the conversions between Windows-1252 bytes, UTF-8 and UTF-16 against a table and an
 * encoder kept here, so the expected values do not come from the code under test. The first test
 * takes the bytes 1 to 255 one at a time, through Cp1252 to a character and through Utf8Of to
 * UTF-8, and joins them into long texts on the way. The others fix the edges: embedded nulls,
 * characters without a byte, malformed UTF-8 and a code page that is refused.
 */
#include "infrastructure/CodePageConversion.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace {

// Windows-1252 as the WHATWG encoding index (index-windows-1252) maps it:
// 0x80-0x9F below, every other byte is the Unicode character of the same
// value. The five bytes Windows leaves undefined map to the C1 controls.
const char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80 to 0x9F go through the table: 0x80 takes entry 0 and gives 0x20AC, while 0xB0 lies
// outside and stays 0x00B0.
char16_t Cp1252(unsigned byte) { return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char16_t(byte); }

// Picks the length by range: U+00B0 takes the two-byte branch and gives C2 B0, U+20AC the
// three-byte one and gives E2 82 AC. The value itself is not checked, so a caller has to pass a
// valid code point.
std::string Utf8Of(char32_t cp)
{
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

TEST(CodePageConversion, EveryAnsiByteBothWays)
{
    std::string all_ansi;
    std::string all_utf8;
    std::u16string all_wide;
    // Starts at 1 because a null ends the text for AnsiToWide and Utf8ToMbcs; embedded nulls have
    // their own checks below.
    for (unsigned b = 1; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::string utf8 = Utf8Of(Cp1252(b));
        // The length is passed because a single char has no terminator.
        EXPECT_EQ(MbcsToUtf8(CString(&byte, 1)), utf8) << std::hex << b;
        EXPECT_EQ(Utf8ToMbcs(utf8).str(), std::string(1, byte)) << std::hex << b;
        const char text[2] = {byte, '\0'};
        EXPECT_EQ(AnsiToWide(text), std::u16string(1, Cp1252(b))) << std::hex << b;
        EXPECT_EQ(WideToAnsi(std::u16string(1, Cp1252(b))).str(), std::string(1, byte)) << std::hex << b;
        all_ansi += byte;
        all_utf8 += utf8;
        all_wide += Cp1252(b);
    }
    // Long texts: beyond the stack buffers of the wide conversions.
    EXPECT_EQ(MbcsToUtf8(CString(all_ansi)), all_utf8);
    EXPECT_EQ(Utf8ToMbcs(all_utf8).str(), all_ansi);
    EXPECT_EQ(AnsiToWide(all_ansi.c_str()), all_wide);
    EXPECT_EQ(WideToAnsi(all_wide).str(), all_ansi);
    // Naming code page 1252 must give the same as leaving the argument out.
    EXPECT_EQ(AnsiToWide(all_ansi.c_str(), 1252), all_wide);
    EXPECT_EQ(WideToAnsi(all_wide, 1252).str(), all_ansi);
}

TEST(CodePageConversion, AsciiPassesUnchanged)
{
    EXPECT_EQ(MbcsToUtf8(CString()), "");
    EXPECT_EQ(MbcsToUtf8(CString("$GPGGA,1*47\r\n")), "$GPGGA,1*47\r\n");
    EXPECT_EQ(MbcsToUtf8(CString("a\0b", 3)), std::string("a\0b", 3)); // the whole length
    EXPECT_EQ(Utf8ToMbcs(""), "");
    EXPECT_EQ(Utf8ToMbcs(std::string("a\0b", 3)).str(), "a"); // up to the first null
    // The cut at the null holds after a converted character too: C2 B0 becomes B0, then the null
    // drops the "b".
    EXPECT_EQ(Utf8ToMbcs(std::string("\xC2\xB0\0b", 4)).str(), "\xB0");
    EXPECT_EQ(MbcsToUtf8(CString("\xB0")), "\xC2\xB0");
    EXPECT_EQ(Utf8ToMbcs("\xC2\xB0").str(), "\xB0");
}

TEST(CodePageConversion, CharactersTheCodePageLacks)
{
    // One "?" per character, a pair of surrogates included.
    EXPECT_EQ(Utf8ToMbcs("x\xE4\xB8\xAD" "y").str(), "x?y");       // U+4E2D
    EXPECT_EQ(Utf8ToMbcs("\xF0\x9F\x98\x80!").str(), "?!");         // U+1F600
    EXPECT_EQ(Utf8ToMbcs("\xE2\x82\xAC").str(), "\x80");            // the euro sign is there
    EXPECT_EQ(WideToAnsi(u"a\u4E2D").str(), "a?");
    EXPECT_EQ(WideToAnsi(u"\U0001F600").str(), "?");
    EXPECT_EQ(WideToAnsi(std::u16string(u"ab\0cd", 5)).str(), "ab");
    // A null pointer counts as empty text, not as an error.
    EXPECT_EQ(AnsiToWide(nullptr), u"");
    EXPECT_EQ(AnsiToWide(""), u"");
    EXPECT_EQ(WideToAnsi(u"").str(), "");
}

TEST(CodePageConversion, InvalidUtf8IsABadConversion)
{
    const char* const invalid[] = {
        "\xFF",             // never in UTF-8
        "a\xC3",            // cut sequence
        "\xC0\xAF",         // overlong "/"
        "\xED\xA0\x80",     // an encoded surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\x80",             // a lone continuation byte
    };
    for (const char* text : invalid) {
        // Any other exception type passes this catch and fails the test.
        try {
            Utf8ToMbcs(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const std::range_error& e) {
            EXPECT_STREQ(e.what(), "bad conversion");
        }
    }
}

TEST(CodePageConversion, UnknownCodePageFails)
{
    EXPECT_THROW(AnsiToWide("abc", 437), std::system_error);
    EXPECT_THROW(WideToAnsi(u"abc", 437), std::system_error);
    try {
        AnsiToWide("abc", 437);
    } catch (const std::system_error& e) {
        // value() is a signed int and this code has its top bit set, hence the cast before
        // comparing.
        EXPECT_EQ(static_cast<uint32_t>(e.code().value()), 0x80070057u); // E_INVALIDARG
    }
}

TEST(CodePageConversion, StdStringAndCString)
{
    const std::string embedded("ab\0cd", 5);
    EXPECT_EQ(StdStringToCString(embedded).GetLength(), 2);
    EXPECT_EQ(StdStringToCString(embedded).str(), "ab");
    const CString full(embedded.data(), 5);
    // This direction keeps all five characters, null included, whereas StdStringToCString above
    // stops at the null and keeps two.
    EXPECT_EQ(CStringToStdString(full), embedded);
}

} // namespace
