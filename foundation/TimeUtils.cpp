/*
 * Converts between SYSTEMTIME records, GPS week times and the CHVLTime value, and turns times,
 * durations and Windows error codes into text. SystemTimeToHVLTime and HVLTimeToSystemTime are the
 * hub: the clock readers, the time zone conversions and the locale texts run through one or both,
 * so they work to the millisecond and share two forms of "no time", an all-zero SYSTEMTIME and the
 * record (0, -1.0). Failure is reported by such a value, by 0.0, by an empty text or by "Invalid",
 * not by an error code. Nothing is stored between calls, but results depend on the system clock,
 * time zone and locale.
 */
#include "foundation/TimeUtils.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/string_format.h"
#include "platform/win32/Error.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Time.h"

namespace {

constexpr double kSecondsPerWeek = CHVLTime::SecondsPerWeek;
constexpr double kWeekGuardBand = 900.0;                  // seconds at either end of a GPS week
constexpr double kWeekGuardEnd = kSecondsPerWeek - 900.0; // 603900
// Includes the terminating null; a locale text that does not fit makes the call fail and comes out
// empty.
constexpr int kLocaleTextSize = 260;
constexpr size_t kStrftimeSize = 128;

// The span of days a SYSTEMTIME can carry: its year is a WORD (up to 65535)
// and the calendar conversion holds from 0000-03-01 on.
constexpr int32_t kFirstSystemTimeDay = -678881; // 0000-03-01
constexpr int32_t kLastSystemTimeDay = 23257590; // 65535-12-31
constexpr int kLastSystemTimeYear = 65535;

// Looks at the date alone: a record that holds 10:30 but no year, month or day still counts as
// having no date.
bool IsZeroDate(const SYSTEMTIME& time)
{
    return time.wYear == 0 && time.wMonth == 0 && time.wDay == 0;
}

// An offset of 0 or NaN means the clock needs no shift.
bool HasOffset(double offset)
{
    // NaN needs its own test because NaN != 0.0 is true, and adding it to a time would spoil the
    // whole value.
    return offset != 0.0 && !std::isnan(offset);
}

// ':' keeps the colons, the character 0 removes them, any other replaces them.
void ApplySeparator(std::string& text, char separator)
{
    if (separator == ':') {
        return;
    }
    // "12:34:56" becomes "123456" with the character 0 and "12-34-56" with '-'. A decimal point
    // passes through untouched.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c != ':') {
            out += c;
        } else if (separator != '\0') {
            out += separator;
        }
    }
    text.swap(out);
}

// Failure and an empty locale setting both come back as an empty text, so callers cannot tell them
// apart.
CString DefaultLocaleText(LCTYPE type)
{
    char buffer[kLocaleTextSize];
    if (GetLocaleInfoA(0, type, buffer, kLocaleTextSize) <= 0) {
        return CString();
    }
    return CString(buffer);
}

// Shared by both FormatLocaleDate overloads, which pass either a picture with flags 0 or flags
// with a null picture. With a null picture the flags choose one of the locale's own formats.
CString LocaleDate(const CHVLTime& time, DWORD flags, LPCSTR picture)
{
    if (!time.IsValid()) {
        return CString("Invalid");
    }
    const SYSTEMTIME st = HVLTimeToSystemTime(time);
    char buffer[kLocaleTextSize];
    if (GetDateFormatA(0, flags, &st, picture, buffer, kLocaleTextSize) <= 0) {
        return CString();
    }
    return CString(buffer);
}

CString LocaleTime(const CHVLTime& time, DWORD flags, LPCSTR picture)
{
    if (!time.IsValid()) {
        return CString("Invalid");
    }
    const SYSTEMTIME st = HVLTimeToSystemTime(time);
    char buffer[kLocaleTextSize];
    if (GetTimeFormatA(0, flags, &st, picture, buffer, kLocaleTextSize) <= 0) {
        return CString();
    }
    return CString(buffer);
}

} // namespace

// ---------------------------------------------------------------- SYSTEMTIME

