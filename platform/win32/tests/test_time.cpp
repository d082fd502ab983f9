// Calendar records, clocks and time zones. Zone results are checked against
// the C library's own reading of the time-zone database (timegm and
// localtime_r) and against known change instants.
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/win32/Error.h"
#include "platform/win32/Time.h"

namespace {

// Fields left out stay zero, and wDayOfWeek is always zero here. Records built this way therefore
// carry no real weekday, except in the time-zone rules further down, where zero means Sunday.
SYSTEMTIME SysTime(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = y;
    t.wMonth = mo;
    t.wDay = d;
    t.wHour = h;
    t.wMinute = mi;
    t.wSecond = s;
    t.wMilliseconds = ms;
    return t;
}

// A FILETIME counts 100-nanosecond units from 1601-01-01 in two 32-bit halves. The high half must
// be widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& f)
{
    return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}

// Inverse of Ticks: the first cast keeps the low 32 bits and the shift brings down the high ones.
// The initializer relies on dwLowDateTime being the first member.
FILETIME Ft(uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Leaves wDayOfWeek out on purpose. Expected records from SysTime hold zero there while converted
// ones hold the real weekday, so tests that care about the weekday check it separately.
bool SameFields(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond && a.wMilliseconds == b.wMilliseconds;
}

std::string Text(const SYSTEMTIME& t)
{
    // Large enough for any record, including invalid ones: eight WORD fields of at most five
    // digits plus nine separators take 49 characters and the terminator.
    char b[64];
    std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u.%03u (%u)", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds, t.wDayOfWeek);
    return b;
}

// Sets TZ for one test and restores it after.
class ZoneScope {
public:
    // The old value is copied into a string because the pointer from getenv may go stale once
    // setenv runs. The C library then has to be told by tzset to reread TZ, since localtime_r need
    // not do that itself. TZ belongs to the whole process, so no other thread should use it while
    // a scope is alive.
    explicit ZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Keeps a TZ that was unset apart from one set to an empty string, so that the destructor
        // can restore either state exactly.
        m_had = old != nullptr;
        if (m_had)
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(FileTime, KnownInstants)
{
    struct Case {
        // Each row is checked in both directions: the record must give the tick count, and the
        // count must give back the record together with its weekday, where 0 is Sunday. For 1970
        // the count is 11644473600 seconds times 10000000.
        SYSTEMTIME time;
        uint64_t ticks;
        WORD dayOfWeek;
    } const cases[] = {
        {SysTime(1601, 1, 1), 0, 1},                                  // Monday
        {SysTime(1970, 1, 1), 116444736000000000ull, 4},              // Thursday
        {SysTime(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ull, 2}, // Tuesday
        {SysTime(9999, 12, 31, 23, 59, 59, 999), 2650467743999990000ull, 5},
        {SysTime(30827, 12, 31, 23, 59, 59, 999), 0x7FFF35F4F06C58F0ull, 5}, // the last valid record
    };
    for (const Case& c : cases) {
        FILETIME f{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.time, &f)) << Text(c.time);
        EXPECT_EQ(Ticks(f), c.ticks) << Text(c.time);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
        EXPECT_TRUE(SameFields(back, c.time)) << Text(back);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek) << Text(back);
    }
}

TEST(FileTime, RoundTripsAgainstTimegm)
{
    // Every 997 hours and 13 minutes from 1601 to 2400, compared with timegm.
    for (int64_t unix = -11644473600LL; unix < 13569465600LL; unix += 997 * 3600 + 13 * 60 + 7) {
        // The loop's step also has 7 extra seconds, so the seconds field changes from one sample
        // to the next. Values before 1970 are negative, which needs a signed time_t.
        const time_t t = static_cast<time_t>(unix);
        tm ref{};
        ASSERT_NE(gmtime_r(&t, &ref), nullptr);
        const SYSTEMTIME st = SysTime(static_cast<WORD>(ref.tm_year + 1900), static_cast<WORD>(ref.tm_mon + 1),
                                 static_cast<WORD>(ref.tm_mday), static_cast<WORD>(ref.tm_hour),
                                 static_cast<WORD>(ref.tm_min), static_cast<WORD>(ref.tm_sec), 123);
        FILETIME f{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &f)) << Text(st);
        // Moves the Unix second to the 1601 epoch, scales it to ticks and adds the 123 ms set
        // above as 1230000 ticks. The first sample, -11644473600, gives 0 seconds and so exactly
        // 1230000 ticks.
        EXPECT_EQ(Ticks(f), static_cast<uint64_t>(unix + 11644473600LL) * 10000000ull + 1230000ull) << Text(st);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
        ASSERT_TRUE(SameFields(back, st)) << Text(back) << " vs " << Text(st);
        ASSERT_EQ(back.wDayOfWeek, ref.tm_wday) << Text(back);
    }
}

TEST(FileTime, InvalidFieldsAreRefused)
{
    struct Case {
        const char* legend;
        SYSTEMTIME time;
    } const cases[] = {
        {"year 1600", SysTime(1600, 12, 31)},
        {"year 30828", SysTime(30828, 1, 1)},
        {"month 0", SysTime(2020, 0, 1)},
        {"month 13", SysTime(2020, 13, 1)},
        {"day 0", SysTime(2020, 1, 0)},
        {"31 April", SysTime(2021, 4, 31)},
        {"29 February 2021", SysTime(2021, 2, 29)},
        {"29 February 1900", SysTime(1900, 2, 29)},
        {"hour 24", SysTime(2020, 1, 1, 24)},
        {"minute 60", SysTime(2020, 1, 1, 0, 60)},
        {"second 60", SysTime(2020, 1, 1, 0, 0, 60)},
        {"millisecond 1000", SysTime(2020, 1, 1, 0, 0, 0, 1000)},
    };
    for (const Case& c : cases) {
        FILETIME f{0xAAAAAAAA, 0xAAAAAAAA};
        // Clears the code left by the previous row, so that the check below passes only if this
        // very call sets the error.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(SystemTimeToFileTime(&c.time, &f)) << c.legend;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.legend;
    }
    SYSTEMTIME leap = SysTime(2000, 2, 29);
    FILETIME f{};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &f));
    leap.wDayOfWeek = 6; // wrong, and not read
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &f));

    SYSTEMTIME out{};
    // The smallest count with the top bit set, one past the largest value that a signed 64-bit
    // integer holds. It must be refused, while the count just below it must convert.
    const FILETIME tooLarge = Ft(0x8000000000000000ull);
    EXPECT_FALSE(FileTimeToSystemTime(&tooLarge, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const FILETIME largest = Ft(0x7FFFFFFFFFFFFFFFull);
    ASSERT_TRUE(FileTimeToSystemTime(&largest, &out));
    // The two directions have different limits. Counts up to the signed maximum convert and reach
    // into year 30828, yet a record of that year is refused by SystemTimeToFileTime, as the table
    // above expects.
    EXPECT_EQ(out.wYear, 30828);
}

TEST(Clocks, SystemTimeAgreesWithTheRealTimeClock)
{
    SYSTEMTIME st{};
    FILETIME ft{};
    // Both readings are taken between two readings of the C++ clock, so the result can be bounded
    // without knowing the exact time. Moving a call outside the pair would break the bounds.
    const auto before = std::chrono::system_clock::now();
    GetSystemTime(&st);
    GetSystemTimeAsFileTime(&ft);
    const auto after = std::chrono::system_clock::now();
    FILETIME fromSt{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
    // Dividing by 10000 turns ticks into milliseconds since 1601, and the subtraction moves the
    // origin to 1970. The division drops part of a millisecond, and the bounds below allow one
    // millisecond of slack where clocks may round differently.
    auto toUnixMs = [](uint64_t ticks) { return static_cast<int64_t>(ticks / 10000) - 11644473600000LL; };
    const int64_t lo = std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count();
    const int64_t hi = std::chrono::duration_cast<std::chrono::milliseconds>(after.time_since_epoch()).count();
    EXPECT_GE(toUnixMs(Ticks(fromSt)), lo - 1);
    EXPECT_LE(toUnixMs(Ticks(fromSt)), hi);
    EXPECT_GE(toUnixMs(Ticks(ft)), lo - 1);
    EXPECT_LE(toUnixMs(Ticks(ft)), hi + 1);
}

TEST(Clocks, LocalTimeFollowsTz)
{
    ZoneScope zone("Asia/Tokyo"); // +9, no daylight time
    SYSTEMTIME utc{}, local{};
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME fu{}, fl{};
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &fu));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &fl));
    // An hour is 36e9 ticks, so nine hours are 324e9. Converting to double before subtracting
    // keeps a local time behind UTC from wrapping as an unsigned value. The tolerance of 0.01 hour
    // is 36 seconds, far more than passes between the two clock reads.
    const double hours = (static_cast<double>(Ticks(fl)) - static_cast<double>(Ticks(fu))) / 36e9;
    EXPECT_NEAR(hours, 9.0, 0.01);
}

