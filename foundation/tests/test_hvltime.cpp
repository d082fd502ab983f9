/*
 * Checks a time value that is stored as a day number, counted as MJD, plus seconds of that day,
 * and pins how it behaves at its edges. Most tests run a table of inputs with expected results,
 * and the calendar is also swept day by day against std::chrono. Two small helpers turn a raw day
 * and seconds pair into a value and back, so a test can feed in forms such as negative seconds or
 * seconds beyond a day and see what is stored. The groups go from calendar conversion and validity
 * through arithmetic, setters, field splitting and text to the byte format and the system clock.
 * Many expected values are exact doubles, so a change of rounding shows up as a failure.
 */
#include "foundation/HVLTime.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace {

namespace chr = std::chrono;

// Reads the stored pair without normalising it. An invalid value reads back as day 0 and 0
// seconds, the same as midnight of day 0, so tests that care about the difference also call
// IsValid or subtract two times.
sHVLTime RecordOf(const CHVLTime& t)
{
    sHVLTime r;
    t.GetRecord(r);
    return r;
}

// Stores the pair exactly as given: 51544 with 86400 seconds stays that way and does not become
// 51545 with 0. The tests on odd forms depend on this.
CHVLTime HvlTimeOf(int32_t day, double seconds)
{
    return CHVLTime(sHVLTime(day, seconds));
}

// ---------------------------------------------------------------- calendar

TEST(HVLTimeCalendar, DayNumberAnchors)
{
    struct Case {
        int y, m, d, mjd, dayOfWeek;
    };
    const Case cases[] = {
        {1858, 11, 17, 0, 3},     // day 0, a Wednesday
        {1970, 1, 1, 40587, 4},   // Unix epoch, a Thursday
        {1980, 1, 6, 44244, 0},   // GPS week 0 starts on a Sunday
        {2000, 1, 1, 51544, 6},   // a Saturday
        {2000, 2, 29, 51603, 2},  // leap day of a century divisible by 400
        {1900, 3, 1, 15079, 4},   // 1900 has no 29 February
        {1, 1, 1, -678575, 1},    // first day of the era
        {0, 3, 1, -678881, 3},    // first day the reverse conversion holds for
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mjd);
        EXPECT_EQ(CHVLTime::DateToMJD(c.y, c.m, c.d), c.mjd);
        // Starting at -1 makes an output that was never written fail, even in the row whose
        // expected year is 0.
        int y = -1, m = -1, d = -1;
        CHVLTime::MJDToDate(c.mjd, y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
        int dow = -1, h = 0, mi = 0;
        double s = 0;
        // Overwrites y, m and d, which have been checked by now; only the weekday is of interest
        // here, with 0 for Sunday.
        HvlTimeOf(c.mjd, 0.0).GetDateTime(y, m, d, dow, h, mi, s);
        EXPECT_EQ(dow, c.dayOfWeek);
    }
}

