// Notation: phi geodetic latitude, psi isometric, chi conformal, beta
// authalic latitude; q the authalic function with qp its polar value; M a
// meridian arc, mu the rectifying latitude; n = f / (2 - f).
#include "geo2/projections/projection_formulas.h"

#include "geo2/objects/latitude_series.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/sphere.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
constexpr double small_angle = 1e-8;
constexpr double latitude_step = 1.5696105811844188e-11;

double e_factor(double e, double s) { return std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0); }

// phi = 2 atan(t ((1 + e sin phi) / (1 - e sin phi))^(e/2)) - pi/2 from phi.
double iterate_conformal(double t, double e, double phi)
{
    for (int i = 0; i < 20; ++i) {
        const double next = 2.0 * std::atan(t / e_factor(e, std::sin(phi))) - pi / 2.0;
        const double change = std::fabs(next - phi);
        phi = next;
        if (change < latitude_step)
            break;
    }
    return phi;
}

struct arc_coefficients {
    double c[6];
};

arc_coefficients meridian_coefficients(double e2, bool fifth)
{
    const double e4 = e2 * e2, e6 = e4 * e2, e8 = fifth ? e6 * e2 : 0.0, e10 = fifth ? e8 * e2 : 0.0;
    return {{1.0 - e2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0 - 175.0 * e8 / 16384.0 - 441.0 * e10 / 65536.0,
             -(3.0 * e2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0 + 105.0 * e8 / 4096.0 + 2205.0 * e10 / 131072.0),
             15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0 + 525.0 * e8 / 16384.0 + 1575.0 * e10 / 65536.0,
             -(35.0 * e6 / 3072.0 + 175.0 * e8 / 12288.0 + 3675.0 * e10 / 262144.0),
             315.0 * e8 / 131072.0 + 2205.0 * e10 / 524288.0, -693.0 * e10 / 1310720.0}};
}

arc_coefficients meridian_coefficients_n(double n, bool fifth)
{
    const double n2 = n * n, n3 = n2 * n, n4 = fifth ? n3 * n : 0.0, n5 = fifth ? n4 * n : 0.0;
    return {{1.0 - n + 5.0 * n2 / 4.0 - 5.0 * n3 / 4.0 + 81.0 * n4 / 64.0 - 81.0 * n5 / 64.0,
             -3.0 * n / 2.0 + 3.0 * n2 / 2.0 - 21.0 * n3 / 16.0 + 21.0 * n4 / 16.0 - 165.0 * n5 / 128.0,
             15.0 * n2 / 16.0 - 15.0 * n3 / 16.0 + 45.0 * n4 / 64.0 - 45.0 * n5 / 64.0,
             -35.0 * n3 / 48.0 + 35.0 * n4 / 48.0 - 385.0 * n5 / 768.0, 315.0 * n4 / 512.0 - 315.0 * n5 / 512.0,
             -693.0 * n5 / 1280.0}};
}

// The latitude from the rectifying latitude mu: mu + c1 sin 2mu + ... + c5 sin 10mu.
arc_coefficients footpoint_coefficients_n(double n, bool fifth)
{
    const double n2 = n * n, n3 = n2 * n, n4 = fifth ? n3 * n : 0.0, n5 = fifth ? n4 * n : 0.0;
    return {{1.0, 3.0 * n / 2.0 - 27.0 * n3 / 32.0 + 269.0 * n5 / 512.0, 21.0 * n2 / 16.0 - 55.0 * n4 / 32.0,
             151.0 * n3 / 96.0 - 417.0 * n5 / 128.0, 1097.0 * n4 / 512.0, 8011.0 * n5 / 2560.0}};
}

// c0 x + c1 sin 2x + c2 sin 4x + ... + c5 sin 10x.
double sine_sum(const arc_coefficients& k, double x)
{
    double s = k.c[0] * x;
    for (int i = 1; i < 6; ++i)
        s += k.c[i] * std::sin(2.0 * i * x);
    return s;
}

