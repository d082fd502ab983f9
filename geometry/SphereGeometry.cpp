// Spherical navigation in minutes of arc.
//
// What the formulas guard beyond their plain textbook forms:
// - every asin/acos argument is clamped to [-1, 1]: rounding pushes the haversine
//   of antipodal points and the cross-track cosines just past 1, which would give NaN
//   or a distance of 0 nm for points half the world apart;
// - the clothoid dead reckoning uses, for a vanishing rate of turn, the limit of
//   its constant-rate form to first order in the rate, so that the two forms meet.

#include "geometry/SphereGeometry.h"

#include "geometry/Angles.h"
#include "geometry/GeometryInternal.h"
#include "geometry/PlaneGeometry.h"

#include <cmath>
#include <complex>

namespace {

using geometry_internal::kPi;
using geometry_internal::kTwoPi;
using geometry_internal::Clamp1;
using geometry_internal::OnceInto180;
// Latitudes closer to either pole than 1e-8 degrees count as the pole itself, where longitude and
// course lose their meaning and meridional parts run off to infinity.
constexpr double kPolar = 89.99999999;
// One tolerance serves degrees, radians, miles and speeds alike. As a latitude difference, 1e-8
// degrees is about a millimetre on the ground.
constexpr double kTol = 1e-8;
constexpr double kMetresPerNm = 1852.0;

double Rad(double deg) { return deg * kDegToRad; }
double Deg(double rad) { return rad * kRadToDeg; }

double SafeAsin(double v) { return std::asin(Clamp1(v)); }
double SafeAcos(double v) { return std::acos(Clamp1(v)); }

bool IsPolar(double lat)
{
    return std::fabs(lat) > kPolar;
}

// Returns the central angle in radians. For two points on the equator 90 degrees apart, sl =
// 0.7071, h = 0.7071, its arcsine is 45 degrees and the result is 90 degrees, or 5400 nm.
double HaversineAngle(double lat1, double lon1, double lat2, double lon2)
{
    const double dlam = Rad(OnceInto180(lon2 - lon1));
    const double sp = std::sin(Rad(lat2 - lat1) / 2.0);
    const double sl = std::sin(dlam / 2.0);
    const double h = std::sqrt(sp * sp + std::cos(Rad(lat1)) * std::cos(Rad(lat2)) * sl * sl);
    return 2.0 * SafeAsin(h);
}

} // namespace

// --- Great circles ----------------------------------------------------------------------

void GreatCircleDestination(double lat, double lon, double course, double distance, double* lat2,
                            double* lon2, double* finalCourse)
{
    // One nautical mile is one minute of arc, so distance / 60 is the angle travelled in degrees.
    // A negative distance makes sin(delta) negative and moves backwards along the course; the turn
    // and track routines below rely on that.
    const double phi1 = Rad(lat);
    const double delta = Rad(distance / 60.0);
    const double theta = Rad(course);
    const double phi2 = SafeAsin(std::sin(phi1) * std::cos(delta) +
                                 std::cos(phi1) * std::sin(delta) * std::cos(theta));
    // At a pole the destination has no longitude of its own, so the starting one is kept.
    double lam2 = lon;
    double fc = course - 180.0;
    if (!IsPolar(Deg(phi2))) {
        const double dlam = std::atan2(std::sin(theta) * std::sin(delta) * std::cos(phi1),
                                       std::cos(delta) - std::sin(phi1) * std::sin(phi2));
        lam2 = lon + Deg(dlam);
        // The atan2 is the bearing back to the start with its sign reversed, so 180 minus it is
        // the course continuing away from the start. From 0N 0E on 090 for 5400 nm the atan2 gives
        // 90 and the final course is 90. With a negative distance the result points the way
        // actually moved, opposite to the course.
        fc = 180.0 - Deg(std::atan2(std::sin(dlam), std::cos(phi2) * std::tan(phi1) -
                                                        std::sin(phi2) * std::cos(dlam)));
    }
    *lat2 = Deg(phi2);
    *lon2 = NormalizeAngle180(lam2);
    if (finalCourse != nullptr)
        *finalCourse = NormalizeAngle360(fc);
}

void GreatCircleDestinationLatLon(double lat, double lon, double course, double distance,
                                  double* lat2, double* lon2)
{
    GreatCircleDestination(lat, lon, course, distance, lat2, lon2, nullptr);
}

void GreatCircleInverse(double lat1, double lon1, double lat2, double lon2, double* distance,
                        double* course)
{
    *distance = 0.0;
    *course = 0.0;
    // Coincident points have no direction between them, so the zero distance and zero course
    // already stored are the answer.
    if (std::fabs(lat1 - lat2) < kTol && std::fabs(lon1 - lon2) < kTol)
        return;
    const double dlam = Rad(OnceInto180(lon2 - lon1));
    const double phi1 = Rad(lat1);
    const double phi2 = Rad(lat2);
    *distance = Deg(HaversineAngle(lat1, lon1, lat2, lon2)) * 60.0;
    // This is the usual bearing formula with both atan2 arguments divided by cos(phi2). That
    // factor is positive away from the poles, so the quadrant is unaffected.
    double c = std::atan2(std::sin(dlam),
                          std::cos(phi1) * std::tan(phi2) - std::cos(dlam) * std::sin(phi1));
    // A rounding error just below zero would otherwise be normalised to a course just under 360.
    if (std::fabs(c) < kTol)
        c = 0.0;
    *course = NormalizeAngle360(Deg(c));
}

