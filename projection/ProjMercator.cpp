// Mercator and Hotine oblique Mercator after IOGP Guidance Note 7-2.
#include "projection/ProjMercator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

// Converts between geographic and grid coordinates on two conformal cylinders, one touching or
// cutting along parallels and one laid along an oblique central line. Each Initialize turns the
// definition into constants that both directions share, and also overwrites some of the
// definition's own fields, so it has to come after the parameters are set and before a conversion.
// The upright case scales the isometric latitude and the longitude difference by one radius. The
// oblique case works in axes u along the line and v across it, then rotates them to east and
// north. The correction grid is applied last going forward and removed first coming back.
ProjMercator::ProjMercator(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

void ProjMercator::Initialize()
{
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    // The comparison is exact: a latitude of 45 deg with a scale of 0.9999 stays variant A.
    if (m_dLatitudeOfOrigin != 0.0 && m_dScaleFactor == 1.0) {
        const double phi1 = m_dLatitudeOfOrigin;
        // Makes the scale 1 on the standard parallel. On a sphere with the parallel at 60 deg, R
        // is half of a.
        m_dR = a * m_dScaleFactor * std::cos(phi1) / m_pEllipsoid->W(std::sin(phi1));
        // Northings of variant B count from the equator, so the origin converted below must lie
        // there. With the latitude now 0, a second run would take the other branch and lose this
        // R.
        m_dLatitudeOfOrigin = 0.0;
    } else {
        m_dR = a * m_dScaleFactor;
    }
    // The false origin belongs to the origin point: in variant A a latitude
    // of origin off the equator moves the northings by its own.
    CGeographicCoord origin(m_pEllipsoid);
    origin.m_dLatitude = m_dLatitudeOfOrigin;
    origin.SetLongitude(m_dLongitudeOfOrigin);
    origin.m_dHeight = 0.0;
    CGridCoord p(m_pEllipsoid);
    // Needs R, and still uses the false origin as the definition gave it.
    GeographicToGrid(origin, p);
    // p holds the false origin plus the origin point's own offset, so this subtracts that offset
    // once. A false northing of 1000000 and an offset of 4000000 give 2000000 - 5000000 =
    // -3000000, and the origin then converts to 1000000.
    m_dFalseEasting = 2 * m_dFalseEasting - p.m_dEasting;
    m_dFalseNorthing = 2 * m_dFalseNorthing - p.m_dNorthing;
}

LPCSTR ProjMercator::GetName() const
{
    return "Mercator";
}

int ProjMercator::IsConformal() const
{
    return 1;
}

CGridCoord& ProjMercator::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    const double psi = IsometricLatitude(geographic.m_dLatitude, m_dE);
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    grid.m_dEasting = m_dR * dl + m_dFalseEasting;
    grid.m_dNorthing = m_dR * psi + m_dFalseNorthing;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjMercator*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjMercator::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    geographic.m_dLatitude = InverseIsometricLatitude((corrected.m_dNorthing - m_dFalseNorthing) / m_dR, m_dE);
    geographic.SetLongitude(m_dLongitudeOfOrigin + (corrected.m_dEasting - m_dFalseEasting) / m_dR);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjMercator::GetConvergence(const CGeographicCoord&) const
{
    return 0.0;
}

double ProjMercator::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    const double phi = geographic.m_dLatitude;
    // On the standard parallel of variant B, R / a is cos(phi) / W, so the product is 1 there. It
    // grows without bound towards the poles.
    return (m_dR / m_pEllipsoid->m_dSemiMajorAxis) * m_pEllipsoid->W(std::sin(phi)) / std::cos(phi);
}

void ProjMercator::Dump(std::ostream& os) const
{
    CProjection::Dump(os);
    // This is the radius R as a length, not the scale factor of the definition.
    os << "Scale:                " << m_dR << "\n";
}

namespace {

using projection_angles::kQuarterPi;

// Keeps the cosine and t away from 0: Initialize divides by the cosine of the centre's latitude,
// and the forward conversion by a power of t.
double LimitToPoles(double latitude)
{
    return std::clamp(latitude, -projection_angles::kPoleLimit, projection_angles::kPoleLimit);
}

} // namespace

ProjOblMercator::ProjOblMercator(CDatumEllipsoid* ellipsoid)
    : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

// Equals exp(-psi): 1 on the equator, below 1 to the north and above 1 to the south. On a sphere
// 30 deg gives tan(30 deg) = 0.577.
double ProjOblMercator::IsometricT(double latitude, double sinLatitude, double e)
{
    return std::tan(kQuarterPi - latitude / 2) / std::pow((1 - e * sinLatitude) / (1 + e * sinLatitude), e / 2);
}