sHVLTime SystemTimeToHVLTime(const SYSTEMTIME& time)
{
    // Without this test DateToMJD would be asked for month 0 of year 0. The negative seconds mark
    // the record as invalid.
    if (IsZeroDate(time)) {
        return sHVLTime(0, -1.0);
    }
    // The time of day becomes seconds since midnight: 01:02:03.500 gives 3600 + 120 + 3 + 0.5 =
    // 3723.5.
    return sHVLTime(CHVLTime::DateToMJD(time.wYear, time.wMonth, time.wDay),
                    3600.0 * time.wHour + 60.0 * time.wMinute + time.wSecond + 0.001 * time.wMilliseconds);
}

SYSTEMTIME HVLTimeToSystemTime(const CHVLTime& time)
{
    SYSTEMTIME st{};
    sHVLTime record;
    time.GetRecord(record);
    if (!time.IsValid() || record.day == 0) {
        return st;
    }
    // A date outside the span gives no time: storing it would wrap the year
    // (or take the date of a day the calendar cannot place) while the day of
    // week still came from the real day, so the record would not read back
    // as the same time. One day of slack below lets the rounding carry in.
    if (record.day < kFirstSystemTimeDay - 1 || record.day > kLastSystemTimeDay) {
        return st;
    }
    // Split rounds to the millisecond and carries into the date, so 23:59:59.9996 comes out as
    // 00:00:00.000 of the next day. All fields must come from this one call to agree with each
    // other.
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.Split(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    // Tested while the year is still an int: after the cast to WORD, year -1 would read as 65535.
    if (year < 0 || year > kLastSystemTimeYear) {
        return st; // the day before the span, or rounded past its last day
    }
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDayOfWeek = static_cast<WORD>(dayOfWeek);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(millisecond);
    return st;
}

sHVLTime LocalTime64ToHVLTime(int64_t time)
{
    const time_t t = static_cast<time_t>(time);
    tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return sHVLTime(0, -1.0);
    }
    SYSTEMTIME st{};
    // The C library counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 mean
    // January 2024. The milliseconds keep their initial 0.
    st.wYear = static_cast<WORD>(local.tm_year + 1900);
    st.wMonth = static_cast<WORD>(local.tm_mon + 1);
    st.wDay = static_cast<WORD>(local.tm_mday);
    st.wHour = static_cast<WORD>(local.tm_hour);
    st.wMinute = static_cast<WORD>(local.tm_min);
    st.wSecond = static_cast<WORD>(local.tm_sec);
    return SystemTimeToHVLTime(st);
}

// A FILETIME counts 100 ns ticks from 1601-01-01, so the difference of two of them, read back as a
// FILETIME, is a date that far after 1601-01-01. Failure to convert either input gives the
// all-zero record.
SYSTEMTIME SystemTimeDifference(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    SYSTEMTIME result{};
    FILETIME fa{};
    FILETIME fb{};
    if (!SystemTimeToFileTime(&a, &fa) || !SystemTimeToFileTime(&b, &fb)) {
        return result;
    }
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined.
    const uint64_t ta = (static_cast<uint64_t>(fa.dwHighDateTime) << 32) | fa.dwLowDateTime;
    const uint64_t tb = (static_cast<uint64_t>(fb.dwHighDateTime) << 32) | fb.dwLowDateTime;
    // The subtraction is unsigned, so an earlier a would wrap to a huge tick count instead of
    // going negative.
    if (ta < tb) {
        return result;
    }
    const uint64_t d = ta - tb;
    // The low half comes first in the structure. Two hours are 72000000000 ticks, stored as low
    // 3280523264 and high 16, and read back as 1601-01-01 02:00.
    FILETIME fd{static_cast<DWORD>(d & 0xFFFFFFFFu), static_cast<DWORD>(d >> 32)};
    // A fresh record is returned so that the all-zero result does not depend on what the failed
    // call left behind.
    if (!FileTimeToSystemTime(&fd, &result)) {
        return SYSTEMTIME{};
    }
    return result;
}

// The record is rebuilt as a whole from the moved time value, so its day of week is set to match
// the new date and whatever it held before is lost.
void SystemTimeDayNear(SYSTEMTIME& time, const SYSTEMTIME& reference)
{
    CHVLTime t(SystemTimeToHVLTime(time));
    const CHVLTime r(SystemTimeToHVLTime(reference));
    t.ResolveDayNear(r);
    time = HVLTimeToSystemTime(t);
}

