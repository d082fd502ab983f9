// Area model: signed area, point tests with their boundary flags, orientation, split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/cg/area.h"
#include "cad/cg/tests/reference_data.h"

using Hvl::vertex;
using Hvl::cg::area;
using Hvl::cg::area_ring;
using cg_test::square;

namespace {

area_ring ring(std::vector<vertex<double>> v, bool hole = false)
{
    return area_ring(std::move(v), hole);
}

} // namespace

TEST(area_model, signed_area_follows_the_fixed_summation_order)
{
    // Summed in ring order this gives 7499999999999992; the fixed order (inner vertices,
    // last, first) gives ...995.
    const area_ring r = ring({{7.0, 0.3}, {1e16, 1.0}, {1e16, 2.5}, {1e16, 2.5}});
    // The comparison must be exact: doubles of this size lie 1 apart, so the two sums differ by 3
    // units in the last place, and EXPECT_DOUBLE_EQ, which allows 4, would accept either.
    EXPECT_EQ(Hvl::cg::ring_signed_area(r), 7499999999999995.0);
    EXPECT_EQ(Hvl::cg::ring_signed_area(ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}})), 1.0);
    EXPECT_EQ(Hvl::cg::ring_signed_area(ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}})), -1.0);
    // Two vertices enclose nothing, so the area is 0 and not an error.
    EXPECT_EQ(Hvl::cg::ring_signed_area(ring({{0, 0}, {5, 5}})), 0.0);
}

TEST(area_model, total_area_ignores_orientation_and_subtracts_holes)
{
    area a = square(0, 0, 4, 4);
    a.push_back(ring({{1, 1}, {1, 2}, {2, 2}, {2, 1}}, true)); // clockwise hole
    a.push_back(ring({{2, 2}, {3, 2}, {3, 3}, {2, 3}}, true)); // counter-clockwise hole
    // 16 - 1 - 1: each hole is subtracted by its size, whichever way it winds.
    EXPECT_EQ(a.total_area(), 14.0);
    EXPECT_TRUE(a.has_nonnegative_area());
    EXPECT_EQ(area{}.total_area(), 0.0);
    EXPECT_TRUE(area{}.has_nonnegative_area());
    // A hole without an outer ring counts as negative area.
    EXPECT_FALSE(square(0, 0, 1, 1, true).has_nonnegative_area());
}