double third_flattening(const ellipsoid& shape)
{
    const double f = shape.flattening();
    return f / (2.0 - f);
}
} // namespace

double isometric_latitude(double phi, double e)
{
    if (std::fabs(phi) <= small_angle)
        return phi;
    const double s = std::sin(phi);
    return std::log(std::tan(pi / 4.0 + phi / 2.0)) + (e / 2.0) * std::log((1.0 - e * s) / (1.0 + e * s));
}

double conformal_latitude(double phi, double e)
{
    if (std::fabs(phi) <= small_angle)
        return phi;
    return 2.0 * std::atan(std::tan(pi / 4.0 + phi / 2.0) * e_factor(e, std::sin(phi))) - pi / 2.0;
}

double authalic_q_from_sin(double s, double e)
{
    const double e2 = e * e;
    if (e == 0.0)
        return 2.0 * s;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
}

double authalic_q(double phi, double e) { return authalic_q_from_sin(std::sin(phi), e); }

double authalic_q_pole(double e)
{
    if (e == 0.0)
        return 2.0;
    return 1.0 - ((1.0 - e * e) / (2.0 * e)) * std::log((1.0 - e) / (1.0 + e));
}

double authalic_latitude(double phi, double e)
{
    if (std::fabs(phi) <= small_angle)
        return phi;
    double r = authalic_q(phi, e) / authalic_q_pole(e);
    r = r > 1.0 ? 1.0 : (r < -1.0 ? -1.0 : r);
    return std::asin(r);
}

double geocentric_latitude(double phi, double e)
{
    if (std::fabs(phi) <= small_angle)
        return phi;
    return std::atan((1.0 - e * e) * std::tan(phi));
}

// The inverses sum the series of the geodetic latitude in the conformal or
// authalic one (exact to rounding for the earth's ellipsoids) and iterate
// only beyond the series' limit of the third flattening.
double latitude_from_isometric(double psi, double e)
{
    if (std::fabs(psi) <= small_angle)
        return psi;
    const double n = third_flattening_of_eccentricity(e);
    if (n <= series_third_flattening_limit)
        return geodetic_from_isometric_by_series(psi, n);
    const double t = std::exp(psi);
    return iterate_conformal(t, e, 2.0 * std::atan(t) - pi / 2.0);
}

double latitude_from_conformal(double chi, double e)
{
    if (std::fabs(chi) <= small_angle)
        return chi;
    const double n = third_flattening_of_eccentricity(e);
    if (n <= series_third_flattening_limit && std::fabs(chi) <= pi / 2.0)
        return chi + sine_series_sum(geodetic_from_conformal_series(n), std::sin(2.0 * chi), std::cos(2.0 * chi));
    return iterate_conformal(std::tan(pi / 4.0 + chi / 2.0), e, chi);
}

