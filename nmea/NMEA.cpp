/*
 * Writes the number, angle, height, time and date fields of NMEA sentences as text. AppendFixed
 * and AppendZeroPadded produce the digits; AppendNumberField adds the rules for non-finite values
 * and negative zeros, and the course, dilution and height fields go through it or repeat its
 * steps. Angles and times are split first, then carried where rounding would print 60, and only
 * then written at fixed widths. Everything works from its arguments alone, and times are carried
 * in a copy, so the caller's record stays unchanged.
 */
#include "nmea/NMEA.h"

#include "foundation/HVLTime.h"
#include "foundation/LatLonText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

void AppendRepeated(CString& text, char c, int count)
{
    for (int i = 0; i < count; ++i)
        text += c;
}

// printf's zero padding of a number's digits to the width: the sign first.
void AppendSignZeroPadded(CString& text, const char* digits, int length, int width)
{
    // The sign counts towards the width: "-5" at width 4 becomes "-005".
    const int sign = digits[0] == '-' ? 1 : 0;
    if (sign)
        text += '-';
    if (width > length)
        AppendRepeated(text, '0', width - length);
    text.Append(digits + sign, length - sign);
}

} // namespace

void AppendFixed(CString& text, double value, int decimals, int width)
{
    if (decimals < 0)
        decimals = 6;
    // Room for the longest fixed form of a double with up to 64 decimals;
    // more is printf's job. The fixed form of std::to_chars is defined as
    // printf's in the "C" locale, exact digits and rounding included.
    char digits[400];
    // A sign, 309 whole digits, the point and 64 decimals make 375 characters, so the buffer holds
    // any double within this limit.
    if (decimals <= 64 && width < 400) {
        const std::to_chars_result r =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
        if (r.ec == std::errc()) {
            const int length = static_cast<int>(r.ptr - digits);
            if (length >= width) {
                text.Append(digits, length);
            } else if (!std::isfinite(value)) {
                AppendRepeated(text, ' ', width - length);
                text.Append(digits, length);
            } else {
                AppendSignZeroPadded(text, digits, length, width);
            }
            return;
        }
    }
    text.AppendFormat("%0*.*f", width, decimals, value);
}

void AppendZeroPadded(CString& text, int value, int width)
{
    // The longest 32-bit int, "-2147483648", has 11 characters, so the conversion cannot run out
    // of room and its error code is not tested.
    char digits[16];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    AppendSignZeroPadded(text, digits, static_cast<int>(r.ptr - digits), width);
}

namespace {

// A fixed form that shows only zeros ("-0.00", "-0000.000") loses its sign:
// a zero in a sentence is neither north nor south of anything. Zero padding
// takes the sign's place, so the width stays.
void DropSignOfZero(CString& number, int width)
{
    if (number.GetLength() == 0 || number[0] != '-')
        return;
    for (int i = 1; i < number.GetLength(); ++i)
        if (number[i] != '0' && number[i] != '.')
            return;
    // At width 9 "-0000.000" becomes "00000.000", while at width 0 "-0.00" becomes "0.00". These
    // are the texts a positive zero would give.
    if (width >= number.GetLength())
        number.SetAt(0, '0');
    else
        number.Delete(0);
}

} // namespace

void AppendNumberField(CString& text, double value, int decimals, int width)
{
    if (!std::isfinite(value))
        return;
    // Built apart from text because the sign test looks at the first character, which in text may
    // belong to an earlier field.
    CString number;
    AppendFixed(number, value, decimals, width);
    DropSignOfZero(number, width);
    text += number;
}

bool IsNmeaValueAvailable(double value)
{
    return std::isfinite(value) && value > -999.0;
}

void AppendAvailableField(CString& text, double value, int decimals, int width)
{
    if (IsNmeaValueAvailable(value))
        AppendNumberField(text, value, decimals, width);
}

