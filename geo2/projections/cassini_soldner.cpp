// Source: EPSG Guidance Note 7-2, section 3.5.4 (Cassini-Soldner).
// Departures:
// - the inverse series is followed by one fixed-point correction against
//   the forward series, so that the inverse returns the forward's point
//   (within 1e-11 rad over real areas of use) and not the truncation of
//   the two series (up to 5e-9 rad);
// - the multiple-angle sines of the meridian arc and the footpoint series
//   come from one sine and cosine by the angle-sum rules, tan from sin/cos,
//   and rho1 from nu1: the same values with fewer transcendental calls.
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
    const double a = ellipsoid_.semi_major_axis(), f = ellipsoid_.flattening();
    const double e2 = ellipsoid_.eccentricity_squared(), e4 = e2 * e2, e6 = e4 * e2;
    arc_[0] = a * (1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0);
    arc_[1] = -a * (3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0);
    arc_[2] = a * (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0);
    arc_[3] = -a * 35.0 * e6 / 3072.0;
    arc_[4] = 0.0;
    const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n2 * n2, n5 = n4 * n;
    arc_scale_ = 1.0 - n + 5.0 * n2 / 4.0 - 5.0 * n3 / 4.0 + 81.0 * n4 / 64.0 - 81.0 * n5 / 64.0;
    footpoint_[0] = 1.5 * n - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0;
    footpoint_[1] = 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0;
    footpoint_[2] = 151.0 * n3 / 96.0 - 417.0 * n5 / 128.0;
    footpoint_[3] = 1097.0 * n4 / 512.0;
    origin_arc_ = meridian_arc(origin_.y);
}

namespace {
// sin 2x, sin 4x, sin 6x and sin 8x from sin 2x and cos 2x.
struct even_sines {
    double s2, s4, s6, s8;
};

even_sines sines_of_multiples(double s2, double c2)
{
    const double s4 = 2.0 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    return {s2, s4, s4 * c2 + c4 * s2, 2.0 * s4 * c4};
}
} // namespace

double cassini_soldner::meridian_arc(double phi) const
{
    return meridian_arc(phi, std::sin(phi), std::cos(phi));
}

double cassini_soldner::meridian_arc(double phi, double sin_phi, double cos_phi) const
{
    const even_sines m = sines_of_multiples(2.0 * sin_phi * cos_phi, cos_phi * cos_phi - sin_phi * sin_phi);
    return arc_[0] * phi + arc_[1] * m.s2 + arc_[2] * m.s4 + arc_[3] * m.s6 + arc_[4] * m.s8;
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
    const double mu = (origin_arc_ + north) / arc_[0];
    const even_sines m = sines_of_multiples(std::sin(2.0 * mu), std::cos(2.0 * mu));
    const double phi1 = mu + footpoint_[0] * m.s2 + footpoint_[1] * m.s4 + footpoint_[2] * m.s6 + footpoint_[3] * m.s8;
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
