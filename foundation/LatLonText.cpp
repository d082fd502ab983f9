/*
 * Turns angles in degrees into degree, minute and second records and text in one of fifteen
 * layouts, and reads such text back. On the way out, an angle is split into a non-negative record
 * plus a hemisphere letter, a rounding carry suited to the layout is applied, and the record is
 * printed with a format string taken from a table. On the way in, a strict parser accepts
 * semicolon-separated fields and reports failure, while a lenient one collects up to three numbers
 * and reports none. The tables and the family switch share one row index, so they must change
 * together. No state is kept between calls.
 */
#include "foundation/LatLonText.h"

#include "foundation/decimal_scan.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

constexpr double kRadiansPerDegree = 0.017453292519943295;
// Shared row count of the name, mask, format and limit tables, and the bound tested before a row
// is read. Raising it without adding rows still compiles: the text tables would hold null pointers
// and the limits would be 0, which makes every angle carry a minute.
constexpr UINT kFormatCount = 15;

// [latitude 0 / longitude 1][high precision 0 / normal 1]
struct FormatTexts {
    const char* text[2][2];
};

constexpr FormatTexts kNames[kFormatCount] = {
    {{{"dd;mm;ss.sssss H", "dd;mm;ss.sss H"}, {"ddd;mm;ss.sssss H", "ddd;mm;ss.sss H"}}},
    {{{"dd;mm.mmmmmmm H", "dd;mm.mmmmm H"}, {"ddd;mm.mmmmmmm H", "ddd;mm.mmmmm H"}}},
    {{{"+dd.ddddddddd", "+dd.ddddddd"}, {"+ddd.ddddddddd", "+ddd.ddddddd"}}},
    {{{"dddmmss.sssH", "dddmmss.sssH"}, {"dddmmss.sssH", "dddmmss.sssH"}}},
    {{{"dd;mm;ss.s H", "dd;mm;ss.s H"}, {"ddd;mm;ss.s H", "ddd;mm;ss.s H"}}},
    {{{"dd;mm;ss.sssssss H", "dd;mm;ss.sssss H"}, {"ddd;mm;ss.sssssss H", "ddd;mm;ss.sssss H"}}},
    {{{"dd;mm.mmmmmmmmm H", "dd;mm.mmmmmmm H"}, {"ddd;mm.mmmmmmmmm H", "ddd;mm.mmmmmmm H"}}},
    {{{"+dd.ddddddddddd", "+dd.ddddddddd"}, {"+ddd.ddddddddddd", "+ddd.ddddddddd"}}},
    {{{"+dd;mm;ss.sssss", "+dd;mm;ss.sss"}, {"+ddd;mm;ss.sssss", "+ddd;mm;ss.sss"}}},
    {{{"+dd;mm.mmmmmmm", "+dd;mm.mmmmm"}, {"+ddd;mm.mmmmmmm", "+ddd;mm.mmmmm"}}},
    {{{"dd;mm;ss.sssssH", "dd;mm;ss.sssH"}, {"ddd;mm;ss.sssssH", "ddd;mm;ss.sssH"}}},
    {{{"+dd;mm;ss.sssssss", "+dd;mm;ss.sssss"}, {"+ddd;mm;ss.sssssss", "+ddd;mm;ss.sssss"}}},
    {{{"ddmm.mmmmmm,H", "ddmm.mmmmmm,H"}, {"dddmm.mmmmmm,H", "dddmm.mmmmmm,H"}}},
    {{{"dd mm.mmmmH", "dd mm.mmmmH"}, {"ddd mm.mmmmH", "ddd mm.mmmmH"}}},
    {{{"+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"}, {"+r.rrrrrrrrrrrr", "+r.rrrrrrrrrr"}}},
};

