// Source: EPSG Guidance Note 7-2, section 3.2.1 (Lambert Conic Conformal).
//
// Departures from the note's wording, each for a sound result:
// - the convergence is the polar angle n dlon - theta_offset, with dlon in
//   [-pi, pi), at every latitude (the grid meridians of a cone converge by
//   n dlon in both hemispheres and beyond a quarter turn);
// - a cone constant within 1e-8 of 0 is kept, and apply refuses it, rather
//   than replacing it by 1 (which would define another projection);
// - the west-orientated class negates its stored false easting only when
//   built and when the orientation changes to or from 3, and every
//   update_derived recomputes the constants, so that a copy assigned from
//   another projection follows its parameters.
#include "geo2/projections/lambert_conic_conformal.h"

#include "geo2/objects/latitude_series.h"

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
// It guards two quantities: the cone constant n, and the difference in radians between two
// standard parallels.
constexpr double cone_guard = 1e-8;
constexpr double latitude_step_tolerance = 1.5696105811844188e-11;
// The cap also ends the loop for a NaN latitude, whose step never compares below the tolerance.
constexpr int latitude_steps = 20;
} // namespace

// --- the common cone ---

void lambert_conic_conformal_base::compute_1sp()
{
    const double e = ellipsoid_.eccentricity(), a = ellipsoid_.semi_major_axis();
    const double phi0 = origin_.y;
    const double t0 = conformal_t(phi0, e), m0 = parallel_m(phi0, e);
    // The cone touches the ellipsoid along the origin's parallel, so its constant is the sine of
    // that latitude, negative in the south.
    n_ = std::sin(phi0);
    if (std::fabs(n_) <= cone_guard) {
        // Both divisions below need n. Zero constants mark the missing cone for check_cone, so the
        // failure shows on conversion and not while the object is built or updated.
        af_ = r0_ = 0.0;
        return;
    }
    const double t0n = std::pow(t0, n_);
    // The power cancels in r0 = a m0 / n: on a sphere with phi0 = 30 degrees, n = 0.5 and m0 =
    // 0.866, so r0 = 1.732 a. With n negative, aF and r0 are negative too, and inverse_map relies
    // on that sign.
    af_ = a * m0 / (t0n * n_);
    r0_ = af_ * t0n;
}

void lambert_conic_conformal_base::compute_2sp()
{
    const double e = ellipsoid_.eccentricity(), a = ellipsoid_.semi_major_axis();
    const double phi1 = standard_parallel_1(), phi2 = standard_parallel_2();
    const double tf = conformal_t(origin_.y, e), t1 = conformal_t(phi1, e), m1 = parallel_m(phi1, e);
    // Equal parallels would make the quotient below 0/0; its limit is the tangent cone's sine.
    if (std::fabs(phi1 - phi2) <= cone_guard) {
        n_ = std::sin(phi1);
    } else {
        const double t2 = conformal_t(phi2, e), m2 = parallel_m(phi2, e);
        // This n makes the cone true to scale on both parallels. For +30 and -30 degrees m1 = m2
        // while t1 = 1/t2, so the numerator vanishes and n falls to the guard below.
        n_ = (std::log(m1) - std::log(m2)) / (std::log(t1) - std::log(t2));
    }
    if (std::fabs(n_) <= cone_guard) {
        af_ = r0_ = 0.0;
        return;
    }
    // Parallel 1 fixes aF, and the choice of n makes parallel 2 agree with it. The origin's
    // latitude enters only r0, the radius at which northing is zero, so moving it shifts the grid
    // without changing the cone.
    af_ = a * m1 / (n_ * std::pow(t1, n_));
    r0_ = af_ * std::pow(tf, n_);
}

void lambert_conic_conformal_base::check_cone(const vertex3& v) const
{
    // The negated comparison also catches a NaN n. A zero r0 is let through, since an origin at
    // the cone's apex is valid; a zero aF is not, as inverse_map divides by it.
    if (!(std::fabs(n_) > cone_guard) || !std::isfinite(af_) || !std::isfinite(r0_) || af_ == 0.0)
        throw operation_error(v, "geo2::error: result not defined",
                              "the standard parallels (or the latitude of origin) give no cone: the Lambert conic "
                              "conformal projection has no value");
}

std::string lambert_conic_conformal_base::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    // The base's fault takes precedence; the flattening is examined only when the base finds
    // nothing.
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, conformal_inverse_max_flattening, "the Lambert conic conformal's inverse");
    return fault;
}

