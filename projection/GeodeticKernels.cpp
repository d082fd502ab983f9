// Geodesics by Bessel's method on the auxiliary sphere, as set out in
// Rapp, Geometric Geodesy Part II (1993), ch. 1: the great circle of
// reduced latitudes beta carries arc sigma and longitude omega; the
// distance and longitude integrals are binomial series in
// e'^2 cos^2(alpha0) sin^2(sigma), integrated term by term (J_n).
//
// Departures:
// - Reduced latitudes are atan2((b/a) sin phi, cos phi) and back, which
//   hold up to the poles; the tangent form needs a band of 2e-5 rad round
//   each pole where beta = phi, 0.4 m wrong on the earth.
// - A direct line heading through a pole goes on over it; only a line that
//   ends within 2e-5 rad of the pole ends on the pole.
// - The UTM zone takes a meridian within 1e-9 degrees of a whole degree as
//   that degree (15 from radians is 14.999999999999998, which an integer
//   part test refuses) and rounds to the nearest zone (truncating, a meridian
//   a hair below -3 would give the zone to the west).
// - The crossing of two geodesics compares azimuths modulo a turn, so a line
//   heading north (azimuth near 0 and near 2 pi) does not throw the Newton
//   step off.
//
// Notation: phi latitude, lambda longitude, beta reduced latitude, alpha
// azimuth, alpha0 azimuth at the equator, sigma arc on the auxiliary
// sphere, omega its longitude; ep2 = e'^2.
#include "projection/GeodeticKernels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

namespace {

using projection_angles::kPi;
using projection_angles::kTwoPi;
using projection_angles::kHalfPi;
constexpr double kPoleBand = 2e-5;
// 0.1 mm on a sphere of radius 6371007 m.
constexpr double kSmallAngle = 1.5696105811844188e-11;
constexpr int kMaxIterations = 25;
constexpr int kMaxSeriesTerms = 20;

double ReducedLatitude(const CDatumEllipsoid& ellipsoid, double phi)
{
    return std::atan2(ellipsoid.m_dSemiMinorAxis / ellipsoid.m_dSemiMajorAxis * std::sin(phi), std::cos(phi));
}

double GeodeticLatitude(const CDatumEllipsoid& ellipsoid, double beta)
{
    return std::atan2(ellipsoid.m_dSemiMajorAxis / ellipsoid.m_dSemiMinorAxis * std::sin(beta), std::cos(beta));
}

// The arc from the equator to the start point, for azimuth alpha0.
double StartArc(double beta1, double cosAlpha0)
{
    if (cosAlpha0 > 1e-8)
        return std::asin(std::clamp(std::sin(beta1) / cosAlpha0, -1.0, 1.0));
    return 0.0;
}

bool IsSouthward(double azimuth)
{
    return azimuth > kHalfPi && azimuth < 3.0 * kHalfPi;
}

} // namespace

int UtmZoneFromCentralMeridian(double meridian)
{
    if (!(meridian >= -180.0 && meridian <= 360.0))
        return -999;
    // A whole degree that went through radians comes back a hair off.
    if (std::fabs(meridian - std::round(meridian)) < 1e-9)
        meridian = std::round(meridian);
    if (std::fabs(meridian - std::trunc(meridian)) > 0.001)
        return -999;
    if (std::fabs(std::fmod(meridian - 3.0, 6.0)) > 0.001)
        return -999;
    return static_cast<int>(std::floor((meridian + 177.0) / 6.0 + 0.5)) + 1;
}

double CentralMeridianOfUtmZone(int zone)
{
    if (zone < 1 || zone > 60)
        return -999.0;
    return (zone - 1) * 6.0 - 177.0;
}

double PackedDmsToDegrees(double x)
{
    const double d = std::trunc(x);
    const double m = std::trunc(100.0 * x) - 100.0 * d;
    const double s = 10000.0 * x - 10000.0 * d - 100.0 * m;
    return d + m / 60.0 + s / 3600.0;
}

double NormalizeAngleTwoPi(double a)
{
    if (a < 0.0)
        a += kTwoPi;
    if (a >= kTwoPi)
        a -= kTwoPi;
    return a;
}

double NormalizeAnglePi(double a)
{
    if (a <= -kPi)
        a += kTwoPi;
    if (a > kPi)
        a -= kTwoPi;
    return a;
}

