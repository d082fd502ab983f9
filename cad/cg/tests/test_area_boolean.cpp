// Boolean operations: the design's edge cases, shapely's results on stored operand pairs,
// and the malformed-input error.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "cad/cg/area_boolean.h"
#include "cad/cg/tests/cg_checks.h"
#include "cad/cg/tests/reference_data.h"

using Hvl::vertex;
using Hvl::cg::area;
using Hvl::cg::area_ring;
using cg_test::expect_well_formed;
using cg_test::square;

namespace {

// The result starts as a fresh area, so whatever comes back was produced by this one call.
area op(int code, const area& a, const area& b)
{
    area r;
    Hvl::cg::area_binary_operation(code, a, b, r);
    return r;
}

} // namespace

TEST(area_boolean, empty_operands)
{
    const area sq = square(0, 0, 2, 1);
    // Code 0 needs both operands to give a region and code 1 needs the subject, while codes 2 and
    // 3 give one as soon as either operand has a region. With one operand empty, codes 2 and 3
    // therefore cannot be told apart here.
    struct row {
        int code;
        bool subject_empty, clip_empty, result_empty;
    } rows[] = {
        {0, true, true, true},  {1, true, true, true},  {2, true, true, true},  {3, true, true, true},
        {0, true, false, true}, {1, true, false, true}, {2, true, false, false}, {3, true, false, false},
        {0, false, true, true}, {1, false, true, false}, {2, false, true, false}, {3, false, true, false},
    };
    for (const row& r : rows) {
        area result = square(5, 5, 6, 6); // emptied or replaced, never kept
        Hvl::cg::area_binary_operation(r.code, r.subject_empty ? area{} : sq, r.clip_empty ? area{} : sq, result);
        const std::string legend = "code " + std::to_string(r.code);
        EXPECT_EQ(result.empty(), r.result_empty) << legend;
        if (!r.result_empty) {
            // The non-empty operand's region, rebuilt by the sweep: clockwise from (2, 0).
            EXPECT_EQ(result, (area{area_ring({{2, 0}, {0, 0}, {0, 1}, {2, 1}}, false)})) << legend;
        }
    }
    // Rings without vertices do not make an area empty, but give nothing to sweep.
    EXPECT_TRUE(op(3, area{area_ring{}}, area{area_ring{}}).empty());
    // An empty area meets nothing, whichever side it stands on.
    EXPECT_FALSE(Hvl::cg::areas_intersect(area{}, sq));
    EXPECT_FALSE(Hvl::cg::areas_intersect(sq, area{}));
}

TEST(area_boolean, squares_sharing_an_edge_unite_into_one_clockwise_ring)
{
    // The common edge x = 1 lies inside the union and vanishes, so (1, 0) and (1, 1) are no longer
    // vertices and four corners remain.
    const area u = Hvl::cg::area_union(square(0, 0, 1, 1), square(1, 0, 2, 1));
    EXPECT_EQ(u, (area{area_ring({{2, 0}, {0, 0}, {0, 1}, {2, 1}}, false)}));
    // Operands that share only an edge have no common region, so the intersection is empty, and
    // areas_intersect below likewise gives false for them.
    EXPECT_TRUE(Hvl::cg::area_intersection(square(0, 0, 1, 1), square(1, 0, 2, 1)).empty());
    EXPECT_TRUE(Hvl::cg::areas_intersect(square(0, 0, 2, 2), square(1, 1, 3, 3)));
    EXPECT_FALSE(Hvl::cg::areas_intersect(square(0, 0, 1, 1), square(1, 0, 2, 1)));
}

