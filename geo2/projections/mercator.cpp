// Source: EPSG Guidance Note 7-2, sections 3.5.1 (Mercator, variants A, B
// and C) and 3.5.2 (Popular Visualisation Pseudo Mercator).
// The forward formulas refuse the pole limit, where the isometric latitude
// has no finite value (tan(pi/2) is finite in floating point, so without
// the check the north pole would come back as a northing of 2.4e8 m).
// The reverse solves the isometric latitude for tan(phi) by Newton's
// method (Karney, "Transverse Mercator with an accuracy of a few
// nanometers", J. Geodesy 85, 2011, eqs. 7 to 9 and 19 to 21): two steps
// to full precision where the fixed-point passes take five or six.
#include "geo2/projections/mercator.h"

#include "geo2/objects/latitude_series.h"

#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/datum_sphere.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Hvl::geo2 {

namespace {
bool is_unit(double k) { return std::fabs(1.0 - k) <= DBL_EPSILON; }

// psi at every latitude, to full relative precision near the equator (the
// shared helper returns latitudes within 1e-8 of it unchanged, 0.4 mm of
// northing off there).
double isometric_latitude_everywhere(double phi, double e)
{
    return std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi));
}

// tan(phi) of the conformal latitude's tangent taup = sinh(psi).
double latitude_of_isometric(double psi, double e)
{
    if (!std::isfinite(psi) || e == 0.0)
        return e == 0.0 ? latitude_from_isometric_sphere(psi) : latitude_from_isometric(psi, e);
    const double nf = third_flattening_of_eccentricity(e);
    // Full relative precision at every latitude, no iteration.
    if (nf <= series_third_flattening_limit)
        return geodetic_from_isometric_by_series(psi, nf);
    const double e2m = 1.0 - e * e, taup = std::sinh(psi);
    const double tolerance = 0.1 * std::sqrt(DBL_EPSILON) * std::max(1.0, std::fabs(taup));
    double tau = taup / e2m;
    for (int i = 0; i < 5; ++i) {
        const double tau1 = std::sqrt(1.0 + tau * tau);
        const double sigma = std::sinh(e * std::atanh(e * tau / tau1));
        const double taupa = std::sqrt(1.0 + sigma * sigma) * tau - sigma * tau1;
        const double step = (taup - taupa) / std::sqrt(1.0 + taupa * taupa) * (1.0 + e2m * tau * tau) / (e2m * tau1);
        tau += step;
        if (!(std::fabs(step) >= tolerance))
            break;
    }
    return std::atan(tau);
}

void check_pole(double lat, const vertex3& v)
{
    if (!(std::fabs(lat) < pole_limit))
        throw operation_error(v, "geo2::error: result not defined",
                              "the latitude is at a pole (within 0.0012 degrees), where the Mercator projection has "
                              "no value");
}
} // namespace

// --- Mercator ---

mercator::mercator() { mercator::update_derived(); }

mercator::mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin, const plane_pair& false_origin,
                   double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_parameters_set(
        {pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing, pp_scale_factor});
    set_variant(1, false);
    mercator::update_derived();
}

mercator::mercator(const datum_ellipsoid& ellipsoid, double longitude_of_origin, double standard_parallel,
                   const plane_pair& false_origin)
    : map_projection(ellipsoid, plane_pair(longitude_of_origin, 0.0), false_origin, 1.0)
{
    mark_parameters_set({pp_longitude_of_origin, pp_false_easting, pp_false_northing, pp_standard_parallel_1});
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    mercator::update_derived();
}

mercator::mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin, double standard_parallel,
                   const plane_pair& false_origin)
    : map_projection(ellipsoid, origin, false_origin, 1.0)
{
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing,
                         pp_standard_parallel_1});
    set_variant(3, false);
    set_standard_parallel_1(standard_parallel, false);
    mercator::update_derived();
}

mercator mercator::variant_c_with_scale(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                        const plane_pair& false_origin, double scale_factor)
{
    mercator m(ellipsoid, origin, 0.0, false_origin);
    m.scale_factor_ = scale_factor;
    m.update_derived();
    return m;
}

int32_t mercator::method_code() const
{
    switch (variant_) {
    case 2:
        return 9805;
    case 3:
        return 1044;
    default:
        return 9804;
    }
}

std::string mercator::method_name(bool epsg_names) const
{
    switch (variant_) {
    case 2:
        return epsg_names ? "Mercator 2SP" : "Mercator (Variant B)";
    case 3:
        return "Mercator (Variant C)";
    default:
        return epsg_names ? "Mercator 1SP" : "Mercator (Variant A)";
    }
}

void mercator::update_derived()
{
    const double e = ellipsoid_.eccentricity(), k0 = scale_factor_, lat0 = origin_.y;
    northing_offset_ = 0.0;
    if (variant_ == 1) {
        set_uniform_scale(std::fabs(lat0) > 0.0 && is_unit(k0) ? conformal_scale_m(lat0, e) : k0);
        return;
    }
    double phi1 = standard_parallel_1();
    if (std::fabs(phi1) > 0.0 && is_unit(k0)) {
        set_uniform_scale(conformal_scale_m(phi1, e));
    } else {
        if (phi1 == 0.0 && !is_unit(k0)) {
            phi1 = latitude_of_scale(k0, e, lat0 < 0.0 ? -1.0 : 1.0);
            set_standard_parallel_1(phi1, false);
        }
        set_uniform_scale(k0);
    }
    if (variant_ == 3)
        northing_offset_ = axis_scales_.y * ellipsoid_.semi_major_axis() * isometric_latitude_everywhere(lat0, e);
}

