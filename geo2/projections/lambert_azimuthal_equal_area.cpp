// Source: EPSG Guidance Note 7-2, section 3.6.2 (Lambert Azimuthal Equal
// Area, oblique and polar aspects). The sines of the authalic latitudes of
// geographic points and the squared polar radii are bounded to their
// ranges, so that the poles, where q may exceed qp in the last bit, map to
// the pole and not to NaN; grid points beyond the map's disk stay NaN.
#include "geo2/projections/lambert_azimuthal_equal_area.h"

#include "geo2/operations/transform.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {
double bounded_asin(double s) { return std::asin(std::clamp(s, -1.0, 1.0)); }
double root_of_positive(double v) { return std::sqrt(std::max(v, 0.0)); }
} // namespace

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area() { lambert_azimuthal_equal_area::update_derived(); }

lambert_azimuthal_equal_area::lambert_azimuthal_equal_area(const datum_ellipsoid& ellipsoid,
                                                           const plane_pair& origin,
                                                           const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    lambert_azimuthal_equal_area::update_derived();
}

void lambert_azimuthal_equal_area::update_derived()
{
    const double e = ellipsoid_.eccentricity(), a = ellipsoid_.semi_major_axis(), lat0 = origin_.y;
    qp_ = authalic_q_pole(e);
    rq_ = a * std::sqrt(qp_ / 2.0);
    half_inverse_rq_ = 0.5 / rq_;
    if (std::fabs(lat0) >= pole_limit) {
        axis_orientation_ = lat0 > 0.0 ? north_polar_aspect : south_polar_aspect;
        sin_beta0_ = std::sin(lat0);
        cos_beta0_ = std::cos(lat0);
        d_ = 1.0;
    } else {
        axis_orientation_ = oblique_aspect;
        const double beta0 = bounded_asin(authalic_q(lat0, e) / qp_);
        sin_beta0_ = std::sin(beta0);
        cos_beta0_ = std::cos(beta0);
        d_ = ellipsoid_.parallel_radius(lat0) / (cos_beta0_ * rq_);
    }
}

vertex3 lambert_azimuthal_equal_area::forward_map(const vertex3& geographic) const
{
    const double a = ellipsoid_.semi_major_axis();
    const double dlon = normalize_longitude_pi(geographic.x - origin_.x);
    const double q = authalic_q(geographic.y, ellipsoid_.eccentricity());
    const double sl = std::sin(dlon), cl = std::cos(dlon);
    vertex3 xy(0.0, 0.0, geographic.z);
    if (axis_orientation_ == north_polar_aspect) {
        const double rho = a * root_of_positive(qp_ - q);
        xy.x = rho * sl;
        xy.y = -rho * cl;
    } else if (axis_orientation_ == south_polar_aspect) {
        const double rho = a * root_of_positive(qp_ + q);
        xy.x = rho * sl;
        xy.y = rho * cl;
    } else {
        // sin and cos of the authalic latitude straight from q / qp.
        const double sb = std::clamp(q / qp_, -1.0, 1.0), cb = std::sqrt((1.0 - sb) * (1.0 + sb));
        const double b = rq_ * std::sqrt(2.0 / (1.0 + sin_beta0_ * sb + cos_beta0_ * cb * cl));
        xy.x = b * d_ * cb * sl;
        xy.y = (b / d_) * (cos_beta0_ * sb - sin_beta0_ * cb * cl);
    }
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 lambert_azimuthal_equal_area::inverse_map(const vertex3& grid) const
{
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    const bool oblique = axis_orientation_ != north_polar_aspect && axis_orientation_ != south_polar_aspect;
    const double x = oblique ? u.x / d_ : u.x, y = oblique ? d_ * u.y : u.y;
    const double rho = std::hypot(x, y);
    if (std::fabs(rho) < 0.0001)
        return vertex3(origin_.x, origin_.y, u.z);
    const double a = ellipsoid_.semi_major_axis();
    double beta = 0.0, dlon = 0.0;
    if (axis_orientation_ == north_polar_aspect) {
        beta = std::asin((qp_ - (rho / a) * (rho / a)) / qp_);
        dlon = std::atan2(x, -y);
    } else if (axis_orientation_ == south_polar_aspect) {
        beta = -std::asin((qp_ - (rho / a) * (rho / a)) / qp_);
        dlon = std::atan2(x, y);
    } else {
        const double c = 2.0 * std::asin(rho * half_inverse_rq_);
        const double sc = std::sin(c), cc = std::cos(c);
        beta = bounded_asin(cc * sin_beta0_ + y * sc * cos_beta0_ / rho);
        dlon = std::atan2(x * sc, rho * cos_beta0_ * cc - sin_beta0_ * y * sc);
    }
    return vertex3(normalize_longitude_pi_loose(origin_.x + dlon),
                   latitude_from_authalic(beta, ellipsoid_.eccentricity()), u.z);
}

std::unique_ptr<transform> lambert_azimuthal_equal_area::clone() const
{
    return std::make_unique<lambert_azimuthal_equal_area>(*this);
}

std::unique_ptr<transform> lambert_azimuthal_equal_area::inverse() const
{
    return std::make_unique<reverse_lambert_azimuthal_equal_area>(*this);
}

} // namespace Hvl::geo2