vertex3 lambert_conic_conformal_base::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    check_cone(geographic);
    const double e = ellipsoid_.eccentricity();
    const double r = std::pow(conformal_t(geographic.y, e), n_) * af_;
    // The longitude difference is wrapped before it is multiplied, because n is in general no
    // integer and a full turn would change theta. With n = 0.5, origin 170 and point -170 degrees,
    // the raw -340 would give -170, while the wrapped 20 gives 10.
    const double theta = n_ * normalize_longitude_pi(geographic.x - origin_.x) - theta_offset_;
    const vertex3 xy(r * std::sin(theta), r0_ - r * std::cos(theta), geographic.z);
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 lambert_conic_conformal_base::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    check_cone(grid);
    const double e = ellipsoid_.eccentricity();
    // The steps of forward_map are undone in reverse order: false origin first, then the axis
    // scales.
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    double x = u.x, dy = r0_ - u.y;
    double rho = std::sqrt(x * x + dy * dy);
    // In the south the forward radius is negative. Taking rho negative keeps rho / aF positive for
    // the fractional power, and turning both x and dy keeps atan2 from being half a turn off:
    // theta = 0.1 and r = -2 give x = -0.2, dy = -1.99, which atan2 would read as 0.1 - pi.
    if (n_ < 0.0) {
        rho = -rho;
        x = -x;
        dy = -dy;
    }
    // At the apex rho is 0: t is 0 for n > 0, the north pole, and infinite for n < 0, the south
    // pole.
    const double t = std::pow(rho / af_, 1.0 / n_);
    const double theta = std::atan2(x, dy);
    const double lon = normalize_longitude_pi_loose((theta + theta_offset_) / n_ + origin_.x);
    // This is the conformal latitude, already the answer on a sphere; both routes below start from
    // it.
    double phi = pi / 2.0 - 2.0 * std::atan(t);
    const double nf = third_flattening_of_eccentricity(e);
    // An infinite t would turn the series' quotients into NaN, so it goes to the iteration, as
    // does a flattening too large for the series.
    if (nf <= series_third_flattening_limit && std::isfinite(t)) {
        // phi from the conformal latitude chi = pi/2 - 2 atan t by its series;
        // sin 2chi and cos 2chi come from t itself.
        const double t2 = t * t, d = (1.0 + t2) * (1.0 + t2);
        // For t beyond about 1e77 d overflows; phi is then already -pi/2 to rounding, and the
        // correction is left out. At the equator t = 1 gives d = 4, sine 0 and cosine 1.
        if (std::isfinite(d))
            phi += sine_series_sum(geodetic_from_conformal_series(nf), 4.0 * t * (1.0 - t2) / d,
                                   (4.0 * t2 - (1.0 - t2) * (1.0 - t2)) / d);
        return vertex3(lon, phi, u.z);
    }
    for (int i = 0; i < latitude_steps; ++i) {
        const double next = latitude_from_t_step(phi, e, t);
        // The step is measured before phi is overwritten, so the newer value is the one kept.
        const bool done = std::fabs(phi - next) < latitude_step_tolerance;
        phi = next;
        if (done)
            break;
    }
    return vertex3(lon, phi, u.z);
}

double lambert_conic_conformal_base::convergence(const vertex3& p) const
{
    double dl = p.x - origin_.x;
    // A difference already in range is left untouched by rounding. 200 degrees becomes -160, and
    // 180 becomes -180. No cone check is made here.
    if (dl < -pi || dl >= pi)
        dl -= two_pi * std::floor((dl + pi) / two_pi);
    return n_ * dl - theta_offset_;
}

// --- 1SP ---

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp()
{
    set_variant(1, false);
    compute_1sp();
}

lambert_conic_conformal_1sp::lambert_conic_conformal_1sp(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                         const plane_pair& false_origin, double scale_factor)
    : lambert_conic_conformal_base(ellipsoid, origin, false_origin, scale_factor)
{
    mark_parameters_set(
        {pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing, pp_scale_factor});
    set_variant(1, false);
    // The base constructor leaves the cone constants at zero, so they are computed here.
    compute_1sp();
}

std::unique_ptr<transform> lambert_conic_conformal_1sp::clone() const
{
    return std::make_unique<lambert_conic_conformal_1sp>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp>(*this);
}

// --- 1SP west orientated ---

lambert_conic_conformal_1sp_west::lambert_conic_conformal_1sp_west(const datum_ellipsoid& ellipsoid,
                                                                   const plane_pair& origin,
                                                                   const plane_pair& false_origin,
                                                                   double scale_factor)
    : lambert_conic_conformal_1sp(ellipsoid, origin, false_origin, scale_factor)
{
    set_axis_orientation(3, false);
    // This reads the orientation, so it must follow the line that sets it.
    orient_false_easting();
}

