/*
 * Checks the conversions between numbers and text, the cutting of substrings and the printf-style
 * formatting, in 8-bit and UTF-16 form. Most tests compare a call with a literal result, and the
 * parsing tests run the same table through both text forms. Two scope guards swap process-wide
 * state, the C++ global locale and the C locale, and put it back on destruction, so that later
 * tests in the same process do not inherit a decimal comma. The C locale guard depends on a lookup
 * that first finds or builds a suitable locale, and its test is skipped when that fails.
 */
#include "foundation/string_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <locale>
// GCC 12 reports a false "maybe uninitialized" inside <regex> under the
// sanitizers; the pattern is only the test's reference.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <string>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A C++ locale with a decimal comma and digit grouping, as a German user's
// machine would have it; built from a facet so that no installed locale is
// needed.
struct CommaNumpunct : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one char of value 3, meaning groups of three digits: a stream using this
    // facet writes 1234567 as 1.234.567.
    std::string do_grouping() const override { return "\3"; }
};

// Installs a C++ global locale for one scope. Streams pick up the global locale when they are
// constructed, so the guard must exist before the calls under test.
class GlobalCppLocale {
public:
    // std::locale::global returns the locale it replaces, so this one initializer both installs
    // the new one and saves the old one.
    explicit GlobalCppLocale(const std::locale& l) : previous_(std::locale::global(l)) {}
    ~GlobalCppLocale() { std::locale::global(previous_); }

private:
    std::locale previous_;
};

// glibc keeps a small allocation for a locale path given by LOCPATH, which
// the leak checker would report against this test.
class LeakCheckPause {
public:
#if defined(__SANITIZE_ADDRESS__)
    // Disable and enable calls nest and must balance, hence the pairing of constructor and
    // destructor.
    LeakCheckPause() { __lsan_disable(); }
    ~LeakCheckPause() { __lsan_enable(); }
#else
    LeakCheckPause() = default;
#endif
    // A copy would run a second enable in its destructor without a matching disable.
    LeakCheckPause(const LeakCheckPause&) = delete;
    LeakCheckPause& operator=(const LeakCheckPause&) = delete;
};

// A C library locale with a decimal comma: de_DE from the system, or one
// compiled into the test folder when the system has none.
struct CommaCLocale {
    std::string name; // empty when none can be had
    std::string path; // the LOCPATH it needs, empty for the system's
};

// The static local makes the search, and a possible localedef run, happen once per process; later
// calls return the same object.
const CommaCLocale& FindCommaCLocale()
{
    static const CommaCLocale found = [] {
        const char* const wanted = "de_DE.UTF-8";
        LeakCheckPause pause;
        // newlocale tests whether the locale exists without switching the process to it. The
        // handle is freed at once because only its existence matters here.
        if (locale_t l = newlocale(LC_ALL_MASK, wanted, static_cast<locale_t>(nullptr))) {
            freelocale(l);
            return CommaCLocale{wanted, ""};
        }
        const char* tmp = std::getenv("HVL_TEST_TMP");
        // The process id keeps test processes that run at the same time from writing into each
        // other's folder.
        const std::filesystem::path dir = std::filesystem::path(tmp ? tmp : "/tmp") /
                                          ("string_format_locale_" + std::to_string(getpid()));
        std::error_code ec;
        // The error_code overload does not throw. The code is not looked at, because success is
        // judged by localedef's exit status below.
        std::filesystem::create_directories(dir, ec);
        // The output folder carries the locale's own name, because setlocale looks for that name
        // below the LOCPATH folder. The quotes keep a path with blanks in one piece.
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir / wanted).string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            return CommaCLocale{};
        // LOCPATH needs the parent folder, not the compiled locale itself, so the path returned is
        // dir without the name.
        return CommaCLocale{wanted, dir.string()};
    }();
    return found;
}