TEST(area_boolean, union_with_itself_in_place)
{
    // Two rings in one area, overlapping in the unit square from (2, 2) to (3, 3).
    area a = square(0, 0, 3, 3);
    a.push_back(square(2, 2, 5, 5)[0]);
    const area before = a;
    // Subject, clip and result are the same object, so the operands must be fully read before the
    // result is written. The comparison with separate copies at the end shows whether that holds.
    Hvl::cg::area_binary_operation(3, a, a, a);
    expect_well_formed(a, "self union", true);
    // The even-odd region: both squares without their common part.
    EXPECT_DOUBLE_EQ(a.total_area(), 9 + 9 - 2);
    // (1, 1) and (0.5, 2.5) lie in the first square only and (4, 4) in the second only. (2.5, 2.5)
    // is covered by both, so it counts as outside.
    for (const vertex<double>& p : {vertex<double>{1, 1}, {4, 4}, {0.5, 2.5}})
        EXPECT_TRUE(a.contains(p, true, true)) << p.x << " " << p.y;
    EXPECT_FALSE(a.contains({2.5, 2.5}, true, true));
    // The same operation through copies agrees.
    EXPECT_EQ(a, Hvl::cg::area_union(before, before));
}

TEST(area_boolean, repeated_point_is_split_into_rings)
{
    // A hole touching the outer ring at one vertex makes the sweep's contour pass that
    // point twice; the loop becomes a ring of its own.
    area a = square(0, 0, 4, 4);
    // The hole's vertex (0, 2) falls in the middle of the outer ring's left edge, which has no
    // vertex of its own there.
    a.push_back(area_ring({{0, 2}, {2, 1}, {3, 2}, {2, 3}}, true));
    // The hole is 3 wide and reaches 1 above and below its middle line, so it measures 3 and 13 of
    // the 16 remain. The absolute value removes the sign that depends on the ring's direction.
    const double expected = 16 - std::fabs(Hvl::cg::ring_signed_area(a[1]));
    const area u = Hvl::cg::area_union(a, area{});
    expect_well_formed(u, "touching hole", true);
    EXPECT_DOUBLE_EQ(u.total_area(), expected);
    EXPECT_TRUE(u.contains({1, 0.5}, true, true));
    EXPECT_FALSE(u.contains({2, 2}, true, true));

    // The squares meet in the single point (1, 1) and must stay two rings, not become one ring
    // that passes that point twice.
    const area corners = Hvl::cg::area_union(square(0, 0, 1, 1), square(1, 1, 2, 2));
    expect_well_formed(corners, "corner touch", true);
    EXPECT_EQ(corners.size(), 2u);
    EXPECT_DOUBLE_EQ(corners.total_area(), 2.0);
}

TEST(area_boolean, horizontal_runs_and_slivers)
{
    // Inner vertices of a horizontal run do not reach the result.
    const area run{area_ring({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1.5, 1}, {0.5, 1}, {0, 1}}, false)};
    // A union with an empty area sends one operand through the sweep alone. Here it removes (1,
    // 0), (1.5, 1) and (0.5, 1).
    EXPECT_EQ(Hvl::cg::area_union(run, area{}), (area{area_ring({{2, 0}, {0, 0}, {0, 1}, {2, 1}}, false)}));
    // A ring of zero width is dropped; next to a square it leaves the square alone.
    const area sliver{area_ring({{0, 0}, {1, 1}, {2, 2}}, false)};
    EXPECT_TRUE(Hvl::cg::area_union(sliver, area{}).empty());
    // This ring runs along the square's bottom edge, on to (2, 0) and back, so that far point must
    // not show up in the result.
    const area flat{area_ring({{0, 0}, {2, 0}, {1, 0}}, false)};
    EXPECT_EQ(Hvl::cg::area_union(square(0, 0, 1, 1), flat),
              (area{area_ring({{1, 0}, {0, 0}, {0, 1}, {1, 1}}, false)}));
}

