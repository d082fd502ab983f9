// Source: EPSG Guidance Note 7-2, section 3.5.3 (Krueger's series in n to
// the fourth order, the form JHS 154 gives), with
// Redfearn's series for the convergence and the point scale factor.
//
// Notation: n = f / (2 - f); B the rectifying radius; Q the isometric
// latitude, beta the conformal latitude, tau = tan(phi) and tau' its
// conformal counterpart; xi, eta the Gauss-Schreiber coordinates on the
// sphere of radius B; h_k and h'_k the coefficients of the forward and the
// inverse series; zeta = xi + i eta.
//
// Departures from the term-by-term transcription (which is kept as
// forward_by_terms / inverse_by_terms):
// - the sums of h_k sin(2k xi) cosh(2k eta) and h_k cos(2k xi) sinh(2k eta)
//   are the real and imaginary parts of sum h_k sin(2k zeta), summed by
//   Clenshaw's recurrence on the complex argument;
// - the conformal latitude comes through tau' = tau sqrt(1 + s^2) -
//   s sqrt(1 + tau^2), s = sinh(e atanh(e sin phi)), and xi0, eta0 and
//   their inverses through the equivalent tangent forms;
// - the inverse latitude equation is solved for tau by Newton's method to
//   full precision instead of the fixed-point passes on Q;
// - the inverse takes the sine and cosine of xi' from the node table of
//   sine_table.h;
// - inputs outside the safe domain (not finite, |phi| > pi/2, longitude
//   differences within 1e-6 of +-pi/2, |eta| above 5) take the
//   term-by-term path, so that its errors are raised for the same inputs;
// - the fixed-point passes of the term-by-term inverse stop after 20, so
//   that a NaN ends;
// - beyond the fourth order's reach from the central meridian the sixth
//   order (Karney, J. Geodesy 85 (2011), eqs. 35 and 36) takes over, and
//   beyond the sixth order's 1 cm the point is refused;
// - the south-orientated classes negate the stored false origin only in
//   their constructors and when the orientation changes to or from 2.
#include "geo2/projections/transverse_mercator.h"

#include "geo2/objects/unit_base.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/sine_table.h"
#include "geo2/projections/projection_constants.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"

#include <boost/math/special_functions/asinh.hpp>
#include <boost/math/special_functions/atanh.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace Hvl::geo2 {

