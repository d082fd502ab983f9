/*
 * Checks the time conversions between SYSTEMTIME, day-and-seconds records, GPS weeks and CHVLTime,
 * then the clocks, zone changes and text forms. Small helpers build inputs from plain numbers and
 * turn results into strings or records that compare exactly. Days are Modified Julian Dates, with
 * 51544 for 2000-01-01 and 40587 for 1970-01-01, and a conversion without a usable time gives day
 * 0 with seconds -1. Zone tests switch the TZ variable of the whole process through ScopedTimeZone
 * and take the C library's answer as the reference, so they must not run beside other threads that
 * use local time.
 */
#include "foundation/TimeUtils.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/Error.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Time.h"

namespace {

// Fields are narrowed to WORD without a range check, so tests can pass dates such as month 13.
// wDayOfWeek stays 0, so a weekday other than Sunday in a result must have been computed by the
// code under test.
SYSTEMTIME St(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    st.wSecond = static_cast<WORD>(s);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// Puts all eight fields into one string, so a single comparison covers them and a failure shows
// the whole time. The weekday stands in parentheses, 0 for Sunday. Eight values of up to five
// digits and eight separators make 48 characters at most, which fits the buffer.
std::string TimeFields(const SYSTEMTIME& st)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d(%d) %02d:%02d:%02d.%03d", st.wYear, st.wMonth, st.wDay,
                  st.wDayOfWeek, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
    return text;
}

// Gives the stored day and seconds for exact comparison, without the rounding that a difference in
// seconds could add.
sHVLTime TimeRecordOf(const CHVLTime& t)
{
    sHVLTime r;
    t.GetRecord(r);
    return r;
}

// Takes the day number directly instead of a calendar date, which lets tests reach the ends of the
// int32_t range.
CHVLTime MakeTime(int32_t day, double seconds)
{
    return CHVLTime(sHVLTime(day, seconds));
}

std::string S(const CString& text)
{
    return text.str();
}

// Sets TZ for the scope of a test and puts the previous zone back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        // The value must be copied before setenv runs, because that call may invalidate the
        // pointer that getenv returned.
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone now; localtime_r is not required to look at TZ
        // again by itself.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // An unset TZ means the system's default zone, which an empty string does not, so a
        // variable that was not there before has to be removed again.
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the old zone a second time, possibly while another scope has set its
    // own.
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had = false;
    std::string m_old;
};

// ---------------------------------------------------------------- SYSTEMTIME

TEST(TimeUtilsSystemTime, ToTimeValue)
{
    // Noon is 43200 s into the day and 250 ms is exactly 0.25 in binary, so the seconds can be
    // compared with ==.
    const sHVLTime r = SystemTimeToHVLTime(St(2000, 1, 1, 12, 0, 0, 250));
    EXPECT_EQ(r.day, 51544);
    EXPECT_EQ(r.seconds, 43200.25);

    const sHVLTime none = SystemTimeToHVLTime(SYSTEMTIME{});
    EXPECT_EQ(none.day, 0);
    EXPECT_EQ(none.seconds, -1.0);
    EXPECT_EQ(none.reserved, 0);

    // Only the date fields all 0 mean no time; a clock time alone still counts.
    SYSTEMTIME clockOnly = St(0, 0, 0, 1, 0, 0);
    // With year, month and day all 0 the hour does not help: the seconds come back as -1, as for
    // the all-zero record.
    EXPECT_EQ(SystemTimeToHVLTime(clockOnly).seconds, -1.0);
    SYSTEMTIME dow = St(2000, 1, 1);
    dow.wDayOfWeek = 5; // not read
    EXPECT_EQ(SystemTimeToHVLTime(dow).day, 51544);
}

