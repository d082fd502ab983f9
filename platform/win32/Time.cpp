#include "platform/win32/Time.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "platform/win32/Error.h"

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Milliseconds from 1601-01-01 to 1970-01-01 (134774 days).
constexpr int64_t kFileTimeEpochMs = 11644473600000;
constexpr int64_t kTicksPerMs = 10000;

// Days since 1970-01-01 of a proleptic Gregorian date (era arithmetic, valid
// for every year the records can hold).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

bool IsLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned DaysInMonth(int64_t y, unsigned m)
{
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// 0 Sunday to 6 Saturday; 1970-01-01 was a Thursday.
WORD DayOfWeek(int64_t days)
{
    const int64_t w = (days + 4) % 7;
    return static_cast<WORD>(w < 0 ? w + 7 : w);
}

bool IsValidClock(const SYSTEMTIME& t)
{
    return t.wHour < 24 && t.wMinute < 60 && t.wSecond < 60 && t.wMilliseconds < 1000;
}

bool IsValidSystemTime(const SYSTEMTIME& t)
{
    return t.wYear >= 1601 && t.wYear <= 30827 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
           t.wDay <= DaysInMonth(t.wYear, t.wMonth) && IsValidClock(t);
}

// Milliseconds since 1970-01-01 of valid fields.
int64_t ToUnixMs(const SYSTEMTIME& t)
{
    return DaysFromCivil(t.wYear, t.wMonth, t.wDay) * kMsPerDay + t.wHour * 3600000LL + t.wMinute * 60000LL +
           t.wSecond * 1000LL + t.wMilliseconds;
}

SYSTEMTIME FromUnixMs(int64_t ms)
{
    int64_t days = ms / kMsPerDay;
    int64_t rest = ms % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wDayOfWeek = DayOfWeek(days);
    t.wHour = static_cast<WORD>(rest / 3600000);
    t.wMinute = static_cast<WORD>(rest / 60000 % 60);
    t.wSecond = static_cast<WORD>(rest / 1000 % 60);
    t.wMilliseconds = static_cast<WORD>(rest % 1000);
    return t;
}

int64_t NowUnixMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// --- The current zone, from the time-zone database ---

struct ZoneState {
    long offset; // seconds east of UTC
    bool daylight;
    char name[32];
};

ZoneState ZoneAt(time_t t)
{
    tm local{};
    ZoneState z{0, false, {}};
    if (localtime_r(&t, &local) == nullptr)
        return z;
    z.offset = local.tm_gmtoff;
    z.daylight = local.tm_isdst > 0;
    if (local.tm_zone != nullptr) {
        std::strncpy(z.name, local.tm_zone, sizeof z.name - 1);
    }
    return z;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Local fields of a UTC instant in the current zone.
SYSTEMTIME UtcToLocalByDatabase(int64_t unixMs)
{
    const int64_t seconds = FloorDiv(unixMs, 1000);
    const ZoneState z = ZoneAt(static_cast<time_t>(seconds));
    return FromUnixMs(unixMs + static_cast<int64_t>(z.offset) * 1000);
}

// The UTC instant of local fields in the current zone; see the header for the
// repeated and the skipped hour.
int64_t LocalToUtcByDatabase(int64_t wallMs)
{
    const int64_t wall = FloorDiv(wallMs, 1000);
    const long before = ZoneAt(static_cast<time_t>(wall - 86400)).offset;
    const long after = ZoneAt(static_cast<time_t>(wall + 86400)).offset;
    if (before == after)
        return wallMs - static_cast<int64_t>(before) * 1000;
    const bool beforeFits = ZoneAt(static_cast<time_t>(wall - before)).offset == before;
    // Repeated hour: the first occurrence, on the clock before the change.
    // Skipped hour: the clock after the change, which lands before it.
    const long chosen = beforeFits ? before : after;
    return wallMs - static_cast<int64_t>(chosen) * 1000;
}

// The first second at which the zone differs from its state at t0, searched
// in (t0, t1]; t1 differs from t0.
time_t FindChange(time_t t0, time_t t1)
{
    const ZoneState z0 = ZoneAt(t0);
    while (t1 - t0 > 1) {
        const time_t mid = t0 + (t1 - t0) / 2;
        const ZoneState zm = ZoneAt(mid);
        if (zm.offset == z0.offset && zm.daylight == z0.daylight)
            t0 = mid;
        else
            t1 = mid;
    }
    return t1;
}

// Day-in-month form of a local clock reading (seconds of the local clock
// since 1970): the n-th (5: last) weekday of the month.
SYSTEMTIME DayInMonthForm(int64_t localSeconds)
{
    SYSTEMTIME t = FromUnixMs(localSeconds * 1000);
    const unsigned dim = DaysInMonth(t.wYear, t.wMonth);
    t.wDay = static_cast<WORD>(t.wDay + 7u > dim ? 5 : (t.wDay - 1) / 7 + 1);
    t.wYear = 0;
    t.wMilliseconds = 0;
    return t;
}

void CopyName(WCHAR (&out)[32], const char* name)
{
    size_t i = 0;
    for (; i < 31 && name[i] != 0; ++i)
        out[i] = static_cast<unsigned char>(name[i]);
    for (; i < 32; ++i)
        out[i] = 0;
}

// --- A zone given by its rule ---

bool IsValidRuleDate(const SYSTEMTIME& t)
{
    if (t.wMonth < 1 || t.wMonth > 12 || !IsValidClock(t))
        return false;
    if (t.wYear == 0)
        return t.wDay >= 1 && t.wDay <= 5 && t.wDayOfWeek <= 6;
    return IsValidSystemTime(t);
}

bool HasDaylightRule(const TIME_ZONE_INFORMATION& z)
{
    return z.DaylightDate.wMonth != 0 && z.StandardDate.wMonth != 0;
}

bool IsValidRule(const TIME_ZONE_INFORMATION& z)
{
    return !HasDaylightRule(z) || (IsValidRuleDate(z.DaylightDate) && IsValidRuleDate(z.StandardDate));
}

// The local clock reading (ms since 1970) of a change in a year, or false
// when an absolute date belongs to another year.
bool ChangeInYear(const SYSTEMTIME& rule, int64_t year, int64_t& localMs)
{
    unsigned day;
    if (rule.wYear != 0) {
        if (rule.wYear != year)
            return false;
        day = rule.wDay;
    } else {
        const int64_t first = DaysFromCivil(year, rule.wMonth, 1);
        day = 1 + (rule.wDayOfWeek + 7 - DayOfWeek(first)) % 7 + 7u * (rule.wDay - 1u);
        while (day > DaysInMonth(year, rule.wMonth))
            day -= 7;
    }
    localMs = DaysFromCivil(year, rule.wMonth, day) * kMsPerDay + rule.wHour * 3600000LL +
              rule.wMinute * 60000LL + rule.wSecond * 1000LL + rule.wMilliseconds;
    return true;
}

int64_t YearOf(int64_t ms)
{
    return FromUnixMs(ms).wYear;
}

bool InDaylight(int64_t value, int64_t start, int64_t end)
{
    if (start < end)
        return value >= start && value < end;
    return value >= start || value < end; // southern hemisphere: daylight spans the new year
}

// Bias in minutes (UTC = local + bias) for a UTC instant.
LONG BiasForUtc(const TIME_ZONE_INFORMATION& z, int64_t utcMs)
{
    if (!HasDaylightRule(z))
        return z.Bias;
    const int64_t year = YearOf(utcMs - z.Bias * 60000LL);
    int64_t start, end;
    if (!ChangeInYear(z.DaylightDate, year, start) || !ChangeInYear(z.StandardDate, year, end))
        return z.Bias + z.StandardBias;
    start += (z.Bias + z.StandardBias) * 60000LL;
    end += (z.Bias + z.DaylightBias) * 60000LL;
    return z.Bias + (InDaylight(utcMs, start, end) ? z.DaylightBias : z.StandardBias);
}

LONG BiasForLocal(const TIME_ZONE_INFORMATION& z, int64_t localMs)
{
    if (!HasDaylightRule(z))
        return z.Bias;
    const int64_t year = YearOf(localMs);
    int64_t start, end;
    if (!ChangeInYear(z.DaylightDate, year, start) || !ChangeInYear(z.StandardDate, year, end))
        return z.Bias + z.StandardBias;
    return z.Bias + (InDaylight(localMs, start, end) ? z.DaylightBias : z.StandardBias);
}

} // namespace

void GetSystemTime(LPSYSTEMTIME time)
{
    if (time != nullptr)
        *time = FromUnixMs(NowUnixMs());
}

void GetLocalTime(LPSYSTEMTIME time)
{
    if (time == nullptr)
        return;
    tzset(); // follow a TZ changed since the last call
    *time = UtcToLocalByDatabase(NowUnixMs());
}

void GetSystemTimeAsFileTime(LPFILETIME time)
{
    if (time == nullptr)
        return;
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const uint64_t ticks = static_cast<uint64_t>(static_cast<int64_t>(ts.tv_sec) * 1000 + kFileTimeEpochMs) *
                               kTicksPerMs +
                           static_cast<uint64_t>(ts.tv_nsec / 100);
    time->dwLowDateTime = static_cast<DWORD>(ticks);
    time->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime)
{
    if (systemTime == nullptr || fileTime == nullptr || !IsValidSystemTime(*systemTime)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto ticks = static_cast<uint64_t>(ToUnixMs(*systemTime) + kFileTimeEpochMs) * kTicksPerMs;
    fileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (fileTime == nullptr || systemTime == nullptr || (fileTime->dwHighDateTime & 0x80000000u) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t ticks = (static_cast<uint64_t>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
    *systemTime = FromUnixMs(static_cast<int64_t>(ticks / kTicksPerMs) - kFileTimeEpochMs);
    return TRUE;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (count == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    count->QuadPart = MonotonicNs() / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (frequency == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 10000000;
    return TRUE;
}

DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    return static_cast<ULONGLONG>(MonotonicNs() / 1000000);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    timespec request{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000};
    timespec remaining{};
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone)
{
    if (zone == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    tzset();
    std::memset(zone, 0, sizeof *zone);
    const time_t now = time(nullptr);
    const ZoneState current = ZoneAt(now);

    // Walk the current local year a day at a time and pin each change to the
    // second: the first change into and the first out of daylight time.
    const int64_t year = UtcToLocalByDatabase(static_cast<int64_t>(now) * 1000).wYear;
    const time_t begin = static_cast<time_t>(DaysFromCivil(year, 1, 1) * 86400 - 86400);
    const time_t finish = static_cast<time_t>(DaysFromCivil(year + 1, 1, 1) * 86400 + 86400);
    bool haveStart = false, haveEnd = false;
    time_t daylightStart = 0, standardStart = 0;
    ZoneState standard = current, daylight = current;
    ZoneState previous = ZoneAt(begin);
    for (time_t t = begin; t < finish && !(haveStart && haveEnd); t += 86400) {
        const time_t next = t + 86400;
        const ZoneState z = ZoneAt(next);
        if (z.offset != previous.offset || z.daylight != previous.daylight) {
            const time_t change = FindChange(t, next);
            const ZoneState after = ZoneAt(change);
            const ZoneState before = ZoneAt(change - 1);
            const int64_t changeYear = UtcToLocalByDatabase(static_cast<int64_t>(change) * 1000).wYear;
            if (changeYear == year) {
                if (!before.daylight && after.daylight && !haveStart) {
                    haveStart = true;
                    daylightStart = change;
                    standard = before;
                    daylight = after;
                } else if (before.daylight && !after.daylight && !haveEnd) {
                    haveEnd = true;
                    standardStart = change;
                    standard = after;
                    daylight = before;
                }
            }
        }
        previous = z;
    }

    if (!(haveStart && haveEnd)) {
        zone->Bias = static_cast<LONG>(-current.offset / 60);
        CopyName(zone->StandardName, current.name);
        CopyName(zone->DaylightName, current.name);
        return TIME_ZONE_ID_UNKNOWN;
    }
    zone->Bias = static_cast<LONG>(-standard.offset / 60);
    zone->StandardBias = 0;
    zone->DaylightBias = static_cast<LONG>(-(daylight.offset - standard.offset) / 60);
    CopyName(zone->StandardName, standard.name);
    CopyName(zone->DaylightName, daylight.name);
    // The clock reading just before each change, on the clock then in force.
    zone->DaylightDate = DayInMonthForm(static_cast<int64_t>(daylightStart) + standard.offset);
    zone->StandardDate = DayInMonthForm(static_cast<int64_t>(standardStart) + daylight.offset);
    return current.daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime)
{
    if (universalTime == nullptr || localTime == nullptr || !IsValidSystemTime(*universalTime) ||
        (zone != nullptr && !IsValidRule(*zone))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t utc = ToUnixMs(*universalTime);
    SYSTEMTIME result;
    if (zone == nullptr) {
        tzset();
        result = UtcToLocalByDatabase(utc);
    } else {
        result = FromUnixMs(utc - BiasForUtc(*zone, utc) * 60000LL);
    }
    if (!IsValidSystemTime(result)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localTime = result;
    return TRUE;
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime)
{
    if (localTime == nullptr || universalTime == nullptr || !IsValidSystemTime(*localTime) ||
        (zone != nullptr && !IsValidRule(*zone))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t local = ToUnixMs(*localTime);
    int64_t utc;
    if (zone == nullptr) {
        tzset();
        utc = LocalToUtcByDatabase(local);
    } else {
        utc = local + BiasForLocal(*zone, local) * 60000LL;
    }
    const SYSTEMTIME result = FromUnixMs(utc);
    if (!IsValidSystemTime(result)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *universalTime = result;
    return TRUE;
}