namespace {
using std::numbers::pi;
using projection_constants::two_pi;
using unit::traits::degrees_per_radian;
constexpr double fold_guard = 1e-8;
constexpr double sixth_order_above_n = 0.005;
// The sixth-order series holds to a millimetre within a UTM zone up to this
// flattening (0.4 mm at it; 1.1 mm at 1/17, 4 cm at 1/10).
constexpr double max_flattening = 1.0 / 20.0;
// Far from the central meridian the truncated series part from the exact
// mapping by about a n^5 e^(10 eta) (fourth order, 0.45 times that) and
// a n^7 e^(14 eta) (sixth order), fitted against GeographicLib's exact
// form on GRS 1980 and flattenings 1/100 to 1/20. The fourth order serves
// while it stays within 0.02 mm; the sixth answers while it stays within
// 4 mm, so that every point the projection maps is within 1 cm of the
// exact mapping (GRS 1980: eta 0.63 and 1.68, eastings of 3,990 and
// 10,700 km at unit scale).
constexpr double four_term_tolerance = 2e-5;
constexpr double six_term_tolerance = 0.004;

double b_asinh(double x) { return boost::math::asinh(x); }
double b_atanh(double x) { return boost::math::atanh(x); }

// sinh(e atanh(e x)); for Earth-like ellipsoids by its series in (e x)^2,
// exact to rounding and several times cheaper than the two functions.
inline double conformal_sigma(double e, double e2, double x)
{
    if (e2 <= 0.01) {
        // e atanh(e x) = e^2 x (1 + u/3 + u^2/5 + ...), u = (e x)^2 <= 0.01.
        const double u = e2 * x * x;
        const double a =
            e2 * x *
            (1.0 + u * (1.0 / 3 + u * (1.0 / 5 + u * (1.0 / 7 + u * (1.0 / 9 + u * (1.0 / 11 + u * (1.0 / 13 + u * (1.0 / 15))))))));
        // sinh(a) with |a| <= 0.0101.
        const double a2 = a * a;
        return a * (1.0 + a2 * (1.0 / 6 + a2 * (1.0 / 120 + a2 * (1.0 / 5040))));
    }
    return std::sinh(e * std::atanh(e * x));
}

// sqrt(1 + s^2) for the small s of conformal_sigma (|s| < 0.0102 on
// Earth-like ellipsoids: the next term is below 1e-18).
inline double sqrt_one_plus_small_square(double s, double e2)
{
    if (e2 <= 0.01) {
        const double q = s * s;
        return 1.0 + q * (0.5 - q * (0.125 - q * 0.0625));
    }
    return std::sqrt(1.0 + s * s);
}

struct complex_pair {
    double re;
    double im;
};

inline complex_pair mul(complex_pair a, complex_pair b)
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

// sum_{k=1..4} c_k sin(k theta) by Clenshaw, from sin and cos of theta.
inline complex_pair clenshaw_sine(const double* c, complex_pair sin_theta, complex_pair cos_theta)
{
    const complex_pair a{2.0 * cos_theta.re, 2.0 * cos_theta.im};
    complex_pair y2{c[3], 0.0};                                           // y4
    complex_pair t = mul(a, y2);
    complex_pair y1{c[2] + t.re, t.im};                                   // y3
    t = mul(a, y1);
    complex_pair y0{c[1] + t.re - y2.re, t.im - y2.im};                   // y2
    t = mul(a, y0);
    const complex_pair yk{c[0] + t.re - y1.re, t.im - y1.im};             // y1
    return mul(yk, sin_theta);
}

// The same sum over the first count (4 or more) coefficients.
inline complex_pair clenshaw_sine(const double* c, int count, complex_pair sin_theta, complex_pair cos_theta)
{
    if (count == 4)
        return clenshaw_sine(c, sin_theta, cos_theta);
    const complex_pair a{2.0 * cos_theta.re, 2.0 * cos_theta.im};
    complex_pair next{0.0, 0.0}, current{0.0, 0.0};
    for (int k = count - 1; k >= 0; --k) {
        const complex_pair t = mul(a, current);
        const complex_pair y{c[k] + t.re - next.re, t.im - next.im};
        next = current;
        current = y;
    }
    return mul(current, sin_theta);
}

// The complex sine and cosine of 2 zeta from those of xi and of eta.
inline void double_angle(double sx, double cx, double sh, double ch, complex_pair& s2, complex_pair& c2)
{
    const double sin2x = 2.0 * sx * cx, cos2x = cx * cx - sx * sx;
    const double sinh2h = 2.0 * sh * ch, cosh2h = ch * ch + sh * sh;
    s2 = {sin2x * cosh2h, cos2x * sinh2h};
    c2 = {cos2x * cosh2h, -sin2x * sinh2h};
}
} // namespace

transverse_mercator_base::transverse_mercator_base() { compute_series(); }

transverse_mercator_base::transverse_mercator_base(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                   const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    compute_series();
}

transverse_mercator_base::transverse_mercator_base(const transverse_mercator_base& other)
    : map_projection(other), northern_(other.northern_), false_origin_negated_(other.false_origin_negated_),
      rectifying_radius_(other.rectifying_radius_), origin_meridian_arc_(other.origin_meridian_arc_)
{
    compute_series();
}

transverse_mercator_base& transverse_mercator_base::operator=(const transverse_mercator_base& other)
{
    if (this != &other) {
        northern_ = other.northern_;
        false_origin_negated_ = other.false_origin_negated_;
        map_projection::operator=(other);
    }
    return *this;
}

void transverse_mercator_base::update_derived() { compute_series(); }