// Row for row the same layouts as kNames, with # in each character place. The place of a sign is
// counted too, so "+dd.ddddddd" becomes "###.#######". Layouts ending in a hemisphere letter show
// N in the latitude column and E in the longitude column.
constexpr FormatTexts kMasks[kFormatCount] = {
    {{{"##;##;##.##### N", "##;##;##.### N"}, {"###;##;##.##### E", "###;##;##.### E"}}},
    {{{"##;##.####### N", "##;##.##### N"}, {"###;##.####### E", "###;##.##### E"}}},
    {{{"###.#########", "###.#######"}, {"####.#########", "####.#######"}}},
    {{{"#######.###N", "#######.###N"}, {"#######.###E", "#######.###E"}}},
    {{{"##;##;##.# N", "##;##;##.# N"}, {"###;##;##.# E", "###;##;##.# E"}}},
    {{{"##;##;##.####### N", "##;##;##.##### N"}, {"###;##;##.####### E", "###;##;##.##### E"}}},
    {{{"##;##.######### N", "##;##.####### N"}, {"###;##.######### E", "###;##.####### E"}}},
    {{{"###.###########", "###.#########"}, {"####.###########", "####.#########"}}},
    {{{"###;##;##.#####", "###;##;##.###"}, {"####;##;##.#####", "####;##;##.###"}}},
    {{{"###;##.#######", "###;##.#####"}, {"####;##.#######", "####;##.#####"}}},
    {{{"##;##;##.#####N", "##;##;##.###N"}, {"###;##;##.#####E", "###;##;##.###E"}}},
    {{{"###;##;##.#######", "###;##;##.#####"}, {"####;##;##.#######", "####;##;##.#####"}}},
    {{{"####.######,N", "####.######,N"}, {"#####.######,E", "#####.######,E"}}},
    {{{"## ##.####N", "## ##.####N"}, {"### ##.####E", "### ##.####E"}}},
    {{{"##.############", "##.##########"}, {"##.############", "##.##########"}}},
};

// The printf strings of the same rows. Number and type of the conversions must match the arguments
// that FormatDmsText passes for the row's family, since a mismatch is undefined behaviour. A
// zero-padded width counts the point as well: "%06.3lf" is two digits, the point and three
// decimals, so 5.25 prints as 05.250.
constexpr FormatTexts kFormats[kFormatCount] = {
    {{{"%2d;%02.2d;%08.5lf %1c", "%2d;%02.2d;%06.3lf %1c"},
      {"%3d;%02.2d;%08.5lf %1c", "%3d;%02.2d;%06.3lf %1c"}}},
    {{{"%2d;%010.7lf %1c", "%2d;%08.5lf %1c"}, {"%3d;%010.7lf %1c", "%3d;%08.5lf %1c"}}},
    {{{"%13.9lf", "%11.7lf"}, {"%14.9lf", "%12.7lf"}}},
    {{{"%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c"}, {"%3.3d%2.2d%06.3lf%1c", "%3.3d%2.2d%06.3lf%1c"}}},
    {{{"%2d;%2.2d;%04.1lf %1c", "%2d;%2.2d;%04.1lf %1c"},
      {"%3d;%2.2d;%04.1lf %1c", "%3d;%2.2d;%04.1lf %1c"}}},
    {{{"%2d;%02.2d;%010.7lf %1c", "%2d;%02.2d;%08.5lf %1c"},
      {"%3d;%02.2d;%010.7lf %1c", "%3d;%02.2d;%08.5lf %1c"}}},
    {{{"%2d;%012.9lf %1c", "%2d;%010.7lf %1c"}, {"%3d;%012.9lf %1c", "%3d;%010.7lf %1c"}}},
    {{{"%15.11lf", "%13.9lf"}, {"%16.11lf", "%14.9lf"}}},
    {{{"%+3d;%02.2d;%08.5lf", "%+3d;%02.2d;%06.3lf"}, {"%+4d;%02.2d;%08.5lf", "%+4d;%02.2d;%06.3lf"}}},
    {{{"%+3d;%010.7lf", "%+3d;%08.5lf"}, {"%+4d;%010.7lf", "%+4d;%08.5lf"}}},
    {{{"%02d;%02.2d;%08.5lf%1c", "%02d;%02.2d;%06.3lf%1c"},
      {"%03d;%02.2d;%08.5lf%1c", "%03d;%02.2d;%06.3lf%1c"}}},
    {{{"%+3d;%02.2d;%010.7lf", "%+3d;%02.2d;%08.5lf"}, {"%+4d;%02.2d;%010.7lf", "%+4d;%02.2d;%08.5lf"}}},
    {{{"%2d%09.6lf,%1c", "%2d%09.6lf,%1c"}, {"%3d%09.6lf,%1c", "%3d%09.6lf,%1c"}}},
    {{{"%2d %07.4lf%1c", "%2d %07.4lf%1c"}, {"%3d %07.4lf%1c", "%3d %07.4lf%1c"}}},
    {{{"%15.12lf", "%13.10lf"}, {"%15.12lf", "%13.10lf"}}},
};