// The final course is the reverse of the course from the second point back to the first, so the
// inverse is solved twice and the second distance is dropped.
void GreatCircleInverseWithFinalCourse(double lat1, double lon1, double lat2, double lon2,
                                       double* distance, double* course, double* finalCourse)
{
    GreatCircleInverse(lat1, lon1, lat2, lon2, distance, course);
    double back = 0.0;
    double backCourse = 0.0;
    GreatCircleInverse(lat2, lon2, lat1, lon1, &back, &backCourse);
    *finalCourse = NormalizeAngle360(backCourse + 180.0);
}

void GreatCircleMidpoint(double lat1, double lon1, double lat2, double lon2, double* lat,
                         double* lon)
{
    if (std::fabs(lat1 - lat2) < kTol) {
        double m = (lon1 + lon2) / 2.0;
        if (std::fabs(lon1 - lon2) > 180.0)
            m -= 180.0;
        *lat = lat1;
        *lon = NormalizeAngle180(m);
        return;
    }
    // The midpoint lies half the distance along the initial course from the first point.
    double distance = 0.0;
    double course = 0.0;
    GreatCircleInverse(lat1, lon1, lat2, lon2, &distance, &course);
    GreatCircleDestinationLatLon(lat1, lon1, course, distance / 2.0, lat, lon);
}

// Solves the spherical triangle formed by the two stations and the crossing. For 0N 0E on 045 and
// 0N 10E on 315, both inner angles come out as -45 degrees, d13 as about 7.05 degrees and the
// crossing as about 4.98N 5E. When no crossing is found the outputs stay at 0, 0, which looks the
// same as a real position there.
void GreatCircleRadialsIntersection(double lat1, double lon1, double course13, double lat2,
                                    double lon2, double course23, double* lat3, double* lon3)
{
    *lat3 = 0.0;
    *lon3 = 0.0;
    const double phi1 = Rad(lat1);
    const double phi2 = Rad(lat2);
    const double dlam = Rad(OnceInto180(lon2 - lon1));
    const double d12 = HaversineAngle(lat1, lon1, lat2, lon2);
    if (d12 == 0.0)
        return;
    // A and B are the unsigned angles between north and the line joining the stations, taken at
    // station 1 and station 2. The arccosine cannot tell east from west, so the branch below does.
    const double A = SafeAcos((std::sin(phi2) - std::sin(phi1) * std::cos(d12)) /
                              (std::sin(d12) * std::cos(phi1)));
    const double B = SafeAcos((std::sin(phi1) - std::sin(phi2) * std::cos(d12)) /
                              (std::sin(d12) * std::cos(phi2)));
    double c12;
    double c21;
    // dlam / 2 lies within 90 degrees either side of zero, so its sine has the sign of dlam:
    // non-negative when station 2 is to the east.
    if (std::sin(dlam / 2.0) >= 0.0) {
        c12 = A;
        c21 = kTwoPi - B;
    } else {
        c12 = kTwoPi - A;
        c21 = B;
    }
    const double c13 = Rad(course13);
    const double c23 = Rad(course23);
    // fmod keeps the sign of a negative argument, so a1 and a2 may fall below -pi. That does no
    // harm, because from here on they are used through their sines and cosines.
    const double a1 = std::fmod(c13 - c12 + kPi, kTwoPi) - kPi;
    const double a2 = std::fmod(c21 - c23 + kPi, kTwoPi) - kPi;
    if (std::sin(a1) == 0.0 && std::sin(a2) == 0.0)
        return; // the same great circle: endless intersections
    if (std::sin(a1) * std::sin(a2) < 0.0)
        return; // the courses diverge
    const double a3 = SafeAcos(std::sin(a1) * std::sin(a2) * std::cos(d12) -
                               std::cos(a1) * std::cos(a2));
    // The product sin(a1) * sin(a2) is not negative here, so d13 is measured forward along the
    // first course, between 0 and 180 degrees.
    const double d13 = std::atan2(std::sin(a1) * std::sin(d12) * std::sin(a2),
                                  std::cos(a2) + std::cos(a1) * std::cos(a3));
    const double phi3 = SafeAsin(std::sin(phi1) * std::cos(d13) +
                                 std::cos(phi1) * std::sin(d13) * std::cos(c13));
    const double dl = std::atan2(std::sin(c13) * std::sin(d13) * std::cos(phi1),
                                 std::cos(d13) - std::sin(phi1) * std::sin(phi3));
    *lat3 = Deg(phi3);
    *lon3 = NormalizeAngle180(lon1 + Deg(dl));
}

