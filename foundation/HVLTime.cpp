/*
 * Keeps a point in time as a whole day number (m_day, where day 0 is 1858-11-17) and the seconds
 * of that day (m_seconds), and converts it to and from calendar dates, GPS weeks, Unix seconds,
 * decimal years and text. Set stores the seconds it is given without a range check; Normalize, run
 * by AddHours, += and -=, carries whole days out of them into the day number. DateToMJD, MJDToDate
 * and DayBeforeYear hold the calendar arithmetic behind the date setters and getters. An invalid
 * time reads as zeros from the numeric getters, so callers who must tell it from day 0 have to ask
 * IsValid themselves.
 */
#include "foundation/HVLTime.h"

#include "foundation/string_format.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

constexpr double kSecondsPerDay = CHVLTime::SecondsPerDay;

// Truncation towards zero into an int that saturates instead of overflowing,
// so that a stored out-of-range seconds value cannot make the split undefined.
int TruncToInt(double value)
{
    // NaN is the one value unequal to itself; it becomes 0 because converting it to int is
    // undefined.
    if (!(value == value)) {
        return 0;
    }
    constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
    if (value <= lo) {
        return std::numeric_limits<int>::min();
    }
    if (value >= hi) {
        return std::numeric_limits<int>::max();
    }
    return static_cast<int>(value);
}

// Day of week with 0 = Sunday; day 0 (1858-11-17) is a Wednesday.
int DayOfWeek(int64_t dayNumber)
{
    // Adding 3 puts day 0 on 3, Wednesday. C++ keeps the sign of the dividend, so earlier days
    // need the 7 added: day -4 gives -1, which becomes 6, Saturday.
    int64_t r = (dayNumber + 3) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r);
}

} // namespace

// ---------------------------------------------------------------- construction

CHVLTime::CHVLTime(const sGpsTime& gps)
{
    SetGpsTime(gps);
}

CHVLTime::CHVLTime(double unixSeconds)
{
    SetUnixSeconds(unixSeconds);
}

CHVLTime::CHVLTime(const tm& time)
{
    Set(time);
}

CHVLTime::CHVLTime(int year, int month, int day, int hour, int minute, double second)
{
    Set(year, month, day, hour, minute, second);
}

CHVLTime::CHVLTime(int year, double yearFraction, bool meanYear)
{
    SetYearFraction(year, yearFraction, meanYear);
}

// The date stays at day 0, which ResolveDayNear takes as "no date yet" and replaces with the
// reference's day.
CHVLTime::CHVLTime(int hour, int minute, double second) : m_day(0), m_seconds(HmsToSeconds(hour, minute, second)) {}

// Accepts "date time" with a space, ISO text with a T, or a date alone. Boost does the parsing and
// throws on text it cannot read, so a malformed string ends in an exception and not in an invalid
// time.
CHVLTime::CHVLTime(const std::string& text)
{
    using namespace boost::gregorian;
    using namespace boost::posix_time;

    date d;
    time_duration tod(0, 0, 0);
    const auto space = text.find(' ');
    if (space != std::string::npos) {
        d = from_string(text.substr(0, space));
        tod = duration_from_string(text.substr(space + 1));
    } else if (text.size() >= 15 && text.find('T') != std::string::npos) {
        // A dash marks the extended form, 2024-01-31T12:00:00, which is taken apart by hand;
        // from_iso_string reads the compact form.
        if (text.find('-') != std::string::npos) {
            const auto t = text.find('T');
            d = from_string(text.substr(0, t));
            tod = duration_from_string(text.substr(t + 1));
        } else {
            const ptime p = from_iso_string(text);
            d = p.date();
            tod = p.time_of_day();
        }
    } else {
        d = from_string(text);
    }
    const auto ymd = d.year_month_day();
    m_day = DateToMJD(ymd.year, ymd.month, ymd.day);
    m_seconds = static_cast<double>(tod.total_microseconds()) * 1e-6;
}

