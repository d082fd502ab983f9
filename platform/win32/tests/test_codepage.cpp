// Code-page conversions are checked against glibc's iconv and its Unicode
// case tables as independent references.
#include <gtest/gtest.h>

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

namespace {

// Converts bytes with iconv; false when iconv refuses them.
bool Iconv(const char* to, const char* from, const std::string& in, std::string& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    out.assign(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1))
        return false;
    out.resize(out.size() - dstLeft);
    return true;
}

std::u16string FromUtf16Le(const std::string& bytes)
{
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        s.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return s;
}

bool IsUndefinedIn1252(int b)
{
    return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

// The Unicode character glibc gives for a cp1252 byte; the five undefined
// bytes stand for the C1 control of the same value.
char16_t ReferenceUnicodeOf(int b)
{
    if (IsUndefinedIn1252(b))
        return static_cast<char16_t>(b);
    std::string out;
    EXPECT_TRUE(Iconv("UTF-16LE", "CP1252", std::string(1, static_cast<char>(b)), out)) << b;
    const std::u16string u = FromUtf16Le(out);
    return u.size() == 1 ? u[0] : 0xFFFF;
}

int ToWide(UINT cp, DWORD flags, const std::string& in, std::u16string& out)
{
    out.assign(in.size() * 2 + 2, u'\0');
    const int n = MultiByteToWideChar(cp, flags, in.data(), static_cast<int>(in.size()), out.data(),
                                      static_cast<int>(out.size()));
    out.resize(n > 0 ? n : 0);
    return n;
}

int ToNarrow(UINT cp, DWORD flags, const std::u16string& in, std::string& out, LPCSTR defaultChar = nullptr,
             LPBOOL used = nullptr)
{
    out.assign(in.size() * 4 + 4, '\0');
    const int n = WideCharToMultiByte(cp, flags, in.data(), static_cast<int>(in.size()), out.data(),
                                      static_cast<int>(out.size()), defaultChar, used);
    out.resize(n > 0 ? n : 0);
    return n;
}

TEST(CodePage, AnsiCodePageIs1252)
{
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(CodePage, EveryByteMapsAsTheReferenceAndRoundTrips)
{
    for (UINT cp : {CP_ACP, CP_THREAD_ACP, CP_WINDOWS_1252}) {
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            std::u16string wide;
            ASSERT_EQ(ToWide(cp, MB_ERR_INVALID_CHARS, byte, wide), 1) << b;
            EXPECT_EQ(wide[0], ReferenceUnicodeOf(b)) << "byte " << b;

            std::string back;
            BOOL used = TRUE;
            ASSERT_EQ(ToNarrow(cp, WC_NO_BEST_FIT_CHARS, wide, back, nullptr, &used), 1) << b;
            EXPECT_EQ(back, byte) << b;
            EXPECT_EQ(used, FALSE) << b;
        }
    }
}

TEST(CodePage, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    std::u16string wide;
    ASSERT_EQ(ToWide(CP_ACP, 0, all, wide), 256);
    std::string utf8;
    ASSERT_GT(ToNarrow(CP_UTF8, 0, wide, utf8), 256);

    std::string reference; // the defined bytes through iconv, the C1 ones by hand
    for (int b = 0; b < 256; ++b) {
        std::string one;
        if (IsUndefinedIn1252(b))
            one = std::string{static_cast<char>(0xC2), static_cast<char>(b)};
        else
            ASSERT_TRUE(Iconv("UTF-8", "CP1252", std::string(1, static_cast<char>(b)), one));
        reference += one;
    }
    EXPECT_EQ(utf8, reference);

    std::u16string wideAgain;
    ASSERT_EQ(ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wideAgain), 256);
    std::string ansiAgain;
    ASSERT_EQ(ToNarrow(CP_ACP, 0, wideAgain, ansiAgain), 256);
    EXPECT_EQ(ansiAgain, all);
}

