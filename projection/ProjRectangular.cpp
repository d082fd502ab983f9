// Equidistant cylindrical on a sphere.
#include "projection/ProjRectangular.h"

#include <cmath>
#include <numbers>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/ProjectionAngles.h"

// Latitude and longitude map linearly to northing and easting through two factors that Initialize
// derives from the radius, scale factor and reference latitude. Set those first, then call
// Initialize, then convert.
ProjRectangular::ProjRectangular(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
}

void ProjRectangular::SetRadius(double radius)
{
    if (radius > 0)
        m_dRadius = radius;
}

void ProjRectangular::SetReferenceLatitude(double latitude)
{
    // The negated test also sends a NaN here. At pi/2 the cosine would vanish, and
    // GridToGeographic divides by the easting factor built from it.
    if (latitude == 0.0 || !(std::fabs(latitude) < std::numbers::pi / 2)) {
        m_nVariant = 0;
        m_dReferenceLatitude = 0.0;
        m_dCosReferenceLatitude = 1.0;
    } else {
        m_nVariant = 1;
        m_dReferenceLatitude = latitude;
        m_dCosReferenceLatitude = std::cos(latitude);
    }
}

void ProjRectangular::Initialize()
{
    // With R = 6371000, k0 = 1 and a reference latitude of 60 deg, a radian of latitude is 6371000
    // and a radian of longitude 3185500.
    m_dNorthingFactor = m_dRadius * m_dScaleFactor;
    m_dEastingFactor = m_dNorthingFactor * m_dCosReferenceLatitude;
}

// The literal is split because a hex escape takes every hex digit after it: unsplit, the following
// e would join \xE9.
LPCSTR ProjRectangular::GetName() const
{
    // The text is Windows-1252: 0xE9 is the e with acute accent.
    return m_nVariant == 1 ? "Equirectangular (Spherical Earth)" : "Plate Carr\xE9"
                                                                   "e (Spherical Earth)";
}

CGridCoord& ProjRectangular::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    // Easting is linear in dl, so a surplus turn would displace the point. From origin 170 deg to
    // longitude -170 deg the raw difference is -340 deg, the same meridian as +20 deg.
    const double dl = projection_angles::ReduceOnce(geographic.m_dLongitude - m_dLongitudeOfOrigin);
    grid.m_dEasting = m_dEastingFactor * dl + m_dFalseEasting;
    grid.m_dNorthing = m_dNorthingFactor * (geographic.m_dLatitude - m_dLatitudeOfOrigin) + m_dFalseNorthing;
    grid.m_dHeight = geographic.m_dHeight;
    grid.SetProjection(const_cast<ProjRectangular*>(this));
    ApplyCorrectionGrid(grid, TRUE);
    return grid;
}

CGeographicCoord& ProjRectangular::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    // The correction changes its argument in place, so it works on a copy, and is undone before
    // the linear formulas are inverted.
    CGridCoord corrected(grid);
    ApplyCorrectionGrid(corrected, FALSE);
    geographic.SetLongitude((corrected.m_dEasting - m_dFalseEasting) / m_dEastingFactor + m_dLongitudeOfOrigin);
    geographic.m_dLatitude = (corrected.m_dNorthing - m_dFalseNorthing) / m_dNorthingFactor + m_dLatitudeOfOrigin;
    geographic.m_dHeight = grid.m_dHeight;
    return geographic;
}

double ProjRectangular::GetConvergence(const CGeographicCoord&) const
{
    // Easting depends on longitude alone, so meridians are vertical lines.
    return 0.0;
}

void ProjRectangular::Dump(std::ostream& os) const
{
    char text[24];
    CProjection::Dump(os);
    os << "Reference latitude:   " << FormatDms(1, m_dReferenceLatitude, text, sizeof text) << "\n";
    os << "Radius earth sphere:  " << m_dRadius << "\n";
}