// Takes both fields as they stand, with no Normalize and no validity test.
CHVLTime& CHVLTime::operator=(const sHVLTime& record)
{
    m_day = record.day;
    m_seconds = record.seconds;
    return *this;
}

// ---------------------------------------------------------------- setting

void CHVLTime::Set(int year, int month, int day, double secondsOfDay)
{
    m_day = DateToMJD(year, month, day);
    m_seconds = secondsOfDay;
}

void CHVLTime::Set(int year, int month, int day, int hour, int minute, double second)
{
    Set(year, month, day, HmsToSeconds(hour, minute, second));
}

void CHVLTime::Set(const tm& time)
{
    Set(time.tm_year + 1900, time.tm_mon + 1, time.tm_mday,
        HmsToSeconds(time.tm_hour, time.tm_min, static_cast<double>(time.tm_sec)));
}

// The day of year counts from 1 and is simply added to the last day of the previous year, so day
// 366 of a common year is 1 January of the next.
void CHVLTime::SetDayOfYear(int year, int dayOfYear, int hour, int minute, double second)
{
    m_day = DayBeforeYear(year) + dayOfYear;
    m_seconds = HmsToSeconds(hour, minute, second);
}

void CHVLTime::SetYearFraction(int year, double fraction, bool meanYear)
{
    const double length = meanYear ? MeanYearDays : (IsLeapYear(year) ? 366.0 : 365.0);
    // The 1.0 turns an elapsed fraction into a day of year that starts at 1. For 2023 and 0.5, v
    // is 365 * 0.5 + 1 = 183.5: day 183, 2 July, with 43200 seconds.
    const double v = length * fraction + 1.0;
    const double d = std::trunc(v);
    m_seconds = (v - d) * kSecondsPerDay;
    m_day = DayBeforeYear(year) + TruncToInt(d);
}

void CHVLTime::SetDecimalYear(double decimalYear)
{
    // The fraction is measured against the real length of the year, 365 or 366 days, as in
    // GetDecimalYear, so the two undo each other up to rounding.
    const double year = std::floor(decimalYear);
    SetYearFraction(TruncToInt(year), decimalYear - year, false);
}

void CHVLTime::SetUnixSeconds(double seconds)
{
    // Rounding down instead of towards zero keeps the remainder from going negative before 1970:
    // -1 second gives k = -1 and so 86399 seconds on 1969-12-31.
    const double k = std::floor(seconds / kSecondsPerDay);
    m_day = TruncToInt(k) + UnixEpochDay;
    m_seconds = seconds - kSecondsPerDay * k;
}

// Counts from day 0 and not from 1970, the inverse of GetTotalSeconds. Rounding down again keeps
// times before day 0 at a non-negative second of the day.
void CHVLTime::SetTotalSeconds(double seconds)
{
    const double k = std::floor(seconds / kSecondsPerDay);
    m_day = TruncToInt(k);
    m_seconds = seconds - kSecondsPerDay * k;
}

void CHVLTime::SetGpsTime(int week, double secondsOfWeek)
{
    // The invalid value taken apart into weeks gives exactly this pair.
    if (week == -6320 && secondsOfWeek == -345601.0) {
        *this = CHVLTime();
        return;
    }
    // Truncation here and fmod below both round towards zero, so day and remainder fit together.
    // Negative seconds of the week leave negative seconds of the day: -10 gives day offset 0 and
    // m_seconds -10, still the right instant but not normalised.
    const int64_t day = 7 * static_cast<int64_t>(week) + TruncToInt(secondsOfWeek / kSecondsPerDay) + GpsEpochDay;
    m_day = static_cast<int32_t>(day);
    m_seconds = std::fmod(secondsOfWeek, kSecondsPerDay);
}

void CHVLTime::SetGpsTime(const sGpsTime& gps)
{
    SetGpsTime(gps.week, gps.secondsOfWeek);
}

