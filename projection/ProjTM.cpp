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
// - sinh(eta') is taken directly rather than through the Gudermannian;
// - evaluated for speed (no iteration, few transcendental calls): the
//   forward goes through tau' = tan chi, the inverse sums the series of
//   phi - chi in n instead of iterating for the latitude (C. F. F. Karney,
//   Transverse Mercator with an accuracy of a few nanometers, J. Geodesy 85,
//   475-485, 2011); both stay within rounding, and the inverse within the
//   iteration's stop tolerance, of the guidance note's evaluation.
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
#include "projection/ProjectionAngles.h"

using projection_angles::FoldLongitude;
using projection_angles::ReduceOnce;

namespace {

using projection_angles::kPi;
using projection_angles::kHalfPi;
using projection_angles::kRadToDeg;
// Within 2e-5 rad of a pole xi' is left unfolded.
constexpr double kFoldLimit = projection_angles::kPoleLimit;
// The auxiliary-latitude functions return their argument below this.
constexpr double kConformalPassThrough = 1e-8;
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

    // phi - chi = sum b(k) sin 2k chi, to sixth order in the third flattening n.
    const double n = f / (2.0 - f);
    m_bSeriesLatitude = std::fabs(n) <= Hvl::geo2::series_third_flattening_limit;
    m_GeodeticFromConformal = Hvl::geo2::geodetic_from_conformal_series(n);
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

// The forward series, written without the auxiliary angles' own
// functions: chi enters through tau' = tan chi (Karney 2011:
// tau' = tau sqrt(1 + sigma^2) - sigma sqrt(1 + tau^2), sigma =
// sinh(e atanh(e sin phi))), which is exact and needs neither the power nor
// the arc tangent of the conformal latitude; the double angles of xi' and
// eta' come from tau' and dl by identities. Within rounding of the series
// as the guidance note writes it.
void ProjTM::ForwardSeries(double latitude, double deltaLongitude, double& x, double& y) const
{
    double dl = deltaLongitude;
    const bool folded = FoldLongitude(dl);
    double tauP;
    if (std::fabs(latitude) < kConformalPassThrough) {
        tauP = latitude; // chi = phi here, and tan phi = phi to the last bit
    } else {
        const double sinPhi = std::sin(latitude), cosPhi = std::cos(latitude);
        const double sigma = std::sinh(m_dE * std::atanh(m_dE * sinPhi));
        tauP = (sinPhi * std::sqrt(1.0 + sigma * sigma) - sigma) / cosPhi;
    }
    const double sinDl = std::sin(dl), cosDl = std::cos(dl);
    // xi' = atan(tan chi / cos dl): cos dl > 0 after the fold.
    double xi = std::atan(tauP / cosDl);
    const double secChi = std::sqrt(1.0 + tauP * tauP);
    const double eta = std::atanh(sinDl / secChi);
    // r2 = tan^2 chi + cos^2 dl, so that sin xi' = tau'/r and cos xi' = cos dl/r,
    // and 1 - tanh^2 eta' = r2/sec^2 chi without cancellation.
    const double r2 = tauP * tauP + cosDl * cosDl;
    double s2 = 2 * tauP * cosDl / r2;
    const double c2 = (cosDl * cosDl - tauP * tauP) / r2;
    const double sh2 = 2 * sinDl * secChi / r2;
    const double ch2 = (secChi * secChi + sinDl * sinDl) / r2;
    if (folded) {
        // pi - xi' and -pi - xi' both change the sign of sin 2xi' only.
        const double before = xi;
        xi = FoldXiOverPole(xi, m_nVariant);
        if (xi != before)
            s2 = -s2;
    }

    // The 4 and 6 multiples by the multiple-angle recurrences from the k = 1 terms.
    const double s4 = 2 * s2 * c2, c4 = 2 * c2 * c2 - 1;
    const double sh4 = 2 * sh2 * ch2, ch4 = 2 * ch2 * ch2 - 1;
    const double s6 = s4 * c2 + c4 * s2, c6 = c4 * c2 - s4 * s2;
    const double sh6 = sh4 * ch2 + ch4 * sh2, ch6 = ch4 * ch2 + sh4 * sh2;
    x = m_dC[0] * xi + m_dC[1] * s2 * ch2 + m_dC[2] * s4 * ch4 + m_dC[3] * s6 * ch6;
    y = m_dC[0] * eta + m_dC[1] * c2 * sh2 + m_dC[2] * c4 * sh4 + m_dC[3] * c6 * sh6;
}

// The inverse series. chi follows from xi' and eta' as
// atan(sin xi' / hypot(sinh eta', cos xi')), the guidance note's
// denominator cos dl cos xi' + sin dl sinh eta' rewritten with dl's own
// sine and cosine; latitude from chi by the trigonometric series of
// phi - chi in n (below) summed by Clenshaw's method, instead of the
// fixed-point iteration, when n is small enough for the series to be exact
// to rounding.
void ProjTM::InverseSeries(double x, double y, double& latitude, double& deltaLongitude) const
{
    const double xi = x / m_dC[0];
    const double eta = y / m_dC[0];
    const double s2 = std::sin(2 * xi), c2 = std::cos(2 * xi);
    const double sh2 = std::sinh(2 * eta);
    const double ch2 = std::sqrt(1.0 + sh2 * sh2);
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
    const double sinXi = std::sin(xiP), cosXi = std::cos(xiP);
    double dl = std::atan(sinhEta / cosXi);
    const double r = std::sqrt(sinhEta * sinhEta + cosXi * cosXi);
    const double chi = std::atan(sinXi / r);
    if (m_bSeriesLatitude && std::fabs(chi) >= kConformalPassThrough) {
        // sin 2chi and cos 2chi from tan chi = sin xi'/r; sin^2 xi' + r^2 = cosh^2 eta'.
        const double cosh2 = 1.0 + sinhEta * sinhEta;
        const double sin2Chi = 2 * sinXi * r / cosh2;
        const double cos2Chi = (r * r - sinXi * sinXi) / cosh2;
        latitude = chi + Hvl::geo2::sine_series_sum(m_GeodeticFromConformal, sin2Chi, cos2Chi);
    } else {
        latitude = InverseConformalLatitude(chi, m_dE);
    }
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
    double easting = grid.m_dEasting;
    double northing = grid.m_dNorthing;
    if (HasCorrectionGrid()) {
        CGridCoord corrected(grid);
        ApplyCorrectionGrid(corrected, FALSE);
        easting = corrected.m_dEasting;
        northing = corrected.m_dNorthing;
    }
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
