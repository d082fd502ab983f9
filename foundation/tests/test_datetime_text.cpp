/*
 * Checks the conversions between text and dates or clock times, in both directions. Tests whose
 * expected text depends on the process locale run on a fixture that puts English (United States)
 * back afterwards; the ISO, clock and date readers run without it. Inputs mostly sit in tables
 * that one loop feeds to the function under test, with the text streamed as the failure message.
 * Output fields are often preset to impossible or odd values first, so that a field left unwritten
 * can be told from one set to zero. Records are built by one helper and compared field by field by
 * two others.
 */
#include "foundation/DateTimeText.h"

#include "platform/win32/Locale.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>

namespace
{

// The weekday has no parameter and stays 0 from the zero initialisation. Values are cast to WORD
// without a range check, so records that are no real date, such as year 0 or 7-7-7, can be built
// on purpose.
SYSTEMTIME DateTimeOf(int y, int mo, int d, int h, int mi, int s, int ms)
{
    SYSTEMTIME t = {};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    t.wMilliseconds = static_cast<WORD>(ms);
    return t;
}

// Every test leaves the process locale as it found it: English (United States).
class DateTimeTextLocale : public ::testing::Test
{
  protected:
    // GoogleTest runs this even when an ASSERT ends the test body early, so a failure under the
    // German locale can't change the results of later tests.
    void TearDown() override { HvlSetLocale(HVL_LOCALE_EN_US); }
};

// EXPECT rather than ASSERT, so one run reports each wrong field. The weekday is not compared
// here.
void ExpectDate(const SYSTEMTIME& t, int y, int m, int d, const char* text)
{
    EXPECT_EQ(t.wYear, y) << text;
    EXPECT_EQ(t.wMonth, m) << text;
    EXPECT_EQ(t.wDay, d) << text;
}

void ExpectClock(const SYSTEMTIME& t, int h, int m, int s, int ms, const char* text)
{
    EXPECT_EQ(t.wHour, h) << text;
    EXPECT_EQ(t.wMinute, m) << text;
    EXPECT_EQ(t.wSecond, s) << text;
    EXPECT_EQ(t.wMilliseconds, ms) << text;
}

} // namespace

TEST_F(DateTimeTextLocale, LocaleTextsInEnglishUnitedStates)
{
    // The 456 milliseconds show that decimals are cut off, not rounded: two decimals give .45,
    // where rounding would give .46.
    const SYSTEMTIME t = DateTimeOf(2020, 10, 5, 14, 3, 9, 456);
    EXPECT_STREQ(FormatDateTimeText(&t, false), "10/5/2020");
    EXPECT_STREQ(FormatDateTimeText(&t, true), "10/5/2020 14:03:09");
    EXPECT_STREQ(FormatTimeDateText(&t, false), "14:03:09");
    EXPECT_STREQ(FormatTimeDateText(&t, true), "14:03:09 10/5/2020");
    EXPECT_STREQ(FormatDateClockText(t, 2, true), "10/5/2020 14:03:09.45");
    EXPECT_STREQ(FormatClockDateText(t, 3, true), "14:03:09.456 10/5/2020");
}

TEST_F(DateTimeTextLocale, LocaleTextsInGerman)
{
    // ASSERT, because the comparisons below mean nothing if the locale could not be set.
    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_DE_DE));
    const SYSTEMTIME t = DateTimeOf(2020, 10, 5, 14, 3, 9, 456);
    EXPECT_STREQ(FormatDateTimeText(&t, true), "05.10.2020 14:03:09");
    EXPECT_STREQ(FormatTimeDateText(&t, true), "14:03:09 05.10.2020");
    EXPECT_STREQ(FormatDateClockText(t, 1, true), "05.10.2020 14:03:09.4");
    EXPECT_STREQ(FormatClockDateText(t, 0, true), "14:03:09 05.10.2020");
    // The expected text is today's UTC date from GetSystemTime, written by the formatter in the
    // locale set above. This ties the true argument of GetDateText to UTC and its layout to the
    // current locale.
    EXPECT_STREQ(GetDateText(true), [] {
        SYSTEMTIME now = {};
        GetSystemTime(&now);
        return FormatDateTimeText(&now, false);
    }());
}