TEST(TimeUtilsSystemTime, FromTimeValue)
{
    struct Case {
        CHVLTime time;
        const char* fields;
    };
    // The seconds are rounded to whole milliseconds before they are split into fields. 86399.9996
    // becomes 86400.000 and carries into the next date, while 86399.9994 becomes 86399.999 and
    // stays. A time of day without a date gives the all-zero record, just as no time does.
    const Case cases[] = {
        {MakeTime(51544, 86399.9996), "2000-01-02(0) 00:00:00.000"}, // rounds into Sunday
        {MakeTime(51544, 86399.9994), "2000-01-01(6) 23:59:59.999"},
        {MakeTime(51544, 43200.25), "2000-01-01(6) 12:00:00.250"},
        {MakeTime(59277, 3723.0), "2021-03-04(4) 01:02:03.000"},
        {CHVLTime(1, 2, 3.0), "0000-00-00(0) 00:00:00.000"}, // a time of day alone
        {CHVLTime(), "0000-00-00(0) 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeFields(HVLTimeToSystemTime(c.time)), c.fields);
    }
    // Round trip through SYSTEMTIME keeps whole milliseconds exactly.
    const CHVLTime t = MakeTime(59277, 45296.789);
    // This is 12:34:56.789, which has no exact binary form. The comparison is still exact, so the
    // way back must arrive at the very double that the literal gives.
    EXPECT_EQ(TimeRecordOf(CHVLTime(SystemTimeToHVLTime(HVLTimeToSystemTime(t)))).seconds, 45296.789);
}

// A date past 65535-12-31 or before 0000-03-01 gives the all-zero record, so it
// reads back as no time: wrapped into the WORD year, 65536-01-01 would be stored as
// 0000-01-01 with the day of week of the real day, and a day before 0000-03-01 would
// get the date of a garbage year.
TEST(TimeUtilsSystemTime, DatesOutsideTheWordYearGiveNoTime)
{
    struct Case {
        CHVLTime time;
        const char* fields;
    };
    // Rounding to milliseconds comes before the range check, at both ends: 86399.9996 on the last
    // day rounds out of the range, and on the day before the first it rounds into it. The int32_t
    // limits check that the date arithmetic copes with extreme days.
    const Case cases[] = {
        {MakeTime(23257590, 86399.999), "65535-12-31(2) 23:59:59.999"}, // last day it can hold
        {MakeTime(23257590, 86399.9996), "0000-00-00(0) 00:00:00.000"}, // rounds into 65536-01-01
        {MakeTime(23257591, 0.0), "0000-00-00(0) 00:00:00.000"},        // 65536-01-01
        {MakeTime(-678881, 0.0), "0000-03-01(3) 00:00:00.000"},         // first day it can hold
        {MakeTime(-678882, 86399.9996), "0000-03-01(3) 00:00:00.000"},  // rounds into that day
        {MakeTime(-678882, 0.0), "0000-00-00(0) 00:00:00.000"},
        {MakeTime(std::numeric_limits<int32_t>::max(), 0.0), "0000-00-00(0) 00:00:00.000"},
        {MakeTime(std::numeric_limits<int32_t>::min(), 0.0), "0000-00-00(0) 00:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeFields(HVLTimeToSystemTime(c.time)), c.fields) << TimeRecordOf(c.time).day;
    }

    // The replay stream's round trip: fields read from a damaged file, written
    // back, read and written again must give the same record the second time.
    // 65535-13-01 is 65536-01-01 once normalised, which must not come back as
    // 0000-01-01 (Wednesday) and then as 56221-04-08 (Sunday).
    const SYSTEMTIME inputs[] = {
        St(65535, 13, 1),
        St(65535, 65535, 65535, 65535, 65535, 65535, 65535),
        St(59867, 65535, 65535, 1),
        St(0, 1, 1),
        St(0, 2, 29, 23, 59, 59, 999),
        St(59091, 12, 31, 23, 59, 59, 999),
    };
    for (const SYSTEMTIME& input : inputs) {
        // The first pass may change the input, as it normalises fields that are too large or gives
        // no time. Its result must then be stable, so the second pass may change nothing.
        const SYSTEMTIME first = HVLTimeToSystemTime(CHVLTime(SystemTimeToHVLTime(input)));
        const SYSTEMTIME again = HVLTimeToSystemTime(CHVLTime(SystemTimeToHVLTime(first)));
        EXPECT_EQ(TimeFields(again), TimeFields(first)) << TimeFields(input);
    }
    EXPECT_EQ(TimeFields(HVLTimeToSystemTime(CHVLTime(SystemTimeToHVLTime(St(65535, 13, 1))))),
              "0000-00-00(0) 00:00:00.000");
    EXPECT_EQ(TimeFields(HVLTimeToSystemTime(CHVLTime(SystemTimeToHVLTime(St(59091, 12, 31))))),
              "59091-12-31(4) 00:00:00.000");
}

TEST(TimeUtilsSystemTime, DifferenceAsDateAfter1601)
{
    // The difference is written as a date counted from 1601-01-01, a Monday, where SYSTEMTIME and
    // FILETIME begin. Equal times give that date at 00:00, and one day apart gives 1601-01-02, so
    // the elapsed days are the date less 1601-01-01.
    EXPECT_EQ(TimeFields(SystemTimeDifference(St(2021, 3, 5, 10), St(2021, 3, 4, 10))), "1601-01-02(2) 00:00:00.000");
    // The borrow runs through seconds, minutes and hours: 10:00:01.500 less 09:59:59.750 is 1.750
    // s.
    EXPECT_EQ(TimeFields(SystemTimeDifference(St(2021, 3, 4, 10, 0, 1, 500), St(2021, 3, 4, 9, 59, 59, 750))),
              "1601-01-01(1) 00:00:01.750");
    EXPECT_EQ(TimeFields(SystemTimeDifference(St(2021, 3, 4), St(2021, 3, 4))), "1601-01-01(1) 00:00:00.000");
    // Leap day counted: 2020-02-28 to 2020-03-01 is two days.
    EXPECT_EQ(TimeFields(SystemTimeDifference(St(2020, 3, 1), St(2020, 2, 28))), "1601-01-03(3) 00:00:00.000");
    // a earlier than b has no such date.
    EXPECT_EQ(TimeFields(SystemTimeDifference(St(2021, 3, 4), St(2021, 3, 5))), "0000-00-00(0) 00:00:00.000");
}

TEST(TimeUtilsSystemTime, DayNearAndDayOfYear)
{
    SYSTEMTIME t = St(2021, 3, 4, 23, 30);
    // Keeps the clock time and replaces the date with the one that brings it nearest to the
    // reference. 23:30 on the 9th is 1.5 h before 01:00 on the 10th, whereas 23:30 on the 10th
    // would be 22.5 h after it.
    SystemTimeDayNear(t, St(2021, 3, 10, 1, 0));
    EXPECT_EQ(TimeFields(t), "2021-03-09(2) 23:30:00.000");
    t = St(2021, 3, 4, 11, 0);
    SystemTimeDayNear(t, St(2021, 3, 4, 23, 0)); // exactly 12 h apart stays
    EXPECT_EQ(TimeFields(t), "2021-03-04(4) 11:00:00.000");

    EXPECT_EQ(SystemTimeDayOfYear(St(2020, 12, 31)), 366);
    // 31 days of January, 28 of February and 1 of March make 60.
    EXPECT_EQ(SystemTimeDayOfYear(St(2021, 3, 1)), 60);
    EXPECT_EQ(SystemTimeDayOfYear(SYSTEMTIME{}), 0);
}

TEST(TimeUtilsSystemTime, LocalCalendarTime)
{
    // One date in summer and one in winter: the offsets are -4 h and -5 h, so a fixed offset would
    // fail one of the two.
    ScopedTimeZone zone("America/New_York");
    // 2021-07-01 16:00:00 UTC is 12:00 EDT.
    const sHVLTime r = LocalTime64ToHVLTime(1625155200);
    EXPECT_EQ(r.day, CHVLTime::DateToMJD(2021, 7, 1));
    EXPECT_EQ(r.seconds, 43200.0);
    const sHVLTime w = LocalTime64ToHVLTime(1609502400); // 2021-01-01 12:00 UTC, 07:00 EST
    EXPECT_EQ(w.day, CHVLTime::DateToMJD(2021, 1, 1));
    EXPECT_EQ(w.seconds, 7 * 3600.0);
}

TEST(TimeUtilsSystemTime, PerformanceCounterTruncatesToTenMicroseconds)
{
    LARGE_INTEGER f{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_GT(f.QuadPart, 100000); // finer than 10 µs, so the truncation shows
    // Whole counter ticks in 10 µs, for example 100 at 10 MHz. One tick fewer must read as 0, and
    // a third of a second must read as 0.33333, with the digits after the fifth dropped. Swapped
    // arguments give a negative interval.
    const int64_t tick10us = f.QuadPart / 100000;
    EXPECT_EQ(PerformanceCounterSeconds(1000, 1000 + f.QuadPart), 1.0);
    EXPECT_EQ(PerformanceCounterSeconds(5, 5 + tick10us - 1), 0.0);
    EXPECT_DOUBLE_EQ(PerformanceCounterSeconds(0, 3 * f.QuadPart + tick10us), 3.00001);
    EXPECT_DOUBLE_EQ(PerformanceCounterSeconds(0, f.QuadPart / 3), 0.33333);
    EXPECT_DOUBLE_EQ(PerformanceCounterSeconds(f.QuadPart, 0), -1.0);

    LARGE_INTEGER a{}, b{};
    QueryPerformanceCounter(&a);
    QueryPerformanceCounter(&b);
    // Zero is allowed, since both readings may fall within the same 10 µs.
    EXPECT_GE(PerformanceCounterSeconds(a.QuadPart, b.QuadPart), 0.0);
}

// ---------------------------------------------------------------- clocks

TEST(TimeUtilsClock, NowFollowsSystemClocks)
{
    using namespace std::chrono;
    const double before = duration<double>(system_clock::now().time_since_epoch()).count();
    const CHVLTime now = CHVLTime::NowUtc();
    const double after = duration<double>(system_clock::now().time_since_epoch()).count();
    const CHVLTime epoch = MakeTime(40587, 0.0);
    // The time must lie between two readings of the system clock. The lower bound is first cut to
    // whole milliseconds, since the time may carry no finer digits, and both bounds get 1 ms of
    // slack.
    EXPECT_GE(now - epoch, std::floor(before * 1000.0) / 1000.0 - 0.001);
    EXPECT_LE(now - epoch, after + 0.001);

    // The half hour matters: an offset kept in whole hours would fail here.
    ScopedTimeZone zone("Asia/Kolkata"); // +05:30 all year
    const CHVLTime local = CHVLTime::NowLocal();
    const CHVLTime utc = CHVLTime::NowUtc();
    EXPECT_NEAR(local - utc, 5.5 * 3600.0, 2.0); // two calls apart
    EXPECT_EQ(GetUtcOffsetHours(), 5.5);

    SYSTEMTIME noon{};
    CHVLTime noonTime;
    // Both outputs are set to 12:00:00 of the current date, so the decimal year does not depend on
    // the time of day. The overload without arguments must give the same value.
    const double year = CHVLTime::CurrentDecimalYearFromSystemTime(noon, noonTime);
    EXPECT_EQ(noon.wHour, 12);
    EXPECT_EQ(noon.wMinute | noon.wSecond | noon.wMilliseconds, 0);
    EXPECT_EQ(TimeRecordOf(noonTime).seconds, 43200.0);
    EXPECT_DOUBLE_EQ(year, noonTime.GetDecimalYear());
    EXPECT_DOUBLE_EQ(CHVLTime::CurrentDecimalYearFromSystemTime(), year);
}

TEST(TimeUtilsClock, UtcOffsetFollowsZone)
{
    // In "Etc/GMT+5" the sign follows POSIX, so the zone is five hours west of UTC and the
    // expected value is -5.
    for (const char* name : {"UTC", "Etc/GMT+5", "Europe/Amsterdam", "America/New_York", "Asia/Kolkata"}) {
        ScopedTimeZone zone(name);
        const time_t now = std::time(nullptr);
        tm local{};
        ASSERT_NE(localtime_r(&now, &local), nullptr);
        // tm_gmtoff already contains daylight time, and it is read for the present moment, so the
        // expectation holds in summer and in winter.
        EXPECT_EQ(GetUtcOffsetHours(), local.tm_gmtoff / 3600.0) << name;
    }
    // One hour east of UTC with daylight time in effect all year round.
    ScopedTimeZone zone("CET-1CEST,0/0,J365/25");
    // One hour for the base zone and one for daylight time. The rule runs from 00:00 on day 0 to
    // 25:00 on day 365, which leaves no stretch of standard time.
    EXPECT_EQ(GetUtcOffsetHours(), 2.0);
}

// ---------------------------------------------------------------- time zones

struct Transition {
    time_t at;        // first UTC second of the new offset
    long offBefore;   // seconds east of UTC
    // Larger than offBefore when the clock goes forward, which leaves a gap in local time; smaller
    // when it goes back, which repeats a stretch.
    long offAfter;
};

// Answers for the zone that TZ names at the moment of the call, so callers hold a ScopedTimeZone
// around it.
long OffsetAt(time_t t)
{
    tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// The zone's offset changes in the given years, found with the C library over
// the system's time-zone database.
std::vector<Transition> FindTransitions(int firstYear, int lastYear)
{
    std::vector<Transition> found;
    tm start{};
    start.tm_year = firstYear - 1900;
    start.tm_mday = 1;
    tm end{};
    end.tm_year = lastYear + 1 - 1900;
    end.tm_mday = 1;
    // timegm reads the fields as UTC, so the limits do not depend on the zone under test. The
    // month stays 0, which is January, so the search runs from 1 January of firstYear up to 1
    // January after lastYear.
    const time_t from = timegm(&start);
    const time_t to = timegm(&end);
    long previous = OffsetAt(from);
    // Walks hour by hour and compares each offset with the last one. Two changes within one hour
    // that cancel each other would go unnoticed.
    for (time_t t = from + 3600; t < to; t += 3600) {
        const long offset = OffsetAt(t);
        if (offset != previous) {
            time_t lo = t - 3600; // old offset
            time_t hi = t;        // new offset
            // Bisects the hour in which the offset changed. lo always has the old offset and hi
            // the new one, so when they are 1 s apart hi is the first second of the new offset.
            // From 3600 s that takes at most 12 halvings.
            while (hi - lo > 1) {
                const time_t mid = lo + (hi - lo) / 2;
                (OffsetAt(mid) == previous ? lo : hi) = mid;
            }
            found.push_back({hi, previous, offset});
            previous = offset;
        }
    }
    return found;
}

CHVLTime FromUnix(time_t t)
{
    // Also used for wall-clock times, which are then encoded as if their fields were UTC.
    return CHVLTime(static_cast<double>(t));
}

// The difference of two times is a double in seconds. It is rounded, not cut, because a result a
// hair below a whole second would otherwise lose that second.
time_t ToUnix(const CHVLTime& t)
{
    return static_cast<time_t>(std::llround(t - MakeTime(40587, 0.0)));
}

// UTC to local and back every 15 minutes across each change of the years
// 2000 to 2030, against localtime_r. For local times the clock shows twice or
// never, the Windows rule applies: daylight time (the larger offset), which
// gives the first occurrence of a repeated time and puts a skipped one before
// the change.
void CheckZoneAgainstDatabase(const char* name)
{
    // Must come before FindTransitions, which reads offsets in whatever zone is in force.
    ScopedTimeZone zone(name);
    const std::vector<Transition> transitions = FindTransitions(2000, 2030);
    // 31 years with two changes each give 62. A system without this zone in its database would
    // yield no changes and leave the loops below empty; the check turns that into a failure
    // instead of a pass.
    ASSERT_GE(transitions.size(), 60u) << name; // two a year
    int failures = 0;
    for (const Transition& tr : transitions) {
        // From 3 h before the change to 3 h after it in quarter hours, 25 instants including the
        // change itself. The failure count is shared by both inner loops and all changes, so a
        // broken zone reports about ten errors, not thousands.
        for (time_t u = tr.at - 3 * 3600; u <= tr.at + 3 * 3600 && failures < 10; u += 900) {
            tm local{};
            localtime_r(&u, &local);
            const CHVLTime got = CHVLTime::UtcToLocal(FromUnix(u));
            int y = 0, mo = 0, d = 0, h = 0, mi = 0;
            double s = 0;
            got.GetDateTime(y, mo, d, h, mi, s);
            if (y != local.tm_year + 1900 || mo != local.tm_mon + 1 || d != local.tm_mday || h != local.tm_hour ||
                mi != local.tm_min || s != local.tm_sec) {
                ++failures;
                ADD_FAILURE() << name << ": UTC " << u << " gives local " << y << "-" << mo << "-" << d << " " << h
                              << ":" << mi << ", database " << local.tm_hour << ":" << local.tm_min;
            }
        }
        // Local wall-clock times across the change, back to UTC.
        const time_t wallStart = tr.at + tr.offBefore - 3 * 3600;
        for (time_t wall = wallStart; wall <= wallStart + 6 * 3600 && failures < 10; wall += 900) {
            int valid = 0;
            time_t unique = 0;
            // Tries both offsets. A reading is real if the zone has that same offset at the UTC
            // instant it leads to. One real reading is the normal case, two mean a repeated local
            // time, none a skipped one.
            for (long off : {tr.offBefore, tr.offAfter}) {
                if (OffsetAt(wall - off) == off) {
                    ++valid;
                    unique = wall - off;
                }
            }
            // Subtracting the larger offset gives the earlier UTC time. For 01:30 on 2021-11-07 in
            // New York the offsets are -14400 and -18000; the larger one leads to 05:30 UTC, the
            // other to 06:30.
            const time_t expected = valid == 1 ? unique : wall - std::max(tr.offBefore, tr.offAfter);
            const time_t got = ToUnix(CHVLTime::LocalToUtc(FromUnix(wall)));
            if (got != expected) {
                ++failures;
                ADD_FAILURE() << name << ": local " << wall << " (" << valid << " readings) gives UTC " << got
                              << ", expected " << expected;
            }
        }
    }
    EXPECT_EQ(failures, 0) << name;
}

TEST(TimeUtilsZone, AmsterdamAgainstDatabase)
{
    CheckZoneAgainstDatabase("Europe/Amsterdam");
}

TEST(TimeUtilsZone, NewYorkAgainstDatabase)
{
    // Here the offsets are negative, and the clock changes at 02:00 local time and not at 01:00
    // UTC as in Europe.
    CheckZoneAgainstDatabase("America/New_York");
}

TEST(TimeUtilsZone, KnownChanges)
{
    {
        ScopedTimeZone zone("Europe/Amsterdam");
        // Spring 2021: 01:59 UTC is 02:59 CET, 02:00 UTC is 04:00 CEST.
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 3, 28, 0, 59))), "2021-03-28(0) 01:59:00.000");
        // 01:00 UTC is the instant of the change. One minute earlier the clock still reads 01:59,
        // and the readings from 02:00 to 02:59 are left out.
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 3, 28, 1, 0))), "2021-03-28(0) 03:00:00.000");
        // 02:30 local does not exist: taken as daylight time, 00:30 UTC.
        EXPECT_EQ(TimeFields(LocalToUtcSystemTime(St(2021, 3, 28, 2, 30))), "2021-03-28(0) 00:30:00.000");
        // Autumn: 02:30 local happens twice; the first (daylight) one is 00:30 UTC.
        EXPECT_EQ(TimeFields(LocalToUtcSystemTime(St(2021, 10, 31, 2, 30))), "2021-10-31(0) 00:30:00.000");
        // This is the second 02:30 of that night. Two UTC times share the reading, so a round trip
        // from UTC through local time does not always return to its start.
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 10, 31, 1, 30))), "2021-10-31(0) 02:30:00.000");
        // Milliseconds survive; an invalid value stays invalid.
        const CHVLTime t = CHVLTime::UtcToLocal(CHVLTime(2021, 7, 1, 10, 0, 0.123));
        EXPECT_EQ(TimeRecordOf(t).day, CHVLTime::DateToMJD(2021, 7, 1));
        EXPECT_DOUBLE_EQ(TimeRecordOf(t).seconds, 12 * 3600.0 + 0.123);
        EXPECT_FALSE(CHVLTime::UtcToLocal(CHVLTime()).IsValid());
        // A time of day alone has no date from which an offset could be chosen, so the result is
        // invalid.
        EXPECT_FALSE(CHVLTime::LocalToUtc(CHVLTime(1, 0, 0.0)).IsValid());
    }
    {
        ScopedTimeZone zone("America/New_York");
        // 07:00 UTC would be 02:00 standard time, the moment of the change, so the clock already
        // shows 03:00.
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 3, 14, 7, 0))), "2021-03-14(0) 03:00:00.000");
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 3, 14, 6, 59))), "2021-03-14(0) 01:59:00.000");
        EXPECT_EQ(TimeFields(LocalToUtcSystemTime(St(2021, 11, 7, 1, 30))), "2021-11-07(0) 05:30:00.000");
        // The date changes with the zone.
        EXPECT_EQ(TimeFields(UtcToLocalSystemTime(St(2021, 1, 1, 2, 0))), "2020-12-31(4) 21:00:00.000");
    }
}

