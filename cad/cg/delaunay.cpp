// Sweep-hull Delaunay triangulation (radial sweep from a seed triangle, hull walk through
// an angle hash, iterative edge flips).
//
// Departures from the design it follows:
// - A coordinate that is not finite is refused before anything else ("point list holds a
//   coordinate that is not finite"): a NaN key would break the sort the sweep relies on.
// - A point whose pseudo-angle about the centre is undefined (the centre itself) hashes to
//   slot 0; the slot only chooses where the search for a visible hull edge starts.
// - The hull walk of a flip is bounded: while a point is being attached the hull is partly
//   relinked, so the walk along successors falls back to the predecessors.
//
// Notation: h is a half-edge (a position in the triangle list), next(h) and prev(h) the
// other two half-edges of its triangle; o(p, q, r) < 0 when p, q, r run counter-clockwise.

#include "cad/cg/delaunay.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace Hvl::delaunay {
namespace {

// The tolerance is absolute, so it matters only near the origin: neighbouring doubles of magnitude
// 2 and above lie farther apart than this, and there only equal coordinates pass.
constexpr double epsilon = 2.220446049250313e-16;
// Start value of the minimum searches and the radius given to a degenerate triangle. The searches
// compare with a strict <, so neither this value nor a distance that overflowed to infinity is
// chosen.
constexpr double largest = 1.7976931348623157e308;

// Triangle k owns positions 3k to 3k + 2 and the step wraps inside that block: 4 gives 3 + 5 % 3 =
// 5, and 5 gives 3 + 6 % 3 = 3. h must not be none.
inline std::uint32_t next_half(std::uint32_t h)
{
    return 3 * (h / 3) + (h + 1) % 3;
}

// Adding 2 modulo 3 steps back by one without wrapping the unsigned value at 0: 0 gives 2, and 3
// gives 3 + 5 % 3 = 5.
inline std::uint32_t prev_half(std::uint32_t h)
{
    return 3 * (h / 3) + (h + 2) % 3;
}

// Squared distance: the callers only compare the results, and squaring keeps their order.
inline double dist(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return dx * dx + dy * dy;
}

// For (0,0), (1,0), (1,1) this is 0 * 0 - 1 * 1 = -1, the counter-clockwise sign. Collinear points
// give 0.
inline double orient(double px, double py, double qx, double qy, double rx, double ry)
{
    return (qy - py) * (rx - qx) - (qx - px) * (ry - qy);
}

// Unlike v != 0.0, this is false for NaN too, so a NaN length or determinant counts as degenerate.
inline bool nonzero(double v)
{
    return v > 0.0 || v < 0.0;
}

// Offset of the circumcentre from a; false when the triangle is degenerate.
inline bool circum_offset(double ax, double ay, double bx, double by, double cx, double cy, double& x, double& y)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double dd = dx * ey - dy * ex;
    // For a = (0,0), b = (2,0), c = (0,2): bl = cl = dd = 4, so x = y = 2 * 4 * 0.5 / 4 = 1. Both
    // are written before the degeneracy test, so they may be infinite or NaN when the result is
    // false.
    x = (ey * bl - dy * cl) * 0.5 / dd;
    y = (dx * cl - ex * bl) * 0.5 / dd;
    return nonzero(bl) && nonzero(cl) && nonzero(dd);
}

// Squared radius; a degenerate triangle gets the largest value and so loses to every proper
// candidate in the seed search.
inline double circumradius(double ax, double ay, double bx, double by, double cx, double cy)
{
    double x = 0.0;
    double y = 0.0;
    if (!circum_offset(ax, ay, bx, by, cx, cy, x, y))
        return largest;
    return x * x + y * y;
}

// True when p lies strictly inside the circle through a, b, c, which must run clockwise; the other
// orientation reverses the sign. Cocircular points give 0 and so no flip, which keeps flip_pass
// from swapping the two diagonals of a square back and forth.
inline bool in_circle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    const double dx = ax - px;
    const double dy = ay - py;
    const double ex = bx - px;
    const double ey = by - py;
    const double fx = cx - px;
    const double fy = cy - py;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0.0;
}