TEST(Clocks, PerformanceCounterAndTicksAdvance)
{
    LARGE_INTEGER f{}, a{}, b{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    EXPECT_EQ(f.QuadPart, 10000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    const ULONGLONG t0 = GetTickCount64();
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    const ULONGLONG t1 = GetTickCount64();
    const double seconds = static_cast<double>(b.QuadPart - a.QuadPart) / static_cast<double>(f.QuadPart);
    // Allows the 30 ms sleep to measure 1 ms short. The wide upper limit only catches a wrong
    // scale or a stuck sleep, since a loaded machine may wake the thread late.
    EXPECT_GE(seconds, 0.029);
    EXPECT_LT(seconds, 5.0);
    EXPECT_GE(t1 - t0, 29u);
    EXPECT_EQ(static_cast<DWORD>(GetTickCount64()) - GetTickCount() < 2u, true);
    Sleep(0); // yields and returns
}

// --- Time zones ---

int64_t UnixOf(const SYSTEMTIME& t)
{
    // The record is read as if it were UTC. Given a local reading, the result is the wall clock as
    // a number, and subtracting the true UTC second yields the zone's offset. Milliseconds are
    // dropped by the division. EXPECT is used because ASSERT cannot return from a function that
    // has a result.
    FILETIME f{};
    EXPECT_TRUE(SystemTimeToFileTime(&t, &f));
    return static_cast<int64_t>(Ticks(f) / 10000000) - 11644473600LL;
}

SYSTEMTIME FromUnix(int64_t unix)
{
    // The value must not lie before 1601, or the sum would be negative and wrap in the unsigned
    // cast. The milliseconds of the result are zero.
    FILETIME f = Ft(static_cast<uint64_t>(unix + 11644473600LL) * 10000000ull);
    SYSTEMTIME t{};
    EXPECT_TRUE(FileTimeToSystemTime(&f, &t));
    return t;
}

// The reference: localtime_r fields of a UTC instant.
SYSTEMTIME ReferenceLocal(int64_t unix)
{
    // Depends on the ZoneScope that is active in the caller. Milliseconds come out as zero, so
    // callers that use others must set them before comparing.
    const time_t t = static_cast<time_t>(unix);
    tm ref{};
    localtime_r(&t, &ref);
    return SysTime(static_cast<WORD>(ref.tm_year + 1900), static_cast<WORD>(ref.tm_mon + 1),
              static_cast<WORD>(ref.tm_mday), static_cast<WORD>(ref.tm_hour), static_cast<WORD>(ref.tm_min),
              static_cast<WORD>(ref.tm_sec));
}

// One clock change in a zone. Offsets are whole hours, so a zone with a half-hour offset cannot be
// listed without changing the unit and the arithmetic that uses it.
struct ZoneChange {
    const char* zone;
    int64_t change;         // UTC instant of the change (Unix seconds)
    int offsetBeforeHours;  // east of UTC
    int offsetAfterHours;
};

// Instants of the changes, as published for these zones.
constexpr ZoneChange kChanges[] = {
    {"Europe/Amsterdam", 1616893200, 1, 2},  // 2021-03-28 01:00 UTC
    {"Europe/Amsterdam", 1635642000, 2, 1},  // 2021-10-31 01:00 UTC
    {"Europe/Amsterdam", 1711846800, 1, 2},  // 2024-03-31 01:00 UTC
    {"Europe/Amsterdam", 1729990800, 2, 1},  // 2024-10-27 01:00 UTC
    {"America/New_York", 1615705200, -5, -4}, // 2021-03-14 07:00 UTC
    {"America/New_York", 1636264800, -4, -5}, // 2021-11-07 06:00 UTC
    {"America/New_York", 1710054000, -5, -4}, // 2024-03-10 07:00 UTC
    {"America/New_York", 1730613600, -4, -5}, // 2024-11-03 06:00 UTC
};

TEST(TimeZone, UtcToLocalAroundEachChange)
{
    for (const ZoneChange& c : kChanges) {
        ZoneScope zone(c.zone);
        for (int64_t unix = c.change - 6 * 3600; unix <= c.change + 6 * 3600; unix += 15 * 60) {
            // Tests each quarter hour and also the second before it, so the last second of the old
            // offset and the first of the new one are both covered.
            for (int64_t delta : {int64_t{0}, int64_t{-1}}) {
                const int64_t u = unix + delta;
                SYSTEMTIME utc = FromUnix(u);
                // A fraction that the zone conversion has to carry through unchanged. The
                // reference works in whole seconds and gets the same 250 ms added below.
                utc.wMilliseconds = 250;
                SYSTEMTIME local{};
                ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
                SYSTEMTIME expected = ReferenceLocal(u);
                expected.wMilliseconds = 250;
                EXPECT_TRUE(SameFields(local, expected)) << c.zone << " " << Text(utc) << " -> " << Text(local);
                // The instant of the change already belongs to the new offset. For Amsterdam in
                // March 2021, 1616893199 is still at +1 and 1616893200 is at +2.
                const int hours = u < c.change ? c.offsetBeforeHours : c.offsetAfterHours;
                EXPECT_EQ(UnixOf(local) - u, hours * 3600) << c.zone << " " << Text(utc);
            }
        }
    }
}

TEST(TimeZone, LocalToUtcAroundEachChange)
{
    for (const ZoneChange& c : kChanges) {
        ZoneScope zone(c.zone);
        const int64_t before = c.offsetBeforeHours * 3600LL;
        const int64_t after = c.offsetAfterHours * 3600LL;
        // Wall-clock readings from 6 hours before to 6 hours after the change.
        for (int64_t wall = c.change + before - 6 * 3600; wall <= c.change + after + 6 * 3600; wall += 10 * 60) {
            // Here wall is a clock reading stored as if it were Unix time, not a real instant; the
            // offset still has to be taken off to get UTC.
            const SYSTEMTIME local = FromUnix(wall);
            SYSTEMTIME utc{};
            ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
            const int64_t u = UnixOf(utc);
            // In spring in Amsterdam the old clock stops at 02:00 and the new one starts at 03:00,
            // so 02:30 satisfies neither test and is skipped. In autumn the old clock runs to
            // 03:00 and the new one starts at 02:00, so 02:30 satisfies both, and testing the old
            // clock first selects the earlier instant.
            const bool shownBefore = wall < c.change + before; // the old clock shows it
            const bool shownAfter = wall >= c.change + after;  // the new clock shows it
            int64_t expected;
            if (shownBefore)
                expected = wall - before; // includes the first of a repeated hour
            else if (shownAfter)
                expected = wall - after;
            else
                expected = wall - after; // skipped hour: taken on the new (daylight) clock
            EXPECT_EQ(u, expected) << c.zone << " local " << Text(local) << " utc " << Text(utc);
            // A skipped reading cannot survive the round trip: 02:30 becomes 00:30 UTC, which the
            // clock showed as 01:30.
            if (shownBefore || shownAfter) {
                // Every reading that exists maps back to itself.
                EXPECT_TRUE(SameFields(ReferenceLocal(u), local)) << c.zone << " " << Text(local);
            }
        }
    }
}

TEST(TimeZone, DocumentedGapAndOverlapExamples)
{
    ZoneScope zone("Europe/Amsterdam");
    // Both 02:30 rows use the daylight offset of two hours and give 00:30 UTC, though one reading
    // does not exist and the other occurs twice. The two 03:00 rows are the first readings after
    // the doubtful hour.
    struct Case {
        SYSTEMTIME local;
        SYSTEMTIME utc;
    } const cases[] = {
        {SysTime(2021, 3, 28, 2, 30), SysTime(2021, 3, 28, 0, 30)},   // skipped hour
        {SysTime(2021, 10, 31, 2, 30), SysTime(2021, 10, 31, 0, 30)}, // repeated hour: first occurrence
        {SysTime(2021, 10, 31, 3, 0), SysTime(2021, 10, 31, 2, 0)},
        {SysTime(2021, 3, 28, 3, 0), SysTime(2021, 3, 28, 1, 0)},
    };
    for (const Case& c : cases) {
        SYSTEMTIME utc{};
        ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &c.local, &utc));
        EXPECT_TRUE(SameFields(utc, c.utc)) << Text(c.local) << " -> " << Text(utc);
    }
}