void GreatCircleVertex(double lat, double lon, double course, double* vertexLat, double* vertexLon)
{
    // The pole, the point and the vertex form a triangle with its right angle at the vertex, and
    // dl is the angle at the pole. On course 090 at 40N the tangent is huge, dl is practically 0
    // and the point is its own vertex.
    const double dl = std::atan(1.0 / (std::tan(Rad(course)) * std::sin(Rad(lat))));
    *vertexLon = NormalizeAngle180(lon + Deg(dl));
    *vertexLat = Deg(std::atan(std::tan(Rad(lat)) / std::cos(dl)));
}

// The latitude falls from the vertex latitude to 0 at 90 degrees of longitude away and changes
// sign beyond. With a vertex at 60N 0E, longitude 60E gives tan(60) * 0.5 = 0.866, or about 40.9N.
void GreatCircleLatitudeAtLongitude(double vertexLat, double lon, double vertexLon, double* lat)
{
    *lat = Deg(std::atan(std::tan(Rad(vertexLat)) * std::cos(Rad(lon - vertexLon))));
}

// A great circle crosses a parallel at two longitudes placed symmetrically about its vertex, and
// the one nearer to referenceLon is returned. A vertex at 60N 0E and latitude 40.9 give about 60W
// and 60E; a reference of 10E picks 60E. A tie goes to vertexLon - D.
void GreatCircleLongitudeAtLatitude(double referenceLon, double vertexLat, double vertexLon,
                                    double lat, double* lon)
{
    // A track along the equator has no distinct crossing, so *lon is left as the caller set it.
    // Callers must give it a value beforehand.
    if (std::fabs(vertexLat) < kTol)
        return;
    // A latitude beyond the vertex has no crossing: acos gives NaN for it.
    const double D = Deg(std::acos(std::tan(Rad(lat)) / std::tan(Rad(vertexLat))));
    const double c1 = vertexLon - D;
    const double c2 = vertexLon + D;
    const double d1 = std::fabs(OnceInto180(c1 - referenceLon));
    const double d2 = std::fabs(OnceInto180(c2 - referenceLon));
    *lon = NormalizeAngle180(d2 < d1 ? c2 : c1);
}

// Point 2 serves to fix the direction of the track; its distance does not matter. Cross-track is
// positive to the right of the track and along-track is negative behind point 1. For a track along
// the equator from 0E to 10E and a point at 1N 5E, the results are -60 nm and 300 nm.
void GreatCircleCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                           double lon3, double* crossTrack, double* alongTrack)
{
    *crossTrack = 0.0;
    *alongTrack = 0.0;
    double d13 = 0.0, c13 = 0.0, d12 = 0.0, c12 = 0.0;
    GreatCircleInverse(lat1, lon1, lat3, lon3, &d13, &c13);
    GreatCircleInverse(lat1, lon1, lat2, lon2, &d12, &c12);
    const double delta13 = Rad(d13 / 60.0);
    const double xt = SafeAsin(std::sin(delta13) * std::sin(Rad(c13 - c12)));
    // The arccosine loses the sign, so the angle between the track and the direction to point 3
    // decides whether the point is ahead or behind.
    double at = SafeAcos(std::cos(delta13) / std::cos(xt));
    if (std::cos(Rad(c12 - c13)) < 0.0)
        at = -at;
    *crossTrack = Deg(xt) * 60.0;
    *alongTrack = Deg(at) * 60.0;
}

// On a great circle cos(vertexLat) / cos(trackLat) is the sine of the angle between track and
// meridian. Multiplied by the sine of the latitude gap it gives the perpendicular distance,
// positive when the point lies south of the track.
double CrossTrackFromTrackLatitude(double trackLat, double pointLat, double vertexLat)
{
    return Deg(SafeAsin(std::sin(Rad(trackLat - pointLat)) * std::cos(Rad(vertexLat)) /
                        std::cos(Rad(trackLat)))) *
           60.0;
}

void GreatCircleCrossTrackByCourse(double lat1, double lon1, double course, double lat3, double lon3,
                                   double* crossTrack)
{
    double vlat = 0.0, vlon = 0.0, trackLat = 0.0;
    GreatCircleVertex(lat1, lon1, course, &vlat, &vlon);
    GreatCircleLatitudeAtLongitude(vlat, lon3, vlon, &trackLat);
    *crossTrack = CrossTrackFromTrackLatitude(trackLat, lat3, vlat);
}

// --- Rhumb lines -----------------------------------------------------------------------------

double MeridionalParts(double lat)
{
    // The result is in degrees, not the customary minutes, so it can be set directly against a
    // longitude difference. Latitude 45 gives ln(tan 67.5) = 0.8814 radians, or about 50.5. The
    // argument must stay off the poles, where the logarithm diverges.
    return Deg(std::log(std::tan(Rad(45.0 + lat / 2.0))));
}

double MeridionalPartsDifference(double lat1, double lat2)
{
    return MeridionalParts(lat2) - MeridionalParts(lat1);
}

double LatitudeFromMeridionalParts(double psi)
{
    return Deg(2.0 * std::atan(std::exp(Rad(psi)))) - 90.0;
}

