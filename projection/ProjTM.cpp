// Transverse Mercator after IOGP Guidance Note 7-2 (EPSG method 9807): the
// Krüger series of the guidance note truncated at the third order and
// rewritten in the flattening f (the coefficients equal the n-series
// expanded in f); Redfearn's series for convergence and point scale.
//
// Departures from the guidance note:
// - points more than 90 deg from the central meridian are folded over the
//   pole (the guidance note does not cover them); the inverse undoes that
//   fold of xi' before it solves for latitude, so such a point converts
//   forwards and back to itself;
// - sinh(eta') is taken directly rather than through the Gudermannian.
//
// Notation: phi latitude, dl longitude difference from the central meridian,
// chi conformal latitude, (xi', eta') the coordinates on the conformal
// transverse sphere, (xi, eta) the same scaled to the rectifying radius A;
// x northward and y eastward before scale factor and false origin.
#include "projection/ProjTM.h"

#include <cmath>
#include <numbers>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/GeodeticKernels.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kRadToDeg = 57.29577951308232;
// Within 2e-5 rad of a pole xi' is left unfolded.
constexpr double kFoldLimit = 1.5707763267948966;

double ReduceOnce(double dl)
{
    if (dl > kPi)
        dl -= 2 * kPi;
    else if (dl < -kPi)
        dl += 2 * kPi;
    return dl;
}

// Mirrors dl into [-pi/2, pi/2] for a point on the far side; true when it did.
bool FoldLongitude(double& dl)
{
    if (std::fabs(dl) <= kHalfPi)
        return false;
    dl = dl >= 0 ? kPi - dl : -kPi - dl;
    return true;
}

} // namespace

double FoldXiOverPole(double xi, int variant)
{
    if (std::fabs(xi) > kFoldLimit)
        return xi;
    if (xi >= 0 || variant == 1 || variant == 3)
        return kPi - xi;
    return -kPi - xi;
}

ProjTM::ProjTM(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
    const double e2 = ellipsoid->m_dE2;
    const double a = ellipsoid->m_dSemiMajorAxis;
    m_dE = std::sqrt(e2);
    const double f = 1.0 - std::sqrt(1.0 - e2);
    const double f2 = f * f;
    const double f3 = f2 * f;
    m_dC[0] = a * (1.0 - f / 2 + f2 / 16 + f3 / 32);
    m_dC[1] = a * f * (1.0 / 4 - f / 6 - 11 * f2 / 384);
    m_dC[2] = a * f2 * (13.0 / 192 - 79 * f / 1920);
    m_dC[3] = a * f3 * 61 / 1920;
    m_dC[4] = f * (1.0 / 4 - f / 24 - 43 * f2 / 768);
    m_dC[5] = f2 * (1.0 / 192 + 13 * f / 960);
    m_dC[6] = f3 * 17 / 3840;
    m_dC[7] = 0.0;
}

void ProjTM::Initialize()
{
    if (m_nVariant == 4) {
        m_dFalseEasting = -m_dFalseEasting;
        m_dFalseNorthing = -m_dFalseNorthing;
    }
    m_dM0 = 0.0;
    if (m_dLatitudeOfOrigin != 0.0) {
        double y;
        ForwardSeries(m_dLatitudeOfOrigin, 0.0, m_dM0, y);
    }
}

LPCSTR ProjTM::GetName() const
{
    switch (m_nVariant) {
    case 1:
        return "Universal Transverse Mercator (North Hemisphere)";
    case 2:
        return "Universal Transverse Mercator (South Hemisphere)";
    case 3:
        return "Transverse Mercator (North Orientated)";
    case 4:
        return "Transverse Mercator (South Orientated)";
    default:
        return "Transverse Mercator";
    }
}

int ProjTM::GetZone() const
{
    return UtmZoneFromCentralMeridian(m_dLongitudeOfOrigin * kRadToDeg);
}

int ProjTM::IsConformal() const
{
    return 1;
}

void ProjTM::ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const
{
    double dl = deltaLongitude;
    const bool folded = FoldLongitude(dl);
    const double chi = ConformalLatitude(latitude, m_dE);
    const double sign = chi < 0 ? -1.0 : 1.0;
    const double cosDl = std::cos(dl);
    double xi = std::atan(sign * std::tan(std::fabs(chi)) / cosDl);
    const double eta = std::atanh(std::cos(chi) * std::sin(dl));
    if (folded)
        xi = FoldXiOverPole(xi, m_nVariant);

    // sin/cos of 2k xi' and cosh/sinh of 2k eta' by the multiple-angle
    // recurrences from the k = 1 terms.
    const double s2 = std::sin(2 * xi), c2 = std::cos(2 * xi);
    const double sh2 = std::sinh(2 * eta), ch2 = std::cosh(2 * eta);
    const double s4 = 2 * s2 * c2, c4 = 2 * c2 * c2 - 1;
    const double sh4 = 2 * sh2 * ch2, ch4 = 2 * ch2 * ch2 - 1;
    const double s6 = s4 * c2 + c4 * s2, c6 = c4 * c2 - s4 * s2;
    const double sh6 = sh4 * ch2 + ch4 * sh2, ch6 = ch4 * ch2 + sh4 * sh2;
    x = m_dC[0] * xi + m_dC[1] * s2 * ch2 + m_dC[2] * s4 * ch4 + m_dC[3] * s6 * ch6;
    y = m_dC[0] * eta + m_dC[1] * c2 * sh2 + m_dC[2] * c4 * sh4 + m_dC[3] * c6 * sh6;
}