TEST(CodePage, AllUnicodeScalarsAgreeWithIconvBothWays)
{
    std::string utf32;
    for (char32_t c = 1; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        for (int k = 0; k < 4; ++k)
            utf32.push_back(static_cast<char>((c >> (8 * k)) & 0xFF));
    }
    std::string utf8, utf16le;
    ASSERT_TRUE(Iconv("UTF-8", "UTF-32LE", utf32, utf8));
    ASSERT_TRUE(Iconv("UTF-16LE", "UTF-32LE", utf32, utf16le));
    const std::u16string utf16 = FromUtf16Le(utf16le);

    std::u16string wide;
    EXPECT_EQ(ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, wide), static_cast<int>(utf16.size()));
    EXPECT_TRUE(wide == utf16);
    std::string narrow;
    EXPECT_EQ(ToNarrow(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, narrow), static_cast<int>(utf8.size()));
    EXPECT_TRUE(narrow == utf8);
}

TEST(CodePage, SurrogatePairIsOneCharacter)
{
    const std::string grin = "\xF0\x9F\x98\x80"; // U+1F600
    std::u16string wide;
    ASSERT_EQ(ToWide(CP_UTF8, 0, grin, wide), 2);
    EXPECT_EQ(wide, std::u16string({0xD83D, 0xDE00}));

    std::string ansi;
    BOOL used = FALSE;
    ASSERT_EQ(ToNarrow(CP_ACP, 0, wide, ansi, nullptr, &used), 1);
    EXPECT_EQ(ansi, "?");
    EXPECT_EQ(used, TRUE);
}

TEST(CodePage, UnmappableCharactersTakeTheDefaultChar)
{
    struct Case {
        std::u16string wide;
        const char* defaultChar;
        std::string expected;
    } const cases[] = {
        {u"a\u0100b", nullptr, "a?b"},             // Ā: no best fit to "A"
        {u"\u03A9\u20AC", nullptr, "?\x80"},       // Ω, €
        {u"x\u4E2D", "#", "x#"},                    // a caller's default char
        {std::u16string{u'a', char16_t(0xD800), u'b'}, nullptr, "a?b"}, // lone high surrogate
        {std::u16string{char16_t(0xDC00)}, nullptr, "?"},               // lone low surrogate
    };
    for (const Case& c : cases) {
        for (DWORD flags : {DWORD{0}, WC_NO_BEST_FIT_CHARS}) {
            std::string out;
            BOOL used = FALSE;
            EXPECT_GT(ToNarrow(CP_ACP, flags, c.wide, out, c.defaultChar, &used), 0);
            EXPECT_EQ(out, c.expected);
            EXPECT_EQ(used, TRUE);
        }
    }
}

TEST(CodePage, InvalidUtf8FailsUnderErrInvalidChars)
{
    struct Case {
        const char* legend;
        std::string bytes;
        int replacements; // U+FFFD count without the flag
    } const cases[] = {
        {"lone continuation", "a\x80z", 1},
        {"0xFF never valid", "\xFF", 1},
        {"overlong slash", "\xC0\xAF", 2},
        {"overlong three-byte", "\xE0\x80\xAF", 3},
        {"encoded surrogate", "\xED\xA0\x80", 3},
        {"above U+10FFFF", "\xF4\x90\x80\x80", 4},
        {"truncated at end", "ab\xE2\x82", 1},
        {"truncated before ASCII", "\xE2\x82z", 1},
        {"5-byte lead", "\xF8\x88\x80\x80\x80", 5},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        std::u16string wide;
        EXPECT_EQ(ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, c.bytes, wide), 0) << c.legend;
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION) << c.legend;

        ASSERT_GT(ToWide(CP_UTF8, 0, c.bytes, wide), 0) << c.legend;
        int count = 0;
        for (char16_t u : wide)
            count += u == 0xFFFD;
        EXPECT_EQ(count, c.replacements) << c.legend;
    }
}

TEST(CodePage, LoneSurrogateToUtf8)
{
    const std::u16string lone{u'a', char16_t(0xDC00)};
    std::string out;
    EXPECT_EQ(ToNarrow(CP_UTF8, 0, lone, out), 4);
    EXPECT_EQ(out, "a\xEF\xBF\xBD");
    EXPECT_EQ(ToNarrow(CP_UTF8, WC_ERR_INVALID_CHARS, lone, out), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, MeasuringAndShortBuffers)
{
    const char* text = "caf\xE9"; // café in cp1252
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0), 5); // the null counts
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, 4, nullptr, 0), 4);

    WCHAR small[3];
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, small, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    WCHAR wide[5];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 5), 5);
    EXPECT_EQ(wide[3], u'\u00E9');
    EXPECT_EQ(wide[4], 0);

    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 6);
    char utf8[6];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, 5, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, 6, nullptr, nullptr), 6);
    EXPECT_STREQ(utf8, "caf\xC3\xA9");

    BOOL used = TRUE; // the measuring call reports replacements too
    const WCHAR omega[] = {0x03A9, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, omega, -1, nullptr, 0, nullptr, &used), 2);
    EXPECT_EQ(used, TRUE);
}