int SystemTimeDayOfYear(const SYSTEMTIME& time)
{
    return CHVLTime(SystemTimeToHVLTime(time)).GetDayOfYear();
}

double PerformanceCounterSeconds(int64_t start, int64_t end)
{
    LARGE_INTEGER frequency{};
    // The frequency is the divisor below, so a failed or zero reading has to leave here.
    if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) {
        return 0.0;
    }
    // Wide product: a long interval times 100000 would not fit in 64 bits.
    const __int128 elapsed = static_cast<__int128>(end) - start;
    // Integer division does the truncation, toward zero. At 10000000 counts per second, 12345678
    // counts scale to 123456.78, are cut to 123456 and give 1.23456 s. If end lies before start
    // the result is negative.
    const int64_t scaled = static_cast<int64_t>((elapsed * 100000) / frequency.QuadPart);
    return static_cast<double>(scaled) / 100000.0;
}

// ---------------------------------------------------------------- clocks

CHVLTime CHVLTime::NowUtc()
{
    SYSTEMTIME st{};
    GetSystemTime(&st);
    return CHVLTime(SystemTimeToHVLTime(st));
}

// Only the clock fields are handed on, so the caller has to remember that this value is local time
// and not mix it with NowUtc.
CHVLTime CHVLTime::NowLocal()
{
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return CHVLTime(SystemTimeToHVLTime(st));
}

// For callers that need only the number; the record and time value that the other overload fills
// are dropped.
double CHVLTime::CurrentDecimalYearFromSystemTime()
{
    SYSTEMTIME noon{};
    CHVLTime time;
    return CurrentDecimalYearFromSystemTime(noon, time);
}

// The hour is forced to 12:00, so calls made on the same UTC day give the same decimal year, that
// of the middle of the day. The noon record and time value it was computed from are handed back
// through the parameters.
double CHVLTime::CurrentDecimalYearFromSystemTime(SYSTEMTIME& noon, CHVLTime& time)
{
    GetSystemTime(&noon);
    noon.wHour = 12;
    noon.wMinute = 0;
    noon.wSecond = 0;
    noon.wMilliseconds = 0;
    time = CHVLTime(SystemTimeToHVLTime(noon));
    return time.GetDecimalYear();
}

// ---------------------------------------------------------------- time zone

SYSTEMTIME UtcToLocalSystemTime(const SYSTEMTIME& utc)
{
    // The null zone argument selects the machine's active time zone. The call's result is not
    // tested: the zero start is what the caller sees as "no time" when the conversion is refused.
    SYSTEMTIME local{};
    SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
    return local;
}

SYSTEMTIME LocalToUtcSystemTime(const SYSTEMTIME& local)
{
    // When clocks are set back, one local hour occurs twice. The record has no field to say which
    // pass is meant, so a time in that hour does not identify a single UTC instant.
    SYSTEMTIME utc{};
    TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc);
    return utc;
}

// The trip through SYSTEMTIME rounds the value to the millisecond, even where the zone shift is
// zero.
CHVLTime CHVLTime::UtcToLocal(const CHVLTime& time)
{
    // An all-zero record is refused and stays zero: the invalid value.
    return CHVLTime(SystemTimeToHVLTime(UtcToLocalSystemTime(HVLTimeToSystemTime(time))));
}

CHVLTime CHVLTime::LocalToUtc(const CHVLTime& time)
{
    return CHVLTime(SystemTimeToHVLTime(LocalToUtcSystemTime(HVLTimeToSystemTime(time))));
}

double GetUtcOffsetHours()
{
    TIME_ZONE_INFORMATION zone{};
    const DWORD id = GetTimeZoneInformation(&zone);
    if (id == TIME_ZONE_ID_INVALID) {
        return 0.0;
    }
    // Windows defines the bias as the minutes to add to local time to reach UTC, hence the minus
    // sign. With Bias -60 and DaylightBias -60 the result is 120 / 60 = 2.0 hours.
    if (id == TIME_ZONE_ID_DAYLIGHT) {
        return -(zone.Bias + zone.DaylightBias) / 60.0;
    }
    // Outside daylight time Bias alone counts: 300 gives -5.0.
    return -zone.Bias / 60.0;
}

// ---------------------------------------------------------------- GPS

