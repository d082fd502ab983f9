/*
 * Checks the text helpers for byte sizes, durations, distances, bearings, stations and plain
 * numbers, mostly by walking tables of input and expected text. The fixture sets the process
 * locale around each test, and some tests switch to German midway to tell locale-bound output from
 * output that keeps the decimal point. The duration tests also fix the time zone through
 * ScopedZone, because local times are turned into elapsed time. Locale and TZ belong to the whole
 * process, so these tests must not run beside others in threads of one process.
 */
#include "foundation/NumberText.h"

#include "platform/mfc/Exceptions.h"
#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Each test runs in the locale it names and leaves English (United States),
// the process default, behind.
class NumberTextTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test runs in a locale
    // it did not ask for.
    void SetUp() override { ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_EN_US)); }
    void TearDown() override { HvlSetLocale(HVL_LOCALE_EN_US); }
    // A failed ASSERT returns from this helper alone: the test is marked as failed, but its body
    // goes on in the old locale.
    static void UseGerman() { ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_DE_DE)); }
};

// Sets TZ for one test and puts the old value back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone)
    {
        // The old value is copied before setenv runs, since the pointer from getenv may not
        // survive a change of the environment.
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
    }
    ~ScopedZone()
    {
        // An unset TZ and an empty one mean different things to the runtime, so a variable that
        // was absent is removed again and not set to an empty text.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
    }

private:
    bool m_had = false;
    std::string m_old;
};

// Fields are stored unchecked, which lets the tests build dates such as month 13 or 30 February.
// The day of the week and the milliseconds stay zero.
SYSTEMTIME Local(int year, int month, int day, int hour, int minute, int second)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
    return t;
}

// --- Separators and byte counts -------------------------------------------------

TEST_F(NumberTextTest, DecimalSeparatorOfTheLocale)
{
    EXPECT_EQ(GetDecimalSeparator(), '.');
    UseGerman();
    EXPECT_EQ(GetDecimalSeparator(), ',');
}

TEST_F(NumberTextTest, KilobytesWithAutomaticUnit)
{
    struct Case {
        uint64_t bytes;
        const char* text;
    };
    // The unit is chosen before rounding: 1048575 is below one megabyte, so it stays in KB and
    // 1023.999 prints as 1024.0KB. KB is the smallest unit, so 500 bytes become 0.5KB.
    const Case cases[] = {
        {1536, "1.5KB"},          {1048576, "1.0MB"},        {500, "0.5KB"},
        {0, "0.0KB"},             {1048575, "1024.0KB"},     {1073741824, "1.0GB"},
        {5497558138880ULL, "5120.0GB"}, // never beyond GB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatKilobytes(c.bytes, true), c.text);
        // The 32-bit overload is tried where the count fits. The cast would otherwise drop the
        // high bits: 5497558138880 is 5 * 2^40 and would turn into 0.
        if (c.bytes <= 0xFFFFFFFFu) {
            EXPECT_EQ(FormatKilobytes(static_cast<uint32_t>(c.bytes), true), c.text);
        }
    }
    // The automatic form is no locale text.
    UseGerman();
    EXPECT_EQ(FormatKilobytes(uint32_t{1536}, true), "1.5KB");
}

TEST_F(NumberTextTest, WholeKilobytesGroupedByTheLocale)
{
    struct Case {
        uint64_t bytes;
        const char* english;
        const char* german;
    };
    // Parts of a kilobyte round up, not to the nearest: 1025 bytes give 2KB, and 1500000 / 1024 =
    // 1464.8 gives 1465.
    const Case cases[] = {
        {0, "0KB", "0KB"},
        {1, "1KB", "1KB"}, // rounded up
        {1024, "1KB", "1KB"},
        {1025, "2KB", "2KB"},
        {1500000, "1,465KB", "1.465KB"},
        {5368709120ULL, "5,242,880KB", "5.242.880KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The previous pass ended in German, so English has to be set again for each case.
        ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_EN_US));
        EXPECT_EQ(FormatKilobytes(c.bytes, false), c.english);
        UseGerman();
        EXPECT_EQ(FormatKilobytes(c.bytes, false), c.german);
    }
}