void transverse_mercator_base::compute_series()
{
    const double a = ellipsoid_.semi_major_axis(), f = ellipsoid_.flattening();
    e_ = ellipsoid_.eccentricity();
    e2_ = ellipsoid_.eccentricity_squared();
    e2m_ = 1.0 - e2_;
    second_e2_ = ellipsoid_.second_eccentricity_squared();
    const double n = f / (2.0 - f), n2 = n * n, n3 = n2 * n, n4 = n2 * n2;
    // The fourth-order series leaves about n^5 of the radius: below 0.1 mm
    // for Earth-like flattenings (n <= 0.005, f <= 1/100). Beyond, the sixth
    // order (Karney, J. Geodesy 85 (2011), eqs. 35 and 36) leaves n^7.
    series_terms_ = n <= sixth_order_above_n ? 4 : 6;
    sixth_order_coefficients(a, n);
    if (series_terms_ == 4) {
        rectifying_radius_ = a / (n + 1.0) * (((n2 + 16.0) * n2 + 64.0) * 0.015625);
        h_[0] = ((((164.0 * n + 225.0) * n - 480.0) * n + 360.0) * n) / 720.0;
        h_[1] = (((557.0 * n - 864.0) * n + 390.0) * n2) / 1440.0;
        h_[2] = ((427.0 - 1236.0 * n) * n3) / 1680.0;
        h_[3] = n4 * 49561.0 / 161280.0;
        hp_[0] = ((((555.0 - 4.0 * n) * n - 960.0) * n + 720.0) * n) / 1440.0;
        hp_[1] = (((96.0 - 437.0 * n) * n + 30.0) * n2) / 1440.0;
        hp_[2] = ((119.0 - 148.0 * n) * n3) / 3360.0;
        hp_[3] = n4 * 4397.0 / 161280.0;
        h_[4] = h_[5] = hp_[4] = hp_[5] = 0.0;
        // The fourth order's reach; the sixth order's beyond it.
        const double an = a * std::fabs(n4 * n);
        four_term_eta_ = an > 0.0 ? std::log(four_term_tolerance / (0.45 * an)) / 10.0 : eta_limit_;
        four_term_eta_ = std::min(std::max(four_term_eta_, 0.0), eta_limit_);
    } else {
        rectifying_radius_ = rectifying_radius_6_;
        for (int k = 0; k < 6; ++k) {
            h_[k] = h6_[k];
            hp_[k] = hp6_[k];
        }
        four_term_eta_ = eta_limit_;
    }
    inverse_radius_ = 1.0 / rectifying_radius_;
    faulty_ = !transverse_mercator_base::definition_fault().empty();
    const double phi0 = origin_.y;
    if (std::fabs(phi0) <= 2e-5 || std::fabs(phi0) >= pole_limit) {
        origin_meridian_arc_ = rectifying_radius_ * phi0;
    } else {
        const double q0 = b_asinh(std::tan(phi0)) - e_ * b_atanh(e_ * std::sin(phi0));
        const double beta0 = std::atan(std::sinh(q0));
        double xi0 = beta0;
        for (int k = 1; k <= series_terms_; ++k)
            xi0 += h_[k - 1] * std::sin(2.0 * k * beta0);
        origin_meridian_arc_ = rectifying_radius_ * xi0;
    }
}

void transverse_mercator_base::sixth_order_coefficients(double a, double n)
{
    const double n2 = n * n, n3 = n2 * n, n4 = n2 * n2, n5 = n4 * n, n6 = n3 * n3;
    rectifying_radius_6_ = a / (n + 1.0) * (1.0 + n2 / 4.0 + n4 / 64.0 + n6 / 256.0);
    h6_[0] = n / 2.0 - 2.0 / 3.0 * n2 + 5.0 / 16.0 * n3 + 41.0 / 180.0 * n4 - 127.0 / 288.0 * n5 +
             7891.0 / 37800.0 * n6;
    h6_[1] = 13.0 / 48.0 * n2 - 3.0 / 5.0 * n3 + 557.0 / 1440.0 * n4 + 281.0 / 630.0 * n5 -
             1983433.0 / 1935360.0 * n6;
    h6_[2] = 61.0 / 240.0 * n3 - 103.0 / 140.0 * n4 + 15061.0 / 26880.0 * n5 + 167603.0 / 181440.0 * n6;
    h6_[3] = 49561.0 / 161280.0 * n4 - 179.0 / 168.0 * n5 + 6601661.0 / 7257600.0 * n6;
    h6_[4] = 34729.0 / 80640.0 * n5 - 3418889.0 / 1995840.0 * n6;
    h6_[5] = 212378941.0 / 319334400.0 * n6;
    hp6_[0] = n / 2.0 - 2.0 / 3.0 * n2 + 37.0 / 96.0 * n3 - 1.0 / 360.0 * n4 - 81.0 / 512.0 * n5 +
              96199.0 / 604800.0 * n6;
    hp6_[1] = 1.0 / 48.0 * n2 + 1.0 / 15.0 * n3 - 437.0 / 1440.0 * n4 + 46.0 / 105.0 * n5 -
              1118711.0 / 3870720.0 * n6;
    hp6_[2] = 17.0 / 480.0 * n3 - 37.0 / 840.0 * n4 - 209.0 / 4480.0 * n5 + 5569.0 / 90720.0 * n6;
    hp6_[3] = 4397.0 / 161280.0 * n4 - 11.0 / 504.0 * n5 - 830251.0 / 7257600.0 * n6;
    hp6_[4] = 4583.0 / 161280.0 * n5 - 108847.0 / 3991680.0 * n6;
    hp6_[5] = 20648693.0 / 638668800.0 * n6;
    // On the sphere the series vanish and the mapping is exact everywhere.
    const double an7 = a * std::pow(std::fabs(n), 7.0);
    eta_limit_ = an7 > 0.0 ? std::max(std::log(six_term_tolerance / an7) / 14.0, 0.0)
                           : std::numeric_limits<double>::infinity();
    // The largest eta' of a point the forward maps: eta0 at the limit on
    // the equator's image, where each term adds its full sinh.
    grid_eta_limit_ = eta_limit_;
    if (std::isfinite(eta_limit_))
        for (int k = 0; k < 6; ++k)
            grid_eta_limit_ += std::fabs(h6_[k]) * std::sinh(2.0 * (k + 1) * eta_limit_);
}

