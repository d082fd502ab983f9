// Formulas as in EPSG guidance note 7-2 (isometric and conformal latitude,
// authalic latitude with its series in e) and Snyder, Map Projections - A
// Working Manual (1987), eq. 3-12 for q and 3-16 for its inverse.
//
// Departures:
// - On a sphere (e = 0) q uses its limit 2 sin(phi) and the inverse authalic
//   latitude is the latitude itself; the formula divides by e there.
// - q/qp is held inside [-1, 1] so that rounding at a pole gives +-pi/2, not
//   NaN; the Newton form of the inverse stops at a pole, where its step
//   divides by cos(phi).
//
// - The inverses of the conformal, isometric and authalic latitudes sum the
//   Fourier series of the geodetic latitude in the conformal or authalic
//   one (coefficients to sixth order in n, geo2/objects/latitude_series.h)
//   instead of iterating: exact to rounding for every ellipsoid of the
//   earth's shape; the iterations remain for n beyond the series' limit.
//
// Notation: phi geodetic, psi isometric, chi conformal, beta authalic
// latitude; q the authalic function, qp its value at the pole.
#include "projection/AuxLatitudes.h"

#include "geo2/objects/latitude_series.h"
#include "projection/ProjectionAngles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr double kPassThrough = 1e-8;
// 0.1 mm on a sphere of radius 6371007 m.
constexpr double kStop = 1.5696105811844188e-11;
constexpr int kMaxSteps = 50;
using projection_angles::kQuarterPi;
using projection_angles::kHalfPi;
constexpr double kDegreesPerRadian = 57.29577951308232;

bool PassThrough(double angle)
{
    return std::fabs(angle) < kPassThrough;
}

// ((1 + e s)/(1 - e s))^(e/2), the factor of the conformal iterations.
double ConformalFactor(double s, double e)
{
    return std::pow((1.0 + e * s) / (1.0 - e * s), e / 2.0);
}

} // namespace

double IsometricLatitudeSphere(double phi)
{
    if (PassThrough(phi))
        return phi;
    return std::log(std::tan(kQuarterPi + phi / 2.0));
}

double IsometricLatitude(double phi, double e)
{
    if (PassThrough(phi))
        return phi;
    const double s = std::sin(phi);
    return std::log(std::tan(kQuarterPi + phi / 2.0)) + (e / 2.0) * std::log((1.0 - e * s) / (1.0 + e * s));
}

double ConformalLatitude(double phi, double e)
{
    if (PassThrough(phi))
        return phi;
    const double s = std::sin(phi);
    return 2.0 * std::atan(std::tan(kQuarterPi + phi / 2.0) * std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0)) -
           kHalfPi;
}

double AuthalicQ(double phi, double e)
{
    const double s = std::sin(phi);
    if (e == 0.0)
        return 2.0 * s;
    const double e2 = e * e;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) - (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
}

double AuthalicLatitude(double phi, double e, int mode)
{
    if (PassThrough(phi))
        return phi;
    if (mode < 6) {
        const double qp = AuthalicQ(kHalfPi, e);
        return std::asin(std::clamp(AuthalicQ(phi, e) / qp, -1.0, 1.0));
    }
    const double e2 = e * e;
    const double e4 = e2 * e2;
    const double e6 = e4 * e2;
    return phi - (e2 / 3.0 + 31.0 * e4 / 180.0 + 59.0 * e6 / 560.0) * std::sin(2.0 * phi) +
           (17.0 * e4 / 360.0 + 61.0 * e6 / 1260.0) * std::sin(4.0 * phi) -
           (383.0 * e6 / 45360.0) * std::sin(6.0 * phi);
}

double InverseIsometricLatitudeSphere(double psi)
{
    if (PassThrough(psi))
        return psi;
    return 2.0 * std::atan(std::exp(psi)) - kHalfPi;
}

namespace {
// phi(i+1) = 2 atan(((1 + e sin phi(i))/(1 - e sin phi(i)))^(e/2) t) - pi/2
// from phi0, until a step is below the stop or after 50 steps.
double IterateConformal(double phi, double t, double e)
{
    for (int step = 0; step < kMaxSteps; ++step) {
        const double next = 2.0 * std::atan(ConformalFactor(std::sin(phi), e) * t) - kHalfPi;
        const bool done = std::fabs(next - phi) < kStop;
        phi = next;
        if (done)
            break;
    }
    return phi;
}
} // namespace

double InverseIsometricLatitude(double psi, double e)
{
    if (PassThrough(psi))
        return psi;
    const double n = Hvl::geo2::third_flattening_of_eccentricity(e);
    if (n <= Hvl::geo2::series_third_flattening_limit)
        return Hvl::geo2::geodetic_from_isometric_by_series(psi, n);
    const double t = std::exp(psi);
    return IterateConformal(2.0 * std::atan(t) - kHalfPi, t, e);
}

