// The local grid's similarity. Notation: (E, N, H) a global grid value,
// (E', N', H') the local one, theta the rotation (global azimuth - local
// azimuth), kE, kN, kH the scales.
//   N' = N0' + kN (sin theta dE + cos theta dN)
//   E' = E0' + kE (cos theta dE - sin theta dN)
//   H' = H0' + kH dH
// with dE, dN, dH measured from the global origin.
#include "projection/LocalGrid.h"

#include <cmath>
#include <ostream>

#include "projection/AuxLatitudes.h"
#include "projection/Coord.h"

namespace {

constexpr double kMinSpan = 1e-6; // points closer than this define no direction

double Present(double scale, double fallback)
{
    return scale != 0.0 ? scale : fallback;
}

} // namespace

CLocalGrid::CLocalGrid(std::unique_ptr<CProjection> inner)
    : CProjection(inner ? inner->GetEllipsoid() : nullptr), m_pInner(std::move(inner))
{
    Initialize();
}

CLocalGrid::CLocalGrid(CDatumEllipsoid* ellipsoid) : CProjection(ellipsoid)
{
    Initialize();
}

CLocalGrid::~CLocalGrid()
{
    m_pInner.reset();
}

void CLocalGrid::ClearDefinition()
{
    m_nMode = 0;
    m_dLocalNorthing = m_dLocalEasting = m_dLocalHeight = 0.0;
    m_dGlobalNorthing = m_dGlobalEasting = m_dGlobalHeight = 0.0;
    m_dLocalDistance = m_dLocalAzimuth = m_dRotation = 0.0;
    m_dGlobalDistance = m_dGlobalAzimuth = m_dGlobalRotation = 0.0;
    m_dScaleNorthing = m_dScaleEasting = m_dScaleHeight = 1.0;
}

void CLocalGrid::Reset()
{
    ClearDefinition();
    Initialize();
}

void CLocalGrid::SetLocalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                         double scaleEasting, double scaleNorthing, double scaleHeight)
{
    m_nMode = 1;
    m_dLocalEasting = easting;
    m_dLocalNorthing = northing;
    m_dLocalHeight = height;
    m_dLocalAzimuth = azimuth;
    m_dGlobalEasting = m_dGlobalNorthing = m_dGlobalHeight = 0.0;
    m_dLocalDistance = m_dGlobalDistance = 0.0;
    m_dRotation = m_dGlobalAzimuth = m_dGlobalRotation = 0.0;
    m_dScaleEasting = Present(scaleEasting, m_dScaleEasting);
    m_dScaleNorthing = Present(scaleNorthing, Present(scaleEasting, m_dScaleNorthing));
    m_dScaleHeight = Present(scaleHeight, m_dScaleHeight);
}

void CLocalGrid::SetGlobalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                          double scaleEasting, double scaleNorthing, double scaleHeight)
{
    m_dGlobalEasting = easting;
    m_dGlobalNorthing = northing;
    m_dGlobalHeight = height;
    m_dGlobalAzimuth = azimuth;
    m_dGlobalDistance = m_dGlobalRotation = 0.0;
    m_dScaleEasting /= Present(scaleEasting, 1.0);
    m_dScaleNorthing /= Present(scaleNorthing, Present(scaleEasting, 1.0));
    m_dScaleHeight /= Present(scaleHeight, 1.0);
    m_dRotation = m_dGlobalAzimuth - m_dLocalAzimuth;
}

void CLocalGrid::SetLocalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                         double scale)
{
    SetLocalPointAndAzimuth(easting, northing, height, azimuth, scale, scale, 1.0);
}

void CLocalGrid::SetGlobalPointAndAzimuth(double easting, double northing, double height, double azimuth,
                                          double scale)
{
    SetGlobalPointAndAzimuth(easting, northing, height, azimuth, scale, scale, 0.0);
}

void CLocalGrid::SetLocalTwoPoints(double e1, double n1, double h1, double e2, double n2, double h2)
{
    m_nMode = 2;
    m_dLocalEasting = e1;
    m_dLocalNorthing = n1;
    m_dLocalHeight = h1;
    m_dGlobalEasting = m_dGlobalNorthing = m_dGlobalHeight = 0.0;
    m_dGlobalDistance = m_dGlobalAzimuth = m_dGlobalRotation = 0.0;
    const double d = std::hypot(e2 - e1, n2 - n1);
    if (d > kMinSpan) {
        m_dScaleNorthing = m_dScaleEasting = d;
        m_dLocalDistance = d;
        m_dLocalAzimuth = std::atan2(e2 - e1, n2 - n1);
    } else {
        m_dScaleNorthing = m_dScaleEasting = 0.0;
        m_dLocalDistance = m_dLocalAzimuth = 0.0;
    }
    m_dRotation = 0.0;
    m_dScaleHeight = std::fabs(h2 - h1) > kMinSpan ? h2 - h1 : 0.0;
}