int CHVLTime::SetTimeOfDayNear(const CHVLTime& reference, int hour, int minute, double second)
{
    return SetTimeOfDayNear(reference, HmsToSeconds(hour, minute, second));
}

// Places a time of day that came without a date on the day that brings it nearest to the
// reference, and returns the days moved. With a reference at 23:59:50 and 00:00:10 given, the
// first difference is -86380 s, so the day goes up by one and the result is 1.
int CHVLTime::SetTimeOfDayNear(const CHVLTime& reference, double secondsOfDay)
{
    m_day = reference.m_day;
    m_seconds = secondsOfDay;
    return ResolveDayNear(reference);
}

// Moves the day, never the seconds, until the time lies within half a day of the reference;
// exactly half a day apart counts as near enough. It goes one day per step, so the run time grows
// with the distance.
int CHVLTime::ResolveDayNear(const CHVLTime& reference)
{
    if (m_day == 0) {
        m_day = reference.m_day;
    }
    // Taken after day 0 was replaced, so the returned shift counts from the reference's day in
    // that case.
    const int32_t entry = m_day;
    for (;;) {
        const double diff = (static_cast<double>(m_day) - reference.m_day) * kSecondsPerDay +
                            (m_seconds - reference.m_seconds);
        // A non-finite difference can never come within half a day.
        if (!std::isfinite(diff)) {
            break;
        }
        if (diff > HalfDay) {
            --m_day;
        } else if (diff < -HalfDay) {
            ++m_day;
        } else {
            break;
        }
    }
    return m_day - entry;
}

// Finds the week for a time whose week number may be off by whole cycles, keeping its seconds of
// the week, and returns the weeks added. Week 200 against a reference in week 2248 with the same
// seconds climbs 2048 steps and returns 2048.
int CHVLTime::ResolveGpsWeekNear(const sGpsTime& reference)
{
    sGpsTime own;
    GetGpsTime(own);
    int week = own.week;
    for (;;) {
        const double diff = (static_cast<double>(week) - reference.week) * SecondsPerWeek +
                            (own.secondsOfWeek - reference.secondsOfWeek);
        if (!std::isfinite(diff)) {
            break;
        }
        if (diff > HalfWeek) {
            --week;
        } else if (diff < -HalfWeek) {
            ++week;
        } else {
            break;
        }
    }
    // An unchanged week leaves both fields untouched, so the time is not rebuilt from its week and
    // seconds for nothing.
    if (week != own.week) {
        SetGpsTime(week, own.secondsOfWeek);
    }
    return week - own.week;
}

int CHVLTime::ResolveGpsWeekNear(const CHVLTime& reference)
{
    sGpsTime gps;
    reference.GetGpsTime(gps);
    return ResolveGpsWeekNear(gps);
}

void CHVLTime::AddHours(int hours)
{
    if (IsValid() && hours != 0) {
        m_seconds += 3600.0 * hours;
        Normalize();
    }
}

void CHVLTime::TruncateSeconds(int step)
{
    // A step of 0 would make fmod give NaN, so anything below 1 counts as 1.
    step = std::max(step, 1);
    // The grid starts at midnight: 3725.7 with step 60 loses 5.7 and becomes 3720. A step that
    // does not divide the day starts afresh each day.
    m_seconds = m_seconds - std::fmod(m_seconds, static_cast<double>(step));
}

void CHVLTime::SetToNowUtc()
{
    // The clock is read once, so the date and the time of day cannot come from two sides of
    // midnight.
    const auto now = boost::posix_time::microsec_clock::universal_time();
    const auto ymd = now.date().year_month_day();
    const auto tod = now.time_of_day();
    // Counted in seconds: the whole hours and minutes of the day, taken off below to leave the
    // seconds of the minute with their microseconds.
    const int64_t wholeMinutes = static_cast<int64_t>(tod.hours()) * 3600 + static_cast<int64_t>(tod.minutes()) * 60;
    const double rest = static_cast<double>(tod.total_microseconds() - wholeMinutes * 1000000) * 1e-6;
    Set(ymd.year, ymd.month, ymd.day, 3600.0 * tod.hours() + 60.0 * tod.minutes() + rest);
}

