// Source: EPSG Guidance Note 7-2, section 3.5.5 (American Polyconic), and
// Snyder, Map Projections - A Working Manual (1987), p. 129 and 130 (the
// Newton iteration of the inverse).
#include "geo2/projections/american_polyconic.h"

#include "geo2/operations/transform.h"

#include <cmath>

namespace Hvl::geo2 {

namespace {
constexpr double tiny_angle = 1.5696105811844188e-11;
constexpr int newton_steps = 20;
} // namespace

american_polyconic::american_polyconic() { american_polyconic::update_derived(); }

american_polyconic::american_polyconic(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                       const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_origin_parameters_set(scale_factor);
    american_polyconic::update_derived();
}

void american_polyconic::update_derived()
{
    const double e2 = ellipsoid_.eccentricity_squared(), e4 = e2 * e2, e6 = e4 * e2;
    a_[0] = 1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0;
    a_[1] = -3.0 * e2 / 8.0 - 3.0 * e4 / 32.0 - 45.0 * e6 / 1024.0;
    a_[2] = 15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0;
    a_[3] = -35.0 * e6 / 3072.0;
    for (int k = 0; k < 4; ++k)
        d_[k] = 2.0 * k * a_[k];
    d_[0] = a_[0];
    m0_ = ellipsoid_.semi_major_axis() * unit_arc(origin_.y);
}

double american_polyconic::unit_arc(double phi) const
{
    return a_[0] * phi + a_[1] * std::sin(2.0 * phi) + a_[2] * std::sin(4.0 * phi) + a_[3] * std::sin(6.0 * phi);
}

void american_polyconic::arc_and_derivative(double phi, double sin_phi, double cos_phi, double& arc,
                                            double& derivative) const
{
    // The multiple angles from sin and cos of 2 phi.
    const double s2 = 2.0 * sin_phi * cos_phi, c2 = cos_phi * cos_phi - sin_phi * sin_phi;
    const double s4 = 2.0 * s2 * c2, c4 = c2 * c2 - s2 * s2;
    const double s6 = s4 * c2 + c4 * s2, c6 = c4 * c2 - s4 * s2;
    arc = a_[0] * phi + a_[1] * s2 + a_[2] * s4 + a_[3] * s6;
    derivative = d_[0] + d_[1] * c2 + d_[2] * c4 + d_[3] * c6;
}

vertex3 american_polyconic::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double a = ellipsoid_.semi_major_axis(), e2 = ellipsoid_.eccentricity_squared();
    const double l = normalize_longitude_pi(geographic.x - origin_.x), phi = geographic.y;
    vertex3 xy(0.0, 0.0, geographic.z);
    if (std::fabs(phi) < tiny_angle) {
        xy.x = a * l;
        xy.y = -m0_;
    } else {
        const double s = std::sin(phi), co = std::cos(phi);
        const double big_e = l * s;
        const double k = a / std::sqrt(1.0 - e2 * s * s) * co / s;
        double m = 0.0, unused = 0.0;
        arc_and_derivative(phi, s, co, m, unused);
        xy.x = k * std::sin(big_e);
        xy.y = a * m - m0_ + k * (1.0 - std::cos(big_e));
    }
    return apply_false_origin(scale_axes(xy, false), false);
}

vertex3 american_polyconic::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const double a = ellipsoid_.semi_major_axis(), e2 = ellipsoid_.eccentricity_squared();
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    const double y_arc = m0_ + u.y;
    double lat = 0.0, dlon = u.x / a;
    if (std::fabs(y_arc) >= 0.0001) {
        const double big_a = y_arc / a, big_b = (u.x / a) * (u.x / a) + big_a * big_a;
        double phi = big_a;
        for (int i = 0; i < newton_steps && std::fabs(phi) >= tiny_angle; ++i) {
            const double s = std::sin(phi), co = std::cos(phi);
            const double c = std::sqrt(1.0 - e2 * s * s) * s / co;
            double m = 0.0, mp = 0.0;
            arc_and_derivative(phi, s, co, m, mp);
            const double j = (m * m + big_b) / 2.0, s2 = 2.0 * s * co;
            const double h = (j - m * big_a) * e2 * s2 / 2.0 / c + (mp * c - 2.0 / s2) * (big_a - m) - mp;
            if (std::fabs(h) < tiny_angle)
                break;
            const double next = phi - ((m * c + 1.0) * big_a - m - j * c) / h;
            const bool done = std::fabs(phi - next) < tiny_angle;
            phi = next;
            if (done)
                break;
        }
        lat = phi;
        if (std::fabs(phi) >= tiny_angle) {
            const double s = std::sin(phi);
            const double c = std::sqrt(1.0 - e2 * s * s) * std::tan(phi);
            dlon = std::asin(c * u.x / a) / s;
        } else {
            lat = 0.0;
        }
    }
    return vertex3(normalize_longitude_pi_loose(origin_.x + dlon), lat, u.z);
}

std::unique_ptr<transform> american_polyconic::clone() const { return std::make_unique<american_polyconic>(*this); }

std::unique_ptr<transform> american_polyconic::inverse() const
{
    return std::make_unique<reverse_american_polyconic>(*this);
}

} // namespace Hvl::geo2