void lambert_conic_conformal_1sp_west::orient_false_easting()
{
    const bool want = axis_orientation_ == 3;
    // The flag records the sign of the stored value, which makes repeated calls harmless: 250000
    // becomes -250000 at orientation 3, stays so when 3 is set again, and returns to 250000 at 0.
    if (want != false_easting_negated_) {
        false_origin_.x = -false_origin_.x;
        false_easting_negated_ = want;
    }
}

void lambert_conic_conformal_1sp_west::parameter_changed(projection_parameter_id_t id)
{
    // A change of the false easting itself does not pass through here, so at orientation 3 the new
    // value is taken as already negated.
    if (id == pp_axis_orientation)
        orient_false_easting();
    if (id >= 0 && id < pp_count)
        update_derived();
}

vertex3 lambert_conic_conformal_1sp_west::forward_map(const vertex3& geographic) const
{
    // With FE = 250000 and k0 x = 1000 the base adds the stored -250000 and returns -249000, which
    // is negated to 249000. This method hides the base's and is not virtual, so the class
    // overrides apply to reach it.
    vertex3 r = lambert_conic_conformal_base::forward_map(geographic);
    if (axis_orientation_ == 3)
        r.x = -r.x;
    return r;
}

vertex3 lambert_conic_conformal_1sp_west::inverse_map(const vertex3& grid) const
{
    vertex3 in = grid;
    // Negating first matches the stored sign: 249000 becomes -249000, and taking off -250000
    // leaves 1000.
    if (axis_orientation_ == 3)
        in.x = -in.x;
    return lambert_conic_conformal_base::inverse_map(in);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp_west::clone() const
{
    // The flag is copied along with the negated easting, so the copy does not negate it again.
    return std::make_unique<lambert_conic_conformal_1sp_west>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_1sp_west::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_1sp_west>(*this);
}

// --- 2SP ---

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp()
{
    set_variant(2, false);
    compute_2sp();
}

lambert_conic_conformal_2sp::lambert_conic_conformal_2sp(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                         const plane_pair& false_origin, double scale_factor,
                                                         double parallel_1, double parallel_2)
    : lambert_conic_conformal_base(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    mark_parameters_set({pp_standard_parallel_1, pp_standard_parallel_2});
    set_variant(2, false);
    set_standard_parallel_1(parallel_1, false);
    set_standard_parallel_2(parallel_2, false);
    // The parallels must be stored first, since compute_2sp reads them.
    compute_2sp();
}

std::unique_ptr<transform> lambert_conic_conformal_2sp::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp>(*this);
}

// --- 2SP Belgium ---

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium() { update_derived(); }

lambert_conic_conformal_2sp_belgium::lambert_conic_conformal_2sp_belgium(
    const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin, double scale_factor,
    double parallel_1, double parallel_2)
    : lambert_conic_conformal_2sp(ellipsoid, origin, false_origin, scale_factor, parallel_1, parallel_2)
{
    // The cone constants from the 2SP constructor stay valid, as none of them depends on the
    // offset.
    theta_offset_ = belgian_offset;
}

void lambert_conic_conformal_2sp_belgium::update_derived()
{
    // With the offset the origin itself no longer falls on the false origin: for r0 = 6000000 m
    // and unit scale it lies about 852 m west of it.
    theta_offset_ = belgian_offset;
    compute_2sp();
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_belgium::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp_belgium>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_belgium::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_belgium>(*this);
}

// --- 2SP Michigan ---

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan() { update_derived(); }

lambert_conic_conformal_2sp_michigan::lambert_conic_conformal_2sp_michigan(
    const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin, double scale_factor,
    double parallel_1, double parallel_2)
    : lambert_conic_conformal_2sp(ellipsoid, origin, false_origin, scale_factor, parallel_1, parallel_2)
{
    // The scale does not enter n, aF or r0, so the constants already computed need no second pass.
    apply_scale_rule();
}

void lambert_conic_conformal_2sp_michigan::apply_scale_rule()
{
    const double k0 = scale_factor_;
    // A k0 equal to K is taken to include the scaling already, and the axis scales are left as
    // they are. Otherwise k0 = 1 gives 1.0000382 and k0 = 0.9999 gives about 0.9999382.
    if (std::fabs(1.0 - k0) > 1e-9 && std::fabs(k_ - k0) <= 1e-9)
        return;
    set_uniform_scale(k_ * k0);
}

void lambert_conic_conformal_2sp_michigan::update_derived()
{
    apply_scale_rule();
    compute_2sp();
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_michigan::clone() const
{
    return std::make_unique<lambert_conic_conformal_2sp_michigan>(*this);
}

std::unique_ptr<transform> lambert_conic_conformal_2sp_michigan::inverse() const
{
    return std::make_unique<reverse_lambert_conic_conformal_2sp_michigan>(*this);
}

} // namespace Hvl::geo2