// Same steps as SetToNowUtc but with the machine's local clock. No zone is stored, so the result
// must not be mixed with UTC times in differences or comparisons.
void CHVLTime::SetToNowLocal()
{
    const auto now = boost::posix_time::microsec_clock::local_time();
    const auto ymd = now.date().year_month_day();
    const auto tod = now.time_of_day();
    const int64_t wholeMinutes = static_cast<int64_t>(tod.hours()) * 3600 + static_cast<int64_t>(tod.minutes()) * 60;
    const double rest = static_cast<double>(tod.total_microseconds() - wholeMinutes * 1000000) * 1e-6;
    Set(ymd.year, ymd.month, ymd.day, 3600.0 * tod.hours() + 60.0 * tod.minutes() + rest);
}

// ---------------------------------------------------------------- reading

void CHVLTime::GetRecord(sHVLTime& record) const
{
    // An invalid time is recorded as day 0, 0 seconds, and comes back from the record as that
    // value.
    record = IsValid() ? sHVLTime(m_day, m_seconds) : sHVLTime(0, 0.0);
}

void CHVLTime::GetGpsTime(sGpsTime& gps) const
{
    if (!IsValid()) {
        gps = sGpsTime(0, 0.0);
        return;
    }
    const int64_t d = static_cast<int64_t>(m_day) - GpsEpochDay;
    const int64_t week = d / 7; // truncates towards zero, also before 1980
    // Before the GPS epoch the week truncates towards zero and the seconds carry the sign: the day
    // just before it gives week 0 and -86400 plus the seconds of the day. SetGpsTime accepts such
    // a pair and yields the same instant.
    gps = sGpsTime(static_cast<int32_t>(week), static_cast<double>(d - 7 * week) * kSecondsPerDay + m_seconds);
}

double CHVLTime::GetMJD() const
{
    return IsValid() ? m_day + m_seconds / kSecondsPerDay : 0.0;
}

double CHVLTime::GetTotalSeconds() const
{
    return IsValid() ? m_day * kSecondsPerDay + m_seconds : 0.0;
}

double CHVLTime::GetTotalMinutes() const
{
    return IsValid() ? m_day * 1440.0 + m_seconds / 60.0 : 0.0;
}

double CHVLTime::GetTotalHours() const
{
    return IsValid() ? m_day * 24.0 + m_seconds / 3600.0 : 0.0;
}

void CHVLTime::GetDate(int& year, int& month, int& day) const
{
    if (!IsValid()) {
        year = month = day = 0;
        return;
    }
    MJDToDate(m_day, year, month, day);
}

void CHVLTime::GetTimeOfDay(int& hour, int& minute, double& second) const
{
    if (!IsValid()) {
        hour = minute = 0;
        second = 0.0;
        return;
    }
    SecondsToHms(m_seconds, hour, minute, second);
}

void CHVLTime::GetDateTime(int& year, int& month, int& day, int& hour, int& minute, double& second) const
{
    GetDate(year, month, day);
    GetTimeOfDay(hour, minute, second);
}

void CHVLTime::GetDateTime(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute,
                           double& second) const
{
    GetDateTime(year, month, day, hour, minute, second);
    dayOfWeek = IsValid() ? DayOfWeek(m_day) : 0;
}