// Sets the process's C locale for the scope of a test.
class GlobalCLocale {
public:
    // With a null name setlocale only reports the current setting. The result is copied into a
    // string because a later setlocale call may overwrite its buffer.
    explicit GlobalCLocale(const CommaCLocale& locale) : previous_(std::setlocale(LC_ALL, nullptr))
    {
        LeakCheckPause pause;
        // This has to come before setlocale, which reads LOCPATH when it loads the locale. A
        // system locale has an empty path and needs no variable.
        if (!locale.path.empty())
            setenv("LOCPATH", locale.path.c_str(), 1);
        // On failure setlocale returns null and leaves the locale as it was; ok() lets the test
        // stop instead of passing without a comma.
        ok_ = std::setlocale(LC_ALL, locale.name.c_str()) != nullptr;
    }
    ~GlobalCLocale()
    {
        LeakCheckPause pause;
        std::setlocale(LC_ALL, previous_.c_str());
        unsetenv("LOCPATH");
    }
    GlobalCLocale(const GlobalCLocale&) = delete;
    GlobalCLocale& operator=(const GlobalCLocale&) = delete;
    bool ok() const { return ok_; }

private:
    std::string previous_;
    bool ok_ = false;
};

TEST(NumberText, NotationsAndPrecision)
{
    EXPECT_EQ(Hvl::to_string_fixed(1.0 / 3.0, 3), "0.333");
    EXPECT_EQ(Hvl::to_string_fixed(1.0f / 3.0f, 3), "0.333");
    EXPECT_EQ(Hvl::to_string_fixed(2.5, 0), "2"); // round half to even, as printf
    // The precision means different things: scientific counts digits behind the point (1.23e+03),
    // general counts significant digits (1.2e+03). General takes the exponent form here because
    // the exponent 3 is not below the precision 2; with precision 6 further down it stays 1234.5.
    EXPECT_EQ(Hvl::to_string(1234.5, 2, std::ios_base::scientific), "1.23e+03");
    EXPECT_EQ(Hvl::to_string(1234.5, 2, std::ios_base::fmtflags{}), "1.2e+03");
    EXPECT_EQ(Hvl::to_string(1234.5, 2, std::ios_base::fixed), "1234.50");
    EXPECT_EQ(Hvl::to_string(1234.5, 6, std::ios_base::hex), "1234.5"); // any other value: general
    EXPECT_EQ(Hvl::to_string(0.1f, 9, std::ios_base::fmtflags{}), "0.100000001"); // widened float
    EXPECT_EQ(Hvl::to_string(-42), "-42");
    // The smallest value has no positive counterpart in long long, so negating it first and then
    // writing digits would overflow.
    EXPECT_EQ(Hvl::to_string(LLONG_MIN), "-9223372036854775808");

    EXPECT_EQ(Hvl::to_wstring_fixed(1.0 / 3.0, 3), u"0.333");
    EXPECT_EQ(Hvl::to_wstring(1234.5, 2, std::ios_base::scientific), u"1.23e+03");
    EXPECT_EQ(Hvl::to_wstring(1234.5f, 2, std::ios_base::fmtflags{}), u"1.2e+03");
    EXPECT_EQ(Hvl::to_wstring(-7), u"-7");
    EXPECT_EQ(Hvl::to_wstring(1234567LL), u"1234567");
}

TEST(NumberText, CLocaleWhateverTheGlobalCppLocale)
{
    // The locale takes ownership of the facet through its reference count, so the new needs no
    // delete.
    GlobalCppLocale comma(std::locale(std::locale::classic(), new CommaNumpunct));
    EXPECT_EQ(Hvl::to_string_fixed(1.5, 2), "1.50");
    EXPECT_EQ(Hvl::to_string(1234567), "1234567");
    EXPECT_EQ(Hvl::to_string(1234567.0, 3, std::ios_base::fixed), "1234567.000");
    EXPECT_EQ(Hvl::to_wstring_fixed(1.5, 1), u"1.5");
    EXPECT_EQ(Hvl::string_to_double("1.5", 0.0), 1.5);
    EXPECT_EQ(Hvl::format("%.2f", 1.5), "1.50");
}

