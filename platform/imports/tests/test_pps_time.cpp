#include "platform/imports/PpsTime.h"

#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// Milliseconds since 1970 of a SYSTEMTIME read as UTC.
long long UtcMilliseconds(const SYSTEMTIME& t)
{
    std::tm tm{};
    tm.tm_year = t.wYear - 1900;
    tm.tm_mon = t.wMonth - 1;
    tm.tm_mday = t.wDay;
    tm.tm_hour = t.wHour;
    tm.tm_min = t.wMinute;
    tm.tm_sec = t.wSecond;
    return static_cast<long long>(timegm(&tm)) * 1000 + t.wMilliseconds;
}

long long RealtimeMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

TEST(PpsTime, IsTheSystemClockInUtc)
{
    // Independent of the TZ the process runs in: compare with the realtime
    // clock. time(2) is no bound here: it reads the coarse clock, which can
    // still show the last second a few milliseconds into the next one.
    ::setenv("TZ", "America/St_Johns", 1); // an odd, half-hour offset
    SYSTEMTIME pps{};
    const long long before = RealtimeMilliseconds();
    ASSERT_TRUE(GetPpsTime(&pps));
    const long long after = RealtimeMilliseconds();
    ::unsetenv("TZ");
    const long long got = UtcMilliseconds(pps);
    EXPECT_GE(got, before);
    EXPECT_LE(got, after);
    EXPECT_LE(pps.wMilliseconds, 999);
    std::tm tm{};
    const std::time_t secs = static_cast<std::time_t>(got / 1000);
    gmtime_r(&secs, &tm);
    EXPECT_EQ(pps.wDayOfWeek, tm.tm_wday);
}

TEST(PpsTime, NullRecordIsRefused)
{
    EXPECT_FALSE(GetPpsTime(nullptr));
    EXPECT_FALSE(CheckUtcDate(nullptr, PPS_DATE_COMPLETE_YEAR));
}

TEST(PpsTime, CompleteTwoDigitYearKeepsAHundredYearWindow)
{
    struct Case {
        int year, reference, expected;
    } cases[] = {
        {24, 2025, 2024}, {74, 2025, 2074}, {75, 2025, 1975}, {80, 2025, 1980}, {0, 2025, 2000},
        {99, 2025, 1999}, {49, 2099, 2049}, {48, 2099, 2148}, {99, 2001, 1999}, {51, 2001, 1951}, {50, 2001, 2050},
        // Already four digits, or out of the two-digit range: unchanged.
        {100, 2025, 100}, {2024, 2025, 2024}, {1999, 2025, 1999}, {-1, 2025, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompleteTwoDigitYear(c.year, c.reference), c.expected) << c.year << " in " << c.reference;
}

TEST(PpsTime, CheckUtcDateCompletesTheYearTheSentenceParsersRead)
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    // The day-month-two-digit-year record the sentence parsers hand in.
    SYSTEMTIME date{};
    date.wDay = 7;
    date.wMonth = 3;
    date.wYear = static_cast<WORD>(now.wYear % 100);
    date.wHour = 12;
    date.wDayOfWeek = 6;
    EXPECT_TRUE(CheckUtcDate(&date, PPS_DATE_COMPLETE_YEAR));
    EXPECT_EQ(date.wYear, now.wYear);
    EXPECT_EQ(date.wDay, 7);
    EXPECT_EQ(date.wMonth, 3);
    EXPECT_EQ(date.wHour, 12);      // time untouched
    EXPECT_EQ(date.wDayOfWeek, 6);  // day of week untouched

    // A four-digit year (the long date form) stays as it was.
    SYSTEMTIME longDate{};
    longDate.wDay = 29;
    longDate.wMonth = 2;
    longDate.wYear = 2024;
    EXPECT_TRUE(CheckUtcDate(&longDate, PPS_DATE_COMPLETE_YEAR));
    EXPECT_EQ(longDate.wYear, 2024);

    // Without the flag a two-digit year is not a date of the calendar.
    SYSTEMTIME checkOnly{};
    checkOnly.wDay = 1;
    checkOnly.wMonth = 1;
    checkOnly.wYear = 24;
    EXPECT_FALSE(CheckUtcDate(&checkOnly, PPS_DATE_CHECK_ONLY));
    EXPECT_EQ(checkOnly.wYear, 24);
}

TEST(PpsTime, CheckUtcDateRejectsDatesThatDoNotExist)
{
    struct Case {
        WORD year, month, day;
        bool valid;
    } cases[] = {
        {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
        {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false}, {2024, 0, 1, false},
        {2024, 1, 0, false},  {1600, 1, 1, false},  {1601, 1, 1, true},   {30828, 1, 1, false},
    };
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        t.wYear = c.year;
        t.wMonth = c.month;
        t.wDay = c.day;
        EXPECT_EQ(CheckUtcDate(&t, PPS_DATE_COMPLETE_YEAR) != FALSE, c.valid)
            << c.year << "-" << c.month << "-" << c.day;
    }
    // The all-zero record of a failed parse completes to year 2000 and fails.
    SYSTEMTIME zero{};
    EXPECT_FALSE(CheckUtcDate(&zero, PPS_DATE_COMPLETE_YEAR));
}

} // namespace