// Returns false when either end is polar and the position was computed along a great circle
// instead. A latitude carried past 90 by the distance takes the same path.
bool RhumbLineDestination(double lat, double lon, double course, double distance, double* lat2,
                          double* lon2)
{
    const double l2 = lat + std::cos(Rad(course)) * distance / 60.0;
    *lat2 = l2;
    if (IsPolar(lat) || IsPolar(l2)) {
        GreatCircleDestinationLatLon(lat, lon, course, distance, lat2, lon2);
        return false;
    }
    double dlon;
    // Close to an east-west course the formula below would multiply a vanishing difference by a
    // huge tangent. The departure divided by cos(lat) is used instead: 30 nm due east at 60N is 30
    // / 0.5 / 60 = 1 degree of longitude.
    if (std::fabs(lat - l2) < kTol)
        dlon = std::sin(Rad(course)) * distance / std::cos(Rad(lat)) / 60.0;
    else
        dlon = MeridionalPartsDifference(lat, l2) * std::tan(Rad(course));
    *lon2 = NormalizeAngle180(lon + dlon);
    return true;
}

// Meridians and parallels get their own branches, because the general formula degenerates along a
// parallel. Returns false when a polar end forced the great-circle result. Coincident points take
// the meridian branch and give distance 0 and course 0.
bool RhumbLineInverse(double lat1, double lon1, double lat2, double lon2, double* distance,
                      double* course)
{
    if (IsPolar(lat1) || IsPolar(lat2)) {
        GreatCircleInverse(lat1, lon1, lat2, lon2, distance, course);
        return false;
    }
    const double dlon = OnceInto180(lon2 - lon1);
    if (std::fabs(dlon) < kTol) {
        *distance = std::fabs(lat2 - lat1) * 60.0;
        *course = lat2 >= lat1 ? 0.0 : 180.0;
    } else if (std::fabs(lat2 - lat1) >= kTol) {
        // The latitude difference and cos(c) have the same sign, so the distance is positive
        // northbound and southbound. From 0N to 45N with 50.5 degrees of longitude, c is 45
        // degrees and the distance is 45 / 0.7071 * 60, about 3818 nm.
        double c = std::atan2(dlon, MeridionalPartsDifference(lat1, lat2));
        *distance = (lat2 - lat1) / std::cos(c) * 60.0;
        if (std::fabs(c) < kTol)
            c = 0.0;
        *course = NormalizeAngle360(Deg(c));
    } else {
        *distance = std::fabs(std::cos(Rad(lat1)) * dlon * 60.0);
        *course = dlon >= 0.0 ? 90.0 : 270.0;
    }
    return true;
}

bool RhumbLineMidpoint(double lat1, double lon1, double lat2, double lon2, double* lat, double* lon)
{
    const double m = (lat1 + lat2) / 2.0;
    *lat = m;
    if (IsPolar(lat1) || IsPolar(lat2)) {
        double l = (lon1 + lon2) / 2.0;
        // Longitudes 170 and -170 average to 0, on the wrong side of the globe; taking off 180
        // brings the mean to the antimeridian.
        if (std::fabs(lon1 - lon2) > 180.0)
            l -= 180.0;
        *lon = NormalizeAngle180(l);
        return false;
    }
    if (std::fabs(lat1 - lat2) < kTol) {
        *lon = MeanAngle180(lon1, lon2);
    } else {
        // Along a rhumb line longitude grows with meridional parts, not with latitude. From 0N to
        // 60N the middle latitude 30N has about 31.5 of 75.5 parts, so with 10 degrees of
        // longitude between the ends the midpoint lies 4.17 degrees along, not 5.
        const double dl = OnceInto180(lon2 - lon1);
        *lon = lon1 + (MeridionalParts(m) - MeridionalParts(lat1)) * dl /
                          (MeridionalParts(lat2) - MeridionalParts(lat1));
    }
    return true;
}