std::string transverse_mercator_base::series_range_text() const
{
    const long km = std::lround(eta_limit_ * rectifying_radius_ / 1000.0);
    return "the series holds to 1 cm of the exact mapping only within an easting of " +
           std::to_string(km) + " km from the central meridian at unit scale (eta " +
           std::to_string(eta_limit_).substr(0, 4) + ")";
}

void transverse_mercator_base::refuse_beyond_series(const vertex3& where, bool grid) const
{
    throw operation_error(where, "geo2::error: result not defined",
                          std::string(grid ? "the easting is beyond the transverse Mercator series' range: "
                                           : "the point is beyond the transverse Mercator series' range: ") +
                              series_range_text());
}

std::string transverse_mercator_base::definition_fault() const
{
    std::string fault = map_projection::definition_fault();
    if (fault.empty())
        fault = flattening_fault(ellipsoid_, max_flattening, "the transverse Mercator series");
    return fault;
}

double transverse_mercator_base::longitude_difference(const vertex3& geographic, bool& beyond) const
{
    double dl = normalize_longitude_pi(geographic.x - origin_.x);
    if (std::fabs(std::fabs(dl) - pi / 2.0) <= fold_guard)
        throw operation_error(geographic, "geo2::error: result not defined",
                              "the point is 90 degrees of longitude from the central meridian, where the transverse "
                              "Mercator projection has no value");
    beyond = std::fabs(dl) > pi / 2.0;
    if (beyond)
        dl = (dl >= 0.0 ? pi : -pi) - dl;
    return dl;
}

// A point beyond 90 degrees of longitude lies on the far half of its own
// hemisphere's meridian: xi folds about the pole on the point's side,
// whichever hemisphere the origin is in.
double transverse_mercator_base::fold_xi(double xi) const
{
    if (std::fabs(xi) >= pole_limit)
        return xi;
    const double p = xi >= 0.0 ? pi : -pi;
    return p - xi;
}

plane_pair transverse_mercator_base::forward_by_terms(const vertex3& geographic) const
{
    bool beyond = false;
    const double dl = longitude_difference(geographic, beyond);
    const double phi = geographic.y;
    const double q = b_asinh(std::tan(phi)) - e_ * b_atanh(e_ * std::sin(phi));
    const double beta = std::atan(std::sinh(q));
    const double eta0 = b_atanh(std::cos(beta) * std::sin(dl));
    if (std::fabs(eta0) > eta_limit_)
        refuse_beyond_series(geographic, false);
    const bool far = std::fabs(eta0) > four_term_eta_;
    const double* h = far ? h6_ : h_;
    const double xi0 = std::asin(std::sin(beta) * std::cosh(eta0));
    double xi = xi0, eta = eta0;
    double two_k_xi = 0.0, two_k_eta = 0.0;
    for (int k = 0; k < (far ? 6 : series_terms_); ++k) {
        two_k_xi += 2.0 * xi0;
        two_k_eta += 2.0 * eta0;
        xi += h[k] * std::sin(two_k_xi) * std::cosh(two_k_eta);
        eta += h[k] * std::cos(two_k_xi) * std::sinh(two_k_eta);
    }
    if (beyond)
        xi = fold_xi(xi);
    const double radius = far ? rectifying_radius_6_ : rectifying_radius_;
    return {radius * eta, radius * xi - origin_meridian_arc_};
}

