// Radii of curvature and mean radii of the ellipsoid.
//
// Notation: a, b semi-axes; f = (a - b)/a; e2 = (a^2 - b^2)/a^2 and
// e'2 = (a^2 - b^2)/b^2; M the meridian and N the prime-vertical radius of
// curvature at the geodetic latitude; s = sin(latitude).
//
// The quarter meridian is the series a (1 - e2) pi/2 (1 + 3/4 e2 +
// 45/64 e4 + 175/256 e6 + 11025/16384 e8), whose truncation costs about
// 0.01 mm on WGS 84 (GeographicLib's exact value is 10001965.7293 m).
// Departure: the authalic radius of a sphere, where the closed form is 0/0,
// is the sphere's radius.
#include "geo2/objects/ellipsoid.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

ellipsoid::ellipsoid(double semi_major_axis, double inverse_flattening)
    : semi_major_axis_(semi_major_axis), semi_minor_axis_(semi_major_axis)
{
    // Zero, negative and NaN all give a sphere.
    if (!(inverse_flattening > 0.0))
        return;
    flattening_ = 1.0 / inverse_flattening;
    semi_minor_axis_ = (1.0 - flattening_) * semi_major_axis_;
    // From b, not from f, so that the constants agree with the stored b.
    const double aa = semi_major_axis_ * semi_major_axis_;
    const double bb = semi_minor_axis_ * semi_minor_axis_;
    eccentricity_squared_ = (aa - bb) / aa;
    second_eccentricity_squared_ = (aa - bb) / bb;
    eccentricity_ = std::sqrt(eccentricity_squared_);
    second_eccentricity_ = std::sqrt(second_eccentricity_squared_);
}

ellipsoid ellipsoid::from_semi_axes(double a, double b)
{
    const double t = 1.0 - b / a;
    return ellipsoid(a, t == 0.0 ? 0.0 : 1.0 / t);
}

ellipsoid ellipsoid::from_eccentricity_squared(double a, double e2)
{
    const double t = 1.0 - std::sqrt(1.0 - e2);
    return ellipsoid(a, t == 0.0 ? 0.0 : 1.0 / t);
}

bool ellipsoid::operator==(const ellipsoid& other) const { return axes_within(other, 0.0001); } // 0.1 mm

bool ellipsoid::axes_within(const ellipsoid& other, double tolerance) const
{
    return tolerance > std::fabs(semi_major_axis_ - other.semi_major_axis_) &&
           tolerance > std::fabs(semi_minor_axis_ - other.semi_minor_axis_);
}

double ellipsoid::inverse_flattening() const { return flattening_ == 0.0 ? 0.0 : 1.0 / flattening_; }

double ellipsoid::semi_minor_axis_of(double a, double inverse_flattening)
{
    return inverse_flattening == 0.0 ? a : (1.0 - 1.0 / inverse_flattening) * a;
}

double ellipsoid::inverse_flattening_of(double a, double b) { return a == b ? 0.0 : a / (a - b); }

double ellipsoid::flattening_of(double a, double b) { return a == b ? 0.0 : (a - b) / a; }

double ellipsoid::eccentricity_of(double inverse_flattening, bool squared)
{
    if (inverse_flattening == 0.0)
        return 0.0;
    const double f = 1.0 / inverse_flattening;
    const double e2 = (2.0 - f) * f;
    return squared ? e2 : std::sqrt(e2);
}

double ellipsoid::second_eccentricity_of(double inverse_flattening, bool squared)
{
    const double e2 = eccentricity_of(inverse_flattening, true);
    const double ep2 = e2 / (1.0 - e2);
    return squared ? ep2 : std::sqrt(ep2);
}

double ellipsoid::meridian_radius_at(double latitude) const { return meridian_radius(std::sin(latitude)); }

double ellipsoid::meridian_radius(double s) const
{
    return semi_major_axis_ * (1.0 - eccentricity_squared_) / std::pow(1.0 - eccentricity_squared_ * s * s, 1.5);
}

double ellipsoid::prime_vertical_radius_at(double latitude) const
{
    return prime_vertical_radius(std::sin(latitude));
}

double ellipsoid::prime_vertical_radius(double s) const
{
    return semi_major_axis_ / std::sqrt(1.0 - eccentricity_squared_ * s * s);
}

double ellipsoid::parallel_radius(double latitude) const
{
    return prime_vertical_radius_at(latitude) * std::cos(latitude);
}

double ellipsoid::parallel_radius_from_sin(double s) const { return prime_vertical_radius(s) * std::sqrt(1.0 - s * s); }

double ellipsoid::gaussian_radius(double latitude) const { return gaussian_radius_from_sin(std::sin(latitude)); }

double ellipsoid::gaussian_radius_from_sin(double s) const
{
    return semi_major_axis_ * std::sqrt(1.0 - eccentricity_squared_) / (1.0 - eccentricity_squared_ * s * s);
}

double ellipsoid::radius_in_azimuth(double latitude, double azimuth) const
{
    const double s = std::sin(latitude);
    const double sin_alpha = std::sin(azimuth);
    const double sin2 = sin_alpha * sin_alpha;
    return 1.0 / ((1.0 - sin2) / meridian_radius(s) + sin2 / prime_vertical_radius(s));
}

double ellipsoid::geocentric_radius(double latitude) const
{
    const double s = std::sin(latitude);
    const double c = std::cos(latitude);
    const double k = 1.0 - eccentricity_squared_;
    return semi_major_axis_ * std::sqrt(c * c + k * k * s * s) / std::sqrt(1.0 - eccentricity_squared_ * s * s);
}

double ellipsoid::n_over_m(double latitude) const { return n_over_m_from_sin(std::sin(latitude)); }

double ellipsoid::n_over_m_from_sin(double s) const
{
    return (1.0 - eccentricity_squared_ * s * s) / (1.0 - eccentricity_squared_);
}

double ellipsoid::w_factor(double x) const { return std::sqrt(1.0 - eccentricity_squared_ * x * x); }

double ellipsoid::v_factor(double x) const { return std::sqrt(1.0 + second_eccentricity_squared_ * x * x); }

double ellipsoid::height_scale_factor(double latitude, double height) const
{
    const double r = gaussian_radius(latitude);
    return r / (r + height);
}

double ellipsoid::quarter_meridian() const
{
    const double e2 = eccentricity_squared_;
    const double series = 1.0 + e2 * (12288.0 + e2 * (11520.0 + e2 * (11200.0 + 11025.0 * e2))) * 6.103515625e-05;
    return semi_major_axis_ * (1.0 - e2) * (std::numbers::pi / 2) * series;
}

double ellipsoid::mean_of_axes() const { return semi_major_axis_ * (1.0 - flattening_ / 2.0); }

double ellipsoid::mean_radius() const { return semi_major_axis_ * (1.0 - flattening_ / 3.0); }

double ellipsoid::authalic_radius() const
{
    const double e = eccentricity_;
    if (e == 0.0)
        return semi_major_axis_;
    const double q = 1.0 - (1.0 - eccentricity_squared_) / (2.0 * e) * std::log((1.0 - e) / (1.0 + e));
    return semi_major_axis_ * std::sqrt(q / 2.0);
}

double ellipsoid::volumetric_radius() const
{
    return semi_major_axis_ * std::pow(1.0 - flattening_, 0.3333333333333333);
}

double ellipsoid::rectifying_radius() const
{
    return std::pow((std::pow(semi_major_axis_, 1.5) + std::pow(semi_minor_axis_, 1.5)) / 2.0, 0.6666666666666666);
}

} // namespace Hvl::geo2