TEST(area_model, point_tests_with_boundary_flags)
{
    area holed = square(0, 0, 4, 4);
    holed.push_back(ring({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, true));
    // The next three shapes put corners level with the tested points. At (2,0) both edges of the
    // diamond rise, so a horizontal line only touches it; at (0,2) of pass_through one edge lies
    // above and one below, so the line really crosses there; step has a whole edge on the line y =
    // 2.
    const area diamond{ring({{2, 0}, {4, 2}, {2, 4}, {0, 2}})};
    const area pass_through{ring({{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}})};
    const area step{ring({{0, 0}, {4, 0}, {4, 2}, {6, 2}, {6, 4}, {0, 4}})};
    const area hole_only = square(0, 0, 2, 2, true);
    const area single{ring({{1, 1}})};
    const area segment{ring({{0, 0}, {2, 2}})};
    // A true flag takes the boundary of that kind of ring out of the ring. For a hole this puts
    // the point back into the area, which is why the strict hole-edge row expects true.
    struct row {
        const char* legend;
        const area* a;
        vertex<double> p;
        bool outer_flag, hole_flag, expected;
    } rows[] = {
        {"outer edge, outer boundary belongs to the ring", &holed, {0, 2}, false, false, true},
        {"outer edge, outer boundary belongs to neither side", &holed, {0, 2}, true, false, false},
        {"hole edge, hole boundary belongs to the hole", &holed, {1, 1.5}, false, false, false},
        {"hole edge, hole boundary belongs to neither side", &holed, {1, 1.5}, false, true, true},
        {"shared corner of two outer edges", &holed, {4, 4}, false, false, true},
        {"shared corner, strict", &holed, {4, 4}, true, true, false},
        {"inside the hole", &holed, {1.5, 1.5}, false, false, false},
        {"between hole and outer ring", &holed, {3, 3}, true, true, true},
        {"level with a local minimum", &diamond, {3, 0}, true, true, false},
        {"level with a local maximum", &diamond, {3, 4}, true, true, false},
        {"inside, level with the side corners", &diamond, {3, 2}, true, true, true},
        {"level with a pass-through vertex", &pass_through, {2, 2}, true, true, true},
        {"right of a pass-through vertex", &pass_through, {5, 2}, true, true, false},
        {"beside a horizontal edge, outside", &step, {7, 2}, true, true, false},
        {"level with a horizontal edge, inside", &step, {3, 2}, true, true, true},
        {"on a horizontal edge", &step, {5, 2}, false, false, true},
        {"outside a hole-only area", &hole_only, {5, 5}, true, true, true},
        {"inside a hole-only area", &hole_only, {1, 1}, true, true, false},
        {"on a one-vertex ring", &single, {1, 1}, false, false, true},
        {"on a one-vertex ring, strict", &single, {1, 1}, true, true, false},
        {"on a two-vertex ring", &segment, {1, 1}, false, false, true},
        {"beside a two-vertex ring", &segment, {1, 0}, false, false, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.a->contains(r.p, r.outer_flag, r.hole_flag), r.expected) << r.legend;
    // An empty area contains nothing, whereas a hole-only area contains everything outside its
    // hole.
    EXPECT_FALSE(area{}.contains({0, 0}, false, false));
    // Without the sign correction a hole-only area contains nothing outside its hole.
    EXPECT_FALSE(hole_only.contains_even_odd({5, 5}, true, true));
    EXPECT_TRUE(hole_only.contains_even_odd({1, 1}, true, true));
}

TEST(area_model, rings_agree_with_shapely_contains_and_touches)
{
    std::ifstream in = cg_test::open_data("point_in_area.txt");
    std::string word;
    area a;
    int points = 0;
    // A "ring" record replaces the area, and the "pt" records after it refer to that ring until
    // the next one.
    while (in >> word) {
        if (word == "ring") {
            a = area{cg_test::read_ring(in)};
            continue;
        }
        // Stops at an unknown keyword, since the numbers after it could not be matched to points.
        ASSERT_EQ(word, "pt");
        vertex<double> p;
        int contains = 0, touches = 0;
        in >> p.x >> p.y >> contains >> touches;
        ++points;
        // Shapely's contains excludes the boundary, so it corresponds to the strict outer flag;
        // the inclusive test below must equal contains or touches.
        EXPECT_EQ(a.contains(p, true, false), contains != 0) << p.x << " " << p.y;
        EXPECT_EQ(Hvl::cg::on_ring_boundary(p, a.front()), touches != 0) << p.x << " " << p.y;
        EXPECT_EQ(a.contains(p, false, false), contains || touches) << p.x << " " << p.y;
    }
    // Without this, an empty or cut-off file would pass with hardly a comparison made.
    EXPECT_GT(points, 100);
}

TEST(area_model, normalize_orientation_and_invert)
{
    // The outer ring starts clockwise and the hole counter-clockwise, so both have to be turned.
    // The normalised winding is the reverse of the one expect_well_formed asks of boolean results.
    area a{ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), ring({{0, 0}, {1, 0}, {1, 1}}, true),
           ring({{0, 0}, {1, 1}, {2, 2}}), ring({{3, 3}})};
    // Copied first, because normalize_orientation changes the area in place.
    const area degenerate_before{a[2], a[3]};
    a.normalize_orientation();
    EXPECT_GT(Hvl::cg::ring_signed_area(a[0]), 0.0);
    EXPECT_LT(Hvl::cg::ring_signed_area(a[1]), 0.0);
    EXPECT_EQ(a[2], degenerate_before[0]); // area exactly 0: left in its order
    EXPECT_EQ(a[3], degenerate_before[1]);

    const area inv = a.inverted();
    ASSERT_EQ(inv.size(), a.size());
    EXPECT_TRUE(inv[0].hole);
    EXPECT_FALSE(inv[1].hole);
    EXPECT_EQ(inv[0].front(), a[0].back()); // reversed: the first vertex becomes the last
    area twice = inv;
    twice.invert();
    // Inverting twice restores the vertex order as well as the hole flags, so the areas compare
    // equal.
    EXPECT_EQ(twice, a);
}

// Empty rings stand at the front, in the middle and at the end, so both the start and each step of
// the iterator must skip them.
TEST(area_model, vertex_iterator_passes_over_empty_rings)
{
    const area a{ring({}), ring({{1, 2}}), ring({}), ring({{3, 4}, {5, 6}}), ring({})};
    std::vector<vertex<double>> seen(a.vertices_begin(), a.vertices_end());
    EXPECT_EQ(seen, (std::vector<vertex<double>>{{1, 2}, {3, 4}, {5, 6}}));
    const area empty_rings{ring({}), ring({})};
    // With nothing but empty rings, begin must already equal end, or a loop would read a vertex
    // that does not exist.
    EXPECT_TRUE(empty_rings.vertices_begin() == empty_rings.vertices_end());
    EXPECT_TRUE(area{}.vertices_begin() == area{}.vertices_end());
}

TEST(area_model, split_gives_one_part_per_outer_ring)
{
    const area_ring small = square(20, 0, 22, 2)[0];                      // area 4
    const area_ring big = square(0, 0, 10, 10)[0];                        // area 100
    const area_ring big_cw = ring({{30, 0}, {30, 20}, {50, 20}, {50, 0}}); // area -400
    const area_ring hole_in_big = ring({{1, 1}, {1, 2}, {2, 2}}, true);
    const area_ring hole_in_small = ring({{21, 1}, {21, 1.5}, {21.5, 1.5}}, true);
    const area_ring stray_hole = ring({{100, 100}, {100, 101}, {101, 101}}, true);
    // The rings are given out of size order, so the expected parts also show the sorting. big_cw
    // is the largest by absolute area, but its signed area of -400 puts it last.
    const area a{small, hole_in_big, big_cw, big, hole_in_small, stray_hole};
    const std::vector<area> parts = Hvl::cg::split_area(a);
    // Asserted rather than expected, because the lines below index the parts.
    ASSERT_EQ(parts.size(), 3u);
    // Largest signed area first; the clockwise ring sorts last.
    EXPECT_EQ(parts[0], (area{big, hole_in_big}));
    EXPECT_EQ(parts[1], (area{small, hole_in_small}));
    // A hole in no tried part goes to the last part.
    EXPECT_EQ(parts[2], (area{big_cw, stray_hole}));

    // Without an outer ring there is no part to hold the holes, and they are dropped.
    EXPECT_TRUE(Hvl::cg::split_area(area{hole_in_big, stray_hole}).empty());
    const std::vector<area> one = Hvl::cg::split_area(area{small, hole_in_big});
    ASSERT_EQ(one.size(), 1u);
    // hole_in_big lies outside small and is still attached to it, so a single part gets its holes
    // without regard to position.
    EXPECT_EQ(one[0], (area{small, hole_in_big})); // a single part takes every hole
}