void CLocalGrid::SetGlobalTwoPoints(double e1, double n1, double h1, double e2, double n2, double h2)
{
    m_dGlobalEasting = e1;
    m_dGlobalNorthing = n1;
    m_dGlobalHeight = h1;
    const double d = std::hypot(e2 - e1, n2 - n1);
    if (d <= kMinSpan || m_dScaleEasting == 0.0 || m_dScaleNorthing == 0.0) {
        m_dGlobalDistance = m_dGlobalAzimuth = m_dRotation = 0.0;
        m_dScaleNorthing = m_dScaleEasting = 1.0;
    } else {
        m_dGlobalDistance = d;
        m_dGlobalAzimuth = std::atan2(e2 - e1, n2 - n1);
        m_dScaleNorthing /= d;
        m_dScaleEasting /= d;
        m_dRotation = m_dGlobalAzimuth - m_dLocalAzimuth;
    }
    m_dGlobalRotation = 0.0;
    const double dh = h2 - h1;
    m_dScaleHeight = std::fabs(dh) > kMinSpan && m_dScaleHeight != 0.0 ? m_dScaleHeight / dh : 1.0;
}

sLocalGridDefinition CLocalGrid::GetLocalDefinition() const
{
    sLocalGridDefinition def{};
    def.dEasting1 = def.dEasting2 = m_dLocalEasting;
    def.dNorthing1 = def.dNorthing2 = m_dLocalNorthing;
    def.dHeight1 = def.dHeight2 = m_dLocalHeight;
    if (m_dLocalDistance != 0.0) {
        def.dEasting2 += m_dLocalDistance * std::sin(m_dLocalAzimuth);
        def.dNorthing2 += m_dLocalDistance * std::cos(m_dLocalAzimuth);
    }
    def.dDistance = m_dLocalDistance;
    def.dAzimuth = m_dLocalAzimuth;
    def.dRotation = m_dRotation;
    def.dScaleEasting = m_dScaleEasting;
    def.dScaleNorthing = m_dScaleNorthing;
    def.dScaleHeight = m_dScaleHeight;
    return def;
}

sLocalGridDefinition CLocalGrid::GetGlobalDefinition() const
{
    sLocalGridDefinition def{};
    def.dEasting1 = def.dEasting2 = m_dGlobalEasting;
    def.dNorthing1 = def.dNorthing2 = m_dGlobalNorthing;
    def.dHeight1 = def.dHeight2 = m_dGlobalHeight;
    if (m_dGlobalDistance != 0.0) {
        def.dEasting2 += m_dGlobalDistance * std::sin(m_dGlobalAzimuth);
        def.dNorthing2 += m_dGlobalDistance * std::cos(m_dGlobalAzimuth);
    }
    def.dDistance = m_dGlobalDistance;
    def.dAzimuth = m_dGlobalAzimuth;
    def.dRotation = m_dGlobalRotation;
    def.dScaleEasting = def.dScaleNorthing = def.dScaleHeight = 1.0;
    return def;
}

void CLocalGrid::Initialize()
{
    if (m_dScaleEasting == 0.0)
        m_dScaleEasting = 1.0;
    if (m_dScaleNorthing == 0.0)
        m_dScaleNorthing = 1.0;
    if (m_dScaleHeight == 0.0)
        m_dScaleHeight = 1.0;
    m_dInvScaleEasting = 1.0 / m_dScaleEasting;
    m_dInvScaleNorthing = 1.0 / m_dScaleNorthing;
    m_dInvScaleHeight = 1.0 / m_dScaleHeight;
    m_dSinRotation = std::sin(m_dRotation);
    m_dCosRotation = std::cos(m_dRotation);
    m_dMeanScale = std::sqrt((m_dScaleEasting * m_dScaleEasting + m_dScaleNorthing * m_dScaleNorthing) / 2);
}

void CLocalGrid::GlobalToLocal(double& easting, double& northing, double& height) const
{
    const double dE = easting - m_dGlobalEasting;
    const double dN = northing - m_dGlobalNorthing;
    const double dH = height - m_dGlobalHeight;
    northing = m_dLocalNorthing + m_dScaleNorthing * (m_dSinRotation * dE + m_dCosRotation * dN);
    easting = m_dLocalEasting + m_dScaleEasting * (m_dCosRotation * dE - m_dSinRotation * dN);
    height = m_dLocalHeight + m_dScaleHeight * dH;
}

