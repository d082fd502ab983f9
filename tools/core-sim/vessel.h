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
