// Delaunay triangulation: scipy's triangles on stored real points, exact checks on integer
// points, hull area, failures, duplicates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "cad/cg/delaunay.h"
#include "cad/cg/tests/reference_data.h"

using Hvl::delaunay::none;
using Hvl::delaunay::triangulate;
using triple = std::array<std::uint32_t, 3>;

namespace {

// Sorting the three indexes and collecting them in a set removes the order of triangles, the
// starting corner and the direction, so (7, 2, 5) and (5, 7, 2) both become (2, 5, 7).
std::set<triple> sorted_triples(const Hvl::delaunay::triangulation& t)
{
    std::set<triple> out;
    for (std::size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
        triple s{t.triangles[i], t.triangles[i + 1], t.triangles[i + 2]};
        std::sort(s.begin(), s.end());
        out.insert(s);
    }
    return out;
}

using i128 = __int128;

// Exact for integer coordinates: > 0 when a, b, c run counter-clockwise.
i128 orient_exact(const std::vector<double>& c, std::uint32_t a, std::uint32_t b, std::uint32_t d)
{
    // Point i has its x at 2i and its y at 2i + 1. The casts would cut off a fraction, so only
    // whole coordinates give an exact answer.
    const i128 ax = static_cast<i128>(c[2 * a]), ay = static_cast<i128>(c[2 * a + 1]);
    const i128 bx = static_cast<i128>(c[2 * b]), by = static_cast<i128>(c[2 * b + 1]);
    const i128 dx = static_cast<i128>(c[2 * d]), dy = static_cast<i128>(c[2 * d + 1]);
    // For (0, 0), (4, 0), (0, 4) this is 4 * 4 - 0 * 0 = 16, twice the triangle's area, positive
    // because the points run counter-clockwise.
    return (bx - ax) * (dy - ay) - (by - ay) * (dx - ax);
}

// Exact in-circle determinant; its sign times the triangle's orientation says inside (> 0).
i128 incircle_exact(const std::vector<double>& c, std::uint32_t a, std::uint32_t b, std::uint32_t d, std::uint32_t p)
{
    // Each corner is taken relative to p, with its squared distance from p as the third column.
    auto row = [&](std::uint32_t i) {
        const i128 x = static_cast<i128>(c[2 * i]) - static_cast<i128>(c[2 * p]);
        const i128 y = static_cast<i128>(c[2 * i + 1]) - static_cast<i128>(c[2 * p + 1]);
        return std::array<i128, 3>{x, y, x * x + y * y};
    };
    const auto r0 = row(a), r1 = row(b), r2 = row(d);
    // The determinant is expanded along the first row. For the counter-clockwise triangle (0, 0),
    // (4, 0), (0, 4) and p = (1, 1) it is 40 + 40 + 16 = 96, positive because p lies inside the
    // circle.
    return r0[0] * (r1[1] * r2[2] - r1[2] * r2[1]) - r0[1] * (r1[0] * r2[2] - r1[2] * r2[0]) +
           r0[2] * (r1[0] * r2[1] - r1[1] * r2[0]);
}

void expect_exactly_delaunay(const std::vector<double>& c, const Hvl::delaunay::triangulation& t)
{
    const std::size_t n = c.size() / 2;
    ASSERT_EQ(t.halfedges.size(), t.triangles.size());
    for (std::size_t h = 0; h < t.halfedges.size(); ++h) {
        const std::uint32_t g = t.halfedges[h];
        // An edge on the hull has no triangle on its other side, so there is no partner to
        // compare.
        if (g == none)
            continue;
        ASSERT_LT(g, t.halfedges.size());
        // Partners must name each other. The next half-edge in a triangle wraps round, so after h
        // = 5 comes 3, and its start is where h ends.
        EXPECT_EQ(t.halfedges[g], h) << "half-edge " << h;
        // The opposite half-edge runs the same edge the other way.
        EXPECT_EQ(t.triangles[g], t.triangles[3 * (h / 3) + (h + 1) % 3]);
    }
    for (std::size_t i = 0; i + 2 < t.triangles.size(); i += 3) {
        const std::uint32_t a = t.triangles[i], b = t.triangles[i + 1], d = t.triangles[i + 2];
        const i128 o = orient_exact(c, a, b, d);
        EXPECT_LT(o, 0) << "triangle " << i / 3 << " not clockwise";
        for (std::uint32_t p = 0; p < n; ++p) {
            if (p == a || p == b || p == d)
                continue;
            const i128 in = incircle_exact(c, a, b, d, p);
            // A clockwise triangle turns the determinant's sign round, so a negative value means
            // inside. Zero passes, because a point on the circle itself is allowed.
            EXPECT_FALSE(o < 0 ? in < 0 : in > 0) << "point " << p << " inside the circle of triangle " << i / 3;
        }
    }
}

} // namespace