double GeodesicSeries(int mode, double ep2, double aOverB, double cosAlpha0, double sigma1, double sigma2,
                      double tolerance)
{
    if (mode != 0 && mode != 1)
        return 0.0;
    const double c2 = cosAlpha0 * cosAlpha0;
    const double cos1 = std::cos(sigma1), sin1 = std::sin(sigma1);
    const double cos2 = std::cos(sigma2), sin2 = std::sin(sigma2);
    double j = sigma2 - sigma1;                 // J_n, from J_0
    double sinPow1 = sin1, sinPow2 = sin2;      // sin^(2n-1)
    double g = 0.5;                             // binomial (1/2 over n)
    double ep2Pow = ep2;                        // (e'^2)^n
    double c2Pow = c2;                          // (cos^2 alpha0)^n
    double b = (1.0 - aOverB) + g * ep2;        // B_n of the longitude integral
    double sum = mode == 0 ? j : (1.0 - aOverB) * j;
    for (int n = 1; n <= kMaxSeriesTerms; ++n) {
        j = ((2.0 * n - 1.0) * j - cos2 * sinPow2 + cos1 * sinPow1) / (2.0 * n);
        const double term = mode == 0 ? g * ep2Pow * c2Pow * j : b * c2Pow * j;
        sum += term;
        if (!(std::fabs(term) > tolerance))
            break;
        sinPow1 *= sin1 * sin1;
        sinPow2 *= sin2 * sin2;
        g *= (0.5 - n) / (n + 1.0);
        ep2Pow *= ep2;
        c2Pow *= c2;
        b += g * ep2Pow;
    }
    return sum;
}

void SphereInverse(double phi1, double lambda1, double phi2, double lambda2, double& sigma, double& azimuth12,
                   double& azimuth21)
{
    if (std::fabs(lambda2 - lambda1) < kSmallAngle) {
        sigma = std::fabs(phi2 - phi1);
        azimuth12 = phi2 >= phi1 ? 0.0 : kPi;
        azimuth21 = phi2 <= phi1 ? 0.0 : kPi;
        return;
    }
    const double dLambda = lambda2 - lambda1;
    const double s1 = std::sin(phi1), c1 = std::cos(phi1);
    const double s2 = std::sin(phi2), c2 = std::cos(phi2);
    azimuth12 = NormalizeAngleTwoPi(std::atan2(std::sin(dLambda) * c2, c1 * s2 - s1 * c2 * std::cos(dLambda)));
    azimuth21 = NormalizeAngleTwoPi(std::atan2(-std::sin(dLambda) * c1, s1 * c2 - c1 * s2 * std::cos(dLambda)));
    const double sh = std::sin((phi2 - phi1) / 2.0);
    const double sl = std::sin(dLambda / 2.0);
    sigma = 2.0 * std::asin(std::min(1.0, std::sqrt(sh * sh + sl * sl * c1 * c2)));
}

namespace {

// The great circle from (beta1, lambda1) along azimuth1 for arc sigma >= 0;
// false when it ends on a pole, with (beta2, lambda2, azimuth21) set.
bool PoleEnd(double beta1, double lambda1, double azimuth1, double sigma, double& beta2, double& lambda2,
             double& azimuth21)
{
    const double end = kHalfPi - kPoleBand;
    if (std::fabs(azimuth1) < kSmallAngle && beta1 + sigma >= end && beta1 + sigma <= kHalfPi + kPoleBand) {
        beta2 = kHalfPi;
        lambda2 = lambda1;
        azimuth21 = kPi;
        return true;
    }
    if (std::fabs(azimuth1 - kPi) < kSmallAngle && beta1 - sigma <= -end && beta1 - sigma >= -kHalfPi - kPoleBand) {
        beta2 = -kHalfPi;
        lambda2 = lambda1;
        azimuth21 = 0.0;
        return true;
    }
    return false;
}

void GreatCircle(double beta1, double lambda1, double azimuth1, double sigma, double& beta2, double& lambda2,
                 double& azimuth21)
{
    const double sb = std::sin(beta1), cb = std::cos(beta1);
    const double ss = std::sin(sigma), cs = std::cos(sigma);
    const double sa = std::sin(azimuth1), ca = std::cos(azimuth1);
    const double sinBeta2 = ss * cb * ca + cs * sb;
    const double omega = std::atan2(sa * ss, cs * cb - ss * sb * ca);
    beta2 = std::asin(std::clamp(sinBeta2, -1.0, 1.0));
    lambda2 = lambda1 + omega;
    azimuth21 = NormalizeAngleTwoPi(
        std::atan2(-std::sin(omega) * cb, std::cos(beta2) * sb - std::cos(omega) * sinBeta2 * cb));
}

} // namespace