// ---------------------------------------------------------------- GPS

TEST(TimeUtilsGps, ConversionsWithOffset)
{
    // 2000-01-01 00:00 GPS is week 1042, 518400 s.
    sHVLTime r = GpsTimeToHVLTime(sGpsTime(1042, 518400.0), 0.0);
    // GPS weeks count from 1980-01-06, day 44244: 44244 + 1042 * 7 + 518400 / 86400 = 51544.
    EXPECT_EQ(r.day, 51544);
    EXPECT_EQ(r.seconds, 0.0);
    r = GpsTimeToHVLTime(sGpsTime(1042, 518400.0), 13.0); // GPS ahead of UTC by 13 s then
    // The offset is taken off, which here crosses midnight: 86400 - 13 = 86387 s on the day
    // before.
    EXPECT_EQ(r.day, 51543);
    EXPECT_EQ(r.seconds, 86387.0);
    r = GpsTimeToHVLTime(sGpsTime(1042, 518400.0), std::numeric_limits<double>::quiet_NaN()); // no shift
    EXPECT_EQ(r.day, 51544);
    EXPECT_EQ(r.seconds, 0.0);

    // Week 0 is refused like a negative one, which fits the opposite direction, where week 0 is
    // the result for no time.
    for (const sGpsTime bad : {sGpsTime(0, 100.0), sGpsTime(-3, 100.0), sGpsTime(1042, -0.5)}) {
        r = GpsTimeToHVLTime(bad, 0.0);
        EXPECT_EQ(r.day, 0);
        EXPECT_EQ(r.seconds, -1.0);
    }

    // The way back adds the offset: 86387 + 13 reaches midnight, and six full days into the week
    // are 518400 s.
    sGpsTime g = HVLTimeToGpsTime(MakeTime(51543, 86387.0), 13.0);
    EXPECT_EQ(g.week, 1042);
    EXPECT_EQ(g.secondsOfWeek, 518400.0);
    g = HVLTimeToGpsTime(MakeTime(51544, 0.0), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(g.secondsOfWeek, 518400.0);
    // A time of day without a date is treated like no time, since it cannot be placed in a week.
    for (const CHVLTime& none : {CHVLTime(), CHVLTime(5, 0, 0.0)}) {
        g = HVLTimeToGpsTime(none, 13.0);
        EXPECT_EQ(g.week, 0);
        EXPECT_EQ(g.secondsOfWeek, 0.0);
    }
    g = SystemTimeToGpsTime(St(2000, 1, 1, 0, 0, 0, 500), 0.0);
    EXPECT_EQ(g.week, 1042);
    EXPECT_EQ(g.secondsOfWeek, 518400.5);
    g = SystemTimeToGpsTime(SYSTEMTIME{}, 5.0);
    EXPECT_EQ(g.week, 0);
    EXPECT_EQ(g.secondsOfWeek, 0.0);
}

TEST(TimeUtilsGps, SecondsOfWeekNearReference)
{
    // Week 2150 starts on 2021-03-14 (a Sunday).
    const CHVLTime weekStart(2021, 3, 14, 0, 0, 0.0);
    struct Case {
        double referenceSeconds; // into week 2150
        double secondsOfWeek;
        bool subtract;
        double offset;
        double expectFromWeekStart;
    };
    // The week comes from the reference and moves to a neighbour only if reference and value lie
    // within 900 s of opposite ends of the week. With the reference at 100, a value of 604700
    // belongs to the week before: 604700 - 604800 = -100. With the reference at 900 it is outside
    // the band, so 603901 stays in the week. In the last row the offset comes off first: 604808 -
    // 18 = 604790, then -10.
    const Case cases[] = {
        {100.0, 604700.0, false, 0.0, -100.0},              // end of the previous week
        {604700.0, 100.0, false, 0.0, 604800.0 + 100.0},    // start of the next week
        {604700.0, 604000.0, false, 0.0, 604000.0},         // same week
        {100.0, 899.0, false, 0.0, 899.0},
        {899.0, 603901.0, false, 0.0, 603901.0 - 604800.0}, // guard band edges are open
        {900.0, 603901.0, false, 0.0, 603901.0},
        {300000.0, 300018.0, true, 18.0, 300000.0},         // offset taken off first
        {300000.0, 300018.0, false, 18.0, 300018.0},
        {100.0, 18.0 + 604790.0, true, 18.0, -10.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.secondsOfWeek);
        const SYSTEMTIME reference = HVLTimeToSystemTime(weekStart + c.referenceSeconds);
        const CHVLTime got = ResolveGpsSecondsOfWeek(reference, c.secondsOfWeek, c.subtract, c.offset);
        EXPECT_DOUBLE_EQ(got - weekStart, c.expectFromWeekStart);
        // A result before the start of the week must borrow a day: -100 s is stored as 86300 s of
        // the previous day, not as negative seconds.
        EXPECT_GE(TimeRecordOf(got).seconds, 0.0);
    }
}

TEST(TimeUtilsGps, SecondsInMinute)
{
    const CHVLTime reference(2021, 3, 4, 10, 30, 20.0);
    struct Case {
        CHVLTime time;
        double expectFromReference;
    };
    // Only the seconds of the time are kept; date, hour and minute come from the reference. No
    // nearest minute is sought: 10:31:59 becomes 10:30:59, 39 s after the reference, although
    // 10:29:59 would be only 21 s before it.
    const Case cases[] = {
        {CHVLTime(2021, 3, 4, 10, 30, 45.5), 25.5},
        {CHVLTime(2020, 1, 1, 23, 59, 45.5), 25.5},   // other date and hour: taken from the reference
        {CHVLTime(2021, 3, 4, 10, 12, 5.25), -14.75}, // minute replaced too
        {CHVLTime(2021, 3, 4, 10, 31, 59.0), 39.0},
        {CHVLTime(2021, 3, 4, 10, 29, 10.0), -10.0},
        {CHVLTime(2021, 3, 4, 10, 59, 20.0), 0.0},
    };
    for (const auto& c : cases) {
        CHVLTime t = c.time;
        ResolveSecondsInMinute(t, reference);
        EXPECT_DOUBLE_EQ(t - reference, c.expectFromReference);
        // Both times share the same minute afterwards, so they are less than 60 s apart.
        EXPECT_LT(std::fabs(t - reference), 60.0);
    }
}

// ---------------------------------------------------------------- helpers

TEST(TimeUtilsHelpers, MidpointDifferenceAndTests)
{
    const CHVLTime a(2021, 3, 4, 23, 0, 0.0);
    const CHVLTime b(2021, 3, 5, 1, 0, 1.0);
    // The two times are 7201 s apart. Half of that, 3600.5 s after 23:00, is half a second into
    // the next day.
    const CHVLTime mid = CHVLTime::Midpoint(a, b);
    EXPECT_EQ(TimeRecordOf(mid).day, CHVLTime::DateToMJD(2021, 3, 5));
    EXPECT_EQ(TimeRecordOf(mid).seconds, 0.5);
    EXPECT_FALSE(CHVLTime::Midpoint(a, CHVLTime()).IsValid());
    EXPECT_FALSE(CHVLTime::Midpoint(CHVLTime(), b).IsValid());

    EXPECT_EQ(CHVLTime::AbsDifference(a, b), 7201.0);
    EXPECT_EQ(CHVLTime::AbsDifference(b, a), 7201.0);
    // An invalid operand gives 0, the same as equal times, so callers who need to tell them apart
    // have to test validity first.
    EXPECT_EQ(CHVLTime::AbsDifference(a, CHVLTime()), 0.0);

    // The comparison is strict: the epoch itself does not count as after, one millisecond later
    // does.
    EXPECT_FALSE(CHVLTime::IsAfterUnixEpoch(MakeTime(40587, 0.0)));
    EXPECT_TRUE(CHVLTime::IsAfterUnixEpoch(MakeTime(40587, 0.001)));
    EXPECT_FALSE(CHVLTime::IsAfterUnixEpoch(MakeTime(40586, 86399.0)));
    EXPECT_FALSE(CHVLTime::IsAfterUnixEpoch(CHVLTime()));

    EXPECT_EQ(CHVLTime::DaysInMonth(CHVLTime(2020, 2, 10, 0, 0, 0.0)), 29);
    EXPECT_EQ(CHVLTime::DaysInMonth(CHVLTime(2021, 2, 10, 0, 0, 0.0)), 28);
    EXPECT_EQ(CHVLTime::DaysInMonth(CHVLTime(5, 0, 0.0)), 0);
    EXPECT_EQ(CHVLTime::DaysInMonth(CHVLTime()), 0);
    // 2000 is divisible by 400 and a leap year; 1900 is divisible by 100 only and is not.
    EXPECT_TRUE(CHVLTime::IsLeapYear(CHVLTime(2000, 6, 1, 0, 0, 0.0)));
    EXPECT_FALSE(CHVLTime::IsLeapYear(CHVLTime(1900, 6, 1, 0, 0, 0.0)));
    EXPECT_FALSE(CHVLTime::IsLeapYear(CHVLTime()));
    EXPECT_TRUE(CHVLTime::IsLeapYear(CHVLTime(5, 0, 0.0))); // year 0 of a time of day alone

    const CHVLTime c(2020, 12, 31, 6, 7, 8.5);
    EXPECT_EQ(GetDayOfYear(c), 366);
    EXPECT_EQ(GetDaysInYear(c), 366);
    int y, mo, d, h, mi;
    double s;
    GetDateTime(c, y, mo, d, h, mi, s);
    // Packs year, month and day into one number, so one comparison checks all three.
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20201231);
    EXPECT_EQ(h * 100 + mi, 607);
    EXPECT_EQ(s, 8.5);
}

