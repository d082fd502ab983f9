// Geometry services: bearings and distances, picking and view selection,
// polysegs built by hand, stations along them, areas, and a polyseg written
// back as a SET.
//
// Conventions: bearings and azimuths are radians clockwise from north (+y);
// an arc element's radius is positive when its centre lies right of travel
// (it turns clockwise) and negative when left.
#include "dtm_engine.h"
#include "engine_internal.h"
#include "polyseg_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dtm_engine {

// The signed angle an arc turns through: negative clockwise (positive radius), positive
// anticlockwise, 0 for a straight. The length, area and position code all rely on this sign
// matching the radius's. An arc about (0, 0) from (0, 1) to (1, 0) with radius 1 has a1 = pi/2 and
// a2 = 0, so turn is pi/2 and the result -pi/2.
double element_sweep(const polyseg_element& e)
{
    if (e.radius == 0) return 0;
    double a1 = std::atan2(e.y1 - e.cy, e.x1 - e.cx), a2 = std::atan2(e.y2 - e.cy, e.x2 - e.cx);
    double two_pi = 2 * std::numbers::pi;
    double turn = e.radius > 0 ? a1 - a2 : a2 - a1;
    turn = std::fmod(turn, two_pi);
    // fmod keeps the sign of its argument, so an arc that crosses the atan2 seam at +-pi comes out
    // negative here and is brought back into one turn.
    if (turn < 0) turn += two_pi;
    // Ends that coincide leave the sweep at 0; ends that differ but share one angle from the
    // centre count as a full turn.
    if (turn == 0 && (e.x1 != e.x2 || e.y1 != e.y2)) turn = two_pi;
    return e.radius > 0 ? -turn : turn;
}

// Arc length uses the stored radius, not the distance of the ends from the centre, so both must
// agree for stations to meet the end points.
double element_length(const polyseg_element& e)
{
    if (e.radius == 0) return std::hypot(e.x2 - e.x1, e.y2 - e.y1);
    return std::abs(e.radius) * std::abs(element_sweep(e));
}

// Position and travel direction at distance s from the element's start. s is not limited here: the
// caller clamps it to the element's length, otherwise the result runs on along the line or round
// the circle.
void element_at(const polyseg_element& e, double s, double* x, double* y, double* sin_b, double* cos_b)
{
    if (e.radius == 0) {
        double len = std::hypot(e.x2 - e.x1, e.y2 - e.y1);
        // A straight of zero length has no direction; it reports north (0, 1) instead of dividing
        // by zero.
        double ux = len > 0 ? (e.x2 - e.x1) / len : 0, uy = len > 0 ? (e.y2 - e.y1) / len : 1;
        *x = e.x1 + ux * s;
        *y = e.y1 + uy * s;
        *sin_b = ux;
        *cos_b = uy;
        return;
    }
    double r = std::abs(e.radius);
    // Angles grow anticlockwise, so clockwise travel subtracts s / r from the start angle.
    double a = std::atan2(e.y1 - e.cy, e.x1 - e.cx) + (e.radius > 0 ? -s / r : s / r);
    *x = e.cx + r * std::cos(a);
    *y = e.cy + r * std::sin(a);
    // Clockwise travel runs along (sin a, -cos a), anticlockwise the reverse.
    double sx = e.radius > 0 ? std::sin(a) : -std::sin(a), sy = e.radius > 0 ? -std::cos(a) : std::cos(a);
    *sin_b = sx;
    *cos_b = sy;
}

// Null stands both for no selected context and for an unknown handle; the callers here report
// either as TM_NOT_FOUND.
polyseg* find_polyseg(int ps)
{
    context* c = current_context();
    if (!c) return nullptr;
    auto it = c->polysegs.find(ps);
    return it == c->polysegs.end() ? nullptr : &it->second;
}

// The two corners may come in any order; they are stored as minimum then maximum, which the
// overlap test in TM_SelectByView depends on. view indexes the array directly, so the caller
// checks its range first.
const std::array<double, 4>& set_view_window(context& c, int view, double x1, double y1, double x2, double y2)
{
    auto& w = c.view_window[static_cast<size_t>(view)];
    w = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    c.view_window_set[static_cast<size_t>(view)] = true;
    return w;
}

