// Mercator after IOGP Guidance Note 7-2 through the isometric latitude.
#include "projection/ProjMercator.h"

#include <cmath>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjectionAngles.h"

ProjMercator::ProjMercator(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid), m_dE(std::sqrt(ellipsoid->m_dE2))
{
}

void ProjMercator::Initialize()
{
    const double a = m_pEllipsoid->m_dSemiMajorAxis;
    if (m_dLatitudeOfOrigin != 0.0 && m_dScaleFactor == 1.0) {
        const double phi1 = m_dLatitudeOfOrigin;
        m_dR = a * m_dScaleFactor * std::cos(phi1) / m_pEllipsoid->W(std::sin(phi1));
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
    GeographicToGrid(origin, p);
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
    return (m_dR / m_pEllipsoid->m_dSemiMajorAxis) * m_pEllipsoid->W(std::sin(phi)) / std::cos(phi);
}

void ProjMercator::Dump(std::ostream& os) const
{
    CProjection::Dump(os);
    os << "Scale:                " << m_dR << "\n";
}
