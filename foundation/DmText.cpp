#include "foundation/DmText.h"

#include "foundation/decimal_scan.h"
#include "foundation/string_format.h"

#include <algorithm>
#include <cmath>

namespace
{

// Whole degrees of an absolute angle; counts beyond 32 bits (and NaN) are
// clamped rather than converted with undefined results.
int WholeDegrees(double absoluteAngle)
{
    const double d = std::floor(absoluteAngle);
    if (!(d >= 0.0))
        return 0;
    if (d >= 2147483646.0)
        return 2147483646;
    return static_cast<int>(d);
}

int FieldWidth(int decimals)
{
    return decimals > 0 ? decimals + 3 : 2;
}

CString FormatDm(double angle, int decimals, bool latitude)
{
    decimals = std::max(decimals, 0);
    const char hemisphere = latitude ? (angle < 0.0 ? 'S' : 'N') : (angle < 0.0 ? 'W' : 'E');
    const double a = std::fabs(angle);
    int degrees = WholeDegrees(a);
    double minutes = std::fmod(a, 1.0) * 60.0;
    // Minutes that would print as 60 belong to the next degree.
    if (minutes >= 60.0 - 0.5 * std::pow(10.0, -decimals)) {
        minutes = 0.0;
        degrees += 1;
    }
    CString text;
    text.Format(latitude ? "%02d %0*.*lf %c" : "%03d %0*.*lf %c", degrees, FieldWidth(decimals), decimals,
                minutes, hemisphere);
    return text;
}

struct SemicolonParts {
    int degrees;
    int minutes;
    double seconds;
    char hemisphere;
    int decimals;
};

SemicolonParts SplitSemicolon(double angle, int decimals, bool latitude)
{
    SemicolonParts p{};
    p.decimals = std::max(decimals, 0);
    p.hemisphere = latitude ? (angle >= 0.0 ? 'N' : 'S') : (angle >= 0.0 ? 'E' : 'W');
    const double a = std::fabs(angle);
    const double d = std::floor(a);
    const double mf = (a - d) * 60.0;
    const double m = std::floor(mf);
    double s = (mf - m) * 60.0;
    p.degrees = WholeDegrees(a);
    p.minutes = std::isfinite(m) ? static_cast<int>(m) : 0;
    if (s >= 60.0 - 0.5 * std::pow(10.0, -p.decimals)) {
        s -= 60.0;
        p.minutes += 1;
    }
    if (p.minutes >= 60) {
        p.minutes -= 60;
        p.degrees += 1;
    }
    // The small negative rest of a carry shows as zero.
    p.seconds = std::fabs(s);
    return p;
}

bool ParseDm(LPCSTR input, double* value, bool latitude)
{
    if (!input)
        return false;
    const char positive = latitude ? 'N' : 'E';
    const char negativeLetter = latitude ? 'S' : 'W';
    CString text(input);
    text.MakeUpper();
    text.Trim();
    bool negative = false;
    if (!text.IsEmpty() && (text[0] == positive || text[0] == negativeLetter)) {
        // A leading hemisphere letter ("N52 30.5"); a second hemisphere, or
        // a sign besides it, leaves the text ambiguous.
        negative = text[0] == negativeLetter;
        text.Delete(0);
        if (text.Find(positive) >= 0 || text.Find(negativeLetter) >= 0 || text.Find('-') >= 0)
            return false;
    } else if (text.Find(negativeLetter, 1) >= 1) {
        text.Remove(negativeLetter);
        negative = true;
    } else if (text.Find('-') >= 0) {
        text.Remove('-');
        negative = true;
    } else if (text.Find(positive, 1) >= 1) {
        text.Remove(positive);
    }
    text.Trim();
    text.Replace(',', '.');

    const std::string s = text.str();
    std::size_t pos = 0;
    double degrees = 0.0;
    if (!Hvl::detail::scan_decimal(s, pos, degrees))
        return false;
    double result = degrees;
    const std::size_t space = s.find(' ');
    if (space != std::string::npos) {
        // Degrees are the number at the start, the minutes that of the rest.
        const std::string rest = Hvl::detail::trimmed(s.substr(space + 1));
        std::size_t restPos = 0;
        double minutes = 0.0;
        if (!Hvl::detail::scan_decimal(rest, restPos, minutes))
            return false;
        if (minutes >= 60.0)
            return false;
        result = degrees + minutes / 60.0;
    }
    if (latitude) {
        if (negative)
            result = -result;
        if (result < -90.0 || result > 90.0)
            return false;
    } else {
        // 0 to 360 degrees east are taken as well.
        if (result < -180.0 || result > 360.0)
            return false;
        if (negative)
            result = -result;
    }
    if (value)
        *value = result;
    return true;
}

} // namespace

CString FormatLatitudeDm(double latitude, int decimals)
{
    return FormatDm(latitude, decimals, true);
}

CString FormatLongitudeDm(double longitude, int decimals)
{
    return FormatDm(longitude, decimals, false);
}

CString FormatLatLonDm(const double& latitude, const double& longitude, int decimals)
{
    return FormatLatitudeDm(latitude, decimals) + "  " + FormatLongitudeDm(longitude, decimals);
}

CString FormatDmsSemicolonText(double angle, int decimals, bool latitude)
{
    const SemicolonParts p = SplitSemicolon(angle, decimals, latitude);
    CString format;
    format.Format("%%2d;%%02d;%%0%d.%dlf%%c", FieldWidth(p.decimals), p.decimals);
    CString text;
    text.Format(format, p.degrees, p.minutes, p.seconds, p.hemisphere);
    return text;
}

namespace Hvl
{

std::string FormatDmsSemicolonText(double angle, int decimals, bool latitude)
{
    const SemicolonParts p = SplitSemicolon(angle, decimals, latitude);
    return format("%2d;%02d;%0*.*lf%c", p.degrees, p.minutes, FieldWidth(p.decimals), p.decimals, p.seconds,
                  p.hemisphere);
}

} // namespace Hvl

bool ParseLatitudeDm(LPCSTR text, double* value)
{
    return ParseDm(text, value, true);
}

bool ParseLongitudeDm(LPCSTR text, double* value)
{
    return ParseDm(text, value, false);
}

double ParseDmsNumbers(const std::string& text)
{
    const std::size_t signAt = text.find_first_of("nNeEsSwW+-");
    bool negative = false;
    if (signAt != std::string::npos) {
        const char c = text[signAt];
        negative = c == '-' || c == 'S' || c == 'W' || c == 's' || c == 'w';
    }
    double numbers[3] = {0.0, 0.0, 0.0};
    std::size_t pos = 0;
    for (double& number : numbers) {
        while (pos < text.size() && !Hvl::detail::is_digit(text[pos]))
            ++pos;
        if (pos >= text.size() || !Hvl::detail::scan_decimal(text, pos, number))
            break;
    }
    const double value = numbers[1] / 60.0 + numbers[0] + numbers[2] / 3600.0;
    return negative ? -value : value;
}

double ParseDmsNumbers(LPCSTR text)
{
    if (!text)
        return 0.0;
    return ParseDmsNumbers(std::string(text));
}
