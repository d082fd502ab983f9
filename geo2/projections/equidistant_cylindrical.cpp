// Source: EPSG Guidance Note 7-2, section 3.5.6 (Equidistant Cylindrical,
// ellipsoidal and spherical). The meridian arc and its inverse are the
// ellipsoid's own Fourier sums (meridian_distance), exact to rounding on
// every flattening up to 1/2, where the note's order-6 series in e leaves
// metres on the giant planets.
#include "geo2/projections/equidistant_cylindrical.h"

#include "geo2/operations/transform.h"
#include "geo2/projections/datum_sphere.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <cmath>

namespace Hvl::geo2 {

// --- ellipsoidal ---

equidistant_cylindrical::equidistant_cylindrical() { equidistant_cylindrical::update_derived(); }

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                 const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    further_[further_index(pp_standard_parallel_1)] = origin.y;
    equidistant_cylindrical::update_derived();
}

equidistant_cylindrical::equidistant_cylindrical(const datum_ellipsoid& ellipsoid, double longitude_of_origin,
                                                 double standard_parallel, const plane_pair& false_origin)
    : map_projection(ellipsoid, plane_pair(longitude_of_origin, 0.0), false_origin, 1.0)
{
    mark_parameters_set({pp_longitude_of_origin, pp_false_easting, pp_false_northing, pp_standard_parallel_1});
    set_standard_parallel_1(standard_parallel, false);
    equidistant_cylindrical::update_derived();
}

void equidistant_cylindrical::update_derived()
{
    const double phi1 = origin_.y != 0.0 ? origin_.y : standard_parallel_1();
    standard_parallel_radius_ = ellipsoid_.parallel_radius(phi1);
    meridian_ = meridian_distance(ellipsoid_);
}

std::string equidistant_cylindrical::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, meridian_distance_max_flattening, "the meridian distance");
    return fault;
}

vertex3 equidistant_cylindrical::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const vertex3 xy(standard_parallel_radius_ * normalize_longitude_pi(geographic.x - origin_.x),
                     meridian_.arc(geographic.y), geographic.z);
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 equidistant_cylindrical::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    return vertex3(normalize_longitude_pi_loose(origin_.x + u.x / standard_parallel_radius_),
                   meridian_.latitude(u.y), u.z);
}

std::unique_ptr<transform> equidistant_cylindrical::clone() const
{
    return std::make_unique<equidistant_cylindrical>(*this);
}

std::unique_ptr<transform> equidistant_cylindrical::inverse() const
{
    return std::make_unique<reverse_equidistant_cylindrical>(*this);
}

// --- spherical ---

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical()
{
    equidistant_cylindrical_spherical::update_derived();
}

void equidistant_cylindrical_spherical::finish_construction(double scale_factor, int32_t variant,
                                                            double standard_parallel)
{
    mark_origin_parameters_set(scale_factor);
    set_variant(variant, false);
    if (variant == 2)
        set_standard_parallel_1(standard_parallel, false);
    else
        further_[further_index(pp_standard_parallel_1)] = standard_parallel;
    equidistant_cylindrical_spherical::update_derived();
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& ellipsoid,
                                                                     const plane_pair& origin,
                                                                     const plane_pair& false_origin,
                                                                     double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    finish_construction(scale_factor, 1, origin.y);
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& sphere,
                                                                     const plane_pair& origin,
                                                                     const plane_pair& false_origin,
                                                                     double scale_factor)
    : equidistant_cylindrical_spherical(sphere_as_ellipsoid(sphere), origin, false_origin, scale_factor)
{
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_ellipsoid& ellipsoid,
                                                                     const plane_pair& origin,
                                                                     double standard_parallel,
                                                                     const plane_pair& false_origin,
                                                                     double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    finish_construction(scale_factor, 2, standard_parallel);
}

equidistant_cylindrical_spherical::equidistant_cylindrical_spherical(const datum_sphere& sphere,
                                                                     const plane_pair& origin,
                                                                     double standard_parallel,
                                                                     const plane_pair& false_origin,
                                                                     double scale_factor)
    : equidistant_cylindrical_spherical(sphere_as_ellipsoid(sphere), origin, standard_parallel, false_origin,
                                        scale_factor)
{
}

void equidistant_cylindrical_spherical::update_derived()
{
    const double phi1 = standard_parallel_1(), phi0 = origin_.y;
    if (radius() <= 0.0)
        further_[further_index(pp_parameter_17)] = ellipsoid_.gaussian_radius(phi1);
    const double c = variant_ == 3 ? std::cos(phi1 - phi0) : (phi1 == 0.0 ? 1.0 : std::cos(phi1));
    set_axis_scales(scale_factor_ * c, scale_factor_, 1.0);
}

vertex3 equidistant_cylindrical_spherical::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double r = radius();
    const vertex3 xy(r * normalize_longitude_pi(geographic.x - origin_.x), r * (geographic.y - origin_.y),
                     geographic.z);
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 equidistant_cylindrical_spherical::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    const double r = radius();
    return vertex3(normalize_longitude_pi_loose(origin_.x + u.x / r), origin_.y + u.y / r, u.z);
}

scale_pair equidistant_cylindrical_spherical::point_scale_factor(const vertex3& p) const
{
    if (!(std::fabs(p.y) < pole_limit))
        return {0.0, 0.0};
    const double f = variant_ == 3 ? 1.0 / std::cos(p.y - origin_.y) : (p.y == 0.0 ? 1.0 : 1.0 / std::cos(p.y));
    return {axis_scales_.x * f, axis_scales_.y};
}

std::unique_ptr<transform> equidistant_cylindrical_spherical::clone() const
{
    return std::make_unique<equidistant_cylindrical_spherical>(*this);
}

std::unique_ptr<transform> equidistant_cylindrical_spherical::inverse() const
{
    return std::make_unique<reverse_equidistant_cylindrical_spherical>(*this);
}

// --- plate carree ---

plate_carree::plate_carree(const datum_ellipsoid& ellipsoid)
    : map_projection(ellipsoid, plane_pair(0.0, 0.0), plane_pair(0.0, 0.0), 1.0)
{
}

plate_carree::plate_carree(const datum_sphere& sphere) : plate_carree(sphere_as_ellipsoid(sphere)) {}

std::unique_ptr<transform> plate_carree::clone() const { return std::make_unique<plate_carree>(*this); }

std::unique_ptr<transform> plate_carree::inverse() const { return std::make_unique<reverse_plate_carree>(*this); }

} // namespace Hvl::geo2
