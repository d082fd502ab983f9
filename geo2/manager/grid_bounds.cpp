/*
 * Works out the bounds, cell size and row and column counts a grid needs once it is moved to
 * another coordinate system, and looks up a UTM code for a position. The bounds functions see
 * coordinate systems only through a services object, which describes a WKT text and hands out a
 * point transform; the shorter overloads plug in the one backed by the process-wide transform
 * manager. The target's WKT must be filled in before the call, since it selects the transform, and
 * only the target's ranges are written. A polar source with a geographic target takes a path of
 * its own with a fixed cell size; other pairs are sampled point by point along the grid's edges.
 */
#include "geo2/manager/grid_bounds.h"

#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace Hvl::geo2 {

namespace {

// The running extent of the moved points.
struct running_extent {
    // The limits start inverted, so the first point taken sets both ends of each axis.
    double x_min = DBL_MAX;
    double x_max = -DBL_MAX;
    double y_min = DBL_MAX;
    double y_max = -DBL_MAX;
    bool any = false;

    // The running limit stands first in each min and max, so a NaN coordinate leaves that limit as
    // it was.
    void take(const vertex3& p)
    {
        x_min = std::min(x_min, p.x);
        x_max = std::max(x_max, p.x);
        y_min = std::min(y_min, p.y);
        y_max = std::max(y_max, p.y);
        any = true;
    }
};

// Moves the points; with wrap, each moved x below 0 gets 360 added. Answers
// which points moved.
std::vector<bool> move_points(GridPointTransform& transform, std::vector<vertex3>& points, bool wrap)
{
    // Entries start at -1, so a point whose status the transform leaves untouched counts as not
    // moved. Only status 0 means moved, and callers must check the flag before they use a point.
    std::vector<int> status(points.size(), -1);
    transform.TransformPoints(points, status);
    std::vector<bool> moved(points.size(), false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        moved[i] = i < status.size() && status[i] == 0;
        if (wrap && points[i].x < 0.0)
            points[i].x += 360.0;
    }
    return moved;
}

// An inverted pair is stored as the empty range DBL_MAX to -DBL_MAX, the same state a fresh
// running extent has; equal ends are kept as a range of zero width.
void set_range(double& lo, double& hi, double from, double to)
{
    if (to < from) {
        lo = DBL_MAX;
        hi = -DBL_MAX;
    } else {
        lo = from;
        hi = to;
    }
}

// A transform of the process-wide manager, which keeps it for the life of
// the process.
class manager_point_transform : public GridPointTransform {
public:
    explicit manager_point_transform(CrsTransform* transform) : transform_(transform) {}
    void TransformPoints(std::vector<vertex3>& points, std::vector<int>& status) override
    {
        // Points go through one at a time, so each gets its own status and one refused point does
        // not spoil the others. A refused point keeps its source coordinates, and z is never
        // passed on.
        status.assign(points.size(), 3);
        for (std::size_t i = 0; i < points.size(); ++i) {
            double x = points[i].x;
            double y = points[i].y;
            transform_->TransformPoints(1, &x, &y);
            status[i] = transform_->Status();
            if (status[i] == 0) {
                points[i].x = x;
                points[i].y = y;
            }
        }
    }

private:
    // Not owned: destroying the wrapper leaves the transform alone.
    CrsTransform* transform_;
};

} // namespace

GridCrsFacts TransformManagerGridCrsServices::Describe(const std::string& wkt)
{
    const CrsHandle crs = CrsHandleFromWkt(wkt);
    GridCrsFacts f;
    f.valid = crs.IsValid();
    if (!f.valid)
        return f;
    f.geographic = crs.IsGeographic();
    f.projected = crs.IsProjected();
    f.engineering = crs.IsEngineering();
    f.compound = crs.IsCompound();
    f.polar = crs.IsPolar();
    // The base geographic code is filled in only along with the identified flag, so readers test
    // that flag first.
    if (const epsg_crs_codes* codes = crs.Identification(); codes && codes->valid) {
        f.identified = true;
        f.base_geographic_code = codes->geographic;
    }
    return f;
}