void AppendTurnField(CString& text, double value, double turn, int decimals)
{
    // The negated comparison also turns away a NaN turn.
    if (!std::isfinite(value) || !(turn > 0.0))
        return;
    // fmod keeps the sign of the value: -1.5 stays -1.5 and needs one turn added to become 358.5.
    double inTurn = std::fmod(value, turn);
    if (inTurn < 0.0)
        inTurn += turn;
    // Rounded as printed: 359.96 and a tiny negative remainder print as
    // 360.0, which is north again.
    CString number;
    AppendFixed(number, inTurn, decimals);
    // The printed digits are read back because only they show whether rounding reached the full
    // turn; inTurn itself is still below it.
    if (std::strtod(number.GetString(), nullptr) >= turn) {
        number.Empty();
        AppendFixed(number, 0.0, decimals);
    }
    // A value of -0.0 or -360.0 leaves a negative zero, which the test for a negative remainder
    // does not catch.
    DropSignOfZero(number, 0);
    text += number;
}

void AppendDegreesField(CString& text, double degrees, int decimals)
{
    // Must come before the reduction to one turn, which would make the mark -999.0 a plausible
    // course of 81.0.
    if (IsNmeaValueAvailable(degrees))
        AppendTurnField(text, degrees, 360.0, decimals);
}

void AppendDilutionField(CString& text, float dilution, float best)
{
    if (!IsNmeaValueAvailable(dilution) || (dilution < 0.0f && !(best > 0.0f)))
        return;
    // With best 1.0, a dilution of 0.7 is written as 1.0 and one of 1200 as 999.0.
    const float written = dilution < best ? best : (dilution > 999.0f ? 999.0f : dilution);
    AppendNumberField(text, static_cast<double>(written), 1);
}

void AppendHdopField(CString& text, float hdop)
{
    AppendDilutionField(text, hdop, 1.0f);
}

namespace {

CString FormatAngle(double degrees, bool latitude)
{
    if (!CNMEA::IsAngleAvailable(degrees))
        return CString(","); // no position: the angle and its hemisphere empty
    sDms dms;
    const char hemisphere = DegreesToDmsRounded(degrees, latitude, &dms, CNMEA::SecondsRoundingLimit);
    // Single precision on purpose, each step stored through a float.
    const float fraction = dms.seconds / 60.0f;
    float minutes = fraction + static_cast<float>(dms.minutes);
    int whole = dms.degrees;
    // Floats just below 60 lie about 0.000004 apart, so 59 minutes plus a fraction of 0.999999
    // rounds to 60. Without the carry the field would show 60 minutes.
    if (minutes >= 60.0f) {
        minutes = 0.0f;
        ++whole;
    }
    CString text;
    text.Preallocate(16);
    AppendZeroPadded(text, whole % 360, latitude ? 2 : 3);
    // Nine characters are two whole digits, the point and six decimals, so 5 minutes prints as
    // "05.000000" and the columns stay in place.
    AppendFixed(text, static_cast<double>(minutes), 6, 9);
    text += ',';
    text += hemisphere;
    return text;
}

double ClampHeight(double metres)
{
    if (metres > 99999.999)
        return 99999.999;
    // Written as a negation so that NaN would also end at the lower bound; the height formatters
    // leave out non-finite values before calling.
    if (!(metres > -9999.999))
        return -9999.999;
    return metres;
}

} // namespace

namespace {

// The seconds the time field prints, with 59.995 and more carried into the
// minute and 60 minutes into the hour of the copy.
double CarrySeconds(SYSTEMTIME& time)
{
    const double seconds = time.wMilliseconds / 1000.0 + time.wSecond;
    // From 59.995 on, two decimals would round to 60.00.
    if (seconds < 59.995)
        return seconds;
    time.wSecond = 0;
    time.wMilliseconds = 0;
    ++time.wMinute;
    if (time.wMinute >= 60) {
        // The hour may become 24 here. FormatTime prints it modulo 24, while PrintedTime moves the
        // day into the date.
        ++time.wHour;
        time.wMinute = 0;
    }
    return 0.0;
}

} // namespace

