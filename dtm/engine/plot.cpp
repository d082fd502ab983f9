// Drawing through the program's callbacks, and the one undo level.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace dtm_engine {
namespace {

using vertex = std::array<double, 3>;

// Null stands for an unknown number and for a deleted record alike, so callers need one test. The
// index holds record numbers counted from 1, hence the minus one.
const record* point_of(const project& p, int32_t ptnum)
{
    auto it = p.points.find(ptnum);
    if (it == p.points.end()) return nullptr;
    const record& r = p.records[static_cast<size_t>(it->second) - 1];
    return r.deleted ? nullptr : &r;
}

// A positive entry adds its point; a negative one names the centre of the arc to the next vertex.
// An entry of 0 or one without a live point is skipped and does not end the walk.
std::vector<vertex> chorded_set(const project& p, const record& set, double step_degrees)
{
    std::vector<vertex> out;
    std::optional<vertex> centre;
    // The floor of 0.01 degrees keeps a zero or negative step from dividing by zero below, and
    // holds a half circle to 18000 chords.
    const double step = std::max(step_degrees, 0.01) * std::numbers::pi / 180.0;
    for (int32_t entry : set.iv) {
        const record* pt = entry == 0 ? nullptr : point_of(p, std::abs(entry));
        if (!pt) continue;
        const vertex v{pt->geo[0], pt->geo[1], pt->geo[2]};
        if (entry < 0) {
            centre = v;
            continue;
        }
        // A centre before the first vertex has no arc start, so that vertex is added plainly.
        if (centre && !out.empty()) {
            const vertex a = out.back(), o = *centre;
            const double ax = a[0] - o[0], ay = a[1] - o[1];
            const double bx = v[0] - o[0], by = v[1] - o[1];
            // The signed angle from a to b about the centre: the shorter way
            // round, clockwise when the centre lies right of travel.
            const double sweep = std::atan2(ax * by - ay * bx, ax * bx + ay * by);
            const double r = std::hypot(ax, ay), start = std::atan2(ay, ax);
            // The 1e-9 keeps rounding from adding a chord when the sweep is a whole number of
            // steps. A quarter circle at 4 degrees gives 22.5, so 23 chords; a sweep of 0 still
            // gives one, which keeps the division by steps valid.
            const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / step - 1e-9)));
            for (int k = 1; k < steps; ++k) {
                const double t = static_cast<double>(k) / steps, w = start + sweep * t;
                // The radius is the one at the arc's start. The end vertex is added as stored, so
                // the last chord takes up any difference in radius. Heights run evenly from a to
                // v.
                out.push_back({o[0] + r * std::cos(w), o[1] + r * std::sin(w), a[2] + (v[2] - a[2]) * t});
            }
        }
        centre.reset();
        out.push_back(v);
    }
    return out;
}

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it
// lies inside.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, const std::array<int, 4>& clip)
{
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0.0, t1 = 1.0;
    // A point at t is inside edge k when p[k] * t <= q[k]. From x 0 to 10 with clip 2 to 5, the
    // left edge gives t0 = 0.2 and the right one t1 = 0.5, so x runs from 2 to 5.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - clip[0], clip[2] - x1, y1 - clip[1], clip[3] - y1};
    for (int k = 0; k < 4; ++k) {
        // Parallel to this edge there is no crossing to divide for: the segment is wholly on one
        // side.
        if (p[k] == 0.0) {
            if (q[k] < 0.0) return false;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const double ox = x1, oy = y1;
    x1 = ox + t0 * dx;
    y1 = oy + t0 * dy;
    x2 = ox + t1 * dx;
    y2 = oy + t1 * dy;
    return true;
}

// Keeps a reference to the context, which must outlive it. The scales are taken once, so world and
// viewport must be set before construction.
class plotter {
public:
    explicit plotter(const context& c) : c_(c)
    {
        // Scales keep their sign, so a viewport running downwards needs no special case. A world
        // without extent gives scale 0, which usable() reports.
        const double wx = c.world[2] - c.world[0], wy = c.world[3] - c.world[1];
        sx_ = wx != 0 ? (c.viewport[2] - c.viewport[0]) / wx : 0.0;
        sy_ = wy != 0 ? (c.viewport[3] - c.viewport[1]) / wy : 0.0;
    }
    bool usable() const { return sx_ != 0.0 && sy_ != 0.0; }

    void line(const std::vector<std::pair<double, double>>& path)
    {
        for (size_t k = 0; k + 1 < path.size(); ++k) {
            double x1 = px(path[k].first), y1 = py(path[k].second);
            double x2 = px(path[k + 1].first), y2 = py(path[k + 1].second);
            // Each segment is clipped alone, so a path that leaves the rectangle and comes back
            // starts again with a move.
            if (c_.clip_set && !clip_segment(x1, y1, x2, y2, c_.clip)) continue;
            const int ix1 = static_cast<int>(std::lround(x1)), iy1 = static_cast<int>(std::lround(y1));
            // An empty pen_ differs from every pixel, so the first segment moves. A joined path
            // then needs no further moves.
            if (pen_ != std::array<int, 2>{ix1, iy1}) {
                if (c_.draw_move) c_.draw_move(ix1, iy1);
            }
            const int ix2 = static_cast<int>(std::lround(x2)), iy2 = static_cast<int>(std::lround(y2));
            if (c_.draw_line) c_.draw_line(ix2, iy2);
            pen_ = std::array<int, 2>{ix2, iy2};
        }
    }

    void point(double x, double y)
    {
        const double fx = px(x), fy = py(y);
        if (c_.clip_set && (fx < c_.clip[0] || fx > c_.clip[2] || fy < c_.clip[1] || fy > c_.clip[3])) return;
        // The pen position counts as unknown after a point or a colour change; the next line
        // starts with a move.
        pen_.reset();
        if (c_.draw_point) c_.draw_point(static_cast<int>(std::lround(fx)), static_cast<int>(std::lround(fy)));
    }

    void colour(int index)
    {
        pen_.reset();
        // Without the clamp the cast would wrap: 70000 would become 4464 instead of 65535.
        if (c_.draw_colour) c_.draw_colour(static_cast<unsigned short>(std::clamp(index, 0, 65535)));
    }

private:
    double px(double x) const { return c_.viewport[0] + (x - c_.world[0]) * sx_; }
    double py(double y) const { return c_.viewport[1] + (y - c_.world[1]) * sy_; }

    const context& c_;
    double sx_ = 0.0, sy_ = 0.0;
    std::optional<std::array<int, 2>> pen_;
};

// Records changed since the snapshot: different content, added or deleted.
int changed_since(const project& before, const project& now)
{
    auto same = [](const record& a, const record& b) {
        return a.deleted == b.deleted && a.type == b.type && a.layer == b.layer && a.colour == b.colour &&
               a.v5 == b.v5 && a.link == b.link && a.v7 == b.v7 && a.v8 == b.v8 && a.status == b.status &&
               a.terrain == b.terrain && a.ptnum == b.ptnum && a.beg_station == b.beg_station && a.name == b.name &&
               a.text == b.text && a.geo == b.geo && a.dv == b.dv && a.iv == b.iv && a.attributes == b.attributes;
    };
    // Records are matched by position. One present on a single side counts only if not deleted, so
    // a record added and deleted again since the snapshot adds nothing. Layers and settings are
    // not compared.
    const size_t n = std::max(before.records.size(), now.records.size());
    int count = 0;
    for (size_t k = 0; k < n; ++k) {
        const bool inBefore = k < before.records.size(), inNow = k < now.records.size();
        if (inBefore && inNow)
            count += same(before.records[k], now.records[k]) ? 0 : 1;
        else
            count += inNow ? !now.records[k].deleted : !before.records[k].deleted;
    }
    return count;
}

}  // namespace

// Takes the engine lock itself; the result is a copy that stays valid after the lock is released.
// Empty without a project, for a record that is not live and for any type but a SET.
std::vector<std::array<double, 3>> set_vertices_with_chords(int set, double stepDegrees)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    project* p = current_project();
    const record* r = p ? live_record(*p, set) : nullptr;
    if (!r || r->type != TM_SET) return {};
    return chorded_set(*p, *r, stepDegrees);
}

}  // namespace dtm_engine

