/*
 * Checks the Win32 locale calls against fixed expected text: language id arithmetic, locale items,
 * and number, date and time formatting. Four small helpers call the formatting functions with a
 * local buffer and return a string, so most tests are tables of input and expected text run
 * through one loop. Tests of error codes and buffer sizes call the functions directly, since the
 * helpers reduce a failure to "<fail>". The process locale is the one state the tests share; the
 * fixture puts it back after each test, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/Error.h"
#include "platform/win32/Locale.h"

namespace {

// Every test leaves the process locale at its default.
class LocaleTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops halfway in Dutch or German cannot
    // change what the next one sees.
    void TearDown() override { HvlSetLocale(LOCALE_USER_DEFAULT); }
};

// The returned count includes the closing null, so "." comes back as 2 and the text is n - 1 long.
// A count of 0 means failure, and "<fail>" keeps that apart from an empty item, whose count is 1.
std::string Info(LCID lcid, LCTYPE type)
{
    char buffer[128];
    const int n = GetLocaleInfoA(lcid, type, buffer, sizeof buffer);
    return n == 0 ? "<fail>" : std::string(buffer, static_cast<size_t>(n - 1));
}

// A null format takes the separators and digits of the locale. The flags stay 0 because a format
// combined with a flag is refused, as NumberErrors shows.
std::string Number(LCID lcid, const char* value, const NUMBERFMTA* format = nullptr)
{
    char buffer[128];
    const int n = GetNumberFormatA(lcid, 0, value, format, buffer, sizeof buffer);
    return n == 0 ? "<fail>" : std::string(buffer, static_cast<size_t>(n - 1));
}

// With a null picture the flags choose between the short and the long picture of the locale; with
// a picture of its own a test passes no such flag.
std::string Date(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    char buffer[128];
    const int n = GetDateFormatA(lcid, flags, &t, picture, buffer, sizeof buffer);
    return n == 0 ? "<fail>" : std::string(buffer, static_cast<size_t>(n - 1));
}

// Unlike the date flags, the time flags also act on a picture given by the caller, so both may be
// passed together.
std::string Time(LCID lcid, DWORD flags, const SYSTEMTIME& t, const char* picture)
{
    char buffer[128];
    const int n = GetTimeFormatA(lcid, flags, &t, picture, buffer, sizeof buffer);
    return n == 0 ? "<fail>" : std::string(buffer, static_cast<size_t>(n - 1));
}

// The day of the week stays 0, which means Sunday in a SYSTEMTIME. A correct weekday name in a
// result therefore comes from the date and not from this field.
SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    return t;
}

TEST_F(LocaleTest, LanguageIdHelpers)
{
    // The sublanguage sits above the ten bits of the primary language: 1 << 10 | 0x09 is 0x0409.
    EXPECT_EQ(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 0x0409);
    EXPECT_EQ(MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), 0x0400);
    EXPECT_EQ(PRIMARYLANGID(0x0813), LANG_DUTCH);
    EXPECT_EQ(SUBLANGID(0x0809), SUBLANG_ENGLISH_UK);
    EXPECT_EQ(MAKELCID(0x0407, SORT_DEFAULT), 0x0407u);
    // The sort id in the upper word is dropped and the language id below it remains.
    EXPECT_EQ(LANGIDFROMLCID(0x00010407), 0x0407);
    EXPECT_EQ(LOCALE_USER_DEFAULT, 0x0400u);
    EXPECT_EQ(LOCALE_SYSTEM_DEFAULT, 0x0800u);
}

TEST_F(LocaleTest, DefaultIsEnglishUnitedStatesAndCanBeSwitched)
{
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0409);
    EXPECT_EQ(Info(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ".");

    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_DE_DE));
    EXPECT_EQ(GetThreadLocale(), 0x0407u);
    EXPECT_EQ(PRIMARYLANGID(GetSystemDefaultLangID()), LANG_GERMAN);
    // The three aliases are resolved when the call is made, so they follow the switch to German.
    for (LCID alias : {LOCALE_NEUTRAL, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT})
        EXPECT_EQ(Info(alias, LOCALE_SDECIMAL), ",") << alias;
    EXPECT_EQ(Info(HVL_LOCALE_EN_US, LOCALE_SDECIMAL), "."); // a named locale stays itself

    EXPECT_FALSE(HvlSetLocale(0x0411)); // not built in
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // A refused switch leaves the earlier locale, German, in force.
    EXPECT_EQ(GetUserDefaultLCID(), 0x0407u);

    // This id is only 0x0014, a language without a country; it is completed to the built-in
    // Norwegian locale and stored in that form.
    ASSERT_TRUE(HvlSetLocale(MAKELANGID(LANG_NORWEGIAN, SUBLANG_NEUTRAL)));
    EXPECT_EQ(GetUserDefaultLCID(), HVL_LOCALE_NB_NO);
    // Here the alias means the built-in default and not the current locale, which is Norwegian at
    // this point. TearDown depends on that.
    ASSERT_TRUE(HvlSetLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
}

TEST_F(LocaleTest, InformationItems)
{
    // Names are numbered in sequence, so LOCALE_SMONTHNAME1 + 2 is March, and days count from
    // Monday, so LOCALE_SDAYNAME1 + 5 is Saturday. Numeric items come back as text too. Letters
    // outside ASCII are single bytes of code page 1252, such as \xE4 for a with umlaut.
    struct Case {
        LCID lcid;
        LCTYPE type;
        const char* text;
    } const cases[] = {
        {HVL_LOCALE_EN_US, LOCALE_SDECIMAL, "."},
        {HVL_LOCALE_EN_US, LOCALE_STHOUSAND, ","},
        {HVL_LOCALE_EN_US, LOCALE_SGROUPING, "3;0"},
        {HVL_LOCALE_EN_US, LOCALE_SSHORTDATE, "M/d/yyyy"},
        {HVL_LOCALE_EN_US, LOCALE_STIMEFORMAT, "h:mm:ss tt"},
        {HVL_LOCALE_EN_US, LOCALE_STIME, ":"},
        {HVL_LOCALE_EN_US, LOCALE_IDATE, "0"},
        {HVL_LOCALE_EN_US, LOCALE_ITIME, "0"},
        {HVL_LOCALE_EN_US, LOCALE_S1159, "AM"},
        {HVL_LOCALE_EN_US, LOCALE_S2359, "PM"},
        {HVL_LOCALE_EN_US, LOCALE_ILANGUAGE, "0409"},
        {HVL_LOCALE_EN_US, LOCALE_SNAME, "en-US"},
        {HVL_LOCALE_EN_US, LOCALE_IMEASURE, "1"},
        {HVL_LOCALE_EN_US, LOCALE_SDAYNAME1, "Monday"},
        {HVL_LOCALE_EN_US, LOCALE_SABBREVMONTHNAME12, "Dec"},
        {HVL_LOCALE_EN_GB, LOCALE_SSHORTDATE, "dd/MM/yyyy"},
        {HVL_LOCALE_EN_GB, LOCALE_IDATE, "1"},
        {HVL_LOCALE_EN_GB, LOCALE_ITIME, "1"},
        {HVL_LOCALE_DE_DE, LOCALE_SDECIMAL, ","},
        {HVL_LOCALE_DE_DE, LOCALE_STHOUSAND, "."},
        {HVL_LOCALE_DE_DE, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
        {HVL_LOCALE_DE_DE, LOCALE_SMONTHNAME1 + 2, "M\xE4rz"},
        {HVL_LOCALE_NL_NL, LOCALE_SSHORTDATE, "d-M-yyyy"},
        {HVL_LOCALE_NL_NL, LOCALE_SDAYNAME7, "zondag"},
        {HVL_LOCALE_NB_NO, LOCALE_STHOUSAND, "\xA0"},
        {HVL_LOCALE_NB_NO, LOCALE_SDAYNAME1 + 5, "l\xF8rdag"},
        {HVL_LOCALE_NB_NO, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE, ","},
        {HVL_LOCALE_NB_NO, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Info(c.lcid, c.type), c.text) << std::hex << c.lcid << " item " << c.type;
}

TEST_F(LocaleTest, InformationBufferRules)
{
    // A size of 0 asks only for the length needed and writes nothing, so a null buffer is allowed.
    EXPECT_EQ(GetLocaleInfoA(HVL_LOCALE_EN_US, LOCALE_SSHORTDATE, nullptr, 0), 9); // "M/d/yyyy" and null
    char small[4];
    // Four bytes cannot hold the nine needed; the call reports failure and not a shortened text.
    EXPECT_EQ(GetLocaleInfoA(HVL_LOCALE_EN_US, LOCALE_SSHORTDATE, small, sizeof small), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char exact[9];
    EXPECT_EQ(GetLocaleInfoA(HVL_LOCALE_EN_US, LOCALE_SSHORTDATE, exact, sizeof exact), 9);
    EXPECT_STREQ(exact, "M/d/yyyy");

    // An unknown item is a flags error, while an unknown locale, two lines on, is a parameter
    // error.
    EXPECT_EQ(GetLocaleInfoA(HVL_LOCALE_EN_US, 0x7777, exact, sizeof exact), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetLocaleInfoA(0x0411, LOCALE_SDECIMAL, exact, sizeof exact), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocaleTest, NumbersByLocale)
{
    // The value always uses a point for decimals, whatever the locale. Rounding goes by the
    // decimal digits, with halves away from zero, so 999.995 carries through to 1,000.00 and gains
    // a separator. The Norwegian text is split into two literals because \xA0 would otherwise take
    // the digits 234 into its escape.
    struct Case {
        LCID lcid;
        const char* value;
        const char* text;
    } const cases[] = {
        {HVL_LOCALE_EN_US, "1465", "1,465.00"},
        {HVL_LOCALE_EN_US, "1234567.891", "1,234,567.89"},
        {HVL_LOCALE_EN_US, "-0.005", "-0.01"},
        {HVL_LOCALE_EN_US, "-0.004", "0.00"}, // rounds to zero: no sign
        {HVL_LOCALE_EN_US, "999.995", "1,000.00"},
        {HVL_LOCALE_EN_US, "0", "0.00"},
        {HVL_LOCALE_EN_US, ".5", "0.50"},
        {HVL_LOCALE_EN_US, "000123", "123.00"},
        {HVL_LOCALE_DE_DE, "1234567.891", "1.234.567,89"},
        {HVL_LOCALE_NB_NO, "-1234.5", "-1\xA0" "234,50"},
        {HVL_LOCALE_NL_NL, "100", "100,00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(c.lcid, c.value), c.text) << c.value;
}

TEST_F(LocaleTest, NumbersByFormat)
{
    // The separator fields of NUMBERFMTA are pointers to writable characters, so string literals
    // cannot be used for them.
    char dot[] = ".";
    char comma[] = ",";
    char apostrophe[] = "'";
    // The format lists decimals, leading zero, grouping, the two separators and the negative
    // style. Grouping 3 repeats; 32 is a group of three and then twos, giving 12,34,56,789; 30 is
    // one group of three and no more, giving 123456,789; 0 is none. Negative style 0 uses
    // parentheses, 1 and 2 put the sign in front, 3 and 4 behind, with a space in 2 and 4.
    struct Case {
        NUMBERFMTA format;
        const char* value;
        const char* text;
    } const cases[] = {
        {{0, 1, 3, dot, comma, 1}, "1234.5", "1,235"},
        {{3, 0, 3, dot, comma, 1}, "0.25", ".250"},
        {{1, 1, 32, dot, comma, 1}, "123456789", "12,34,56,789.0"},
        {{0, 1, 30, dot, comma, 1}, "123456789", "123456,789"},
        {{0, 1, 0, dot, comma, 1}, "123456789", "123456789"},
        {{2, 1, 3, comma, apostrophe, 0}, "-1234", "(1'234,00)"},
        {{1, 1, 3, dot, comma, 2}, "-1", "- 1.0"},
        {{1, 1, 3, dot, comma, 3}, "-1", "1.0-"},
        {{1, 1, 3, dot, comma, 4}, "-1", "1.0 -"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(HVL_LOCALE_EN_US, c.value, &c.format), c.text) << c.value;
}

TEST_F(LocaleTest, NumberErrors)
{
    char buffer[32];
    // A value is an optional minus, digits and at most one point, with at least one digit. Grouped
    // text such as "1,000" is refused, so formatted output cannot be used as input again.
    for (const char* bad : {"", "-", "1,000", "+1", "1e5", " 1", "1.2.3", "."}) {
        EXPECT_EQ(GetNumberFormatA(HVL_LOCALE_EN_US, 0, bad, nullptr, buffer, sizeof buffer), 0) << bad;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << bad;
    }
    char dot[] = ".";
    const NUMBERFMTA format{2, 1, 3, dot, dot, 1};
    // The value and the format would do by themselves; it is the flag beside a format that is
    // refused.
    EXPECT_EQ(GetNumberFormatA(HVL_LOCALE_EN_US, LOCALE_NOUSEROVERRIDE, "1", &format, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetNumberFormatA(HVL_LOCALE_EN_US, 0, "1234", nullptr, buffer, 8), 0); // "1,234.00" needs 9
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(GetNumberFormatA(HVL_LOCALE_EN_US, 0, "1234", nullptr, nullptr, 0), 9);
}

TEST_F(LocaleTest, DatePictures)
{
    const SYSTEMTIME t = St(2021, 3, 4, 13, 5, 9); // a Thursday
    // The length of a run of letters picks the form: d gives 4, dd 04, ddd Thu and dddd Thursday.
    // Quoted text is copied, and a doubled quote stands for one quote both inside quoted text and
    // outside it.
    struct Case {
        LCID lcid;
        DWORD flags;
        const char* picture;
        const char* text;
    } const cases[] = {
        {HVL_LOCALE_EN_US, 0, nullptr, "3/4/2021"},
        {HVL_LOCALE_EN_US, DATE_SHORTDATE, nullptr, "3/4/2021"},
        {HVL_LOCALE_EN_US, DATE_LONGDATE, nullptr, "Thursday, March 4, 2021"},
        {HVL_LOCALE_EN_US, 0, "dd/MM/yyyy", "04/03/2021"},
        {HVL_LOCALE_EN_US, 0, "d MMM yy", "4 Mar 21"},
        {HVL_LOCALE_EN_US, 0, "ddd dddd M MM MMMM y", "Thu Thursday 3 03 March 21"},
        {HVL_LOCALE_EN_US, 0, "'day' d 'of' MMMM", "day 4 of March"},
        {HVL_LOCALE_EN_US, 0, "'o''clock' ''d", "o'clock '4"},
        {HVL_LOCALE_EN_US, 0, "yyyy-MM-dd hh", "2021-03-04 hh"}, // time letters stay as they are
        {HVL_LOCALE_EN_GB, 0, nullptr, "04/03/2021"},
        {HVL_LOCALE_EN_GB, DATE_LONGDATE, nullptr, "04 March 2021"},
        {HVL_LOCALE_DE_DE, 0, nullptr, "04.03.2021"},
        {HVL_LOCALE_DE_DE, DATE_LONGDATE, nullptr, "Donnerstag, 4. M\xE4rz 2021"},
        {HVL_LOCALE_NL_NL, 0, nullptr, "4-3-2021"},
        {HVL_LOCALE_NL_NL, 0, "ddd d MMM", "do 4 mrt"},
        {HVL_LOCALE_NB_NO, DATE_LONGDATE, nullptr, "4. mars 2021"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Date(c.lcid, c.flags, t, c.picture), c.text) << (c.picture ? c.picture : "(locale)");

    // The day of the week is computed, not read.
    SYSTEMTIME wrongDay = St(2000, 1, 1);
    // 3 would be Wednesday, but 1 January 2000 was a Saturday.
    wrongDay.wDayOfWeek = 3;
    EXPECT_EQ(Date(HVL_LOCALE_EN_US, 0, wrongDay, "dddd"), "Saturday");
    // A date after 29 February in a leap year, falling on Sunday, the last of the locale's day
    // names but number 0 in a SYSTEMTIME.
    EXPECT_EQ(Date(HVL_LOCALE_EN_US, 0, St(2024, 12, 29), "dddd"), "Sunday");
}

TEST_F(LocaleTest, DateFollowsTheProcessLocale)
{
    const SYSTEMTIME t = St(2021, 10, 5);
    // Locale 0 is LOCALE_NEUTRAL, which stands for the process locale, so the same call gives
    // Dutch order after the switch.
    EXPECT_EQ(Date(0, 0, t, nullptr), "10/5/2021");
    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_NL_NL));
    EXPECT_EQ(Date(0, 0, t, nullptr), "5-10-2021");
    EXPECT_EQ(Date(LOCALE_USER_DEFAULT, 0, t, "MMMM"), "oktober");
}

TEST_F(LocaleTest, DateErrors)
{
    char buffer[32];
    const SYSTEMTIME good = St(2021, 3, 4);
    // The flag asks for the picture of the locale, which contradicts giving one.
    EXPECT_EQ(GetDateFormatA(HVL_LOCALE_EN_US, DATE_SHORTDATE, &good, "d", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(GetDateFormatA(HVL_LOCALE_EN_US, DATE_SHORTDATE | DATE_LONGDATE, &good, nullptr, buffer, 32), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // In turn: 29 February outside a leap year, month 13, day 0 and an empty date.
    for (const SYSTEMTIME& bad : {St(2021, 2, 29), St(2021, 13, 1), St(2021, 1, 0), St(0, 0, 0)}) {
        EXPECT_EQ(GetDateFormatA(HVL_LOCALE_EN_US, 0, &bad, nullptr, buffer, sizeof buffer), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // "Thursday, March 4, 2021" has 23 characters, and the null makes 24; a buffer of 23 is one
    // too small.
    EXPECT_EQ(GetDateFormatA(HVL_LOCALE_EN_US, DATE_LONGDATE, &good, nullptr, nullptr, 0), 24);
    EXPECT_EQ(GetDateFormatA(HVL_LOCALE_EN_US, DATE_LONGDATE, &good, nullptr, buffer, 23), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_GT(GetDateFormatA(HVL_LOCALE_EN_US, 0, nullptr, nullptr, buffer, sizeof buffer), 0); // today
}

TEST_F(LocaleTest, TimePictures)
{
    const SYSTEMTIME pm = St(2021, 3, 4, 13, 5, 9);
    const SYSTEMTIME midnight = St(2021, 3, 4, 0, 0, 0);
    // Leaving out a part also removes the separator before it, so h:mm:ss tt without seconds is
    // 1:05 PM. Forcing 24 hours changes the hour but keeps the marker, hence 13:05:09 PM. Midnight
    // is 12 with h and 00 with HH.
    struct Case {
        LCID lcid;
        DWORD flags;
        const SYSTEMTIME* time;
        const char* picture;
        const char* text;
    } const cases[] = {
        {HVL_LOCALE_EN_US, 0, &pm, nullptr, "1:05:09 PM"},
        {HVL_LOCALE_EN_US, 0, &midnight, nullptr, "12:00:00 AM"},
        {HVL_LOCALE_EN_US, 0, &pm, "HH:mm:ss", "13:05:09"},
        {HVL_LOCALE_EN_US, 0, &pm, "h:mm:ss tt", "1:05:09 PM"},
        {HVL_LOCALE_EN_US, 0, &pm, "hh:m:s t", "01:5:9 P"},
        {HVL_LOCALE_EN_US, 0, &pm, "H 'h' mm", "13 h 05"},
        {HVL_LOCALE_EN_US, TIME_NOSECONDS, &pm, nullptr, "1:05 PM"},
        {HVL_LOCALE_EN_US, TIME_NOMINUTESORSECONDS, &pm, nullptr, "1 PM"},
        {HVL_LOCALE_EN_US, TIME_NOTIMEMARKER, &pm, nullptr, "1:05:09"},
        {HVL_LOCALE_EN_US, TIME_FORCE24HOURFORMAT, &pm, nullptr, "13:05:09 PM"},
        {HVL_LOCALE_EN_US, TIME_FORCE24HOURFORMAT | TIME_NOTIMEMARKER, &pm, nullptr, "13:05:09"},
        {HVL_LOCALE_EN_US, TIME_NOSECONDS, &pm, "HH:mm:ss", "13:05"},
        {HVL_LOCALE_EN_US, TIME_NOTIMEMARKER, &pm, "tt h:mm", "1:05"}, // leading marker takes the space after
        {HVL_LOCALE_EN_GB, 0, &pm, nullptr, "13:05:09"},
        {HVL_LOCALE_DE_DE, TIME_NOSECONDS, &pm, nullptr, "13:05"},
        {HVL_LOCALE_NB_NO, 0, &midnight, nullptr, "00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Time(c.lcid, c.flags, *c.time, c.picture), c.text) << (c.picture ? c.picture : "(locale)")
                                                                     << " flags " << c.flags;
}

TEST_F(LocaleTest, TimeErrors)
{
    char buffer[32];
    SYSTEMTIME bad = St(0, 0, 0, 24, 0, 0); // the date is not read, the hour is
    EXPECT_EQ(GetTimeFormatA(HVL_LOCALE_EN_US, 0, &bad, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const SYSTEMTIME noDate = St(0, 0, 0, 9, 30, 0);
    EXPECT_EQ(Time(HVL_LOCALE_EN_GB, 0, noDate, nullptr), "09:30:00");
    EXPECT_EQ(GetTimeFormatA(HVL_LOCALE_EN_US, 0x100, &noDate, nullptr, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    // The flag concerns the picture of the locale, so it is refused beside a picture of the
    // caller's own.
    EXPECT_EQ(GetTimeFormatA(HVL_LOCALE_EN_US, LOCALE_NOUSEROVERRIDE, &noDate, "HH", buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
    EXPECT_GT(GetTimeFormatA(HVL_LOCALE_EN_US, 0, nullptr, nullptr, buffer, sizeof buffer), 0); // now
}

} // namespace