plane_pair transverse_mercator_base::forward_unscaled(const vertex3& geographic) const
{
    const double phi = geographic.y;
    if (!(std::isfinite(geographic.x) && std::fabs(phi) <= pi / 2.0))
        return forward_by_terms(geographic);
    bool beyond = false;
    const double dl = longitude_difference(geographic, beyond);
    const double cdl = std::cos(dl);
    if (!(cdl > 1e-6))
        return forward_by_terms(geographic);
    const double sdl = std::sin(dl);
    const double s = std::sin(phi), c = std::cos(phi);
    const double sigma = conformal_sigma(e_, e2_, s);
    // tau' = tan(beta); cos(phi) >= 0 here.
    const double taup = (s * sqrt_one_plus_small_square(sigma, e2_) - sigma) / c;
    const double rr = 1.0 / std::sqrt(taup * taup + cdl * cdl);
    const double sx = taup * rr, cx = cdl * rr;
    const double sh = sdl * rr, ch = std::sqrt(1.0 + taup * taup) * rr;
    const double xi0 = std::atan2(taup, cdl);
    // asinh(sh) = log(sh + cosh), with cosh at hand.
    const double eta0 = sh >= 0.0 ? std::log(sh + ch) : -std::log(ch - sh);
    if (std::fabs(eta0) > eta_limit_)
        refuse_beyond_series(geographic, false);
    const bool far = std::fabs(eta0) > four_term_eta_;
    complex_pair s2, c2;
    double_angle(sx, cx, sh, ch, s2, c2);
    const complex_pair sum = far ? clenshaw_sine(h6_, 6, s2, c2) : clenshaw_sine(h_, series_terms_, s2, c2);
    double xi = xi0 + sum.re;
    const double eta = eta0 + sum.im;
    if (beyond)
        xi = fold_xi(xi);
    const double radius = far ? rectifying_radius_6_ : rectifying_radius_;
    return {radius * eta, radius * xi - origin_meridian_arc_};
}

vertex3 transverse_mercator_base::inverse_by_terms(const plane_pair& grid, double height) const
{
    const bool far = std::fabs(grid.x / rectifying_radius_) > four_term_eta_;
    const double radius = far ? rectifying_radius_6_ : rectifying_radius_;
    const double* hp = far ? hp6_ : hp_;
    const double etap = grid.x / radius;
    double xip = (grid.y + origin_meridian_arc_) / radius;
    const bool beyond = std::fabs(xip) > pi / 2.0;
    if (beyond)
        xip = fold_xi(xip);
    double xi0 = xip, eta0 = etap;
    double two_k_xi = 0.0, two_k_eta = 0.0;
    for (int k = 0; k < (far ? 6 : series_terms_); ++k) {
        two_k_xi += 2.0 * xip;
        two_k_eta += 2.0 * etap;
        xi0 -= hp[k] * std::sin(two_k_xi) * std::cosh(two_k_eta);
        eta0 -= hp[k] * std::cos(two_k_xi) * std::sinh(two_k_eta);
    }
    const double betap = std::asin(std::sin(xi0) / std::cosh(eta0));
    const double qp = b_asinh(std::tan(betap));
    double q = qp;
    for (int pass = 0; pass < 20; ++pass) {
        const double next = qp + e_ * b_atanh(e_ * std::tanh(q));
        const bool done = std::fabs(next - q) <= 1e-11;
        q = next;
        if (done)
            break;
    }
    double dl = std::asin(std::tanh(eta0) / std::cos(betap));
    if (beyond)
        dl = (dl >= 0.0 ? pi : -pi) - dl;
    return vertex3(normalize_longitude_pi_loose(origin_.x + dl), std::atan(std::sinh(q)), height);
}