TEST(TimeZone, InformationOfTheCurrentYear)
{
    struct Case {
        const char* zone;
        // Minutes to add to local time to get UTC, so zones east of Greenwich are negative. The
        // daylight bias is added on top: Amsterdam in summer has -60 and -60, which makes -120.
        LONG bias;
        LONG daylightBias;
        // Week 5 means the last such weekday of the month, whether it is the fourth or the fifth.
        // The hour is read on the clock in force before the change, which is why Amsterdam leaves
        // daylight time at 3 and enters it at 2.
        WORD daylightMonth, daylightWeek, daylightHour;
        WORD standardMonth, standardWeek, standardHour;
        const char16_t* standardName;
        const char16_t* daylightName;
    } const cases[] = {
        {"Europe/Amsterdam", -60, -60, 3, 5, 2, 10, 5, 3, u"CET", u"CEST"},
        {"America/New_York", 300, -60, 3, 2, 2, 11, 1, 2, u"EST", u"EDT"},
        {"Australia/Sydney", -600, -60, 10, 1, 2, 4, 1, 3, u"AEST", u"AEDT"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        TIME_ZONE_INFORMATION tzi{};
        const DWORD id = GetTimeZoneInformation(&tzi);
        EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT) << c.zone;
        EXPECT_EQ(tzi.Bias, c.bias) << c.zone;
        EXPECT_EQ(tzi.StandardBias, 0) << c.zone;
        EXPECT_EQ(tzi.DaylightBias, c.daylightBias) << c.zone;
        // Year zero marks a rule that recurs by month, week and weekday; a nonzero year would mean
        // one fixed date.
        EXPECT_EQ(tzi.DaylightDate.wYear, 0) << c.zone;
        EXPECT_EQ(tzi.DaylightDate.wMonth, c.daylightMonth) << c.zone;
        EXPECT_EQ(tzi.DaylightDate.wDay, c.daylightWeek) << c.zone;
        EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0) << c.zone;
        EXPECT_EQ(tzi.DaylightDate.wHour, c.daylightHour) << c.zone;
        EXPECT_EQ(tzi.StandardDate.wMonth, c.standardMonth) << c.zone;
        EXPECT_EQ(tzi.StandardDate.wDay, c.standardWeek) << c.zone;
        EXPECT_EQ(tzi.StandardDate.wDayOfWeek, 0) << c.zone;
        EXPECT_EQ(tzi.StandardDate.wHour, c.standardHour) << c.zone;
        EXPECT_EQ(std::u16string(tzi.StandardName), c.standardName) << c.zone;
        EXPECT_EQ(std::u16string(tzi.DaylightName), c.daylightName) << c.zone;

        // The state named by the result is the one in force now.
        const time_t now = time(nullptr);
        tm ref{};
        localtime_r(&now, &ref);
        EXPECT_EQ(id, ref.tm_isdst > 0 ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD) << c.zone;
    }

    // A zone without daylight time reports the unknown state rather than standard, and month zero
    // says that there are no change dates.
    ZoneScope tokyo("Asia/Tokyo");
    TIME_ZONE_INFORMATION tzi{};
    EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tzi.Bias, -540);
    EXPECT_EQ(tzi.DaylightDate.wMonth, 0);
}