TEST(NumberText, CLocaleWhateverTheGlobalCLocale)
{
    const CommaCLocale& locale = FindCommaCLocale();
    if (locale.name.empty())
        GTEST_SKIP() << "no locale with a decimal comma can be made on this machine";
    // The guard lives to the end of the test, and its destructor also runs when an ASSERT below
    // returns early.
    GlobalCLocale comma(locale);
    ASSERT_TRUE(comma.ok());
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5"); // the fixture really has a decimal comma

    EXPECT_EQ(Hvl::format("%.2f;%g", 1.5, 0.25), "1.50;0.25");
    EXPECT_EQ(Hvl::format(u"%.2f", 1.5), u"1.50");
    EXPECT_EQ(Hvl::string_to_double("2.75", 0.0), 2.75);
    // Reading stops at the comma and gives 2.0. A parser following the active locale would do the
    // reverse: 2.75 for this text and 2.0 for the one with the point.
    EXPECT_EQ(Hvl::string_to_double("2,75", 0.0), 2.0);
    EXPECT_EQ(Hvl::string_to_double(u"2.75", 0.0), 2.75);
    EXPECT_EQ(Hvl::to_string_fixed(2.75, 2), "2.75");
}

// Leading white space and one sign are accepted and reading stops at the first other character, so
// "0x10" gives 0. A value outside int yields the fallback, not the nearest limit: 2147483647
// passes, 2147483648 gives -1. No text in the table parses to -1, so -1 stands for the fallback
// alone.
TEST(TextToNumber, IntegersWithFallback)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {" 42abc", 42}, {"abc", -1}, {"99999999999", -1}, {"", -1}, {"+7", 7}, {"\t\n-5", -5},
        {"-2147483648", INT_MIN}, {"2147483647", INT_MAX}, {"2147483648", -1}, {"0x10", 0},
        {"- 5", -1}, {"12.9", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hvl::string_to_int(std::string(c.text), -1), c.expected) << c.text;
        const std::string narrow(c.text);
        // Widening char by char is enough because the table is pure ASCII.
        EXPECT_EQ(Hvl::string_to_int(std::u16string(narrow.begin(), narrow.end()), -1), c.expected) << c.text;
    }
    EXPECT_EQ(Hvl::string_to_int(std::u16string(u"12\u4E00"), -1), 12);
    EXPECT_EQ(Hvl::string_to_int(std::u16string(u"\u4E0012"), -1), -1);

    EXPECT_EQ(Hvl::string_to_int64("9223372036854775807", 0), LLONG_MAX);
    EXPECT_EQ(Hvl::string_to_int64("-9223372036854775808", 0), LLONG_MIN);
    // One above the largest value. The fallback 3 differs from the limit, so clamping would show.
    EXPECT_EQ(Hvl::string_to_int64("9223372036854775808", 3), 3);
    EXPECT_EQ(Hvl::string_to_int64(u" 99999999999x", 3), 99999999999LL);
    EXPECT_EQ(Hvl::string_to_int64(u"x", 3), 3);
}

// A result out of range in either direction gives the fallback: 1e400 does not become infinity and
// 1e-400 does not become 0. The text "inf" is a valid number, though. Hexadecimal floats are read
// too: 0x1p3 is 1 times 2 to the power 3, which is 8.
TEST(TextToNumber, DoublesWithFallback)
{
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"1e-400", -1.0}, {"1e400", -1.0}, {"-1e400", -1.0}, {" 2.5x", 2.5}, {"abc", -1.0}, {"", -1.0},
        {"0x1p3", 8.0}, {"-.5", -0.5}, {"1,5", 1.0}, {"+3e2", 300.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Hvl::string_to_double(std::string(c.text), -1.0), c.expected) << c.text;
        const std::string narrow(c.text);
        EXPECT_EQ(Hvl::string_to_double(std::u16string(narrow.begin(), narrow.end()), -1.0), c.expected) << c.text;
    }
    EXPECT_TRUE(std::isinf(Hvl::string_to_double("inf", 0.0)));
    // Overflow in strtod sets errno to ERANGE, so a value set beforehand shows whether the call
    // restores it.
    errno = 1234;
    Hvl::string_to_double("1e400", 0.0);
    EXPECT_EQ(errno, 1234); // the caller's errno is left alone
}