TEST_F(DateTimeTextLocale, ZeroRecordsAndNull)
{
    // The clock is set but the date is zero: the formatters then drop the clock too and give
    // "00:00:00" instead of 14:03:09.
    const SYSTEMTIME noDate = DateTimeOf(0, 0, 0, 14, 3, 9, 0);
    // The 500 milliseconds show that hour, minute and second alone decide what counts as midnight.
    // The result has no decimals even when two are asked for.
    const SYSTEMTIME midnight = DateTimeOf(2020, 10, 5, 0, 0, 0, 500);
    EXPECT_STREQ(FormatDateTimeText(nullptr, true), "00:00:00");
    EXPECT_STREQ(FormatDateTimeText(&noDate, true), "00:00:00");
    EXPECT_STREQ(FormatDateClockText(noDate, 3, true), "00:00:00");
    EXPECT_STREQ(FormatTimeDateText(nullptr, true), "00:00:00");
    EXPECT_STREQ(FormatTimeDateText(&midnight, true), "00:00:00"); // midnight shows no date
    EXPECT_STREQ(FormatClockDateText(midnight, 2, true), "00:00:00");
}

TEST_F(DateTimeTextLocale, FixedClockDecimals)
{
    const SYSTEMTIME t = DateTimeOf(2020, 10, 5, 7, 8, 9, 987);
    // Indexed by the number of decimals, 0 to 4. With 4 the clock part is empty but the separating
    // space stays, so the count is not clamped to 3.
    const char* expected[] = {"10/5/2020 07:08:09", "10/5/2020 07:08:09.9", "10/5/2020 07:08:09.98",
                              "10/5/2020 07:08:09.987", "10/5/2020 "};
    for (int decimals = 0; decimals <= 4; ++decimals)
        EXPECT_STREQ(FormatDateClockText(t, decimals, true), expected[decimals]) << decimals;
    // A count below 0 also leaves the clock empty. Passing false as the last argument differs: it
    // removes the second part together with its space, which is the clock here and the date in
    // FormatClockDateText.
    EXPECT_STREQ(FormatDateClockText(t, -1, true), "10/5/2020 ");
    EXPECT_STREQ(FormatDateClockText(t, 3, false), "10/5/2020");
    EXPECT_STREQ(FormatClockDateText(t, 4, true), " 10/5/2020");
    EXPECT_STREQ(FormatClockDateText(t, 1, false), "07:08:09.9");
}

TEST(DateTimeText, ClockTimeOfNow)
{
    struct Case {
        int decimals;
        // Eight characters for hh:mm:ss, plus the point and the decimals: 2 decimals give 8 + 1 +
        // 2 = 11. Unlike the formatters for a given record, this function clamps the count, so -2
        // acts as 0 and 5 as 3.
        int length;
    } cases[] = {{-2, 8}, {0, 8}, {1, 10}, {2, 11}, {3, 12}, {5, 12}};
    for (const Case& c : cases) {
        SYSTEMTIME before = {};
        // Read before the call under test, so the time shown can be equal or later, but not
        // earlier.
        GetSystemTime(&before);
        const CString text = GetClockTimeText(true, c.decimals);
        ASSERT_EQ(text.GetLength(), c.length) << c.decimals << " " << text.GetString();
        int h = 0, m = 0, s = 0, f = 0;
        ASSERT_TRUE(ParseClockText(text, h, m, s, f));
        const double shown = h * 3600 + m * 60 + s;
        const double then = before.wHour * 3600 + before.wMinute * 60 + before.wSecond;
        // The difference is taken modulo one day so that midnight between the two readings does no
        // harm: 0 - 86399 + 86400 gives 1 second. A text even one second early gives 86399 and
        // fails.
        EXPECT_LE(std::fmod(shown - then + 86400.0, 86400.0), 2.0) << text.GetString();
    }
    // With false only the length is checked, not the time shown.
    EXPECT_EQ(GetClockTimeText(false, 0).GetLength(), 8);
}

TEST(IsoDateTime, Writing)
{
    const SYSTEMTIME t = DateTimeOf(2020, 10, 5, 12, 30, 45, 123);
    // The second argument picks the parts: 0 date and time, 1 date only, 2 time only, and any
    // other value an empty text. The third is the offset in whole hours, written with its sign
    // even when it is 0.
    EXPECT_STREQ(FormatIsoDateTime(t, 0, 1), "2020-10-05T12:30:45.123+01:00");
    EXPECT_STREQ(FormatIsoDateTime(t, 1, 1), "2020-10-05");
    EXPECT_STREQ(FormatIsoDateTime(t, 2, 1), "12:30:45.123+01:00");
    EXPECT_STREQ(FormatIsoDateTime(t, 2, -5), "12:30:45.123-05:00");
    EXPECT_STREQ(FormatIsoDateTime(t, 2, 0), "12:30:45.123+00:00");
    EXPECT_STREQ(FormatIsoDateTime(t, 3, 1), "");
    EXPECT_STREQ(FormatIsoDateTime(t, -1, 1), "");
}

