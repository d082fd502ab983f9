/*
 * Checks the indexed triangle mesh, the point-in-triangle test in plan, the lookup grid built over
 * a mesh and the two file exceptions. Several mesh and grid tests start from the same two-triangle
 * fixture, where the next triangle added gets index 2 and the next point index 6. The grid
 * expectations follow triangle bounding boxes, so a cell may list a triangle that does not
 * actually cover it.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

#include "cad/file_errors.h"
#include "cad/primitives.h"
#include "cad/triangle_mesh.h"

using namespace Hvl;

namespace {

using V3 = vertex3d<double, double>;
using mesh_type = cg::triangle_mesh<V3, unsigned>;

// The six points have distinct heights, 1 to 6, so a mixed-up vertex index shows in the vertex
// returned. Callers rely on these exact counts when they append.
mesh_type two_triangles()
{
    mesh_type m;
    m.points = {{0, 0, 1}, {4, 0, 2}, {0, 4, 3}, {6, 6, 4}, {9, 6, 5}, {6, 9, 6}};
    m.triangles = {{0, 1, 2}, {3, 4, 5}};
    return m;
}

} // namespace

TEST(TriangleMesh, TriangleVerticesInIndexOrder)
{
    mesh_type m = two_triangles();
    m.triangles.push_back({5, 0, 3});
    const auto c = m.triangle_vertices(2);
    EXPECT_EQ(c[0], (V3{6, 9, 6}));
    EXPECT_EQ(c[1], (V3{0, 0, 1}));
    EXPECT_EQ(c[2], (V3{6, 6, 4}));
}

TEST(TriangleMesh, IndicesFromOutsideAreChecked)
{
    mesh_type m = two_triangles();
    // Index 2 is one past the last of two triangles. After the push below it exists, and the
    // failure then comes from its vertex index 6, since the points run from 0 to 5.
    EXPECT_THROW(m.triangle_vertices(2), std::out_of_range);
    m.triangles.push_back({0, 1, 6}); // one past the last point
    try {
        m.triangle_vertices(2);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "triangle_mesh: vertex index out of range");
    }
}

TEST(TriangleMesh, CadMeshIsAPrimitiveAndAMesh)
{
    cad::triangle_mesh m;
    // Assigning through the base reference replaces only the mesh part and leaves the primitive's
    // own fields, such as id, alone.
    static_cast<mesh_type&>(m) = two_triangles();
    m.id = 3;
    auto copy = m.clone();
    const auto& c = dynamic_cast<const cad::triangle_mesh&>(*copy);
    EXPECT_EQ(static_cast<const mesh_type&>(c), two_triangles());
    EXPECT_EQ(c.id, 3u);
}

// --- point_in_triangle ---

TEST(PointInTriangle, ToleranceBandAndBothWindings)
{
    const std::array<V3, 3> ccw = {V3{0, 0, 0}, V3{10, 0, 0}, V3{0, 10, 0}};
    const std::array<V3, 3> cw = {ccw[0], ccw[2], ccw[1]};
    struct Case {
        const char* legend;
        vertex<double> p;
        double tolerance;
        bool inside;
    };
    // Past the hypotenuse x + y = 10 the distance is (x + y - 10) / sqrt(2): (5.02, 5.02) gives
    // about 0.028, inside the 0.05 band, and (5.1, 5.1) gives about 0.141, outside it.
    const Case cases[] = {
        {"inside", {2, 2}, 0.0, true},
        {"on an edge", {5, 0}, 0.0, true},
        {"on a corner", {10, 0}, 0.0, true},
        {"0.04 outside, tolerance 0.05", {5, -0.04}, 0.05, true},
        {"0.06 outside, tolerance 0.05", {5, -0.06}, 0.05, false},
        {"beyond the hypotenuse within tolerance", {5.02, 5.02}, 0.05, true},
        {"beyond the hypotenuse", {5.1, 5.1}, 0.05, false},
        {"far away", {-20, 3}, 0.05, false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(point_in_triangle(k.p, ccw, k.tolerance), k.inside) << k.legend;
        EXPECT_EQ(point_in_triangle(k.p, cw, k.tolerance), k.inside) << k.legend << " (clockwise)";
    }
}

TEST(PointInTriangle, EdgeLengthIncludesTheHeightDifference)
{
    // The plan distance 0.06 outside edge A-B is divided by B-A's length in three dimensions:
    // with a rise that doubles that length the measure is 0.03, inside the 0.05 band.
    const double rise = std::sqrt(300.0); // |(10, 0, rise)| = 20
    const std::array<V3, 3> flat = {V3{0, 0, 0}, V3{10, 0, 0}, V3{0, 10, 0}};
    // Only B's height differs from flat. The cross product in plan is 10 * 0.06 = 0.6 for both;
    // divided by 10 it is 0.06, divided by 20 it is 0.03.
    const std::array<V3, 3> steep = {V3{0, 0, 0}, V3{10, 0, rise}, V3{0, 10, 0}};
    const vertex<double> p(5, -0.06);
    EXPECT_FALSE(point_in_triangle(p, flat, 0.05));
    EXPECT_TRUE(point_in_triangle(p, steep, 0.05));
}

TEST(PointInTriangle, DegenerateTriangleHoldsNothing)
{
    // Two corners coincide, leaving a segment from (0, 0) to (0, 10). The point (0, 5) lies on it
    // and still has to count as outside.
    const std::array<V3, 3> pinched = {V3{0, 0, 0}, V3{0, 0, 0}, V3{0, 10, 0}};
    EXPECT_FALSE(point_in_triangle(vertex<double>(0, 5), pinched, 0.05));
    const std::array<V3, 3> dot = {V3{1, 1, 0}, V3{1, 1, 0}, V3{1, 1, 0}};
    EXPECT_FALSE(point_in_triangle(vertex<double>(1, 1), dot, 0.05));
}

// --- spatial_grid ---

TEST(SpatialGrid, IllegalStride)
{
    const mesh_type m = two_triangles();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* legend;
        bounding_box box;
        unsigned nx, ny;
    };
    // NaN makes every ordered comparison false, so it slips through a test written as width <= 0,
    // and an infinite width is positive. Both need a stricter check than the zero and inverted
    // boxes do.
    const Case cases[] = {
        {"zero width", {0, 0, 0, 10}, 2, 2},
        {"zero height", {0, 5, 10, 5}, 2, 2},
        {"inverted box", {10, 0, 0, 10}, 2, 2},
        {"no divisions in x", {0, 0, 10, 10}, 0, 2},
        {"no divisions in y", {0, 0, 10, 10}, 2, 0},
        {"NaN corner", {nan, 0, 10, 10}, 2, 2},
        {"infinite box", {0, 0, std::numeric_limits<double>::infinity(), 10}, 2, 2},
    };
    for (const auto& k : cases) {
        try {
            spatial_grid g(m, k.box, k.nx, k.ny);
            ADD_FAILURE() << k.legend;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "spatial_grid: illegal stride") << k.legend;
        }
    }
}

TEST(SpatialGrid, CellsListTheTrianglesOverThem)
{
    mesh_type m = two_triangles();
    m.points.push_back({1, 1, 0});
    m.points.push_back({9, 1, 0});
    m.triangles.push_back({6, 7, 4}); // its bounding box covers cells (0..1, 0..1)
    // Two divisions of a 10 by 10 box give a stride of 5 but three columns and three rows, because
    // a point on the far edge, 10 / 5 = 2, needs a cell of its own.
    const spatial_grid g(m, bounding_box{0, 0, 10, 10}, 2, 2);
    EXPECT_EQ(g.columns, 3u);
    EXPECT_EQ(g.size(), 9u);
    EXPECT_EQ(g.stride, (vertex<double>(5, 5)));
    EXPECT_EQ(g.origin, (vertex<double>(0, 0)));
    EXPECT_EQ(g.mesh, &m);

    struct Case {
        vertex<double> p;
        std::vector<unsigned> cell;
    };
    const Case cases[] = {
        {{1, 1}, {0, 2}},     // cell (0, 0): triangles in increasing order
        {{7, 7}, {1, 2}},     // cell (1, 1)
        {{2, 8}, {2}},        // cell (0, 1): under triangle 2's bounding box only
        {{1, 10}, {}},        // cell (0, 2), the row that begins at the top edge
        {{6, 2}, {2}},        // cell (1, 0)
        {{10, 10}, {}},       // the box's far corner has the last cell
        {{-0.1, 5}, {}},      // outside
        {{5, 10.1}, {}},      // outside
        {{std::numeric_limits<double>::quiet_NaN(), 5}, {}},
    };
    for (const auto& k : cases)
        EXPECT_EQ(g.cell_at(k.p), k.cell) << k.p.x << ", " << k.p.y;
}

TEST(SpatialGrid, FarCornersAreClampedToTheEdgeCells)
{
    mesh_type m;
    // Converting 1e300 to an integer cell number is undefined behaviour in C++, so the limit has
    // to be applied while the value is still floating point.
    m.points = {{-1e300, 1, 0}, {1e300, 1, 0}, {0, 2, 0}};
    m.triangles = {{0, 1, 2}};
    const spatial_grid g(m, bounding_box{0, 0, 4, 4}, 4, 4);
    for (double x : {0.0, 2.5, 4.0})
        EXPECT_EQ(g.cell_at(vertex<double>(x, 1.5)), (std::vector<unsigned>{0})) << x;
    EXPECT_TRUE(g.cell_at(vertex<double>(2, 3.5)).empty());
}

TEST(SpatialGrid, BadTriangleIndexIsRefused)
{
    mesh_type m = two_triangles();
    m.triangles.push_back({0, 1, 99});
    EXPECT_THROW(spatial_grid(m, bounding_box{0, 0, 10, 10}, 2, 2), std::out_of_range);
}

// --- file errors ---

TEST(FileErrors, TextsAndKeptPath)
{
    const file_open_error open_error("/data/a \"b\".zmt");
    EXPECT_STREQ(open_error.what(), "cannot open /data/a \"b\".zmt");
    EXPECT_EQ(open_error.path(), "/data/a \"b\".zmt");
    const file_read_error read_error("x.zmt");
    EXPECT_STREQ(read_error.what(), "cannot read from x.zmt");
    EXPECT_EQ(read_error.path(), "x.zmt");
    // what() is virtual, so a handler that knows only std::runtime_error sees the same text.
    const std::runtime_error& base = open_error;
    EXPECT_STREQ(base.what(), "cannot open /data/a \"b\".zmt");
}