TEST(TextToNumber, ExtractLastIntegerAgreesWithThePattern)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"a12b34c", 34}, {"x-5", 5}, {"abc", -1}, {"line 007", 7}, {"", -1}, {"42", 42},
        {"12\nabc", 12},      // the line break lies behind the run
        {"a\n12", -1},        // "." does not cross the line break before the run
        {"a\r12", -1},
        {"run99999999999", -1}, // too large for int: the fallback
        {"3 of 4 ", 4},
    };
    // The lazy prefix grows until only non-digits follow the captured run: in "a12b34c" it ends as
    // "a12b" and the group holds 34. The prefix cannot cross a line break, but the tail [^0-9]*
    // can, which is why "12\nabc" matches and "a\n12" does not. A minus is just a non-digit, so
    // "x-5" gives 5.
    const std::regex pattern(".*?([0-9]+)[^0-9]*", std::regex::ECMAScript);
    for (const Case& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(Hvl::extract_last_integer(text, -1), c.expected) << c.text;
        EXPECT_EQ(Hvl::extract_last_integer(std::u16string(text.begin(), text.end()), -1), c.expected) << c.text;
        // The pattern itself, as a reference.
        std::smatch m;
        const int reference = std::regex_match(text, m, pattern) ? Hvl::string_to_int(m[1].str(), -1) : -1;
        EXPECT_EQ(reference, c.expected) << c.text;
    }
    // U+2028 is a line terminator for "." in ECMAScript as well, and it fits in a single UTF-16
    // unit but not in a char.
    EXPECT_EQ(Hvl::extract_last_integer(std::u16string(u"a\u2028" u"12"), -1), -1);
    // A long text neither recurses nor backtracks.
    EXPECT_EQ(Hvl::extract_last_integer(std::string(200000, 'x') + "17", -1), 17);
}

// Counts past the end are cut to the text, and a start at or behind the end gives an empty text,
// where std::string::substr would throw for start 9.
TEST(TextParts, LeftRightMid)
{
    const std::string abc = "abc";
    EXPECT_EQ(Hvl::left(abc, 2), "ab");
    EXPECT_EQ(Hvl::left(abc, 5), "abc");
    EXPECT_EQ(Hvl::left(abc, 0), "");
    EXPECT_EQ(Hvl::right(abc, 2), "bc");
    EXPECT_EQ(Hvl::right(abc, 5), "abc");
    EXPECT_EQ(Hvl::mid(abc, 3), "");
    EXPECT_EQ(Hvl::mid(abc, 9, 1), "");
    EXPECT_EQ(Hvl::mid(abc, 1), "bc");
    EXPECT_EQ(Hvl::mid(abc, 1, 1), "b");
    EXPECT_EQ(Hvl::mid(abc, 1, 10), "bc");

    const std::u16string w = u"abc";
    EXPECT_EQ(Hvl::left(w, 5), u"abc");
    EXPECT_EQ(Hvl::right(w, 1), u"c");
    EXPECT_EQ(Hvl::mid(w, 3), u"");
    EXPECT_EQ(Hvl::mid(w, 0, 2), u"ab");
}

