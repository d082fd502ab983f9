// Offset and cleaning: mitred corners against shapely, the self-union afterwards, vertex
// sharing and degenerate-vertex removal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "cad/cg/area_boolean.h"
#include "cad/cg/area_offset.h"
#include "cad/cg/tests/cg_checks.h"
#include "cad/cg/tests/reference_data.h"

using Hvl::vertex;
using Hvl::cg::area;
using Hvl::cg::area_ring;
using cg_test::square;

TEST(area_offset, unit_square_grows_to_minus_one_two)
{
    area a = square(0, 0, 1, 1);
    Hvl::cg::offset_area(a, 1.0);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(a[0].size(), 4u);
    constexpr double tol = 1e-12; // a few ulps of the trigonometry
    for (const vertex<double>& v : a[0]) {
        EXPECT_NEAR(std::fabs(v.x - 0.5), 1.5, tol);
        EXPECT_NEAR(std::fabs(v.y - 0.5), 1.5, tol);
    }
    EXPECT_LT(Hvl::cg::ring_signed_area(a[0]), 0.0); // rebuilt by the union: clockwise
    EXPECT_NEAR(a.total_area(), 9.0, 1e-11);

    area same = square(0, 0, 1, 1);
    Hvl::cg::offset_area(same, 0.0);
    EXPECT_EQ(same, Hvl::cg::area_union(square(0, 0, 1, 1), area{}));
    area empty;
    Hvl::cg::offset_area(empty, 3.0);
    Hvl::cg::clean_area(empty, 0.1);
    EXPECT_TRUE(empty.empty());
}

TEST(area_offset, convex_rings_agree_with_shapely_mitre_buffer)
{
    std::ifstream in = cg_test::open_data("offset.txt");
    std::string word;
    area a;
    double d = 0, expected_area = 0;
    std::vector<vertex<double>> expected;
    int rings = 0;
    auto check = [&]() {
        if (a.empty())
            return;
        ++rings;
        area r = a;
        Hvl::cg::offset_area(r, d);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_NEAR(r.total_area(), expected_area, 1e-9 * expected_area) << "d " << d;
        ASSERT_EQ(r[0].size(), expected.size()) << "d " << d;
        for (const vertex<double>& v : expected) {
            double best = std::numeric_limits<double>::max();
            for (const vertex<double>& w : r[0])
                best = std::min(best, std::hypot(v.x - w.x, v.y - w.y));
            EXPECT_LT(best, 1e-9) << "vertex " << v.x << " " << v.y << " d " << d;
        }
    };
    while (in >> word) {
        if (word == "ring") {
            check();
            a = area{cg_test::read_ring(in)};
            expected.clear();
        } else if (word == "d") {
            in >> d;
        } else if (word == "area") {
            in >> expected_area;
        } else {
            ASSERT_EQ(word, "v");
            vertex<double> v;
            in >> v.x >> v.y;
            expected.push_back(v);
        }
    }
    check();
    EXPECT_GE(rings, 6);
}

TEST(area_offset, rings_that_overlap_after_growing_leave_their_common_part)
{
    area a = square(0, 0, 2, 2);
    a.push_back(square(3, 0, 5, 2)[0]);
    Hvl::cg::offset_area(a, 1.0); // [-1, 3] and [2, 6] overlap in x from 2 to 3
    cg_test::expect_well_formed(a, "grown pair", true);
    EXPECT_NEAR(a.total_area(), 16 + 16 - 2 * 4, 1e-9);
    EXPECT_TRUE(a.contains({0, 0}, true, true));
    EXPECT_TRUE(a.contains({5, 0}, true, true));
    EXPECT_FALSE(a.contains({2.5, 1}, true, true)); // covered twice: even-odd leaves it out
}

