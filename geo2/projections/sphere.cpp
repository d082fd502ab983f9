// Notation: phi latitude, beta reduced latitude, sigma arc on the auxiliary
// sphere, alpha0 the azimuth where the geodesic crosses the equator, omega
// the auxiliary-sphere longitude of the second point. J_n is the integral
// of sin^n(sigma) between the two arcs.
//
// Departure from the classical method: an iteration that does not meet its
// tolerance within 20 passes throws instead of returning its last values.
#include "geo2/projections/sphere.h"

#include "geo2/operations/operation.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;

double to_minus_pi_pi(double a)
{
    if (a < -pi || a >= pi)
        a = (a + pi) - std::floor((a + pi) / two_pi) * two_pi - pi;
    return a;
}

double clamp_unit(double v) { return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v); }

double reduced_latitude(double phi, double ba)
{
    return std::fabs(phi) >= pole_limit ? phi : std::atan(ba * std::tan(phi));
}

// Sums terms t_i = f(i) k^i J_2i for i = 1..20, J by its recurrence.
template <typename Coefficient>
double sine_power_series(double k, double sigma1, double sigma2, double tolerance, double start,
                         Coefficient coefficient)
{
    const double s1 = std::sin(sigma1), c1 = std::cos(sigma1);
    const double s2 = std::sin(sigma2), c2 = std::cos(sigma2);
    double j = sigma2 - sigma1; // J_0
    double sum = start * j;
    double p1 = s1, p2 = s2;      // sin^(n-1) for n = 2
    double ki = 1.0;
    for (int i = 1; i <= 20; ++i) {
        const int n = 2 * i;
        j = ((n - 1) * j - c2 * p2 + c1 * p1) / n;
        p1 *= s1 * s1;
        p2 *= s2 * s2;
        ki *= k;
        const double t = coefficient(i) * ki * j;
        sum += t;
        if (std::fabs(t) <= tolerance)
            break;
    }
    return sum;
}
} // namespace

bool sphere::operator==(const sphere& other) const { return std::fabs(radius_ - other.radius_) < 0.0001; }

double isometric_latitude_difference(double phi1, double phi2)
{
    return std::log(std::tan(pi / 4.0 + phi2 / 2.0) / std::tan(pi / 4.0 + phi1 / 2.0));
}

double geodesic_distance_series(double q, double /*unused*/, double c, double sigma1, double sigma2,
                                double tolerance)
{
    double b = 0.5, qi = 1.0;
    int last = 0;
    return sine_power_series(c * c, sigma1, sigma2, tolerance, 1.0, [&](int i) {
        for (; last < i; ++last) {
            if (last > 0)
                b = b * (0.5 - last) / (last + 1);
            qi *= q;
        }
        return b * qi;
    });
}

double geodesic_longitude_series(double q, double r, double c, double sigma1, double sigma2, double tolerance)
{
    double b = 0.5, qi = 1.0, a = 1.0 - r;
    int last = 0;
    return sine_power_series(c * c, sigma1, sigma2, tolerance, 1.0 - r, [&](int i) {
        for (; last < i; ++last) {
            if (last > 0)
                b = b * (0.5 - last) / (last + 1);
            qi *= q;
            a += b * qi;
        }
        return a;
    });
}

distance_azimuth unit_sphere_inverse(const vertex3& a, const vertex3& b)
{
    const double dlon = to_minus_pi_pi(b.x - a.x);
    const double dlat = to_minus_pi_pi(b.y - a.y);
    if (std::fabs(dlon) < sphere_tolerance)
        return {std::fabs(dlat), dlat >= 0.0 ? 0.0 : pi};
    const double alpha =
        to_zero_two_pi(std::atan2(std::sin(dlon), std::cos(a.y) * std::tan(b.y) - std::sin(a.y) * std::cos(dlon)));
    const double sl = std::sin(dlon / 2.0), sp = std::sin(dlat / 2.0);
    const double h = clamp_unit(std::sqrt(std::cos(a.y) * std::cos(b.y) * sl * sl + sp * sp));
    return {2.0 * std::asin(h), alpha};
}

vertex3 unit_sphere_direct(const vertex3& a, double sigma, double alpha)
{
    if (std::fabs(alpha) < sphere_tolerance && a.y + sigma >= pole_limit)
        return vertex3(a.x, pi / 2.0, a.z);
    if (std::fabs(alpha - pi) < sphere_tolerance && a.y - sigma <= -pole_limit)
        return vertex3(a.x, -pi / 2.0, a.z);
    const double sin_lat = std::sin(a.y) * std::cos(sigma) + std::cos(a.y) * std::sin(sigma) * std::cos(alpha);
    const double lat = std::asin(clamp_unit(sin_lat));
    const double lon = a.x + std::atan2(std::sin(alpha) * std::sin(sigma) * std::cos(a.y),
                                        std::cos(sigma) - std::sin(a.y) * sin_lat);
    return vertex3(to_minus_pi_pi(lon), lat, a.z);
}

distance_azimuth sphere_inverse(const sphere& s, const vertex3& p1, const vertex3& p2)
{
    const distance_azimuth r = unit_sphere_inverse(p1, p2);
    return {r.first * s.radius(), r.second};
}

vertex3 sphere_direct(const sphere& s, const vertex3& p1, double distance, double alpha)
{
    return unit_sphere_direct(p1, distance / s.radius(), alpha);
}

