// Source: EPSG Guidance Note 7-2, section 3.5.2 (Hotine oblique Mercator,
// variants A and B). Notation as there: B and H of the aposphere, A' = A/B
// without k0, gamma0 the azimuth of the initial line at the aposphere
// equator, gammac the rectified grid angle, (u, v) the skew coordinates.
// For an azimuth of 90 degrees the centre's u is A (lambda_c - lambda_0),
// the note's special case; the natural origin's longitude is taken through
// atan2, which stays exact there.
#include "geo2/projections/hotine_oblique_mercator.h"

#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {
using projection_constants::half_pi;
// PROJ's: a centre within 1e-7 of a pole is at the pole.
constexpr double centre_pole_guard = 1e-7;

// Latitudes at or past a pole are computed a little short of it.
double pulled_from_pole(double phi)
{
    if (phi >= half_pi)
        return pole_limit;
    if (phi <= -half_pi)
        return -pole_limit;
    return phi;
}
} // namespace

hotine_oblique_mercator::hotine_oblique_mercator() { hotine_oblique_mercator::update_derived(); }

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre,
                                                 const plane_pair& false_origin, double scale_factor,
                                                 double azimuth, double rectified_grid_angle)
    : map_projection(ellipsoid, centre, false_origin, scale_factor)
{
    set_variant(1, false);
    mark_constructor_parameters(azimuth, rectified_grid_angle);
}

hotine_oblique_mercator::hotine_oblique_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& centre,
                                                 double false_easting, double false_northing, double scale_factor,
                                                 double azimuth, double rectified_grid_angle)
    : map_projection(ellipsoid, centre, plane_pair(false_easting, false_northing), scale_factor)
{
    set_variant(std::fabs(azimuth - half_pi) < 1e-9 ? 3 : 2, false);
    mark_constructor_parameters(azimuth, rectified_grid_angle);
}

void hotine_oblique_mercator::mark_constructor_parameters(double azimuth, double rectified_grid_angle)
{
    // The item constructor has set no bit.
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing,
                         pp_scale_factor});
    set_azimuth(azimuth, false);
    set_rectified_grid_angle(rectified_grid_angle, false);
    hotine_oblique_mercator::update_derived();
}

std::unique_ptr<transform> hotine_oblique_mercator::clone() const
{
    return std::make_unique<hotine_oblique_mercator>(*this);
}

std::unique_ptr<transform> hotine_oblique_mercator::inverse() const
{
    return std::make_unique<reverse_hotine_oblique_mercator>(*this);
}

int32_t hotine_oblique_mercator::method_code() const
{
    switch (variant_) {
    case 2:
        return 9815;
    case 3:
        return 9814;
    default:
        return 9812;
    }
}

std::string hotine_oblique_mercator::method_name() const
{
    switch (variant_) {
    case 2:
        return "Oblique Mercator";
    case 3:
        return "Swiss Oblique Cylindrical";
    default:
        return "Hotine Oblique Mercator";
    }
}

bool hotine_oblique_mercator::uses_parameter(projection_parameter_id_t id) const
{
    return id == pp_ellipsoid || id == pp_latitude_of_origin || id == pp_longitude_of_origin || id == pp_azimuth ||
           id == pp_rectified_grid_angle || id == pp_variant;
}

void hotine_oblique_mercator::update_derived()
{
    const double a = ellipsoid_.semi_major_axis();
    const double e = ellipsoid_.eccentricity(), e2 = ellipsoid_.eccentricity_squared();
    const double phic = pulled_from_pole(origin_.y);
    const double alphac = azimuth(), gammac = rectified_grid_angle();
    const double sin_phic = std::sin(phic), cos_phic = std::cos(phic);
    const double t0 = lambert_t(phic, e);
    const double b = std::sqrt(1.0 + e2 * std::pow(cos_phic, 4) / (1.0 - e2));
    radius_factor_ = a * std::sqrt(1.0 - e2) / (1.0 - e2 * sin_phic * sin_phic);
    aposphere_b_ = b;
    const double d = b * std::sqrt(1.0 - e2) / (cos_phic * std::sqrt(1.0 - e2 * sin_phic * sin_phic));
    const double r = std::sqrt(std::max(d * d, 1.0) - 1.0);
    const double s = phic < 0.0 ? -1.0 : (phic == 0.0 ? 0.0 : 1.0);
    const double f = d + s * r;
    aposphere_h_ = f * std::pow(t0, b);
    const double gamma0 = std::asin(std::clamp(std::sin(alphac) / d, -1.0, 1.0));
    // asin(g) with g = ((F - 1/F)/2) tan(gamma0). When D >= 1, (F - 1/F)/2
    // is s R and g = s R sin(alpha_c) / sqrt(D^2 - sin^2(alpha_c)), so the
    // angle is atan2(s R sin(alpha_c), D |cos(alpha_c)|): the same value
    // without the loss near g = 1 (an azimuth near 90 degrees), where asin
    // turns the rounding of g into decimetres on the grid.
    const double asin_g =
        d >= 1.0 ? std::atan2(s * r * std::sin(alphac), d * std::fabs(std::cos(alphac)))
                 : std::asin(std::clamp((f - 1.0 / f) / 2.0 * std::tan(gamma0), -1.0, 1.0));
    natural_longitude_ = origin_.x - asin_g / b;
    sin_gamma0_ = std::sin(gamma0);
    cos_gamma0_ = std::cos(gamma0);
    sin_gammac_ = std::sin(gammac);
    cos_gammac_ = std::cos(gammac);
    centre_u_ = 0.0;
    centre_v_ = 0.0;
    if (variant_ == 2)
        centre_u_ = std::fabs(radius_factor_ * std::atan2(r, std::cos(alphac)));
    else if (variant_ == 3)
        // An initial line due east: the centre lies B (lambda_c - lambda_0)
        // from the natural origin along it (not alpha_c, which is 9 cm off
        // on the Swiss grid).
        centre_u_ = std::fabs(radius_factor_ * b * (origin_.x - natural_longitude_));
    if (phic < 0.0)
        centre_u_ = -centre_u_;
}