TEST(area_offset, mitre_of_a_ring_that_turns_back_is_clipped)
{
    // A spike: at (10, 0) the ring turns back by almost half a circle.
    const std::vector<vertex<double>> ring{{0, 0}, {10, 0}, {0, 0.01}, {-1, 0.5}};
    std::vector<vertex<double>> out(ring.size());
    Hvl::cg::offset_ring(ring.begin(), ring.end(), out.begin(), 0.5);
    const double moved = std::hypot(out[1].x - 10, out[1].y);
    EXPECT_NEAR(moved, 5.0, 1e-12); // 10 |d|, not d / cos h (about 1000 here)
    EXPECT_GT(out[1].x, 10.0);      // still along the bisector, outwards past the tip
    // An ordinary corner moves by the full mitre d / cos h.
    const std::vector<vertex<double>> sq{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<vertex<double>> sq_out(4);
    Hvl::cg::offset_ring(sq.begin(), sq.end(), sq_out.begin(), 1.0);
    EXPECT_NEAR(sq_out[1].x, 2.0, 1e-15);
    EXPECT_NEAR(sq_out[1].y, -1.0, 1e-15);
    // The clip starts where |cos h| falls below 0.1, just on either side of it.
    EXPECT_DOUBLE_EQ(Hvl::cg::mitre_factor(2.0, 0.1), 20.0);
    EXPECT_DOUBLE_EQ(Hvl::cg::mitre_factor(2.0, 0.0999), 20.0);
    EXPECT_DOUBLE_EQ(Hvl::cg::mitre_factor(-2.0, 0.0), -20.0);
    EXPECT_DOUBLE_EQ(Hvl::cg::mitre_factor(2.0, 0.5), 4.0);
}

TEST(area_offset, offset_ring_in_place_and_short_rings)
{
    std::vector<vertex<double>> ring{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<vertex<double>> copy(4);
    Hvl::cg::offset_ring(ring.begin(), ring.end(), copy.begin(), 0.25);
    const auto end = Hvl::cg::offset_ring(ring.begin(), ring.end(), ring.begin(), 0.25);
    EXPECT_EQ(end, ring.end());
    EXPECT_EQ(ring, copy); // writing over the ring reads the old neighbours
    std::vector<vertex<double>> two{{0, 0}, {1, 0}}, dest(2, {9, 9});
    EXPECT_EQ(Hvl::cg::offset_ring(two.begin(), two.end(), dest.begin(), 1.0), dest.begin());
    EXPECT_EQ(dest[0], (vertex<double>{9, 9}));
}

TEST(area_offset, insert_near_vertices_orders_and_skips_by_tolerance)
{
    // The edge (0,0)-(10,0) gets the other ring's vertices that lie on or near it, nearest to
    // its start first; (0.05, 0) is within tol of the start and stays out.
    area a{area_ring({{0, 0}, {10, 0}, {10, 5}}, false),
           area_ring({{7, 0}, {2, 0.01}, {0.05, 0}, {5, 3}}, false)};
    Hvl::cg::insert_near_vertices(a, 0.1);
    EXPECT_EQ(static_cast<std::vector<vertex<double>>&>(a[0]),
              (std::vector<vertex<double>>{{0, 0}, {2, 0.01}, {7, 0}, {10, 0}, {10, 5}}));
    // The closing edge's candidates, nearest to its start (10, 10) first, go in front of
    // the first vertex.
    area closing{area_ring({{0, 0}, {10, 0}, {10, 10}}, false), area_ring({{5, 5}, {3, 3}, {4, 9}}, false)};
    Hvl::cg::insert_near_vertices(closing, 0.01);
    EXPECT_EQ(static_cast<std::vector<vertex<double>>&>(closing[0]),
              (std::vector<vertex<double>>{{5, 5}, {3, 3}, {0, 0}, {10, 0}, {10, 10}}));
}

TEST(area_offset, clean_area_drops_degenerate_vertices_but_keeps_three)
{
    // A duplicate and a collinear middle vertex go; the union then rebuilds the ring.
    area a{area_ring({{0, 0}, {0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}}, false)};
    Hvl::cg::clean_area(a, 1e-6);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].size(), 4u);
    EXPECT_DOUBLE_EQ(a.total_area(), 16.0);
    // Removal stops at 3 vertices even when the ring is flat; the union then drops it.
    area flat{area_ring({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false)};
    EXPECT_NO_THROW(Hvl::cg::clean_area(flat, 1e-6));
    EXPECT_TRUE(flat.empty());
}

TEST(area_offset, malformed_input_reaches_the_caller)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    area a = square(0, 0, 1, 1);
    a[0].push_back({nan, 0});
    area b = a;
    EXPECT_THROW(Hvl::cg::offset_area(a, 1.0), Hvl::cg::error);
    EXPECT_THROW(Hvl::cg::clean_area(b, 0.1), Hvl::cg::error);
}