void CHVLTime::Split(int& year, int& month, int& day, int& dayOfWeek, int& hour, int& minute, int& second,
                     int& millisecond) const
{
    if (!IsValid()) {
        year = month = day = dayOfWeek = hour = minute = second = millisecond = 0;
        return;
    }
    // Rounds to whole milliseconds before splitting, so that a carry runs through every field:
    // 3599.9996 becomes 3600 and splits into 01:00:00.000 instead of a second with 1000
    // milliseconds.
    const double s = std::floor(m_seconds * 1000.0 + 0.5) * 0.001;
    if (s >= kSecondsPerDay) {
        // Rounded into the next day.
        MJDToDate(m_day + 1, year, month, day);
        hour = minute = second = millisecond = 0;
        dayOfWeek = DayOfWeek(static_cast<int64_t>(m_day) + 1);
        return;
    }
    MJDToDate(m_day, year, month, day);
    hour = TruncToInt(s / 3600.0);
    minute = TruncToInt((s - 3600.0 * hour) / 60.0);
    const double r = s - 3600.0 * hour - 60.0 * minute;
    const double whole = std::floor(r);
    second = TruncToInt(whole);
    // The value is already on a millisecond; the 0.5 absorbs the binary error of the subtraction,
    // which truncation could otherwise turn into one millisecond less.
    millisecond = TruncToInt((r - whole) * 1000.0 + 0.5);
    dayOfWeek = DayOfWeek(m_day);
}

// Unlike Split, this never carries into the next second, minute or day, so the result always
// belongs to the stored day; the price is that 0.9999996 reads as 999999 microseconds.
void CHVLTime::SplitTimeOfDay(int& hour, int& minute, int& second, int& microsecond) const
{
    if (!IsValid()) {
        hour = minute = second = microsecond = 0;
        return;
    }
    hour = TruncToInt(m_seconds / 3600.0);
    double r = m_seconds - 3600.0 * hour;
    minute = TruncToInt(r / 60.0);
    r -= 60.0 * minute;
    const double whole = std::floor(r);
    second = TruncToInt(whole);
    // Never round up into the next second: the fraction stops at 0.999999.
    const double f = std::min(r - whole, 0.999999);
    microsecond = TruncToInt(f * 1000000.0 + 0.5);
}

void CHVLTime::GetDate(sHVLDate& date) const
{
    GetDate(date.year, date.month, date.day);
}

void CHVLTime::GetTime(sHVLTimeOfDay& time) const
{
    GetTimeOfDay(time.hours, time.minutes, time.seconds);
}

void CHVLTime::GetDateTime(sHVLDateTime& dateTime) const
{
    GetDateTime(dateTime.year, dateTime.month, dateTime.day, dateTime.hours, dateTime.minutes, dateTime.seconds);
}

void CHVLTime::GetYearFraction(int& year, double& fraction, bool meanYear) const
{
    if (!IsValid()) {
        year = 0;
        fraction = 0.0;
        return;
    }
    int month = 0;
    int day = 0;
    MJDToDate(m_day, year, month, day);
    const double length = meanYear ? MeanYearDays : (IsLeapYear(year) ? 366.0 : 365.0);
    // One is taken off because 1 January at midnight is fraction 0. Noon on 2 July 2023, day 183,
    // gives 182.5 / 365 = 0.5, matching SetYearFraction.
    fraction = (GetDayOfYear() - 1 + m_seconds / kSecondsPerDay) / length;
}

double CHVLTime::GetDecimalYear() const
{
    if (!IsValid()) {
        return 0.0;
    }
    int year = 0;
    double fraction = 0.0;
    GetYearFraction(year, fraction, false);
    return year + fraction;
}

int CHVLTime::GetDayOfYear() const
{
    if (!IsValid()) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    MJDToDate(m_day, year, month, day);
    // DayBeforeYear is 31 December of the previous year, so 1 January gives 1.
    return m_day - DayBeforeYear(year);
}

int CHVLTime::GetDaysInYear() const
{
    if (!IsValid()) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    MJDToDate(m_day, year, month, day);
    return IsLeapYear(year) ? 366 : 365;
}

int CHVLTime::GetDaysInMonth() const
{
    if (!IsValid()) {
        return 0;
    }
    int year = 0;
    int month = 0;
    int day = 0;
    MJDToDate(m_day, year, month, day);
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && IsLeapYear(year)) {
        return 29;
    }
    return lengths[(month - 1) % 12];
}