void ProjOblMercator::Initialize()
{
    m_dLatitudeOfOrigin = LimitToPoles(m_dLatitudeOfOrigin);
    const double phic = m_dLatitudeOfOrigin;
    const double e2 = m_pEllipsoid->m_dE2;
    const double s = std::sin(phic), c = std::cos(phic);
    m_dB = std::sqrt(1 + e2 * c * c * c * c / (1 - e2));
    m_dAOverB = m_pEllipsoid->m_dSemiMajorAxis * m_dScaleFactor * std::sqrt(1 - e2) / (1 - e2 * s * s);
    const double t0 = IsometricT(phic, s, m_dE);
    m_dD = m_dB * std::sqrt(1 - e2) / (c * std::sqrt(1 - e2 * s * s));
    // For a centre on the equator D is 1 in theory, and rounding may leave it just below; without
    // the max the root would then be NaN.
    const double root = std::sqrt(std::max(m_dD * m_dD, 1.0) - 1);
    // The two choices are reciprocals, since D^2 - root^2 = 1. On a sphere at 60 deg D is 2 and F
    // is 3.732, t0 is 0.268 and H comes out as 1; at -60 deg F is 0.268.
    m_dF = phic < 0 ? m_dD - root : m_dD + root;
    m_dH = m_dF * std::pow(t0, m_dB);
    const double g = (m_dF - 1 / m_dF) / 2;
    const double gamma0 = std::asin(std::sin(m_dAzimuth) / m_dD);
    m_dSinGamma0 = std::sin(gamma0);
    m_dCosGamma0 = std::cos(gamma0);
    m_dSinGammaC = std::sin(m_dRectifiedSkew);
    m_dCosGammaC = std::cos(m_dRectifiedSkew);
    // At an azimuth of 90 deg the product is +-1 in theory, and rounding past that would make asin
    // return NaN. The result is the longitude where the central line crosses the equator of the
    // aposphere, from which both conversions measure.
    m_dLongitudeNatural = projection_angles::ReduceOnce(
        m_dLongitudeOfOrigin - std::asin(std::clamp(g * std::tan(gamma0), -1.0, 1.0)) / m_dB);
    if (m_nVariant == 1) {
        // At 90 deg the cosine is only rounding noise, so the azimuth itself serves as the quarter
        // turn.
        m_dUc = std::fabs(m_dAzimuth - std::numbers::pi / 2) < 1e-10
                    ? std::fabs(m_dAOverB * m_dAzimuth)
                    : std::fabs(m_dAOverB * std::atan2(root, std::cos(m_dAzimuth)));
        if (phic < 0)
            m_dUc = -m_dUc;
    }
}

LPCSTR ProjOblMercator::GetName() const
{
    return m_nVariant == 1 ? "Hotine Oblique Mercator (Variant B)" : "Hotine Oblique Mercator (Variant A)";
}

int ProjOblMercator::IsConformal() const
{
    return 1;
}

CGridCoord& ProjOblMercator::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeNatural);
    const double phi = LimitToPoles(geographic.m_dLatitude);
    const double t = IsometricT(phi, std::sin(phi), m_dE);
    const double q = m_dH / std::pow(t, m_dB);
    // s and tt are the hyperbolic sine and cosine of ln q, so tt is at least 1 and can be divided
    // by.
    const double s = (q - 1 / q) / 2;
    const double tt = (q + 1 / q) / 2;
    const double v = std::sin(m_dB * dl);
    const double u0 = (s * m_dSinGamma0 - v * m_dCosGamma0) / tt;
    const double vv = m_dAOverB * std::log((1 - u0) / (1 + u0)) / 2;
    // atan2 keeps the quadrant when B dl passes 90 deg and the cosine turns negative, where a
    // plain arctangent would fold u back.
    double uu = m_dAOverB * std::atan2(s * m_dCosGamma0 + v * m_dSinGamma0, std::cos(m_dB * dl));
    if (m_nVariant == 1)
        uu -= m_dUc;
    // Rotates (v, u) by the rectified skew angle. At a skew of 0, v is the easting and u the
    // northing.
    grid.m_dEasting = vv * m_dCosGammaC + uu * m_dSinGammaC + m_dFalseEasting;
    grid.m_dNorthing = uu * m_dCosGammaC - vv * m_dSinGammaC + m_dFalseNorthing;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjOblMercator*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjOblMercator::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    const double de = corrected.m_dEasting - m_dFalseEasting;
    const double dn = corrected.m_dNorthing - m_dFalseNorthing;
    // The same rotation backwards. The centre's u is added only after it, as the forward
    // conversion subtracts it before rotating.
    const double vv = de * m_dCosGammaC - dn * m_dSinGammaC;
    double uu = dn * m_dCosGammaC + de * m_dSinGammaC;
    if (m_nVariant == 1)
        uu += m_dUc;
    const double q = std::exp(-vv / m_dAOverB);
    const double s = (q - 1 / q) / 2;
    const double tt = (q + 1 / q) / 2;
    const double v = std::sin(uu / m_dAOverB);
    const double u0 = (v * m_dCosGamma0 + s * m_dSinGamma0) / tt;
    // Undoes q = H / t^B; the root is the forward q recovered from u0.
    const double t = std::pow(m_dH / std::sqrt((1 + u0) / (1 - u0)), 1 / m_dB);
    // Turns t into the conformal latitude: t = 1 gives 0, and 0.577 gives 90 - 2 * 30 = 30 deg.
    const double chi = std::numbers::pi / 2 - 2 * std::atan(t);
    geographic.m_dLatitude = InverseConformalLatitude(chi, m_dE);
    geographic.SetLongitude(m_dLongitudeNatural -
                            std::atan2(s * m_dCosGamma0 - v * m_dSinGamma0, std::cos(uu / m_dAOverB)) / m_dB);
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

void ProjOblMercator::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "Azimuth central line: " << FormatDms(4, m_dAzimuth, text, sizeof text) << "\n";
    os << "Rectified skew angle: " << FormatDms(4, m_dRectifiedSkew, text, sizeof text) << "\n";
}