TEST(area_boolean, difference_with_containment_either_way)
{
    EXPECT_TRUE(Hvl::cg::area_difference(square(2, 2, 4, 4), square(0, 0, 10, 10)).empty());
    // The clip lies wholly inside the subject, so the result is an outer ring and a hole, 100 - 4
    // = 96.
    const area d = Hvl::cg::area_difference(square(0, 0, 10, 10), square(2, 2, 4, 4));
    ASSERT_EQ(d.size(), 2u);
    expect_well_formed(d, "difference", true);
    int holes = 0;
    for (const area_ring& r : d)
        if (r.hole) {
            ++holes;
            // A positive signed area means the hole runs counter-clockwise, against the clockwise
            // outer ring.
            EXPECT_DOUBLE_EQ(Hvl::cg::ring_signed_area(r), 4.0);
        }
    EXPECT_EQ(holes, 1);
    EXPECT_DOUBLE_EQ(d.total_area(), 96.0);
}

TEST(area_boolean, agrees_with_shapely_on_stored_operand_pairs)
{
    // Each record in the data file starts with a keyword. Operands stay in force until replaced,
    // so several "op" records can use one pair, and each "pt" record tests the result of the
    // latest "op".
    std::ifstream in = cg_test::open_data("boolean.txt");
    std::string word, name;
    area subject, clip, result;
    int code = -1, cases = 0;
    while (in >> word) {
        if (word == "case") {
            in >> name;
            ++cases;
        } else if (word == "subject" || word == "clip") {
            std::size_t n = 0;
            in >> n;
            area& a = word == "subject" ? subject : clip;
            // Rings are appended one by one, so those of the previous case must go first.
            a.clear();
            for (std::size_t i = 0; i < n; ++i) {
                in >> word;
                a.push_back(cg_test::read_ring(in));
            }
        } else if (word == "op") {
            double expected = 0;
            in >> code >> expected;
            result = op(code, subject, clip);
            const std::string legend = name + " code " + std::to_string(code);
            expect_well_formed(result, legend, true);
            // Relative to the result, or to the operands' scale for an empty or tiny one.
            const double scale = std::max(std::fabs(expected), std::fabs(subject.total_area()) + std::fabs(clip.total_area()));
            EXPECT_NEAR(result.total_area(), expected, 1e-9 * scale) << legend;
        } else {
            // An unknown keyword ends the test here, before its text is read as coordinates.
            ASSERT_EQ(word, "pt");
            vertex<double> p;
            int inside = 0;
            in >> p.x >> p.y >> inside;
            EXPECT_EQ(result.contains(p, true, true), inside != 0)
                << name << " code " << code << " at " << p.x << " " << p.y;
        }
    }
    // Without this count, a data file that yields no records would skip the loop and pass with
    // nothing tested.
    EXPECT_GT(cases, 20);
}

TEST(area_boolean, malformed_input_throws_and_leaves_the_result)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const vertex<double> bad : {vertex<double>{nan, 0}, {0, nan}, {inf, 1}, {1, -inf}}) {
        area broken = square(0, 0, 1, 1);
        // Only one coordinate of the added vertex is not finite, and the four before it are sound,
        // so the check has to cover both coordinates of every vertex.
        broken[0].push_back(bad);
        for (int code = 0; code < 4; ++code) {
            area result = square(7, 7, 8, 8);
            const area before = result;
            try {
                Hvl::cg::area_binary_operation(code, broken, square(0, 0, 2, 2), result);
                ADD_FAILURE() << "no error for code " << code;
            } catch (const Hvl::cg::error& e) {
                EXPECT_STREQ(e.what(), "malformed area given as input to area binary operation");
            }
            // A failed call must leave the caller's area as it was. The next line puts the same
            // broken ring in the clip's place.
            EXPECT_EQ(result, before);
            EXPECT_THROW(Hvl::cg::area_binary_operation(code, square(0, 0, 2, 2), broken, result), Hvl::cg::error);
        }
        EXPECT_THROW(Hvl::cg::areas_intersect(broken, square(0, 0, 1, 1)), Hvl::cg::error);
    }
    // An empty operand decides the answer before the other is looked at.
    area broken = square(0, 0, 1, 1);
    broken[0].push_back({nan, nan});
    EXPECT_TRUE(Hvl::cg::area_intersection(broken, area{}).empty());
}