// Cross-track is positive to starboard and along-track is negative behind point 1. Unlike the
// other rhumb-line routines, this one does not fall back on a great circle near a pole: it returns
// false with both results zero.
bool RhumbLineCrossTrack(double lat1, double lon1, double lat2, double lon2, double lat3,
                         double lon3, double* crossTrack, double* alongTrack)
{
    if (IsPolar(lat1) || IsPolar(lat2) || IsPolar(lat3)) {
        *crossTrack = 0.0;
        *alongTrack = 0.0;
        return false;
    }
    const double dlon = OnceInto180(lon2 - lon1);
    const double dlat = lat2 - lat1;
    if (std::fabs(dlon) < kTol) {
        // Longitude is converted to miles on the parallel of point 3, because that is where the
        // offset from the meridian is measured.
        const double k = std::cos(Rad(lat3));
        if (dlat >= 0.0) {
            *alongTrack = (lat3 - lat1) * 60.0;
            *crossTrack = AngleDifference(lon3, lon1) * k * 60.0;
        } else {
            *alongTrack = (lat1 - lat3) * 60.0;
            *crossTrack = AngleDifference(lon1, lon3) * k * 60.0;
        }
        return true;
    }
    if (std::fabs(dlat) < kTol) {
        const double k = std::cos(Rad(lat1));
        if (dlon >= 0.0) {
            *crossTrack = (lat1 - lat3) * 60.0;
            *alongTrack = AngleDifference(lon3, lon1) * k * 60.0;
        } else {
            *crossTrack = (lat3 - lat1) * 60.0;
            *alongTrack = AngleDifference(lon1, lon3) * k * 60.0;
        }
        return true;
    }
    // In the Mercator plane (x longitude, y meridional parts) rhumb lines are
    // straight and keep their courses.
    double d12 = 0.0, c12 = 0.0;
    RhumbLineInverse(lat1, lon1, lat2, lon2, &d12, &c12);
    // The Mercator projection preserves angles, so the perpendicular drawn to starboard in the
    // plane is also perpendicular on the sphere.
    const double p = NormalizeAngle360(c12 + 90.0);
    // Point 3 is placed on the same turn of longitude as point 1. With lon1 = 179 and lon3 = -179
    // it becomes 181, so the plane construction does not jump across the map.
    const double lon3u = lon1 + AngleDifference(lon3, lon1);
    double xf = 0.0, yf = 0.0;
    LinesIntersectByBearing(lon1, MeridionalParts(lat1), c12, lon3u, MeridionalParts(lat3), p, &xf,
                            &yf);
    const double latF = LatitudeFromMeridionalParts(yf);
    double along = 0.0, ca = 0.0, cross = 0.0, cc = 0.0;
    RhumbLineInverse(lat1, lon1, latF, xf, &along, &ca);
    // The course to the foot of the perpendicular is either about c12 or its opposite, so a limit
    // of 100 degrees separates ahead from behind with room for rounding. The cross-track sign
    // below is found the same way.
    if (!IsAngleWithin(c12, ca, 100.0))
        along = -along;
    RhumbLineInverse(latF, xf, lat3, lon3u, &cross, &cc);
    if (!IsAngleWithin(p, cc, 100.0))
        cross = -cross;
    *alongTrack = along;
    *crossTrack = cross;
    return true;
}

// --- Moving vessels ----------------------------------------------------------------------------

void ApproachToWaypoint(double lat1, double lon1, double speed, double course, double lat2,
                        double lon2, double* distance, double* time, double* lat, double* lon)
{
    double d = 0.0, c = 0.0;
    GreatCircleInverse(lat1, lon1, lat2, lon2, &d, &c);
    *distance = d;
    // Without speed, or already at the waypoint, the present position, the direct distance and
    // time 0 are returned.
    if (std::fabs(speed) >= kTol && std::fabs(d) >= kTol) {
        double alat = 0.0, alon = 0.0, xt = 0.0, at = 0.0;
        // The point 50 nm ahead merely gives the track a direction. With the waypoint abaft the
        // beam, at is negative for a positive speed, and so is the time.
        GreatCircleDestinationLatLon(lat1, lon1, course, 50.0, &alat, &alon);
        GreatCircleCrossTrack(lat1, lon1, alat, alon, lat2, lon2, &xt, &at);
        *time = at / speed * 3600.0;
        *distance = std::fabs(xt);
        GreatCircleDestinationLatLon(lat1, lon1, course, at, lat, lon);
        return;
    }
    *time = 0.0;
    *lat = lat1;
    *lon = lon1;
}

void SphericalClosestApproach(double lat1, double lon1, double speed1, double course1, double lat2,
                              double lon2, double speed2, double course2, double* distance,
                              double* time, double* lat, double* lon)
{
    // The velocity of vessel 1 relative to vessel 2 lets vessel 2 be treated as standing still.
    // Opposing vessels at 10 knots each, 10 nm apart and head on, close at 20 knots and meet after
    // 0.5 h, or 1800 s.
    const double vx = std::sin(Rad(course1)) * speed1 - std::sin(Rad(course2)) * speed2;
    const double vy = std::cos(Rad(course1)) * speed1 - std::cos(Rad(course2)) * speed2;
    const double v = std::sqrt(vx * vx + vy * vy);
    double d = 0.0, c = 0.0;
    GreatCircleInverse(lat1, lon1, lat2, lon2, &d, &c);
    *distance = d;
    // With no relative motion the separation never changes, so the present distance and position
    // stand as the answer.
    if (v < kTol || std::fabs(d) < kTol) {
        *time = 0.0;
        *lat = lat1;
        *lon = lon1;
        return;
    }
    double plat = 0.0, plon = 0.0, xt = 0.0, at = 0.0;
    // atan2 takes the east component first, which makes the angle a compass bearing clockwise from
    // north.
    GreatCircleDestinationLatLon(lat1, lon1, Deg(std::atan2(vx, vy)), 50.0, &plat, &plon);
    GreatCircleCrossTrack(lat1, lon1, plat, plon, lat2, lon2, &xt, &at);
    const double tc = at / v;
    double m1lat = 0.0, m1lon = 0.0, m2lat = 0.0, m2lon = 0.0;
    // Both vessels are moved along their own courses for the same time and the distance is
    // measured afresh. A negative tc, for an approach already past, moves both of them backwards.
    GreatCircleDestinationLatLon(lat1, lon1, course1, tc * speed1, &m1lat, &m1lon);
    GreatCircleDestinationLatLon(lat2, lon2, course2, tc * speed2, &m2lat, &m2lon);
    GreatCircleInverse(m1lat, m1lon, m2lat, m2lon, distance, &c);
    *time = tc * 3600.0;
    *lat = m1lat;
    *lon = m1lon;
}