std::string hotine_oblique_mercator::definition_fault() const
{
    // At a pole the initial line has no azimuth: every azimuth is a meridian.
    if (!(std::fabs(origin_.y) < half_pi - centre_pole_guard))
        return "the latitude of the projection centre is at or beyond a pole";
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, conformal_inverse_max_flattening, "the Hotine oblique Mercator's inverse");
    return fault;
}

vertex3 hotine_oblique_mercator::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dl = normalize_longitude_pi(geographic.x - natural_longitude_);
    const double phi = pulled_from_pole(geographic.y);
    const double e = ellipsoid_.eccentricity();
    const double q = aposphere_h_ / std::pow(lambert_t(phi, e), aposphere_b_);
    const double s = (q - 1.0 / q) / 2.0, t = (q + 1.0 / q) / 2.0;
    const double bl = aposphere_b_ * dl;
    const double v_ = std::sin(bl);
    const double u_ = (s * sin_gamma0_ - v_ * cos_gamma0_) / t;
    const double v = radius_factor_ * std::log((1.0 - u_) / (1.0 + u_)) * 0.5;
    const double u = radius_factor_ * std::atan2(s * cos_gamma0_ + v_ * sin_gamma0_, std::cos(bl)) - centre_u_;
    const vertex3 grid(v * cos_gammac_ + u * sin_gammac_, u * cos_gammac_ - v * sin_gammac_, geographic.z);
    return apply_false_origin(scale_axes(grid, false), false);
}

vertex3 hotine_oblique_mercator::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 p = scale_axes(apply_false_origin(grid, true), true);
    const double v = p.x * cos_gammac_ - p.y * sin_gammac_;
    const double u = p.x * sin_gammac_ + p.y * cos_gammac_ + centre_u_;
    const double q = std::exp(-v / radius_factor_);
    const double s = (q - 1.0 / q) / 2.0, t = (q + 1.0 / q) / 2.0;
    const double ua = u / radius_factor_;
    const double v_ = std::sin(ua);
    const double u_ = (v_ * cos_gamma0_ + s * sin_gamma0_) / t;
    const double tp = std::pow(aposphere_h_ / std::sqrt((1.0 + u_) / (1.0 - u_)), 1.0 / aposphere_b_);
    const double chi = half_pi - 2.0 * std::atan(tp);
    const double phi = latitude_from_conformal(chi, ellipsoid_.eccentricity());
    const double lambda =
        natural_longitude_ - std::atan2(s * cos_gamma0_ - v_ * sin_gamma0_, std::cos(ua)) / aposphere_b_;
    return vertex3(normalize_longitude_pi_loose(lambda), phi, p.z);
}

scale_pair hotine_oblique_mercator::point_scale_factor(const vertex3& p) const
{
    const scale_pair k = map_projection::point_scale_factor(p);
    const double mean = (k.first + k.second) / 2.0;
    return {mean, mean};
}

std::unique_ptr<transform> reverse_hotine_oblique_mercator::clone() const
{
    return std::make_unique<reverse_hotine_oblique_mercator>(*this);
}

std::unique_ptr<transform> reverse_hotine_oblique_mercator::inverse() const
{
    return std::make_unique<hotine_oblique_mercator>(static_cast<const hotine_oblique_mercator&>(*this));
}

} // namespace Hvl::geo2
