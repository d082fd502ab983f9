// Lambert conic conformal, one and two standard parallels.
#include "projection/ProjLambertConic.h"

#include <cmath>
#include <numbers>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

namespace {

// 29.2985 arc-seconds.
constexpr double kBelgiumOffset = 0.0001420431363598774;
// Lengthens distances by 38.2 mm per km. It reaches the coordinates only through R, so it must be
// in the scale factor before DeriveRadii runs.
constexpr double kMichiganScale = 1.0000382;

// A cone constant too small to divide by stands for a cone of half angle 90
// deg: the plane.
double UsableConeConstant(double n)
{
    return std::fabs(n) < 1e-8 ? 1.0 : n;
}

} // namespace

ProjLambert1::ProjLambert1(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

double ProjLambert1::Psi(double latitude) const
{
    return IsometricLatitude(latitude, m_dE);
}

// Needs the final, nonzero n and the final scale factor. R is set so that R / exp(n psi) at the
// first parallel is k0 nu1 cos(phi1) / n, which makes an arc of n dl there k0 times the true
// parallel. Both radii take the sign of n.
void ProjLambert1::DeriveRadii()
{
    const double nu1 = m_pEllipsoid->PrimeVerticalRadius(std::sin(m_dPhi1));
    m_dR = std::exp(m_dN * Psi(m_dPhi1)) * std::cos(m_dPhi1) * m_dScaleFactor * nu1 / m_dN;
    m_dR0 = m_dR / std::exp(m_dN * Psi(m_dLatitudeOfOrigin));
}

void ProjLambert1::Initialize()
{
    // The conversions negate the whole easting, so the false easting must go in negated to come
    // out positive. With 250000 and a point 1000 east of the meridian, 1000 - 250000 = -249000
    // becomes 249000.
    if (m_nVariant == 2)
        m_dFalseEasting = -m_dFalseEasting;
    m_dN = UsableConeConstant(std::sin(m_dPhi1));
    DeriveRadii();
}

LPCSTR ProjLambert1::GetName() const
{
    return m_nVariant == 2 ? "Lambert Conic Conformal (1SP West Orientated)"
                           : "Lambert Conic Conformal (One Standard Parallel)";
}

int ProjLambert1::IsConformal() const
{
    return 1;
}

CGridCoord& ProjLambert1::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    const double r = m_dR / std::exp(m_dN * Psi(geographic.m_dLatitude));
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    // The offset is 0 except for the Belgian variant; the inverse adds it back before dividing by
    // n.
    const double theta = m_dN * dl - m_dThetaOffset;
    grid.m_dEasting = r * std::sin(theta) + m_dFalseEasting;
    grid.m_dNorthing = m_dFalseNorthing + m_dR0 - r * std::cos(theta);
    // The sign changes before the correction grid is applied, so the inverse must correct first
    // and change the sign afterwards.
    if (m_nVariant == 2)
        grid.m_dEasting = -grid.m_dEasting;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjLambert1*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjLambert1::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    const double easting = m_nVariant == 2 ? -corrected.m_dEasting : corrected.m_dEasting;
    double de = easting - m_dFalseEasting;
    double dn = m_dR0 - (corrected.m_dNorthing - m_dFalseNorthing);
    double r = std::sqrt(de * de + dn * dn);
    const bool southern = m_dN < 0;
    // Near the apex the direction no longer fixes a longitude, and log(R / r) grows without bound
    // as r goes to 0. The pole on the side of n's sign is returned with the central meridian.
    if (std::fabs(r) < 1.0) {
        // The apex of the cone.
        geographic.SetLongitude(m_dLongitudeOfOrigin);
        geographic.m_dLatitude = southern ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    } else {
        // R is negative on a southern cone, so r must be too: the logarithm below needs a positive
        // R / r, and atan2 needs both components turned back.
        if (southern) {
            r = -r;
            de = -de;
            dn = -dn;
        }
        const double theta = std::atan2(de, dn);
        geographic.SetLongitude((theta + m_dThetaOffset) / m_dN + m_dLongitudeOfOrigin);
        // Solves r = R / exp(n psi) for psi.
        geographic.m_dLatitude = InverseIsometricLatitude(std::log(m_dR / r) / m_dN, m_dE);
    }
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjLambert1::GetConvergence(const CGeographicCoord& geographic) const
{
    return m_dN * projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
}

void ProjLambert1::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "Standard parallel 1:  " << FormatDms(1, m_dPhi1, text, sizeof text) << "\n";
}

ProjLambert2::ProjLambert2(CDatumEllipsoid* ellipsoid) : ProjLambert1(ellipsoid)
{
    // Replaces the base's 1 with the plain two-parallel form. The value 2 must not be used in this
    // class: the inherited conversions would negate the easting, while the Initialize below does
    // not negate the false easting to match.
    m_nVariant = 0;
}

// Does not call the base version, which would take n from the first parallel alone. The Michigan
// scale is stored first because DeriveRadii reads it.
void ProjLambert2::Initialize()
{
    if (m_nVariant == 4)
        m_dThetaOffset = kBelgiumOffset;
    else if (m_nVariant == 5)
        m_dScaleFactor = kMichiganScale;
    // Equal parallels would make the secant formula 0 / 0; sin(phi1) is its limit.
    if (std::fabs(m_dPhi1 - m_dPhi2) < 1e-8) {
        m_dN = std::sin(m_dPhi1);
    } else {
        const double m1 = std::cos(m_dPhi1) * m_pEllipsoid->PrimeVerticalRadius(std::sin(m_dPhi1));
        const double m2 = std::cos(m_dPhi2) * m_pEllipsoid->PrimeVerticalRadius(std::sin(m_dPhi2));
        // On a sphere, parallels at 30 and 60 deg give ln(0.866 / 0.5) / (1.317 - 0.549) = 0.549 /
        // 0.768 = 0.716, between the sines of the two.
        m_dN = std::log(m1 / m2) / (Psi(m_dPhi2) - Psi(m_dPhi1));
    }
    m_dN = UsableConeConstant(m_dN);
    DeriveRadii();
}

LPCSTR ProjLambert2::GetName() const
{
    switch (m_nVariant) {
    case 4:
        return "Lambert Conic Conformal (2SP Belgium)";
    case 5:
        return "Lambert Conic Conformal (2SP Michigan)";
    default:
        return "Lambert Conic Conformal (Two Standard Parallels)";
    }
}

void ProjLambert2::Dump(std::ostream& os) const
{
    char text[24];
    ProjLambert1::Dump(os);
    os << "Standard parallel 2:  " << FormatDms(1, m_dPhi2, text, sizeof text) << "\n";
}
