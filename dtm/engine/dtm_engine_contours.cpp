// Contours and quick profiles of terrain models.
//
// A contour at level h crosses every triangle edge whose ends lie on either
// side of h (an end exactly at h counts as above), at the linearly
// interpolated position; the crossings of one triangle make a segment, and
// segments sharing an edge chain into one piece: open pieces from hull edge
// to hull edge first, then closed rings. Each piece is a PLINE whose header
// elevation is h.
//
// A quick profile cuts a section through a model: control points (station
// from the section's start, height) where the section starts and ends inside
// the model and wherever it crosses a triangle edge, in station order.
#include "dtm_engine.h"
#include "engine_internal.h"
#include "terrain_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace dtm_engine;

namespace {

using edge_key = std::pair<int32_t, int32_t>;

edge_key key_of(int32_t a, int32_t b) { return {std::min(a, b), std::max(a, b)}; }

struct contour_segment {
    edge_key e[2];
    double x[2], y[2];
    bool used = false;
};

// The segments of one level, and for each edge the segments that touch it.
void level_segments(const terrain_model& m, const terrain_cache& c, double h, std::vector<contour_segment>& out)
{
    out.clear();
    size_t n = m.triangles.size() / 3;
    for (size_t k = 0; k < n; ++k) {
        const double* v = &c.corners[9 * k];
        contour_segment s{};
        int got = 0;
        for (int j = 0; j < 3 && got < 2; ++j) {
            int a = j, b = (j + 1) % 3;
            bool above_a = v[3 * a + 2] >= h, above_b = v[3 * b + 2] >= h;
            if (above_a == above_b) continue;
            // Interpolated from the lower point number's end, so that both
            // triangles of an edge give the same position to the bit.
            int32_t pa = m.triangles[3 * k + a], pb = m.triangles[3 * k + b];
            if (pa > pb) std::swap(a, b);
            double t = (h - v[3 * a + 2]) / (v[3 * b + 2] - v[3 * a + 2]);
            s.e[got] = key_of(pa, pb);
            s.x[got] = v[3 * a] + t * (v[3 * b] - v[3 * a]);
            s.y[got] = v[3 * a + 1] + t * (v[3 * b + 1] - v[3 * a + 1]);
            ++got;
        }
        if (got == 2) out.push_back(s);
    }
}

// Chains the segments into pieces of positions.
std::vector<std::vector<double>> chain(std::vector<contour_segment>& segs)
{
    std::map<edge_key, std::vector<size_t>> at;
    for (size_t k = 0; k < segs.size(); ++k)
        for (const auto& e : segs[k].e) at[e].push_back(k);
    std::vector<std::vector<double>> pieces;
    auto walk = [&](size_t first, int from_end) {
        std::vector<double> xy;
        size_t k = first;
        int in = from_end;  // the end of segment k we arrived by
        xy.insert(xy.end(), {segs[k].x[in], segs[k].y[in]});
        for (;;) {
            segs[k].used = true;
            int outx = 1 - in;
            xy.insert(xy.end(), {segs[k].x[outx], segs[k].y[outx]});
            const edge_key& e = segs[k].e[outx];
            size_t next = segs.size();
            for (size_t o : at[e])
                if (o != k && !segs[o].used) next = o;
            if (next == segs.size()) break;
            in = segs[next].e[0] == e ? 0 : 1;
            k = next;
        }
        pieces.push_back(std::move(xy));
    };
    for (size_t k = 0; k < segs.size(); ++k)
        for (int j = 0; j < 2; ++j)
            if (!segs[k].used && at[segs[k].e[j]].size() == 1) walk(k, j);
    for (size_t k = 0; k < segs.size(); ++k)
        if (!segs[k].used) walk(k, 0);
    return pieces;
}

int new_pline(project& p, int layer, const std::vector<double>& xy, double elevation, uint32_t status, int* rec)
{
    record r;
    r.type = TM_PLINE;
    r.layer = layer;
    r.colour = layer_colour(p, layer);
    r.geo.assign(xy.begin(), xy.end());
    r.dv = {0.0, elevation};
    r.iv = {0};
    r.status = status;
    return add_record(p, std::move(r), rec);
}

}  // namespace