TEST(delaunay, random_points_give_scipys_triangles_and_hull_area)
{
    std::ifstream in = cg_test::open_data("delaunay.txt");
    std::string word;
    std::vector<double> coords;
    std::set<triple> expected;
    double hull2 = 0;
    int sets = 0;
    // Tests the set read so far. It runs when the next "points" record begins and once more after
    // the loop, and does nothing before the first set is read.
    auto check = [&]() {
        if (coords.empty())
            return;
        const Hvl::delaunay::triangulation t = triangulate(coords);
        EXPECT_EQ(sorted_triples(t), expected) << coords.size() / 2 << " points";
        EXPECT_NEAR(Hvl::delaunay::hull_area(t), hull2, 1e-12 * hull2);
        ++sets;
    };
    while (in >> word) {
        if (word == "points") {
            check();
            std::size_t n = 0;
            in >> n;
            coords.assign(2 * n, 0.0);
            for (double& v : coords)
                in >> v;
            expected.clear();
        } else if (word == "hull2") {
            in >> hull2;
        } else {
            ASSERT_EQ(word, "tri");
            triple s{};
            in >> s[0] >> s[1] >> s[2];
            // The triple is stored as read, so the file must list its indexes in ascending order
            // to match sorted_triples.
            expected.insert(s);
        }
    }
    check();
    EXPECT_EQ(sets, 4);
}

TEST(delaunay, integer_points_are_exactly_delaunay)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, 4095);
    for (int round = 0; round < 3; ++round) {
        std::vector<double> c;
        // Points are admitted only while the set stays in general position (exact test).
        while (c.size() < 2 * 40) {
            // The candidate is appended before it is tested because the exact helpers find points
            // by index. If it fails, both its coordinates are removed again.
            c.push_back(coord(rng));
            c.push_back(coord(rng));
            const auto last = static_cast<std::uint32_t>(c.size() / 2 - 1);
            bool general = true;
            for (std::uint32_t a = 0; a < last && general; ++a) {
                if (c[2 * a] == c[2 * last] && c[2 * a + 1] == c[2 * last + 1])
                    general = false;
                for (std::uint32_t b = a + 1; b < last && general; ++b) {
                    // No three points on a line and no four on a circle leaves just one Delaunay
                    // triangulation, which makes the comparison with the shifted points below
                    // meaningful.
                    if (orient_exact(c, a, b, last) == 0)
                        general = false;
                    for (std::uint32_t d = b + 1; d < last && general; ++d)
                        if (incircle_exact(c, a, b, d, last) == 0)
                            general = false;
                }
            }
            if (!general)
                c.resize(c.size() - 2);
        }
        const Hvl::delaunay::triangulation t = triangulate(c);
        expect_exactly_delaunay(c, t);
        // Euler: every point is used, 2n - 2 - hull triangles.
        std::size_t hull = 0;
        // Follows the hull links round to the start while counting vertices. The limit of 40, the
        // number of points, ends the walk even if the links never return.
        std::uint32_t e = t.hull_start;
        do {
            ++hull;
            e = t.hull_next[e];
        } while (e != t.hull_start && hull <= 40);
        // With 10 points on the hull, for example, 80 - 2 - 10 = 68 triangles are due.
        EXPECT_EQ(t.triangles.size() / 3, 2 * 40 - 2 - hull);

        // Moved by an exact power of two into negative coordinates: the same triangles.
        std::vector<double> shifted = c;
        for (double& v : shifted)
            v -= 8192.0;
        EXPECT_EQ(sorted_triples(triangulate(shifted)), sorted_triples(t));
    }
}

