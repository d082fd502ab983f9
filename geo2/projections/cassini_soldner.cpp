// Source: EPSG Guidance Note 7-2, section 3.5.4 (Cassini-Soldner).
// Departures:
// - the inverse series is followed by one fixed-point correction against
//   the forward series, so that the inverse returns the forward's point
//   (within 1e-11 rad over real areas of use) and not the truncation of
//   the two series (up to 5e-9 rad);
// - the meridian arc and the footpoint latitude are the ellipsoid's own
//   Fourier sums (meridian_distance), exact to rounding on every flattening
//   up to 1/2, where the note's series in e^2 to e^6 leave hundreds of
//   metres on the giant planets; tan comes from sin/cos and rho1 from nu1;
// - on the sphere the closed forms replace both series: the whole sphere
//   maps (points beyond 90 degrees of longitude to northings beyond the
//   poles) and comes back.
#include "geo2/projections/cassini_soldner.h"

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <cmath>

namespace Hvl::geo2 {

namespace {
constexpr double pi = 3.14159265358979323846;
constexpr double quarter_turn_guard = 1e-8;
} // namespace

cassini_soldner::cassini_soldner() { cassini_soldner::update_derived(); }

cassini_soldner::cassini_soldner(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    cassini_soldner::update_derived();
}

void cassini_soldner::update_derived()
{
    meridian_ = meridian_distance(ellipsoid_);
    sphere_ = ellipsoid_.eccentricity_squared() == 0.0;
    origin_arc_ = meridian_arc(origin_.y);
}

std::string cassini_soldner::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, meridian_distance_max_flattening, "the meridian distance");
    return fault;
}

double cassini_soldner::meridian_arc(double phi) const { return meridian_.arc(phi); }

double cassini_soldner::meridian_arc(double phi, double sin_phi, double cos_phi) const
{
    return meridian_.arc(phi, sin_phi, cos_phi);
}

plane_pair cassini_soldner::unit_forward(double dlon, double phi) const
{
    const double e2 = ellipsoid_.eccentricity_squared(), ep2 = ellipsoid_.second_eccentricity_squared();
    const double s = std::sin(phi), c = std::cos(phi), tn = s / c;
    const double big_a = dlon * c, a2 = big_a * big_a, a4 = a2 * a2;
    const double t = tn * tn, cc = ep2 * c * c;
    const double nu = ellipsoid_.semi_major_axis() / std::sqrt(1.0 - e2 * s * s);
    return {nu * big_a * (1.0 - t * (a2 / 6.0 + (8.0 - t + 8.0 * cc) * a4 / 120.0)),
            meridian_arc(phi, s, c) - origin_arc_ + nu * tn * (a2 / 2.0 + (5.0 - t + 6.0 * cc) * a4 / 24.0)};
}

plane_pair cassini_soldner::unit_inverse_series(double east, double north) const
{
    const double phi1 = meridian_.latitude(origin_arc_ + north);
    const double s1 = std::sin(phi1), c1 = std::cos(phi1), tn = s1 / c1, t1 = tn * tn;
    // nu1 and rho1 from one root: rho = nu (1 - e2) / (1 - e2 sin^2).
    const double e2 = ellipsoid_.eccentricity_squared(), w = 1.0 - e2 * s1 * s1;
    const double nu1 = ellipsoid_.semi_major_axis() / std::sqrt(w), rho1 = nu1 * (1.0 - e2) / w;
    const double d = east / nu1, d2 = d * d, d4 = d2 * d2;
    const double lat = phi1 - (nu1 * tn / rho1) * (d2 / 2.0 - (1.0 + 3.0 * t1) * d4 / 24.0);
    const double dlon = d * (1.0 - t1 * (d2 / 3.0 - (1.0 + 3.0 * t1) * d4 / 15.0)) / c1;
    return {dlon, lat};
}

vertex3 cassini_soldner::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dlon = normalize_longitude_pi(geographic.x - origin_.x);
    if (sphere_) {
        // The spherical form is closed: the whole sphere maps, points beyond
        // a quarter turn of longitude to northings beyond the poles.
        const double s = std::sin(geographic.y), c = std::cos(geographic.y);
        const double r = ellipsoid_.semi_major_axis();
        const vertex3 en(r * std::asin(c * std::sin(dlon)), r * std::atan2(s, c * std::cos(dlon)) - origin_arc_,
                         geographic.z);
        return apply_false_origin(scale_axes(en, false), false);
    }
    if (std::fabs(std::fabs(dlon) - pi / 2.0) <= quarter_turn_guard)
        throw operation_error(geographic, "geo2::error: result not defined",
                              "the point is 90 degrees of longitude from the central meridian, where the "
                              "Cassini-Soldner projection has no value");
    const plane_pair en = unit_forward(dlon, geographic.y);
    return apply_false_origin(scale_axes(vertex3(en.x, en.y, geographic.z), false), false);
}

vertex3 cassini_soldner::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    if (sphere_) {
        const double r = ellipsoid_.semi_major_axis();
        const double x = u.x / r, d = (u.y + origin_arc_) / r;
        const double lat = std::asin(std::sin(d) * std::cos(x));
        const double dlon = std::atan2(std::sin(x), std::cos(x) * std::cos(d));
        return vertex3(normalize_longitude_pi_loose(origin_.x + dlon), lat, u.z);
    }
    // The series inverts the forward series only to its truncation (5e-9
    // rad at 60 km from the meridian, EPSG:28191). Its own error changes
    // slowly, so the error it makes at the forward image of its estimate
    // is the error of the estimate: one correction leaves 3e-14 rad within
    // 6 degrees of the meridian and 70 degrees of the equator.
    const plane_pair first = unit_inverse_series(u.x, u.y);
    const plane_pair image = unit_forward(first.x, first.y);
    const plane_pair again = unit_inverse_series(image.x, image.y);
    const plane_pair best(first.x + (first.x - again.x), first.y + (first.y - again.y));
    return vertex3(normalize_longitude_pi_loose(origin_.x + best.x), best.y, u.z);
}

std::unique_ptr<transform> cassini_soldner::clone() const { return std::make_unique<cassini_soldner>(*this); }

std::unique_ptr<transform> cassini_soldner::inverse() const
{
    return std::make_unique<reverse_cassini_soldner>(*this);
}

} // namespace Hvl::geo2
