// Offset copies of polysegs (the session's wing lines).
//
// Each element is moved d to the right of travel onto its carrier: a
// straight onto the parallel line, an arc onto the concentric circle whose
// radius is |r| - d for a right turn and |r| + d for a left one. Neighbours
// meet where their carriers cross (for two straights the mitre point); where
// they already meet, as tangent arcs and straights do, the shared end is
// kept. A straight whose piece between its two meeting points points back
// against its travel, or has no length, is dropped and its neighbours are
// joined directly, one at a time until none is left; so the element count may
// fall. An arc whose radius would reach 0 or pass its centre fails the
// offset: such a line has no offset copy.
#include "dtm_engine.h"
#include "engine_internal.h"
#include "polyseg_geometry.h"

#include <cmath>
#include <optional>

using namespace dtm_engine;

namespace {

struct pt {
    double x, y;
};

struct carrier {
    const polyseg_element* e;
    // Straight: a point of the offset line and the unit direction.
    pt p{}, u{};
    // Arc: centre and offset radius (unsigned).
    pt c{};
    double r = 0;
    pt start{}, end{};  // the element's own offset ends
};

double dist(pt a, pt b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The offset of a position on an element whose travel there is (sx, sy).
pt shifted(double x, double y, double sx, double sy, double d) { return {x + d * sy, y - d * sx}; }

std::optional<carrier> make_carrier(const polyseg_element& e, double d)
{
    carrier c{&e};
    double len = element_length(e);
    double x, y, sb, cb;
    element_at(e, 0, &x, &y, &sb, &cb);
    c.start = shifted(x, y, sb, cb, d);
    element_at(e, len, &x, &y, &sb, &cb);
    c.end = shifted(x, y, sb, cb, d);
    if (e.radius == 0) {
        if (len == 0) return std::nullopt;
        c.u = {(e.x2 - e.x1) / len, (e.y2 - e.y1) / len};
        c.p = c.start;
    } else {
        c.c = {e.cx, e.cy};
        c.r = std::abs(e.radius) - (e.radius > 0 ? d : -d);
        // Too small a circle stands for a collapsed arc.
        if (c.r <= 1e-9 * std::max(1.0, std::abs(e.radius))) return std::nullopt;
        // The ends on the offset circle, along the radii of the original ends.
        auto on_circle = [&](double px, double py) {
            double rr = std::hypot(px - e.cx, py - e.cy);
            return pt{e.cx + (px - e.cx) * c.r / rr, e.cy + (py - e.cy) * c.r / rr};
        };
        c.start = on_circle(e.x1, e.y1);
        c.end = on_circle(e.x2, e.y2);
    }
    return c;
}

// Crossings of two carriers.
std::vector<pt> crossings(const carrier& a, const carrier& b)
{
    std::vector<pt> out;
    bool la = a.e->radius == 0, lb = b.e->radius == 0;
    if (la && lb) {
        double det = a.u.x * b.u.y - a.u.y * b.u.x;
        if (std::abs(det) < 1e-12) return out;
        double t = ((b.p.x - a.p.x) * b.u.y - (b.p.y - a.p.y) * b.u.x) / det;
        out.push_back({a.p.x + t * a.u.x, a.p.y + t * a.u.y});
        return out;
    }
    if (!la && !lb) {
        double dd = dist(a.c, b.c);
        if (dd == 0 || dd > a.r + b.r || dd < std::abs(a.r - b.r)) return out;
        double m = (a.r * a.r - b.r * b.r + dd * dd) / (2 * dd);
        double h = std::sqrt(std::max(0.0, a.r * a.r - m * m));
        pt mid{a.c.x + m * (b.c.x - a.c.x) / dd, a.c.y + m * (b.c.y - a.c.y) / dd};
        pt n{-(b.c.y - a.c.y) / dd, (b.c.x - a.c.x) / dd};
        out.push_back({mid.x + h * n.x, mid.y + h * n.y});
        out.push_back({mid.x - h * n.x, mid.y - h * n.y});
        return out;
    }
    const carrier& l = la ? a : b;
    const carrier& c = la ? b : a;
    double fx = l.p.x - c.c.x, fy = l.p.y - c.c.y;
    double bq = fx * l.u.x + fy * l.u.y, cq = fx * fx + fy * fy - c.r * c.r;
    double disc = bq * bq - cq;
    if (disc < 0) return out;
    double s = std::sqrt(disc);
    for (double t : {-bq - s, -bq + s}) out.push_back({l.p.x + t * l.u.x, l.p.y + t * l.u.y});
    return out;
}

struct joint {
    pt end_of_first, start_of_second;  // equal unless the carriers never meet
};

joint meet(const carrier& a, const carrier& b)
{
    constexpr double same_m = 1e-9;
    if (dist(a.end, b.start) <= same_m) return {a.end, a.end};
    pt near{(a.end.x + b.start.x) / 2, (a.end.y + b.start.y) / 2};
    auto xs = crossings(a, b);
    if (xs.empty()) return {a.end, b.start};  // joined by a straight piece
    pt best = xs.front();
    for (pt q : xs)
        if (dist(q, near) < dist(best, near)) best = q;
    return {best, best};
}

polyseg_element element_between(const carrier& c, pt s, pt e)
{
    polyseg_element out = *c.e;
    out.x1 = s.x;
    out.y1 = s.y;
    out.x2 = e.x;
    out.y2 = e.y;
    if (c.e->radius != 0) out.radius = c.e->radius > 0 ? c.r : -c.r;
    return out;
}

}  // namespace

extern "C" {

int TM_OffsetPolyseg(int ps, double d, int* ps2)
{
    TM_ENTRY();
    if (ps2) *ps2 = 0;
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    const auto& src = s->elements;
    if (src.empty() || !std::isfinite(d)) return TM_INVALID_RECORD;
    bool closed = s->closed_flag || (src.front().x1 == src.back().x2 && src.front().y1 == src.back().y2);
    std::vector<carrier> cs;
    for (const auto& e : src) {
        auto c = make_carrier(e, d);
        if (!c) {
            if (e.radius != 0) return TM_INVALID_RECORD;
            continue;  // a straight of no length has no direction
        }
        cs.push_back(*c);
    }
    for (;;) {
        size_t n = cs.size();
        if (n == 0 || (closed && n < 2)) return TM_INVALID_RECORD;
        std::vector<pt> starts(n), ends(n);
        std::vector<int> link_after(n, 0);
        for (size_t k = 0; k < n; ++k) {
            starts[k] = cs[k].start;
            ends[k] = cs[k].end;
        }
        for (size_t k = 0; k + 1 < n || (closed && k < n); ++k) {
            size_t j = (k + 1) % n;
            joint m = meet(cs[k], cs[j]);
            ends[k] = m.end_of_first;
            starts[j] = m.start_of_second;
            link_after[k] = dist(m.end_of_first, m.start_of_second) > 0;
        }
        // The first straight that vanished or turned round goes.
        size_t drop = n;
        for (size_t k = 0; k < n && drop == n; ++k) {
            if (cs[k].e->radius != 0) continue;
            double along = (ends[k].x - starts[k].x) * cs[k].u.x + (ends[k].y - starts[k].y) * cs[k].u.y;
            if (along <= 1e-9) drop = k;
        }
        if (drop < n) {
            cs.erase(cs.begin() + static_cast<long>(drop));
            continue;
        }
        polyseg out;
        out.start_station = s->start_station;
        out.closed_flag = s->closed_flag;
        for (size_t k = 0; k < n; ++k) {
            out.elements.push_back(element_between(cs[k], starts[k], ends[k]));
            if (link_after[k]) {
                const pt& b = starts[(k + 1) % n];
                out.elements.push_back({ends[k].x, ends[k].y, b.x, b.y, 0.0, 0.0, 0.0});
            }
        }
        int id = store_polyseg(std::move(out));
        if (ps2) *ps2 = id;
        return TM_OK;
    }
}

}  // extern "C"