TEST_F(NumberTextTest, ByteSizes)
{
    struct Case {
        double bytes;
        const char* text;
    };
    // Counts below 1024 lose their fraction without rounding, so 1023.9 prints as 1023. Negative
    // counts stay in bytes, and GB is the largest unit, so 2^40 prints as 1024.0 GB.
    const Case cases[] = {
        {1023, "1023 bytes"},  {1023.9, "1023 bytes"},   {0, "0 bytes"},
        {-5, "-5 bytes"},      {1024, "1.0 KB"},         {1536, "1.5 KB"},
        {1048576, "1.0 MB"},   {2.5 * 1073741824.0, "2.5 GB"},
        {1099511627776.0, "1024.0 GB"},
        {-1e300, "-2147483648 bytes"}, // beyond the int range: its edge, not undefined
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatByteSize(c.bytes), c.text);
    }
}

TEST_F(NumberTextTest, ShortByteSizes)
{
    struct Case {
        int32_t bytes;
        const char* text;
    };
    // The two limits differ: 1024 bytes are already 1.00 KB, but exactly 1048576 still prints in
    // KB and MB starts one byte later. The largest int32_t is still given in MB.
    const Case cases[] = {
        {1000, "1000.00 B"},     {1023, "1023.00 B"},   {1024, "1.00 KB"},   {1048576, "1024.00 KB"},
        {1048577, "1.00 MB"},    {-2048, "-2048.00 B"}, {0, "0.00 B"},       {2147483647, "2048.00 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(FormatByteSizeShort(c.bytes), c.text);
    }
}

// --- Durations --------------------------------------------------------------------

TEST_F(NumberTextTest, DurationStyles)
{
    // A zone with daylight saving is needed for the two cases in which four hours on the clock are
    // three or five hours elapsed.
    ScopedZone zone("Europe/Amsterdam");
    struct Case {
        SYSTEMTIME from, to;
        int style;
        const char* text;
    };
    const SYSTEMTIME ten = Local(2021, 6, 15, 10, 0, 0);
    // An unknown style such as 99 prints like style 0. Style 4 leaves out the hours when they are
    // zero, while styles 2 and 3 keep them. When the end lies before the start, one minus sign
    // precedes the whole text.
    const Case cases[] = {
        {ten, Local(2021, 6, 15, 11, 2, 3), 0, "01:02:03"},
        {ten, Local(2021, 6, 15, 11, 2, 3), 1, "01h02'03\""},
        {ten, Local(2021, 6, 15, 11, 2, 3), 2, "1h 2' 3\""},
        {ten, Local(2021, 6, 15, 11, 2, 3), 3, "1h 2m 3s"},
        {ten, Local(2021, 6, 15, 11, 2, 3), 4, "1hr 2min 3sec"},
        {ten, Local(2021, 6, 15, 11, 2, 3), 99, "01:02:03"},
        {ten, Local(2021, 6, 15, 10, 0, 5), 4, "0min 5sec"},
        {Local(2021, 6, 15, 10, 0, 5), ten, 4, "-0min 5sec"},
        {Local(2021, 6, 15, 11, 2, 3), ten, 0, "-01:02:03"},
        {ten, Local(2021, 6, 15, 10, 2, 3), 0, "00:02:03"},
        {ten, Local(2021, 6, 15, 10, 2, 3), 1, "00h02'03\""},
        {ten, Local(2021, 6, 15, 10, 2, 3), 2, "0h 2' 3\""},
        {ten, Local(2021, 6, 15, 10, 2, 3), 3, "0h 2m 3s"},
        {ten, Local(2021, 6, 15, 10, 2, 3), 4, "2min 3sec"},
        {ten, Local(2021, 6, 15, 12, 0, 0), 3, "2h 0m 0s"},
        {ten, ten, 0, "00:00:00"},
        {ten, Local(2021, 6, 16, 11, 2, 3), 0, "1 d 01:02:03"},
        {ten, Local(2021, 6, 16, 11, 2, 3), 1, "1 d 01h02'03\""},
        {ten, Local(2021, 6, 16, 11, 2, 3), 2, "1d 1h 2' 3\""},
        {ten, Local(2021, 6, 16, 11, 2, 3), 3, "1d 1h 2m 3s"},
        {ten, Local(2021, 6, 16, 11, 2, 3), 4, "1 day 1hr 2min 3sec"},
        {ten, Local(2021, 6, 25, 10, 0, 0), 4, "10 day 0min 0sec"},
        // Local times: the spring night in Amsterdam is an hour short.
        {Local(2021, 3, 28, 0, 0, 0), Local(2021, 3, 28, 4, 0, 0), 0, "03:00:00"},
        {Local(2021, 10, 31, 0, 0, 0), Local(2021, 10, 31, 4, 0, 0), 0, "05:00:00"},
        // A day past the end of February runs on into March.
        {Local(2021, 2, 28, 10, 0, 0), Local(2021, 2, 30, 10, 0, 0), 0, "2 d 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDurationText(c.from, c.to, c.style), c.text);
    }
}

TEST_F(NumberTextTest, DurationFromBefore1900CountsFromTheEpoch)
{
    ScopedZone zone("UTC");
    // The earlier date counts as second 0, so the result is the 65 seconds from the epoch to
    // 00:01:05. UTC makes local midnight of 1 January 1970 that very second.
    EXPECT_EQ(FormatDurationText(Local(1899, 12, 31, 0, 0, 0), Local(1970, 1, 1, 0, 1, 5), 3), "0h 1m 5s");
    // Both dates count as the epoch, so their difference is zero although they lie centuries
    // apart.
    EXPECT_EQ(FormatDurationText(Local(1, 1, 1, 0, 0, 0), Local(1899, 1, 1, 0, 0, 0), 0), "00:00:00");
}

TEST_F(NumberTextTest, DurationRejectsWhatTheTimeClassRejects)
{
    ScopedZone zone("UTC");
    const SYSTEMTIME good = Local(2021, 6, 15, 10, 0, 0);
    // The first two are valid calendar dates before the epoch; the year 1900 is refused, while
    // 1899 above is accepted. Each of the others has a single field just outside its range.
    const SYSTEMTIME bad[] = {
        Local(1969, 12, 31, 23, 59, 59), Local(1900, 1, 1, 0, 0, 0), Local(2021, 0, 15, 10, 0, 0),
        Local(2021, 13, 15, 10, 0, 0),   Local(2021, 6, 0, 10, 0, 0), Local(2021, 6, 32, 10, 0, 0),
        Local(2021, 6, 15, 24, 0, 0),    Local(2021, 6, 15, 10, 60, 0), Local(2021, 6, 15, 10, 0, 60),
    };
    for (const SYSTEMTIME& t : bad) {
        SCOPED_TRACE(testing::Message() << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":"
                                        << t.wMinute << ":" << t.wSecond);
        // Each bad time is tried as start and as end, as either argument must be checked.
        for (bool asFrom : {true, false}) {
            bool thrown = false;
            try {
                FormatDurationText(asFrom ? t : good, asFrom ? good : t, 0);
            } catch (CException* e) {
                // MFC exceptions are thrown as pointers, so the handler has to release the object
                // with Delete. The class is noted first, and the check after the handler also
                // fails when nothing was thrown.
                thrown = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
                e->Delete();
            }
            EXPECT_TRUE(thrown);
        }
    }
}

// --- Decimals, distances, bearings, stations ---------------------------------------

TEST_F(NumberTextTest, AutoDecimals)
{
    struct Case {
        double value;
        int decimals;
    };
    // The count reaches to the first decimal that isn't zero: 0.09 needs 2 and -0.0009 needs 4. It
    // stops at 6, so 1e-7 gets 6. Zero of either sign gets 1; magnitudes from 1 up, NaN and
    // infinity get 0.
    const Case cases[] = {
        {0.1, 1},       {0.09, 2},  {0.000001, 6}, {1.0, 0},    {0.0, 1},   {-0.0, 1},
        {-0.05, 2},     {0.00001, 5}, {1e-7, 6},   {0.5, 1},    {123.4, 0}, {-0.0009, 4},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(AutoDecimals(c.value), c.decimals);
    }
}

TEST_F(NumberTextTest, DistanceTexts)
{
    struct Case {
        double nauticalMiles;
        int decimals, unit;
        const char* text;
    };
    // With -1 the decimals come from the nautical miles before conversion: 0.005 needs three, so
    // 0.005 * 1852 = 9.26 prints as 9.260 m. Unit 3 picks metres or miles by size: 0.5 NM is 926 m
    // and stays in metres, 0.54 NM is just over 1000 m and prints in NM. Units outside 0 to 3 give
    // an empty text.
    const Case cases[] = {
        {0.1, -1, 0, "0.1 NM"},   {0.1, -1, 1, "185.2 m"},   {0.1, -1, 2, "0.2 km"},
        {0.1, -1, 3, "185.2 m"},  {0.54, -1, 3, "0.5 NM"},   {0.5, 0, 3, "926 m"},
        {1.0, 3, 2, "1.852 km"},  {0.0, -1, 0, "0.0 NM"},    {0.005, -1, 1, "9.260 m"},
        {12.0, 2, 0, "12.00 NM"}, {0.1, -1, 4, ""},          {0.1, 1, -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDistanceText(c.nauticalMiles, c.decimals, c.unit), c.text);
    }
    // The numbers are those of the runtime, not of the locale.
    UseGerman();
    EXPECT_EQ(FormatDistanceText(0.1, -1, 1), "185.2 m");
}

TEST_F(NumberTextTest, ValueWithUnit)
{
    EXPECT_EQ(FormatValueWithUnit(12.3456, 2, "m/s"), "12.35 m/s");
    // -1 asks for automatic decimals: 0.05 gets two, and the 3.0 below gets none.
    EXPECT_EQ(FormatValueWithUnit(0.05, -1, "m"), "0.05 m");
    EXPECT_EQ(FormatValueWithUnit(3.0, -1, "%s%n"), "3 %s%n"); // the unit is text, not a format
    // The blank before the unit stays even when the unit is empty.
    EXPECT_EQ(FormatValueWithUnit(3.0, 1, ""), "3.0 ");
}

TEST_F(NumberTextTest, BearingTexts)
{
    // English is the default language: the degree sign.
    struct Case {
        double degrees;
        int decimals;
        const char* text;
    };
    // Angles are brought into the range from 0 up to but not including 360: -720.25 leaves -0.25,
    // which becomes 359.75. The case 1e20 rules out a loop that subtracts 360, because
    // neighbouring doubles there are 16384 apart and the value would not change.
    const Case cases[] = {
        {-10.0, 1, "350.0\xB0"}, {720.0, 1, "0.0\xB0"},    {0.0, 0, "0\xB0"},
        {359.5, 1, "359.5\xB0"}, {360.0, 2, "0.00\xB0"},   {-720.25, 2, "359.75\xB0"},
        {3605.5, 1, "5.5\xB0"},  {1e20, 0, "280\xB0"},     // 10^20 = 280 (mod 360)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(FormatBearingText(c.degrees, c.decimals), c.text);
    }
    // Angles that are no number come back as they are instead of hanging.
    EXPECT_EQ(FormatBearingText(std::numeric_limits<double>::infinity(), 1), "inf\xB0");
    EXPECT_EQ(FormatBearingText(-std::numeric_limits<double>::infinity(), 1), "-inf\xB0");
}

TEST_F(NumberTextTest, StationTexts)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // The value is in kilometres and is split into hectometres and metres: 12.3456 km are 12345.6
    // m, hence 123+45.60. The sign also serves as the separator, so a negative value below one
    // hectometre still shows it: 0-45.6.
    const Case cases[] = {
        {12.3456, 2, "123+45.60"}, {-1.2345, 2, "-12-34.50"}, {0.0456, 1, "0+45.6"},
        {-0.0456, 1, "0-45.6"},    {0.09999, 1, "0+100.0"},   // no carry into the hectometres
        {0.0, 0, "0+00"},          {1.2, 0, "12+00"},         {1.2346, 0, "12+35"},
        {0.005, 3, "0+05.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatStationText(c.value, c.decimals), c.text);
    }
}

// --- Checks and extraction -----------------------------------------------------------

TEST_F(NumberTextTest, NumberAndIntegerChecks)
{
    struct Case {
        const char* text;
        bool number, integer;
    };
    // The number check takes a sign in front and at most one point, but no exponent. The integer
    // check takes signs in any place, so 12-5 passes it, but no point. Both ignore white space at
    // the ends and refuse it between digits.
    const Case cases[] = {
        {"-12.5", true, false}, {"12-5", false, true},  {"1e5", false, false}, {".", true, false},
        {"  7 ", true, true},   {"1-2", false, true},   {"1.5", true, false}, {"+5", true, true},
        {"5+", false, true},    {"+-5", false, true},   {"1.2.3", false, false}, {"", false, false},
        {"   ", false, false},  {"-", true, true},      {"\t12\n", true, true}, {"4a", false, false},
        {"1 2", false, false},  {"1,5", false, false}, {"1.50", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNumberText(c.text), c.number);
        EXPECT_EQ(IsIntegerText(c.text), c.integer);
    }
    EXPECT_FALSE(IsNumberText(nullptr));
    EXPECT_FALSE(IsIntegerText(nullptr));
    // The decimal point is the runtime's, whatever the locale.
    UseGerman();
    EXPECT_FALSE(IsNumberText("1,5"));
    EXPECT_TRUE(IsNumberText("1.5"));
}

TEST_F(NumberTextTest, ExtractFirstNumber)
{
    struct Case {
        const char* text;
        bool found;
        double value;
    };
    // The number starts at a digit, and a minus counts when it stands directly before that digit:
    // L-3 gives -3, but in x-.5 the point comes between and the result is 5. Reading ends at a
    // second point, so v2.0.1 gives 2, and at a comma.
    const Case cases[] = {
        {"Line 12.5a", true, 12.5},
        {"L-3", true, -3.0},
        {"x5", true, 5.0},
        {"5", true, 5.0},
        {"abc", false, 0.0},
        {"a5", true, 5.0}, // the last character is seen as the follower of the one before
        {"", false, 0.0},
        {"x", false, 0.0},
        {"-", false, 0.0},
        {"a-", false, 0.0},
        {"-5", true, -5.0},
        {"--5", true, -5.0},
        {"5-", true, 5.0},
        {"ML_007_b", true, 7.0},
        {"v2.0.1", true, 2.0},
        {"12,5", true, 12.0},
        {"x-.5", true, 5.0},
        {"Line 3 and 4", true, 3.0},
        {"12.", true, 12.0},
        {"-0", true, 0.0},
        // The lowest single-precision value marks "no value".
        {"-340282346638528859811704183484516925440", false, 0.0},
        {"-340282346638528859811704183484516925441", false, 0.0}, // the same double
        {"-340282000000000000000000000000000000000", true, -3.40282e38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The start value shows whether a failed search left the caller's variable alone.
        double value = 42.0;
        EXPECT_EQ(ExtractFirstNumber(c.text, value), c.found);
        EXPECT_EQ(value, c.found ? c.value : 42.0); // untouched without a number
    }
    double value = 42.0;
    EXPECT_FALSE(ExtractFirstNumber(nullptr, value));
    EXPECT_EQ(value, 42.0);
    // More digits than a double holds: an infinity, as the runtime reads it.
    const std::string huge = "n" + std::string(400, '9');
    EXPECT_TRUE(ExtractFirstNumber(huge.c_str(), value));
    EXPECT_EQ(value, std::numeric_limits<double>::infinity());
}

// --- Trailing zeros and rounding -----------------------------------------------------

TEST_F(NumberTextTest, TrimTrailingZeros)
{
    struct Case {
        const char* text;
        int minimumDecimals;
        const char* trimmed;
    };
    // The minimum limits how many zeros are removed and adds none: 1.5 with a minimum of 3 stays
    // 1.5. A separator left without decimals goes too, and zeros of a whole number such as 100 are
    // kept.
    const Case cases[] = {
        {"1.2300", 0, "1.23"}, {"1.000", 0, "1"},    {"1.000", 2, "1.00"}, {"1.5", 3, "1.5"},
        {"100", 0, "100"},     {"10.0", 0, "10"},    {"0.0", 0, "0"},      {"1.", 0, "1"},
        {"1.20", 1, "1.2"},    {"-0.500", 0, "-0.5"}, {"100.", 2, "100"},  {"", 0, ""},
        {"1,2300", 0, "1,2300"}, // no decimal point in English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " " << c.minimumDecimals);
        CString text(c.text);
        TrimTrailingZeros(text, c.minimumDecimals);
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST_F(NumberTextTest, TrimTrailingZerosWithTheGermanComma)
{
    UseGerman();
    struct Case {
        const char* text;
        int minimumDecimals;
        const char* trimmed;
    };
    const Case cases[] = {
        {"1,2300", 0, "1,23"},
        {"1,000", 2, "1,00"},
        {"1.000,500", 0, "1.000,5"}, // the last comma is the separator
        {"1.2300", 0, "1.23"},       // no comma: the point counts
        {"1.000", 0, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CString text(c.text);
        TrimTrailingZeros(text, c.minimumDecimals);
        EXPECT_EQ(text, c.trimmed);
    }
    // The number is printed with a point even in the German locale, so trimming it relies on the
    // point being used when no comma is present.
    EXPECT_EQ(FormatDoubleTrimmed(2.5, 0), "2.5");
}

TEST_F(NumberTextTest, TrimmedNumbers)
{
    EXPECT_EQ(FormatDoubleTrimmed(10.0, 3), "10.000");
    EXPECT_EQ(FormatDoubleTrimmed(0.1, 0), "0.1");
    EXPECT_EQ(FormatDoubleTrimmed(-2.0, 0), "-2");
    // Ten decimals are printed before the zeros are trimmed, so the eleventh is rounded away.
    EXPECT_EQ(FormatDoubleTrimmed(1.23456789012, 0), "1.2345678901");
    // Floats get six decimals. With ten, 0.1f would show its conversion error as 0.1000000015.
    EXPECT_EQ(FormatFloatTrimmed(0.1f, 0), "0.1");
    EXPECT_EQ(FormatFloatTrimmed(2.5f, 2), "2.50");
    EXPECT_EQ(FormatFloatTrimmed(1.0f / 3.0f, 0), "0.333333");
}

TEST_F(NumberTextTest, RoundNumberText)
{
    struct Case {
        const char* text;
        int decimals;
        const char* rounded;
    };
    // The text is read in single precision and printed again, so a leading plus and outer blanks
    // disappear. Exact ties go to the even digit: 2.25 gives 2.2 and 1.75 gives 1.8.
    const Case cases[] = {
        {"1.23456", 2, "1.23"},
        {"12", 2, "12"},            // no decimal point: unchanged
        {"1.5", -1, "1.5"},         // no decimals asked: unchanged
        {"abc.5", 1, "abc.5"},      // no number: unchanged
        {"0.125000001", 2, "0.12"}, // single precision makes it 0.125, a tie
        {"-.5", 1, "-0.5"},
        {"+2.25", 1, "2.2"},
        {" 1.75 ", 1, "1.8"},
        {"1.999", 0, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CString text(c.text);
        RoundNumberText(text, c.decimals);
        EXPECT_EQ(text, c.rounded);
    }
}

} // namespace