// ---------------------------------------------------------------- texts

TEST(TimeUtilsText, StrftimeFormat)
{
    struct Case {
        CHVLTime time;
        const char* format;
        const char* text;
    };
    // After rounding to milliseconds the fraction is dropped, not rounded: 7.9 s prints as 07.
    // Times up to and including 1970-01-01 00:00 give "Invalid". Day 063 is 31 + 28 + 4.
    const Case cases[] = {
        {CHVLTime(2021, 3, 4, 5, 6, 7.9), "%d%m%y", "040321"},
        {CHVLTime(2021, 3, 4, 5, 6, 7.9), "%H%M%S", "050607"},
        {MakeTime(59277, 86399.9996), "%d%m%y %H:%M:%S", "050321 00:00:00"}, // millisecond rounding carries
        {CHVLTime(2021, 3, 4, 5, 6, 7.0), "%A %j %U", "Thursday 063 09"},
        {CHVLTime(1970, 1, 1, 0, 0, 0.0), "%d%m%y", "Invalid"},
        {CHVLTime(1969, 12, 31, 12, 0, 0.0), "%d%m%y", "Invalid"},
        {CHVLTime(), "%d%m%y", "Invalid"},
        {CHVLTime(2021, 3, 4, 5, 6, 7.0), "%Z %z", "UTC +0000"},
        {CHVLTime(3500, 1, 2, 3, 4, 5.0), "%Y-%m-%d", "3500-01-02"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(CHVLTime::Format(c.time, c.format)), c.text) << c.format;
    }
    // More than 127 characters do not fit: an empty text.
    const std::string fits(127, 'x');
    // The format holds no % field, so the text has the same length as the format.
    const std::string tooLong(128, 'x');
    const CHVLTime t(2021, 3, 4, 5, 6, 7.0);
    EXPECT_EQ(S(CHVLTime::Format(t, fits.c_str())), fits);
    EXPECT_EQ(S(CHVLTime::Format(t, tooLong.c_str())), "");
}