// Needs a selected context. The counter only moves forward here, so deleting a polyseg does not
// make its handle come round again.
int store_polyseg(polyseg&& seg)
{
    context* c = current_context();
    int id = c->next_polyseg++;
    c->polysegs[id] = std::move(seg);
    return id;
}

}  // namespace dtm_engine

using namespace dtm_engine;

namespace {

// A bounding box that starts inside out, so the first position taken sets all four sides. A single
// point gives x0 == x1, which does not count as empty.
struct box {
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    void take(double x, double y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x0 > x1; }
};

// The plan positions a record is drawn through, in order; a SET's radius
// points are left out.
std::vector<std::pair<double, double>> record_path(const project& p, const record& r)
{
    std::vector<std::pair<double, double>> out;
    switch (r.type) {
    case TM_POINT: out.push_back({r.geo[0], r.geo[1]}); break;
    case TM_PLINE:
        // Coordinates come in x, y pairs; the k + 1 test keeps an odd trailing value from being
        // read as half a pair.
        for (size_t k = 0; k + 1 < r.geo.size(); k += 2) out.push_back({r.geo[k], r.geo[k + 1]});
        break;
    case TM_TEXT:
    case TM_BLOCK:
        if (r.dv.size() >= 2) out.push_back({r.dv[0], r.dv[1]});
        break;
    case TM_SET:
        // Entries are point numbers, negative for radius points. Skipping those joins an arc's
        // ends by its chord, so picking and view selection see the chord and not the curve.
        for (int32_t e : r.iv) {
            if (e <= 0) continue;
            auto it = p.points.find(e);
            if (it == p.points.end()) continue;
            // The points map gives record numbers, which count from 1, hence the - 1 for the
            // index.
            const record& pt = p.records[static_cast<size_t>(it->second) - 1];
            out.push_back({pt.geo[0], pt.geo[1]});
        }
        break;
    default: break;
    }
    return out;
}

// The nearest position of a path to (x, y).
std::pair<double, double> nearest_on_path(const std::vector<std::pair<double, double>>& path, double x, double y)
{
    // The path must not be empty; TM_SearchObject skips empty ones before calling.
    std::pair<double, double> best = path.front();
    double best_d = HUGE_VAL;
    auto consider = [&](double px, double py) {
        double d = std::hypot(px - x, py - y);
        if (d < best_d) {
            best_d = d;
            best = {px, py};
        }
    };
    consider(path.front().first, path.front().second);
    for (size_t k = 1; k < path.size(); ++k) {
        auto [ax, ay] = path[k - 1];
        auto [bx, by] = path[k];
        double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
        // The foot of the perpendicular, held within the segment. For (0, 0) to (10, 0) and the
        // position (12, 3), 120 / 100 = 1.2 is clamped to 1 and gives (10, 0). A repeated vertex
        // has l2 = 0 and uses its start.
        double t = l2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / l2, 0.0, 1.0) : 0.0;
        consider(ax + t * dx, ay + t * dy);
    }
    return best;
}

}  // namespace

