// Dates and clock times as text and back: locale date texts with a locale or
// fixed clock time, the clock time of now, ISO 8601 date-time texts with a
// whole-hour UTC offset, and lenient readers of typed-in dates and clock
// times into SYSTEMTIME or CHVLTime. Texts are 8-bit (cp1252); dates take
// the short date form of the process locale, clock times "HH:mm:ss".
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Short date, and with withTime a space and the clock time; a null time or
// one without year, month and day gives "00:00:00".
CString FormatDateTimeText(const SYSTEMTIME* time, bool withTime);
// Short date, and a space and the clock time with decimals 0-3 (other
// decimals write no clock time after the space).
CString FormatDateClockText(const SYSTEMTIME& time, int decimals, bool withTime);
// Clock time, and with withDate a space and the short date; a null time or
// midnight gives "00:00:00" without a date.
CString FormatTimeDateText(const SYSTEMTIME* time, bool withDate);
CString FormatClockDateText(const SYSTEMTIME& time, int decimals, bool withDate);

// "hh:mm:ss" of now (UTC or local) with up to three decimals.
CString GetClockTimeText(bool utc, int decimals);
// The short date of today.
CString GetDateText(bool utc);

// part 0 "2020-10-05T12:30:45.123+01:00", 1 the date alone, 2 the time
// alone; any other part gives "".
CString FormatIsoDateTime(const SYSTEMTIME& time, int part, int offsetHours);
// Reads a date-time, a date ("yyyy-mm-dd") or a time ("hh:mm:ss" with an
// optional fraction and offset) into the fields the text carries; the other
// fields keep their values and the day of week becomes 0. The fraction is
// read to the millisecond. offsetHours, when given, receives an offset the
// text carries. False for a text of no such form.
bool ParseIsoDateTime(LPCSTR text, SYSTEMTIME& time, double* offsetHours = nullptr);
// "h:mm[:ss[.f]]": hours, minutes, seconds and the fraction digits as a
// number. False when no ":" follows at least one character.
bool ParseClockText(LPCSTR text, int& hours, int& minutes, int& seconds, int& fraction);

// Dates of up to three numbers in the order of the name, or one run of 6
// ("yymmdd" in that order) or 8 digits (a four-digit year), or a four-digit
// year alone. Years of 99 or less get 2000 added. The rest of the record is
// zero; a text without digits gives an all-zero record.
SYSTEMTIME ParseDateTextYmd(LPCSTR text);
SYSTEMTIME ParseDateTextDmy(LPCSTR text);
SYSTEMTIME ParseDateTextMdy(LPCSTR text);
// Clock times "h:m:s.f" or compact "hmm", "hhmm", "hmmss", "hhmmss",
// "hhmmss.ff"; the clock fields of the record.
SYSTEMTIME ParseTimeText(LPCSTR text);
double ParseTimeOfDaySeconds(LPCSTR text);
// "year.month.day[.second]"; fewer than three fields give a zero record.
SYSTEMTIME ParseDottedDate(LPCSTR text);

// Empty texts give the invalid time value.
CHVLTime ParseDateTextToTime(LPCSTR text);
CHVLTime ParseTimeTextToTime(LPCSTR text);
double ParseTimeTextToSeconds(LPCSTR text);

// Day 1-31, month 1-12, year 1980 or later.
bool IsValidDate(const sHVLDate& date);