// Orders by day first and by seconds within the day, without forming a difference. An invalid left
// side gives -999 even when the other is invalid too, so two invalid times do not compare as 0
// here; an invalid right side gives 1.
int CHVLTime::Compare(const CHVLTime& other) const
{
    if (!IsValid()) {
        return -999;
    }
    if (!other.IsValid()) {
        return 1;
    }
    if (m_day != other.m_day) {
        return m_day < other.m_day ? -1 : 1;
    }
    if (m_seconds != other.m_seconds) {
        return m_seconds < other.m_seconds ? -1 : 1;
    }
    return 0;
}

// ---------------------------------------------------------------- calendar

int CHVLTime::DateToMJD(int year, int month, int day)
{
    // Integer division truncates towards zero, as the formula is defined.
    // Wide intermediates keep absurd inputs from overflowing.
    const int64_t y = month < 3 ? static_cast<int64_t>(year) - 1 : year;
    // Years begin in March here, with January and February counted to the year before, so the leap
    // day is the last day of the year and needs no special case.
    const int64_t c = y / 100;
    const int64_t monthTerm = month < 3 ? (153 * static_cast<int64_t>(month) + 1379) / 5
                                        : (153 * static_cast<int64_t>(month) - 457) / 5;
    // The terms are the days of whole centuries, of the years within the century, of the month and
    // of the day. For 1858-11-17 they are 657436 + 21184 + 17 + 245 = 678882, so the result is 0.
    // The day is only added, so 32 January equals 1 February.
    const int64_t mjd = (146097 * c) / 4 + (1461 * (y - 100 * c)) / 4 + day + monthTerm - 678882;
    // Goes through unsigned so that an oversized result wraps to 32 bits.
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(mjd)));
}

// The inverse of DateToMJD, working in quarter days from 1 March of year 0. For day 0, t is
// 2715527, c is 18, r is 85783 and q is 1307; that gives m = 8 and day 17, thus November 1858.
void CHVLTime::MJDToDate(int mjd, int& year, int& month, int& day)
{
    // Unsigned 32-bit arithmetic: valid from day -678881 (0000-03-01) on.
    const uint32_t t = 4u * static_cast<uint32_t>(mjd) + 2715527u;
    const uint32_t c = t / 146097u;
    const uint32_t r = ((t % 146097u) & ~3u) + 3u;
    const uint32_t q = ((r % 1461u) / 4u) * 5u + 2u;
    const uint32_t m = q / 153u;
    day = static_cast<int>((q % 153u) / 5u + 1u);
    uint32_t y = 100u * c + r / 1461u;
    // m counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year.
    if (m > 9u) {
        month = static_cast<int>(m - 9u);
        ++y;
    } else {
        month = static_cast<int>(m + 3u);
    }
    year = static_cast<int>(y);
}

// Gives the day number of 31 December of the year before, so that adding a day of year starting at
// 1 lands on the right date. For 1859 the result is 44, which is 1858-12-31.
int CHVLTime::DayBeforeYear(int year)
{
    const int64_t y = static_cast<int64_t>(year) - 1;
    const int64_t c = y / 100;
    const int64_t mjd = (146097 * c) / 4 + (1461 * (y - 100 * c)) / 4 - 678576;
    return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(mjd)));
}

double CHVLTime::HmsToSeconds(int hour, int minute, double second)
{
    return 3600.0 * hour + 60.0 * minute + second;
}

// The second keeps its fraction and is not rounded: 59.9996 printed with few decimals shows 60.
// Split is the one to use for rounded fields. Negative input gives fields that are zero or
// negative.
void CHVLTime::SecondsToHms(double seconds, int& hour, int& minute, double& second)
{
    hour = TruncToInt(seconds / 3600.0);
    const double r = seconds - 3600.0 * hour;
    minute = TruncToInt(r / 60.0);
    second = r - 60.0 * minute;
}

bool CHVLTime::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

