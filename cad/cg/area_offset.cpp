// Offset and cleaning of areas.
//
// Departure from the design it follows: the mitre of a corner that turns back by nearly
// half a circle is clipped at 10 |d| (see mitre_factor); the design moved it without bound.

#include "cad/cg/area_offset.h"

#include <algorithm>
#include <compare>
#include <numbers>

#include "cad/cg/area_boolean.h"

namespace Hvl::cg {

// Moves corner c along the bisector of its incoming and outgoing directions, turned a quarter to
// the right. For p (0,0), c (1,0), n (1,1), a_in is 0 and h is pi/4, so the shift is f * (0.707,
// -0.707).
vertex<double> offset_corner(const vertex<double>& p, const vertex<double>& c, const vertex<double>& n, double d)
{
    constexpr double pi = std::numbers::pi;
    const double a_in = std::atan2(c.y - p.y, c.x - p.x);
    const double a_out = std::atan2(n.y - c.y, n.x - c.x);
    double t = a_out - a_in;
    // The difference of two atan2 results can leave [-pi, pi), and halving it unwrapped would
    // point the bisector the opposite way. From 3pi/4 to -3pi/4, t is -3pi/2 and wraps to pi/2, a
    // left quarter turn.
    if (t < -pi || t >= pi)
        t = (t + pi) - std::floor((t + pi) / (2.0 * pi)) * 2.0 * pi - pi;
    const double h = t / 2.0;
    const double f = mitre_factor(d, std::cos(h));
    return {c.x + f * std::sin(a_in + h), c.y + f * -std::cos(a_in + h)};
}

void offset_area(area& a, double d)
{
    if (!a.empty()) {
        a.normalize_orientation();
        // Output starts at the ring's own begin, so vertices are overwritten in place and their
        // number stays the same.
        for (area_ring& ring : a)
            offset_ring(ring.begin(), ring.end(), ring.begin(), d);
    }
    // Union with itself rebuilds the moved rings to the contract of the boolean operations. If it
    // throws, a holds the moved rings, not those passed in.
    area_binary_operation(area_op_union, a, a, a);
}

namespace {

double sq(double v)
{
    return v * v;
}

double sq_dist(const vertex<double>& a, const vertex<double>& b)
{
    return sq(a.x - b.x) + sq(a.y - b.y);
}

// A positive dot product means q lies beyond b, or beyond a, so that end is nearest; otherwise the
// cross product over the edge length gives the perpendicular distance. When a equals b this is
// 0/0, and the NaN fails the caller's < tol test.
double segment_distance(const vertex<double>& q, const vertex<double>& a, const vertex<double>& b)
{
    if ((b.x - a.x) * (q.x - b.x) + (b.y - a.y) * (q.y - b.y) > 0.0)
        return std::sqrt(sq_dist(q, b));
    if ((a.x - b.x) * (q.x - a.x) + (a.y - b.y) * (q.y - a.y) > 0.0)
        return std::sqrt(sq_dist(q, a));
    return std::fabs((q.y - a.y) * (b.x - a.x) - (q.x - a.x) * (b.y - a.y)) / std::sqrt(sq_dist(a, b));
}

// The candidates of edge a-b, nearest to a first; equal distances keep the order of the
// vertex set (ascending x, then y).
std::vector<vertex<double>> candidates(const std::vector<vertex<double>>& set, const vertex<double>& a,
                                       const vertex<double>& b, double tol)
{
    const double tol2 = tol * tol;
    std::vector<vertex<double>> found;
    // Vertices within tol of either end are skipped, which also keeps the edge's own ends out.
    for (const vertex<double>& q : set)
        if (sq_dist(q, a) > tol2 && sq_dist(q, b) > tol2 && segment_distance(q, a, b) < tol)
            found.push_back(q);
    std::stable_sort(found.begin(), found.end(),
                     [&](const vertex<double>& l, const vertex<double>& r) { return sq_dist(l, a) < sq_dist(r, a); });
    return found;
}

} // namespace

void insert_near_vertices(area& a, double tol)
{
    // weak_order keeps the sort well defined for NaN coordinates and counts -0 equal to +0.
    auto less = [](const vertex<double>& l, const vertex<double>& r) {
        const auto cx = std::weak_order(l.x, r.x);
        return cx != 0 ? cx < 0 : std::weak_order(l.y, r.y) < 0;
    };
    // The set is copied before any ring changes, so every ring is tested against the same original
    // vertices.
    std::vector<vertex<double>> set(a.vertices_begin(), a.vertices_end());
    std::sort(set.begin(), set.end(), less);
    set.erase(std::unique(set.begin(), set.end(), [&](const vertex<double>& l, const vertex<double>& r) {
                  return !less(l, r) && !less(r, l);
              }),
              set.end());

    for (area_ring& ring : a) {
        if (ring.size() < 2)
            continue;
        std::vector<vertex<double>> out;
        out.reserve(ring.size());
        out.push_back(ring.front());
        for (std::size_t i = 1; i < ring.size(); ++i) {
            const std::vector<vertex<double>> c = candidates(set, ring[i - 1], ring[i], tol);
            out.insert(out.end(), c.begin(), c.end());
            out.push_back(ring[i]);
        }
        // The closing edge runs from the last vertex to the first. Its candidates, nearest to the
        // last first, go in front of the ring, which in cyclic order puts them between the two.
        const std::vector<vertex<double>> closing = candidates(set, out.back(), out.front(), tol);
        out.insert(out.begin(), closing.begin(), closing.end());
        static_cast<std::vector<vertex<double>>&>(ring) = std::move(out);
    }
}

void clean_area(area& a, double tol)
{
    insert_near_vertices(a, tol);
    for (area_ring& ring : a) {
        bool removed = true;
        while (removed && ring.size() > 3) {
            removed = false;
            const std::size_t n = ring.size();
            for (std::size_t i = 0; i < n; ++i) {
                const vertex<double>& p = ring[(i + n - 1) % n];
                const vertex<double>& v = ring[i];
                const vertex<double>& nx = ring[(i + 1) % n];
                const double t = std::fabs(((v.x - p.x) * (nx.y - p.y) - (nx.x - p.x) * (v.y - p.y)) / 2.0);
                // Twice-used or collinear points span no area: (0,0), (1,0), (2,0) gives 0 and the
                // middle one goes, while (1,0.001) gives 0.001 and stays.
                if (t < 1e-15) {
                    ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                    removed = true;
                    // Erasing changes the neighbours and invalidates n and the references, so the
                    // scan restarts; the loop condition never lets a ring shrink below 3 vertices.
                    break;
                }
            }
        }
    }
    area_binary_operation(area_op_union, a, a, a);
}

} // namespace Hvl::cg
