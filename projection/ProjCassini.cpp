// Cassini-Soldner and American polyconic after IOGP Guidance Note 7-2 and
// Snyder (Map Projections: A Working Manual, 1987), on the meridian arc to
// e^6. The inverse conversions carry the latitude back over the pole when
// the forward folded it, which the published formulas leave open.
#include "projection/ProjCassini.h"

#include <cmath>
#include <numbers>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

using projection_angles::ReduceOnce;

namespace {

using projection_angles::kPi;
using projection_angles::kHalfPi;
// The polyconic's equator and iteration bound.
constexpr double kPolyTolerance = 1.5696105811844188e-11;
// Northings within this length (0.1 mm in metres) of the equator's are on it.
constexpr double kPolyEquatorLength = 0.0001;
constexpr int kPolyMaxSteps = 50;

// The arc coefficients to e^6 without the axis: c0 phi + c1 sin 2phi + ...
void ArcCoefficients(double e2, double (&c)[4])
{
    const double e4 = e2 * e2, e6 = e4 * e2;
    c[0] = 1.0 - e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    c[1] = -3 * e2 / 8 - 3 * e4 / 32 - 45 * e6 / 1024;
    c[2] = 15 * e4 / 256 + 45 * e6 / 1024;
    c[3] = -35 * e6 / 3072;
}

double ArcSum(const double* c, double phi)
{
    return c[0] * phi + c[1] * std::sin(2 * phi) + c[2] * std::sin(4 * phi) + c[3] * std::sin(6 * phi);
}

// sin and cos of 2, 4 and 6 phi from sin phi and cos phi by the angle-sum
// identities: no trigonometric call.
struct MultipleAngles {
    double sin2, cos2, sin4, cos4, sin6, cos6;
    MultipleAngles(double sinPhi, double cosPhi)
        : sin2(2 * sinPhi * cosPhi), cos2((cosPhi - sinPhi) * (cosPhi + sinPhi)), sin4(2 * sin2 * cos2),
          cos4((cos2 - sin2) * (cos2 + sin2)), sin6(sin4 * cos2 + cos4 * sin2), cos6(cos4 * cos2 - sin4 * sin2)
    {
    }
};

// ArcSum with the sine and cosine of phi at hand.
double ArcSum(const double* c, double phi, const MultipleAngles& m)
{
    return c[0] * phi + c[1] * m.sin2 + c[2] * m.sin4 + c[3] * m.sin6;
}

int VariantOfOrigin(double latitudeOfOrigin)
{
    return latitudeOfOrigin >= 0 ? 1 : 2;
}

// The inverse correction on a copy; easting and northing out.
void UncorrectedGrid(const CProjection& projection, const CGridCoord& grid, double& easting, double& northing)
{
    CGridCoord corrected(grid);
    projection.ApplyCorrectionGrid(corrected, FALSE);
    easting = corrected.m_dEasting;
    northing = corrected.m_dNorthing;
}

} // namespace

void FoldOverPole(double& latitude, double& deltaLongitude, int variant)
{
    if (!projection_angles::FoldLongitude(deltaLongitude))
        return;
    if (std::fabs(latitude) > projection_angles::kPoleLimit)
        return;
    if (latitude >= 0 || variant == 1 || variant == 3)
        latitude = kPi - latitude;
    else
        latitude = -kPi - latitude;
}

void UnfoldOverPole(double& latitude, double& deltaLongitude, double beyond)
{
    if (!(std::fabs(beyond) > kHalfPi))
        return;
    // pi - phi and -pi - phi are their own inverses, and a northern fold
    // lands above pi/2, a southern one below -pi/2, whatever the variant.
    latitude = beyond > 0 ? kPi - latitude : -kPi - latitude;
    latitude = std::fmax(-kHalfPi, std::fmin(kHalfPi, latitude));
    deltaLongitude = deltaLongitude >= 0 ? kPi - deltaLongitude : -kPi - deltaLongitude;
}

// --- Cassini-Soldner