vertex3 rhumb_direct(const sphere& s, const vertex3& p1, double distance, double alpha)
{
    const double sigma = distance / s.radius();
    const double lat2 = p1.y + sigma * std::cos(alpha);
    if (std::fabs(p1.y) >= pole_limit || std::fabs(lat2) >= pole_limit)
        return unit_sphere_direct(p1, sigma, alpha);
    double lon2;
    if (std::fabs(lat2 - p1.y) < sphere_tolerance)
        lon2 = p1.x + sigma * std::sin(alpha) / std::cos(lat2);
    else
        lon2 = p1.x + isometric_latitude_difference(p1.y, lat2) * std::tan(alpha);
    return vertex3(to_minus_pi_pi(lon2), lat2, p1.z);
}

distance_azimuth rhumb_inverse(const sphere& s, const vertex3& p1, const vertex3& p2)
{
    if (std::fabs(p1.y) >= pole_limit || std::fabs(p2.y) >= pole_limit)
        return sphere_inverse(s, p1, p2);
    const double dlon = to_minus_pi_pi(p2.x - p1.x);
    const double dlat = to_minus_pi_pi(p2.y - p1.y);
    double length, alpha;
    if (std::fabs(dlon) < sphere_tolerance) {
        length = std::fabs(dlat);
        alpha = dlat >= 0.0 ? 0.0 : pi;
    } else if (std::fabs(dlat) < sphere_tolerance) {
        length = std::fabs(std::cos(p1.y) * dlon);
        alpha = dlon >= 0.0 ? pi / 2.0 : 3.0 * pi / 2.0;
    } else {
        alpha = std::atan2(dlon, isometric_latitude_difference(p1.y, p2.y));
        length = dlat / std::cos(alpha);
        if (std::fabs(alpha) < sphere_tolerance)
            alpha = 0.0;
    }
    return {s.radius() * length, to_zero_two_pi(alpha)};
}

distance_azimuth geodesic_inverse(const ellipsoid& e, const vertex3& p1, const vertex3& p2)
{
    const double a = e.semi_major_axis(), b = e.semi_minor_axis();
    if (a > 0.0 && e.flattening() == 0.0)
        return sphere_inverse(sphere(a), p1, p2);
    const double q = e.second_eccentricity_squared(), ba = b / a, ab = a / b;
    const double beta1 = reduced_latitude(p1.y, ba), beta2 = reduced_latitude(p2.y, ba);
    double omega = p2.x, sigma1 = p1.x, sigma2 = 0.0, alpha = 0.0, sin_alpha0 = 0.0, cos_alpha0 = 1.0;
    bool converged = false;
    for (int pass = 0; pass < 20 && !converged; ++pass) {
        const distance_azimuth arc = unit_sphere_inverse(vertex3(p1.x, beta1, 0.0), vertex3(omega, beta2, 0.0));
        alpha = to_zero_two_pi(arc.second);
        sin_alpha0 = std::sin(alpha) * std::cos(beta1);
        cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
        if (std::fabs(cos_alpha0) > 1e-8)
            sigma1 = std::asin(clamp_unit(std::sin(beta1) / cos_alpha0));
        sigma2 = (alpha > pi / 2.0 && alpha < 3.0 * pi / 2.0) ? sigma1 - arc.first : sigma1 + arc.first;
        const double l = geodesic_longitude_series(q, ab, cos_alpha0, sigma1, sigma2, geodesic_tolerance);
        const double d = (omega - p2.x) - std::fabs(l) * sin_alpha0 * ba;
        omega -= d;
        converged = std::fabs(d) < geodesic_tolerance;
    }
    if (!converged)
        throw undefined_result(p2, "geo2::error: result not defined");
    const double s = std::fabs(geodesic_distance_series(q, ab, cos_alpha0, sigma1, sigma2, geodesic_tolerance)) * b;
    return {s, alpha};
}

vertex3 geodesic_direct(const ellipsoid& e, const vertex3& p1, double s, double alpha1)
{
    const double a = e.semi_major_axis(), b = e.semi_minor_axis();
    if (a > 0.0 && e.flattening() == 0.0)
        return sphere_direct(sphere(a), p1, s, alpha1);
    const double q = e.second_eccentricity_squared(), ba = b / a, ab = a / b;
    const double beta1 = reduced_latitude(p1.y, ba);
    const double sin_alpha0 = std::sin(alpha1) * std::cos(beta1);
    const double cos_alpha0 = std::sqrt(1.0 - sin_alpha0 * sin_alpha0);
    const double sigma1 =
        std::fabs(cos_alpha0) > 1e-8 ? std::asin(clamp_unit(std::sin(beta1) / cos_alpha0)) : p1.x;
    double sigma0 = s / b;
    if (alpha1 > pi / 2.0 && alpha1 < 3.0 * pi / 2.0)
        sigma0 = -sigma0;
    double sigma2 = sigma1 + sigma0;
    bool converged = false;
    for (int pass = 0; pass < 20 && !converged; ++pass) {
        const double r = geodesic_distance_series(q, ab, cos_alpha0, sigma1, sigma2, geodesic_tolerance) - sigma0;
        sigma2 -= r;
        converged = std::fabs(r) < geodesic_tolerance;
    }
    if (!converged)
        throw undefined_result(p1, "geo2::error: result not defined");
    const vertex3 aux = unit_sphere_direct(vertex3(p1.x, beta1, 0.0), std::fabs(sigma2 - sigma1), alpha1);
    const double beta2 = aux.y;
    const double phi2 = std::fabs(beta2) < pole_limit ? std::copysign(std::fabs(std::atan(ab * std::tan(beta2))), beta2)
                                                      : beta2;
    const double l = geodesic_longitude_series(q, ab, cos_alpha0, sigma1, sigma2, geodesic_tolerance);
    double lon2 = aux.x - std::fabs(l) * sin_alpha0 * ba;
    lon2 = to_minus_pi_pi(lon2);
    return vertex3(lon2, phi2, p1.z);
}

} // namespace Hvl::geo2