void SphereDirect(double phi1, double lambda1, double azimuth1, double sigma, double& phi2, double& lambda2,
                  double& azimuth21)
{
    if (PoleEnd(phi1, lambda1, azimuth1, sigma, phi2, lambda2, azimuth21))
        return;
    GreatCircle(phi1, lambda1, azimuth1, sigma, phi2, lambda2, azimuth21);
}

void GeodesicInverse(const CDatumEllipsoid& ellipsoid, double phi1, double lambda1, double phi2, double lambda2,
                     double tolerance, double& distance, double& azimuth12, double& azimuth21)
{
    const double a = ellipsoid.m_dSemiMajorAxis;
    const double b = ellipsoid.m_dSemiMinorAxis;
    const double ep2 = ellipsoid.m_dEp2;
    const double beta1 = ReducedLatitude(ellipsoid, phi1);
    const double beta2 = ReducedLatitude(ellipsoid, phi2);
    double omega = lambda2;
    double cosAlpha0 = 1.0, sigma1 = 0.0, sigma2 = 0.0;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double sigma;
        SphereInverse(beta1, lambda1, beta2, omega, sigma, azimuth12, azimuth21);
        const double sinAlpha0 = std::sin(azimuth12) * std::cos(beta1);
        cosAlpha0 = std::sqrt(std::max(0.0, 1.0 - sinAlpha0 * sinAlpha0));
        sigma1 = StartArc(beta1, cosAlpha0);
        azimuth12 = NormalizeAngleTwoPi(azimuth12);
        sigma2 = IsSouthward(azimuth12) ? sigma1 - sigma : sigma1 + sigma;
        const double l =
            std::fabs(GeodesicSeries(1, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance)) * sinAlpha0 * (b / a);
        const double delta = omega - lambda2 - l;
        omega -= delta;
        if (!(std::fabs(delta) > tolerance))
            break;
    }
    distance = b * std::fabs(GeodesicSeries(0, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance));
    azimuth12 = NormalizeAngleTwoPi(azimuth12);
    azimuth21 = NormalizeAngleTwoPi(azimuth21);
}

void GeodesicDirect(const CDatumEllipsoid& ellipsoid, double phi1, double lambda1, double azimuth1, double distance,
                    double tolerance, double& phi2, double& lambda2, double& azimuth21)
{
    const double a = ellipsoid.m_dSemiMajorAxis;
    const double b = ellipsoid.m_dSemiMinorAxis;
    const double ep2 = ellipsoid.m_dEp2;
    const double beta1 = ReducedLatitude(ellipsoid, phi1);
    const double sinAlpha0 = std::sin(azimuth1) * std::cos(beta1);
    const double cosAlpha0 = std::sqrt(std::max(0.0, 1.0 - sinAlpha0 * sinAlpha0));
    const double sigma1 = StartArc(beta1, cosAlpha0);
    azimuth1 = NormalizeAngleTwoPi(azimuth1);
    double sigma = distance / b;
    if (IsSouthward(azimuth1))
        sigma = -sigma;
    double sigma2 = sigma1 + sigma;
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        const double delta = GeodesicSeries(0, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance) - sigma;
        sigma2 -= delta;
        if (!(std::fabs(delta) > tolerance))
            break;
    }
    const double arc = std::fabs(sigma2 - sigma1);
    double beta2;
    if (PoleEnd(beta1, lambda1, azimuth1, arc, beta2, lambda2, azimuth21)) {
        phi2 = beta2;
        return;
    }
    GreatCircle(beta1, lambda1, azimuth1, arc, beta2, lambda2, azimuth21);
    phi2 = GeodeticLatitude(ellipsoid, beta2);
    lambda2 -= std::fabs(GeodesicSeries(1, ep2, a / b, cosAlpha0, sigma1, sigma2, tolerance)) * sinAlpha0 * (b / a);
    if (std::isfinite(lambda2)) {
        lambda2 = std::remainder(lambda2, kTwoPi); // [-pi, pi]
    }
}

