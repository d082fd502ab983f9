/*
 * Builds a uniform grid over a box in plan and finds which triangles may lie at a point. The
 * constructor checks the cell size, then lists each triangle in the cells that its corners'
 * bounding box covers; cell_at later maps a point to one cell and copies that cell's list. Both
 * use clamped_cell, so a point of the box that lies in a triangle lands in a cell listing it. The
 * lists do not follow later changes to the mesh.
 */
#include "cad/triangle_mesh.h"

#include <algorithm>
#include <cmath>

namespace Hvl {

namespace {

bool usable_stride(double stride) { return std::isfinite(stride) && stride > 0.0; }

} // namespace

spatial_grid::spatial_grid(const mesh_type& mesh_, const bounding_box& box, unsigned divisions_x, unsigned divisions_y)
    : origin(box.min_x, box.min_y), bounds(box), mesh(&mesh_)
{
    // No divisions would give an infinite stride and an empty box a zero one: both make
    // every cell look-up meaningless.
    if (divisions_x == 0 || divisions_y == 0)
        throw std::invalid_argument("spatial_grid: illegal stride");
    stride = vertex<double>((box.max_x - box.min_x) / divisions_x, (box.max_y - box.min_y) / divisions_y);
    if (!usable_stride(stride.x) || !usable_stride(stride.y))
        throw std::invalid_argument("spatial_grid: illegal stride");

    // The extra column takes the maximum edge: a box from 0 to 10 with 4 divisions has stride 2.5,
    // and x = 10 gives cell 4, the fifth column.
    columns = divisions_x + 1;
    const std::uint32_t row_count = divisions_y + 1;
    assign(std::size_t(columns) * row_count, cell_list{});

    for (std::size_t t = 0; t < mesh_.triangles.size(); ++t) {
        const auto corners = mesh_.triangle_vertices(t);
        double lo_x = corners[0].x, hi_x = corners[0].x, lo_y = corners[0].y, hi_y = corners[0].y;
        for (const auto& c : corners) {
            lo_x = std::min(lo_x, c.x);
            hi_x = std::max(hi_x, c.x);
            lo_y = std::min(lo_y, c.y);
            hi_y = std::max(hi_y, c.y);
        }
        // Corners outside the box clamp to the border cells, so a triangle wholly outside is still
        // listed there.
        const std::uint32_t c0 = clamped_cell(lo_x - origin.x, stride.x, columns - 1);
        const std::uint32_t c1 = clamped_cell(hi_x - origin.x, stride.x, columns - 1);
        const std::uint32_t r0 = clamped_cell(lo_y - origin.y, stride.y, row_count - 1);
        const std::uint32_t r1 = clamped_cell(hi_y - origin.y, stride.y, row_count - 1);
        for (std::uint32_t r = std::min(r0, r1); r <= std::max(r0, r1); ++r)
            for (std::uint32_t c = std::min(c0, c1); c <= std::max(c0, c1); ++c)
                (*this)[std::size_t(r) * columns + c].push_back(static_cast<unsigned>(t));
    }
}

spatial_grid::~spatial_grid() = default;

std::uint32_t spatial_grid::rows() const { return columns == 0 ? 0 : static_cast<std::uint32_t>(size() / columns); }

std::uint32_t spatial_grid::clamped_cell(double offset, double step, std::uint32_t last)
{
    // Clamp in floating point first: a far-away or NaN corner must not overflow the cast.
    const double cell = std::floor(offset / step);
    // The negated comparison sends NaN to cell 0 along with zero and negative offsets.
    if (!(cell > 0.0))
        return 0;
    if (cell >= double(last))
        return last;
    return static_cast<std::uint32_t>(cell);
}

spatial_grid::cell_list spatial_grid::cell_at(const vertex<double>& point) const
{
    // Negated so that a NaN coordinate fails the test and returns an empty list. Both edges count
    // as inside.
    if (!(point.x >= bounds.min_x && point.x <= bounds.max_x && point.y >= bounds.min_y && point.y <= bounds.max_y))
        return {};
    const std::uint32_t c = clamped_cell(point.x - origin.x, stride.x, columns - 1);
    const std::uint32_t r = clamped_cell(point.y - origin.y, stride.y, rows() - 1);
    return (*this)[std::size_t(r) * columns + c];
}

} // namespace Hvl