sHVLTime GpsTimeToHVLTime(const sGpsTime& gps, double offset)
{
    // Written as a negated positive test so that NaN seconds are refused too, since a comparison
    // with NaN is false. Week 0 counts as no time.
    if (!(gps.week > 0 && gps.secondsOfWeek >= 0.0)) {
        return sHVLTime(0, -1.0);
    }
    CHVLTime t(gps);
    if (HasOffset(offset)) {
        // The shift is applied to the full time, not to the seconds of the week, so it can cross a
        // week boundary: week 2000 at 5 s with offset 18 becomes week 1999 at 604787 s.
        t -= offset;
    }
    sHVLTime record;
    t.GetRecord(record);
    return record;
}

sGpsTime HVLTimeToGpsTime(const CHVLTime& time, double offset)
{
    sHVLTime record;
    time.GetRecord(record);
    // A time of day without a date has no GPS week. The week 0 returned here is what
    // GpsTimeToHVLTime refuses, so "no time" survives a round trip.
    if (!time.IsValid() || record.day == 0) {
        return sGpsTime(0, 0.0);
    }
    CHVLTime t(time);
    if (HasOffset(offset)) {
        t += offset;
    }
    sGpsTime gps;
    t.GetGpsTime(gps);
    return gps;
}

sGpsTime SystemTimeToGpsTime(const SYSTEMTIME& time, double offset)
{
    if (IsZeroDate(time)) {
        return sGpsTime(0, 0.0);
    }
    return HVLTimeToGpsTime(CHVLTime(SystemTimeToHVLTime(time)), offset);
}

CHVLTime ResolveGpsSecondsOfWeek(const SYSTEMTIME& reference, double secondsOfWeek, bool subtractOffset,
                                 double offset)
{
    // The shift must come before the comparisons below, which set the value against the reference
    // clock's own seconds of the week.
    if (subtractOffset && HasOffset(offset)) {
        secondsOfWeek -= offset;
    }
    CHVLTime t(SystemTimeToHVLTime(reference));
    sGpsTime gps;
    t.GetGpsTime(gps);
    const double referenceSeconds = gps.secondsOfWeek;
    // Goes back to the start of the reference's week; the seconds are added only once the week is
    // settled.
    t.SetGpsTime(gps.week, 0.0);
    // With the reference 100 s into week 2000, a value of 604000 would land almost a week ahead;
    // one week back puts it shortly before the reference. Both must lie in their guard bands,
    // otherwise the reference's week stands.
    if (referenceSeconds < kWeekGuardBand && secondsOfWeek > kWeekGuardEnd) {
        t -= kSecondsPerWeek; // the value belongs to the end of the previous week
    } else if (secondsOfWeek < kWeekGuardBand && referenceSeconds > kWeekGuardEnd) {
        t += kSecondsPerWeek; // it belongs to the start of the next week
    }
    // A value outside the week needs no extra case: 5 s less an offset of 18 is -13, which lands
    // 13 s before the start of the chosen week.
    t += secondsOfWeek;
    return t;
}

// Takes date and hour from the reference and minute, second and milliseconds from time, then moves
// by whole minutes, which leaves the seconds as they were. time must carry a date although that
// date is not used, because HVLTimeToSystemTime gives an all-zero record without one.
void ResolveSecondsInMinute(CHVLTime& time, const CHVLTime& reference)
{
    const SYSTEMTIME own = HVLTimeToSystemTime(time);
    SYSTEMTIME st = HVLTimeToSystemTime(reference);
    st.wMinute = own.wMinute;
    st.wSecond = own.wSecond;
    st.wMilliseconds = own.wMilliseconds;
    time = CHVLTime(SystemTimeToHVLTime(st));
    // Both values share the hour, so about 59 steps are the limit. With the reference at 10:59:50
    // and time at minute 1, second 20, the start is 10:01:20, 3510 s early; 58 steps lead to
    // 10:59:20. The loops stop as soon as the gap is under a minute, so a time 50 s ahead stays
    // there.
    while (time - reference >= 60.0) {
        time -= 60.0;
    }
    while (time - reference <= -60.0) {
        time += 60.0;
    }
}

// ---------------------------------------------------------------- helpers on time values