// Every day from 0001-01-01 to 9999-12-31 against the standard calendar:
// both directions, weekday, day of year, month and year lengths, GPS week.
TEST(HVLTimeCalendar, EveryDayMatchesStandardCalendar)
{
    const chr::sys_days first{chr::year{1} / 1 / 1};
    const chr::sys_days last{chr::year{9999} / 12 / 31};
    const chr::sys_days gpsEpoch{chr::year{1980} / 1 / 6};
    int failures = 0;
    // The limit of ten keeps a systematic error from printing millions of messages; both checks in
    // the loop count towards it.
    for (chr::sys_days day = first; day <= last && failures < 10; day += chr::days{1}) {
        const chr::year_month_day ymd{day};
        const int y = static_cast<int>(ymd.year());
        const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
        const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
        // sys_days counts from 1970-01-01, which is MJD 40587, so adding that number moves the
        // count to the MJD origin.
        const int mjd = static_cast<int>(day.time_since_epoch().count()) + 40587;

        int ry = 0, rm = 0, rd = 0;
        CHVLTime::MJDToDate(mjd, ry, rm, rd);
        // Noon rather than midnight, so that the time of day has to reach the seconds of week as
        // well.
        const CHVLTime t = HvlTimeOf(mjd, 43200.0);
        const int dayOfYear = static_cast<int>((day - chr::sys_days{ymd.year() / 1 / 1}).count()) + 1;
        const unsigned monthLength = static_cast<unsigned>((ymd.year() / ymd.month() / chr::last).day());
        // c_encoding numbers the days from Sunday as 0 to Saturday as 6, the same numbering
        // GetDateTime gives.
        const int weekday = static_cast<int>(chr::weekday{day}.c_encoding());

        // GPS weeks truncate towards zero, so days before 1980-01-06 land in
        // week 0 or a negative week with negative seconds of week.
        const long long sinceGps = (day - gpsEpoch).count();
        // Integer division gives the truncation. For 1980-01-05 sinceGps is -1, so the week is 0
        // and the seconds of week at noon are -86400 + 43200 = -43200.
        const long long week = sinceGps / 7;
        const double secondsOfWeek = static_cast<double>(sinceGps - 7 * week) * 86400.0 + 43200.0;
        sGpsTime gps;
        t.GetGpsTime(gps);

        int gy = 0, gm = 0, gd = 0, dow = 0, h = 0, mi = 0;
        double s = 0;
        t.GetDateTime(gy, gm, gd, dow, h, mi, s);

        // Exact comparison of the seconds of week is fine because every value here is a whole
        // number far below the limit of exact doubles.
        const bool ok = CHVLTime::DateToMJD(y, m, d) == mjd && ry == y && rm == m && rd == d && dow == weekday &&
                        t.GetDayOfYear() == dayOfYear && t.GetDaysInYear() == (ymd.year().is_leap() ? 366 : 365) &&
                        CHVLTime::IsLeapYear(y) == ymd.year().is_leap() &&
                        t.GetDaysInMonth() == static_cast<int>(monthLength) && gps.week == week &&
                        gps.secondsOfWeek == secondsOfWeek;
        if (!ok) {
            ++failures;
            ADD_FAILURE() << "day " << y << "-" << m << "-" << d << " (MJD " << mjd << "): DateToMJD "
                          << CHVLTime::DateToMJD(y, m, d) << ", MJDToDate " << ry << "-" << rm << "-" << rd
                          << ", weekday " << dow << "/" << weekday << ", day of year " << t.GetDayOfYear() << "/"
                          << dayOfYear << ", month length " << t.GetDaysInMonth() << "/" << monthLength
                          << ", gps " << gps.week << "/" << week << " " << gps.secondsOfWeek << "/"
                          << secondsOfWeek;
        }
        // The round trip starts from the GPS pair, so it would only repeat a failure already
        // reported for this day.
        if (!ok) {
            continue;
        }
        // Back from the GPS pair: the same fields from the epoch on, the same
        // instant (seconds kept negative) before it.
        const CHVLTime back(gps);
        // Before the epoch the pair leads to another day with negative seconds, for example 44244
        // and -43200 instead of 44243 and 43200. Equality looks at the stored pair and would fail
        // there, while the difference is still zero.
        if (sinceGps >= 0 ? !(back == t) : (back - t) != 0.0) {
            ++failures;
            ADD_FAILURE() << "GPS round trip of MJD " << mjd << " gives " << RecordOf(back).day << " "
                          << RecordOf(back).seconds;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(HVLTimeCalendar, GpsWeekAnchors)
{
    struct Case {
        CHVLTime time;
        int week;
        double secondsOfWeek;
    };
    // 2000-01-01 is day 51544, which is 7300 days after 44244: 1042 weeks and 6 days, so 6 * 86400
    // = 518400 s. Going back, 1979-12-28 is 9 days before the epoch: week -1 and two more days,
    // and noon makes that -172800 + 43200 = -129600 s.
    const Case cases[] = {
        {CHVLTime(1980, 1, 6, 0, 0, 0.0), 0, 0.0},
        {CHVLTime(2000, 1, 1, 0, 0, 0.0), 1042, 518400.0},
        {CHVLTime(1980, 1, 5, 23, 0, 0.0), 0, -3600.0}, // just before the epoch: week 0, not -1
        {CHVLTime(1979, 12, 30, 0, 0, 0.0), -1, 0.0},
        {CHVLTime(1979, 12, 29, 0, 0, 0.0), -1, -86400.0},
        {CHVLTime(1979, 12, 28, 12, 0, 0.0), -1, -129600.0},
    };
    for (const auto& c : cases) {
        sGpsTime gps;
        c.time.GetGpsTime(gps);
        EXPECT_EQ(gps.week, c.week);
        EXPECT_EQ(gps.secondsOfWeek, c.secondsOfWeek);
        // Back to the same instant; before 1980 the seconds keep their
        // negative sign, so only the difference is zero there.
        EXPECT_EQ(CHVLTime(gps) - c.time, 0.0) << c.week << " " << c.secondsOfWeek;
        if (c.secondsOfWeek >= 0.0) {
            EXPECT_TRUE(CHVLTime(gps) == c.time) << c.week << " " << c.secondsOfWeek;
        }
    }
}

TEST(HVLTimeCalendar, SetGpsTimeKeepsSignOfSecondsAndMarksInvalid)
{
    CHVLTime t;
    t.SetGpsTime(10, 90000.5); // one day and 3600.5 s into week 10
    // Ten weeks are 70 days after day 44244, and 90000.5 s carry one more day.
    EXPECT_EQ(RecordOf(t).day, 44244 + 70 + 1);
    EXPECT_EQ(RecordOf(t).seconds, 3600.5);

    t.SetGpsTime(10, -3600.0); // negative seconds stay negative (not normalised)
    // Checked as a difference because the value is invalid: RecordOf would give zeros and hide the
    // -3600 seconds.
    EXPECT_EQ(t - HvlTimeOf(44244 + 70, 0.0), -3600.0);
    EXPECT_FALSE(t.IsValid());
    t.SetGpsTime(10, -90000.0);
    // -90000 s is one whole day and 3600 s before the start of the week, so measured from the day
    // before it is -3600 s again.
    EXPECT_EQ(t - HvlTimeOf(44244 + 69, 0.0), -3600.0);

    // The invalid value taken apart into weeks is this pair; it maps back to it.
    t.SetGpsTime(-6320, -345601.0);
    EXPECT_FALSE(t.IsValid());
    EXPECT_TRUE(t == CHVLTime());

    // Filled with fives first, to prove that an invalid time writes zeros into the result instead
    // of leaving it alone.
    sGpsTime gps{5, 5.0};
    CHVLTime().GetGpsTime(gps);
    EXPECT_EQ(gps.week, 0);
    EXPECT_EQ(gps.secondsOfWeek, 0.0);
}

TEST(HVLTimeCalendar, StaticHelpers)
{
    EXPECT_EQ(CHVLTime::HmsToSeconds(12, 34, 56.5), 45296.5);
    int h = 0, m = 0;
    double s = 0;
    CHVLTime::SecondsToHms(45296.5, h, m, s);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(m, 34);
    EXPECT_EQ(s, 56.5);
    // Hours simply keep counting: 90000 / 3600 = 25. A caller that wants a clock time must take
    // off whole days first.
    CHVLTime::SecondsToHms(90000.0, h, m, s); // no wrap at a day
    EXPECT_EQ(h, 25);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(s, 0.0);
}

// ---------------------------------------------------------------- validity

TEST(HVLTimeValidity, InvalidValueGivesZeros)
{
    const CHVLTime invalid;
    EXPECT_FALSE(invalid.IsValid());
    const sHVLTime r = RecordOf(invalid);
    EXPECT_EQ(r.day, 0);
    EXPECT_EQ(r.seconds, 0.0);
    EXPECT_EQ(invalid.GetMJD(), 0.0);
    EXPECT_EQ(invalid.GetTotalSeconds(), 0.0);
    EXPECT_EQ(invalid.GetTotalMinutes(), 0.0);
    EXPECT_EQ(invalid.GetTotalHours(), 0.0);
    EXPECT_EQ(invalid.GetDecimalYear(), 0.0);
    EXPECT_EQ(invalid.GetDayOfYear(), 0);
    EXPECT_EQ(invalid.GetDaysInYear(), 0);
    EXPECT_EQ(invalid.GetDaysInMonth(), 0);

    // The nines show that each output is really overwritten, and the OR of all fields is zero only
    // if every one of them is zero.
    int y = 9, mo = 9, d = 9, dow = 9, h = 9, mi = 9, s = 9, ms = 9;
    invalid.Split(y, mo, d, dow, h, mi, s, ms);
    EXPECT_EQ(y | mo | d | dow | h | mi | s | ms, 0);
    y = mo = d = h = mi = s = ms = 9;
    invalid.SplitTimeOfDay(h, mi, s, ms);
    EXPECT_EQ(h | mi | s | ms, 0);
    double sec = 9;
    y = mo = d = dow = h = mi = 9;
    invalid.GetDateTime(y, mo, d, dow, h, mi, sec);
    EXPECT_EQ(y | mo | d | dow | h | mi, 0);
    EXPECT_EQ(sec, 0.0);
    double fraction = 9;
    invalid.GetYearFraction(y, fraction, true);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(fraction, 0.0);

    EXPECT_EQ(invalid.TimeOfDayString(3, ':'), "Invalid");
    EXPECT_EQ(invalid.MjdString(3), "Invalid");
    // Unlike the two strings above, these forms do not say that the value is invalid. They print
    // the Unix epoch, which looks like a real time, so callers must test IsValid before printing.
    EXPECT_EQ(invalid.ToSimpleString(), "1970-Jan-01 00:00:00");
    EXPECT_EQ(invalid.ToIsoExtendedString(), "1970-01-01T00:00:00");
}

TEST(HVLTimeValidity, ThresholdIsMinusOneSecond)
{
    struct Case {
        double seconds;
        bool valid;
    };
    // A value is valid when its seconds are greater than -1. NaN fails that comparison and so
    // counts as invalid; turning the test round into "invalid when at or below -1" would let NaN
    // through. There is no upper limit, and the day plays no part in the rows shown.
    const Case cases[] = {
        {-1.0, false},
        {-1.5, false},
        {std::numeric_limits<double>::quiet_NaN(), false},
        {-0.999, true},
        {0.0, true},
        {86400.0 * 3, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HvlTimeOf(51544, c.seconds).IsValid(), c.valid) << c.seconds;
    }
}

TEST(HVLTimeValidity, CompareOrdersInvalidApart)
{
    const CHVLTime invalid;
    const CHVLTime a = HvlTimeOf(51544, 10.0);
    const CHVLTime b = HvlTimeOf(51544, 20.0);
    const CHVLTime c = HvlTimeOf(51545, 0.0);
    // -999 means that the left side is invalid, whatever the right side is. An invalid time
    // therefore does not even compare as 0 with itself, although operator== finds two default
    // values equal.
    EXPECT_EQ(invalid.Compare(a), -999);
    EXPECT_EQ(invalid.Compare(invalid), -999);
    EXPECT_EQ(a.Compare(invalid), 1);
    EXPECT_EQ(a.Compare(b), -1);
    EXPECT_EQ(b.Compare(a), 1);
    EXPECT_EQ(b.Compare(c), -1);
    EXPECT_EQ(a.Compare(HvlTimeOf(51544, 10.0)), 0);
    // Day first: a later day with fewer seconds is later.
    EXPECT_EQ(HvlTimeOf(51545, 0.0).Compare(HvlTimeOf(51544, 90000.0)), 1);
}

// ---------------------------------------------------------------- arithmetic

TEST(HVLTimeArithmetic, AddingNormalises)
{
    struct Case {
        int32_t day;
        double seconds, add;
        int32_t expectDay;
        double expectSeconds;
    };
    // The sum is brought back into 0 up to but not including 86400 seconds, with whole days moved
    // to the day number. 100 s plus 259205 s gives 259305 s, which is three days and 105 s.
    const Case cases[] = {
        {51544, 0.0, -1.5, 51543, 86398.5},       // borrows from the previous day
        {51544, 86399.0, 1.0, 51545, 0.0},        // carries exactly at midnight
        {51544, 100.0, 3 * 86400.0 + 5, 51547, 105.0},
        {51544, 100.0, -3 * 86400.0, 51541, 100.0},
        {0, -1.0, 10.0, 0, 9.0},                  // no validity test: invalid + 10 s
        {51544, 86400.0 * 2.5, 0.0, 51546, 43200.0}, // normalises stored seconds too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        const CHVLTime t = HvlTimeOf(c.day, c.seconds);
        const sHVLTime plus = RecordOf(t + c.add);
        EXPECT_EQ(plus.day, c.expectDay);
        EXPECT_EQ(plus.seconds, c.expectSeconds);
        // Subtracting the negated amount has to land on the same pair as adding it, so both
        // operators must normalise alike.
        const sHVLTime minus = RecordOf(t - (-c.add));
        EXPECT_EQ(minus.day, c.expectDay);
        EXPECT_EQ(minus.seconds, c.expectSeconds);
        CHVLTime u = t;
        // The compound operator hands back the changed value, not the old one.
        const CHVLTime copy = (u += c.add);
        EXPECT_TRUE(copy == u);
        EXPECT_EQ(RecordOf(u).day, c.expectDay);
        CHVLTime v = t;
        v -= -c.add;
        EXPECT_EQ(RecordOf(v).seconds, c.expectSeconds);
    }
    // Arithmetic can turn an invalid time into one that looks valid: -1 s + 10 s is 9 s of day 0.
    // Callers have to test validity before adding.
    EXPECT_TRUE((CHVLTime() + 10.0).IsValid());
}

TEST(HVLTimeArithmetic, DifferenceAndOrdering)
{
    const CHVLTime a = HvlTimeOf(51544, 100.0);
    const CHVLTime b = HvlTimeOf(51540, 86000.0);
    EXPECT_EQ(a - b, 4 * 86400.0 + 100.0 - 86000.0);
    EXPECT_EQ(b - a, -(a - b));
    // Far apart days must not overflow in the subtraction.
    EXPECT_EQ(HvlTimeOf(2000000000, 0.0) - HvlTimeOf(-2000000000, 0.0), 4.0e9 * 86400.0);

    EXPECT_TRUE(b < a);
    EXPECT_TRUE(b <= a);
    EXPECT_TRUE(a > b);
    EXPECT_TRUE(a >= b);
    EXPECT_FALSE(a < b);
    EXPECT_TRUE(a <= a && a >= a && !(a < a) && !(a > a));

    // The same instant in two forms: not equal, yet neither earlier nor later.
    const CHVLTime late = HvlTimeOf(51544, 86400.0);
    const CHVLTime early = HvlTimeOf(51545, 0.0);
    // Equality compares day and seconds as stored, while the ordering operators compare instants.
    // Code must not conclude from "neither earlier nor later" that two times are equal; their
    // difference being zero is the test for the same instant.
    EXPECT_FALSE(late == early);
    EXPECT_TRUE(late != early);
    EXPECT_FALSE(late < early);
    EXPECT_FALSE(late > early);
    EXPECT_TRUE(late <= early && late >= early);
}

TEST(HVLTimeArithmetic, AddHoursAndTruncate)
{
    CHVLTime t = HvlTimeOf(51544, 3600.0);
    // 3600 - 7200 = -3600 s, so one day is borrowed and 82800 s remain. The 25 hours below then
    // add 90000 s, giving 172800 s or exactly two days, which leaves 0 s on day 51545.
    t.AddHours(-2);
    EXPECT_EQ(RecordOf(t).day, 51543);
    EXPECT_EQ(RecordOf(t).seconds, 82800.0);
    t.AddHours(25);
    EXPECT_EQ(RecordOf(t).day, 51545);
    EXPECT_EQ(RecordOf(t).seconds, 0.0);

    CHVLTime invalid;
    // AddHours tests validity first, unlike operator+=, which would turn the same value into 17999
    // s of day 0.
    invalid.AddHours(5); // untouched
    EXPECT_FALSE(invalid.IsValid());

    struct Case {
        double seconds;
        int step;
        double expect;
    };
    // Seconds are cut down to a multiple of the step, so 125.75 with a step of 60 gives 120. A
    // step of 0 must not reach a division; it gives whole seconds as a step of 1 does.
    const Case cases[] = {
        {125.75, 1, 125.0}, {125.75, 60, 120.0}, {125.75, 0, 125.0}, {125.75, -5, 125.0}, {3599.9, 3600, 0.0}};
    for (const auto& c : cases) {
        CHVLTime u = HvlTimeOf(51544, c.seconds);
        u.TruncateSeconds(c.step);
        EXPECT_EQ(RecordOf(u).seconds, c.expect) << c.step;
    }
    // No validity test: the invalid value becomes 00:00 of day 0.
    CHVLTime w;
    // The cut goes towards zero, so -1 s becomes 0 and not -60, and 0 passes the validity test.
    // IsValid is needed here because RecordOf gives 0 seconds for an invalid time too.
    w.TruncateSeconds(60);
    EXPECT_TRUE(w.IsValid());
    EXPECT_EQ(RecordOf(w).seconds, 0.0);
}

TEST(HVLTimeArithmetic, UnixAndTotalSeconds)
{
    struct Case {
        double unix;
        int32_t day;
        double seconds;
    };
    // The constructor from a single double takes Unix seconds. 946728000.25 is 10957 days and
    // 43200.25 s, and 40587 + 10957 = 51544. Negative input borrows a day, so the seconds stay
    // positive.
    const Case cases[] = {
        {0.0, 40587, 0.0},
        {-1.5, 40586, 86398.5},
        {946728000.25, 51544, 43200.25},
        {86400.0, 40588, 0.0},
    };
    for (const auto& c : cases) {
        const CHVLTime t(c.unix);
        EXPECT_EQ(RecordOf(t).day, c.day) << c.unix;
        EXPECT_EQ(RecordOf(t).seconds, c.seconds) << c.unix;
    }
    CHVLTime t;
    // Total seconds count from MJD day 0, not from 1970. The factor has to be a double: 51544 *
    // 86400 is about 4.45e9 and would overflow an int.
    t.SetTotalSeconds(51544 * 86400.0 + 7.0);
    EXPECT_EQ(RecordOf(t).day, 51544);
    EXPECT_EQ(RecordOf(t).seconds, 7.0);
    EXPECT_EQ(t.GetTotalSeconds(), 51544 * 86400.0 + 7.0);
    EXPECT_EQ(t.GetTotalMinutes(), 51544 * 1440.0 + 7.0 / 60.0);
    EXPECT_EQ(t.GetTotalHours(), 51544 * 24.0 + 7.0 / 3600.0);
    EXPECT_EQ(HvlTimeOf(51544, 43200.0).GetMJD(), 51544.5);
}

// ---------------------------------------------------------------- setters and near

TEST(HVLTimeSetting, ConstructorsAndSetters)
{
    tm broken{};
    // A tm counts years from 1900 and months from 0, so 121 and 2 stand for March 2021.
    broken.tm_year = 121;
    broken.tm_mon = 2;
    broken.tm_mday = 4;
    broken.tm_hour = 5;
    broken.tm_min = 6;
    broken.tm_sec = 7;
    const CHVLTime fromTm(broken);
    EXPECT_EQ(RecordOf(fromTm).day, CHVLTime::DateToMJD(2021, 3, 4));
    EXPECT_EQ(RecordOf(fromTm).seconds, 5 * 3600.0 + 6 * 60 + 7);

    const CHVLTime timeOfDay(1, 2, 3.5);
    // Without a date the day number is 0. ResolveDayNear relies on that to recognise a time of day
    // that still needs its date.
    EXPECT_EQ(RecordOf(timeOfDay).day, 0);
    EXPECT_EQ(RecordOf(timeOfDay).seconds, 3723.5);

    CHVLTime t;
    t.SetDayOfYear(2020, 60, 1, 0, 0.0); // 29 February of a leap year
    int y = 0, m = 0, d = 0;
    t.GetDate(y, m, d);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(t.GetDayOfYear(), 60);
    EXPECT_EQ(RecordOf(t).seconds, 3600.0);

    sHVLDate date;
    sHVLTimeOfDay tod;
    sHVLDateTime dt;
    const CHVLTime u(2021, 3, 4, 5, 6, 7.25);
    u.GetDate(date);
    u.GetTime(tod);
    u.GetDateTime(dt);
    // Packing the fields into one decimal number checks them together and shows them readably on
    // failure: 2021 * 10000 + 3 * 100 + 4 = 20210304.
    EXPECT_EQ(date.year * 10000 + date.month * 100 + date.day, 20210304);
    EXPECT_EQ(tod.hours * 100 + tod.minutes, 506);
    EXPECT_EQ(tod.seconds, 7.25);
    EXPECT_EQ(dt.year * 10000 + dt.month * 100 + dt.day, 20210304);
    EXPECT_EQ(dt.hours * 100 + dt.minutes, 506);
    EXPECT_EQ(dt.seconds, 7.25);

    CHVLTime assigned;
    assigned = sHVLTime(7, 8.0);
    EXPECT_EQ(RecordOf(assigned).day, 7);
    EXPECT_EQ(RecordOf(assigned).seconds, 8.0);
}

TEST(HVLTimeSetting, YearFractions)
{
    // With false as the last argument the fraction is of the year's real length: 0.5 * 366 = 183
    // days after 1 January, which is day 184, 2 July.
    CHVLTime t(2020, 0.5, false);
    int y = 0, m = 0, d = 0;
    t.GetDate(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20200702);
    EXPECT_EQ(t.GetDayOfYear(), 184);
    EXPECT_EQ(RecordOf(t).seconds, 0.0);

    t.SetYearFraction(2021, 0.0, true);
    t.GetDate(y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, 20210101);
    EXPECT_EQ(RecordOf(t).seconds, 0.0);

    // Mean year: a quarter of 365.2425 days is 91 days and 7.27 hours.
    t.SetYearFraction(2021, 0.25, true);
    EXPECT_EQ(RecordOf(t).day, CHVLTime::DateToMJD(2021, 4, 2));
    EXPECT_NEAR(RecordOf(t).seconds, 0.310625 * 86400.0, 1e-6); // 1 µs

    int year = 0;
    double fraction = 0;
    // Noon on 2 July lies 181 days of January to June, one more day and a half after the start of
    // the year, hence 182.5. The flag only changes the divisor, 365 or the mean 365.2425, so
    // setter and getter must be given the same one.
    CHVLTime(2021, 7, 2, 12, 0, 0.0).GetYearFraction(year, fraction, false);
    EXPECT_EQ(year, 2021);
    EXPECT_DOUBLE_EQ(fraction, 182.5 / 365.0);
    CHVLTime(2021, 7, 2, 12, 0, 0.0).GetYearFraction(year, fraction, true);
    EXPECT_DOUBLE_EQ(fraction, 182.5 / 365.2425);
    EXPECT_DOUBLE_EQ(CHVLTime(2020, 12, 31, 12, 0, 0.0).GetDecimalYear(), 2020.0 + 365.5 / 366.0);

    CHVLTime s;
    // Doubles near 2020 are about 2.3e-13 apart, roughly 7 µs of a year, so a decimal year cannot
    // carry the time of day more finely than that.
    s.SetDecimalYear(2020.0 + 365.5 / 366.0);
    EXPECT_EQ(RecordOf(s).day, CHVLTime::DateToMJD(2020, 12, 31));
    EXPECT_NEAR(RecordOf(s).seconds, 43200.0, 1e-5); // 10 µs: decimal years carry ~1e-13 y of noise
}

TEST(HVLTimeSetting, DayNear)
{
    struct Case {
        double referenceSeconds, timeOfDay;
        int moved;
    };
    // The day is chosen so that the result lies within half a day of the reference, and the return
    // value is the number of days moved. 23:00 on the same day would be 22 hours after 01:00; a
    // day earlier it is only 2 hours away. The limit is strict, so exactly 43200 s does not move.
    const Case cases[] = {
        {3600.0, 23 * 3600.0, -1},  // 23:00 near 01:00 is yesterday
        {0.0, 43200.0, 0},          // exactly half a day stays
        {0.0, 43200.001, -1},
        {82800.0, 3600.0, 1},       // 01:00 near 23:00 is tomorrow
        {43200.0, 0.0, 0},
    };
    const int32_t D = 51544;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeOfDay);
        CHVLTime t;
        EXPECT_EQ(t.SetTimeOfDayNear(HvlTimeOf(D, c.referenceSeconds), c.timeOfDay), c.moved);
        EXPECT_EQ(RecordOf(t).day, D + c.moved);
        EXPECT_EQ(RecordOf(t).seconds, c.timeOfDay);
    }
    CHVLTime t;
    EXPECT_EQ(t.SetTimeOfDayNear(HvlTimeOf(D, 3600.0), 23, 0, 0.0), -1);

    // A time of day alone takes the reference's date first.
    CHVLTime alone(12, 0, 0.0);
    // Taking over the reference's date is not counted: 43200 s is within half a day of 40000 s, so
    // nothing is moved afterwards and the result is 0.
    EXPECT_EQ(alone.ResolveDayNear(HvlTimeOf(D, 40000.0)), 0);
    EXPECT_EQ(RecordOf(alone).day, D);

    // Several days away: moved all the way, count returned.
    CHVLTime far = HvlTimeOf(D + 5, 100.0);
    EXPECT_EQ(far.ResolveDayNear(HvlTimeOf(D, 200.0)), -5);
    EXPECT_EQ(RecordOf(far).day, D);

    // A non-finite stored value cannot come near; it must not hang.
    CHVLTime inf = HvlTimeOf(D, std::numeric_limits<double>::infinity());
    EXPECT_EQ(inf.ResolveDayNear(HvlTimeOf(D, 0.0)), 0);
}

TEST(HVLTimeSetting, GpsWeekNear)
{
    // A seconds-of-week value decoded without its week, completed near a
    // reference in week 2100.
    const sGpsTime reference{2100, 1000.0};
    CHVLTime t;
    t.SetGpsTime(0, 604000.0);
    // In week 2100 the value would be 603000 s after the reference, more than half a week of
    // 302400 s; in week 2099 it is 1800 s before it. The return value is the number of weeks
    // moved, and here it includes the whole way from week 0.
    EXPECT_EQ(t.ResolveGpsWeekNear(reference), 2099);
    sGpsTime gps;
    t.GetGpsTime(gps);
    EXPECT_EQ(gps.week, 2099);
    EXPECT_EQ(gps.secondsOfWeek, 604000.0);

    t.SetGpsTime(2100, 302400.0 + 1000.0); // exactly half a week after: stays
    EXPECT_EQ(t.ResolveGpsWeekNear(reference), 0);

    t.SetGpsTime(2105, 500.0);
    const CHVLTime referenceTime(reference);
    // The overload that takes a time behaves like the one that takes a week pair: five weeks back
    // puts the value 500 s before the reference.
    EXPECT_EQ(t.ResolveGpsWeekNear(referenceTime), -5);
    t.GetGpsTime(gps);
    EXPECT_EQ(gps.week, 2100);
    EXPECT_EQ(gps.secondsOfWeek, 500.0);
}

// ---------------------------------------------------------------- split

TEST(HVLTimeSplit, RoundsToMillisecondAcrossMidnight)
{
    int y, mo, d, dow, h, mi, s, ms;
    // 59.9996 s rounds to 60.000 s, and the carry has to run through minutes, hours, date and
    // weekday. Rounding after the date was taken would give midnight of the wrong day.
    HvlTimeOf(51544, 86399.9996).Split(y, mo, d, dow, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20000102);
    EXPECT_EQ(dow, 0); // Sunday
    EXPECT_EQ(h | mi | s | ms, 0);

    HvlTimeOf(51544, 86399.9994).Split(y, mo, d, dow, h, mi, s, ms);
    EXPECT_EQ(y * 10000 + mo * 100 + d, 20000101);
    EXPECT_EQ(dow, 6);
    EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
    EXPECT_EQ(ms, 999);

    // Every millisecond of a day splits into fields within range.
    int bad = 0;
    // A step of 7 visits every seventh millisecond, about 12.3 million values. Since 7 shares no
    // factor with 1000, all millisecond values from 0 to 999 still occur.
    for (int k = 0; k < 86400000 && bad < 5; k += 7) {
        // k * 0.001 is often slightly off the exact decimal value, so k only comes back if the
        // milliseconds are rounded and not cut.
        HvlTimeOf(51544, k * 0.001).Split(y, mo, d, dow, h, mi, s, ms);
        if (h * 3600000 + mi * 60000 + s * 1000 + ms != k || ms > 999 || s > 59 || mi > 59) {
            ADD_FAILURE() << k;
            ++bad;
        }
    }

    int us;
    // The last field is in microseconds here and is cut. This call returns no date, so a carry
    // past midnight could not be passed on to the caller.
    HvlTimeOf(51544, 86399.9999999).SplitTimeOfDay(h, mi, s, us);
    EXPECT_EQ(h * 10000 + mi * 100 + s, 235959);
    EXPECT_EQ(us, 999999); // never rounds into the next second
    HvlTimeOf(51544, 45296.000001).SplitTimeOfDay(h, mi, s, us);
    EXPECT_EQ(h * 10000 + mi * 100 + s, 123456);
    EXPECT_EQ(us, 1);

    double sec;
    HvlTimeOf(51544, 86399.9996).GetTimeOfDay(h, mi, sec);
    EXPECT_EQ(h * 100 + mi, 2359);
    EXPECT_NEAR(sec, 59.9996, 1e-9); // no rounding; 1 ns covers the subtraction's noise
}

// ---------------------------------------------------------------- text

TEST(HVLTimeText, TimeOfDayForms)
{
    struct Case {
        double seconds;
        int decimals;
        char separator;
        const char* text;
    };
    const double t1 = 12 * 3600 + 34 * 60 + 56.789;
    // Up to three decimals the time is first rounded to a millisecond and then cut to the wanted
    // digits; from four on it is cut to microseconds, and more than six decimals print as six. So
    // 86399.9996 gives 00:00:00.000 with three decimals but 23:59:59.9996 with four. The text has
    // no date, so a caller that prints one beside it must allow for the carry.
    const Case cases[] = {
        {t1, 2, '\0', "123456.78"}, // colons go, the point stays, 789 ms print as 78
        {t1, 3, ':', "12:34:56.789"},
        {t1, 1, ':', "12:34:56.7"},
        {t1, 0, ':', "12:34:56"},   // whole seconds are cut, not rounded
        {t1, -3, '-', "12-34-56"},
        {59.9996, 0, ':', "00:01:00"}, // the millisecond rounding carries into the minute
        {45296.0, 0, '\0', "123456"},
        {45296.0, 0, '-', "12-34-56"},
        {45296.0, 0, ':', "12:34:56"},
        {86399.9996, 3, ':', "00:00:00.000"}, // rounds into the next day
        {86399.9996, 4, ':', "23:59:59.9996"},
        {86399.9996, 6, ':', "23:59:59.999600"},
        {86399.9996, 9, ':', "23:59:59.999600"},
        {45296.1234567, 5, ':', "12:34:56.12345"}, // cut, not rounded
        {5.0, 3, ' ', "00 00 05.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HvlTimeOf(51544, c.seconds).TimeOfDayString(c.decimals, c.separator), c.text)
            << c.seconds << " " << c.decimals;
    }
}

TEST(HVLTimeText, MjdAndLibraryForms)
{
    const CHVLTime t = HvlTimeOf(51544, 43200.0);
    EXPECT_EQ(t.MjdString(3), "51544 43200.000");
    EXPECT_EQ(t.MjdString(0), "51544 43200");
    // Day and seconds are filled with zeros to at least five characters, the point included.
    // Seconds are rounded here, not cut as in TimeOfDayString: 1.5 s without decimals prints as
    // 00002.
    EXPECT_EQ(HvlTimeOf(5, 1.5).MjdString(2), "00005 01.50");
    EXPECT_EQ(HvlTimeOf(5, 1.5).MjdString(-2), "00005 00002"); // a negative count prints no decimals

    struct Case {
        double seconds;
        const char* simple;
        const char* iso;
        const char* extended;
        const char* timeOfDay;
    };
    // These forms print either no fraction or six digits. 1.0009 s is cut to 1 s and 0 ms first,
    // so its fraction disappears altogether.
    const Case cases[] = {
        {43200.0, "2000-Jan-01 12:00:00", "20000101T120000", "2000-01-01T12:00:00", "12:00:00"},
        {43200.25, "2000-Jan-01 12:00:00.250000", "20000101T120000.250000", "2000-01-01T12:00:00.250000",
         "12:00:00.250000"},
        {1.0009, "2000-Jan-01 00:00:01", "20000101T000001", "2000-01-01T00:00:01", "00:00:01"},
    };
    for (const auto& c : cases) {
        const CHVLTime u = HvlTimeOf(51544, c.seconds);
        EXPECT_EQ(u.ToSimpleString(), c.simple);
        EXPECT_EQ(u.ToIsoString(), c.iso);
        EXPECT_EQ(u.ToIsoExtendedString(), c.extended);
        EXPECT_EQ(u.TimeOfDaySimpleString(), c.timeOfDay);
    }

    // Truncated to whole milliseconds, also before the epoch.
    EXPECT_EQ(HvlTimeOf(51544, 0.0019999).ToPtime(),
              boost::posix_time::ptime(boost::gregorian::date(2000, 1, 1), boost::posix_time::milliseconds(1)));
    EXPECT_EQ(CHVLTime(2021, 3, 4, 5, 6, 7.0).FormatWithFacet("%d/%m/%Y"), "04/03/2021");
    EXPECT_EQ(CHVLTime(2021, 3, 4, 5, 6, 7.0).FormatWithFacet("%Y%m%d %H:%M:%S"), "20210304 05:06:07");
}

TEST(HVLTimeText, Parsing)
{
    struct Case {
        const char* text;
        int y, m, d;
        double seconds;
    };
    // Numeric months, month names, several date separators and the compact form with T are all
    // accepted, and a date alone means midnight.
    const Case cases[] = {
        {"2021-03-04 12:34:56", 2021, 3, 4, 45296.0},
        {"2021-03-04 12:34:56.25", 2021, 3, 4, 45296.25},
        {"2021/Mar/04 01:02:03", 2021, 3, 4, 3723.0},
        {"2021.03.04 00:00:01.000001", 2021, 3, 4, 1.000001},
        {"2021-03-04T12:34:56", 2021, 3, 4, 45296.0},
        {"20210304T123456", 2021, 3, 4, 45296.0},
        {"20210304T123456.5", 2021, 3, 4, 45296.5},
        {"2021-03-04", 2021, 3, 4, 0.0},
        {"1858-Nov-17", 1858, 11, 17, 0.0},
        {"2020,02,29", 2020, 2, 29, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const CHVLTime t{std::string(c.text)};
        EXPECT_EQ(RecordOf(t).day, CHVLTime::DateToMJD(c.y, c.m, c.d));
        EXPECT_NEAR(RecordOf(t).seconds, c.seconds, 1e-9); // microsecond steps scaled by 1e-6
    }
    // Unusable text has to throw and must not quietly give an invalid time. 2021-02-30 is well
    // formed but names a day that does not exist.
    const char* bad[] = {"2021-02-30", "2021-13-01", "nonsense", "2021-03-04 12:xx:00", ""};
    for (const char* text : bad) {
        EXPECT_ANY_THROW(CHVLTime{std::string(text)}) << text;
    }
}

// ---------------------------------------------------------------- serialisation

TEST(HVLTimeSerialise, SixteenBytesAndRoundTrip)
{
    const CHVLTime t = HvlTimeOf(51544, 43200.25);
    Hvl::ByteVector bytes;
    Hvl::ByteVectorArchive out(bytes);
    t.serialize_to(out);
    // Three little-endian fields: a 32-bit version of 1, the 32-bit day (51544 is 0xC958) and the
    // eight bytes of the double. Stored data depends on this layout, so a change needs a new
    // version number.
    const Hvl::ByteVector expected = {0x01, 0x00, 0x00, 0x00, 0x58, 0xC9, 0x00, 0x00,
                                      0x00, 0x00, 0x00, 0x00, 0x08, 0x18, 0xE5, 0x40};
    EXPECT_EQ(bytes, expected);

    // Odd values come back bit for bit, the invalid one included.
    const CHVLTime values[] = {t, CHVLTime(), HvlTimeOf(-5, -1.0), HvlTimeOf(0x7FFFFFFF, 1.0 / 3.0),
                               HvlTimeOf(1, std::numeric_limits<double>::denorm_min())};
    Hvl::ByteVector block;
    Hvl::ByteVectorArchive writer(block);
    for (const auto& v : values) {
        v.serialize_to(writer);
    }
    ASSERT_EQ(block.size(), 16u * std::size(values));
    // Bytes 32 to 47 are the third value: day -5 in two's complement, then -1.0. The stored pair
    // is written even though the time is invalid.
    EXPECT_EQ(Hvl::ByteVector(block.begin() + 32, block.begin() + 48),
              (Hvl::ByteVector{0x01, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0xBF}));
    // The cast to a const reference selects the reading form of the archive; the plain vector
    // above gives the writing form.
    Hvl::ByteVectorArchive reader(static_cast<const Hvl::ByteVector&>(block));
    for (size_t i = 0; i < std::size(values); ++i) {
        // Starts from an unrelated valid time, so a read that changes nothing cannot pass.
        CHVLTime back(2000, 1, 1, 0, 0, 0.0);
        back.serialize_from(reader);
        // Written again, the value gives the same 16 bytes it was read from.
        Hvl::ByteVector again;
        Hvl::ByteVectorArchive rewriter(again);
        back.serialize_to(rewriter);
        // Compares bytes and not records, because RecordOf would give zeros for the invalid values
        // and hide a lost day or seconds.
        EXPECT_EQ(again, Hvl::ByteVector(block.begin() + 16 * i, block.begin() + 16 * (i + 1))) << i;
    }
    // The shared reader must end exactly at the end of the block, which shows that each value
    // takes up no more and no less than it wrote.
    EXPECT_EQ(reader.position(), block.size());
}

TEST(HVLTimeSerialise, UnknownVersionRaisesCodeSevenAndKeepsValue)
{
    for (const int32_t version : {0, 2, -1}) {
        Hvl::ByteVector block;
        Hvl::ByteVectorArchive writer(block);
        // The casts matter: the archive has to get a 32-bit day, or the layout would not match
        // what serialize_from reads.
        writer << version << static_cast<int32_t>(51544) << 43200.0;
        Hvl::ByteVectorArchive reader(static_cast<const Hvl::ByteVector&>(block));
        CHVLTime t = HvlTimeOf(40000, 5.0);
        try {
            t.serialize_from(reader);
            // Without this line the test would pass if the version were ignored silently and the
            // value kept.
            ADD_FAILURE() << "no exception for version " << version;
        } catch (const Hvl::IArchiveException& e) {
            EXPECT_EQ(e.code(), 7);
            EXPECT_STREQ(e.what(), "Hvl archive exception: HvlTime - code: \"7\"");
        }
        // The version is checked before any field is stored, so a refused block leaves the old
        // time as it was.
        EXPECT_EQ(RecordOf(t).day, 40000);
        EXPECT_EQ(RecordOf(t).seconds, 5.0);
    }
}

TEST(HVLTimeSerialise, ShortDataThrowsArchiveError)
{
    // Ten bytes hold the version, the day and only two of the eight bytes of the seconds, so the
    // read fails in the last field. After this error the time may be a mix of new day and old
    // seconds and should not be used.
    Hvl::ByteVector block = {0x01, 0x00, 0x00, 0x00, 0x58, 0xC9, 0x00, 0x00, 0x00, 0x00};
    Hvl::ByteVectorArchive reader(static_cast<const Hvl::ByteVector&>(block));
    CHVLTime t = HvlTimeOf(40000, 5.0);
    EXPECT_THROW(t.serialize_from(reader), Hvl::IArchiveException);
    EXPECT_EQ(RecordOf(t).day, 51544); // fields read so far stay written
}

// ---------------------------------------------------------------- clocks

TEST(HVLTimeClock, NowFollowsSystemClock)
{
    const auto before = chr::system_clock::now();
    CHVLTime now;
    now.SetToNowUtc();
    const auto after = chr::system_clock::now();
    auto toUnix = [](chr::system_clock::time_point p) {
        return chr::duration<double>(p.time_since_epoch()).count();
    };
    // Unix times of today lie about 2.4e-7 s apart as doubles, so the millisecond on either side
    // easily covers the rounding of the conversions.
    const CHVLTime lo(toUnix(before) - 0.001);
    const CHVLTime hi(toUnix(after) + 0.001);
    EXPECT_TRUE(lo <= now && now <= hi);
    EXPECT_GE(RecordOf(now).seconds, 0.0);
    EXPECT_LT(RecordOf(now).seconds, 86400.0);

    const CHVLTime noon = CHVLTime::TodayNoonUtc();
    EXPECT_EQ(RecordOf(noon).seconds, 43200.0);
    // The clock is read again for this call, so midnight may pass in between and the days may
    // differ by one.
    EXPECT_LE(std::abs(RecordOf(noon).day - RecordOf(now).day), 1);
    const double decimalYear = CHVLTime::CurrentDecimalYear();
    EXPECT_EQ(static_cast<int>(decimalYear), CHVLTime::CurrentYear());
    // The current decimal year is taken at noon of the UTC day, not at the present moment, so it
    // keeps one value all day.
    EXPECT_DOUBLE_EQ(decimalYear, noon.GetDecimalYear());
}

} // namespace