TEST(CodePage, BadArgumentsAndFlags)
{
    WCHAR wide[8];
    char narrow[8];
    struct Case {
        const char* legend;
        std::function<int()> call;
        DWORD error;
    } const cases[] = {
        {"null text", [&] { return MultiByteToWideChar(CP_ACP, 0, nullptr, 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"count 0", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"count -2", [&] { return MultiByteToWideChar(CP_ACP, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"unknown page", [&] { return MultiByteToWideChar(437, 0, "a", 1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"utf8 precomposed", [&] { return MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"composite", [&] { return MultiByteToWideChar(CP_ACP, MB_COMPOSITE, "a", 1, wide, 8); },
         ERROR_INVALID_FLAGS},
        {"utf8 default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, narrow, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"ansi err flag",
         [&] { return WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"a", 1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {"null wide", [&] { return WideCharToMultiByte(CP_ACP, 0, nullptr, 1, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"count 0 wide", [&] { return WideCharToMultiByte(CP_ACP, 0, u"a", 0, narrow, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), 0) << c.legend;
        EXPECT_EQ(GetLastError(), c.error) << c.legend;
    }
}

TEST(CaseFolding, AgreesWithUnicodeCaseTablesWithinTheCodePage)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
    auto byteOf = [](wint_t u) -> int {
        for (int b = 0; b < 256; ++b) {
            if (ReferenceUnicodeOf(b) == u)
                return b;
        }
        return -1;
    };
    for (int b = 0; b < 256; ++b) {
        const char16_t u = ReferenceUnicodeOf(b);
        const int upper = byteOf(towupper_l(u, utf8));
        const int lower = byteOf(towlower_l(u, utf8));
        EXPECT_EQ(HvlToUpper1252(static_cast<BYTE>(b)), upper < 0 ? b : upper) << "byte " << b;
        EXPECT_EQ(HvlToLower1252(static_cast<BYTE>(b)), lower < 0 ? b : lower) << "byte " << b;
    }
    freelocale(utf8);
}

TEST(CaseFolding, BufferAndTextForms)
{
    char text[] = "\x8A" "ab\xFF\xE9\xD7\xF7\xDF\x00z"; // Š a b ÿ é × ÷ ß, null, z
    EXPECT_EQ(CharUpperBuffA(text, 10), 10u);
    EXPECT_EQ(std::string(text, 10), std::string("\x8A" "AB\x9F\xC9\xD7\xF7\xDF\x00Z", 10));
    EXPECT_EQ(CharLowerBuffA(text, 10), 10u);
    EXPECT_EQ(std::string(text, 10), std::string("\x9A" "ab\xFF\xE9\xD7\xF7\xDF\x00z", 10));

    char word[] = "\x9C" "uvre";
    EXPECT_EQ(CharUpperA(word), word);
    EXPECT_STREQ(word, "\x8C" "UVRE");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharLowerA(reinterpret_cast<LPSTR>(uintptr_t{0x8E}))), 0x9Eu);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(CharUpperA(reinterpret_cast<LPSTR>(uintptr_t{'q'}))), uintptr_t{'Q'});
}

TEST(CaseFolding, CompareNoCase)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } const cases[] = {
        {"Hello", "hELLO", 0},
        {"\x8A" "kola", "\x9A" "KOLA", 0},   // Škola
        {"\xC5" "se", "\xE5" "SE", 0},       // Åse
        {"\x9F", "\xFF", 0},                 // Ÿ ÿ
        {"\xD7", "\xF7", -1},                // × and ÷ are distinct signs
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"b", "A", 1},
        {"", "", 0},
        {nullptr, "", -1},
        {"", nullptr, 1},
        {nullptr, nullptr, 0},
    };
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases)
        EXPECT_EQ(sign(lstrcmpiA(c.a, c.b)), c.sign) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

} // namespace