extern "C" {

int TM_Inverse(double x1, double y1, double x2, double y2, double* azimuth, double* distance)
{
    double dx = x2 - x1, dy = y2 - y1;
    // atan2 takes dx first, which measures from north clockwise instead of from east
    // anticlockwise. Due west gives -pi/2, raised below to 3 pi/2; coinciding points give azimuth
    // 0 and distance 0.
    double a = std::atan2(dx, dy);
    if (a < 0) a += 2 * std::numbers::pi;
    if (azimuth) *azimuth = a;
    if (distance) *distance = std::hypot(dx, dy);
    return TM_OK;
}

int TM_SearchObject(double x, double y, double, double tolX, double tolY, int, int, int, int, int, int, int, int* o1,
                    int* o2, int* o3, int* found, int, int* o4, int* o5)
{
    TM_ENTRY();
    TM_PROJECT(p);
    for (int* o : {o1, o2, o3, o4, o5})
        if (o) *o = 0;
    if (found) *found = 0;
    int best = 0;
    double best_d = HUGE_VAL;
    for (size_t k = 0; k < p->records.size(); ++k) {
        const record& r = p->records[k];
        if (r.deleted) continue;
        auto path = record_path(*p, r);
        if (path.empty()) continue;
        auto [nx, ny] = nearest_on_path(path, x, y);
        // The tolerances are half widths, and their sign does not matter.
        if (std::abs(nx - x) > std::abs(tolX) || std::abs(ny - y) > std::abs(tolY)) continue;
        double d = std::hypot(nx - x, ny - y);
        if (d < best_d) {  // ties keep the lower record number
            best_d = d;
            best = static_cast<int>(k + 1);
        }
    }
    // found carries the record number itself, not just a flag; 0 is free to mean none because
    // numbers start at 1.
    if (found) *found = best;
    return TM_OK;
}

int TM_SelectByView(int view, int mask, int, int mode, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    context* c = current_context();
    bool windowed = c->view_window_set[static_cast<size_t>(view)];
    const auto& w = c->view_window[static_cast<size_t>(view)];
    for (auto& r : p->records) {
        if (r.deleted) {
            // Deleted records lose their selection whatever the mode, even when the mode would
            // otherwise keep it.
            r.selected = false;
            continue;
        }
        // The mask has one bit per type number: a PLINE (3) is 8, a SET (5) is 32. The range test
        // keeps the shift within an int.
        bool wanted = r.type >= 0 && r.type < 31 && (mask & (1 << r.type));
        if (wanted && windowed) {
            box b;
            for (auto [px, py] : record_path(*p, r)) b.take(px, py);
            // Boxes that only touch the window count as meeting it. As only boxes are compared, a
            // slanting line can be selected although it passes the window's corner outside.
            // Records without positions drop out.
            wanted = !b.empty() && b.x0 <= w[2] && b.x1 >= w[0] && b.y0 <= w[3] && b.y1 >= w[1];
        }
        // 0 narrows the selection to the wanted records, 1 adds them, 2 removes them, and other
        // values replace the selection.
        switch (mode) {
        case 0: r.selected = r.selected && wanted; break;
        case 1: r.selected = r.selected || wanted; break;
        case 2: r.selected = r.selected && !wanted; break;
        default: r.selected = wanted; break;
        }
    }
    return TM_OK;
}

int TM_TestSetViewWindow(int view, double xmin, double ymin, double xmax, double ymax)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    set_view_window(*c, view, xmin, ymin, xmax, ymax);
    return TM_OK;
}

int TM_NewPolyseg(int* ps)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int id = store_polyseg(polyseg{});
    if (ps) *ps = id;
    return TM_OK;
}

int TM_AddLine2Polyseg(int ps, int, int, double x1, double y1, double, double x2, double y2, double)
{
    TM_ENTRY();
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    // Radius 0 marks a straight. The new element is not checked against the end of the last one,
    // so the caller must add them in order and joined.
    s->elements.push_back({x1, y1, x2, y2, 0.0, 0.0, 0.0});
    return TM_OK;
}

int TM_StationPolyseg(int ps, double start, int* out)
{
    TM_ENTRY();
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    // Only the start is stored; element stations are summed afresh at each lookup, so lines may
    // still be added afterwards.
    s->start_station = start;
    if (out) *out = static_cast<int>(s->elements.size());
    return TM_OK;
}

int TM_LocateStationOnPolyseg(int ps, double station, int* element, double* x, double* y, double* z, int* out2,
                              double* sinB, double* cosB)
{
    TM_ENTRY();
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    if (s->elements.empty()) return TM_INVALID_RECORD;
    // The distance still to travel. With start 100, elements of 50 and 30 and station 170, left is
    // 70, then 20 after the first element, which lands 20 into element 2.
    double left = station - s->start_station;
    // A station a hair outside the ends is taken at the end.
    constexpr double slack_m = 1e-9;
    if (left < -slack_m) return TM_OUT_OF_RANGE;
    size_t k = 0;
    // Stops at the last element without stepping past it, so k stays valid and the overrun test
    // below applies to that element.
    for (; k + 1 < s->elements.size(); ++k) {
        double len = element_length(s->elements[k]);
        // A station exactly on a joint belongs to the earlier element, whose end tangent is
        // returned.
        if (left <= len) break;
        left -= len;
    }
    double len = element_length(s->elements[k]);
    if (left > len + slack_m) return TM_OUT_OF_RANGE;
    left = std::clamp(left, 0.0, len);
    double px, py, sb, cb;
    element_at(s->elements[k], left, &px, &py, &sb, &cb);
    if (element) *element = static_cast<int>(k + 1);
    if (x) *x = px;
    if (y) *y = py;
    if (z) *z = 0.0;  // polysegs are plan geometry
    if (out2) *out2 = 0;
    if (sinB) *sinB = sb;
    if (cosB) *cosB = cb;
    return TM_OK;
}

