// Source: EPSG Guidance Note 7-2, section 3.4.2 (polar stereographic,
// variants A, B and C). rho = K t(s phi) with K = 2a/S in A and B
// (S = sqrt((1 - e)^(1 - e) (1 + e)^(1 + e))) and a mF/tF in C; variant B
// carries its scale kF = mF S / (2 tF) as the axis scales.
//
// The pole sign follows the parameters at every update, so that moving the
// origin to the other pole through the parameter interface changes the
// hemisphere; the point scale factor includes the axis scale, so that it
// is the scale of the grid (0.994 at the UPS pole, 1 on variant B's
// standard parallel).
#include "geo2/projections/polar_stereographic.h"

#include "geo2/objects/unit_base.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
using projection_constants::half_pi;
using unit::traits::degrees_per_radian;
constexpr double ups_angle_tolerance_deg = 8.993206178094346e-10;
constexpr double ups_scale_tolerance = 1.5696105811844188e-11;
} // namespace

polar_stereographic::polar_stereographic() { polar_stereographic::update_derived(); }

polar_stereographic::polar_stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                         const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing,
                         pp_scale_factor});
    set_variant(1, false);
    polar_stereographic::update_derived();
}

polar_stereographic::polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                         double standard_parallel, const plane_pair& false_origin, int32_t variant)
    : map_projection(ellipsoid, plane_pair(longitude_of_origin, standard_parallel > 0.0 ? half_pi : -half_pi),
                     false_origin, 1.0)
{
    mark_parameters_set({pp_longitude_of_origin, pp_false_easting, pp_false_northing});
    set_variant(variant, false);
    set_standard_parallel_1(standard_parallel, false);
    polar_stereographic::update_derived();
}

polar_stereographic::polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                         double standard_parallel, const plane_pair& false_origin)
    : polar_stereographic(ellipsoid, longitude_of_origin, standard_parallel, false_origin, 2)
{
}

polar_stereographic::polar_stereographic(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                         double standard_parallel, double false_easting, double false_northing)
    : polar_stereographic(ellipsoid, longitude_of_origin, standard_parallel,
                          plane_pair(false_easting, false_northing), 3)
{
}

std::unique_ptr<transform> polar_stereographic::clone() const
{
    return std::make_unique<polar_stereographic>(*this);
}

std::unique_ptr<transform> polar_stereographic::inverse() const
{
    return std::make_unique<reverse_polar_stereographic>(*this);
}

int32_t polar_stereographic::method_code() const
{
    switch (variant_) {
    case 2:
        return 9829;
    case 3:
        return 9830;
    default:
        return 9810;
    }
}

std::string polar_stereographic::method_name() const
{
    switch (variant_) {
    case 2:
        return "Polar Stereographic (Variant B)";
    case 3:
        return "Polar Stereographic (Variant C)";
    default:
        return "Polar Stereographic (Variant A)";
    }
}

bool polar_stereographic::uses_parameter(projection_parameter_id_t id) const
{
    return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_scale_factor ||
           id == pp_standard_parallel_1 || id == pp_variant;
}

void polar_stereographic::update_derived()
{
    const bool by_parallel = variant_ == 2 || variant_ == 3;
    const double phif = standard_parallel_1();
    pole_sign_ = (by_parallel ? phif : origin_.y) >= 0.0 ? 1.0 : -1.0;
    axis_orientation_ = pole_sign_ < 0.0 ? 2 : 1;
    const double a = ellipsoid_.semi_major_axis(), e = ellipsoid_.eccentricity();
    const double s = std::sqrt(std::pow(1.0 - e, 1.0 - e) * std::pow(1.0 + e, 1.0 + e));
    rho_factor_ = 2.0 * a / s;
    northing_offset_ = 0.0;
    if (variant_ == 1) {
        set_uniform_scale(scale_factor_);
    } else if (by_parallel) {
        const double mf = conformal_scale_m(phif, e), tf = lambert_t(pole_sign_ * phif, e);
        if (variant_ == 2) {
            set_uniform_scale(s * 0.5 * mf / tf);
        } else {
            set_uniform_scale(1.0);
            rho_factor_ = a * mf / tf;
            northing_offset_ = pole_sign_ * a * mf;
        }
    }
}

std::string polar_stereographic::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, conformal_inverse_max_flattening, "the polar stereographic's inverse");
    return fault;
}

vertex3 polar_stereographic::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dl = normalize_longitude_pi(geographic.x - origin_.x);
    const double rho = rho_factor_ * lambert_t(pole_sign_ * geographic.y, ellipsoid_.eccentricity());
    const vertex3 grid(rho * std::sin(dl), -pole_sign_ * rho * std::cos(dl), geographic.z);
    vertex3 r = apply_false_origin(scale_axes(grid, false), false);
    r.y += northing_offset_;
    return r;
}

vertex3 polar_stereographic::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 shifted(grid.x, grid.y - northing_offset_, grid.z);
    const vertex3 p = scale_axes(apply_false_origin(shifted, true), true);
    const double rho = std::hypot(p.x, p.y);
    const double chi = pole_sign_ * (half_pi - 2.0 * std::atan(rho / rho_factor_));
    const double dl = std::atan2(p.x, -pole_sign_ * p.y);
    const double phi = latitude_from_conformal(chi, ellipsoid_.eccentricity());
    return vertex3(normalize_longitude_pi_loose(origin_.x + dl), phi, p.z);
}

double polar_stereographic::convergence(const vertex3& p) const
{
    double g = pole_sign_ * (p.x - origin_.x);
    if (g < -pi || g >= pi)
        g = (g + pi) - two_pi * std::floor((g + pi) / two_pi) - pi;
    return g;
}

scale_pair polar_stereographic::point_scale_factor(const vertex3& p) const
{
    const double t = lambert_t(pole_sign_ * p.y, ellipsoid_.eccentricity());
    const double nu = ellipsoid_.prime_vertical_radius(std::sin(p.y));
    const double k = rho_factor_ * t / (nu * std::cos(p.y)) * axis_scales_.x;
    return {k, k};
}

bool polar_stereographic::is_ups_at(double latitude_deg) const
{
    return std::fabs(latitude_deg - origin_.y * degrees_per_radian) <= ups_angle_tolerance_deg &&
           std::fabs(origin_.x * degrees_per_radian) <= ups_angle_tolerance_deg &&
           std::fabs(2000000.0 - false_origin_.y) <= 0.0001 && std::fabs(2000000.0 - false_origin_.x) <= 0.0001 &&
           std::fabs(0.994 - scale_factor_) <= ups_scale_tolerance;
}

bool polar_stereographic::is_ups_north() const { return is_ups_at(90.0); }

bool polar_stereographic::is_ups_south() const { return is_ups_at(-90.0); }

double polar_stereographic::ups_parameter_default(projection_parameter_id_t id, bool north)
{
    switch (id) {
    case pp_latitude_of_origin:
        return north ? 90.0 : -90.0;
    case pp_false_easting:
    case pp_false_northing:
        return 2000000.0;
    case pp_scale_factor:
        return 0.994;
    default:
        return 0.0;
    }
}

std::unique_ptr<transform> reverse_polar_stereographic::clone() const
{
    return std::make_unique<reverse_polar_stereographic>(*this);
}

std::unique_ptr<transform> reverse_polar_stereographic::inverse() const
{
    return std::make_unique<polar_stereographic>(static_cast<const polar_stereographic&>(*this));
}

} // namespace Hvl::geo2