using namespace dtm_engine;

extern "C" {

// Any callback may be null: the plotter tests each before calling it.
int P3RegisterCallbacksGraphic(TM_ColourCallback setColour, TM_PixelCallback moveTo, TM_PixelCallback lineTo,
                               TM_PixelCallback point, void*)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    c->draw_colour = setColour;
    c->draw_move = moveTo;
    c->draw_line = lineTo;
    c->draw_point = point;
    return TM_OK;
}

int TM_SetClip(int left, int top, int right, int bottom)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    // Sorted, because the clipping relies on the lower bound coming first.
    c->clip = {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    c->clip_set = true;
    return TM_OK;
}

int TM_SetViewport(int px0, int py0, int px1, int py1)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    // The order is kept, since it gives the axis direction: world y 0 to 100 on py 400 to 0 has
    // scale -4, and y 100 lands on 0.
    c->viewport = {px0, py0, px1, py1};
    return TM_OK;
}

int TM_SetWorld(double x0, double y0, double x1, double y1)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    c->world = {x0, y0, x1, y1};
    return TM_OK;
}

int TM_PlotWindow(double x1, double y1, double x2, double y2, int, int view, int, int, int, int, int, int, int, int,
                  int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    context* c = current_context();
    // Must come before the plotter, which reads its scales from the context.
    const std::array<double, 4> w = set_view_window(*c, view, x1, y1, x2, y2);
    plotter plot(*c);
    if (!plot.usable()) return TM_OK;
    for (const record& r : p->records) {
        // The layer test also guards the index into layers below.
        if (r.deleted || !valid_layer(*p, r.layer)) continue;
        // Isolation replaces the v[4] test: the isolated layer is drawn even when its v[4] is 0.
        if (p->isolate_on ? r.layer != p->isolate_layer : p->layers[static_cast<size_t>(r.layer)].v[4] == 0)
            continue;
        std::vector<std::pair<double, double>> path;
        if (r.type == TM_POINT) {
            path.push_back({r.geo[0], r.geo[1]});
        } else if (r.type == TM_PLINE) {
            for (size_t k = 0; k + 1 < r.geo.size(); k += 2) path.push_back({r.geo[k], r.geo[k + 1]});
        } else if (r.type == TM_SET) {
            for (const auto& v : chorded_set(*p, r, 4.0)) path.push_back({v[0], v[1]});
        } else {
            continue;
        }
        if (path.empty()) continue;
        double b[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (auto [x, y] : path) {
            b[0] = std::min(b[0], x);
            b[1] = std::min(b[1], y);
            b[2] = std::max(b[2], x);
            b[3] = std::max(b[3], y);
        }
        // Compared in world units, before any callback, so records outside the window cause no
        // colour change. A box that only touches the window passes.
        if (b[0] > w[2] || b[2] < w[0] || b[1] > w[3] || b[3] < w[1]) continue;
        plot.colour(r.colour > 0 ? r.colour : layer_colour(*p, r.layer));
        if (r.type == TM_POINT)
            plot.point(path[0].first, path[0].second);
        else
            plot.line(path);
    }
    return TM_OK;
}

int TM_UndoInit(int)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    c->undo_snapshot.reset();
    return TM_OK;
}

int TM_SetUndoCmd(int, int* command)
{
    TM_ENTRY();
    TM_PROJECT(p);
    context* c = current_context();
    // A full copy that replaces the earlier one, so it must be taken before the change it is to
    // undo.
    c->undo_snapshot = std::make_unique<project>(*p);
    if (command) *command = 1;
    return TM_OK;
}

int TM_SelectUndoRecs(int, int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    context* c = current_context();
    if (count) *count = c->undo_snapshot ? changed_since(*c->undo_snapshot, *p) : 0;
    return TM_OK;
}

int TM_UndoCommand(int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    context* c = current_context();
    if (!c->undo_snapshot) return TM_NOT_FOUND;
    // The present path outlives the undo, even if it changed after the snapshot. The snapshot is
    // spent, so a second undo returns TM_NOT_FOUND.
    const std::string path = p->path;
    *p = std::move(*c->undo_snapshot);
    c->undo_snapshot.reset();
    p->path = path;
    p->dirty = true;
    return TM_OK;
}

}  // extern "C"
