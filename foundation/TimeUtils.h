// Time values and the Windows clock records: SYSTEMTIME conversions, GPS week
// helpers, the performance counter, the time texts of the user interface and
// the text of a Windows error code. The members of CHVLTime that read clocks,
// convert time zones or give CString texts live in TimeUtils.cpp too.
#pragma once

#include <cstdint>

#include "foundation/HVLTime.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// SYSTEMTIME <-> time value. A record whose year, month and day are all 0
// means no time; the day of week is not read.
sHVLTime SystemTimeToHVLTime(const SYSTEMTIME& time);
// Rounded to the millisecond; an invalid value or a time of day alone gives an
// all-zero record.
SYSTEMTIME HVLTimeToSystemTime(const CHVLTime& time);
// A C library calendar time, as local time, to whole seconds; a time the C
// library cannot convert gives the invalid record.
sHVLTime LocalTime64ToHVLTime(int64_t time);
// a - b as a date after 1601-01-01 00:00 (one day gives 1601-01-02); a must
// not be earlier than b, else the record is all zero.
SYSTEMTIME SystemTimeDifference(const SYSTEMTIME& a, const SYSTEMTIME& b);
// Moves the time's date so that it lies within 12 hours of the reference.
void SystemTimeDayNear(SYSTEMTIME& time, const SYSTEMTIME& reference);
int SystemTimeDayOfYear(const SYSTEMTIME& time);

// Elapsed seconds between two performance-counter values, truncated to 10
// microseconds.
double PerformanceCounterSeconds(int64_t start, int64_t end);

// The current time zone, with its daylight-saving rule for the date given.
SYSTEMTIME UtcToLocalSystemTime(const SYSTEMTIME& utc);
SYSTEMTIME LocalToUtcSystemTime(const SYSTEMTIME& local);
// Offset of local time from UTC in hours, positive east of Greenwich; 0.0 when
// the zone cannot be read.
double GetUtcOffsetHours();

// GPS helpers. offset: seconds added on the way to GPS time and subtracted on
// the way back; 0.0 or NaN means no shift.
sHVLTime GpsTimeToHVLTime(const sGpsTime& gps, double offset);
sGpsTime HVLTimeToGpsTime(const CHVLTime& time, double offset);
sGpsTime SystemTimeToGpsTime(const SYSTEMTIME& time, double offset);
// Places a seconds-of-week value into the GPS week of the reference clock
// time, taking the previous or next week across the 900-second band at either
// end of the week.
CHVLTime ResolveGpsSecondsOfWeek(const SYSTEMTIME& reference, double secondsOfWeek, bool subtractOffset,
                                 double offset);
// Keeps the seconds and milliseconds of time and puts it within a minute of
// the reference.
void ResolveSecondsInMinute(CHVLTime& time, const CHVLTime& reference);

// The calendar getters of a time value as free functions.
int GetDayOfYear(const CHVLTime& time);
int GetDaysInYear(const CHVLTime& time);
void GetDateTime(const CHVLTime& time, int& year, int& month, int& day, int& hour, int& minute, double& second);

// SYSTEMTIME texts; "Invalid" when the year is 0.
CString FormatSystemTimeOfDay(const SYSTEMTIME& time, int decimals, char separator);
CString FormatSystemTimeMjd(const SYSTEMTIME& time, int decimals);
CString FormatSystemTimeDateTime(const SYSTEMTIME& time, int decimals, char separator);

// "[-][d d ]hh:mm:ss" with whole seconds, else with one decimal ("ss.s").
CString FormatDuration(double seconds, bool wholeSeconds);

// The locale's time picture, optionally without its seconds (an empty text
// when it has none to remove), and its short date picture.
CString GetLocaleTimePicture(bool withoutSeconds);
CString GetLocaleShortDatePicture();

// The system's text for a Windows error code (0: the calling thread's last
// error), optionally without its final CR LF; "Unknown error" when there is
// none.
CString GetSystemErrorText(DWORD error, bool stripLineEnd);