vertex3 transverse_mercator_base::inverse_unscaled(const plane_pair& grid, double height) const
{
    double etap = grid.x * inverse_radius_;
    double xip = (grid.y + origin_meridian_arc_) * inverse_radius_;
    if (!(std::fabs(etap) <= 5.0 && std::isfinite(xip)))
        return inverse_by_terms(grid, height);
    const bool far = std::fabs(etap) > four_term_eta_;
    if (far) {
        etap = grid.x / rectifying_radius_6_;
        xip = (grid.y + origin_meridian_arc_) / rectifying_radius_6_;
    }
    const bool beyond = std::fabs(xip) > pi / 2.0;
    if (beyond)
        xip = fold_xi(xip);
    const double ex = std::exp(etap), rex = 1.0 / ex;
    const double sh = 0.5 * (ex - rex), ch = 0.5 * (ex + rex);
    double sx, cx;
    table_sincos(xip, sx, cx);
    complex_pair s2, c2;
    double_angle(sx, cx, sh, ch, s2, c2);
    const complex_pair sum = far ? clenshaw_sine(hp6_, 6, s2, c2) : clenshaw_sine(hp_, series_terms_, s2, c2);
    // xi0' = xi' - d and eta0' = eta' - g with small d and g: their sine,
    // cosine and hyperbolic functions from those of xi' and eta' by short
    // series.
    const double d = sum.re, g = sum.im;
    double s0, c0, sh0, ch0;
    if (std::fabs(d) < 0.01 && std::fabs(g) < 0.01) {
        // Products with constant reciprocals: a division by 6 is no multiplication.
        const double d2 = d * d;
        const double sin_d = d * (1.0 - d2 * (1.0 / 6) * (1.0 - d2 * (1.0 / 20) * (1.0 - d2 * (1.0 / 42))));
        const double cos_d =
            1.0 - d2 * 0.5 * (1.0 - d2 * (1.0 / 12) * (1.0 - d2 * (1.0 / 30) * (1.0 - d2 * (1.0 / 56))));
        s0 = sx * cos_d - cx * sin_d;
        c0 = cx * cos_d + sx * sin_d;
        // sinh g to g^7 and cosh g to g^8 (|g| < 0.01: the next terms are
        // below 1e-22), and the hyperbolic functions of eta' - g by the
        // subtraction rules: no exponential and no division.
        const double g2 = g * g;
        const double sinh_g = g * (1.0 + g2 * (1.0 / 6) * (1.0 + g2 * (1.0 / 20) * (1.0 + g2 * (1.0 / 42))));
        const double cosh_g =
            1.0 + g2 * 0.5 * (1.0 + g2 * (1.0 / 12) * (1.0 + g2 * (1.0 / 30) * (1.0 + g2 * (1.0 / 56))));
        sh0 = sh * cosh_g - ch * sinh_g;
        ch0 = ch * cosh_g - sh * sinh_g;
    } else {
        s0 = std::sin(xip - d);
        c0 = std::cos(xip - d);
        const double e0 = std::exp(etap - g), re0 = 1.0 / e0;
        sh0 = 0.5 * (e0 - re0);
        ch0 = 0.5 * (e0 + re0);
    }
    // tan(beta') and the longitude difference from the tangent forms.
    const double rq = 1.0 / std::sqrt(sh0 * sh0 + c0 * c0);
    const double taup = s0 * rq;
    // sqrt(1 + tau'^2) = cosh(eta0') / q.
    const double taup_root = ch0 * rq;
    // asin(tanh eta0' / cos beta') is atan2(sinh eta0', |cos xi0'|); atan
    // of the quotient is cheaper where the cosine does not vanish.
    const double ac0 = std::fabs(c0);
    double dl = ac0 > 0.0 ? std::atan(sh0 / ac0) : std::atan2(sh0, ac0);
    // Newton's method on tau' (tau) = taup, from tau = taup / (1 - e^2).
    // Start from tau' = tau ((1 - e^2) + e^4 sin^2(phi) / 6) + O(e^6), about
    // 3e-7 off on the Earth. The error after a step is about e^2 times the
    // square of the step, so a step below 1e-6 (relative) leaves less than
    // 1e-14 to correct.
    const double s2_est = taup * taup / (e2m_ * e2m_ + taup * taup);
    double tau = taup / (e2m_ + e2_ * e2_ * s2_est * (1.0 / 6));
    // Far from the Earth's flattening the approximate slope leaves a larger
    // part of each step: iterate to the last digits instead.
    const bool earth_like = e2_ <= 0.01;
    const double last_step = earth_like ? 1e-6 : 1e-15;
    const int passes = earth_like ? 5 : 40;
    for (int pass = 0; pass < passes; ++pass) {
        const double t1 = std::sqrt(1.0 + tau * tau);
        const double sigma = conformal_sigma(e_, e2_, tau / t1);
        const double taui = tau * sqrt_one_plus_small_square(sigma, e2_) - sigma * t1;
        // The slope needs only a few digits: that of the target tau' serves.
        const double step = (taup - taui) * (1.0 + e2m_ * tau * tau) / (e2m_ * t1 * taup_root);
        tau += step;
        if (!(std::fabs(step) >= last_step * std::max(1.0, std::fabs(tau))))
            break;
    }
    if (beyond)
        dl = (dl >= 0.0 ? pi : -pi) - dl;
    return vertex3(normalize_longitude_pi_loose(origin_.x + dl), std::atan(tau), height);
}

vertex3 transverse_mercator_base::forward_map(const vertex3& geographic) const
{
    if (faulty_)
        refuse_if_faulty(geographic);
    const plane_pair g = forward_unscaled(geographic);
    return apply_false_origin(scale_axes(vertex3(g.x, g.y, geographic.z), false), false);
}

