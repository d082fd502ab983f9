// The output layout of a regular grid (rows x columns of cells) reprojected
// into another CRS: its bounds in the target CRS, one uniform cell size and
// the number of output rows and columns, found by moving the grid's corners,
// its central cell and walks along its edges through the transform between
// the two CRSs. Each stage writes a trace line to the standard error stream.
// A polar grid going to a geographic CRS gets a fixed global layout.
//
// The CRSs and the transform come through GridCrsServices: the facts of a
// CRS given as WKT (the transform manager's handle of it) and the transform
// between two of them; the process-wide transform manager serves unless the
// caller gives other services. Points the transform cannot move are left out.
#pragma once

#include "geo2/operations/coordinate_kind.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2 {

namespace predefined {
struct guarded_registry;
}

// A grid's extent in its CRS: x and y of the centres of the outermost cells.
// An empty range is written as minimum DBL_MAX and maximum -DBL_MAX.
struct GridExtent {
    double x_min = 0.0;
    double x_max = 0.0;
    double y_min = 0.0;
    double y_max = 0.0;
    double z_min = 0.0;
    double z_max = 0.0;
    std::string wkt;
};

// What the layout reads of a CRS.
struct GridCrsFacts {
    bool valid = false;
    bool geographic = false;
    bool projected = false;
    bool engineering = false;
    bool compound = false;
    // A projection whose name says it is polar.
    bool polar = false;
    // The EPSG identification: its base geographic code (0 without one).
    bool identified = false;
    int64_t base_geographic_code = 0;
};

// Moves points between two CRSs; x longitude and y latitude in degrees for
// geographic ones.
class GridPointTransform {
public:
    virtual ~GridPointTransform() = default;
    // The points in place; one status per point, 0 for a moved point.
    virtual void TransformPoints(std::vector<vertex3>& points, std::vector<int>& status) = 0;
};

class GridCrsServices {
public:
    virtual ~GridCrsServices() = default;
    virtual GridCrsFacts Describe(const std::string& wkt) = 0;
    // The transform from the first CRS to the second (option 0); null when
    // there is none.
    virtual std::shared_ptr<GridPointTransform> GetTransform(const std::string& source_wkt,
                                                             const std::string& target_wkt) = 0;
};

// The services over the process-wide transform manager: a CRS is the handle
// CrsHandleFromWkt gives its text, the transform the manager's GetTransform
// between two handles (option 0), and points move one by one through
// TransformPoints, a point whose status is not 0 counting as not moved.
class TransformManagerGridCrsServices : public GridCrsServices {
public:
    GridCrsFacts Describe(const std::string& wkt) override;
    std::shared_ptr<GridPointTransform> GetTransform(const std::string& source_wkt,
                                                     const std::string& target_wkt) override;
};

// target.wkt names the target CRS, source.wkt the grid's. True when a layout
// was produced: target's extent (z 0), the output rows, columns and cell size.
// False, with nothing written, for rows or columns below 2; false when there
// is no transform or no point of the grid's edges moved.
bool ComputeReprojectedGridBounds(GridCrsServices& services, GridExtent& target, const GridExtent& source,
                                  int rows, int cols, int& out_rows, int& out_cols, double& out_cell);

// The global layout of a polar grid in a geographic target: longitudes -180
// to 180, latitudes from the lowest moved corner to the pole, the source's
// heights. False when a CRS is not valid, the source is not polar, the target
// not geographic, there is no transform or no corner moved.
bool PolarGridBounds(GridCrsServices& services, GridExtent& target, const GridExtent& source);

// The two over TransformManagerGridCrsServices.
bool ComputeReprojectedGridBounds(GridExtent& target, const GridExtent& source, int rows, int cols, int& out_rows,
                                  int& out_cols, double& out_cell);
bool PolarGridBounds(GridExtent& target, const GridExtent& source);

// The EPSG code of the UTM zone under a point (longitude, latitude in
// degrees) on the CRS's base geographic CRS, asked again on 4326 when the
// registry knows none on it; for a projected CRS the zone of the point on its
// base. 0 for an invalid, engineering, compound or unidentified CRS.
int64_t UtmEpsgCodeAt(const GridCrsFacts& crs, const predefined::guarded_registry& registry, double longitude,
                      double latitude);

} // namespace Hvl::geo2
