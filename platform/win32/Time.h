// System clocks, the Windows calendar records and time zones, over the
// POSIX clocks and the system's time-zone database.
//
// The current time zone is the one the TZ environment variable names (the
// system's default zone without it); it is looked up again on every call, so
// a change of TZ takes effect at the next call.
#pragma once

#include "platform/win32/Types.h"

using LPSYSTEMTIME = SYSTEMTIME*;
using LPFILETIME = FILETIME*;
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;

// The current time as UTC and as local wall-clock time, to the millisecond.
void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);

// FILETIME counts 100-nanosecond ticks from 1601-01-01 00:00 UTC.
// SystemTimeToFileTime refuses (FALSE, ERROR_INVALID_PARAMETER) a year outside
// 1601-30827, a month outside 1-12, a day beyond its month, an hour above 23,
// a minute or second above 59 or a millisecond above 999; the day of week is
// not read. FileTimeToSystemTime refuses a tick count of 2^63 or more, and
// fills in the day of week.
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);

// A monotonic counter in 100-nanosecond ticks (frequency 10 MHz), so that
// differences scaled by 100000 stay inside 64 bits for a hundred days.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Milliseconds of the monotonic clock; the 32-bit form wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Suspends the calling thread; 0 gives up the rest of its time slice and
// INFINITE never returns.
void Sleep(DWORD milliseconds);

inline constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;
inline constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
inline constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
inline constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;

// The rule of the current zone in the current year, in the day-in-month form
// (wYear 0; wDay 1-4 the n-th, 5 the last such weekday of the month; the
// time the local clock shows just before the change). Bias = UTC - local
// standard time in minutes, StandardBias 0, DaylightBias the daylight shift
// (-60 for one hour). The names are the zone's abbreviations ("CET", "CEST").
// Returns TIME_ZONE_ID_DAYLIGHT or TIME_ZONE_ID_STANDARD by the current time,
// or TIME_ZONE_ID_UNKNOWN (no daylight date, DaylightDate.wMonth 0) when the
// zone keeps one offset all year.
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION zone);

// Conversions between UTC and a zone's local time. A null zone is the current
// zone and uses the time-zone database for the date in question (historical
// rules included); a given zone applies its own rule for the year of the
// date. Both refuse (FALSE, ERROR_INVALID_PARAMETER) the fields that
// SystemTimeToFileTime refuses and a zone rule with impossible dates.
//
// Local times the clock shows twice or never, as the Windows rule gives them:
// daylight time is in effect from the daylight date (read on the standard
// clock) up to the standard date (read on the daylight clock). So a time in
// the hour repeated in autumn maps to its first, daylight, occurrence, and a
// time in the hour skipped in spring is taken as daylight time, which puts it
// before the change (02:30 on the spring day in Amsterdam gives 00:30 UTC).
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* universalTime,
                                     LPSYSTEMTIME localTime);
BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* zone, const SYSTEMTIME* localTime,
                                     LPSYSTEMTIME universalTime);