std::shared_ptr<GridPointTransform> TransformManagerGridCrsServices::GetTransform(const std::string& source_wkt,
                                                                                  const std::string& target_wkt)
{
    const CrsHandle source = CrsHandleFromWkt(source_wkt);
    const CrsHandle target = CrsHandleFromWkt(target_wkt);
    CrsTransform* transform = TransformManager::Instance().GetTransform(source, target, 0);
    if (!transform)
        return nullptr;
    return std::make_shared<manager_point_transform>(transform);
}

bool ComputeReprojectedGridBounds(GridExtent& target, const GridExtent& source, int rows, int cols, int& out_rows,
                                  int& out_cols, double& out_cell)
{
    TransformManagerGridCrsServices services;
    return ComputeReprojectedGridBounds(services, target, source, rows, cols, out_rows, out_cols, out_cell);
}

bool PolarGridBounds(GridExtent& target, const GridExtent& source)
{
    TransformManagerGridCrsServices services;
    return PolarGridBounds(services, target, source);
}

// Bounds of a polar grid in latitude and longitude. The corners only give the latitude nearest the
// equator; the other limit is the pole itself, and longitude spans the full circle, because corner
// longitudes say nothing useful about a grid around a pole. Corners at latitudes 60, 62, 61 and 63
// give 60 to 90. Fails unless the source is polar, the target geographic and at least one corner
// moves.
bool PolarGridBounds(GridCrsServices& services, GridExtent& target, const GridExtent& source)
{
    const GridCrsFacts from = services.Describe(source.wkt);
    const GridCrsFacts to = services.Describe(target.wkt);
    if (!from.valid || !to.valid || !from.polar || !to.geographic)
        return false;
    const std::shared_ptr<GridPointTransform> transform = services.GetTransform(source.wkt, target.wkt);
    if (!transform)
        return false;
    std::vector<vertex3> corners = {{source.x_min, source.y_min, 0.0},
                                    {source.x_min, source.y_max, 0.0},
                                    {source.x_max, source.y_min, 0.0},
                                    {source.x_max, source.y_max, 0.0}};
    const std::vector<bool> moved = move_points(*transform, corners, false);
    const vertex3* first = nullptr;
    double lowest = DBL_MAX;
    double highest = -DBL_MAX;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        if (!moved[i])
            continue;
        if (!first)
            first = &corners[i];
        lowest = std::min(lowest, corners[i].y);
        highest = std::max(highest, corners[i].y);
    }
    if (!first)
        return false;
    // The first corner that moved decides the hemisphere for the whole grid.
    if (first->y >= 0.0)
        set_range(target.y_min, target.y_max, std::min(lowest, 9999.0), 90.0);
    else
        set_range(target.y_min, target.y_max, -90.0, std::max(highest, -9999.0));
    set_range(target.x_min, target.x_max, -180.0, 180.0);
    set_range(target.z_min, target.z_max, source.z_min, source.z_max);
    return true;
}

