// Source: EPSG Guidance Note 7-2, section 3.5.4 (Cassini-Soldner).
// Departures:
// - the inverse is Newton's iteration on the forward series, started from
//   the sphere's closed inverse at the footpoint latitude, so that it returns
//   the forward's point (to 1e-14 of the semi-major axis) wherever that point
//   lies within a quarter turn of longitude of the meridian, and not the
//   truncation of the note's inverse series (5e-9 rad at 60 km, kilometres
//   at 40 degrees); beyond the quarter turn the forward series fold over the
//   near half, so the inverse refuses what it cannot reach from there;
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

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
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

plane_pair cassini_soldner::unit_forward(double dlon, double phi, unit_partials* partials) const
{
    const double e2 = ellipsoid_.eccentricity_squared(), ep2 = ellipsoid_.second_eccentricity_squared();
    const double s = std::sin(phi), c = std::cos(phi), tn = s / c;
    const double big_a = dlon * c, a2 = big_a * big_a, a3 = a2 * big_a, a4 = a2 * a2;
    const double t = tn * tn, cc = ep2 * c * c;
    const double w = 1.0 - e2 * s * s, nu = ellipsoid_.semi_major_axis() / std::sqrt(w);
    // E' = nu g and N' = M - M0 + nu tan h, with the two brackets in A.
    const double kx = 8.0 - t + 8.0 * cc, ky = 5.0 - t + 6.0 * cc;
    const double g = big_a - t * (a3 / 6.0 + kx * a4 * big_a / 120.0);
    const double h = a2 / 2.0 + ky * a4 / 24.0;
    if (partials) {
        // d/dphi of A, T = tan^2, C = e'^2 cos^2 and nu; dM/dphi is rho.
        const double da = -dlon * s, dt = 2.0 * tn / (c * c), dcc = -2.0 * ep2 * s * c;
        const double dnu = nu * e2 * s * c / w, rho = nu * (1.0 - e2) / w;
        const double dg = da - (dt * a3 + 3.0 * t * a2 * da) / 6.0 -
                          ((dt * kx + t * (8.0 * dcc - dt)) * a4 * big_a + 5.0 * t * kx * a4 * da) / 120.0;
        const double dh = big_a * da + ((6.0 * dcc - dt) * a4 + 4.0 * ky * a3 * da) / 24.0;
        partials->east_dlon = nu * c * (1.0 - t * (a2 / 2.0 + kx * a4 / 24.0));
        partials->east_dphi = dnu * g + nu * dg;
        partials->north_dlon = nu * s * (big_a + ky * a3 / 6.0);
        partials->north_dphi = rho + (dnu * tn + nu / (c * c)) * h + nu * tn * dh;
    }
    return {nu * g, meridian_arc(phi, s, c) - origin_arc_ + nu * tn * h};
}

std::optional<plane_pair> cassini_soldner::unit_inverse(double east, double north) const
{
    // The sphere's closed inverse at the footpoint latitude starts it: within
    // a fraction of a degree everywhere, where the note's inverse series is
    // tens of degrees off far from the meridian.
    const double phi1 = meridian_.latitude(origin_arc_ + north);
    const double s1 = std::sin(phi1), c1 = std::cos(phi1);
    const double nu1 = ellipsoid_.semi_major_axis() / std::sqrt(1.0 - ellipsoid_.eccentricity_squared() * s1 * s1);
    const double d = east / nu1;
    const double reach = pi / 2.0 - quarter_turn_guard;
    plane_pair at(std::clamp(std::atan2(std::sin(d), std::cos(d) * c1), -reach, reach),
                  std::asin(std::clamp(s1 * std::cos(d), -1.0, 1.0)));
    // Newton's steps, each halved until the miss shrinks; the miss is
    // measured on the forward series itself, so a converged point is the
    // forward's own to rounding.
    const double close_enough = 1e-14 * ellipsoid_.semi_major_axis();
    unit_partials j;
    plane_pair image = unit_forward(at.x, at.y, &j);
    double miss = std::hypot(east - image.x, north - image.y);
    for (int step = 0; step < 50 && miss > close_enough; ++step) {
        const double det = j.east_dlon * j.north_dphi - j.east_dphi * j.north_dlon;
        const double rx = east - image.x, ry = north - image.y;
        const double dl = (rx * j.north_dphi - ry * j.east_dphi) / det;
        const double dp = (ry * j.east_dlon - rx * j.north_dlon) / det;
        if (!std::isfinite(dl) || !std::isfinite(dp))
            break;
        bool shrank = false;
        for (double k = 1.0; k > 1e-6 && !shrank; k /= 2.0) {
            const plane_pair next(std::clamp(at.x + k * dl, -reach, reach),
                                  std::clamp(at.y + k * dp, -pi / 2.0, pi / 2.0));
            unit_partials jn;
            const plane_pair next_image = unit_forward(next.x, next.y, &jn);
            const double next_miss = std::hypot(east - next_image.x, north - next_image.y);
            if (next_miss < miss) {
                at = next, image = next_image, j = jn, miss = next_miss;
                shrank = true;
            }
        }
        if (!shrank)
            break;
    }
    if (!(miss <= close_enough))
        return std::nullopt;
    return at;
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
    // A coordinate that is no number stays one; the callers refuse it.
    if (!std::isfinite(u.x) || !std::isfinite(u.y))
        return vertex3(u.x + u.y, u.x + u.y, u.z);
    const std::optional<plane_pair> at = unit_inverse(u.x, u.y);
    if (!at)
        throw operation_error(grid, "geo2::error: result not defined",
                              "the ellipsoidal Cassini-Soldner inverse reaches only points within 90 degrees of "
                              "longitude of the central meridian, and none of them maps to this grid position");
    return vertex3(normalize_longitude_pi_loose(origin_.x + at->x), at->y, u.z);
}

std::unique_ptr<transform> cassini_soldner::clone() const { return std::make_unique<cassini_soldner>(*this); }

std::unique_ptr<transform> cassini_soldner::inverse() const
{
    return std::make_unique<reverse_cassini_soldner>(*this);
}

} // namespace Hvl::geo2
