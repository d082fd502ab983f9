// Source: EPSG Guidance Note 7-2, section 3.3.1 (Albers Equal Area).
// Near the apex of the cone the reverse evaluates its formulas as
// everywhere else (a sine of the authalic latitude at or beyond +-1 being
// the pole): that gives the pole on the cone's side, where the origin
// would be no image of the point.
#include "geo2/projections/albers_equal_area.h"

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/projection_formulas.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
constexpr double cone_guard = 1e-8;
} // namespace

albers_equal_area::albers_equal_area() { albers_equal_area::update_derived(); }

albers_equal_area::albers_equal_area(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                     const plane_pair& false_origin, double scale_factor, double parallel_1,
                                     double parallel_2)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    mark_parameters_set({pp_standard_parallel_1, pp_standard_parallel_2});
    set_standard_parallels(plane_pair(parallel_1, parallel_2), false);
    albers_equal_area::update_derived();
}

void albers_equal_area::update_derived()
{
    qp_ = n_ = c_ = a_n_ = rho0_ = 0.0;
    const double phi1 = standard_parallel_1(), phi2 = standard_parallel_2();
    if (std::fabs(phi1 - phi2) <= cone_guard)
        return;
    const double e = ellipsoid_.eccentricity();
    qp_ = authalic_q_pole(e);
    const double q1 = authalic_q_from_sin(std::sin(phi1), e), q2 = authalic_q_from_sin(std::sin(phi2), e);
    const double m1 = conformal_scale_m(phi1, e), m2 = conformal_scale_m(phi2, e);
    n_ = (m1 * m1 - m2 * m2) / (q2 - q1);
    c_ = m1 * m1 + n_ * q1;
    if (std::fabs(n_) > cone_guard) {
        const double q0 = authalic_q_from_sin(std::sin(origin_.y), e);
        a_n_ = ellipsoid_.semi_major_axis() / n_;
        rho0_ = a_n_ * std::sqrt(c_ - n_ * q0);
    }
}

void albers_equal_area::check_cone(const vertex3& v) const
{
    if (!(std::fabs(n_) > cone_guard))
        throw operation_error(v, "geo2::error: result not defined",
                              "the standard parallels give no cone: the Albers equal-area projection has no value");
}

vertex3 albers_equal_area::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    check_cone(geographic);
    const double dlon = normalize_longitude_pi(geographic.x - origin_.x);
    const double q = authalic_q(geographic.y, ellipsoid_.eccentricity());
    const double rho = a_n_ * std::sqrt(c_ - n_ * q);
    const double theta = n_ * dlon;
    const vertex3 xy(rho * std::sin(theta), rho0_ - rho * std::cos(theta), geographic.z);
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 albers_equal_area::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    check_cone(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    double x = u.x, yp = rho0_ - u.y;
    const double r = std::sqrt(x * x + yp * yp) / a_n_;
    if (n_ < 0.0) {
        x = -x;
        yp = -yp;
    }
    const double s = (c_ - r * r) / n_ / qp_;
    // At and beyond the image of the pole (the apex included): the pole.
    const double lat = std::fabs(s) >= 1.0 ? std::copysign(pi / 2.0, s)
                                           : latitude_from_authalic(std::asin(s), ellipsoid_.eccentricity());
    const double lon = normalize_longitude_pi_loose(std::atan2(x, yp) / n_ + origin_.x);
    return vertex3(lon, lat, u.z);
}

std::unique_ptr<transform> albers_equal_area::clone() const { return std::make_unique<albers_equal_area>(*this); }

std::unique_ptr<transform> albers_equal_area::inverse() const
{
    return std::make_unique<reverse_albers_equal_area>(*this);
}

} // namespace Hvl::geo2