CHVLTime CHVLTime::TodayNoonUtc()
{
    CHVLTime t;
    t.SetToNowUtc();
    // Fixing the time at noon makes the result, and CurrentDecimalYear with it, constant through a
    // UTC day.
    t.m_seconds = HalfDay;
    return t;
}

double CHVLTime::CurrentDecimalYear()
{
    return TodayNoonUtc().GetDecimalYear();
}

int CHVLTime::CurrentYear()
{
    const time_t now = std::time(nullptr);
    tm broken{};
    if (gmtime_r(&now, &broken) != nullptr) {
        return broken.tm_year + 1900;
    }
    return static_cast<int>(std::lround(CurrentDecimalYear()));
}

// ---------------------------------------------------------------- arithmetic

void CHVLTime::Normalize()
{
    // Seconds already in range return before any arithmetic, so a normalised time is not altered
    // by rounding.
    if (m_seconds >= 0.0 && m_seconds < kSecondsPerDay) {
        return;
    }
    // Rounding down makes negative seconds borrow a day: -10 gives k = -1, so the day drops by one
    // and 86390 seconds remain.
    const double k = std::floor(m_seconds / kSecondsPerDay);
    // NaN or a shift beyond the day counter's range stays as it is.
    if (!std::isfinite(k) || std::fabs(k) > 4.0e9) {
        return;
    }
    m_day = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(m_day) + static_cast<int64_t>(k)));
    m_seconds -= kSecondsPerDay * k;
}

double CHVLTime::operator-(const CHVLTime& other) const
{
    // Days and seconds are subtracted separately before they are joined. Two totals of about five
    // thousand million seconds would each be rounded to about a microsecond first, and near times
    // would lose their finer digits.
    return (static_cast<double>(m_day) - other.m_day) * kSecondsPerDay + (m_seconds - other.m_seconds);
}

CHVLTime CHVLTime::operator+(double seconds) const
{
    CHVLTime t(*this);
    t += seconds;
    return t;
}

CHVLTime CHVLTime::operator-(double seconds) const
{
    CHVLTime t(*this);
    t -= seconds;
    return t;
}

CHVLTime CHVLTime::operator+=(double seconds)
{
    m_seconds += seconds;
    Normalize();
    return *this;
}

CHVLTime CHVLTime::operator-=(double seconds)
{
    m_seconds -= seconds;
    Normalize();
    return *this;
}

bool CHVLTime::operator==(const CHVLTime& other) const
{
    // Compares field by field, so one instant split in two ways is unequal: day 5 with 86400
    // seconds is not day 6 with 0, although their difference is 0. Exact equality of the doubles
    // is required as well.
    return m_seconds == other.m_seconds && m_day == other.m_day;
}

bool CHVLTime::operator!=(const CHVLTime& other) const
{
    return !(*this == other);
}

bool CHVLTime::operator<(const CHVLTime& other) const
{
    // The ordering operators go by the difference in seconds, so they also order times whose
    // seconds lie outside the day. They do not ask IsValid, unlike Compare.
    return (*this - other) < 0.0;
}

bool CHVLTime::operator<=(const CHVLTime& other) const
{
    return (*this - other) <= 0.0;
}

bool CHVLTime::operator>(const CHVLTime& other) const
{
    return (*this - other) > 0.0;
}

bool CHVLTime::operator>=(const CHVLTime& other) const
{
    return (*this - other) >= 0.0;
}

// ---------------------------------------------------------------- text

