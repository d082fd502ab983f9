// Source: EPSG Guidance Note 7-2, section 3.6.2 (Lambert Azimuthal Equal
// Area, oblique and polar aspects). The sines of the authalic latitudes of
// geographic points and the squared polar radii are bounded to their
// ranges, so that the poles, where q may exceed qp in the last bit, map to
// the pole and not to NaN; grid points beyond the map's disk stay NaN.
#include "geo2/projections/lambert_azimuthal_equal_area.h"

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Hvl::geo2 {

namespace {
constexpr double quarter_pi = 0.78539816339744830962;
using projection_constants::half_pi;
// Nearer the antipode of a polar centre than this the point has no image.
constexpr double antipode_guard = 1e-10;

double bounded_asin(double s) { return std::asin(std::clamp(s, -1.0, 1.0)); }
double root_of_positive(double v) { return std::sqrt(std::max(v, 0.0)); }

// qp - q(phi), taken without subtracting the two: with t = 1 - sin(phi)
// (from the half colatitude, exact near the pole),
//   qp - q = t (1 + e^2 s) / (1 - e^2 s^2) + ((1 - e^2) / e) atanh(e t / (1 - e^2 s)).
// Near the pole both q are within rounding of qp, and their difference,
// of the order of the squared colatitude, would keep none of its digits
// (a rho of 0.1 m at the pole itself, a centimetre 0.001 degrees from it).
double authalic_q_below_pole(double phi, double e)
{
    const double s = std::sin(phi);
    const double h = std::sin(quarter_pi - phi / 2.0);
    const double t = 2.0 * h * h;
    if (e == 0.0)
        return 2.0 * t;
    const double e2 = e * e;
    return t * (1.0 + e2 * s) / (1.0 - e2 * s * s) + (1.0 - e2) / e * std::atanh(e * t / (1.0 - e2 * s));
}

[[noreturn]] void refuse_antipode(const vertex3& v)
{
    throw operation_error(v, "geo2::error: result not defined",
                          "the point is the antipode of the centre of the Lambert azimuthal equal-area projection");
}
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

std::string lambert_azimuthal_equal_area::definition_fault() const
{
    // 1e-10 of slack for a pole given in a unit's rounded factor.
    if (!(std::fabs(origin_.y) <= half_pi + 1e-10))
        return "the latitude of origin (of the centre) is beyond 90 degrees";
    return map_projection::definition_fault();
}

double lambert_azimuthal_equal_area::convergence(const vertex3& p) const
{
    try {
        return map_projection::convergence(p);
    } catch (const undefined_result&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

vertex3 lambert_azimuthal_equal_area::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double a = ellipsoid_.semi_major_axis(), e = ellipsoid_.eccentricity();
    const double dlon = normalize_longitude_pi(geographic.x - origin_.x);
    const double sl = std::sin(dlon), cl = std::cos(dlon);
    vertex3 xy(0.0, 0.0, geographic.z);
    if (axis_orientation_ == north_polar_aspect) {
        if (geographic.y + half_pi < antipode_guard)
            refuse_antipode(geographic);
        const double rho = a * root_of_positive(authalic_q_below_pole(geographic.y, e));
        xy.x = rho * sl;
        xy.y = -rho * cl;
    } else if (axis_orientation_ == south_polar_aspect) {
        if (half_pi - geographic.y < antipode_guard)
            refuse_antipode(geographic);
        // qp + q(phi) = qp - q(-phi).
        const double rho = a * root_of_positive(authalic_q_below_pole(-geographic.y, e));
        xy.x = rho * sl;
        xy.y = rho * cl;
    } else {
        // 1 - sin(beta) and 1 + sin(beta) each without the loss near its
        // pole; sin and cos of the authalic latitude from them.
        const double below_north = authalic_q_below_pole(geographic.y, e) / qp_;
        const double above_south = authalic_q_below_pole(-geographic.y, e) / qp_;
        const double sb = std::clamp((above_south - below_north) / 2.0, -1.0, 1.0);
        const double cb = std::sqrt(std::max(below_north, 0.0) * std::max(above_south, 0.0));
        const double denominator = 1.0 + sin_beta0_ * sb + cos_beta0_ * cb * cl;
        if (!(denominator > antipode_guard))
            refuse_antipode(geographic);
        const double b = rq_ * std::sqrt(2.0 / denominator);
        xy.x = b * d_ * cb * sl;
        xy.y = (b / d_) * (cos_beta0_ * sb - sin_beta0_ * cb * cl);
    }
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 lambert_azimuthal_equal_area::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    const bool oblique = axis_orientation_ != north_polar_aspect && axis_orientation_ != south_polar_aspect;
    const double x = oblique ? u.x / d_ : u.x, y = oblique ? d_ * u.y : u.y;
    const double rho = std::hypot(x, y);
    if (std::fabs(rho) < 0.0001)
        return vertex3(origin_.x, origin_.y, u.z);
    const double a = ellipsoid_.semi_major_axis();
    double beta = 0.0, dlon = 0.0;
    // The authalic latitude without asin of a value near 1, which keeps
    // only 1e-8 of it near a pole: asin(1 - d) = pi/2 - 2 asin(sqrt(d / 2)),
    // and in the oblique aspect from its sine and cosine.
    if (axis_orientation_ == north_polar_aspect || axis_orientation_ == south_polar_aspect) {
        const double d = (rho / a) * (rho / a) / qp_;
        beta = d <= 2.0 ? half_pi - 2.0 * std::asin(std::sqrt(d / 2.0)) : std::numeric_limits<double>::quiet_NaN();
        if (axis_orientation_ == south_polar_aspect)
            beta = -beta;
        dlon = axis_orientation_ == north_polar_aspect ? std::atan2(x, -y) : std::atan2(x, y);
    } else {
        const double c = 2.0 * std::asin(rho * half_inverse_rq_);
        const double sc = std::sin(c), cc = std::cos(c);
        const double across = x * sc, along = rho * cos_beta0_ * cc - sin_beta0_ * y * sc;
        beta = std::atan2(rho * cc * sin_beta0_ + y * sc * cos_beta0_, std::hypot(across, along));
        dlon = std::atan2(across, along);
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