// UTC fields do not pass through the local calendar (mktime, with the daylight
// flag left to the C library): a UTC time whose fields fall in a local
// daylight-saving gap would come out an hour late, and where the gap spans
// midnight the ddmmyy field of an RMC sentence would show the next day.
TEST(TimeUtilsText, FormatIgnoresLocalDaylightGap)
{
    struct Case {
        const char* zone;
        int y, mo, d, h, mi;
        const char* text;
    };
    const Case cases[] = {
        {"Europe/Amsterdam", 2021, 3, 28, 2, 30, "280321 02:30:00"},  // 02:00-03:00 local is skipped
        {"America/New_York", 2021, 3, 14, 2, 15, "140321 02:15:00"},
        {"America/Nuuk", 2025, 3, 29, 23, 30, "290325 23:30:00"},      // 23:00-00:00 local is skipped
        {"America/Sao_Paulo", 2018, 11, 4, 0, 30, "041118 00:30:00"},  // 00:00-01:00 local was skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        // The fixture must really lie in a gap of that zone: read as local
        // time, the C library moves it.
        tm asLocal{};
        asLocal.tm_year = c.y - 1900;
        asLocal.tm_mon = c.mo - 1;
        asLocal.tm_mday = c.d;
        asLocal.tm_hour = c.h;
        asLocal.tm_min = c.mi;
        // -1 leaves it to the C library to decide whether daylight time applies. mktime then
        // normalises the fields in place, so a time that the zone skips comes back with another
        // hour.
        asLocal.tm_isdst = -1;
        mktime(&asLocal);
        EXPECT_TRUE(asLocal.tm_hour != c.h || asLocal.tm_mday != c.d) << "not a local gap: tz database too old?";

        const CHVLTime utc(c.y, c.mo, c.d, c.h, c.mi, 0.0);
        // The zone with the gap is still in force here, so a detour through local time would
        // change the text.
        EXPECT_EQ(S(CHVLTime::Format(utc, "%d%m%y %H:%M:%S")), c.text);
    }
}