TEST(IsoDateTime, ReadsWhatItWrites)
{
    const SYSTEMTIME t = DateTimeOf(2020, 10, 5, 12, 30, 45, 123);
    // Preset to a different date and time, so a field the parser failed to write would show up.
    SYSTEMTIME back = DateTimeOf(1999, 1, 1, 1, 1, 1, 1);
    back.wDayOfWeek = 4;
    double offset = 0.0;
    ASSERT_TRUE(ParseIsoDateTime(FormatIsoDateTime(t, 0, 1), back, &offset));
    ExpectDate(back, 2020, 10, 5, "round trip");
    ExpectClock(back, 12, 30, 45, 123, "round trip");
    // The parser sets the weekday to 0 and does not work it out: 5 October 2020 was a Monday,
    // which would be 1.
    EXPECT_EQ(back.wDayOfWeek, 0);
    EXPECT_EQ(offset, 1.0);
}

TEST(IsoDateTime, ReadingForms)
{
    struct Case {
        const char* text;
        bool ok;
        int y, mo, d, h, mi, s, ms; // -1: the field keeps its value (preset 7)
        double offset;              // 99: no offset given
    } cases[] = {
        {"2020-10-05", true, 2020, 10, 5, -1, -1, -1, -1, 99},
        {"12:30:45.1-02:30", true, -1, -1, -1, 12, 30, 45, 100, -2.5}, // ".1" is a tenth
        {"12:30:45.5", true, -1, -1, -1, 12, 30, 45, 500, 99},
        {"12:30:45.05+03:00", true, -1, -1, -1, 12, 30, 45, 50, 3.0},
        {"12:30:45.123456", true, -1, -1, -1, 12, 30, 45, 123, 99}, // beyond the millisecond dropped
        {"12:30:45", true, -1, -1, -1, 12, 30, 45, -1, 99},         // a time alone has 8 characters
        {"2020-10-05T00:00:00Z", true, 2020, 10, 5, 0, 0, 0, -1, 99},
        {"2020-10-05T23:59:59.999+14:00", true, 2020, 10, 5, 23, 59, 59, 999, 14.0},
        {"12:30", false, -1, -1, -1, -1, -1, -1, -1, 99},
        {"2020-10", false, -1, -1, -1, -1, -1, -1, -1, 99},
        {"2020-10-5T12:30:45", false, -1, -1, -1, -1, -1, -1, -1, 99}, // "T" not at 10
        {"20201005T123045", false, -1, -1, -1, -1, -1, -1, -1, 99},
        {"2020/10/05", false, -1, -1, -1, -1, -1, -1, -1, 99},
        {"", false, -1, -1, -1, -1, -1, -1, -1, 99},
    };
    for (const Case& c : cases) {
        // The presets 7 and 99 reveal what the parser leaves alone. A date without a time keeps
        // the clock fields, a time without a date keeps the date, and a rejected text changes
        // nothing. A missing fraction keeps the milliseconds, and a final "Z" leaves the offset at
        // 99.
        SYSTEMTIME t = DateTimeOf(7, 7, 7, 7, 7, 7, 7);
        double offset = 99.0;
        EXPECT_EQ(ParseIsoDateTime(c.text, t, &offset), c.ok) << c.text;
        auto field = [](int expected) { return expected < 0 ? 7 : expected; };
        ExpectDate(t, field(c.y), field(c.mo), field(c.d), c.text);
        ExpectClock(t, field(c.h), field(c.mi), field(c.s), field(c.ms), c.text);
        EXPECT_EQ(offset, c.offset) << c.text;
    }
    SYSTEMTIME t = {};
    EXPECT_TRUE(ParseIsoDateTime("12:30:45+01:00", t)); // no offset output
    EXPECT_FALSE(ParseIsoDateTime(nullptr, t));
}