// Seconds limit of each format, high and normal precision: 60 seconds less
// half a unit of the last decimal shown. The decimal-degree and radian
// formats show no seconds and never carry.
constexpr float kNoCarry = std::numeric_limits<float>::infinity();
constexpr float kSecondsLimits[kFormatCount][2] = {
    {59.999995f, 59.9995f},     // 0
    {59.999997f, 59.9997f},     // 1
    {kNoCarry, kNoCarry},       // 2
    {59.9995f, 59.9995f},       // 3
    {59.95f, 59.95f},           // 4
    {59.99999995f, 59.999995f}, // 5
    {59.99999997f, 59.999997f}, // 6
    {kNoCarry, kNoCarry},       // 7
    {59.999995f, 59.9995f},     // 8
    {59.999997f, 59.9997f},     // 9
    {59.999995f, 59.9995f},     // 10
    {59.99999995f, 59.999995f}, // 11
    {59.99997f, 59.99997f},     // 12
    {59.997f, 59.997f},         // 13
    {kNoCarry, kNoCarry},       // 14
};

enum class Family { Seconds, DecimalMinutes, DecimalDegrees, SignedSeconds, SignedDecimalMinutes, Radians };

// Groups the rows by the argument list their format string needs. An index without a case counts
// as Seconds, which covers rows 0, 3, 4, 5 and 10; a new row of another kind needs its own case
// here.
Family FamilyOf(UINT index)
{
    switch (index) {
    case 1:
    case 6:
    case 12:
    case 13:
        return Family::DecimalMinutes;
    case 2:
    case 7:
        return Family::DecimalDegrees;
    case 8:
    case 11:
        return Family::SignedSeconds;
    case 9:
        return Family::SignedDecimalMinutes;
    case 14:
        return Family::Radians;
    default:
        return Family::Seconds;
    }
}

// An index past the table gives an empty text, and FormatDmsText relies on that to recognise an
// unknown layout. Both flags select column 0 when true, the order in which the tables are written.
CString Lookup(const FormatTexts* table, UINT index, bool latitude, bool highPrecision)
{
    if (index >= kFormatCount)
        return CString();
    return CString(table[index].text[latitude ? 0 : 1][highPrecision ? 0 : 1]);
}

bool IsSouthOrWest(char hemisphere)
{
    return hemisphere == 'S' || hemisphere == 's' || hemisphere == 'W' || hemisphere == 'w';
}

char HemisphereOf(double angle, bool latitude)
{
    // Zero, negative zero included, counts as north or east. NaN fails the comparison and comes
    // out as south or west.
    const bool nonNegative = angle >= 0.0;
    if (latitude)
        return nonNegative ? 'N' : 'S';
    return nonNegative ? 'E' : 'W';
}

// Degree counts the record can hold with room for a carry.
bool FitsDegrees(double absoluteAngle)
{
    // The largest whole degree let through is 2147483646, so a carry of one still fits in int32_t.
    // Infinity and NaN fail the test too, which keeps them away from the integer casts.
    return absoluteAngle < 2147483647.0;
}

// A whole-number field: one optional sign and digits, nothing else.
bool ReadWholeField(const std::string& field, double* value)
{
    std::size_t pos = 0;
    long long v = 0;
    // The scan has to end exactly at the end of the field, so "12.5" or "12x" is refused instead
    // of being read as 12.
    if (!Hvl::detail::scan_integer(field, pos, v) || pos != field.size())
        return false;
    *value = static_cast<double>(v);
    return true;
}