double latitude_from_authalic(double beta, double e)
{
    if (std::fabs(beta) <= small_angle)
        return beta;
    if (e == 0.0)
        return beta;
    const double n = third_flattening_of_eccentricity(e);
    if (n <= series_third_flattening_limit && std::fabs(beta) <= pi / 2.0)
        return beta + sine_series_sum(geodetic_from_authalic_series(n), std::sin(2.0 * beta), std::cos(2.0 * beta));
    const double e2 = e * e;
    const double q = authalic_q_pole(e) * std::sin(beta);
    double phi = std::asin(q / 2.0);
    for (int i = 0; i < 20; ++i) {
        const double s = std::sin(phi), w = 1.0 - e2 * s * s;
        const double d = (w * w / (2.0 * std::cos(phi))) *
                         (q / (1.0 - e2) - s / w + (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
        phi += d;
        if (std::fabs(d) < latitude_step)
            break;
    }
    return phi;
}

double lambert_t(double phi, double e)
{
    if (phi >= pi / 2.0)
        return 0.0;
    if (phi < -pi / 2.0)
        phi = -pi / 2.0;
    return std::tan(pi / 4.0 - phi / 2.0) / e_factor(e, std::sin(phi));
}

double latitude_from_t_step(double phi, double e, double t)
{
    if (t <= 0.0)
        return pi / 2.0;
    if (std::fabs(phi) >= pi / 2.0)
        return phi;
    return pi / 2.0 - 2.0 * std::atan(t * e_factor(e, std::sin(phi)));
}

double conformal_scale_m(double phi, double e)
{
    if (std::fabs(phi) >= pi / 2.0)
        return 0.0;
    const double s = std::sin(phi);
    return std::cos(phi) / std::sqrt(1.0 - e * e * s * s);
}

double latitude_of_scale(double k, double e)
{
    if (k >= 1.0)
        return 0.0;
    const double k2 = k * k, e2 = e * e;
    return std::acos(std::sqrt((k2 - k2 * e2) / (1.0 - k2 * e2)));
}

double latitude_of_scale(double k, double e, double s)
{
    const double phi = latitude_of_scale(k, e);
    return s < 0.0 ? -phi : phi;
}

double isometric_latitude_sphere(double phi) { return std::log(std::tan(phi / 2.0 + pi / 4.0)); }

double latitude_from_isometric_sphere(double psi) { return 2.0 * std::atan(std::exp(psi)) - pi / 2.0; }

namespace {
// w0 = psi(chi0) - n q(phi0), the difference of two isometric latitudes
// that both grow without bound at the poles, taken with their infinite
// parts cancelled: with s = |sin phi0|, c2 = cos^2 phi0 and
// n^2 - s^2 = c2 (1 + e'^2 c2),
//   atanh(s / n) - n atanh(s) = ln(1 + s/n) / 2 - n ln(1 + s)
//       - (1 - n) ln(c2) / 2 - ln(1 + e'^2 c2) / 2 + ln(n (n + s)) / 2,
// which is finite at the pole itself (there n = 1 and the term in ln(c2)
// vanishes), and odd in phi0.
double conformal_sphere_offset(double lat0, double n, double e, double second_e2)
{
    const double s = std::fabs(std::sin(lat0));
    const double c = std::cos(lat0), c2 = c * c;
    const double in_c2 = c2 > 0.0 ? (1.0 - n) * std::log(c2) : 0.0;
    const double w = 0.5 * std::log1p(s / n) - n * std::log1p(s) - 0.5 * in_c2 - 0.5 * std::log1p(second_e2 * c2) +
                     0.5 * std::log(n * (n + s)) + n * e * std::atanh(e * s);
    return lat0 < 0.0 ? -w : w;
}
} // namespace

conformal_sphere::conformal_sphere(const ellipsoid& shape, double lat0, double lon0)
{
    const double s = std::sin(lat0);
    radius_ = std::sqrt(shape.meridian_radius(s) * shape.prime_vertical_radius(s));
    e_ = shape.eccentricity();
    n_ = std::sqrt(1.0 + shape.second_eccentricity_squared() * (1.0 - s * s) * (1.0 - s * s));
    w0_ = conformal_sphere_offset(lat0, n_, e_, shape.second_eccentricity_squared());
    l0_ = lon0 - n_ * lon0;
}

// Only the poles themselves map to the poles: a latitude within 2e-5 of a
// pole is no pole of the other surface (the conformal colatitude is about
// e^2 larger, 0.9 m at that distance on the Earth).
std::string flattening_fault(const ellipsoid& shape, double max_flattening, const char* formulas)
{
    if (shape.flattening() <= max_flattening)
        return std::string();
    return std::string("the flattening of the ellipsoid is beyond the accuracy of ") + formulas + " (at most 1/" +
           std::to_string(static_cast<int>(std::round(1.0 / max_flattening))) + ")";
}

vertex3 conformal_sphere::to_sphere(const vertex3& v) const
{
    vertex3 r = v;
    if (std::fabs(v.y) < pi / 2.0) {
        const double psi = std::fabs(v.y) <= small_angle ? v.y : isometric_latitude(v.y, e_);
        r.y = latitude_from_isometric_sphere(n_ * psi + w0_);
    }
    r.x = n_ * v.x;
    return r;
}

vertex3 conformal_sphere::from_sphere(const vertex3& v) const
{
    vertex3 r = v;
    if (std::fabs(v.y) < pi / 2.0) {
        const double psi = (std::log(std::tan(v.y / 2.0 + pi / 4.0)) - w0_) / n_;
        r.y = std::fabs(psi) > small_angle ? iterate_conformal(std::exp(psi), e_, 2.0 * std::atan(std::exp(psi)) - pi / 2.0)
                                           : psi;
    }
    r.x = v.x / n_;
    return r;
}

namespace {
// sum c[k] sin(2 (k + 1) x), k < count, from sin 2x and cos 2x (Clenshaw).
double clenshaw_sines(const double* c, int count, double sin2x, double cos2x)
{
    const double two_cos = 2.0 * cos2x;
    double u1 = 0.0, u2 = 0.0;
    for (int k = count - 1; k >= 0; --k) {
        const double u0 = c[k] + two_cos * u1 - u2;
        u2 = u1;
        u1 = u0;
    }
    return u1 * sin2x;
}

// Samples per half turn: the meridian radius is a cosine series in 2 phi
// whose k-th coefficient is of the order of n^k, so 128 samples leave
// aliasing of n^96 behind the 32 kept terms.
constexpr int meridian_samples = 128;
constexpr double series_n_limit = 0.005;
} // namespace

meridian_distance::meridian_distance(const ellipsoid& shape)
{
    const double a = shape.semi_major_axis(), e2 = shape.eccentricity_squared();
    if (!(e2 != 0.0 && std::isfinite(e2) && e2 < 1.0)) {
        radius_ = a;
        return;
    }
    e2_ = e2;
    semi_major_ = a;
    // Up to the earth's flattenings (n <= 0.005, Mars's included) the series
    // in n to n^5 leave less than n^6 (1e-15 rad): their coefficients serve.
    const double n = third_flattening(shape);
    if (std::fabs(n) <= series_n_limit) {
        const arc_coefficients forward = meridian_coefficients_n(n, true), back = footpoint_coefficients_n(n, true);
        radius_ = a * forward.c[0];
        terms_ = 5;
        for (int k = 1; k <= terms_; ++k) {
            to_rectifying_[k - 1] = forward.c[k] / forward.c[0];
            from_rectifying_[k - 1] = back.c[k];
        }
        return;
    }
    // rho(t) = a (1 - e^2) / (1 - e^2 sin^2 t)^(3/2) = A (1 + sum r_k cos 2kt);
    // M integrates it term by term: c_k = r_k / 2k.
    double rho[meridian_samples];
    double mean = 0.0;
    for (int j = 0; j < meridian_samples; ++j) {
        const double s = std::sin(pi * j / meridian_samples), w = 1.0 - e2 * s * s;
        rho[j] = a * (1.0 - e2) / (w * std::sqrt(w));
        mean += rho[j];
    }
    radius_ = mean / meridian_samples;
    terms_ = max_terms;
    // cos 2kt and sin 2kt at the samples are those of 2 pi (k j mod N) / N.
    double cos_table[meridian_samples], sin_table[meridian_samples];
    for (int m = 0; m < meridian_samples; ++m) {
        cos_table[m] = std::cos(2.0 * pi * m / meridian_samples);
        sin_table[m] = std::sin(2.0 * pi * m / meridian_samples);
    }
    for (int k = 1; k <= max_terms; ++k) {
        double sum = 0.0;
        for (int j = 0; j < meridian_samples; ++j)
            sum += rho[j] * cos_table[(k * j) % meridian_samples];
        to_rectifying_[k - 1] = 2.0 * sum / meridian_samples / radius_ / (2.0 * k);
    }
    // The sampled coefficients carry rounding noise near 2e-17; the tail
    // below 5e-17 rad (4 nm on the largest planet) is left out of the sums.
    constexpr double negligible = 5e-17;
    while (terms_ > 1 && std::fabs(to_rectifying_[terms_ - 1]) < negligible)
        --terms_;
    // phi(mu) - mu, sampled where the forward sum is inverted by Newton's
    // method (mu' = rho / A), is a sine series in 2 mu of the same decay.
    double offset[meridian_samples];
    for (int j = 0; j < meridian_samples; ++j) {
        const double mu = pi * j / meridian_samples;
        // From the first term's inverse, a few passes reach the last bit.
        double phi = mu - to_rectifying_[0] * std::sin(2.0 * mu);
        for (int pass = 0; pass < 50; ++pass) {
            const double s = std::sin(phi), w = 1.0 - e2 * s * s;
            const double f = phi + clenshaw_sines(to_rectifying_, terms_, std::sin(2.0 * phi), std::cos(2.0 * phi));
            const double step = (f - mu) * radius_ * w * std::sqrt(w) / (a * (1.0 - e2));
            phi -= step;
            if (!(std::fabs(step) > 1e-15))
                break;
        }
        offset[j] = phi - mu;
    }
    for (int k = 1; k <= max_terms; ++k) {
        double sum = 0.0;
        for (int j = 0; j < meridian_samples; ++j)
            sum += offset[j] * sin_table[(k * j) % meridian_samples];
        from_rectifying_[k - 1] = 2.0 * sum / meridian_samples;
    }
    // The inverse sum keeps as many terms as either sum needs.
    int inverse_terms = max_terms;
    while (inverse_terms > terms_ && std::fabs(from_rectifying_[inverse_terms - 1]) < negligible)
        --inverse_terms;
    terms_ = inverse_terms;
    // Near a flattening of 1/2 the inverse sum's coefficients decay too
    // slowly for the kept terms (2e-10 rad at 1/2): a Newton step on the
    // forward sum then finishes each latitude.
    for (int j = 0; j < meridian_samples && !newton_step_; ++j) {
        const double phi = pi * (j + 0.5) / meridian_samples - pi / 2.0;
        newton_step_ = std::fabs(latitude(arc(phi)) - phi) > 1e-15;
    }
}

double meridian_distance::arc(double phi) const { return arc(phi, std::sin(phi), std::cos(phi)); }

double meridian_distance::arc(double phi, double sin_phi, double cos_phi) const
{
    if (terms_ == 0)
        return radius_ * phi;
    return radius_ * (phi + clenshaw_sines(to_rectifying_, terms_, 2.0 * sin_phi * cos_phi,
                                           (cos_phi - sin_phi) * (cos_phi + sin_phi)));
}

double meridian_distance::latitude(double m) const
{
    const double mu = m / radius_;
    if (terms_ == 0)
        return mu;
    double phi = mu + clenshaw_sines(from_rectifying_, terms_, std::sin(2.0 * mu), std::cos(2.0 * mu));
    if (newton_step_) {
        const double s = std::sin(phi), w = 1.0 - e2_ * s * s;
        phi -= (arc(phi, s, std::cos(phi)) - m) * w * std::sqrt(w) / (semi_major_ * (1.0 - e2_));
    }
    return phi;
}

double meridian_arc(const ellipsoid& shape, double phi, int order)
{
    return shape.semi_major_axis() * sine_sum(meridian_coefficients(shape.eccentricity_squared(), order > 6), phi);
}

double meridian_arc_n(const ellipsoid& shape, double phi, int order)
{
    return shape.semi_major_axis() * sine_sum(meridian_coefficients_n(third_flattening(shape), order > 6), phi);
}

double latitude_from_meridian_arc(const ellipsoid& shape, double m, int order)
{
    const double a = shape.semi_major_axis();
    double phi = m / a;
    for (int i = 0; i < 20; ++i) {
        const double d = (meridian_arc(shape, phi, order) - m) / a;
        phi -= d;
        if (std::fabs(d) < latitude_step)
            break;
    }
    return phi;
}

double footpoint_latitude(const ellipsoid& shape, double m, int order)
{
    const bool fifth = order > 6;
    const double e2 = shape.eccentricity_squared(), e4 = e2 * e2, e6 = e4 * e2;
    const double e8 = fifth ? e6 * e2 : 0.0, e10 = fifth ? e8 * e2 : 0.0;
    const double mu = m / (shape.semi_major_axis() * meridian_coefficients(e2, fifth).c[0]);
    const arc_coefficients c{{1.0, 3.0 * e2 / 8.0 + 3.0 * e4 / 16.0 + 213.0 * e6 / 2048.0 + 255.0 * e8 / 4096.0 +
                                        20861.0 * e10 / 524288.0,
                              21.0 * e4 / 256.0 + 21.0 * e6 / 256.0 + 533.0 * e8 / 8192.0 + 197.0 * e10 / 4096.0,
                              151.0 * e6 / 6144.0 + 151.0 * e8 / 4096.0 + 5019.0 * e10 / 131072.0,
                              1097.0 * e8 / 131072.0 + 1097.0 * e10 / 65536.0, 8011.0 * e10 / 2621440.0}};
    return sine_sum(c, mu);
}

double footpoint_latitude_n(const ellipsoid& shape, double m, int order)
{
    const bool fifth = order > 6;
    const double n = third_flattening(shape);
    const double mu = m / (shape.semi_major_axis() * meridian_coefficients_n(n, fifth).c[0]);
    return sine_sum(footpoint_coefficients_n(n, fifth), mu);
}

double parallel_arc(const ellipsoid& shape, double phi, double dlon)
{
    return shape.prime_vertical_radius_at(phi) * std::cos(phi) * dlon;
}

double rectifying_radius_of_axes(double a, double b)
{
    return std::pow((std::pow(a, 1.5) + std::pow(b, 1.5)) / 2.0, 2.0 / 3.0);
}

double utm_zone_central_meridian(int zone) { return zone >= 1 && zone <= 60 ? (zone - 1) * 6.0 - 177.0 : 0.0; }

int utm_zone_from_longitude(double lon_deg, bool on_meridian_only)
{
    if (!(lon_deg >= -180.0 && lon_deg <= 360.0))
        return 0;
    if (on_meridian_only) {
        const double w = std::round(lon_deg);
        if (std::fabs(w - lon_deg) > 0.001 || std::fabs(std::fmod(w - 3.0, 6.0)) > 0.001)
            return 0;
    }
    return static_cast<int>(std::trunc((lon_deg + 180.0) / 6.0)) % 60 + 1;
}

int utm_zone(double lon_deg, double lat_deg, bool on_meridian_only)
{
    if (!(lat_deg >= -80.0 && lat_deg <= 84.0))
        return 0;
    return utm_zone_from_longitude(lon_deg, on_meridian_only);
}

double zone_central_meridian_of(double lon_deg)
{
    if (!(lon_deg >= -180.0 && lon_deg <= 360.0))
        return 0.0;
    const int z = static_cast<int>(std::trunc((lon_deg + 180.0) / 6.0)) % 60;
    double meridian = z * 6.0 - 177.0;
    if (lon_deg >= 180.0 && lon_deg < 360.0)
        meridian += 360.0;
    return meridian;
}

void normalize_geographic_degrees(double& lat, double& lon)
{
    if (lat > 90.0) {
        lat = 180.0 - lat;
        lon += 180.0;
    } else if (lat < -90.0) {
        lat = -180.0 - lat;
        lon += 180.0;
    }
    if (lon > 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
}

void normalize_geographic_radians(double& lat, double& lon)
{
    if (lat > pi / 2.0 + 1e-8) {
        lat = pi - lat;
        lon += pi;
    } else if (lat < -pi / 2.0 - 1e-8) {
        lat = -pi - lat;
        lon += pi;
    }
    if (lon > pi + 1e-8)
        lon -= two_pi;
    else if (lon < -pi - 1e-8)
        lon += two_pi;
}

double to_zero_two_pi(double v)
{
    if (v < 0.0 || v >= two_pi)
        v -= std::floor(v / two_pi) * two_pi;
    // A tiny negative angle would round up to 2 pi itself.
    return v < two_pi ? v : 0.0;
}

double grid_bearing(const vertex3& p1, const vertex3& p2) { return to_zero_two_pi(std::atan2(p2.x - p1.x, p2.y - p1.y)); }

double vector_bearing(const vertex3& v) { return to_zero_two_pi(std::atan2(v.x, v.y)); }

double bearing_towards_arc_centre(const vertex3& v, double r)
{
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return to_zero_two_pi(to_zero_two_pi(std::acos(length / 2.0 / r)) + vector_bearing(v));
}

std::pair<double, double> sin_cos(double angle) { return {std::sin(angle), std::cos(angle)}; }

vertex3 swap_xy(const vertex3& v) { return vertex3(v.y, v.x, v.z); }

double mean_sphere_arc(double angle) { return angle * mean_sphere_radius; }
double mean_sphere_parallel_arc(double dlon, double lat) { return dlon * mean_sphere_radius * std::cos(lat); }
double mean_sphere_angle(double length) { return length / mean_sphere_radius; }
double mean_sphere_longitude_span(double length, double lat)
{
    if (std::fabs(lat) >= pole_limit)
        return 0.0;
    return length / mean_sphere_radius / std::cos(lat);
}

vertex3 enu_variances(const vertex3& position, const vertex3& variances)
{
    const double cl = std::cos(position.x), sl = std::sin(position.x);
    const double cp = std::cos(position.y), sp = std::sin(position.y);
    const double cl2 = cl * cl, sl2 = sl * sl, cp2 = cp * cp, sp2 = sp * sp;
    const double vx = variances.x, vy = variances.y, vz = variances.z;
    const double horizontal = vx * cl2 + vy * sl2;
    return vertex3(vy * cl2 + vx * sl2, horizontal * sp2 + vz * cp2, horizontal * cp2 + vz * sp2);
}

namespace {

rotation_3x3 upper_3x3(const affine& m)
{
    rotation_3x3 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = m(i, j);
    return r;
}

affine as_4x4(const rotation_3x3& r)
{
    affine m; // the identity: the fourth row and column stay unit
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = r[i][j];
    return m;
}

// The affine product is the full 4x4 one, the carried last row included.
affine congruent_product(const affine& rotation, const affine& m)
{
    return rotation * m * transpose_4x4(rotation);
}

} // namespace

rotation_3x3 enu_rotation_3x3(double lon, double lat)
{
    return upper_3x3(enu_rotation_matrix(lon, lat));
}

rotation_3x3 z_rotation_3x3(double angle)
{
    return upper_3x3(rotation_matrix_z(-angle));
}

affine transpose_4x4(const affine& m)
{
    affine t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t(i, j) = m(j, i);
    return t;
}

affine rotate_covariance_enu(double lon, double lat, const affine& m)
{
    return congruent_product(as_4x4(enu_rotation_3x3(lon, lat)), m);
}

affine rotate_covariance_z(double angle, const affine& m)
{
    return congruent_product(as_4x4(z_rotation_3x3(angle)), m);
}

} // namespace Hvl::geo2
