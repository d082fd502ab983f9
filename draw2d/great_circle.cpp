/*
 * Finds where two great circles meet by solving the spherical triangle formed by the two points
 * and the intersection. The distance and courses between the points come first, then the angles
 * between those courses and the given ones, and finally the distance from p1 to the meeting point,
 * which is laid off along course1. Cases without one clear forward intersection are thrown before
 * that last step.
 */
#include "draw2d/great_circle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geo2/objects/geo_error.h"

namespace Hvl::cad::draw2d
{

namespace
{
// Rounding can carry a cosine just past ±1, where acos gives NaN.
double clamped_acos(double c)
{
    return std::acos(std::clamp(c, -1.0, 1.0));
}
} // namespace

vertex<double> intersect_great_circles(const vertex<double>& p1, double course1, const vertex<double>& p2,
                                       double course2)
{
    constexpr double pi = std::numbers::pi;
    constexpr double two_pi = 2.0 * pi;
    const double lon1 = p1.x, lat1 = p1.y, lon2 = p2.x, lat2 = p2.y;

    const double dlat = lat2 - lat1;
    double dlon = lon2 - lon1;
    // Wraps the difference into [-π, π) so that its sign tells east from west: from 170° to -170°
    // the difference of -340° becomes 20°.
    if (dlon < -pi || dlon >= pi)
        dlon = (dlon + pi) - two_pi * std::floor((dlon + pi) / two_pi) - pi;

    const double s_lat = std::sin(dlat / 2.0), s_lon = std::sin(dlon / 2.0);
    const double d12 =
        2.0 *
        std::asin(std::min(1.0, std::sqrt(s_lat * s_lat + std::cos(lat1) * std::cos(lat2) * s_lon * s_lon)));
    if (d12 == 0.0)
        return p1;
    const double sin_d12 = std::sin(d12);
    // Antipodal points: every great circle through one passes the other, so the circles meet
    // at both and the course between them is undefined.
    if (sin_d12 == 0.0 || d12 >= pi)
        throw geo2::geo_error("intersect_great_circles: ambiguous intersection point");
    const double cos_d12 = std::cos(d12);

    const double a = clamped_acos((std::sin(lat2) - std::sin(lat1) * cos_d12) / (sin_d12 * std::cos(lat1)));
    const double b = clamped_acos((std::sin(lat1) - std::sin(lat2) * cos_d12) / (sin_d12 * std::cos(lat2)));
    double crs12 = 0.0, crs21 = 0.0;
    // acos cannot tell east from west. With p2 to the east, the course there is a and the course
    // back is 2π - b.
    if (s_lon > 0.0) {
        crs12 = a;
        crs21 = two_pi - b;
    } else {
        crs12 = two_pi - a;
        crs21 = b;
    }

    // Angles at p1 and p2 between the joining arc and the given courses. Only their sines and
    // cosines are used, so leftover turns do not matter. For points on the equator at longitudes 0
    // and π/2, both heading north, each is -π/2 and the result is the pole.
    const double ang1 = std::fmod(course1 - crs12 + pi, two_pi) - pi;
    const double ang2 = std::fmod(crs21 - course2 + pi, two_pi) - pi;
    const double s1 = std::sin(ang1), s2 = std::sin(ang2);
    if (s1 == 0.0 && s2 == 0.0)
        throw geo2::geo_error("intersect_great_circles: infinite intersection point");
    // Opposite signs mean that the courses leave the joining arc on different sides.
    if (s1 * s2 < 0.0)
        throw geo2::geo_error("intersect_great_circles: ambiguous intersection point");

    const double c1 = std::cos(ang1), c2 = std::cos(ang2);
    const double ang3 = clamped_acos(s1 * s2 * cos_d12 - c1 * c2);
    const double d13 = std::atan2(s1 * s2 * sin_d12, c2 + c1 * std::cos(ang3));
    const double lat3 = std::asin(std::clamp(
        std::sin(lat1) * std::cos(d13) + std::cos(lat1) * std::sin(d13) * std::cos(course1), -1.0, 1.0));
    const double lon3 = lon1 + std::atan2(std::sin(course1) * std::sin(d13) * std::cos(lat1),
                                          std::cos(d13) - std::sin(lat1) * std::sin(lat3));
    return {lon3, lat3};
}

} // namespace Hvl::cad::draw2d