// Fills one triangulation, which must start empty: run takes 0, 1 and 2 as the half-edges of the
// seed triangle. It keeps a pointer into the coordinates and a reference to the result, so both
// must stay in place until run returns.
class builder {
public:
    builder(const std::vector<double>& coords, triangulation& t) : c_(coords.data()), t_(t) {}

    void run(std::size_t n);

private:
    double x(std::uint32_t i) const { return c_[2 * std::size_t(i)]; }
    double y(std::uint32_t i) const { return c_[2 * std::size_t(i) + 1]; }
    std::size_t hash_key(double px, double py) const;
    void link(std::uint32_t h, std::uint32_t g);
    void set_opposite(std::uint32_t h, std::uint32_t g);
    std::uint32_t add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t na,
                               std::uint32_t nb, std::uint32_t nc);
    std::uint32_t flip_pass(std::uint32_t a);
    void retarget_hull_triangle(std::uint32_t from, std::uint32_t to);

    const double* c_;
    triangulation& t_;
    std::size_t n_ = 0;
    // Hull vertices by direction from the centre. Entries are not erased when a vertex leaves the
    // hull, so a reader must check that the vertex is not linked to itself.
    std::vector<std::uint32_t> hash_;
    double cx_ = 0.0;
    double cy_ = 0.0;
    // Edges still to be tested in flip_pass; a member so that its storage is reused from call to
    // call.
    std::vector<std::uint32_t> stack_;
};

// Maps a direction to a slot without trigonometry. The pseudo-angle a grows counter-clockwise from
// west: west 0, south 1, east 2, north 3, so with 4 slots the point due east of the centre gets
// floor(2 / 4 * 4) = 2.
std::size_t builder::hash_key(double px, double py) const
{
    const double dx = px - cx_;
    const double dy = py - cy_;
    const double q = dx / (std::fabs(dx) + std::fabs(dy));
    const double a = dy > 0.0 ? 3.0 - q : 1.0 + q;
    const double k = std::floor(a / 4.0 * static_cast<double>(hash_.size()));
    // At the centre (0 / 0) the angle is undefined; any slot would do.
    if (!(k >= 0.0))
        return 0;
    const auto key = static_cast<std::size_t>(std::llround(k));
    // Just above west, a can round up to 4 and give a key equal to the size, which wraps to slot
    // 0.
    return key < hash_.size() ? key : key % hash_.size();
}

// An index equal to the size appends, so the list grows one entry at a time behind the triangle
// list; a larger index would leave a gap and throws.
void builder::set_opposite(std::uint32_t h, std::uint32_t g)
{
    std::vector<std::uint32_t>& he = t_.halfedges;
    if (h == he.size())
        he.push_back(g);
    else if (h < he.size())
        he[h] = g;
    else
        throw cg::error("Cannot link edge");
}

// Keeps the opposites mutual: if h names g, g names h. With none only h is written, which marks a
// hull edge.
void builder::link(std::uint32_t h, std::uint32_t g)
{
    set_opposite(h, g);
    if (g != none)
        set_opposite(g, h);
}

// na, nb and nc are the opposites of the edges a-b, b-c and c-a. The links must be made in this
// order, because each of them appends the next half-edge. Returns the first position of the
// triangle, the half-edge from a to b.
std::uint32_t builder::add_triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t na,
                                    std::uint32_t nb, std::uint32_t nc)
{
    const auto t = static_cast<std::uint32_t>(t_.triangles.size());
    t_.triangles.push_back(a);
    t_.triangles.push_back(b);
    t_.triangles.push_back(c);
    link(t, na);
    link(t + 1, nb);
    link(t + 2, nc);
    return t;
}