vertex3 transverse_mercator_base::inverse_map(const vertex3& grid) const
{
    if (faulty_)
        refuse_if_faulty(grid);
    const vertex3 u = scale_axes(apply_false_origin(grid, true), true);
    // The whole ellipsoid lies within half a meridian (pi B) of the
    // equator's image; a northing beyond it has no position (the series
    // would give one of a northing wrapped round the meridian). NaN passes
    // on to the formulas.
    if (std::fabs((u.y + origin_meridian_arc_) * inverse_radius_) > pi * (1.0 + 1e-12))
        throw operation_error(grid, "geo2::error: result not defined",
                              "the northing is more than half a meridian from the equator, beyond the transverse "
                              "Mercator projection's domain");
    if (std::fabs(u.x * inverse_radius_) > grid_eta_limit_)
        refuse_beyond_series(grid, true);
    try {
        return inverse_unscaled({u.x, u.y}, u.z);
    } catch (const geo_error&) {
        throw;
    } catch (const std::exception&) {
        // Boost's inverse hyperbolic functions of the term-by-term path
        // refuse what the series made of an easting far beyond the map;
        // their own errors stay for input that is no number.
        if (!(std::isfinite(u.x) && std::isfinite(u.y)))
            throw;
        throw operation_error(grid, "geo2::error: result not defined",
                              "the easting is beyond the transverse Mercator projection's domain");
    }
}

namespace {
// Delta lambda into [-pi, pi) and folded, with the Redfearn variables.
struct redfearn_terms {
    double dl;
    bool beyond;
    double t2;
    double psi;
    double l;
};

redfearn_terms redfearn(const vertex3& p, double lon0, double second_e2)
{
    redfearn_terms r{};
    r.dl = p.x - lon0;
    if (r.dl < -pi || r.dl >= pi)
        r.dl = (r.dl + pi) - two_pi * std::floor((r.dl + pi) / two_pi) - pi;
    r.beyond = std::fabs(r.dl) > pi / 2.0;
    if (r.beyond)
        r.dl = (r.dl >= 0.0 ? pi : -pi) - r.dl;
    const double t = std::tan(p.y), c = std::cos(p.y);
    r.t2 = t * t;
    r.psi = 1.0 + second_e2 * c * c;
    r.l = r.dl * r.dl * c * c;
    return r;
}
} // namespace

double transverse_mercator_base::convergence(const vertex3& p) const
{
    const redfearn_terms r = redfearn(p, origin_.x, second_e2_);
    const double t2 = r.t2, psi = r.psi, l = r.l;
    const double series =
        ((((((11.0 - 24.0 * t2) * psi - (11.0 - 36.0 * t2)) * psi + (2.0 - 14.0 * t2)) * psi + t2) * psi / 15.0 +
          ((2.0 * t2 - 26.0) * t2 + 17.0) / 315.0 * l) *
             l +
         (2.0 * psi - 1.0) * psi / 3.0) *
            l +
        1.0;
    double gamma = std::fabs(std::sin(p.y) * r.dl * series);
    if (gamma > pi)
        gamma = two_pi - gamma;
    if (r.beyond)
        gamma = pi - gamma;
    if (r.dl < 0.0)
        gamma = -gamma;
    if (p.y < 0.0)
        gamma = -gamma;
    return gamma;
}

scale_pair transverse_mercator_base::point_scale_factor(const vertex3& p) const
{
    const redfearn_terms r = redfearn(p, origin_.x, second_e2_);
    const double t2 = r.t2, psi = r.psi, l = r.l;
    const double k =
        scale_factor_ *
        (1.0 + l * (psi / 2.0 + l * ((((4.0 - 24.0 * t2) * psi + (24.0 * t2 + 1.0)) * psi - 4.0 * t2) * psi / 24.0 +
                                     l * ((16.0 * t2 - 148.0) * t2 + 61.0) / 720.0)));
    return {k, k};
}

// --- transverse_mercator ---

transverse_mercator::transverse_mercator() { transverse_mercator::update_derived(); }

transverse_mercator::transverse_mercator(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                         const plane_pair& false_origin, double scale_factor)
    : transverse_mercator_base(ellipsoid, origin, false_origin, scale_factor)
{
    // The item constructor has set no bit, so these are exactly the set ones.
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing,
                         pp_scale_factor});
    transverse_mercator::update_derived();
}

std::unique_ptr<transform> transverse_mercator::clone() const { return std::make_unique<transverse_mercator>(*this); }

std::unique_ptr<transform> transverse_mercator::inverse() const
{
    return std::make_unique<reverse_transverse_mercator>(*this);
}

void transverse_mercator::update_derived()
{
    compute_series();
    if (is_utm_north()) {
        variant_ = 4;
        northern_ = true;
    } else if (is_utm_south()) {
        variant_ = 4;
        northern_ = false;
    } else {
        northern_ = origin_.y >= 0.0;
    }
}

