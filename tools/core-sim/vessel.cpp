/*
 * Computes where a vessel on a straight course is after a given time and packs that into a node
 * result record. The position follows from start, speed and course alone, so at() keeps no state
 * between calls and moments can be asked for in any order. The chart datum built in the
 * constructor turns the grid position into latitude and longitude, which go into the record with
 * the fixed settings. signed_offset() stands apart and needs no vessel.
 */
#include "tools/core-sim/vessel.h"

#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "projection/ChartDatum.h"

#include <cmath>
#include <numbers>

namespace Hvl::core_sim {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

double normalized_360(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0.0)
        d += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360.0, which has to become 0 to stay
    // below a full turn.
    return d >= 360.0 ? 0.0 : d;
}

} // namespace

vessel::vessel(const vessel_settings& settings, const sGeodeticSetup& setup)
    : m_settings(settings), m_datum(std::make_unique<CChartDatum>(&setup, -1, -1))
{
}

// Defined here because the header only declares CChartDatum, and the unique_ptr needs the complete
// type to delete it.
vessel::~vessel() = default;

vessel_fix vessel::at(double elapsed) const
{
    const vessel_settings& s = m_settings;
    vessel_fix fix;
    fix.elapsed = elapsed;
    const double run = s.speed * elapsed;
    // The course counts clockwise from grid north, hence sine for easting. At 60 degrees a run of
    // 250 gives about 216.5 east and 125 north.
    fix.easting = s.start_easting + run * std::sin(s.course * kDegree);
    fix.northing = s.start_northing + run * std::cos(s.course * kDegree);

    // Grid on the Survey Datum (form 1, selector 0) to geographic on WGS 84
    // (form 0, selector -2), the driver's own road for its sentences.
    double p[3] = {fix.easting, fix.northing, s.height};
    BOOL ok = FALSE;
    m_datum->Transform(p, 1, 0, 0, -2, FALSE, &ok);
    fix.geographic = ok != FALSE;
    // Transform() works in place, leaving latitude in p[0] and longitude in p[1]. If it refuses,
    // both stay 0 in the fix.
    if (fix.geographic) {
        fix.latitude = p[0];
        fix.longitude = p[1];
    }

    sNodeResult& r = fix.record;
    r.nId = s.node_id;
    r.nStatus = 0;
    r.SetField<LONG>(NodeResultField::GpsQuality, s.gps_quality);
    r.SetField<LONG>(NodeResultField::Satellites, s.satellites);
    r.SetField<float>(NodeResultField::Convergence, s.convergence);
    r.SetField<DWORD>(NodeResultField::ComputationId, s.setup_id);
    const SYSTEMTIME time = HVLTimeToSystemTime(CHVLTime(s.start_time + elapsed));
    r.SetField(NodeResultField::Time, time);
    r.SetField<double>(NodeResultField::GgaLatitude, fix.latitude);
    r.SetField<double>(NodeResultField::GgaLongitude, fix.longitude);
    r.SetField<double>(NodeResultField::Easting, fix.easting);
    r.SetField<double>(NodeResultField::Northing, fix.northing);
    r.SetField<double>(NodeResultField::Latitude, fix.latitude);
    r.SetField<double>(NodeResultField::Longitude, fix.longitude);
    r.SetField<double>(NodeResultField::Height, s.height);
    r.SetField<double>(NodeResultField::Altitude, s.altitude);
    r.SetField<double>(NodeResultField::Separation, s.geoid_separation);
    r.SetField<float>(NodeResultField::Speed, static_cast<float>(s.speed));
    r.SetField<float>(NodeResultField::Course, static_cast<float>(normalized_360(s.course)));
    // Wrapped after the sum: 359.5 + 1.0 gives 0.5. Course above stays a grid angle.
    const float heading =
        s.has_heading ? static_cast<float>(normalized_360(s.course + s.convergence)) : -1.0f;
    r.SetField<float>(NodeResultField::Heading, heading);
    r.SetField<float>(NodeResultField::Hdop, s.hdop);
    return fix;
}

double signed_offset(double ax, double ay, double bx, double by, double x, double y)
{
    const double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    // Coinciding points give no direction and so no side; the result is the plain distance, never
    // negative.
    if (length == 0.0)
        return std::hypot(x - ax, y - ay);
    // Cross product of the offset with the direction: positive to the right.
    return ((x - ax) * dy - (y - ay) * dx) / length;
}

} // namespace Hvl::core_sim