TEST(TimeZone, ExplicitRuleAgreesWithTheDatabaseThisYear)
{
    // The rule GetTimeZoneInformation gives, applied by the conversions, must
    // reproduce the database over the whole current year.
    for (const char* name : {"Europe/Amsterdam", "America/New_York", "Australia/Sydney", "Asia/Tokyo"}) {
        ZoneScope zone(name);
        TIME_ZONE_INFORMATION tzi{};
        GetTimeZoneInformation(&tzi);
        SYSTEMTIME now{};
        GetSystemTime(&now);
        // Starting on 2 January and stopping before 30 December keeps local time inside the
        // current year under any offset used here. The rule describes only this year, and the
        // database may hold different changes for its neighbours.
        const int64_t start = UnixOf(SysTime(now.wYear, 1, 2));
        const int64_t end = UnixOf(SysTime(now.wYear, 12, 30));
        // Steps of seven and a half hours move through sixteen different times of day, so the
        // samples do not keep hitting the same hour.
        for (int64_t u = start; u < end; u += 3600 * 7 + 1800) {
            const SYSTEMTIME utc = FromUnix(u);
            SYSTEMTIME byRule{}, byDatabase{};
            ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&tzi, &utc, &byRule));
            ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(nullptr, &utc, &byDatabase));
            ASSERT_TRUE(SameFields(byRule, byDatabase)) << name << " " << Text(utc) << ": " << Text(byRule)
                                                        << " vs " << Text(byDatabase);
            SYSTEMTIME back{};
            ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(&tzi, &byRule, &back));
            SYSTEMTIME backDb{};
            ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &byRule, &backDb));
            // The two results are compared with each other and not with utc, because a reading
            // from the second pass of a repeated hour converts back to the first pass.
            ASSERT_TRUE(SameFields(back, backDb)) << name << " " << Text(byRule);
        }
    }
}