void TrackCrossing(double lat1, double lon1, double lat2, double lon2, double speed1,
                   double course1, double lat3, double lon3, double speed2, double course2,
                   double* distance, double* time)
{
    // This is the part of the other vessel's speed that runs across own course, positive towards
    // starboard. When it vanishes the track is never crossed, reported as time -1.
    const double w = std::sin(Rad(OnceInto180(course2 - course1))) * speed2;
    if (std::fabs(w) < kTol) {
        *time = -1.0;
        *distance = 0.0;
        return;
    }
    // Crossing time from an own position, then the separation and its direction.
    auto cross = [&](double olat, double olon, double* t, double* sep, double* g) {
        double alat = 0.0, alon = 0.0, blat = 0.0, blon = 0.0, xt = 0.0, at = 0.0;
        // The line is drawn from 50 nm ahead to 50 nm astern, so its right-hand side is own port
        // side. A vessel to port (xt > 0) moving to starboard (w > 0) therefore gets a positive
        // crossing time.
        GreatCircleDestinationLatLon(olat, olon, course1, 50.0, &alat, &alon);
        GreatCircleDestinationLatLon(olat, olon, course1, -50.0, &blat, &blon);
        GreatCircleCrossTrack(alat, alon, blat, blon, lat3, lon3, &xt, &at);
        *t = xt / w;
        // Captured by copy because olat and olon end with the call to cross. The copied sep and g
        // are pointers, so they must still refer to living variables when the returned function
        // runs.
        return [=](double tt) {
            double m1lat = 0.0, m1lon = 0.0, m2lat = 0.0, m2lon = 0.0, c = 0.0;
            GreatCircleDestinationLatLon(olat, olon, course1, tt * speed1, &m1lat, &m1lon);
            GreatCircleDestinationLatLon(lat3, lon3, course2, tt * speed2, &m2lat, &m2lon);
            GreatCircleInverse(m1lat, m1lon, m2lat, m2lon, sep, &c);
            *g = std::fabs(NormalizeAngle180(course1 - c));
        };
    };
    double t = 0.0, sep = 0.0, g = 0.0;
    auto move = cross(lat1, lon1, &t, &sep, &g);
    *time = t;
    if (t < 0.0) {
        *time = -1.0;
        *distance = 0.0;
        return;
    }
    move(t);
    // At the crossing the other vessel bears nearly ahead or nearly astern, so 100 degrees tells
    // the two apart. If it is astern of the first own position, the second one is tried: ahead of
    // that gives distance 0, astern of it gives a negative distance. The time then belongs to the
    // second position.
    if (g >= 100.0) {
        auto move2 = cross(lat2, lon2, &t, &sep, &g);
        move2(t);
        sep = g < 100.0 ? 0.0 : -sep;
    }
    *distance = sep;
    *time = t * 3600.0;
}

void PredictPosition(double t, double lat, double lon, double heading, double course, double speed,
                     double rateOfTurn, double* latOut, double* lonOut, double* headingOut,
                     double* centreLat, double* centreLon)
{
    // The turning radius grows without limit as the rate vanishes, so a slow turn is run as a
    // straight line. The centre is then put 1000 nm abeam on the side of the turn, to starboard
    // for a rate of exactly 0.
    if (std::fabs(rateOfTurn) < 0.01) {
        *headingOut = heading;
        GreatCircleDestinationLatLon(lat, lon, course, t * speed / 3600.0, latOut, lonOut);
        const double abeam = rateOfTurn < 0.0 ? course - 90.0 : course + 90.0;
        GreatCircleDestinationLatLon(lat, lon, abeam, 1000.0, centreLat, centreLon);
        return;
    }
    const double r = rateOfTurn / 60.0; // degrees per second
    const double turned = t * r;
    *headingOut = NormalizeAngle360(heading + turned);
    // The speed per second divided by the turn rate in radians per second. At 12 knots and 60
    // degrees per minute, r is 1 and R is about 0.191 nm.
    const double R = speed * 360.0 / (r * 2.0 * kPi * 3600.0); // nm, negative to port
    double g = 0.0;
    GreatCircleDestination(lat, lon, course + 90.0, R, centreLat, centreLon, &g);
    // A negative radius was travelled backwards, so the final course came out reversed; this turns
    // it back to starboard of the vessel's course.
    if (R < 0.0)
        g -= 180.0;
    // g - 90 is the old course carried to the centre, and adding the turn gives the new one. The
    // vessel lies 90 degrees to port of that as seen from the centre, while a negative R flips it
    // to starboard. On course 000 after 90 degrees to starboard, it is due north of the centre.
    GreatCircleDestinationLatLon(*centreLat, *centreLon, NormalizeAngle360(g - 90.0 + turned) - 90.0,
                                 R, latOut, lonOut);
}