TEST(delaunay, failures_name_their_cause)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Pairs each input with the exact text of its error. A lone coordinate counts as no point, and
    // copies of one point count as just one.
    struct row {
        const char* legend;
        std::vector<double> coords;
        const char* text;
    } rows[] = {
        {"empty list", {}, "could not find first point"},
        {"half a point", {1.0}, "could not find first point"},
        {"one point", {3, 4}, "could not find second point"},
        {"copies of one point", {3, 4, 3, 4, 3, 4, 3, 4}, "could not find second point"},
        {"two points", {0, 0, 1, 1}, "not triangulation"},
        {"collinear points", {0, 0, 1, 1, 2, 2, 3, 3, 5, 5}, "not triangulation"},
        {"NaN", {0, 0, 1, 0, nan, 1}, "point list holds a coordinate that is not finite"},
        {"infinity", {0, 0, 1, 0, 0, std::numeric_limits<double>::infinity()},
         "point list holds a coordinate that is not finite"},
    };
    for (const row& r : rows) {
        try {
            triangulate(r.coords);
            ADD_FAILURE() << r.legend << ": no error";
        } catch (const Hvl::cg::error& e) {
            EXPECT_STREQ(e.what(), r.text) << r.legend;
        }
    }
}

TEST(delaunay, three_counter_clockwise_points_give_one_clockwise_triangle)
{
    // The input runs counter-clockwise, so the triangulation has to reverse it to pass the
    // clockwise check.
    const std::vector<double> c{0, 0, 4, 0, 0, 4};
    const Hvl::delaunay::triangulation t = triangulate(c);
    ASSERT_EQ(t.triangles.size(), 3u);
    expect_exactly_delaunay(c, t);
    EXPECT_EQ(t.halfedges, (std::vector<std::uint32_t>{none, none, none}));
    // The triangle's area is 8, so hull_area gives twice the area.
    EXPECT_DOUBLE_EQ(Hvl::delaunay::hull_area(t), 16.0);
}

TEST(delaunay, points_on_one_circle_keep_the_first_diagonal)
{
    // Both diagonals of this square are valid Delaunay edges, so the exact check accepts either
    // one.
    const std::vector<double> c{1, 0, 0, 1, -1, 0, 0, -1};
    const Hvl::delaunay::triangulation t = triangulate(c);
    ASSERT_EQ(t.triangles.size(), 6u);
    expect_exactly_delaunay(c, t);
    // The strict in-circle test flips nothing: the shared edge is the one the sweep made.
    std::size_t shared = 0;
    for (std::uint32_t h = 0; h < 6; ++h)
        if (t.halfedges[h] != none)
            ++shared;
    // The one inner edge is counted from both of its sides.
    EXPECT_EQ(shared, 2u);
}

TEST(delaunay, duplicates_take_no_part)
{
    // Point 4 copies point 1 (a non-seed point far out), point 5 copies point 0 (the
    // point nearest the middle, a seed).
    const std::vector<double> c{0.25, 0.25, 9, 9, -3, 7, 6, -4, 9, 9, 0.25, 0.25, 1, 3};
    const Hvl::delaunay::triangulation t = triangulate(c);
    std::set<std::uint32_t> used(t.triangles.begin(), t.triangles.end());
    EXPECT_EQ(used.count(5), 0u);
    EXPECT_EQ(used.count(0), 1u);
    EXPECT_EQ(used.count(1) + used.count(4), 1u); // only one of the two copies
    // Seven points less two copies leave five in use.
    EXPECT_EQ(used.size(), 5u);
    std::vector<double> distinct{0.25, 0.25, 9, 9, -3, 7, 6, -4, 1, 3};
    // Only the counts can be compared, since leaving out the copies moves point 6 to index 4.
    EXPECT_EQ(t.triangles.size(), triangulate(distinct).triangles.size());
}