ProjCassini::ProjCassini(CDatumEllipsoid* ellipsoid) : ProjTM(ellipsoid)
{
    const double e2 = ellipsoid->m_dE2;
    const double a = ellipsoid->m_dSemiMajorAxis;
    double c[4];
    ArcCoefficients(e2, c);
    for (int k = 0; k < 4; ++k)
        m_dC[k] = a * c[k];
    const double root = std::sqrt(1.0 - e2);
    const double e1 = (1.0 - root) / (1.0 + root);
    const double e12 = e1 * e1, e13 = e12 * e1, e14 = e13 * e1, e15 = e14 * e1;
    m_dC[4] = 3 * e1 / 2 - 27 * e13 / 32 + 269 * e15 / 512;
    m_dC[5] = 21 * e12 / 16 - 55 * e14 / 32;
    m_dC[6] = 151 * e13 / 96 - 417 * e15 / 128;
    m_dC[7] = 1097 * e14 / 512;
}

void ProjCassini::Initialize()
{
    m_dM0 = m_dLatitudeOfOrigin != 0.0 ? MeridianArc(m_dLatitudeOfOrigin) : 0.0;
    m_nVariant = VariantOfOrigin(m_dLatitudeOfOrigin);
}

LPCSTR ProjCassini::GetName() const
{
    return "Cassini-Soldner";
}

int ProjCassini::IsConformal() const
{
    return 0;
}

double ProjCassini::MeridianArc(double latitude) const
{
    return ArcSum(m_dC, latitude);
}

void ProjCassini::ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const
{
    double phi = latitude, dl = deltaLongitude;
    FoldOverPole(phi, dl, m_nVariant);
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi), tanPhi = sinPhi / cosPhi;
    const double nu = m_pEllipsoid->PrimeVerticalRadius(sinPhi);
    const double A = dl * cosPhi, A2 = A * A, A4 = A2 * A2;
    const double T = tanPhi * tanPhi;
    const double C = m_pEllipsoid->m_dEp2 * cosPhi * cosPhi;
    x = ArcSum(m_dC, phi, MultipleAngles(sinPhi, cosPhi)) + nu * tanPhi * (A2 / 2 + (5 - T + 6 * C) * A4 / 24);
    y = nu * A * (1 - T * A2 / 6 - (8 - T + 8 * C) * T * A4 / 120);
}

CGridCoord& ProjCassini::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    double x, y;
    ForwardSeries(geographic.m_dLatitude, ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin), x, y);
    grid.m_dNorthing = (x - m_dM0) * m_dScaleFactor + m_dFalseNorthing;
    grid.m_dEasting = y * m_dScaleFactor + m_dFalseEasting;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjCassini*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjCassini::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    double easting, northing;
    UncorrectedGrid(*this, grid, easting, northing);
    const double x = (northing - m_dFalseNorthing) / m_dScaleFactor + m_dM0;
    const double y = (easting - m_dFalseEasting) / m_dScaleFactor;
    const double mu = x / m_dC[0];
    const double phi1 = mu + m_dC[4] * std::sin(2 * mu) + m_dC[5] * std::sin(4 * mu) + m_dC[6] * std::sin(6 * mu) +
                        m_dC[7] * std::sin(8 * mu);
    const double s1 = std::sin(phi1), tan1 = std::tan(phi1);
    const double nu1 = m_pEllipsoid->PrimeVerticalRadius(s1);
    const double rho1 = m_pEllipsoid->MeridianRadius(s1);
    const double T1 = tan1 * tan1;
    const double D = y / nu1, D2 = D * D;
    double phi = phi1 - (nu1 * tan1 / rho1) * (D2 / 2 - (1 + 3 * T1) * D2 * D2 / 24);
    double dl = (D - T1 * D2 * D / 3 + (1 + 3 * T1) * T1 * D2 * D2 * D / 15) / std::cos(phi1);
    UnfoldOverPole(phi, dl, phi1);
    geographic.m_dLatitude = phi;
    geographic.SetLongitude(m_dLongitudeOfOrigin + dl);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjCassini::GetConvergence(const CGeographicCoord& geographic) const
{
    return CProjection::GetConvergence(geographic);
}

double ProjCassini::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    return CProjection::GetPointScaleFactor(geographic);
}

// --- American polyconic

ProjPolyconic::ProjPolyconic(CDatumEllipsoid* ellipsoid) : ProjTM(ellipsoid)
{
    m_dE = std::sqrt(ellipsoid->m_dE2);
    double c[4];
    ArcCoefficients(ellipsoid->m_dE2, c);
    for (int k = 0; k < 4; ++k)
        m_dC[k] = c[k];
    m_dC[4] = 2 * c[1];
    m_dC[5] = 4 * c[2];
    m_dC[6] = 6 * c[3];
    m_dC[7] = 0.0;
}

