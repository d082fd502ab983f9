#pragma once
// Number, duration and distance texts for display, and checks and picking
// apart of number texts.
//
// All texts are 8-bit ANSI. Numbers are printed with the runtime's "C"
// conventions (decimal point "."); only the helpers that say so take the
// separators or digit grouping of the process locale.

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>

// The first character of the user locale's decimal separator; '.' when the
// locale gives none.
char GetDecimalSeparator();

// Kilobytes of a byte count. With automaticUnit: "%.1lf" followed directly by
// "KB", "MB" or "GB" ("1.5MB"). Without: whole kilobytes rounded up, grouped
// as the system locale groups digits, followed by "KB" ("1,465KB").
CString FormatKilobytes(uint32_t bytes, bool automaticUnit);
CString FormatKilobytes(uint64_t bytes, bool automaticUnit);
// "%d bytes" below 1024, else "%.1lf KB", "MB" or "GB".
CString FormatByteSize(double bytes);
// "%.2f B", "KB" (1024 up to 1,048,576 inclusive) or "MB".
CString FormatByteSizeShort(int32_t bytes);

// Text of the duration from one local calendar time to another (year, month,
// day, hour, minute, second are read), "-" in front when to lies before from.
// Styles: 1 "01h02'03\"", 2 "1h 2' 3\"", 3 "1h 2m 3s", 4 "1hr 2min 3sec",
// any other "01:02:03"; days come first when there is at least one ("1 d ").
// A year before 1900 counts as the start of 1970. A year from 1900 to 1969, a
// field out of range (month 1-12, day 1-31, hour 0-23, minute and second
// 0-59) or a time that cannot be converted throws CInvalidArgException*, as
// the framework's time class does. A day beyond the end of its month runs
// into the next month.
CString FormatDurationText(const SYSTEMTIME& from, const SYSTEMTIME& to, int style);

// Decimals that show a value's first significant digit, 0-6 (1 for 0, 0 for
// a value that is not a number).
int AutoDecimals(double value);
// A distance given in nautical miles: unit 0 "NM", 1 "m", 2 "km", 3 metres
// below 0.54 NM and nautical miles from there; any other unit "". Negative
// decimals choose AutoDecimals of the nautical miles.
CString FormatDistanceText(double nauticalMiles, int decimals, int unit);
// The value, one space and the unit text; negative decimals choose
// AutoDecimals of the value.
CString FormatValueWithUnit(double value, int decimals, LPCSTR unit);
// The angle in [0, 360) followed by the degree symbol of the system's
// default language.
CString FormatBearingText(double degrees, int decimals);
// Station text of a value in kilometres: hectometres, "+" or "-", metres
// ("123+45.60" for 12.3456 with 2 decimals).
CString FormatStationText(double value, int decimals);

// After trimming white space: digits, at most one decimal point and at most
// one sign, a sign only in front. A null or empty text is no number.
bool IsNumberText(LPCSTR text);
// After trimming white space: only digits and signs.
bool IsIntegerText(LPCSTR text);
// The first number in a text ("Line 12.5a" gives 12.5, "L-3" gives -3):
// digits and decimal points from the first digit, or from a "-" right before
// it. False when there is none.
bool ExtractFirstNumber(LPCSTR text, double& value);

// Drops trailing zeros behind the decimal separator (the user locale's, else
// "."), and the separator when no decimals remain, keeping at least
// minimumDecimals characters behind it where the text has them.
void TrimTrailingZeros(CString& text, int minimumDecimals);
CString FormatDoubleTrimmed(double value, int minimumDecimals);
CString FormatFloatTrimmed(float value, int minimumDecimals);
// Rounds a number text with a decimal point to that many decimals (through
// single precision); any other text stays as it is.
void RoundNumberText(CString& text, int decimals);