void ProjTM::InverseSeries(double x, double y, double& latitude, double& deltaLongitude) const
{
    const double xi = x / m_dC[0];
    const double eta = y / m_dC[0];
    const double s2 = std::sin(2 * xi), c2 = std::cos(2 * xi);
    const double sh2 = std::sinh(2 * eta), ch2 = std::cosh(2 * eta);
    const double s4 = 2 * s2 * c2, c4 = 2 * c2 * c2 - 1;
    const double sh4 = 2 * sh2 * ch2, ch4 = 2 * ch2 * ch2 - 1;
    const double s6 = s4 * c2 + c4 * s2, c6 = c4 * c2 - s4 * s2;
    const double sh6 = sh4 * ch2 + ch4 * sh2, ch6 = ch4 * ch2 + sh4 * sh2;
    double xiP = xi - m_dC[4] * s2 * ch2 - m_dC[5] * s4 * ch4 - m_dC[6] * s6 * ch6;
    const double etaP = eta - m_dC[4] * c2 * sh2 - m_dC[5] * c4 * sh4 - m_dC[6] * c6 * sh6;

    // Beyond the pole: bring xi' back to the near side first, or the
    // latitude below comes out with the wrong sign.
    const bool beyondPole = std::fabs(xiP) > kHalfPi;
    if (beyondPole)
        xiP = xiP > 0 ? kPi - xiP : -kPi - xiP;

    const double sinhEta = std::sinh(etaP);
    double dl = std::atan(sinhEta / std::cos(xiP));
    const double chi = std::atan(std::sin(xiP) / (std::cos(dl) * std::cos(xiP) + std::sin(dl) * sinhEta));
    latitude = InverseConformalLatitude(chi, m_dE);
    if (beyondPole)
        dl = dl >= 0 ? kPi - dl : -kPi - dl;
    deltaLongitude = dl;
}

CGridCoord& ProjTM::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    double x, y;
    ForwardSeries(geographic.m_dLatitude, ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin), x, y);
    double northing = (x - m_dM0) * m_dScaleFactor + m_dFalseNorthing;
    double easting = y * m_dScaleFactor + m_dFalseEasting;
    if (m_nVariant == 4) {
        northing = -northing;
        easting = -easting;
    }
    grid.m_dNorthing = northing;
    grid.m_dEasting = easting;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjTM*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjTM::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    double easting = corrected.m_dEasting;
    double northing = corrected.m_dNorthing;
    if (m_nVariant == 4) {
        easting = -easting;
        northing = -northing;
    }
    const double y = (easting - m_dFalseEasting) / m_dScaleFactor;
    const double x = (northing - m_dFalseNorthing) / m_dScaleFactor + m_dM0;
    double latitude, dl;
    InverseSeries(x, y, latitude, dl);
    geographic.m_dLatitude = latitude;
    geographic.SetLongitude(m_dLongitudeOfOrigin + dl);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

namespace {

struct RedfearnTerms {
    double t2; // tan^2 phi
    double psi;
    double L; // cos^2 phi dl^2
};

RedfearnTerms Terms(double phi, double dl, double ep2)
{
    const double c = std::cos(phi);
    const double t = std::tan(phi);
    return {t * t, 1.0 + ep2 * c * c, c * c * dl * dl};
}

} // namespace

double ProjTM::GetConvergence(const CGeographicCoord& geographic) const
{
    const double phi = geographic.m_dLatitude;
    double dl = ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    const bool folded = FoldLongitude(dl);
    const auto [t2, psi, L] = Terms(phi, dl, m_pEllipsoid->m_dEp2);
    const double psi2 = psi * psi, psi3 = psi2 * psi, psi4 = psi3 * psi;
    double gamma = std::fabs(
        std::sin(phi) * dl *
        (1.0 + L * psi * (2 * psi - 1) / 3 +
         L * L * (psi4 * (11 - 24 * t2) - psi3 * (11 - 36 * t2) + psi2 * (2 - 14 * t2) + psi * t2) / 15 +
         L * L * L * (17 - 26 * t2 + 2 * t2 * t2) / 315));
    if (folded)
        gamma = kPi - gamma;
    if (dl < 0)
        gamma = -gamma;
    if (phi < 0)
        gamma = -gamma;
    return gamma;
}

double ProjTM::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    const double phi = geographic.m_dLatitude;
    double dl = ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    FoldLongitude(dl);
    const auto [t2, psi, L] = Terms(phi, dl, m_pEllipsoid->m_dEp2);
    const double psi2 = psi * psi, psi3 = psi2 * psi;
    return m_dScaleFactor *
           (1.0 + L * psi / 2 + L * L * (psi3 * (4 - 24 * t2) + psi2 * (1 + 24 * t2) - 4 * psi * t2) / 24 +
            L * L * L * (61 - 148 * t2 + 16 * t2 * t2) / 720);
}