bool transverse_mercator::is_utm_with_northing(double northing) const
{
    if (!(std::fabs(0.9996 - scale_factor_) <= unit_zero))
        return false;
    if (!(std::fabs(northing - false_origin_.y) <= 0.0002))
        return false;
    if (!(std::fabs(500000.0 - false_origin_.x) <= 0.0002))
        return false;
    if (!(std::fabs(origin_.y * degrees_per_radian) <= 8.993206178094346e-10))
        return false;
    const double lon0 = origin_.x * degrees_per_radian;
    if (!(lon0 >= -180.0 && lon0 <= 360.0))
        return false;
    const double w = std::round(lon0);
    return std::fabs(w - lon0) <= 0.001 && std::fabs(std::fmod(w - 3.0, 6.0)) <= 0.001;
}

bool transverse_mercator::is_utm_north() const { return is_utm_with_northing(0.0); }

bool transverse_mercator::is_utm_south() const { return is_utm_with_northing(10000000.0); }

double transverse_mercator::utm_parameter_default(projection_parameter_id_t id, bool north)
{
    switch (id) {
    case pp_longitude_of_origin:
        return 3.0;
    case pp_false_easting:
        return 500000.0;
    case pp_false_northing:
        return north ? 0.0 : 10000000.0;
    case pp_scale_factor:
        return 0.9996;
    default:
        return 0.0;
    }
}

transverse_mercator transverse_mercator::utm_zone(const datum_ellipsoid& ellipsoid, int zone, bool north)
{
    const double lon0 = (6.0 * zone - 183.0) / degrees_per_radian;
    return transverse_mercator(ellipsoid, {lon0, 0.0}, {500000.0, north ? 0.0 : 10000000.0}, 0.9996);
}

std::unique_ptr<transform> reverse_transverse_mercator::clone() const
{
    return std::make_unique<reverse_transverse_mercator>(*this);
}

std::unique_ptr<transform> reverse_transverse_mercator::inverse() const
{
    return std::make_unique<transverse_mercator>(static_cast<const transverse_mercator&>(*this));
}

// --- south-orientated ---

void transverse_mercator_south::orient_false_origin()
{
    const bool want = axis_orientation_ == 2;
    if (want != false_origin_negated_) {
        false_origin_ = plane_pair(-false_origin_.x, -false_origin_.y);
        false_origin_negated_ = want;
    }
    northern_ = origin_.y > 0.0;
}

transverse_mercator_south::transverse_mercator_south() { orient_false_origin(); }

transverse_mercator_south::transverse_mercator_south(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                     const plane_pair& false_origin, double scale_factor)
    : transverse_mercator(ellipsoid, origin, false_origin, scale_factor)
{
    set_axis_orientation(2, false);
    orient_false_origin();
}

transverse_mercator_south::transverse_mercator_south(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                                     double false_easting, double false_northing,
                                                     double scale_factor)
    : transverse_mercator(ellipsoid, origin, plane_pair(false_easting, false_northing), scale_factor)
{
    set_axis_orientation(1, false);
    orient_false_origin();
}

transverse_mercator_south::transverse_mercator_south(const transverse_mercator_base& other)
    : transverse_mercator(other)
{
    if (axis_orientation_ == 0)
        set_axis_orientation(2, false);
}

void transverse_mercator_south::update_derived()
{
    transverse_mercator::update_derived();
    northern_ = origin_.y > 0.0;
}

void transverse_mercator_south::parameter_changed(projection_parameter_id_t id)
{
    if (id == pp_axis_orientation)
        orient_false_origin();
    if (id >= 0 && id < pp_count)
        update_derived();
}

vertex3 transverse_mercator_south::apply(const vertex3& v) const
{
    vertex3 r = forward_map(v);
    if (axis_orientation_ == 2) {
        r.x = -r.x;
        r.y = -r.y;
    }
    return r;
}

std::unique_ptr<transform> transverse_mercator_south::clone() const
{
    return std::make_unique<transverse_mercator_south>(*this);
}

std::unique_ptr<transform> transverse_mercator_south::inverse() const
{
    return std::make_unique<reverse_transverse_mercator_south>(*this);
}

vertex3 reverse_transverse_mercator_south::apply(const vertex3& v) const
{
    vertex3 in = v;
    if (axis_orientation_ == 2) {
        in.x = -in.x;
        in.y = -in.y;
    }
    vertex3 r = inverse_map(in);
    r.z = v.z;
    return r;
}

std::unique_ptr<transform> reverse_transverse_mercator_south::clone() const
{
    return std::make_unique<reverse_transverse_mercator_south>(*this);
}

std::unique_ptr<transform> reverse_transverse_mercator_south::inverse() const
{
    return std::make_unique<transverse_mercator_south>(static_cast<const transverse_mercator_south&>(*this));
}

} // namespace Hvl::geo2