std::string CHVLTime::TimeOfDayString(int decimals, char separator) const
{
    if (!IsValid()) {
        return "Invalid";
    }
    std::string text;
    if (decimals > 3) {
        int hour = 0;
        int minute = 0;
        int second = 0;
        int microsecond = 0;
        SplitTimeOfDay(hour, minute, second, microsecond);
        text = Hvl::format("%02d:%02d:%02d.%06d", hour, minute, second, microsecond);
        // Cut, not rounded: the last digits simply go.
        const size_t keep = 9u + static_cast<size_t>(decimals);
        if (text.size() > keep) {
            text.resize(keep);
        }
    } else {
        int year = 0;
        int month = 0;
        int day = 0;
        int dayOfWeek = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int millisecond = 0;
        // Up to three decimals come from the fields rounded to milliseconds, so 23:59:59.9996
        // prints as 00:00:00.000 here with no sign of the day change, while 4 decimals print
        // 23:59:59.9996.
        Split(year, month, day, dayOfWeek, hour, minute, second, millisecond);
        if (decimals == 3) {
            text = Hvl::format("%02d:%02d:%02d.%03d", hour, minute, second, millisecond);
        } else if (decimals == 2) {
            // Integer division cuts the milliseconds: 129 prints as 12.
            text = Hvl::format("%02d:%02d:%02d.%02d", hour, minute, second, millisecond / 10);
        } else if (decimals == 1) {
            text = Hvl::format("%02d:%02d:%02d.%01d", hour, minute, second, millisecond / 100);
        } else {
            text = Hvl::format("%02d:%02d:%02d", hour, minute, second);
        }
    }
    if (separator == ':') {
        return text;
    }
    // A null separator joins the digits, as in 235959; the decimal point stays in either case.
    if (separator == '\0') {
        text.erase(std::remove(text.begin(), text.end(), ':'), text.end());
    } else {
        std::replace(text.begin(), text.end(), ':', separator);
    }
    return text;
}

std::string CHVLTime::MjdString(int decimals) const
{
    if (!IsValid()) {
        return "Invalid";
    }
    // A negative count would make a malformed conversion; it prints no decimals.
    const std::string format = Hvl::format("%%05d %%05.%dlf", std::max(decimals, 0));
    return Hvl::format(format.c_str(), m_day, m_seconds);
}

boost::posix_time::ptime CHVLTime::ToPtime() const
{
    using namespace boost::posix_time;
    // An invalid time becomes 1970-01-01 00:00, so the text functions built on this one print that
    // date instead of "Invalid".
    const ptime epoch(boost::gregorian::date(1970, 1, 1));
    if (!IsValid()) {
        return epoch;
    }
    // Cuts to whole milliseconds towards zero, so finer digits are missing from every text made
    // through ptime, and times before 1970 move slightly later.
    const double ms = std::trunc(((static_cast<double>(m_day) - UnixEpochDay) * kSecondsPerDay + m_seconds) * 1000.0);
    return epoch + microseconds(static_cast<int64_t>(ms) * 1000);
}

std::string CHVLTime::FormatWithFacet(const std::string& format) const
{
    std::ostringstream out;
    // The locale owns the facet and deletes it.
    out.imbue(std::locale(std::locale::classic(), new boost::posix_time::time_facet(format.c_str())));
    out << ToPtime();
    return out.str();
}

std::string CHVLTime::ToSimpleString() const
{
    return boost::posix_time::to_simple_string(ToPtime());
}

std::string CHVLTime::ToIsoString() const
{
    return boost::posix_time::to_iso_string(ToPtime());
}

std::string CHVLTime::ToIsoExtendedString() const
{
    return boost::posix_time::to_iso_extended_string(ToPtime());
}

std::string CHVLTime::TimeOfDaySimpleString() const
{
    return boost::posix_time::to_simple_string(ToPtime().time_of_day());
}

// ---------------------------------------------------------------- serialisation

void CHVLTime::serialize_to(Hvl::IArchive& archive) const
{
    // The leading 1 is the layout version. Both fields are written raw, so an invalid or
    // unnormalised time is stored as it stands; a changed layout needs another number, since
    // serialize_from accepts just this one.
    archive << static_cast<int32_t>(1) << m_day << m_seconds;
}

void CHVLTime::serialize_from(Hvl::IArchive& archive)
{
    int32_t version = 0;
    archive >> version;
    if (version != 1) {
        archive.raise_error(7, "HvlTime");
    }
    // Must read in the order and with the types that serialize_to writes.
    archive >> m_day >> m_seconds;
}
