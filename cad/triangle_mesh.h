#pragma once
// Triangle meshes, the point-in-triangle test and a uniform grid of triangle lists.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "cad/vertex.h"

namespace Hvl {

// Axis-aligned box in plan.
struct bounding_box {
    double min_x = 0.0;
    double min_y = 0.0;
    double max_x = 0.0;
    double max_y = 0.0;
};

namespace cg {

// Points and triangles as index triples into the points.
template <class Vertex, class Index>
class triangle_mesh {
public:
    using vertex_type = Vertex;
    using index_type = Index;
    using triangle = std::array<Index, 3>;

    std::vector<Vertex> points;
    std::vector<triangle> triangles;

    // The three corners of triangle t, in the order of its index triple. Indices come from
    // files, so they are checked rather than trusted.
    std::array<Vertex, 3> triangle_vertices(std::size_t t) const
    {
        if (t >= triangles.size())
            throw std::out_of_range("triangle_mesh: triangle index out of range");
        const triangle& tri = triangles[t];
        for (Index i : tri)
            if (static_cast<std::size_t>(i) >= points.size())
                throw std::out_of_range("triangle_mesh: vertex index out of range");
        return {points[tri[0]], points[tri[1]], points[tri[2]]};
    }

    friend bool operator==(const triangle_mesh& a, const triangle_mesh& b)
    {
        return a.points == b.points && a.triangles == b.triangles;
    }
};

static_assert(sizeof(std::array<unsigned, 3>) == 12);

} // namespace cg

// True when the point lies within the triangle, widened by the tolerance: for each edge
// (corner 0->1, 1->2, 2->0) the signed distance of the point from the edge's line in plan,
// divided by the edge's length in three dimensions, is at least -tolerance for all three or
// at most tolerance for all three (either winding). An edge of zero length never contains.
template <class Point, class Corner>
bool point_in_triangle(const Point& p, const std::array<Corner, 3>& corners, double tolerance)
{
    bool all_above = true;
    bool all_below = true;
    for (int i = 0; i < 3; ++i) {
        const Corner& s = corners[i];
        const Corner& e = corners[(i + 1) % 3];
        const double ex = e.x - s.x;
        const double ey = e.y - s.y;
        const double ez = e.z - s.z;
        const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
        if (!(length > 0.0))
            return false;
        const double d = (ex * (p.y - s.y) - ey * (p.x - s.x)) / length;
        all_above = all_above && d >= -tolerance;
        all_below = all_below && d <= tolerance;
    }
    return all_above || all_below;
}

// Uniform grid over a box whose cells list the triangles of a mesh that may touch them
// (those whose corners' bounding box covers the cell). It has divisions + 1 cells per axis:
// the last row and column begin at the box's maximum edges, so every point of the box has
// a cell.
class spatial_grid : public std::vector<std::vector<unsigned>> {
public:
    using mesh_type = cg::triangle_mesh<vertex3d<double, double>, unsigned>;
    using cell_list = std::vector<unsigned>;

    // Throws std::invalid_argument "spatial_grid: illegal stride" when a cell size is not a
    // positive finite number (an empty or inverted box, or no divisions). The mesh is not
    // copied and must outlive the grid.
    spatial_grid(const mesh_type& mesh, const bounding_box& box, unsigned divisions_x, unsigned divisions_y);
    virtual ~spatial_grid();

    spatial_grid(const spatial_grid&) = default;
    spatial_grid& operator=(const spatial_grid&) = default;

    // A copy of the triangle list of the cell holding the point; empty outside the box.
    cell_list cell_at(const vertex<double>& point) const;

    std::uint32_t columns = 0; // cells per row
    vertex<double> origin;
    vertex<double> stride;
    bounding_box bounds;
    const mesh_type* mesh = nullptr;

private:
    std::uint32_t rows() const;
    // Column (or row) of a coordinate offset, clamped to 0..last.
    static std::uint32_t clamped_cell(double offset, double step, std::uint32_t last);
};

} // namespace Hvl
