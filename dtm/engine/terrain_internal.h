// What the terrain files share: a model's derived search structures.
#pragma once

#include "engine_model.h"

#include <map>
#include <memory>
#include <vector>

namespace dtm_engine {

// What queries need, derived from a model: corner coordinates per triangle, a
// uniform grid of triangle lists, and the links of every point.
struct terrain_cache {
    std::vector<double> corners;  // x y z of three corners per triangle
    double x0 = 0, y0 = 0, cell = 1;
    int nx = 0, ny = 0;
    std::vector<uint32_t> cell_start;  // CSR over cells
    std::vector<uint32_t> cell_tris;   // indices into located
    // Triangles in the order of their cells, for locality, each as
    // x0 y0, the inverse of the edge matrix (4), z0 and the two z rises.
    std::vector<double> located;
    std::vector<uint32_t> located_triangle;  // the model's triangle of each
    // The link graph, sorted neighbours by point, made on first use (the
    // engine lock serialises that).
    mutable std::map<int32_t, std::vector<int32_t>> links;
    mutable bool links_made = false;
    // The point asked last and its links: a walk asks a point's count, then
    // each link in turn.
    mutable int32_t last_point = 0;
    mutable const std::vector<int32_t>* last_links = nullptr;
};

// The layer's model, or null.
terrain_model* model_of(project& p, int layer);
// The model's search structures, built on first use.
const terrain_cache& cache_of(terrain_model& m);
// The triangle (index from 0) holding (x, y) and the height there; -1 outside.
long find_triangle(const terrain_cache& c, double x, double y, double* z);

}  // namespace dtm_engine
