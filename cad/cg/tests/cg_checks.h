/*
 * Checks the shape of an area through gtest expectations: ring size, repeated points, winding and,
 * on request, crossing edges. The expectations do not stop at a failure, so one call can report
 * several, each with the caller's legend. The crossing test gathers the edges of all rings first,
 * so it also finds an outer ring cut by a hole.
 */
#pragma once
// Structural checks every boolean-operation result must pass.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "cad/cg/area.h"

namespace cg_test {

// Positive for a counter-clockwise turn: (0,0), (1,0), (1,1) gives 1.
inline double orient(const Hvl::vertex<double>& a, const Hvl::vertex<double>& b, const Hvl::vertex<double>& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Rings of at least 3 vertices that never visit a point twice, outer rings clockwise and
// holes counter-clockwise; with check_crossings, no two edges cross in their interiors.
inline void expect_well_formed(const Hvl::cg::area& a, const std::string& legend, bool check_crossings)
{
    for (const Hvl::cg::area_ring& r : a) {
        EXPECT_GE(r.size(), 3u) << legend;
        std::set<std::pair<double, double>> seen;
        for (const auto& v : r)
            EXPECT_TRUE(seen.insert({v.x == 0 ? 0.0 : v.x, v.y == 0 ? 0.0 : v.y}).second)
                << legend << ": point visited twice " << v.x << " " << v.y;
        const double s = Hvl::cg::ring_signed_area(r);
        if (r.hole)
            EXPECT_GT(s, 0.0) << legend << ": hole not counter-clockwise";
        else
            EXPECT_LT(s, 0.0) << legend << ": outer ring not clockwise";
    }
    if (!check_crossings)
        return;
    struct seg {
        Hvl::vertex<double> a, b;
    };
    std::vector<seg> segs;
    for (const Hvl::cg::area_ring& r : a)
        for (std::size_t i = 0; i < r.size(); ++i)
            segs.push_back({r[i], r[(i + 1) % r.size()]});
    // Compares every pair, so the cost grows with the square of the edge count.
    for (std::size_t i = 0; i < segs.size(); ++i)
        for (std::size_t j = i + 1; j < segs.size(); ++j) {
            const seg& s = segs[i];
            const seg& t = segs[j];
            const double o1 = orient(s.a, s.b, t.a), o2 = orient(s.a, s.b, t.b);
            const double o3 = orient(t.a, t.b, s.a), o4 = orient(t.a, t.b, s.b);
            // Each edge must have the other's ends strictly on opposite sides. A shared corner, a
            // touch or a collinear overlap gives a 0 and passes.
            const bool proper = ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
            EXPECT_FALSE(proper) << legend << ": edges cross (" << s.a.x << "," << s.a.y << ")-(" << s.b.x << ","
                                 << s.b.y << ") and (" << t.a.x << "," << t.a.y << ")-(" << t.b.x << "," << t.b.y << ")";
        }
}

} // namespace cg_test