CHVLTime CHVLTime::Midpoint(const CHVLTime& a, const CHVLTime& b)
{
    if (!a.IsValid() || !b.IsValid()) {
        return CHVLTime();
    }
    // Two times cannot be added, so both are turned into seconds from a common day and averaged.
    // That day has to be the one from which CHVLTime counts when it is built from a plain number
    // of seconds.
    const CHVLTime epoch(sHVLTime(UnixEpochDay, 0.0));
    return CHVLTime(((a - epoch) + (b - epoch)) / 2.0);
}

double CHVLTime::AbsDifference(const CHVLTime& a, const CHVLTime& b)
{
    // The 0.0 for an invalid time looks the same as two equal times; check validity first where
    // that matters.
    if (!a.IsValid() || !b.IsValid()) {
        return 0.0;
    }
    return std::fabs(a - b);
}

// The comparison is strict: 1970-01-01 00:00:00 itself gives false, and Format shows it as
// "Invalid".
bool CHVLTime::IsAfterUnixEpoch(const CHVLTime& time)
{
    return time.IsValid() && time > CHVLTime(sHVLTime(UnixEpochDay, 0.0));
}

int CHVLTime::DaysInMonth(const CHVLTime& time)
{
    sHVLTime record;
    time.GetRecord(record);
    // Day 0 stands for no date, so there is no month to measure.
    return record.day == 0 ? 0 : time.GetDaysInMonth();
}

bool CHVLTime::IsLeapYear(const CHVLTime& time)
{
    if (!time.IsValid()) {
        return false;
    }
    // Day 0 gives year 0 here, which the rule counts as a leap year.
    return IsLeapYear(static_cast<int>(HVLTimeToSystemTime(time).wYear));
}

int GetDayOfYear(const CHVLTime& time)
{
    return time.GetDayOfYear();
}

int GetDaysInYear(const CHVLTime& time)
{
    return time.GetDaysInYear();
}

void GetDateTime(const CHVLTime& time, int& year, int& month, int& day, int& hour, int& minute, double& second)
{
    time.GetDateTime(year, month, day, hour, minute, second);
}

// ---------------------------------------------------------------- texts

CString CHVLTime::Format(const CHVLTime& time, LPCSTR format)
{
    if (!IsAfterUnixEpoch(time)) {
        return CString("Invalid");
    }
    // The fields are UTC and are shown as they are. Passing them through the
    // local calendar (mktime) would move the hour inside a daylight-saving gap
    // and could move the date of a sentence's ddmmyy field.
    const SYSTEMTIME st = HVLTimeToSystemTime(time);
    tm fields{};
    // struct tm counts years from 1900 and months from 0, and strftime expects it that way.
    fields.tm_year = st.wYear - 1900;
    fields.tm_mon = st.wMonth - 1;
    fields.tm_mday = st.wDay;
    fields.tm_hour = st.wHour;
    fields.tm_min = st.wMinute;
    fields.tm_sec = st.wSecond;
    fields.tm_wday = st.wDayOfWeek;
    // Days since 1 January, starting at 0; the difference of two day numbers takes care of leap
    // years. 1 March 2024 gives 31 + 29 = 60.
    fields.tm_yday = DateToMJD(st.wYear, st.wMonth, st.wDay) - DateToMJD(st.wYear, 1, 1);
    fields.tm_isdst = 0;
    // Set by hand because no C library call fills this record; %z and %Z take their text from
    // these two fields.
    fields.tm_gmtoff = 0;
    fields.tm_zone = "UTC";
    char buffer[kStrftimeSize];
    const size_t n = std::strftime(buffer, sizeof buffer, format != nullptr ? format : "", &fields);
    // strftime returns 0 both for an empty result and for one that does not fit the buffer; the
    // buffer's content is unspecified in the second case, so it is not read.
    if (n == 0) {
        return CString();
    }
    return CString(buffer, static_cast<int>(n));
}

CString CHVLTime::FormatTimeOfDay(const CHVLTime& time, int decimals, char separator)
{
    return CString(time.TimeOfDayString(decimals, separator));
}

CString CHVLTime::FormatMjd(const CHVLTime& time, int decimals)
{
    return CString(time.MjdString(decimals));
}