// Called when a flip moves a hull edge from position from to position to: the hull vertex that
// recorded the old position gets the new one. Only the first match changes, and without a match
// nothing does.
void builder::retarget_hull_triangle(std::uint32_t from, std::uint32_t to)
{
    std::uint32_t e = t_.hull_start;
    for (std::size_t steps = 0; steps < n_; ++steps) {
        if (t_.hull_tri[e] == from) {
            t_.hull_tri[e] = to;
            return;
        }
        const std::uint32_t nx = t_.hull_next[e];
        // A vertex linked to itself has left the hull, and following it would never get further.
        if (nx == e || nx == t_.hull_start)
            break;
        e = nx;
    }
    e = t_.hull_start;
    for (std::size_t steps = 0; steps < n_; ++steps) {
        if (t_.hull_tri[e] == from) {
            t_.hull_tri[e] = to;
            return;
        }
        e = t_.hull_prev[e];
        if (e == t_.hull_start)
            return;
    }
}

// Restores the Delaunay condition outwards from half-edge a, whose triangle has the new point p0
// at its third corner. A flip replaces the diagonal pr-pl by p0-p1; the loop goes on with a, now
// p1 to pl, and stacks br, pr to p1. The bottom entry, popped last, still starts at the original
// pr, so the returned half-edge runs from p0 to that corner, and run can store it as a hull edge.
std::uint32_t builder::flip_pass(std::uint32_t a)
{
    std::vector<std::uint32_t>& tri = t_.triangles;
    std::vector<std::uint32_t>& he = t_.halfedges;
    std::size_t i = 0;
    std::uint32_t ar = 0;
    stack_.clear();
    for (;;) {
        ar = prev_half(a);
        const std::uint32_t b = he[a];
        bool flipped = false;
        if (b != none) {
            const std::uint32_t al = next_half(a);
            const std::uint32_t bl = prev_half(b);
            const std::uint32_t br = next_half(b);
            const std::uint32_t p0 = tri[ar];
            const std::uint32_t pr = tri[a];
            const std::uint32_t pl = tri[al];
            const std::uint32_t p1 = tri[bl];
            if (in_circle(x(p0), y(p0), x(pr), y(pr), x(pl), y(pl), x(p1), y(p1))) {
                tri[a] = p1;
                tri[b] = p0;
                // The hull edge p1 to pl moves from position bl to a, so hull_tri has to follow
                // it.
                const std::uint32_t hbl = he[bl];
                if (hbl == none)
                    retarget_hull_triangle(bl, a);
                link(a, hbl);
                // he[ar] must be read here, before the next link overwrites it with the new
                // diagonal.
                link(b, he[ar]);
                link(ar, bl);
                if (i < stack_.size())
                    stack_[i] = br;
                else
                    stack_.push_back(br);
                ++i;
                flipped = true;
            }
        }
        if (flipped)
            continue;
        if (i == 0)
            break;
        --i;
        a = stack_[i];
    }
    return ar;
}