bool ComputeReprojectedGridBounds(GridCrsServices& services, GridExtent& target, const GridExtent& source,
                                  int rows, int cols, int& out_rows, int& out_cols, double& out_cell)
{
    // Two rows and two columns are the least that define a spacing, as the divisions by rows - 1
    // and cols - 1 below need.
    if (rows < 2 || cols < 2)
        return false;
    const GridCrsFacts from = services.Describe(source.wkt);
    const GridCrsFacts to = services.Describe(target.wkt);
    if (from.polar && to.geographic) {
        if (!PolarGridBounds(services, target, source))
            return false;
        // Eight cells to the degree: 360 degrees of longitude make 2880 columns, and latitudes 60
        // to 90 make 240 rows.
        out_cols = 2880;
        out_cell = 0.125;
        out_rows = static_cast<int>((target.y_max - target.y_min) * 8.0);
        return true;
    }
    const std::shared_ptr<GridPointTransform> transform = services.GetTransform(source.wkt, target.wkt);
    if (!transform)
        return false;
    const GridExtent s = source;

    // If the lower right corner lands at a smaller longitude than the lower left one, the grid
    // crosses the 180 degree meridian. Corners at 170 and -170 then become 170 and 190, which
    // keeps the extent 20 degrees wide instead of 340; the resulting bounds can therefore exceed
    // 180.
    bool wrap = false;
    if (to.geographic) {
        std::vector<vertex3> lower = {{s.x_min, s.y_min, 0.0}, {s.x_max, s.y_min, 0.0}};
        const std::vector<bool> moved = move_points(*transform, lower, false);
        wrap = moved[0] && moved[1] && lower[1].x < lower[0].x;
    }

    // The source bounds run between cell centres, so there is one step fewer than there are cells:
    // 0 to 100 over 11 columns gives 10.
    const double dx = (s.x_max - s.x_min) / (cols - 1);
    const double dy = (s.y_max - s.y_min) / (rows - 1);
    std::fprintf(stderr, "RBP: inCellSize x,y = [%lf, %lf]\n", dx, dy);

    // The integer division picks a cell centre near the middle of the grid. That point and its
    // diagonal neighbour are moved to measure how large one cell becomes there.
    const double x0 = (cols / 2) * dx + s.x_min;
    const double y0 = (rows / 2) * dy + s.y_min;
    std::vector<vertex3> centre = {{x0, y0, 0.0}, {x0 + dx, y0 + dy, 0.0}};
    const std::vector<bool> centre_moved = move_points(*transform, centre, wrap);
    if (!centre_moved[0] || !centre_moved[1])
        return false;
    const double cell_x = std::fabs(centre[1].x - centre[0].x);
    const double cell_y = std::fabs(centre[1].y - centre[0].y);
    // The output cells are square, with the mean of the two moved spacings as their side: 0.9 and
    // 1.1 give 1.0.
    const double c = (cell_x + cell_y) / 2.0;
    std::fprintf(stderr, "RBP: initial outCellSize x,y = [%lf, %lf]\n", cell_x, cell_y);
    std::fprintf(stderr, "RBP: final uniform outCellSize x,y = [%lf, %lf]\n", c, c);
    // Set before the later checks, so a call that returns false may already have changed the cell
    // size.
    out_cell = c;

    std::fprintf(stderr, "RBP: center-center bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n", s.x_min,
                 s.x_max, s.y_min, s.y_max);
    // Half a cell is added on each side to reach the outer cell edges: 0 to 100 with step 10
    // becomes -5 to 105.
    const double ex0 = s.x_min - dx / 2.0;
    const double ex1 = s.x_max + dx / 2.0;
    const double ey0 = s.y_min - dy / 2.0;
    const double ey1 = s.y_max + dy / 2.0;
    std::fprintf(stderr, "RBP: edge-to-edge bounds  xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n", ex0, ex1,
                 ey0, ey1);

    running_extent extent;
    std::vector<vertex3> corners = {{ex0, ey0, 0.0}, {ex1, ey1, 0.0}};
    const std::vector<bool> corner_moved = move_points(*transform, corners, wrap);
    std::fprintf(stderr, "RBP: edge-to-edge projected bounds  xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
                 corners[0].x, corners[1].x, corners[0].y, corners[1].y);
    std::fprintf(stderr, "1st Corner -> {%lf, %lf}\n", corners[0].x, corners[0].y);
    if (corner_moved[0])
        extent.take(corners[0]);
    std::fprintf(stderr, "RBP: edge-to-edge bounds for computation xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
                 extent.x_min, extent.x_max, extent.y_min, extent.y_max);

    // The walks take rows + 2 and cols + 2 steps from the lower edges, one
    // cell past the far edges: the layout then covers the whole grid.
    std::vector<vertex3> walk;
    walk.reserve(2 * static_cast<std::size_t>(std::max(rows, cols) + 2));
    // The whole outline is walked because a straight edge may bulge after the move, beyond its
    // corners. With 11 rows, step 10 and a lower edge at -5, step 11 reaches the far edge at 105
    // and step 12 lies at 115.
    for (int i = 0; i <= rows + 1; ++i) {
        const double y = ey0 + i * dy;
        walk.push_back({ex0, y, 0.0});
        walk.push_back({ex1, y, 0.0});
    }
    for (int j = 0; j <= cols + 1; ++j) {
        const double x = ex0 + j * dx;
        walk.push_back({x, ey0, 0.0});
        walk.push_back({x, ey1, 0.0});
    }
    const std::vector<bool> walk_moved = move_points(*transform, walk, wrap);
    for (std::size_t i = 0; i < walk.size(); ++i)
        if (walk_moved[i])
            extent.take(walk[i]);
    std::fprintf(stderr,
                 "RBP: edge-to-edge projected bounds after edge walk xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
                 extent.x_min, extent.x_max, extent.y_min, extent.y_max);
    // Points that fail to move are simply left out; the call gives up only when none of them
    // moved.
    if (!extent.any)
        return false;

    // Back from outer edges to cell centres, now by half an output cell.
    const double xmin = extent.x_min + c / 2.0;
    const double xmax = extent.x_max - c / 2.0;
    const double ymin = extent.y_min + c / 2.0;
    const double ymax = extent.y_max - c / 2.0;
    std::fprintf(stderr, "RBP: center-to-center projected bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n",
                 xmin, xmax, ymin, ymax);
    std::fprintf(stderr, "RBP: outputUniformCellSize = {%lff}\n", c);

    // The cast drops a partial cell and the 1 counts the starting centre: a span of 10.7 with cell
    // 1 gives 11 columns. The far bound is then recomputed as 10, so that bounds, counts and cell
    // size agree exactly.
    out_cols = static_cast<int>((xmax - xmin) / c) + 1;
    out_rows = static_cast<int>((ymax - ymin) / c) + 1;
    const double final_x_max = (out_cols - 1) * c + xmin;
    const double final_y_max = static_cast<int>((ymax - ymin) / c) * c + ymin;
    std::fprintf(stderr,
                 "RBP: final center-to-center projected bounds xmin, xmax, ymin, ymax = {%lf, %lf, %lf, %lf}\n", xmin,
                 final_x_max, ymin, final_y_max);
    std::fprintf(stderr, "Final Surf Dims r,c = {%d, %d}, original surf dims = {%d, %d}\n", out_rows, out_cols, rows,
                 cols);

    set_range(target.x_min, target.x_max, xmin, final_x_max);
    set_range(target.y_min, target.y_max, ymin, final_y_max);
    // Only x and y are transformed, so the height range is reset instead of being carried over
    // from the source.
    target.z_min = 0.0;
    target.z_max = 0.0;
    return true;
}

// Looks up the UTM system for the position's zone, first on the grid's own base geographic system
// and then on 4326. The answer is 0 when neither lookup finds one, when there is no registry, or
// when the system is invalid, engineering, compound, unidentified, or neither geographic nor
// projected.
int64_t UtmEpsgCodeAt(const GridCrsFacts& crs, const predefined::guarded_registry& registry, double longitude,
                      double latitude)
{
    if (!crs.valid || crs.engineering || crs.compound || !crs.identified || !registry)
        return 0;
    if (!crs.geographic && !crs.projected)
        return 0;
    const std::string zone = TransformManager::UtmZoneText(longitude, latitude);
    // The registry is shared, so its mutex is held across both lookups.
    const std::lock_guard<std::recursive_mutex> lock(*registry.mutex);
    int64_t code = registry.registry->utm_crs_code_by_name(zone, crs.base_geographic_code, "UTM", "");
    if (code == 0)
        code = registry.registry->utm_crs_code_by_name(zone, 4326, "UTM", "");
    return code;
}

} // namespace Hvl::geo2
