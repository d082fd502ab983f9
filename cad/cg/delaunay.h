#pragma once
// Delaunay triangulation of planar points by a radial sweep-hull scheme: a seed triangle
// near the middle of the set, the other points added by distance from its circumcentre,
// each attached to the hull edges it sees, Delaunay restored by edge flips.
//
// The predicates are plain doubles, so the result is exactly Delaunay only where they are
// exact (small integer coordinates); near-cocircular real points may keep a diagonal that
// an exact test would flip. Failures throw Hvl::cg::error with a fixed text.

#include <cstdint>
#include <vector>

#include "cad/cg/area.h"

namespace Hvl::delaunay {

inline constexpr std::uint32_t none = 0xFFFFFFFFu;

// The record refers to the coordinate list it was built from (x0, y0, x1, y1, ...), which
// must outlive it. All triangles run clockwise with y upwards.
struct triangulation {
    const std::vector<double>* coords = nullptr;
    // Three point indices per triangle; position h is also the half-edge from the point at
    // h to the point at the next position of the same triangle.
    std::vector<std::uint32_t> triangles;
    // The half-edge running the other way along the same edge, or none on the hull.
    std::vector<std::uint32_t> halfedges;
    std::vector<std::uint32_t> hull_next;
    std::vector<std::uint32_t> hull_prev;
    std::vector<std::uint32_t> hull_tri;
    std::uint32_t hull_start = 0;
};

triangulation triangulate(const std::vector<double>& coords);

// Twice the hull's area, positive for the clockwise hull, by compensated summation.
double hull_area(const triangulation& t);

} // namespace Hvl::delaunay
