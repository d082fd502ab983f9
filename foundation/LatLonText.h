// Latitudes and longitudes as text: the split into degrees, minutes and
// seconds with a carry that matches the decimals shown, the fifteen display
// formats (pattern name, edit mask and print format, each for latitude and
// longitude and mostly in a high and a normal precision), formatting,
// reading of typed-in angles, and range checks.
//
// Format index 0-14; an index above 14 selects nothing (empty texts).
#pragma once

#include "foundation/Dms.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>

// The limit that the position readers and writers of the system use: the
// largest single-precision value below 60.
inline constexpr float kDmsSecondsLimit = 59.999996f;

// Splits the angle (degrees) into the record: seconds at or above limit
// (compared in single precision) carry into the minutes, 60 minutes into the
// degrees; degrees are never wrapped. The hemisphere is 'N'/'S' (latitude)
// or 'E'/'W', the first for angle >= 0 (so -0.0 too); NaN counts as negative.
// An angle that no 32-bit degree count can hold (NaN included) leaves the
// record cleared with its hemisphere. Returns the hemisphere letter.
char DegreesToDmsRounded(double angle, bool latitude, sDms* dms, float limit);
// The same split without any carry.
char SplitDegreesToDms(double angle, bool latitude, int32_t* degrees, int32_t* minutes, float* seconds,
                       char* hemisphere);

double DmsToRadians(const sDms& dms);
// ((seconds / 60 + minutes) / 60 + degrees) in radians, negated for the sign
// letters '-', 'S', 'W', 's' and 'w'.
double DmsPartsToRadians(double degrees, double minutes, double seconds, char sign);

CString GetLatLonFormatName(UINT index, bool latitude, bool highPrecision);
CString GetLatLonFormatMask(UINT index, bool latitude, bool highPrecision);
CString GetLatLonFormatString(UINT index, bool latitude, bool highPrecision);

// The record in the format of the index. The form without the latitude flag
// takes the record as a latitude when its hemisphere is 'N' or 'S' (either
// case).
CString FormatDmsText(UINT index, const sDms& dms, bool latitude, bool highPrecision);
CString FormatDmsText(UINT index, const sDms& dms, bool highPrecision);
// The angle (degrees) split with the seconds limit of the format and
// formatted.
CString FormatLatLonText(UINT index, double angle, bool latitude, bool highPrecision);

// Reads a typed-in angle: "d", "d;m.m" or "d;m;s.s" with an optional leading
// "-" and an optional trailing hemisphere letter (S and W negate; a "-" and
// S or W cancel). The text is trimmed and upper-cased in place. False for an
// empty text, a field that does not read completely, a negative part or a
// count of fields other than 1-3; value is then 0.
bool ParseAngleText(CString& text, double* value);
// Clears the record with the hemisphere 'N' (latitude) or 'E', reads the text
// with ParseAngleText and splits the value with kDmsSecondsLimit. False when
// the text does not read or the value is too large to split.
bool ParseLatLonText(CString& text, sDms* dms, bool latitude);

// Lenient free-form reading: up to three numbers (degrees, minutes, seconds),
// each starting at the next digit; the sign from the first of
// "nNeEsSwW+-" in the text. No digit (or a null text) gives 0.
double ParseDmsTextToDegrees(LPCSTR text);
double ParseDmsTextToRadians(LPCSTR text);

// Hemisphere N/n/S/s (E/e/W/w) and a value within -90..90 (-180..180).
bool IsValidLatitude(const sDms& dms);
bool IsValidLongitude(const sDms& dms);
bool IsValidLatitude(double degrees);
bool IsValidLongitude(double degrees);
