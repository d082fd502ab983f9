// Source: EPSG Guidance Note 7-2, section 3.4.1 (oblique and equatorial
// stereographic). The inverse takes the sphere longitude with the
// two-argument arc tangent, so that grid points more than 90 degrees of
// sphere longitude from the origin come back on their own side, and the
// sphere latitude from its sine and cosine, exact near the poles. Origins
// at or near a pole take the Gauss sphere of projection_formulas.cpp,
// whose offset stays finite there.
#include "geo2/projections/oblique_stereographic.h"

#include "geo2/projections/projection_constants.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
constexpr double origin_radius = 0.0001;
} // namespace

std::string stereographic::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, conformal_inverse_max_flattening, "the oblique stereographic's inverse");
    return fault;
}

stereographic::stereographic() : sphere_(default_datum_ellipsoid(), 0.0, 0.0) { stereographic::update_derived(); }

stereographic::stereographic(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                             const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor), sphere_(ellipsoid, origin.y, 0.0)
{
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing,
                         pp_scale_factor});
    stereographic::update_derived();
}

std::unique_ptr<transform> stereographic::clone() const { return std::make_unique<stereographic>(*this); }

std::unique_ptr<transform> stereographic::inverse() const { return std::make_unique<reverse_stereographic>(*this); }

void stereographic::update_derived()
{
    sphere_ = conformal_sphere(ellipsoid_, origin_.y, 0.0);
    sphere_diameter_ = 2.0 * sphere_.radius();
    const double chi0 = sphere_.to_sphere(vertex3(0.0, origin_.y, 0.0)).y;
    sin_chi0_ = std::sin(chi0);
    cos_chi0_ = std::cos(chi0);
}

vertex3 stereographic::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dl = normalize_longitude_pi(geographic.x - origin_.x);
    const vertex3 s = sphere_.to_sphere(vertex3(dl, geographic.y, 0.0));
    const double sin_chi = std::sin(s.y), cos_chi = std::cos(s.y);
    const double cos_l = std::cos(s.x);
    const double b = 1.0 + sin_chi * sin_chi0_ + cos_chi * cos_chi0_ * cos_l;
    const double k = sphere_diameter_ / b;
    const vertex3 grid(k * cos_chi * std::sin(s.x), k * (sin_chi * cos_chi0_ - cos_chi * sin_chi0_ * cos_l),
                       geographic.z);
    return apply_false_origin(scale_axes(grid, false), false);
}

vertex3 stereographic::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 p = scale_axes(apply_false_origin(grid, true), true);
    const double rho = std::hypot(p.x, p.y);
    if (rho < origin_radius)
        return vertex3(origin_.x, origin_.y, p.z);
    const double c = 2.0 * std::atan(rho / sphere_diameter_);
    const double sin_c = std::sin(c), cos_c = std::cos(c);
    // sin chi, and cos chi from its parts cos chi sin L and cos chi cos L:
    // asin of the sine alone keeps only 1e-8 of the latitude near a pole.
    const double across = p.x * sin_c, along = rho * cos_chi0_ * cos_c - p.y * sin_chi0_ * sin_c;
    const double chi = std::atan2(rho * cos_c * sin_chi0_ + p.y * sin_c * cos_chi0_, std::hypot(across, along));
    const double lambda = std::atan2(across, along);
    const vertex3 g = sphere_.from_sphere(vertex3(lambda, chi, 0.0));
    return vertex3(normalize_longitude_pi_loose(origin_.x + g.x), g.y, p.z);
}

vertex3 stereographic::sphere_point(const vertex3& geographic) const
{
    double dl = geographic.x - origin_.x;
    if (dl < -pi || dl >= pi)
        dl = (dl + pi) - two_pi * std::floor((dl + pi) / two_pi) - pi;
    return sphere_.to_sphere(vertex3(dl, geographic.y, 0.0));
}

double stereographic::convergence(const vertex3& p) const
{
    const vertex3 s = sphere_point(p);
    const double sin_chi = std::sin(s.y);
    return std::atan2(std::sin(s.x) * (sin_chi0_ + sin_chi),
                      std::cos(s.x) * (1.0 + sin_chi0_ * sin_chi) + std::cos(s.y) * cos_chi0_);
}

scale_pair stereographic::point_scale_factor(const vertex3& p) const
{
    const vertex3 s = sphere_point(p);
    const double sin_chi = std::sin(s.y), cos_chi = std::cos(s.y);
    const double b = 1.0 + sin_chi * sin_chi0_ + cos_chi * cos_chi0_ * std::cos(s.x);
    const double nu = ellipsoid_.prime_vertical_radius(std::sin(p.y));
    const double k = sphere_diameter_ * sphere_.n() * cos_chi / (nu * std::cos(p.y) * b) * scale_factor_;
    return {k, k};
}

std::unique_ptr<transform> reverse_stereographic::clone() const
{
    return std::make_unique<reverse_stereographic>(*this);
}

std::unique_ptr<transform> reverse_stereographic::inverse() const
{
    return std::make_unique<stereographic>(static_cast<const stereographic&>(*this));
}

} // namespace Hvl::geo2