void CLocalGrid::LocalToGlobal(double& easting, double& northing, double& height) const
{
    const double dE = (easting - m_dLocalEasting) * m_dInvScaleEasting;
    const double dN = (northing - m_dLocalNorthing) * m_dInvScaleNorthing;
    const double dH = (height - m_dLocalHeight) * m_dInvScaleHeight;
    northing = m_dGlobalNorthing + m_dCosRotation * dN - m_dSinRotation * dE;
    easting = m_dGlobalEasting + m_dSinRotation * dN + m_dCosRotation * dE;
    height = m_dGlobalHeight + dH;
}

LPCSTR CLocalGrid::GetName() const
{
    switch (m_nMode) {
    case 1:
        return "Local Grid (Point and Azimuth)";
    case 2:
        return "Local Grid (Two Common Points)";
    default:
        return "N/A";
    }
}

int CLocalGrid::IsConformal() const
{
    return m_pInner ? m_pInner->IsConformal() : 0;
}

int CLocalGrid::IsLocalGrid() const
{
    return 1;
}

CGridCoord& CLocalGrid::GeographicToGrid(const CGeographicCoord& geographic, CGridCoord& grid) const
{
    if (!m_pInner) {
        grid.m_dNorthing = grid.m_dEasting = grid.m_dHeight = 0.0;
        grid.SetProjection(const_cast<CLocalGrid*>(this));
        return grid;
    }
    m_pInner->GeographicToGrid(geographic, grid);
    return GridToLocal(grid);
}

CGeographicCoord& CLocalGrid::GridToGeographic(const CGridCoord& grid, CGeographicCoord& geographic) const
{
    if (!m_pInner) {
        geographic.m_dLatitude = geographic.m_dLongitude = geographic.m_dHeight = 0.0;
        return geographic;
    }
    CGridCoord global(grid);
    LocalToGrid(global);
    return m_pInner->GridToGeographic(global, geographic);
}

CGridCoord& CLocalGrid::GridToLocal(CGridCoord& grid) const
{
    GlobalToLocal(grid.m_dEasting, grid.m_dNorthing, grid.m_dHeight);
    grid.SetProjection(const_cast<CLocalGrid*>(this));
    return grid;
}

CGridCoord& CLocalGrid::LocalToGrid(CGridCoord& grid) const
{
    LocalToGlobal(grid.m_dEasting, grid.m_dNorthing, grid.m_dHeight);
    grid.SetProjection(m_pInner ? m_pInner.get() : const_cast<CLocalGrid*>(this));
    return grid;
}

double CLocalGrid::GetConvergence(const CGeographicCoord& geographic) const
{
    return m_pInner ? m_pInner->GetConvergence(geographic) + m_dRotation : m_dRotation;
}

int CLocalGrid::ComputeLineValues(int mask, const CGridCoord& p1, const CGridCoord& p2, double* lineScale,
                                  double* crossScale, double* convergence1, double* arcToChord1,
                                  double* convergence2, double* arcToChord2) const
{
    if (!m_pInner) {
        *lineScale = *crossScale = m_dMeanScale;
        *convergence1 = *convergence2 = m_dRotation;
        *arcToChord1 = *arcToChord2 = 0.0;
        return 0;
    }
    const int done = m_pInner->ComputeLineValues(mask, p1, p2, lineScale, crossScale, convergence1, arcToChord1,
                                                 convergence2, arcToChord2);
    *lineScale *= m_dMeanScale;
    *crossScale *= m_dMeanScale;
    *convergence1 += m_dRotation;
    *convergence2 += m_dRotation;
    return done;
}

double CLocalGrid::GetLineScaleFactor(const CGridCoord& p1, const CGridCoord& p2) const
{
    return m_pInner ? m_pInner->GetLineScaleFactor(p1, p2) * m_dMeanScale : m_dMeanScale;
}

double CLocalGrid::GetPointScaleFactor(const CGeographicCoord& geographic) const
{
    return m_pInner ? m_pInner->GetPointScaleFactor(geographic) * m_dMeanScale : m_dMeanScale;
}

void CLocalGrid::Dump(std::ostream& os) const
{
    if (m_pInner)
        m_pInner->Dump(os);
    char text[24];
    os << "Local Grid:            " << GetName() << "\n";
    os << "Local Easting:        " << m_dLocalEasting << "\n";
    os << "Local Northing:       " << m_dLocalNorthing << "\n";
    os << "Local height:         " << m_dLocalHeight << "\n";
    os << "Global Easting:       " << m_dGlobalEasting << "\n";
    os << "Global Northing:      " << m_dGlobalNorthing << "\n";
    os << "Global height:        " << m_dGlobalHeight << "\n";
    os << "Scale Easting:        " << m_dScaleEasting << "\n";
    os << "Scale Northing:       " << m_dScaleNorthing << "\n";
    os << "Scale height:         " << m_dScaleHeight << "\n";
    os << "Rotation angle:       " << FormatDms(4, m_dRotation, text, sizeof text) << "\n";
}