CString CNMEA::FormatTime(const SYSTEMTIME* time)
{
    CString text;
    if (!time)
        return text;
    SYSTEMTIME printed = *time;
    const double seconds = CarrySeconds(printed);
    text.Preallocate(12);
    AppendZeroPadded(text, printed.wHour % 24, 2);
    AppendZeroPadded(text, printed.wMinute, 2);
    // Width 5 keeps the leading zero: 5.25 seconds print as "05.25", so 12:34:05.250 gives
    // "123405.25".
    AppendFixed(text, seconds, 2, 5);
    return text;
}

bool CNMEA::IsAngleAvailable(double degrees) { return IsNmeaValueAvailable(degrees); }

bool CNMEA::IsPositionAngle(double degrees, bool latitude)
{
    return IsAngleAvailable(degrees) && std::fabs(degrees) <= (latitude ? 90.0 : 180.0);
}

CString CNMEA::FormatPositionField(double degrees, bool latitude)
{
    // The range test is needed here because FormatLatitude and FormatLongitude write any available
    // angle, even one beyond the poles.
    if (!IsPositionAngle(degrees, latitude))
        return CString(",");
    return latitude ? FormatLatitude(degrees) : FormatLongitude(degrees);
}

CString CNMEA::FormatLatitude(double degrees) { return FormatAngle(degrees, true); }
CString CNMEA::FormatLongitude(double degrees) { return FormatAngle(degrees, false); }

CString CNMEA::FormatFixed(double metres)
{
    CString text;
    text.Preallocate(12);
    // Tested before clamping, which would turn an infinity or NaN into a bound that reads like a
    // real height. 12.3456 gives "00012.346,M".
    if (std::isfinite(metres))
        AppendNumberField(text, ClampHeight(metres), 3, 9);
    text += ",M";
    return text;
}

CString CNMEA::FormatEllipsoidHeight(double metres)
{
    // Returns before the prefix is written, so a missing height leaves no "EHT" behind.
    if (!std::isfinite(metres))
        return CString(",M");
    CString text("EHT");
    text.Preallocate(16);
    AppendNumberField(text, ClampHeight(metres), 3, 9);
    text += ",M";
    return text;
}

SYSTEMTIME CNMEA::PrintedTime(const SYSTEMTIME& time)
{
    SYSTEMTIME date = time;
    CarrySeconds(date);
    const int days = date.wHour / 24;
    // The calendar's day numbers hold from the year 1 on.
    if (days == 0 || date.wYear < 1 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1)
        return date;
    const int first = CHVLTime::DateToMJD(date.wYear, date.wMonth, 1);
    // The distance between the first days of two neighbouring months is the month's length, leap
    // years included; December needs January of the next year.
    const int next = date.wMonth == 12 ? CHVLTime::DateToMJD(date.wYear + 1, 1, 1)
                                       : CHVLTime::DateToMJD(date.wYear, date.wMonth + 1, 1);
    if (date.wDay > next - first)
        return date;
    int year = 0, month = 0, day = 0;
    // For 28 February 2023 at 23:59:59.995 the carry gives hour 24 and one day: the first of the
    // month plus 28 - 1 + 1 is 1 March.
    CHVLTime::MJDToDate(first + date.wDay - 1 + days, year, month, day);
    // The hour is reduced only together with the date; the early returns above leave both as they
    // are after the carry.
    date.wHour = static_cast<WORD>(date.wHour % 24);
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    return date;
}

CString CNMEA::FormatDate(const SYSTEMTIME* time)
{
    CString text;
    // Prints the date as given, without any carry. To match a time from FormatTime near midnight,
    // the record must first go through PrintedTime.
    if (time)
        text.Format("%02d%02d%02d", time->wDay, time->wMonth, time->wYear % 100);
    return text;
}

CString CNMEA::FormatDateFields(const SYSTEMTIME* time)
{
    CString text;
    if (time)
        text.Format("%02d,%02d,%04d", time->wDay, time->wMonth, time->wYear);
    return text;
}

CString CNMEA::FormatDateUs(const SYSTEMTIME* time)
{
    CString text;
    // Month before day, unlike FormatDate: 4 July 2005 gives "070405".
    if (time)
        text.Format("%02d%02d%02d", time->wMonth, time->wDay, time->wYear % 100);
    return text;
}
