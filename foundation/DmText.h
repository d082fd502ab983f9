// Latitudes and longitudes as whole degrees with decimal minutes and a
// hemisphere letter ("52 30.2580 N"), or as semicolon-separated degrees,
// minutes and seconds ("52;30;15.48N"), and the readers of such texts.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <string>

// "%02d %0W.Dlf %c" (longitude "%03d ..."), W = decimals + 3 (2 for no
// decimals); minutes that round to 60 at the decimals shown carry into the
// degrees. Decimals below 0 count as 0.
CString FormatLatitudeDm(double latitude, int decimals);
CString FormatLongitudeDm(double longitude, int decimals);
// The latitude text, two spaces, the longitude text.
CString FormatLatLonDm(const double& latitude, const double& longitude, int decimals);

// "%2d;%02d;%0W.Dlf%c" with the hemisphere N/S or E/W; seconds that round
// to 60 carry into the minutes and on into the degrees. Decimals below 0
// count as 0.
CString FormatDmsSemicolonText(double angle, int decimals, bool latitude);
namespace Hvl
{
std::string FormatDmsSemicolonText(double angle, int decimals, bool latitude);
}

// Reads "52 30.5 N", "N52 30.5", "52 30,5 S", "-52.5" and the like: degrees,
// or degrees and decimal minutes after a space, with the hemisphere as a
// leading or trailing letter or a "-". False when no number starts the
// text, minutes are 60 or more, the hemisphere is given twice, or the value
// lies outside -90..90 (a longitude outside -180..360 before its sign);
// value is then left alone.
bool ParseLatitudeDm(LPCSTR text, double* value);
bool ParseLongitudeDm(LPCSTR text, double* value);

// Up to three numbers (degrees, minutes, seconds), each from the next digit,
// the sign from the first of "nNeEsSwW+-" in the text; no digit (or a null
// text) gives 0.
double ParseDmsNumbers(LPCSTR text);
double ParseDmsNumbers(const std::string& text);