bool ReadDecimalField(const std::string& field, double* value)
{
    std::size_t pos = 0;
    double v = 0.0;
    if (!Hvl::detail::scan_decimal(field, pos, v) || pos != field.size())
        return false;
    *value = v;
    return true;
}

// The fields of "a;b;c" with empty ones kept, each trimmed.
std::vector<std::string> SplitFields(const std::string& text)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', start);
        // At the last field semicolon is npos and the count becomes huge, which substr cuts to the
        // end of the text. Keeping empty fields preserves positions: "12;;5" has three fields, so
        // the 5 cannot slip into the minutes.
        fields.push_back(Hvl::detail::trimmed(text.substr(start, semicolon - start)));
        if (semicolon == std::string::npos)
            break;
        start = semicolon + 1;
    }
    return fields;
}

} // namespace

// Splits the magnitude and puts the sign into the letter alone: -12.53125 as a latitude gives 12
// degrees, 31 minutes (0.53125 * 60 = 31.875), 52.5 seconds and 'S'. An angle too large for the
// degree count, or not finite, gives zeros with the letter still set. Each output pointer may be
// null.
char SplitDegreesToDms(double angle, bool latitude, int32_t* degrees, int32_t* minutes, float* seconds,
                       char* hemisphere)
{
    const char letter = HemisphereOf(angle, latitude);
    int32_t d = 0, m = 0;
    float s = 0.0f;
    const double a = std::fabs(angle);
    if (FitsDegrees(a)) {
        const double whole = std::floor(a);
        const double mf = (a - whole) * 60.0;
        const double wholeMinutes = std::floor(mf);
        d = static_cast<int32_t>(whole);
        m = static_cast<int32_t>(wholeMinutes);
        s = static_cast<float>((mf - wholeMinutes) * 60.0);
    }
    if (degrees)
        *degrees = d;
    if (minutes)
        *minutes = m;
    if (seconds)
        *seconds = s;
    if (hemisphere)
        *hemisphere = letter;
    return letter;
}

char DegreesToDmsRounded(double angle, bool latitude, sDms* dms, float limit)
{
    sDms record;
    SplitDegreesToDms(angle, latitude, &record.degrees, &record.minutes, &record.seconds, &record.hemisphere);
    // Carries before printing, because printf would otherwise round the seconds up to 60. With
    // limit 59.9995, 10.9999999 splits into 10, 59 and about 59.99964; the seconds become 0, the
    // minutes 60, and the next test turns that into 11, 0, 0. The seconds test must come first,
    // since it can produce the 60 minutes.
    if (record.seconds >= limit) {
        record.minutes += 1;
        record.seconds = 0.0f;
    }
    if (record.minutes >= 60) {
        record.minutes = 0;
        record.degrees += 1;
    }
    if (dms)
        *dms = record;
    return record.hemisphere;
}

double DmsToRadians(const sDms& dms)
{
    return DmsToDegrees(dms) * kRadiansPerDegree;
}

// Takes magnitudes, with the direction in sign: '-', S or W in either case negates the sum, and
// any other character leaves it as it is. Degrees of -12 with 30 minutes would add up to -11.5,
// not -12.5.
double DmsPartsToRadians(double degrees, double minutes, double seconds, char sign)
{
    const double value = ((seconds / 60.0 + minutes) / 60.0 + degrees) * kRadiansPerDegree;
    return (sign == '-' || IsSouthOrWest(sign)) ? -value : value;
}

CString GetLatLonFormatName(UINT index, bool latitude, bool highPrecision)
{
    return Lookup(kNames, index, latitude, highPrecision);
}

CString GetLatLonFormatMask(UINT index, bool latitude, bool highPrecision)
{
    return Lookup(kMasks, index, latitude, highPrecision);
}

CString GetLatLonFormatString(UINT index, bool latitude, bool highPrecision)
{
    return Lookup(kFormats, index, latitude, highPrecision);
}