double InverseConformalLatitude(double chi, double e)
{
    if (PassThrough(chi))
        return chi;
    const double n = Hvl::geo2::third_flattening_of_eccentricity(e);
    if (n <= Hvl::geo2::series_third_flattening_limit && std::fabs(chi) <= kHalfPi)
        return chi + Hvl::geo2::sine_series_sum(Hvl::geo2::geodetic_from_conformal_series(n), std::sin(2.0 * chi),
                                                std::cos(2.0 * chi));
    return IterateConformal(chi, std::tan(kQuarterPi + chi / 2.0), e);
}

double InverseAuthalicLatitude(double beta, double e, int mode)
{
    if (PassThrough(beta))
        return beta;
    const double e2 = e * e;
    if (mode >= 6) {
        const double e4 = e2 * e2;
        const double e6 = e4 * e2;
        return beta + (e2 / 3.0 + 31.0 * e4 / 180.0 + 517.0 * e6 / 5040.0) * std::sin(2.0 * beta) +
               (23.0 * e4 / 360.0 + 251.0 * e6 / 3780.0) * std::sin(4.0 * beta) +
               (761.0 * e6 / 45360.0) * std::sin(6.0 * beta);
    }
    if (e == 0.0)
        return beta;
    const double n = Hvl::geo2::third_flattening_of_eccentricity(e);
    if (n <= Hvl::geo2::series_third_flattening_limit && std::fabs(beta) <= kHalfPi)
        return beta + Hvl::geo2::sine_series_sum(Hvl::geo2::geodetic_from_authalic_series(n), std::sin(2.0 * beta),
                                                 std::cos(2.0 * beta));
    const double q = AuthalicQ(kHalfPi, e) * std::sin(beta);
    double phi = std::asin(std::clamp(q / 2.0, -1.0, 1.0));
    for (int step = 0; step < kMaxSteps; ++step) {
        const double s = std::sin(phi);
        const double c = std::cos(phi);
        if (c < kStop)
            break;
        const double w2 = 1.0 - e2 * s * s;
        const double delta = w2 * w2 / (2.0 * c) *
                             (q / (1.0 - e2) - s / w2 + (1.0 / (2.0 * e)) * std::log((1.0 - e * s) / (1.0 + e * s)));
        phi += delta;
        if (std::fabs(delta) < kStop)
            break;
    }
    return phi;
}

double PolarStereoT(double phi, double e)
{
    const double s = std::sin(phi);
    if (phi >= 0.0)
        return std::tan(kQuarterPi - phi / 2.0) * std::pow((1.0 + e * s) / (1.0 - e * s), e / 2.0);
    return std::tan(kQuarterPi + phi / 2.0) * std::pow((1.0 - e * s) / (1.0 + e * s), e / 2.0);
}

char* FormatDms(int mode, double angle, char* buffer, size_t bufferSize)
{
    if (!buffer || bufferSize == 0)
        return buffer;
    const bool negative = angle < 0.0;
    const char* prefix = "";
    char letter = 0;
    switch (mode) {
    case 0: break;
    case 1: letter = negative ? 'S' : 'N'; break;
    case 2: letter = negative ? 'W' : 'E'; break;
    case 3: prefix = negative ? "-" : "+"; break;
    case 4: prefix = negative ? "-" : " "; break;
    default: prefix = "?"; break;
    }
    const char* degreeFormat = letter == 'E' || letter == 'W' ? "%s%3.0f:%02.0f:%07.4f%s"
                               : letter                      ? "%s%2.0f:%02.0f:%07.4f%s"
                                                             : "%s%.0f:%02.0f:%07.4f%s";
    const char suffix[2] = {letter, 0};
    const double units = std::floor(std::fabs(angle * kDegreesPerRadian) * 36000000.0 + 0.5);
    double degrees, minutes, seconds;
    if (units < 9e15) {
        // Split the count of 0.0001 arc-seconds in integers: splitting the
        // degrees in floating point can leave 59.99999 seconds under a
        // minute that prints as "60.0000".
        const auto n = static_cast<long long>(units);
        degrees = static_cast<double>(n / 36000000);
        minutes = static_cast<double>(n / 600000 % 60);
        seconds = static_cast<double>(n % 600000) / 10000.0;
    } else {
        // NaN, infinity and angles too large for the count.
        const double d = units / 36000000.0;
        const double m = std::fmod(d, 1.0) * 60.0;
        degrees = std::floor(d);
        minutes = std::floor(m);
        seconds = std::fmod(m, 1.0) * 60.0;
    }
    std::snprintf(buffer, bufferSize, degreeFormat, prefix, degrees, minutes, seconds, suffix);
    return buffer;
}
