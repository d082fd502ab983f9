/*
 * Splits an angle into degrees, minutes and seconds and converts between that record, packed
 * numbers and text. The record holds magnitudes, so the sign travels as a flag and returns only as
 * a hemisphere letter or by negating the finished packed number. Packing splits the angle, calls
 * round_dms with the mode for the fields it needs, then sums them; unpacking is plain arithmetic
 * without the record. Text is built with a one-byte degree mark and encoded last.
 */
#include "foundation/dms_angle.h"

#include "foundation/string_format.h"

#include <cmath>

namespace Hvl
{

namespace
{

// Whole numbers that the fields cannot hold (NaN included) are clamped
// rather than converted with undefined results.
int32_t to_int32(double v)
{
    // The negated test also catches NaN, for which v < 0.0 would be false and let the cast go
    // ahead.
    if (!(v >= 0.0))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(v);
}

uint32_t to_uint32(double v)
{
    if (!(v >= 0.0))
        return 0;
    if (v >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(v);
}

// The carry of a rounding into the degrees; a clamped count stays put (it
// is then reset as a full circle anyway).
void add_degree(dms_angle& angle)
{
    if (angle.degrees < 2147483647)
        angle.degrees += 1;
}

double round_to(double v, double factor)
{
    const double sign = v >= 0.0 ? 1.0 : -1.0;
    return std::round(std::fabs(v) * factor) * sign / factor;
}

// The degree sign stands as the Latin-1 byte 0xB0 until the text is encoded.
constexpr char kDegreeMark = '\xB0';

std::string one_angle(const dms_angle& a, char positive, char negative)
{
    std::string text = format("%3d", a.degrees);
    text += kDegreeMark;
    // Printing rounds to three decimals without a carry, so 59.9996 seconds would appear as 60.000
    // unless round_dms or the bias came first.
    text += format("%02d'%06.3f\"", static_cast<int>(a.minutes), a.decimal_seconds);
    text += a.negative ? negative : positive;
    return text;
}

std::string marked_text(const dms_angle_pair& pair, bool latitude_first)
{
    const std::string lat = one_angle(pair.latitude, 'N', 'S');
    const std::string lon = one_angle(pair.longitude, 'E', 'W');
    return latitude_first ? lat + " " + lon : lon + " " + lat;
}

std::string to_utf8(const std::string& marked)
{
    std::string text;
    for (char c : marked) {
        if (c == kDegreeMark)
            text += "\xC2\xB0";
        else
            text += c;
    }
    return text;
}

// Every byte of the marked text is ASCII or the Latin-1 degree sign, whose
// code is its UTF-16 unit.
std::u16string to_utf16(const std::string& marked)
{
    std::u16string text;
    // Going through unsigned char keeps the mark at 0x00B0; where char is signed, a direct cast
    // would give 0xFFB0.
    for (char c : marked)
        text += static_cast<char16_t>(static_cast<unsigned char>(c));
    return text;
}

} // namespace

dms_angle::dms_angle(double angle)
{
    const double a = std::fabs(angle);
    decimal_degrees = a;
    const double whole = std::floor(a);
    degrees = to_int32(whole);
    // The fraction of a degree is at most 3600000000 micro-seconds, which fits a uint32_t. Minutes
    // and seconds both come from this one count and so agree: 10.53125 gives 1912500000, hence
    // 52.5 seconds and 31.875 minutes.
    const uint32_t u = to_uint32((a - whole) * 60.0 * 60.0 * 1000000.0);
    decimal_seconds = (u % 60000000u) / 1000000.0;
    seconds = static_cast<uint32_t>(decimal_seconds);
    decimal_minutes = (u % 3600000000u) / 60000000.0;
    minutes = static_cast<uint32_t>(decimal_minutes);
    negative = angle < -1e-10;
}

dms_angle_pair::dms_angle_pair(double longitude_degrees, double latitude_degrees)
    : longitude(longitude_degrees), latitude(latitude_degrees)
{
}

dms_angle_pair::dms_angle_pair(const double values[2]) : longitude(values[0]), latitude(values[1]) {}

void round_dms(dms_angle& angle, int decimals, int mode)
{
    const double factor = std::pow(10.0, decimals);

    const double s = round_to(angle.decimal_seconds, factor);
    if (s >= 60.0) {
        angle.decimal_seconds = 0.0;
        // Only mode 3 hands the full minute on: 9 degrees 59 minutes 59.9996 seconds at 3 decimals
        // becomes 10 degrees 0 minutes 0 seconds.
        if (mode == 3) {
            angle.minutes += 1;
            angle.seconds = 0;
        }
        if (angle.minutes >= 60) {
            angle.minutes = 0;
            add_degree(angle);
        }
        if (angle.degrees >= 360)
            angle.degrees = 0;
    } else {
        angle.decimal_seconds = s;
        if (mode == 3)
            angle.seconds = s >= 59.5 ? 0 : to_uint32(s + 0.5);
    }

    const double m = round_to(angle.decimal_minutes, factor);
    if (m >= 60.0) {
        angle.decimal_minutes = 0.0;
        // In mode 3 the seconds step may already have moved the degree on, and the decimal minutes
        // of that angle can round to 60 as well; a carry here too would count it twice.
        if (mode == 2) {
            add_degree(angle);
            angle.minutes = 0;
        }
        if (angle.degrees >= 360)
            angle.degrees = 0;
    } else {
        angle.decimal_minutes = m;
        if (mode == 2)
            angle.minutes = m >= 59.5 ? 0 : to_uint32(m + 0.5);
    }

    const double d = round_to(angle.decimal_degrees, factor);
    if (d >= 360.0) {
        angle.decimal_degrees = 0.0;
        if (mode == 1)
            angle.degrees = 0;
    } else {
        angle.decimal_degrees = d;
        // Whole degrees go to the nearest degree, not down: 10.53125 at 2 decimals gives 10.53,
        // then 11.
        if (mode == 1)
            angle.degrees = d >= 359.5 ? 0 : to_int32(d + 0.5);
    }
}

dms_angle_pair round_dms(const dms_angle_pair& pair, int decimals, int mode)
{
    dms_angle_pair rounded = pair;
    round_dms(rounded.longitude, decimals, mode);
    round_dms(rounded.latitude, decimals, mode);
    return rounded;
}

dms_angle& bias_for_truncation(dms_angle& angle, int decimals)
{
    const double e = 0.5 / std::pow(10.0, decimals);
    // The comparison keeps a value from going below zero. With 3 decimals e is 0.0005, so 15.4799
    // becomes 15.4794 and prints as 15.479, not 15.480.
    if (angle.decimal_degrees > e)
        angle.decimal_degrees -= e;
    if (angle.decimal_minutes > e)
        angle.decimal_minutes -= e;
    if (angle.decimal_seconds > e)
        angle.decimal_seconds -= e;
    return angle;
}

dms_angle_pair bias_for_truncation(const dms_angle_pair& pair, int decimals)
{
    dms_angle_pair biased = pair;
    bias_for_truncation(biased.longitude, decimals);
    bias_for_truncation(biased.latitude, decimals);
    return biased;
}

std::string format_dms_pair_lat_lon(const dms_angle_pair& pair)
{
    return to_utf8(marked_text(pair, true));
}

std::string format_dms_pair_lon_lat(const dms_angle_pair& pair)
{
    return to_utf8(marked_text(pair, false));
}

std::u16string format_dms_pair_lat_lon_w(const dms_angle_pair& pair)
{
    return to_utf16(marked_text(pair, true));
}

std::u16string format_dms_pair_lon_lat_w(const dms_angle_pair& pair)
{
    return to_utf16(marked_text(pair, false));
}

double packed_dms_to_degrees(double x)
{
    // Truncation toward zero gives the parts the sign of x, so the sum needs no sign handling:
    // -52.3015 splits into -52, -30 and about -15.
    const double d = std::trunc(x);
    const double m = std::trunc(100.0 * x) - 100.0 * d;
    const double s = 10000.0 * x - (100.0 * m + 10000.0 * d);
    return s / 3600.0 + (m / 60.0 + d);
}

double integer_dms_to_degrees(double x)
{
    const double d = std::trunc(x / 10000.0);
    const double m = std::trunc(x / 100.0) - 100.0 * d;
    const double s = x - (100.0 * m + 10000.0 * d);
    return s / 3600.0 + (m / 60.0 + d);
}

double packed_dm_to_degrees(double x)
{
    const double d = std::trunc(x);
    // 52.3025 leaves 5230.25 - 5200 = 30.25 minutes, so the result is 52 + 30.25 / 60.
    return (100.0 * x - 100.0 * d) / 60.0 + d;
}

double integer_dm_to_degrees(double x)
{
    const double d = std::trunc(x / 100.0);
    return (x - 100.0 * d) / 60.0 + d;
}

double degrees_to_packed_dms(double degrees, int decimals)
{
    dms_angle a(degrees);
    round_dms(a, decimals, 3);
    // The fields are already carried here, and the sign comes last because they are magnitudes:
    // 10.53125 gives 0.31 + 10 + 0.00525 = 10.31525.
    const double value = a.minutes / 100.0 + a.degrees + a.decimal_seconds / 10000.0;
    return a.negative ? -value : value;
}

double degrees_to_integer_dms(double degrees, int decimals)
{
    return degrees_to_packed_dms(degrees, decimals) * 10000.0;
}

double degrees_to_packed_dm(double degrees, int decimals)
{
    dms_angle a(degrees);
    round_dms(a, decimals, 2);
    const double value = a.decimal_minutes / 100.0 + a.degrees;
    return a.negative ? -value : value;
}

double degrees_to_integer_dm(double degrees, int decimals)
{
    // Scaling follows the rounding, so decimals still counts places of the minutes: 10.53125 at 3
    // decimals gives 10.31875, then 1031.875.
    return degrees_to_packed_dm(degrees, decimals) * 100.0;
}

} // namespace Hvl