// Prints the record as given, without any carry; FormatLatLonText does the rounding beforehand. An
// unknown index gives an empty text.
CString FormatDmsText(UINT index, const sDms& dms, bool latitude, bool highPrecision)
{
    const CString format = GetLatLonFormatString(index, latitude, highPrecision);
    if (format.IsEmpty())
        return CString();
    const double seconds = dms.seconds;
    // Layouts without a seconds field fold the seconds into the minutes: 34 minutes and 30 seconds
    // print as 34.5.
    const double decimalMinutes = dms.minutes + seconds / 60.0;
    CString text;
    switch (FamilyOf(index)) {
    case Family::Seconds:
        text.Format(format, dms.degrees, dms.minutes, seconds, dms.hemisphere);
        break;
    case Family::DecimalMinutes:
        text.Format(format, dms.degrees, decimalMinutes, dms.hemisphere);
        break;
    case Family::DecimalDegrees:
        text.Format(format, DmsToDegrees(dms));
        break;
    case Family::SignedSeconds:
        text.Format(format, dms.degrees, dms.minutes, seconds);
        break;
    case Family::SignedDecimalMinutes:
        text.Format(format, dms.degrees, decimalMinutes);
        break;
    case Family::Radians: {
        double radians = (dms.degrees + dms.minutes / 60.0 + seconds / 3600.0) * kRadiansPerDegree;
        if (IsSouthOrWest(dms.hemisphere))
            radians = -radians;
        text.Format(format, radians);
        break;
    }
    }
    // The degrees of the record are never negative: the sign of a southern
    // or western angle goes into the "+" slot, so that it shows below one
    // degree as well.
    const Family family = FamilyOf(index);
    // The format strings of these families emit a single plus, the one forced by "%+", so
    // replacing the character touches nothing else. Half a degree south in row 8 turns from "
    // +0;30;00.000" into " -0;30;00.000".
    if ((family == Family::SignedSeconds || family == Family::SignedDecimalMinutes) &&
        IsSouthOrWest(dms.hemisphere))
        text.Replace('+', '-');
    return text;
}

CString FormatDmsText(UINT index, const sDms& dms, bool highPrecision)
{
    // The axis follows from the letter: N or S in either case selects the latitude column, and any
    // other character counts as longitude.
    const bool latitude =
        dms.hemisphere == 'N' || dms.hemisphere == 'n' || dms.hemisphere == 'S' || dms.hemisphere == 's';
    return FormatDmsText(index, dms, latitude, highPrecision);
}

// Checks the index itself because it also selects the limit row. Limit and format string must be
// taken with the same index and precision, or the carry would not fit the decimals printed.
CString FormatLatLonText(UINT index, double angle, bool latitude, bool highPrecision)
{
    if (index >= kFormatCount)
        return CString();
    sDms dms;
    DegreesToDmsRounded(angle, latitude, &dms, kSecondsLimits[index][highPrecision ? 0 : 1]);
    return FormatDmsText(index, dms, latitude, highPrecision);
}

// Reads "d", "d;m" or "d;m;s" with an optional leading minus and an optional trailing N, S, E or
// W. The caller's text is changed, trimmed and put in upper case, even when parsing fails; the
// value is then 0. No range is tested here; that is left to IsValidLatitude and IsValidLongitude.
bool ParseAngleText(CString& text, double* value)
{
    double result = 0.0;
    if (value)
        *value = 0.0;
    text.Trim();
    text.MakeUpper();
    std::string rest = text.str();
    if (rest.empty())
        return false;
    bool negative = false;
    if (rest.front() == '-') {
        negative = true;
        rest.erase(0, 1);
    }
    if (!rest.empty()) {
        const char last = rest.back();
        if (last == 'N' || last == 'S' || last == 'E' || last == 'W') {
            rest.pop_back();
            // S or W flips the sign instead of setting it, so "-12;30 S" is read as +12.5.
            if (last == 'S' || last == 'W')
                negative = !negative;
        }
    }
    const std::vector<std::string> fields = SplitFields(rest);
    double degrees = 0.0, minutes = 0.0, seconds = 0.0;
    // Fields before the last must be whole numbers, so a fraction may stand in the last field
    // alone: "12;30.5" is accepted, "12.5;30" is not.
    switch (fields.size()) {
    case 1:
        if (!ReadDecimalField(fields[0], &degrees))
            return false;
        break;
    case 2:
        if (!ReadWholeField(fields[0], &degrees) || !ReadDecimalField(fields[1], &minutes))
            return false;
        break;
    case 3:
        if (!ReadWholeField(fields[0], &degrees) || !ReadWholeField(fields[1], &minutes) ||
            !ReadDecimalField(fields[2], &seconds))
            return false;
        break;
    default:
        return false;
    }
    // The leading minus has already been removed, so a negative number here is a second sign or a
    // sign inside the text, as in "--5" or "12;-30".
    if (degrees < 0.0 || minutes < 0.0 || seconds < 0.0)
        return false;
    result = degrees + minutes / 60.0 + seconds / 3600.0;
    if (negative)
        result = -result;
    if (value)
        *value = result;
    return true;
}

