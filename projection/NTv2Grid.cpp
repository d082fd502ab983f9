#include "projection/NTv2Grid.h"

#include "geo2/grids/grid_shift_operations.h"
#include "geo2/grids/grid_shifts.h"
#include "geo2/grids/ntv2_loader.h"
#include "geo2/grids/shift.h"
#include "geo2/objects/ellipsoid.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ShiftFiles.h"

#include <cmath>
#include <string>

namespace
{

constexpr double kNTv2InverseTolerance = 1.6e-10; // radians
// The forward shift is a contraction on real grids and settles in a few
// steps; a point that does not settle must not hang the caller.
constexpr int kMaxInverseSteps = 20;
constexpr double kEllipsoidTolerance = 0.001; // metres

Hvl::geo2::ellipsoid EllipsoidOf(const CDatumEllipsoid& datum)
{
    return Hvl::geo2::ellipsoid::from_semi_axes(datum.m_dSemiMajorAxis * datum.m_dUnitFactor,
                                                 datum.m_dSemiMinorAxis * datum.m_dUnitFactor);
}

} // namespace

CNTv2Grid::CNTv2Grid(const CString& fileName)
{
    try {
        // A loader already registered under "ntv2" is kept.
        Hvl::geo2::ntv2_loader().register_loader();
        m_pShift = std::make_unique<Hvl::geo2::shift_ntv2>();
        m_pShift->set_file(std::string(GetNTv2Path(fileName)));
        std::unique_ptr<Hvl::geo2::operation> operation = m_pShift->create_operation();
        auto* position = dynamic_cast<Hvl::geo2::grid_position_operation*>(operation.get());
        if (!position || !position->root_position_shift(0)) {
            Reset();
            return;
        }
        operation.release();
        m_pOperation.reset(position);
        m_nKind = 12;
    } catch (...) {
        // A missing or unreadable file: the grid stays unusable.
        Reset();
    }
}

CNTv2Grid::~CNTv2Grid() = default;

void CNTv2Grid::Reset()
{
    m_nKind = -1;
    m_pOperation.reset();
    m_pShift.reset();
}

bool CNTv2Grid::Forward(double& latitude, double& longitude) const
{
    if (m_nKind < 0)
        return false;
    try {
        const Hvl::geo2::vertex3 point(longitude, latitude, 0.0);
        // covers selects the sub-grid and loads its values; the cell
        // answers unloaded values without error otherwise.
        if (!m_pOperation->covers(point))
            return false;
        Hvl::geo2::grid_position_shift* cell = m_pOperation->position_shift_at(point);
        if (!cell || !cell->contains(point))
            return false;
        Hvl::geo2::vertex3 prepared = point;
        if (!cell->prepare(prepared))
            return false;
        const Hvl::geo2::vertex3 shifted = cell->apply(prepared);
        // A longitude wrapped into the grid's turn is given back in the caller's.
        const double lon = shifted.x + (point.x - prepared.x);
        const double lat = shifted.y + (point.y - prepared.y);
        if (!std::isfinite(lon) || !std::isfinite(lat))
            return false;
        longitude = lon;
        latitude = lat;
        return true;
    } catch (...) {
        return false;
    }
}

bool CNTv2Grid::Inverse(double& latitude, double& longitude) const
{
    if (m_nKind < 0)
        return false;
    double estimateLat = latitude;
    double estimateLon = longitude;
    for (int step = 0; step < kMaxInverseSteps; ++step) {
        double lat = estimateLat;
        double lon = estimateLon;
        if (!Forward(lat, lon))
            return false;
        const double dLat = lat - latitude;
        const double dLon = lon - longitude;
        if (std::fabs(dLat) < kNTv2InverseTolerance && std::fabs(dLon) < kNTv2InverseTolerance) {
            latitude = estimateLat;
            longitude = estimateLon;
            return true;
        }
        estimateLat -= dLat;
        estimateLon -= dLon;
    }
    return false;
}

bool CNTv2Grid::MatchesSourceEllipsoid(const CDatumEllipsoid& datum) const
{
    return m_pOperation && m_pOperation->matches_source_ellipsoid(EllipsoidOf(datum), kEllipsoidTolerance);
}

bool CNTv2Grid::MatchesTargetEllipsoid(const CDatumEllipsoid& datum) const
{
    return m_pOperation && m_pOperation->matches_target_ellipsoid(EllipsoidOf(datum), kEllipsoidTolerance);
}