TEST(ClockText, Reading)
{
    struct Case {
        const char* text;
        bool ok;
        // f is the number after the point as written, so ".7" gives 7, not 700 milliseconds. A
        // one-digit minute is not taken: "9:5" succeeds with minute 0.
        int h, m, s, f;
    } cases[] = {
        {"12:34:56.7", true, 12, 34, 56, 7}, {"12:34", true, 12, 34, 0, 0}, {":30", false, 0, 0, 0, 0},
        {"1234", false, 0, 0, 0, 0},         {"9:5", true, 9, 0, 0, 0},     {"7:05:0", true, 7, 5, 0, 0},
        {"1:02.5", true, 1, 2, 0, 5},
    };
    for (const Case& c : cases) {
        // Preset to -1 to show that the outputs are written even on failure, when they become 0.
        // ParseIsoDateTime does the opposite and leaves them alone.
        int h = -1, m = -1, s = -1, f = -1;
        EXPECT_EQ(ParseClockText(c.text, h, m, s, f), c.ok) << c.text;
        EXPECT_EQ(h, c.h) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(s, c.s) << c.text;
        EXPECT_EQ(f, c.f) << c.text;
    }
}

TEST(DateText, ReadingInThreeOrders)
{
    struct Case {
        // One table serves the three readers, which differ in the order of day, month and year.
        // Years below 100 get 2000 added, so 99 becomes 2099. A text with digits but no year
        // therefore gives 2000, while one without digits leaves the year at 0.
        SYSTEMTIME (*parse)(LPCSTR);
        const char* text;
        int y, m, d;
    } cases[] = {
        {ParseDateTextDmy, "05.10.2020", 2020, 10, 5},
        {ParseDateTextDmy, "051020", 2020, 10, 5},
        {ParseDateTextDmy, "05102020", 2020, 10, 5},
        {ParseDateTextDmy, "2020", 2020, 0, 0}, // four digits alone are a year
        {ParseDateTextYmd, "2020", 2020, 0, 0},
        {ParseDateTextMdy, "2020", 2020, 0, 0},
        {ParseDateTextYmd, "20201005", 2020, 10, 5},
        {ParseDateTextYmd, "201005", 2020, 10, 5},
        {ParseDateTextYmd, "99-1-2", 2099, 1, 2},
        {ParseDateTextYmd, "2020-10-05", 2020, 10, 5},
        {ParseDateTextMdy, "10/05/2020", 2020, 10, 5},
        {ParseDateTextMdy, "10052020", 2020, 10, 5},
        {ParseDateTextDmy, "date: 5 10", 2000, 10, 5},
        {ParseDateTextDmy, "12345", 2000, 0, 0}, // no compact form of five digits
        {ParseDateTextDmy, "no date", 0, 0, 0},
        {ParseDateTextDmy, "", 0, 0, 0},
        {ParseDateTextDmy, nullptr, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME t = c.parse(c.text);
        ExpectDate(t, c.y, c.m, c.d, c.text ? c.text : "(null)");
        ExpectClock(t, 0, 0, 0, 0, c.text ? c.text : "(null)");
    }
}

TEST(TimeText, Reading)
{
    // Compact digits are split from the right, so "930" is 9:30 and "93045" is 9:30:45. 45.9996 s
    // rounds to 46.000 and carries, but 23:59:59.9999 has no next day to carry into and stops at
    // 23:59:59.999.
    struct Case {
        const char* text;
        int h, m, s, ms;
    } cases[] = {
        {"12:30:45.5", 12, 30, 45, 500},
        {"930", 9, 30, 0, 0},
        {"93045", 9, 30, 45, 0},
        {"123045.25", 12, 30, 45, 250},
        {"12:30", 12, 30, 0, 0},
        {"1230", 12, 30, 0, 0},
        {"at 7h05m03s", 7, 5, 3, 0},
        // A fraction that rounds to the next second carries into it.
        {"12:30:45.9996", 12, 30, 46, 0},
        {"12:30:59.9999", 12, 31, 0, 0},
        {"12:59:59.9999", 13, 0, 0, 0},
        {"23:59:59.9999", 23, 59, 59, 999},
        {"12:30:1e300", 12, 30, 65535, 0}, // huge seconds clamp instead of overflowing
        {"none", 0, 0, 0, 0},
        {nullptr, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const SYSTEMTIME t = ParseTimeText(c.text);
        ExpectClock(t, c.h, c.m, c.s, c.ms, c.text ? c.text : "(null)");
        ExpectDate(t, 0, 0, 0, c.text ? c.text : "(null)");
    }
    EXPECT_DOUBLE_EQ(ParseTimeOfDaySeconds("12:30:45.5"), 45045.5);
    // The seconds come after the same rounding and carry: 12:31:00 is 43200 + 1860 = 45060.
    EXPECT_DOUBLE_EQ(ParseTimeOfDaySeconds("12:30:59.9999"), 45060.0);
}

TEST(DottedDate, Reading)
{
    SYSTEMTIME t = ParseDottedDate("2020.10.05");
    ExpectDate(t, 2020, 10, 5, "2020.10.05");
    EXPECT_EQ(t.wSecond, 0);
    t = ParseDottedDate("2020.10.05.30");
    ExpectDate(t, 2020, 10, 5, "2020.10.05.30");
    // A fourth number goes into the seconds field; with three numbers that field is 0.
    EXPECT_EQ(t.wSecond, 30);
    // An empty part keeps its place and counts as 0, so 05 is still the day. With fewer than three
    // parts the whole record is zero.
    t = ParseDottedDate("2020..05");
    ExpectDate(t, 2020, 0, 5, "2020..05");
    ExpectDate(ParseDottedDate("2020.10"), 0, 0, 0, "2020.10");
    ExpectDate(ParseDottedDate(nullptr), 0, 0, 0, "(null)");
}

TEST(DateTextToTime, Reading)
{
    struct Case {
        // The order follows from the text: a leading four-digit number is the year, otherwise the
        // day comes first. Hence "1001-2-3" is year 1001 and "051020" is 5 October 2020.
        const char* text;
        int y, m, d;
    } cases[] = {
        {"2020/10/05", 2020, 10, 5},  {"05/10/2020", 2020, 10, 5}, {"05/10/20", 2020, 10, 5},
        {"051020", 2020, 10, 5},      {"05102020", 2020, 10, 5},   {"1001-2-3", 1001, 2, 3},
        {"31-12-1999", 1999, 12, 31},
    };
    for (const Case& c : cases) {
        const CHVLTime t = ParseDateTextToTime(c.text);
        ASSERT_TRUE(t.IsValid()) << c.text;
        int y = 0, m = 0, d = 0;
        t.GetDate(y, m, d);
        EXPECT_EQ(y, c.y) << c.text;
        EXPECT_EQ(m, c.m) << c.text;
        EXPECT_EQ(d, c.d) << c.text;
        // Preset to -1, so the zero sum below proves that the time of day was written and is
        // midnight.
        int h = -1, mi = -1;
        double s = -1;
        t.GetTimeOfDay(h, mi, s);
        EXPECT_EQ(h * 3600 + mi * 60 + s, 0.0) << c.text;
    }
    EXPECT_FALSE(ParseDateTextToTime("").IsValid());
    EXPECT_FALSE(ParseDateTextToTime(nullptr).IsValid());
}

TEST(TimeTextToTime, Reading)
{
    EXPECT_FALSE(ParseTimeTextToTime("").IsValid());
    // The seconds of an empty text are 0.0, the same as midnight; only the validity of the time
    // object tells them apart.
    EXPECT_EQ(ParseTimeTextToSeconds(""), 0.0);
    struct Case {
        const char* text;
        double seconds;
    } cases[] = {
        {"12:30:45.5", 45045.5},       {"93045", 34245.0}, {"123045.25", 45045.25}, {"12:30", 45000.0},
        {"12:30:59.9999", 45059.9999}, // the fraction is kept, not split
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(ParseTimeTextToTime(c.text).IsValid()) << c.text;
        // The tolerance is tight enough to catch rounding to milliseconds, which would turn
        // 45059.9999 into 45060, as ParseTimeOfDaySeconds does.
        EXPECT_NEAR(ParseTimeTextToSeconds(c.text), c.seconds, 1e-9) << c.text;
    }
}

TEST(ValidDate, Limits)
{
    struct Case {
        int y, m, d;
        bool ok;
    } cases[] = {{1979, 12, 31, false}, {1980, 1, 1, true},  {2020, 13, 1, false}, {2020, 1, 0, false},
                 {2020, 12, 31, true},  {2020, 0, 5, false}, {2020, 2, 32, false}};
    for (const Case& c : cases) {
        sHVLDate date;
        date.year = c.y;
        date.month = c.m;
        date.day = c.d;
        EXPECT_EQ(IsValidDate(date), c.ok) << c.y << "-" << c.m << "-" << c.d;
    }
}