extern "C" {

int TM_GenerateContours(int, int dtmLayer, int target, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, dtmLayer) || !valid_layer(*p, target)) return TM_OUT_OF_RANGE;
    terrain_model* m = model_of(*p, dtmLayer);
    if (!m) return TM_NOT_FOUND;
    double base = p->contour.d.size() > 0 ? p->contour.d[0] : 0.0;
    double interval = p->contour.d.size() > 2 ? p->contour.d[2] : 0.0;
    if (!(interval > 0) || !std::isfinite(base)) return TM_OUT_OF_RANGE;
    const terrain_cache& c = cache_of(*m);
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t k = 2; k < c.corners.size(); k += 3) {
        lo = std::min(lo, c.corners[k]);
        hi = std::max(hi, c.corners[k]);
    }
    double first = std::ceil((lo - base) / interval), last = std::floor((hi - base) / interval);
    // A guard against an interval far too fine for the height range.
    if (last - first > 1e6) return TM_OUT_OF_RANGE;
    std::vector<contour_segment> segs;
    for (double k = first; k <= last; ++k) {
        double h = base + k * interval;
        level_segments(*m, c, h, segs);
        for (const auto& piece : chain(segs))
            if (int st = new_pline(*p, target, piece, h, 0, nullptr)) return st;
    }
    return TM_OK;
}

int TM_QuickProfile(int, const char* layers, double x1, double y1, double x2, double y2, int* firstRec, int* lineCount,
                    double* length)
{
    TM_ENTRY();
    if (firstRec) *firstRec = 0;
    if (lineCount) *lineCount = 0;
    if (length) *length = 0;
    project* p = current_project();
    if (!p) return -TM_NO_PROJECT;
    double dx = x2 - x1, dy = y2 - y1, len = std::hypot(dx, dy);
    if (!(len > 0) || !std::isfinite(len)) return -TM_OUT_OF_RANGE;
    if (length) *length = len;
    bool all = !layers || std::strcmp(layers, "*") == 0;
    int wanted = all ? -1 : find_layer(*p, layers);
    if (!all && wanted < 0) return -TM_NOT_FOUND;
    int made = 0;
    std::vector<int32_t> dtm_layers;
    for (const auto& [layer, m] : p->terrain)
        if (all || layer == wanted) dtm_layers.push_back(layer);
    for (int32_t layer : dtm_layers) {
        terrain_model& m = p->terrain[layer];
        const terrain_cache& c = cache_of(m);
        std::map<double, double> points;  // station -> height
        for (double t : {0.0, 1.0}) {
            double z = 0;
            if (find_triangle(c, x1 + t * dx, y1 + t * dy, &z) >= 0) points[t * len] = z;
        }
        std::set<edge_key> seen;
        size_t n = m.triangles.size() / 3;
        for (size_t k = 0; k < n; ++k)
            for (int j = 0; j < 3; ++j) {
                int a = j, b = (j + 1) % 3;
                if (m.triangles[3 * k + a] > m.triangles[3 * k + b]) std::swap(a, b);
                if (!seen.insert(key_of(m.triangles[3 * k + a], m.triangles[3 * k + b])).second) continue;
                const double* va = &c.corners[9 * k + 3 * a];
                const double* vb = &c.corners[9 * k + 3 * b];
                double ex = vb[0] - va[0], ey = vb[1] - va[1];
                double den = dx * ey - dy * ex;
                if (den == 0) continue;
                double wx = va[0] - x1, wy = va[1] - y1;
                double t = (wx * ey - wy * ex) / den;  // along the section
                double u = (wx * dy - wy * dx) / den;  // along the edge
                if (t <= 0 || t >= 1 || u < 0 || u > 1) continue;
                points[t * len] = va[2] + u * (vb[2] - va[2]);
            }
        if (points.empty()) continue;
        std::vector<double> xy;
        for (auto [s, z] : points) xy.insert(xy.end(), {s, z});
        int rec = 0;
        if (int st = new_pline(*p, layer, xy, TM_MISSING_ELEVATION, 0x80000080u, &rec)) return -st;
        if (made == 0 && firstRec) *firstRec = rec;
        ++made;
    }
    if (lineCount) *lineCount = made;
    return made;
}

}  // extern "C"