vertex3 mercator::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    check_pole(geographic.y, geographic);
    const double a = ellipsoid_.semi_major_axis();
    const vertex3 xy(a * normalize_longitude_pi(geographic.x - origin_.x),
                     a * isometric_latitude_everywhere(geographic.y, ellipsoid_.eccentricity()), geographic.z);
    vertex3 r = apply_false_origin(scale_axes(xy, false), false);
    if (variant_ == 3)
        r.y -= northing_offset_;
    return r;
}

vertex3 mercator::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    vertex3 g = grid;
    if (variant_ == 3)
        g.y += northing_offset_;
    const vertex3 u = scale_axes(apply_false_origin(g, true), true);
    const double a = ellipsoid_.semi_major_axis();
    return vertex3(normalize_longitude_pi_loose(origin_.x + u.x / a),
                   latitude_of_isometric(u.y / a, ellipsoid_.eccentricity()), u.z);
}

scale_pair mercator::point_scale_factor(const vertex3& p) const
{
    if (!(std::fabs(p.y) < pole_limit))
        return {0.0, 0.0};
    const double s = std::sin(p.y);
    const double k = std::sqrt(1.0 - ellipsoid_.eccentricity_squared() * s * s) / std::cos(p.y);
    return {axis_scales_.x * k, axis_scales_.y * k};
}

std::unique_ptr<transform> mercator::clone() const { return std::make_unique<mercator>(*this); }

std::unique_ptr<transform> mercator::inverse() const { return std::make_unique<reverse_mercator>(*this); }

// --- pseudo-Mercator ---

pseudo_mercator::pseudo_mercator() { pseudo_mercator::update_derived(); }

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    set_variant(1, false);
    further_[further_index(pp_standard_parallel_1)] = origin.y;
    pseudo_mercator::update_derived();
}

pseudo_mercator::pseudo_mercator(const datum_sphere& sphere, const plane_pair& origin,
                                 const plane_pair& false_origin, double scale_factor)
    : pseudo_mercator(sphere_as_ellipsoid(sphere), origin, false_origin, scale_factor)
{
}

pseudo_mercator::pseudo_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                 double standard_parallel, const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    set_variant(2, false);
    set_standard_parallel_1(standard_parallel, false);
    pseudo_mercator::update_derived();
}

pseudo_mercator::pseudo_mercator(const datum_sphere& sphere, const plane_pair& origin, double standard_parallel,
                                 const plane_pair& false_origin, double scale_factor)
    : pseudo_mercator(sphere_as_ellipsoid(sphere), origin, standard_parallel, false_origin, scale_factor)
{
}

void pseudo_mercator::update_derived() { further_[further_index(pp_parameter_17)] = ellipsoid_.semi_major_axis(); }

vertex3 pseudo_mercator::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dlat = geographic.y - origin_.y;
    check_pole(dlat, geographic);
    const double r = radius();
    const vertex3 xy(r * normalize_longitude_pi(geographic.x - origin_.x), r * isometric_latitude_sphere(dlat),
                     geographic.z);
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 pseudo_mercator::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    const double r = radius();
    return vertex3(normalize_longitude_pi_loose(origin_.x + u.x / r),
                   latitude_from_isometric_sphere(u.y / r) + origin_.y, u.z);
}

scale_pair pseudo_mercator::point_scale_factor(const vertex3& p) const
{
    if (!(std::fabs(p.y) < pole_limit))
        return {0.0, 0.0};
    const double c = std::cos(p.y), r = radius();
    const double m = ellipsoid_.meridian_radius_at(p.y), nu = ellipsoid_.prime_vertical_radius_at(p.y);
    return {axis_scales_.x * r / (nu * c), axis_scales_.y * r / (m * c)};
}

double pseudo_mercator::scale_factor_in_direction(const vertex3& p, double azimuth) const
{
    if (!(std::fabs(p.y) < pole_limit))
        return 0.0;
    const double m = ellipsoid_.meridian_radius_at(p.y), nu = ellipsoid_.prime_vertical_radius_at(p.y);
    const double s = std::sin(azimuth);
    return (nu - (nu - m) * s * s) * radius() / (nu * m * std::cos(p.y));
}

double pseudo_mercator::max_angular_distortion(const vertex3& p) const
{
    if (!(std::fabs(p.y) < pole_limit))
        return 0.0;
    const double m = ellipsoid_.meridian_radius_at(p.y), nu = ellipsoid_.prime_vertical_radius_at(p.y);
    return 2.0 * std::asin(std::fabs(nu - m) / (nu + m));
}

std::unique_ptr<transform> pseudo_mercator::clone() const { return std::make_unique<pseudo_mercator>(*this); }

std::unique_ptr<transform> pseudo_mercator::inverse() const
{
    return std::make_unique<reverse_pseudo_mercator>(*this);
}

} // namespace Hvl::geo2