// The attribute sits on a separate declaration because GCC does not accept it there on a
// definition. The pattern is parameter 1 and the checked arguments begin at 2.
std::string Forward(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string Forward(const char* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    // A va_list can be walked only once, so a measuring pass needs its own va_copy; otherwise the
    // second pass would read behind the last argument.
    std::string text = Hvl::vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

TEST(Format, Narrow)
{
    EXPECT_EQ(Hvl::format("%d-%s", 7, "x"), "7-x");
    EXPECT_EQ(Hvl::format("%s", ""), "");
    EXPECT_EQ(Hvl::format("%c", 0), std::string(1, '\0')); // exactly the measured length
    // The arguments are measured and then formatted: both passes must see them.
    EXPECT_EQ(Forward("%s|%d|%.1f|%s", "first", 2, 3.5, "fourth"), "first|2|3.5|fourth");
    const std::string big(10000, 'y');
    EXPECT_EQ(Hvl::format("<%s>", big.c_str()), "<" + big + ">");
}

// No format attribute here: the compiler's printf check works on char patterns only.
std::u16string ForwardWide(const char16_t* pattern, ...)
{
    va_list arguments;
    va_start(arguments, pattern);
    std::u16string text = Hvl::vformat(pattern, arguments);
    va_end(arguments);
    return text;
}

// In a UTF-16 pattern a plain %s takes UTF-16 text, while %hs and %S take 8-bit text.
TEST(Format, WideTextIsUtf16)
{
    EXPECT_EQ(Hvl::format(u"%d-%s", 7, u"x"), u"7-x");
    EXPECT_EQ(Hvl::format(u"%ls/%ws", u"a", u"b"), u"a/b");
    EXPECT_EQ(Hvl::format(u"%hs|%S", "\xC3\xA9", "z"), u"\u00E9|z");   // 8-bit text is UTF-8
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    EXPECT_EQ(Hvl::format(u"%hs", "a\xFF" "b"), u"a\uFFFD" "b");         // not UTF-8: replaced
    EXPECT_EQ(Hvl::format(u"%s", u"\U0001F600"), u"\U0001F600");        // surrogate pairs pass
    EXPECT_EQ(Hvl::format(u"%c%lc%hc", u'\u00B0', u'x', 'y'), u"\u00B0xy");
    // Each * takes an int ahead of its value: 4 is the width for 7, and 3 the left-aligned width
    // for 8.
    EXPECT_EQ(Hvl::format(u"[%5s][%-4s][%.2s][%*d][%-*d]", u"ab", u"cd", u"efgh", 4, 7, 3, 8),
              u"[   ab][cd  ][ef][   7][8  ]");
    EXPECT_EQ(Hvl::format(u"%.*s", 1, u"xyz"), u"x");
    EXPECT_EQ(Hvl::format(u"%05.1f|%+d|%x|%X|%o|%#x|%e", 3.14159, 5, 255u, 255u, 8u, 16u, 1500.0),
              u"003.1|+5|ff|FF|10|0x10|1.500000e+03");
    // %hd narrows its argument to short: 70000 - 65536 = 4464.
    EXPECT_EQ(Hvl::format(u"%lld|%llu|%ld|%zu|%hd", LLONG_MIN, ULLONG_MAX, -3L, size_t{9}, 70000),
              u"-9223372036854775808|18446744073709551615|-3|9|4464");
    EXPECT_EQ(Hvl::format(u"%Lf", 0.5L), u"0.500000");
    EXPECT_EQ(Hvl::format(u"100%% \u00E6"), u"100% \u00E6");
    EXPECT_EQ(Hvl::format(u"%s", static_cast<const char16_t*>(nullptr)), u"(null)");
    EXPECT_EQ(Hvl::format(u""), u"");
    EXPECT_EQ(ForwardWide(u"%s|%d|%.1f", u"first", 2, 3.5), u"first|2|3.5");

    // Longer than any first guess of a buffer.
    const std::u16string big(5000, u'\u00E6');
    // Each of these letters is one UTF-16 unit but two bytes in UTF-8, so a length counted in one
    // form does not fit the other.
    EXPECT_EQ(Hvl::format(u"<%s>", big.c_str()), u"<" + big + u">");
}

// A refused pattern gives an empty text, without even the "ab" in front of the bad conversion. The
// w prefix is accepted with s but not with d. The variable must still be 0 after %n, which shows
// that nothing was stored through the pointer.
TEST(Format, WideRefusesMalformedAndWritingConversions)
{
    int written = 0;
    EXPECT_EQ(Hvl::format(u"ab%n", &written), u"");
    EXPECT_EQ(written, 0);
    EXPECT_EQ(Hvl::format(u"ab%"), u"");
    EXPECT_EQ(Hvl::format(u"%y", 1), u"");
    EXPECT_EQ(Hvl::format(u"%wd", 1), u"");
    EXPECT_EQ(Hvl::format(static_cast<const char16_t*>(nullptr)), u"");
}

} // namespace
