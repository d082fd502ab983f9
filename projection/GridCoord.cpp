// The grid value and the operations of the value types that go through
// the projection interface.
#include <ostream>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/Projection.h"

namespace {
std::shared_ptr<CProjection>& DefaultProjectionSlot()
{
    static std::shared_ptr<CProjection> slot;
    return slot;
}
} // namespace

CGridCoord::CGridCoord() : m_pProjection(GetDefaultProjection()) {}

CGridCoord::CGridCoord(CDatumEllipsoid* datum) : CCoord(datum), m_pProjection(GetDefaultProjection()) {}

CGridCoord::CGridCoord(CProjection* projection) : m_pProjection(projection) {}

CGridCoord::CGridCoord(double easting, double northing, double height)
    : m_dNorthing(northing), m_dEasting(easting), m_dHeight(height), m_pProjection(GetDefaultProjection())
{
}

CGridCoord& CGridCoord::operator=(const CGridCoord& other)
{
    if (this != &other) {
        CCoord::operator=(other);
        m_dNorthing = other.m_dNorthing;
        m_dEasting = other.m_dEasting;
        m_dHeight = other.m_dHeight;
        m_pProjection = other.m_pProjection;
    }
    return *this;
}

CGridCoord::CGridCoord(const CGeographicCoord& geographic) : CGridCoord()
{
    *this = geographic;
}

CGridCoord& CGridCoord::operator=(const CGeographicCoord& geographic)
{
    CopyName(geographic);
    m_dHeight = geographic.m_dHeight;
    if (m_pProjection)
        m_pProjection->GeographicToGrid(geographic, *this);
    SetDatum(geographic.GetDatum());
    return *this;
}

void CGridCoord::ApplyCorrectionGrid(BOOL forward)
{
    if (m_pProjection)
        m_pProjection->ApplyCorrectionGrid(*this, forward);
}

bool CGridCoord::SetDefaultProjection(std::shared_ptr<CProjection> projection)
{
    DefaultProjectionSlot() = std::move(projection);
    return true;
}

bool CGridCoord::SetDefaultProjectionIfNone(std::shared_ptr<CProjection> projection)
{
    if (DefaultProjectionSlot())
        return false;
    DefaultProjectionSlot() = std::move(projection);
    return true;
}

void CGridCoord::ClearDefaultProjection()
{
    DefaultProjectionSlot().reset();
}

CProjection* CGridCoord::GetDefaultProjection()
{
    return DefaultProjectionSlot().get();
}

std::shared_ptr<CProjection> CGridCoord::GetDefaultProjectionShared()
{
    return DefaultProjectionSlot();
}

CGeographicCoord::CGeographicCoord(const CGridCoord& grid) : CCoord(grid.GetDatum())
{
    *this = grid;
}

CGeographicCoord& CGeographicCoord::operator=(const CGridCoord& grid)
{
    CopyName(grid);
    if (CProjection* projection = grid.GetProjection())
        projection->GridToGeographic(grid, *this);
    SetDatum(grid.GetDatum());
    return *this;
}

void SetGridValues(CGridCoord& grid, double easting, double northing, double height, CProjection* projection)
{
    grid.m_dNorthing = northing;
    grid.m_dEasting = easting;
    grid.m_dHeight = height;
    grid.m_pProjection = projection;
}

std::ostream& operator<<(std::ostream& os, const CGridCoord& value)
{
    os.setf(std::ios::fixed, std::ios::floatfield);
    os.precision(4);
    const CProjection* projection = value.GetProjection();
    const char* projectionName = projection && projection->GetName() ? projection->GetName() : "";
    os << static_cast<const CCoord&>(value);
    return os << "\n"
              << "Projection: " << projectionName << "\n"
              << "Northing:   " << value.m_dNorthing << "\n"
              << "Easting:    " << value.m_dEasting << "\n"
              << "Height:     " << value.m_dHeight << "\n";
}
