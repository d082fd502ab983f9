// The simulated vessel: one node that sails a straight grid course at a set
// speed, and the result record the core would publish for it at a moment of
// the run. Latitude and longitude come from the set-up record's own
// transformation (grid on the Survey Datum to WGS 84), so that the driver's
// inverse of it lands on the vessel's grid position again.
#pragma once

#include "corelink/NodeResult.h"
#include "projection/GeodeticSetup.h"
#include "platform/win32/Types.h"

#include <memory>

class CChartDatum;

namespace Hvl::core_sim {

// Byte offsets of the result record's fields the driver reads.
namespace result_field {
inline constexpr size_t gps_quality = 16;    // i32
inline constexpr size_t satellites = 20;     // i32
inline constexpr size_t convergence = 24;    // f32, degrees
inline constexpr size_t computation = 28;    // u32
inline constexpr size_t time = 32;           // SYSTEMTIME, UTC
inline constexpr size_t gga_latitude = 160;  // f64, degrees
inline constexpr size_t gga_longitude = 168; // f64, degrees
inline constexpr size_t easting = 176;       // f64, survey units
inline constexpr size_t northing = 184;      // f64, survey units
inline constexpr size_t latitude = 272;      // f64, degrees
inline constexpr size_t longitude = 280;     // f64, degrees
inline constexpr size_t height = 288;        // f64, metres
inline constexpr size_t altitude = 296;      // f64, metres (GGA)
inline constexpr size_t geoid_separation = 304; // f64, metres (GGA)
inline constexpr size_t speed = 364;         // f32, survey units per second
inline constexpr size_t course = 368;        // f32, grid degrees
inline constexpr size_t heading = 376;       // f32, true degrees; -1.0 none
inline constexpr size_t hdop = 476;          // f32
} // namespace result_field

struct vessel_settings {
    DWORD node_id = 1;
    DWORD setup_id = 1;
    // Grid position at the run's start, survey units (metres here).
    double start_easting = 0.0;
    double start_northing = 0.0;
    double course = 0.0; // grid degrees
    double speed = 0.0;  // survey units per second
    // Grid convergence, degrees: grid + convergence = true.
    float convergence = 0.0f;
    // The heading is the true course unless set (true degrees; -1.0 none).
    bool has_heading = true;
    int gps_quality = 2;
    int satellites = 12;
    float hdop = 0.8f;
    double height = 42.5;
    double altitude = 1.25;
    double geoid_separation = 46.75;
    // Seconds since 1970 at the run's start (UTC).
    double start_time = 0.0;
};

// Where the vessel is at one moment of the run.
struct vessel_fix {
    double elapsed = 0.0; // seconds since the run's start
    double easting = 0.0;
    double northing = 0.0;
    double latitude = 0.0; // degrees, WGS 84; 0 when the transformation refused
    double longitude = 0.0;
    bool geographic = false; // the transformation gave latitude and longitude
    sNodeResult record;
};

class vessel {
public:
    vessel(const vessel_settings& settings, const sGeodeticSetup& setup);
    ~vessel();
    vessel(const vessel&) = delete;
    vessel& operator=(const vessel&) = delete;

    const vessel_settings& settings() const { return m_settings; }
    // The fix at `elapsed` seconds after the start.
    vessel_fix at(double elapsed) const;

private:
    vessel_settings m_settings;
    std::unique_ptr<CChartDatum> m_datum;
};

// The signed distance of a grid point from the straight line through a and b
// (survey units): positive to the right of the line looking from a to b, as
// the driver's cross-track error is.
double signed_offset(double ax, double ay, double bx, double by, double x, double y);

} // namespace Hvl::core_sim
