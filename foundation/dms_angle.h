// Sexagesimal angles of geodetic definitions: the packed degree-minute-second
// number DDD.MMSSsss and its integer-scaled twin DDDMMSS.sss, the packed
// degree-minute numbers DDD.MMmmm and DDDMM.mmm, and a split record with
// rounding, carry and text output for a longitude and latitude pair.
#pragma once

#include <cstdint>
#include <string>

namespace Hvl
{

// The split of the absolute angle; the sign is the separate flag.
struct dms_angle {
    int32_t degrees = 0;          // whole degrees
    double decimal_degrees = 0.0; // the absolute angle in degrees
    uint32_t minutes = 0;         // whole minutes
    double decimal_minutes = 0.0; // fraction of a degree x 60
    uint32_t seconds = 0;         // whole seconds
    double decimal_seconds = 0.0; // seconds with fraction
    bool negative = false;        // the angle was below -1e-10

    dms_angle() = default;
    // Splits through whole micro-seconds of arc (truncated).
    explicit dms_angle(double angle);
};

// First the longitude (easting, x), then the latitude (northing, y).
struct dms_angle_pair {
    dms_angle longitude;
    dms_angle latitude;

    dms_angle_pair() = default;
    dms_angle_pair(double longitude_degrees, double latitude_degrees);
    // values[0] the longitude, values[1] the latitude.
    explicit dms_angle_pair(const double values[2]);
};

// Rounds the decimal values to decimals places (half away from zero) and
// carries; mode 1 keeps whole degrees, 2 degrees and minutes, 3 degrees,
// minutes and seconds consistent with the rounding.
void round_dms(dms_angle& angle, int decimals, int mode);
dms_angle_pair round_dms(const dms_angle_pair& pair, int decimals, int mode);

// Lowers every decimal value above half a unit of the last decimal by that
// half unit, so that printing with decimals places truncates.
dms_angle& bias_for_truncation(dms_angle& angle, int decimals);
dms_angle_pair bias_for_truncation(const dms_angle_pair& pair, int decimals);

// " 52°30'15.480\"N   4°53'01.950\"E": degrees, minutes and seconds of both
// angles as they stand (round or bias first). The 8-bit texts are UTF-8.
std::string format_dms_pair_lat_lon(const dms_angle_pair& pair);
std::string format_dms_pair_lon_lat(const dms_angle_pair& pair);
std::u16string format_dms_pair_lat_lon_w(const dms_angle_pair& pair);
std::u16string format_dms_pair_lon_lat_w(const dms_angle_pair& pair);

// Packed forms to degrees; a negative value gives a negative angle.
double packed_dms_to_degrees(double ddd_mmsssss);
double integer_dms_to_degrees(double dddmmss_sss);
double packed_dm_to_degrees(double ddd_mmmmm);
double integer_dm_to_degrees(double dddmm_mmm);

// Degrees to packed forms, rounded to decimals of the seconds (minutes).
double degrees_to_packed_dms(double degrees, int decimals);
double degrees_to_integer_dms(double degrees, int decimals);
double degrees_to_packed_dm(double degrees, int decimals);
double degrees_to_integer_dm(double degrees, int decimals);

} // namespace Hvl