void ProjPolyconic::Initialize()
{
    m_dM0 = m_dLatitudeOfOrigin != 0.0 ? m_pEllipsoid->m_dSemiMajorAxis * ArcOverA(m_dLatitudeOfOrigin) : 0.0;
    m_nVariant = VariantOfOrigin(m_dLatitudeOfOrigin);
}

LPCSTR ProjPolyconic::GetName() const
{
    return "American Polyconic";
}

int ProjPolyconic::IsConformal() const
{
    return 0;
}

double ProjPolyconic::ArcOverA(double latitude) const
{
    return ArcSum(m_dC, latitude);
}

double ProjPolyconic::ArcOverADerivative(double latitude) const
{
    return m_dC[0] + m_dC[4] * std::cos(2 * latitude) + m_dC[5] * std::cos(4 * latitude) +
           m_dC[6] * std::cos(6 * latitude);
}

void ProjPolyconic::ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const
{
    double phi = latitude, dl = deltaLongitude;
    FoldOverPole(phi, dl, m_nVariant);
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    if (std::fabs(phi) <= kPolyTolerance) {
        x = 0.0;
        y = a * dl;
        return;
    }
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    const double L = dl * sinPhi;
    const double nuCot = m_pEllipsoid->PrimeVerticalRadius(sinPhi) * (cosPhi / sinPhi);
    x = a * ArcSum(m_dC, phi, MultipleAngles(sinPhi, cosPhi)) + nuCot * (1 - std::cos(L));
    y = nuCot * std::sin(L);
}

CGridCoord& ProjPolyconic::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    double x, y;
    ForwardSeries(geographic.m_dLatitude, ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin), x, y);
    grid.m_dNorthing = (x - m_dM0) * m_dScaleFactor + m_dFalseNorthing;
    grid.m_dEasting = y * m_dScaleFactor + m_dFalseEasting;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjPolyconic*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjPolyconic::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    double easting, northing;
    UncorrectedGrid(*this, grid, easting, northing);
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    const double e2 = m_pEllipsoid->m_dE2;
    const double x = (northing - m_dFalseNorthing) / m_dScaleFactor + m_dM0;
    const double y = (easting - m_dFalseEasting) / m_dScaleFactor;
    double phi = 0.0, dl = y / a;
    if (std::fabs(x) > kPolyEquatorLength) {
        const double A = x / a;
        const double B = A * A + (y / a) * (y / a);
        phi = A;
        double C = 0.0;
        bool stepped = false;
        for (int step = 0; step < kPolyMaxSteps && std::fabs(phi) >= kPolyTolerance; ++step) {
            // One sine and cosine a step: the multiple angles of the arc and
            // its derivative follow by the angle-sum identities.
            const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
            C = std::sqrt(1.0 - e2 * sinPhi * sinPhi) * (sinPhi / cosPhi);
            stepped = true;
            const MultipleAngles m(sinPhi, cosPhi);
            const double sin2 = m.sin2;
            const double Mn = ArcSum(m_dC, phi, m);
            const double dMn = m_dC[0] + m_dC[4] * m.cos2 + m_dC[5] * m.cos4 + m_dC[6] * m.cos6;
            const double denominator =
                e2 * sin2 * (Mn * Mn + B - 2 * A * Mn) / (4 * C) + (A - Mn) * (C * dMn - 2 / sin2) - dMn;
            if (!(std::fabs(denominator) >= kPolyTolerance))
                break;
            const double next = phi - (A * (C * Mn + 1) - Mn - (Mn * Mn + B) * C / 2) / denominator;
            const bool done = std::fabs(next - phi) < kPolyTolerance;
            phi = next;
            if (done)
                break;
        }
        // A latitude that never left the equator's band keeps the equator's
        // longitude; C is undefined there.
        if (stepped)
            dl = std::asin(C * y / a) / std::sin(phi);
        UnfoldOverPole(phi, dl, phi);
    }
    geographic.m_dLatitude = phi;
    geographic.SetLongitude(m_dLongitudeOfOrigin + dl);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjPolyconic::GetConvergence(const CGeographicCoord& geographic) const
{
    return CProjection::GetConvergence(geographic);
}

double ProjPolyconic::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    return CProjection::GetPointScaleFactor(geographic);
}