int TM_AreaOfPolyseg(int ps, int* o1, double* area, double* perimeter, int* o2)
{
    TM_ENTRY();
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    if (o1) *o1 = 0;
    if (o2) *o2 = 0;
    // Twice the signed area by the line integral of x dy - y dx: chords for
    // straight elements, the closed form for arcs.
    double twice = 0, length = 0;
    for (const auto& e : s->elements) {
        length += element_length(e);
        if (e.radius == 0) {
            // For the unit square (0, 0), (1, 0), (1, 1), (0, 1) the sides add 0, 1, 1 and 0, so
            // twice is 2 and the area 1. Closure is not checked: for an open polyseg the sum
            // depends on where the origin lies.
            twice += e.x1 * e.y2 - e.x2 * e.y1;
        } else {
            double r = std::abs(e.radius);
            double a1 = std::atan2(e.y1 - e.cy, e.x1 - e.cx);
            // The end angle is built from the signed sweep, not from atan2, so that a2 - a1 is the
            // real turn even across the +-pi seam.
            double a2 = a1 + element_sweep(e);
            twice += r * r * (a2 - a1) + r * e.cx * (std::sin(a2) - std::sin(a1)) -
                     r * e.cy * (std::cos(a2) - std::cos(a1));
        }
    }
    if (area) *area = std::abs(twice) / 2;
    if (perimeter) *perimeter = length;
    return TM_OK;
}

int TM_PolysegToRec(int ps, int, int, int, int, int, int type, int v8, int layer, int colour, int v5, int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (rec) *rec = 0;
    polyseg* s = find_polyseg(ps);
    if (!s) return TM_NOT_FOUND;
    if (s->elements.empty()) return TM_INVALID_RECORD;
    if (type != TM_SET) return TM_UNSUPPORTED;
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    auto new_pt = [&](double x, double y, int terrain, const char* name, int* pt) {
        record r;
        r.layer = layer;
        r.colour = colour;
        r.geo = {x, y, 0.0};
        r.dv.assign(5, 0.0);
        r.iv.assign(6, 0);
        r.terrain = terrain;
        if (name) r.name = name;
        return add_point_record(*p, std::move(r), 0, pt, nullptr);
    };
    // A refusal half way (capacity) takes back what was added: no stray points.
    size_t records_before = p->records.size();
    int32_t highest_before = p->highest_point;
    bool dirty_before = p->dirty;
    // Puts the project back to the state noted above and hands the status through. Point numbers
    // are erased before the truncation because they are read from the records being dropped.
    auto undo = [&](int st) {
        for (size_t k = records_before; k < p->records.size(); ++k)
            if (p->records[k].type == TM_POINT) p->points.erase(p->records[k].ptnum);
        p->records.truncate(records_before);
        p->highest_point = highest_before;
        p->dirty = dirty_before;
        return st;
    };
    const auto& e = s->elements;
    // Exact comparison: ends that differ by rounding count as open and get a separate last point.
    bool closed = e.front().x1 == e.back().x2 && e.front().y1 == e.back().y2;
    std::vector<int32_t> entries;
    int pt = 0;
    if (int st = new_pt(e.front().x1, e.front().y1, 1, nullptr, &pt)) return undo(st);
    entries.push_back(pt);
    for (size_t k = 0; k < e.size(); ++k) {
        if (e[k].radius != 0) {
            if (int st = new_pt(e[k].cx, e[k].cy, 0, "RP", &pt)) return undo(st);
            // The minus sign marks a radius point, placed between its arc's ends. Two half circles
            // on an otherwise empty numbering from 1 give 1, -2, 3, -4, 1.
            entries.push_back(-pt);
        }
        if (closed && k + 1 == e.size()) {
            entries.push_back(entries.front());
            break;
        }
        // Only each element's end is read after the first start, so a gap between elements would
        // be bridged silently in the SET.
        if (int st = new_pt(e[k].x2, e[k].y2, 1, nullptr, &pt)) return undo(st);
        entries.push_back(pt);
    }
    record set;
    set.type = TM_SET;
    set.layer = layer;
    set.colour = colour;
    set.v5 = v5;
    set.v8 = v8;
    set.iv.assign(entries.begin(), entries.end());
    set.beg_station = s->start_station;
    if (int st = add_record(*p, std::move(set), rec)) return undo(st);
    return TM_OK;
}

}  // extern "C"