CString CHVLTime::FormatDateTime(const CHVLTime& time, int decimals, char separator)
{
    if (!time.IsValid()) {
        return CString("Invalid");
    }
    int year = 0, month = 0, day = 0;
    if (decimals <= 3) {
        // The time of day is rounded to the millisecond: take the date of the
        // day it rounds into.
        int dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
        // 2024-05-01 23:59:59.9996 gets the date 2024-05-02 here, to go with a time of
        // 00:00:00.000.
        time.Split(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    } else {
        time.GetDate(year, month, day);
    }
    std::string text = Hvl::format("%04d-%02d-%02d ", year, month, day);
    text += time.TimeOfDayString(decimals, separator);
    return CString(text);
}

// Gives digits only, as YYYYMMDDhhmmss or one half of it. The milliseconds from Split are dropped,
// not rounded to the second: 12:00:00.700 gives 120000, while 12:00:00.9996 has already carried
// and gives 120001.
CString CHVLTime::FormatCompact(const CHVLTime& time, bool withDate, bool withTime)
{
    if (!time.IsValid() || (!withDate && !withTime)) {
        return CString("Invalid");
    }
    int year = 0, month = 0, day = 0, dayOfWeek = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
    time.Split(year, month, day, dayOfWeek, hour, minute, second, millisecond);
    if (withDate && withTime) {
        return CString(Hvl::format("%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second));
    }
    if (withDate) {
        return CString(Hvl::format("%04d%02d%02d", year, month, day));
    }
    return CString(Hvl::format("%02d%02d%02d", hour, minute, second));
}

CString CHVLTime::FormatLocaleDate(const CHVLTime& time, LPCSTR picture)
{
    return LocaleDate(time, 0, picture);
}

CString CHVLTime::FormatLocaleTime(const CHVLTime& time, LPCSTR picture)
{
    return LocaleTime(time, 0, picture);
}

// A literal 0 as second argument fits this overload and the picture overload equally well and does
// not compile; pass a DWORD or a typed pointer.
CString CHVLTime::FormatLocaleDate(const CHVLTime& time, DWORD flags)
{
    return LocaleDate(time, flags, nullptr);
}

CString CHVLTime::FormatLocaleTime(const CHVLTime& time, DWORD flags)
{
    return LocaleTime(time, flags, nullptr);
}

CString CHVLTime::FormatLocaleDateTime(const CHVLTime& time, DWORD dateFlags, DWORD timeFlags)
{
    if (!time.IsValid()) {
        // For an invalid time Format returns "Invalid" before it looks at the picture.
        return Format(time, "%x %X");
    }
    CString text;
    // The arguments go through a variadic call, so each text is passed as a plain pointer. The
    // temporaries behind the pointers live until the end of this statement.
    text.Format("%s %s", static_cast<LPCSTR>(FormatLocaleDate(time, dateFlags)),
                static_cast<LPCSTR>(FormatLocaleTime(time, timeFlags)));
    return text;
}

// Shorter fractions are cut, not rounded: 999 ms with two decimals prints .99. Rounding up would
// need a carry into seconds, minutes and perhaps the date.
CString FormatSystemTimeOfDay(const SYSTEMTIME& time, int decimals, char separator)
{
    if (time.wYear == 0) {
        return CString("Invalid");
    }
    const int h = time.wHour;
    const int m = time.wMinute;
    const int s = time.wSecond;
    const int ms = time.wMilliseconds;
    std::string text;
    if (decimals > 3) {
        // The record holds only milliseconds, so the digits after the third are zeros. "hh:mm:ss."
        // takes 9 characters: with 789 ms and 4 decimals the text is cut to 13, as in
        // "12:34:56.7890". More than 6 decimals still give 6.
        text = Hvl::format("%02d:%02d:%02d.%06d", h, m, s, 1000 * ms);
        const size_t keep = 9u + static_cast<size_t>(decimals);
        if (text.size() > keep) {
            text.resize(keep);
        }
    } else if (decimals == 3) {
        text = Hvl::format("%02d:%02d:%02d.%03d", h, m, s, ms);
    } else if (decimals == 2) {
        text = Hvl::format("%02d:%02d:%02d.%02d", h, m, s, ms / 10);
    } else if (decimals == 1) {
        text = Hvl::format("%02d:%02d:%02d.%01d", h, m, s, ms / 100);
    } else {
        text = Hvl::format("%02d:%02d:%02d", h, m, s);
    }
    ApplySeparator(text, separator);
    return CString(text);
}

CString FormatSystemTimeMjd(const SYSTEMTIME& time, int decimals)
{
    if (time.wYear == 0) {
        return CString("Invalid");
    }
    return CHVLTime::FormatMjd(CHVLTime(SystemTimeToHVLTime(time)), decimals);
}

CString FormatSystemTimeDateTime(const SYSTEMTIME& time, int decimals, char separator)
{
    if (time.wYear == 0) {
        return CString("Invalid");
    }
    // The separator is applied to the time alone; the date keeps its hyphens.
    CString text(Hvl::format("%04d-%02d-%02d ", time.wYear, time.wMonth, time.wDay));
    text += FormatSystemTimeOfDay(time, decimals, separator);
    return text;
}

CString FormatDuration(double seconds, bool wholeSeconds)
{
    std::string text;
    if (seconds < 0.0) {
        text = "-";
    }
    double x = std::fabs(seconds);
    if (wholeSeconds) {
        x = std::floor(x + 0.5);
    } else {
        // Round to the tenth shown first, so that 59.96 s carries into the
        // minute instead of printing as "60.0".
        x = std::strtod(Hvl::format("%.1f", x).c_str(), nullptr);
    }
    // Infinity and NaN survive both kinds of rounding above and must stop here, before the casts
    // to int.
    if (!std::isfinite(x)) {
        return CString();
    }
    // Each step prints one field and keeps the remainder: 93784.96 is rounded to 93785.0, which
    // gives 1 day and 7385 s, then 02 and 185 s, then 03 and 5 s, so "1 d 02:03:05.0". The days
    // are printed as a double because a large duration could exceed an int.
    if (x >= 86400.0) {
        text += Hvl::format("%.0f d ", std::floor(x / 86400.0));
        x = std::fmod(x, 86400.0);
    }
    if (x >= 3600.0) {
        text += Hvl::format("%02d:", static_cast<int>(std::floor(x / 3600.0)));
        x = std::fmod(x, 3600.0);
    } else {
        text += "00:";
    }
    if (x >= 60.0) {
        text += Hvl::format("%02d:", static_cast<int>(std::floor(x / 60.0)));
        x = std::fmod(x, 60.0);
    } else {
        text += "00:";
    }
    if (wholeSeconds) {
        text += Hvl::format("%02d", static_cast<int>(std::floor(x + 0.5)));
    } else {
        // The width of 4 counts the point and the decimal, so 5 s prints as "05.0".
        text += Hvl::format("%04.1lf", x);
    }
    return CString(text);
}

CString GetLocaleTimePicture(bool withoutSeconds)
{
    CString picture = DefaultLocaleText(LOCALE_STIMEFORMAT);
    if (!withoutSeconds) {
        return picture;
    }
    const CString separator = DefaultLocaleText(LOCALE_STIME);
    // The first occurrence of separator + "ss", else of separator + "s".
    for (LPCSTR seconds : {"ss", "s"}) {
        // "ss" has to be tried first: the separator with a single "s" also matches the front of
        // ":ss" and would leave an "s" behind. With ":" the picture "h:mm:ss tt" becomes "h:mm
        // tt".
        CString part = separator;
        part += seconds;
        const int at = picture.Find(part);
        if (at >= 0) {
            picture.Delete(at, part.GetLength());
            return picture;
        }
    }
    return CString();
}

CString GetLocaleShortDatePicture()
{
    return DefaultLocaleText(LOCALE_SSHORTDATE);
}

CString GetSystemErrorText(DWORD error, bool stripLineEnd)
{
    if (error == 0) {
        // Has to be read before another system call can replace the thread's last error.
        error = GetLastError();
    }
    LPSTR message = nullptr;
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&message),
                       0, nullptr);
    if (length == 0 || message == nullptr) {
        LocalFree(message);
        return CString("Unknown error");
    }
    // Copies the text, so the system's buffer can be freed at once; both ways out of this function
    // free it.
    CString text(message, static_cast<int>(length));
    LocalFree(message);
    if (stripLineEnd && text.GetLength() >= 2 && text.Right(2).Compare("\r\n") == 0) {
        text = text.Left(text.GetLength() - 2);
    }
    return text;
}