TEST(TimeUtilsText, FixedForms)
{
    const CHVLTime t = MakeTime(51544, 86399.9996);
    EXPECT_EQ(S(CHVLTime::FormatDateTime(t, 3, ':')), "2000-01-02 00:00:00.000");
    // Six decimals can show 86399.9996 as it is, so the date stays the 1st. With 3 or 0 decimals
    // the same time is rounded to the next midnight and the date moves with it.
    EXPECT_EQ(S(CHVLTime::FormatDateTime(t, 6, ':')), "2000-01-01 23:59:59.999600");
    // A NUL separator means none: the clock digits stand together and no NUL gets into the text.
    EXPECT_EQ(S(CHVLTime::FormatDateTime(t, 0, '\0')), "2000-01-02 000000");
    EXPECT_EQ(S(CHVLTime::FormatDateTime(MakeTime(51544, 3723.5), 1, '-')), "2000-01-01 01-02-03.5");
    EXPECT_EQ(S(CHVLTime::FormatDateTime(CHVLTime(), 3, ':')), "Invalid");

    const CHVLTime noonish = CHVLTime(2021, 3, 4, 12, 34, 56.789);
    // Surplus digits are cut, not rounded: 56.789 gives 56.78.
    EXPECT_EQ(S(CHVLTime::FormatTimeOfDay(noonish, 2, '\0')), "123456.78"); // the RMC/GGA time field
    EXPECT_EQ(S(CHVLTime::FormatTimeOfDay(CHVLTime(), 2, '\0')), "Invalid");
    EXPECT_EQ(S(CHVLTime::FormatMjd(MakeTime(51544, 43200.0), 3)), "51544 43200.000");
    EXPECT_EQ(S(CHVLTime::FormatMjd(CHVLTime(), 3)), "Invalid");

    struct Compact {
        CHVLTime time;
        // With both switched off there is nothing to write, and the text is "Invalid" as for no
        // time.
        bool date, clock;
        const char* text;
    };
    const Compact compact[] = {
        {noonish, true, true, "20210304123456"},
        {noonish, true, false, "20210304"},
        {noonish, false, true, "123456"},
        {noonish, false, false, "Invalid"},
        {CHVLTime(), true, true, "Invalid"},
        {MakeTime(59277, 86399.9996), true, true, "20210305000000"},
    };
    for (const auto& c : compact) {
        EXPECT_EQ(S(CHVLTime::FormatCompact(c.time, c.date, c.clock)), c.text);
    }
}