// Picks a seed triangle, sorts the points by distance from its circumcentre and attaches them one
// by one to the hull. Throws when there are no points, when all coincide or when all are
// collinear.
void builder::run(std::size_t n)
{
    n_ = n;
    double min_x = largest, min_y = largest;
    double max_x = -largest, max_y = -largest;
    for (std::uint32_t i = 0; i < n; ++i) {
        min_x = std::min(min_x, x(i));
        min_y = std::min(min_y, y(i));
        max_x = std::max(max_x, x(i));
        max_y = std::max(max_y, y(i));
    }
    const double mx = (min_x + max_x) / 2.0;
    const double my = (min_y + max_y) / 2.0;

    std::uint32_t i0 = none, i1 = none, i2 = none;
    double best = largest;
    for (std::uint32_t i = 0; i < n; ++i) {
        const double d = dist(mx, my, x(i), y(i));
        if (d < best) {
            i0 = i;
            best = d;
        }
    }
    if (i0 == none)
        throw cg::error("could not find first point");
    best = largest;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i == i0)
            continue;
        const double d = dist(x(i0), y(i0), x(i), y(i));
        // d > 0.0 passes over copies of the first point, which would make the seed degenerate.
        if (d < best && d > 0.0) {
            i1 = i;
            best = d;
        }
    }
    if (i1 == none)
        throw cg::error("could not find second point");
    double best_r = largest;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (i == i0 || i == i1)
            continue;
        const double r = circumradius(x(i0), y(i0), x(i1), y(i1), x(i), y(i));
        if (r < best_r) {
            i2 = i;
            best_r = r;
        }
    }
    if (!(best_r < largest))
        throw cg::error("not triangulation");
    // The seed must run clockwise, as in_circle and the visibility tests expect: (0,0), (1,0),
    // (0,1) gives -1 and is swapped.
    if (orient(x(i0), y(i0), x(i1), y(i1), x(i2), y(i2)) < 0.0)
        std::swap(i1, i2);
    {
        double ox = 0.0, oy = 0.0;
        circum_offset(x(i0), y(i0), x(i1), y(i1), x(i2), y(i2), ox, oy);
        cx_ = x(i0) + ox;
        cy_ = y(i0) + oy;
    }

    std::vector<double> dists(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double d = dist(x(i), y(i), cx_, cy_);
        // NaN would break the strict ordering that std::sort requires.
        dists[i] = std::isnan(d) ? largest : d;
    }
    std::vector<std::uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (dists[a] != dists[b])
            return dists[a] < dists[b];
        // Ties go by x, then y, so identical points end up side by side and the sweep needs to
        // compare a point only with the one before.
        const double dx = x(a) - x(b);
        if (dx != 0.0)
            return dx < 0.0;
        return y(a) - y(b) < 0.0;
    });

    hash_.assign(static_cast<std::size_t>(std::llround(std::ceil(std::sqrt(static_cast<double>(n))))), none);
    t_.hull_next.assign(n, 0);
    t_.hull_prev.assign(n, 0);
    t_.hull_tri.assign(n, 0);
    t_.hull_start = i0;
    t_.hull_next[i0] = t_.hull_prev[i2] = i1;
    t_.hull_next[i1] = t_.hull_prev[i0] = i2;
    t_.hull_next[i2] = t_.hull_prev[i1] = i0;
    t_.hull_tri[i0] = 0;
    t_.hull_tri[i1] = 1;
    t_.hull_tri[i2] = 2;
    hash_[hash_key(x(i0), y(i0))] = i0;
    hash_[hash_key(x(i1), y(i1))] = i1;
    hash_[hash_key(x(i2), y(i2))] = i2;
    // n points give at most 2n - 5 triangles, hence 6n - 15 half-edges: 9 for n = 4.
    const std::size_t room = n < 3 ? 3 : 6 * n - 15;
    t_.triangles.reserve(room);
    t_.halfedges.reserve(room);
    add_triangle(i0, i1, i2, none, none, none);

    std::vector<std::uint32_t>& next = t_.hull_next;
    std::vector<std::uint32_t>& prev = t_.hull_prev;
    std::vector<std::uint32_t>& htri = t_.hull_tri;
    double xp = std::nan("");
    double yp = std::nan("");
    for (std::size_t k = 0; k < n; ++k) {
        const std::uint32_t i = order[k];
        const double px = x(i);
        const double py = y(i);
        if (k > 0 && std::fabs(px - xp) <= epsilon && std::fabs(py - yp) <= epsilon)
            continue;
        xp = px;
        yp = py;
        auto near = [&](std::uint32_t s) { return std::fabs(px - x(s)) <= epsilon && std::fabs(py - y(s)) <= epsilon; };
        if (near(i0) || near(i1) || near(i2))
            continue;

        const std::size_t key = hash_key(px, py);
        std::uint32_t start = none;
        for (std::size_t j = 0; j < hash_.size(); ++j) {
            const std::uint32_t s = hash_[(key + j) % hash_.size()];
            // Skips slots whose vertex has left the hull. The search then starts one vertex
            // earlier, at its predecessor.
            if (s != none && s != next[s]) {
                start = prev[s];
                break;
            }
        }
        if (start == none)
            start = prev[t_.hull_start];
        std::uint32_t e = start;
        bool sees = true;
        // Looks for the first hull edge that the point sees. A collinear edge gives 0 and counts
        // as unseen; after a full round without a visible edge the point is left out of the
        // triangulation.
        while (orient(px, py, x(e), y(e), x(next[e]), y(next[e])) >= 0.0) {
            e = next[e];
            if (e == start) {
                sees = false;
                break;
            }
        }
        if (!sees)
            continue;

        std::uint32_t t = add_triangle(e, i, next[e], none, none, htri[e]);
        htri[i] = flip_pass(t + 2);
        // t is the half-edge from e to i, and the flips leave it at its position, so it can be
        // recorded after flip_pass.
        htri[e] = t;

        std::uint32_t nn = next[e];
        // Each further visible edge nn to q is closed with a triangle, and nn, now covered, is
        // linked to itself as the mark of removal.
        while (orient(px, py, x(nn), y(nn), x(next[nn]), y(next[nn])) < 0.0) {
            const std::uint32_t q = next[nn];
            t = add_triangle(nn, i, q, htri[i], none, htri[nn]);
            htri[i] = flip_pass(t + 2);
            next[nn] = nn;
            nn = q;
        }
        // Backwards only if the search stopped at its first edge; otherwise it has already found
        // the edge before e unseen.
        if (e == start) {
            while (orient(px, py, x(prev[e]), y(prev[e]), x(e), y(e)) < 0.0) {
                const std::uint32_t q = prev[e];
                t = add_triangle(q, i, e, none, htri[e], htri[q]);
                flip_pass(t + 2);
                htri[q] = t;
                next[e] = e;
                e = q;
            }
        }
        prev[i] = e;
        // The old start may just have been covered, while e is certainly on the hull.
        t_.hull_start = e;
        prev[nn] = i;
        next[e] = i;
        next[i] = nn;
        hash_[hash_key(px, py)] = i;
        hash_[hash_key(x(e), y(e))] = e;
    }
}

} // namespace

