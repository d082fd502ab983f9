// The suite's PPS time: the UTC time of the current output, and the check
// that completes a date read from a sentence.
//
// On this system no pulse-per-second receiver disciplines a separate clock:
// the PPS time is the system clock in UTC (keep the clock synchronised, for
// example with chrony fed by the PPS pulse, when outputs must carry the pulse
// time).
#pragma once

#include "platform/win32/Types.h"

// What CheckUtcDate may do to the record.
inline constexpr int PPS_DATE_CHECK_ONLY = 0;
// A year of 0 to 99 is taken as two digits and completed to the century that
// puts it nearest to the current UTC year.
inline constexpr int PPS_DATE_COMPLETE_YEAR = 1;

// Fills the record with the current UTC time, to the millisecond, day of week
// included. FALSE (nothing written) for a null record.
BOOL GetPpsTime(SYSTEMTIME* ppsTime);

// Checks year, month and day of the record as a UTC calendar date; with
// PPS_DATE_COMPLETE_YEAR in mode a two-digit year is completed first (see
// CompleteTwoDigitYear). TRUE when the date exists (year 1601 to 30827, month
// 1 to 12, day within its month, leap years included). Only the year may
// change; time fields and day of week stay as they are. FALSE for a null
// record.
BOOL CheckUtcDate(SYSTEMTIME* date, int mode);

// The four-digit year of a two-digit year (0 to 99) that lies within
// referenceYear - 50 to referenceYear + 49; any other year is returned as it
// is. 24 gives 2024 in the reference year 2025, 80 gives 1980.
int CompleteTwoDigitYear(int year, int referenceYear);