bool DeadReckonAccel(double dt, double* lat, double* lon, double* heading, double* course,
                     double* speed, double yawRate, double acceleration, double courseRate)
{
    // Speed and acceleration are in metres and seconds. At 5 m/s with -1 m/s2, 4 s give 20 - 8 =
    // 12 m, but 12 s give -12 m, which is refused before any state has been changed.
    const double d = *speed * dt + acceleration * dt * dt / 2.0;
    if (d < 0.0)
        return false;
    // The step follows the starting course in a straight line, so the position must be moved
    // before speed and course are updated; courseRate takes effect in the next step.
    GreatCircleDestinationLatLon(*lat, *lon, *course, d / kMetresPerNm, lat, lon);
    *heading += dt * yawRate;
    *speed += dt * acceleration;
    *course += dt * courseRate;
    return true;
}

// Notation: Z = N + iE, the displacement as a complex number with north real and
// east imaginary, so that a velocity u ahead and w to starboard at heading theta is
// (u + iw) e^{i theta}. With q0 = u0 + i w0 and q1 = a + i b the displacement is
// Z = q0 I0 + q1 I1, I0 = integral of e^{i theta(t)}, I1 = integral of t e^{i theta(t)}.
void DeadReckonClothoid(double dt, double* lat, double* lon, double* heading, double* forwardSpeed,
                        double* starboardSpeed, double* yawRate, double a, double b, double e)
{
    using cplx = std::complex<double>;
    const cplx i(0.0, 1.0);
    const double u0 = *forwardSpeed;
    const double w0 = *starboardSpeed;
    const double om0 = *yawRate;
    const double th0 = *heading;
    const double s0 = std::sin(th0), c0 = std::cos(th0);
    double N = 0.0;
    double E = 0.0;

    if (std::fabs(e) > 1e-6) {
        // theta = thc + (e / 2) (t + om0 / e)^2; the Fresnel substitution
        // s = (om0 + e t) / sqrt(pi |e|) turns I0 into Fresnel integrals.
        const double sigma = e > 0.0 ? 1.0 : -1.0;
        const double k = std::sqrt(kPi / std::fabs(e));
        const double root = std::sqrt(kPi * std::fabs(e));
        const double thc = th0 - om0 * om0 / (2.0 * e);
        double C0 = 0.0, S0 = 0.0, C1 = 0.0, S1 = 0.0;
        FresnelIntegrals(om0 / root, &C0, &S0);
        FresnelIntegrals((om0 + e * dt) / root, &C1, &S1);
        // The substitution gives dt = sigma * k * ds, hence the leading factor. For a negative e
        // the phase runs the other way, which changes the sign of the sine integral.
        const cplx I0 = sigma * k * std::exp(i * thc) * cplx(C1 - C0, sigma * (S1 - S0));
        const double th1 = th0 + om0 * dt + e * dt * dt / 2.0;
        // Integration by parts: the derivative of e^{i theta} is i (om0 + e t) e^{i theta}, so I1
        // follows from the end values and I0 without another Fresnel evaluation.
        const cplx I1 = (std::exp(i * th1) - std::exp(i * th0)) / (i * e) - (om0 / e) * I0;
        const cplx Z = cplx(u0, w0) * I0 + cplx(a, b) * I1;
        N = Z.real();
        E = Z.imag();
    } else if (std::fabs(om0) > 0.0001) {
        const double th1 = th0 + om0 * dt;
        const double s1 = std::sin(th1), c1 = std::cos(th1);
        const double om2 = om0 * om0;
        N = dt * (a * s1 + b * c1) / om0 +
            ((c1 - c0) * (w0 * om0 + a) - (s1 - s0) * (b - u0 * om0)) / om2;
        E = dt * (b * s1 - a * c1) / om0 +
            ((s1 - s0) * (w0 * om0 + a) + (c1 - c0) * (b - u0 * om0)) / om2;
    } else {
        // The constant-rate form as om0 tends to 0, to first order in om0:
        // e^{i theta} ~ e^{i theta0} (1 + i om0 t).
        const cplx q0(u0, w0);
        const cplx q1(a, b);
        const cplx Z = std::exp(i * th0) *
                       (q0 * dt + q1 * (dt * dt / 2.0) +
                        i * om0 * (q0 * (dt * dt / 2.0) + q1 * (dt * dt * dt / 3.0)));
        N = Z.real();
        E = Z.imag();
    }

    *forwardSpeed = u0 + dt * a;
    *starboardSpeed = w0 + dt * b;
    *yawRate = om0 + dt * e;
    *heading = th0 + om0 * dt + e * dt * dt / 2.0;

    // Without displacement the division by distance below would be 0 / 0. The speeds, yaw rate and
    // heading have already been advanced by then.
    if (E == 0.0 && N == 0.0)
        return;
    const double distance = std::sqrt(E * E + N * N);
    // The arcsine yields bearings from 0 to 180, correct for the eastern half. A westward move is
    // mirrored: N = 1, E = -1 gives 45 and then 315 degrees.
    double bearing = kPi / 2.0 - SafeAsin(N / distance);
    if (E < 0.0)
        bearing = kTwoPi - bearing;
    GreatCircleDestinationLatLon(*lat, *lon, Deg(bearing), distance / kMetresPerNm, lat, lon);
}