// The record is preset to the positive hemisphere of the axis, so a caller that ignores a false
// result still finds a defined record. On success the letter is derived again from the sign of the
// parsed value.
bool ParseLatLonText(CString& text, sDms* dms, bool latitude)
{
    sDms record;
    record.hemisphere = latitude ? 'N' : 'E';
    if (dms)
        *dms = record;
    double value = 0.0;
    if (!ParseAngleText(text, &value))
        return false;
    // A value beyond any degree count cannot be split: not a position.
    if (!FitsDegrees(std::fabs(value)))
        return false;
    DegreesToDmsRounded(value, latitude, dms, kDmsSecondsLimit);
    return true;
}

// Lenient counterpart of ParseAngleText: anything between the numbers is skipped, missing parts
// stay 0, and a null text or one without digits gives 0, which cannot be told from a real zero
// angle.
double ParseDmsTextToDegrees(LPCSTR text)
{
    if (!text)
        return 0.0;
    const std::string s(text);
    // The first of these characters anywhere in the text decides the sign, and later ones are
    // ignored. So "-12;30 S" gives -12.5 here, while ParseAngleText lets the two signs cancel.
    const std::size_t signAt = s.find_first_of("nNeEsSwW+-");
    const bool negative = signAt != std::string::npos && (s[signAt] == '-' || IsSouthOrWest(s[signAt]));
    double parts[3] = {0.0, 0.0, 0.0};
    std::size_t pos = 0;
    for (double& part : parts) {
        // Skipping to a digit also passes over signs, so the parts are read as magnitudes and the
        // sign is applied once, at the end.
        while (pos < s.size() && !Hvl::detail::is_digit(s[pos]))
            ++pos;
        if (pos >= s.size() || !Hvl::detail::scan_decimal(s, pos, part))
            break;
    }
    const double value = (parts[2] / 60.0 + parts[1]) / 60.0 + parts[0];
    return negative ? -value : value;
}

double ParseDmsTextToRadians(LPCSTR text)
{
    return ParseDmsTextToDegrees(text) * kRadiansPerDegree;
}

// The letter has to belong to the axis before the value is tested, so a record marked E or W fails
// even if its degrees would fit.
bool IsValidLatitude(const sDms& dms)
{
    const char h = dms.hemisphere;
    if (h != 'N' && h != 'n' && h != 'S' && h != 's')
        return false;
    return IsValidLatitude(DmsToDegrees(dms));
}

bool IsValidLongitude(const sDms& dms)
{
    const char h = dms.hemisphere;
    if (h != 'E' && h != 'e' && h != 'W' && h != 'w')
        return false;
    return IsValidLongitude(DmsToDegrees(dms));
}

// Both poles are included. NaN fails the comparisons and is therefore not valid.
bool IsValidLatitude(double degrees)
{
    return degrees >= -90.0 && degrees <= 90.0;
}

// Both -180 and 180 are accepted, although they name the same meridian; nothing is wrapped, so 181
// is invalid.
bool IsValidLongitude(double degrees)
{
    return degrees >= -180.0 && degrees <= 180.0;
}