int IntersectGeodesics(const CDatumEllipsoid& ellipsoid, double phiA, double lambdaA, double phiB, double lambdaB,
                       double phiC, double lambdaC, double phiD, double lambdaD, double& phi, double& lambda,
                       int direction1, int direction2)
{
    struct Line {
        double phi, lambda, azimuth;
    };
    auto makeLine = [&](double p0, double l0, double p1, double l1, int direction) {
        Line line{p0, l0, 0.0};
        if (direction <= 0)
            line = Line{p1, l1, 0.0};
        const double toPhi = direction <= 0 ? p0 : p1;
        const double toLambda = direction <= 0 ? l0 : l1;
        double s, back;
        GeodesicInverse(ellipsoid, line.phi, line.lambda, toPhi, toLambda, kSmallAngle, s, line.azimuth, back);
        return line;
    };
    const Line lines[2] = {makeLine(phiA, lambdaA, phiB, lambdaB, direction1),
                           makeLine(phiC, lambdaC, phiD, lambdaD, direction2)};
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double aPhi[2], aLambda[2], delta[2];
        const double s = std::sin(phi), c = std::cos(phi);
        const double m = ellipsoid.MeridianRadius(s);
        const double n = ellipsoid.PrimeVerticalRadius(s);
        for (int i = 0; i < 2; ++i) {
            double d, azimuth, back;
            GeodesicInverse(ellipsoid, lines[i].phi, lines[i].lambda, phi, lambda, kSmallAngle, d, azimuth, back);
            if (!(d > 0.0))
                return 0; // the estimate sits on a start point: no azimuth to compare
            delta[i] = NormalizeAnglePi(azimuth - lines[i].azimuth);
            aPhi[i] = m * std::sin(azimuth) / d;
            aLambda[i] = -n * c * std::cos(azimuth) / d;
        }
        const double det = aLambda[1] * aPhi[0] - aPhi[1] * aLambda[0];
        if (!(std::fabs(det) > kSmallAngle))
            break;
        double dPhi = 0.0, dLambda = 0.0;
        if (std::fabs(det) > 1e-10) {
            dPhi = (aLambda[1] * delta[0] - aLambda[0] * delta[1]) / det;
            dLambda = (aPhi[0] * delta[1] - aPhi[1] * delta[0]) / det;
            phi += dPhi;
            lambda += dLambda;
        }
        if (std::fabs(dPhi) <= kSmallAngle && std::fabs(dLambda) <= kSmallAngle)
            break;
    }
    return 0;
}

double DotProduct(int n, const double* x, const double* y)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}

namespace {
inline int Packed(int row, int column)
{
    return row >= column ? row * (row + 1) / 2 + column : column * (column + 1) / 2 + row;
}
} // namespace

void PropagateCovariance(int n, const double* a, const double* c, double* result)
{
    if (n <= 0)
        return;
    std::vector<double> row(n); // (A C) row i
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < n; ++k) {
            double sum = 0.0;
            for (int j = 0; j < n; ++j)
                sum += a[i * n + j] * c[Packed(j, k)];
            row[k] = sum;
        }
        for (int l = 0; l <= i; ++l)
            result[Packed(i, l)] = DotProduct(n, row.data(), a + l * n);
    }
}

void CovarianceToLocal(const CGeographicCoord& position, const double* c, double* result)
{
    const double sp = std::sin(position.m_dLatitude), cp = std::cos(position.m_dLatitude);
    const double sl = std::sin(position.m_dLongitude), cl = std::cos(position.m_dLongitude);
    const double a[16] = {
        -sp * cl, -sp * sl, cp, 0.0, // north
        -sl, cl, 0.0, 0.0,           // east
        cp * cl, cp * sl, sp, 0.0,   // up
        0.0, 0.0, 0.0, 1.0,
    };
    PropagateCovariance(4, a, c, result);
}

void VarianceToLocal(const CGeographicCoord& position, double varX, double varY, double varZ, double& varNorth,
                     double& varEast, double& varUp)
{
    const double sp = std::sin(position.m_dLatitude), cp = std::cos(position.m_dLatitude);
    const double sl = std::sin(position.m_dLongitude), cl = std::cos(position.m_dLongitude);
    varNorth = sp * sp * cl * cl * varX + sp * sp * sl * sl * varY + cp * cp * varZ;
    varEast = sl * sl * varX + cl * cl * varY;
    varUp = cp * cp * cl * cl * varX + cp * cp * sl * sl * varY + sp * sp * varZ;
}