// An odd last value is neither checked nor used: 7 coordinates give 3 points.
triangulation triangulate(const std::vector<double>& coords)
{
    const std::size_t n = coords.size() / 2;
    for (std::size_t i = 0; i < 2 * n; ++i)
        if (!std::isfinite(coords[i]))
            throw cg::error("point list holds a coordinate that is not finite");
    triangulation t;
    t.coords = &coords;
    builder(coords, t).run(n);
    return t;
}

double hull_area(const triangulation& t)
{
    if (!t.coords || t.hull_next.empty())
        return 0.0;
    const std::vector<double>& c = *t.coords;
    double s = 0.0;
    double comp = 0.0;
    std::uint32_t e = t.hull_start;
    for (std::size_t steps = 0; steps < t.hull_next.size(); ++steps) {
        const std::uint32_t p = t.hull_prev[e];
        // Twice the signed trapezoid under the edge p to e. For the clockwise (0,0), (0,1), (1,0)
        // the terms are 0, 1 and 0, twice the area 0.5.
        const double k = (c[2 * std::size_t(e)] - c[2 * std::size_t(p)]) * (c[2 * std::size_t(e) + 1] + c[2 * std::size_t(p) + 1]);
        const double m = s + k;
        // Collects what rounding drops from the sum: for s = 1e16 and k = 1, m stays 1e16 and (s -
        // m) + k returns the lost 1.
        comp += std::fabs(s) >= std::fabs(k) ? (s - m) + k : (k - m) + s;
        s = m;
        e = t.hull_next[e];
        if (e == t.hull_start)
            break;
    }
    return s + comp;
}

} // namespace Hvl::delaunay