// --- Ellipsoid -----------------------------------------------------------------------------------

void RadiiOfCurvature(double lat, double* M, double* N, double a, double inverseFlattening)
{
    // An inverse flattening of 0 stands for a sphere and must be caught before the division.
    if (inverseFlattening == 0.0) {
        *M = a;
        *N = a;
        return;
    }
    const double f = 1.0 / inverseFlattening;
    const double e2 = (2.0 - f) * f;
    const double s = std::sin(Rad(lat));
    const double w = 1.0 - e2 * s * s;
    *N = a / std::sqrt(w);
    *M = (1.0 - e2) * a / (w * std::sqrt(w));
}

// A local flat approximation for small differences; the results are in the unit of a. On a sphere
// of 6371000 m at 60N, one degree is about 111195 m north but half that east.
void DegreesToMetres(double lat, double dlat, double dlon, double* east, double* north, double a,
                     double inverseFlattening)
{
    double M = 0.0, N = 0.0;
    RadiiOfCurvature(lat, &M, &N, a, inverseFlattening);
    *east = std::cos(Rad(lat)) * Rad(dlon) * N;
    *north = Rad(dlat) * M;
}

// Takes radii already computed, so that they can be reused for many points, and adds h to both to
// scale the result to that height.
void DegreesToMetresWithRadii(double lat, double dlat, double dlon, double* east, double* north,
                              double M, double N, double h)
{
    *east = std::cos(Rad(lat)) * Rad(dlon) * (N + h);
    *north = Rad(dlat) * (M + h);
}

void GeocentricDirection(double x, double y, double z, double* lat, double* lon,
                         double inverseFlattening, bool inDegrees)
{
    double p = std::sqrt(x * x + y * y);
    if (inverseFlattening != 0.0) {
        const double f = 1.0 / inverseFlattening;
        // For a point on the ellipsoid's surface, shrinking p by 1 - e2 turns the geocentric
        // latitude into the geodetic one. atan2 also copes with p = 0 on the axis, giving 90 or
        // -90.
        p *= 1.0 - (2.0 - f) * f;
    }
    *lat = std::atan2(z, p);
    *lon = std::atan2(y, x);
    if (inDegrees) {
        *lat = Deg(*lat);
        *lon = Deg(*lon);
    }
}

// --- Fresnel integrals -----------------------------------------------------------------------------

void FresnelIntegrals(double x, double* C, double* S)
{
    static const double kPf[12] = {39.06207702,  -102.4339798, 118.5343352, -78.8035274,
                                   32.20380908,  -7.450551455, 0.325206461, 0.325539361,
                                   0.000606222,  -0.09676631,  9.34636e-08, 0.318309844};
    static const double kPg[12] = {-10.89968491, 22.28401942,  -15.10996796, -0.695291507,
                                   7.477942354,  -5.199186089, 1.622793598,  -0.046292605,
                                   -0.152068115, -4.07292e-05, 0.101321519,  0.0};
    const double y = std::fabs(x);
    double c = 0.0;
    double s = 0.0;
    // The alternating series is stopped after n = 10. At y = 1.6 the first omitted term is below
    // 1e-9, but the terms grow quickly with y, so a wider range would need more of them.
    if (y < 1.6) {
        // Maclaurin series in powers of y^4.
        const double y4 = y * y * y * y;
        const double h = kPi / 2.0;
        double power = y; // y^(4n+1)
        double hp = 1.0;  // (pi/2)^(2n)
        double fact = 1.0; // (2n)!
        for (int n = 0; n <= 10; ++n) {
            if (n > 0) {
                power *= y4;
                hp *= h * h;
                fact *= (2.0 * n - 1.0) * (2.0 * n);
            }
            const double sign = (n % 2 == 0) ? 1.0 : -1.0;
            c += sign * hp * power / (fact * (4.0 * n + 1.0));
            s += sign * hp * h * power * y * y / (fact * (2.0 * n + 1.0) * (4.0 * n + 3.0));
        }
    } else {
        const double t = 1.0 / (y * y);
        double pf = 0.0;
        double pg = 0.0;
        // Horner's scheme in 1 / y^2: the tables run from the highest power down to the constant,
        // so their order matters.
        for (int k = 0; k < 12; ++k) {
            pf = pf * t + kPf[k];
            pg = pg * t + kPg[k];
        }
        const double f = pf / y;
        const double g = pg / y;
        const double q = kPi / 2.0 * y * y;
        c = 0.5 + f * std::sin(q) - g * std::cos(q);
        s = 0.5 - f * std::cos(q) - g * std::sin(q);
    }
    // Both integrals are odd functions, so the work is done on the absolute value and the sign
    // restored here.
    if (x < 0.0) {
        c = -c;
        s = -s;
    }
    *C = c;
    *S = s;
}