TEST(TimeUtilsText, SystemTimeForms)
{
    const SYSTEMTIME st = St(2021, 3, 4, 12, 34, 56, 789);
    struct Case {
        int decimals;
        char separator;
        const char* text;
    };
    // Zero or negative decimals leave out the fraction. SYSTEMTIME holds milliseconds, so further
    // places are filled with zeros, and more than six are treated as six. Shorter fractions are
    // cut: 789 ms with one decimal is .7.
    const Case cases[] = {
        {0, ':', "12:34:56"},       {-1, ':', "12:34:56"},       {1, ':', "12:34:56.7"},
        {2, '\0', "123456.78"},     {3, '-', "12-34-56.789"},    {4, ':', "12:34:56.7890"},
        {6, ':', "12:34:56.789000"}, {8, ':', "12:34:56.789000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(FormatSystemTimeOfDay(st, c.decimals, c.separator)), c.text) << c.decimals;
    }
    EXPECT_EQ(S(FormatSystemTimeDateTime(st, 3, ':')), "2021-03-04 12:34:56.789");
    EXPECT_EQ(S(FormatSystemTimeMjd(St(2000, 1, 1, 12), 2)), "51544 43200.00");

    SYSTEMTIME noYear = st;
    // Year 0 alone makes the value invalid, with month and day still set, even for the form that
    // prints only the clock.
    noYear.wYear = 0;
    EXPECT_EQ(S(FormatSystemTimeOfDay(noYear, 3, ':')), "Invalid");
    EXPECT_EQ(S(FormatSystemTimeDateTime(noYear, 3, ':')), "Invalid");
    EXPECT_EQ(S(FormatSystemTimeMjd(noYear, 3)), "Invalid");
}

TEST(TimeUtilsText, Durations)
{
    struct Case {
        double seconds;
        bool whole;
        const char* text;
    };
    // The duration is rounded to a whole second or a tenth first and split into days, hours,
    // minutes and seconds afterwards, so a carry reaches every part: 119.96 becomes 120.0 and
    // prints as 00:02:00.0. 90061.3 is 86400 + 3600 + 60 + 1.3. The sign goes in front of the
    // whole text, and 3600.25, halfway between two tenths, prints as .2.
    const Case cases[] = {
        {3725.0, true, "01:02:05"},
        {90061.3, false, "1 d 01:01:01.3"},
        {-61.0, true, "-00:01:01"},
        {0.04, false, "00:00:00.0"},
        {0.0, true, "00:00:00"},
        {59.5, true, "00:01:00"},            // rounded before the split
        {119.96, false, "00:02:00.0"},       // not "00:01:60.0"
        {86399.97, false, "1 d 00:00:00.0"}, // the tenth carries into a day
        {-3600.25, false, "-01:00:00.2"},
        {10 * 86400.0 + 5.0, true, "10 d 00:00:05"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(FormatDuration(c.seconds, c.whole)), c.text) << c.seconds;
    }
}

TEST(TimeUtilsText, LocaleForms)
{
    const CHVLTime t(2021, 3, 4, 17, 6, 7.0);
    // The locale is a precondition for the texts below, so a failure to set it ends the test at
    // once.
    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_EN_US));
    EXPECT_EQ(S(CHVLTime::FormatLocaleDate(t, "yyyy'-'MM'-'dd")), "2021-03-04");
    EXPECT_EQ(S(CHVLTime::FormatLocaleDate(t, DATE_SHORTDATE)), "3/4/2021");
    EXPECT_EQ(S(CHVLTime::FormatLocaleTime(t, "HH:mm")), "17:06");
    // DWORD{0} selects the overload with flags. A bare 0 is also a null pointer constant, which
    // could fit the overload that takes a picture.
    EXPECT_EQ(S(CHVLTime::FormatLocaleTime(t, DWORD{0})), "5:06:07 PM");
    EXPECT_EQ(S(CHVLTime::FormatLocaleTime(t, TIME_NOSECONDS)), "5:06 PM");
    EXPECT_EQ(S(CHVLTime::FormatLocaleDateTime(t, DATE_SHORTDATE, DWORD{0})), "3/4/2021 5:06:07 PM");
    EXPECT_EQ(S(CHVLTime::FormatLocaleDateTime(CHVLTime(), DATE_SHORTDATE, DWORD{0})), "Invalid");
    EXPECT_EQ(S(CHVLTime::FormatLocaleDate(CHVLTime(), "yyyy")), "Invalid");
    EXPECT_EQ(S(CHVLTime::FormatLocaleTime(CHVLTime(), "HH")), "Invalid");
    // A time of day alone has no date to show: an empty text.
    EXPECT_EQ(S(CHVLTime::FormatLocaleDate(CHVLTime(3, 0, 0.0), "yyyy")), "");

    EXPECT_EQ(S(GetLocaleTimePicture(false)), "h:mm:ss tt");
    EXPECT_EQ(S(GetLocaleTimePicture(true)), "h:mm tt");
    EXPECT_EQ(S(GetLocaleShortDatePicture()), "M/d/yyyy");

    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_DE_DE));
    // Upper-case HH is the 24-hour clock and needs no tt marker, unlike the h and tt of the
    // English pictures.
    EXPECT_EQ(S(GetLocaleTimePicture(false)), "HH:mm:ss");
    EXPECT_EQ(S(GetLocaleTimePicture(true)), "HH:mm");
    EXPECT_EQ(S(CHVLTime::FormatLocaleTime(t, DWORD{0})), "17:06:07");
    // Unlike TZ, the locale has no scope object here, so en-US is set again by hand for whatever
    // runs next.
    ASSERT_TRUE(HvlSetLocale(HVL_LOCALE_EN_US));
}

TEST(TimeUtilsText, SystemErrorText)
{
    // System messages end in a carriage return and line feed; the second argument decides whether
    // they are removed.
    EXPECT_EQ(S(GetSystemErrorText(ERROR_FILE_NOT_FOUND, false)), "The system cannot find the file specified.\r\n");
    EXPECT_EQ(S(GetSystemErrorText(ERROR_FILE_NOT_FOUND, true)), "The system cannot find the file specified.");
    EXPECT_EQ(S(GetSystemErrorText(0x2345678u, true)), "Unknown error");
    SetLastError(ERROR_FILE_NOT_FOUND);
    // Code 0 stands for the thread's last error, so SetLastError has to come directly before the
    // call, as other calls in between could overwrite it.
    EXPECT_EQ(S(GetSystemErrorText(0, true)), "The system cannot find the file specified.");
}

} // namespace