// The dates are rules, not calendar days: SysTime's day argument carries the week number, and its
// zero weekday means Sunday. The hours are wall readings before each change, so the October one is
// in daylight time.
TIME_ZONE_INFORMATION EuropeanRule()
{
    TIME_ZONE_INFORMATION z{};
    z.Bias = -60;
    z.DaylightBias = -60;
    z.DaylightDate = SysTime(0, 3, 5, 2);  // last Sunday of March, 02:00
    z.StandardDate = SysTime(0, 10, 5, 3); // last Sunday of October, 03:00
    return z;
}

TEST(TimeZone, ExplicitRuleTransitionsAndWeekRules)
{
    const TIME_ZONE_INFORMATION z = EuropeanRule();
    // With the rule passed in, TZ plays no part and no ZoneScope is needed. At 01:00 UTC on 28
    // March 2021 the standard clock reaches 02:00, the limit in the rule, so the bias becomes -120
    // and local time is 03:00. One millisecond earlier it is still 01:59:59.999.
    struct Case {
        SYSTEMTIME utc;
        SYSTEMTIME local;
    } const cases[] = {
        {SysTime(2021, 3, 28, 0, 59, 59, 999), SysTime(2021, 3, 28, 1, 59, 59, 999)},
        {SysTime(2021, 3, 28, 1, 0), SysTime(2021, 3, 28, 3, 0)},
        {SysTime(2021, 10, 31, 0, 59, 59), SysTime(2021, 10, 31, 2, 59, 59)},
        {SysTime(2021, 10, 31, 1, 0), SysTime(2021, 10, 31, 2, 0)},
        {SysTime(2020, 3, 29, 1, 0), SysTime(2020, 3, 29, 3, 0)}, // the last Sunday is the 29th
        {SysTime(2027, 3, 28, 1, 0), SysTime(2027, 3, 28, 3, 0)},
        {SysTime(2021, 7, 1, 12, 0), SysTime(2021, 7, 1, 14, 0)},
        {SysTime(2021, 12, 31, 23, 30), SysTime(2022, 1, 1, 0, 30)},
    };
    for (const Case& c : cases) {
        SYSTEMTIME local{};
        ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&z, &c.utc, &local));
        EXPECT_TRUE(SameFields(local, c.local)) << Text(c.utc) << " -> " << Text(local);
    }

    // Both change dates stay zero, so the bias applies all year, even in July: 12:00 less 210
    // minutes is 08:30.
    TIME_ZONE_INFORMATION noDaylight{};
    noDaylight.Bias = 210; // 3.5 hours west
    SYSTEMTIME local{};
    const SYSTEMTIME utc = SysTime(2021, 7, 1, 12, 0);
    ASSERT_TRUE(SystemTimeToTzSpecificLocalTime(&noDaylight, &utc, &local));
    EXPECT_TRUE(SameFields(local, SysTime(2021, 7, 1, 8, 30))) << Text(local);
}

TEST(TimeZone, RefusesInvalidInput)
{
    TIME_ZONE_INFORMATION z = EuropeanRule();
    const SYSTEMTIME good = SysTime(2021, 5, 1);
    const SYSTEMTIME bad = SysTime(2021, 2, 30);
    SYSTEMTIME out{};
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&z, &bad, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(nullptr, &bad, &out));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // Week numbers run from 1 to 5. The date being converted is valid, so only the rule can cause
    // the refusal.
    z.DaylightDate.wDay = 6; // there is no sixth Sunday
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(&z, &good, &out));
    // Starts again from a valid rule, so that the weekday, which must lie between 0 and 6, is the
    // only thing wrong in the next call.
    z = EuropeanRule();
    z.StandardDate.wDayOfWeek = 7;
    EXPECT_FALSE(TzSpecificLocalTimeToSystemTime(&z, &good, &out));
    EXPECT_FALSE(SystemTimeToTzSpecificLocalTime(nullptr, &good, nullptr));
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

} // namespace
