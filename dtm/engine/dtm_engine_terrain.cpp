// Terrain models: linking a layer's terrain points into triangles, checking
// that a model still matches its points, heights by linear interpolation and
// the link graph.
//
// A model is made from the layer's live POINT records with the terrain flag
// set and an elevation that is not the missing value; SET vertices are points
// like any other, radius points (the negative entries of SETs) are not
// terrain. Points at one plan position keep the lowest point number. The
// Delaunay triangulation of those points is then pruned from the hull
// inwards: a triangle on the current hull goes while one of its edges is
// longer than the link distance or one of its angles exceeds the link angle
// (link settings' doubles 2 and 1: metres, and radians; 0, the default, sets
// no limit). Only hull triangles go, so no hole opens inside.
//
// The model keeps the points it was made from. It is stale once a point of
// the layer is added, deleted, moved to or from the layer, or gets other
// coordinates or another terrain flag; writing the same values changes
// nothing. TM_CheckDtm compares and reports; heights come from the model as
// linked, so callers check first.
#include "dtm_engine.h"
#include "engine_internal.h"
#include "terrain_internal.h"

#include "cad/cg/delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <queue>
#include <set>

namespace dtm_engine {

namespace {

bool missing_z(double z) { return !(z > TM_MISSING_ELEVATION * 0.999); }

// The layer's terrain points now, by point number.
std::vector<terrain_point> terrain_points(const project& p, int layer)
{
    std::set<int32_t> radius_points;
    for (const auto& r : p.records)
        if (!r.deleted && r.type == TM_SET)
            for (int32_t e : r.iv)
                if (e < 0) radius_points.insert(-e);
    std::vector<terrain_point> out;
    for (const auto& [pt, rec] : p.points) {
        const record& r = p.records[static_cast<size_t>(rec) - 1];
        if (r.deleted || r.layer != layer || r.terrain == 0 || r.geo.size() < 3) continue;
        if (missing_z(r.geo[2]) || radius_points.count(pt)) continue;
        out.push_back({pt, r.geo[0], r.geo[1], r.geo[2]});
    }
    return out;
}

double sq(double v) { return v * v; }

// The largest angle of a triangle, radians.
double largest_angle(const double* a, const double* b, const double* c)
{
    double ab = std::hypot(b[0] - a[0], b[1] - a[1]);
    double bc = std::hypot(c[0] - b[0], c[1] - b[1]);
    double ca = std::hypot(a[0] - c[0], a[1] - c[1]);
    auto angle = [](double opp, double s1, double s2) {
        if (s1 == 0 || s2 == 0) return M_PI;
        double v = (s1 * s1 + s2 * s2 - opp * opp) / (2 * s1 * s2);
        return std::acos(std::clamp(v, -1.0, 1.0));
    };
    return std::max({angle(bc, ab, ca), angle(ca, ab, bc), angle(ab, bc, ca)});
}

// Triangulates and prunes; false when the points span no triangle.
bool link_points(const std::vector<terrain_point>& source, double max_edge, double max_angle,
                 std::vector<int32_t>& triangles)
{
    // One point per plan position, the lowest number (source is sorted).
    std::vector<const terrain_point*> unique;
    {
        std::set<std::pair<double, double>> seen;
        for (const auto& tp : source)
            if (seen.insert({tp.x, tp.y}).second) unique.push_back(&tp);
    }
    if (unique.size() < 3) return false;
    std::vector<double> coords;
    coords.reserve(unique.size() * 2);
    for (const auto* tp : unique) {
        coords.push_back(tp->x);
        coords.push_back(tp->y);
    }
    Hvl::delaunay::triangulation t;
    try {
        t = Hvl::delaunay::triangulate(coords);
    } catch (...) {
        return false;
    }
    size_t n = t.triangles.size() / 3;
    if (n == 0) return false;
    std::vector<char> gone(n, 0);
    auto bad = [&](size_t k) {
        const double* v[3];
        for (int j = 0; j < 3; ++j) v[j] = &coords[2 * t.triangles[3 * k + j]];
        if (max_edge > 0)
            for (int j = 0; j < 3; ++j)
                if (sq(v[j][0] - v[(j + 1) % 3][0]) + sq(v[j][1] - v[(j + 1) % 3][1]) > max_edge * max_edge)
                    return true;
        return max_angle > 0 && largest_angle(v[0], v[1], v[2]) > max_angle;
    };
    if (max_edge > 0 || max_angle > 0) {
        // A triangle is on the hull when one of its edges has no live
        // neighbour. Removal is a closure from the outside, so the order of
        // the queue does not change the result.
        auto on_hull = [&](size_t k) {
            for (int j = 0; j < 3; ++j) {
                uint32_t o = t.halfedges[3 * k + j];
                if (o == Hvl::delaunay::none || gone[o / 3]) return true;
            }
            return false;
        };
        std::queue<size_t> q;
        for (size_t k = 0; k < n; ++k)
            if (on_hull(k)) q.push(k);
        while (!q.empty()) {
            size_t k = q.front();
            q.pop();
            if (gone[k] || !on_hull(k) || !bad(k)) continue;
            gone[k] = 1;
            for (int j = 0; j < 3; ++j) {
                uint32_t o = t.halfedges[3 * k + j];
                if (o != Hvl::delaunay::none && !gone[o / 3]) q.push(o / 3);
            }
        }
    }
    triangles.clear();
    for (size_t k = 0; k < n; ++k)
        if (!gone[k])
            for (int j = 0; j < 3; ++j) triangles.push_back(unique[t.triangles[3 * k + j]]->ptnum);
    return !triangles.empty();
}

std::shared_ptr<const terrain_cache> build_cache(const terrain_model& m)
{
    auto c = std::make_shared<terrain_cache>();
    size_t n = m.triangles.size() / 3;
    c->corners.resize(n * 9);
    double xmin = HUGE_VAL, ymin = HUGE_VAL, xmax = -HUGE_VAL, ymax = -HUGE_VAL;
    for (size_t k = 0; k < n; ++k)
        for (int j = 0; j < 3; ++j) {
            // The source is sorted by point number.
            auto it = std::lower_bound(m.source.begin(), m.source.end(), m.triangles[3 * k + j],
                                       [](const terrain_point& a, int32_t pt) { return a.ptnum < pt; });
            const terrain_point zero{0, 0, 0, 0};
            const terrain_point* tp = it == m.source.end() || it->ptnum != m.triangles[3 * k + j] ? &zero : &*it;
            c->corners[9 * k + 3 * j] = tp->x;
            c->corners[9 * k + 3 * j + 1] = tp->y;
            c->corners[9 * k + 3 * j + 2] = tp->z;
            xmin = std::min(xmin, tp->x);
            ymin = std::min(ymin, tp->y);
            xmax = std::max(xmax, tp->x);
            ymax = std::max(ymax, tp->y);
        }
    if (n == 0) return c;
    // About one triangle a cell.
    double w = std::max(xmax - xmin, 1e-9), h = std::max(ymax - ymin, 1e-9);
    double cells = std::max(1.0, static_cast<double>(n));
    c->cell = std::max(std::sqrt(w * h / cells), std::max(w, h) / 4096);
    c->x0 = xmin;
    c->y0 = ymin;
    c->nx = static_cast<int>(w / c->cell) + 1;
    c->ny = static_cast<int>(h / c->cell) + 1;
    size_t ncell = static_cast<size_t>(c->nx) * static_cast<size_t>(c->ny);
    auto cell_of = [&](double x, double y) {
        int i = std::clamp(static_cast<int>((x - c->x0) / c->cell), 0, c->nx - 1);
        int j = std::clamp(static_cast<int>((y - c->y0) / c->cell), 0, c->ny - 1);
        return std::pair<int, int>{i, j};
    };
    // Triangles sorted by the cell of their centroid: a cell's candidates
    // then lie side by side in memory.
    std::vector<std::pair<size_t, uint32_t>> by_cell;
    for (size_t k = 0; k < n; ++k) {
        const double* v = &c->corners[9 * k];
        auto [i, j] = cell_of((v[0] + v[3] + v[6]) / 3, (v[1] + v[4] + v[7]) / 3);
        if (((v[3] - v[0]) * (v[7] - v[1]) - (v[6] - v[0]) * (v[4] - v[1])) == 0) continue;  // no plane
        by_cell.push_back({static_cast<size_t>(j) * c->nx + i, static_cast<uint32_t>(k)});
    }
    std::sort(by_cell.begin(), by_cell.end());
    for (auto [cell, k] : by_cell) {
        const double* v = &c->corners[9 * static_cast<size_t>(k)];
        double ax = v[3] - v[0], bx = v[6] - v[0], ay = v[4] - v[1], by = v[7] - v[1];
        double det = ax * by - bx * ay;
        c->located.insert(c->located.end(),
                          {v[0], v[1], by / det, -bx / det, -ay / det, ax / det, v[2], v[5] - v[2], v[8] - v[2]});
        c->located_triangle.push_back(k);
    }
    size_t nl = c->located_triangle.size();
    std::vector<uint32_t> count(ncell + 1, 0);
    auto span = [&](size_t k, int& i0, int& i1, int& j0, int& j1) {
        const double* v = &c->corners[9 * static_cast<size_t>(c->located_triangle[k])];
        auto lo = cell_of(std::min({v[0], v[3], v[6]}), std::min({v[1], v[4], v[7]}));
        auto hi = cell_of(std::max({v[0], v[3], v[6]}), std::max({v[1], v[4], v[7]}));
        i0 = lo.first;
        j0 = lo.second;
        i1 = hi.first;
        j1 = hi.second;
    };
    for (size_t k = 0; k < nl; ++k) {
        int i0, i1, j0, j1;
        span(k, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) ++count[static_cast<size_t>(j) * c->nx + i + 1];
    }
    for (size_t k = 1; k <= ncell; ++k) count[k] += count[k - 1];
    c->cell_start = count;
    c->cell_tris.resize(count[ncell]);
    for (size_t k = 0; k < nl; ++k) {
        int i0, i1, j0, j1;
        span(k, i0, i1, j0, j1);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i)
                c->cell_tris[count[static_cast<size_t>(j) * c->nx + i]++] = static_cast<uint32_t>(k);
    }
    return c;
}

}  // namespace

const terrain_cache& cache_of(terrain_model& m)
{
    if (!m.cache) m.cache = build_cache(m);
    return *m.cache;
}

terrain_model* model_of(project& p, int layer)
{
    auto it = p.terrain.find(layer);
    return it == p.terrain.end() ? nullptr : &it->second;
}

namespace {

// The neighbours of a point in the current DTM's link graph, or null.
const std::vector<int32_t>* links_at(project& p, int ptnum)
{
    terrain_model* m = model_of(p, current_context()->current_dtm);
    if (!m) return nullptr;
    const terrain_cache& c = cache_of(*m);
    if (!c.links_made) {
        for (size_t k = 0; k + 2 < m->triangles.size(); k += 3)
            for (int j = 0; j < 3; ++j) {
                int32_t a = m->triangles[k + j], b = m->triangles[k + (j + 1) % 3];
                c.links[a].push_back(b);
                c.links[b].push_back(a);
            }
        for (auto& [pt, l] : c.links) {
            std::sort(l.begin(), l.end());
            l.erase(std::unique(l.begin(), l.end()), l.end());
        }
        c.links_made = true;
    }
    if (c.last_links && c.last_point == ptnum) return c.last_links;
    const auto& links = c.links;
    auto it = links.find(ptnum);
    if (it == links.end()) return nullptr;
    c.last_point = ptnum;
    c.last_links = &it->second;
    return c.last_links;
}

}  // namespace

long find_triangle(const terrain_cache& c, double x, double y, double* z)
{
    if (c.nx == 0) return -1;
    double fx = (x - c.x0) / c.cell, fy = (y - c.y0) / c.cell;
    if (!(fx >= -1e-9 && fy >= -1e-9 && fx < c.nx + 1e-9 && fy < c.ny + 1e-9)) return -1;
    int i = std::clamp(static_cast<int>(fx), 0, c.nx - 1), j = std::clamp(static_cast<int>(fy), 0, c.ny - 1);
    size_t cell = static_cast<size_t>(j) * c.nx + i;
    for (uint32_t s = c.cell_start[cell]; s < c.cell_start[cell + 1]; ++s) {
        const double* t = &c.located[9 * static_cast<size_t>(c.cell_tris[s])];
        double px = x - t[0], py = y - t[1];
        double l1 = t[2] * px + t[3] * py;
        double l2 = t[4] * px + t[5] * py;
        // A little slack so that a position on a shared edge is found.
        constexpr double slack = 1e-12;
        if (l1 >= -slack && l2 >= -slack && 1 - l1 - l2 >= -slack) {
            *z = t[6] + l1 * t[7] + l2 * t[8];
            return c.located_triangle[c.cell_tris[s]];
        }
    }
    return -1;
}


void renumber_terrain_after_layer_delete(project& p, int index)
{
    std::map<int32_t, terrain_model> kept;
    for (auto& [layer, m] : p.terrain) {
        if (layer == index) continue;
        kept.emplace(layer > index ? layer - 1 : layer, std::move(m));
    }
    p.terrain = std::move(kept);
}

void append_terrain_dump(const project& p, std::vector<std::string>& lines)
{
    for (const auto& [layer, m] : p.terrain) {
        char b[96];
        std::snprintf(b, sizeof b, "dtm %d points %zu triangles %zu", layer, m.source.size(), m.triangles.size() / 3);
        lines.push_back(b);
        for (size_t k = 0; k + 2 < m.triangles.size(); k += 3) {
            int32_t t[3] = {m.triangles[k], m.triangles[k + 1], m.triangles[k + 2]};
            std::sort(t, t + 3);
            std::snprintf(b, sizeof b, "dtm %d triangle %08d %08d %08d", layer, t[0], t[1], t[2]);
            lines.push_back(b);
        }
    }
}

}  // namespace dtm_engine

using namespace dtm_engine;

extern "C" {

int TM_DtmLink(int layer, int* handle)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (handle) *handle = -1;
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    terrain_model m;
    m.source = terrain_points(*p, layer);
    // The adapter's order: the largest angle first, then the distance.
    double max_angle = p->link.d.size() > 0 ? p->link.d[0] : 0.0;
    double max_edge = p->link.d.size() > 1 ? p->link.d[1] : 0.0;
    p->terrain.erase(layer);
    p->dirty = true;
    if (!link_points(m.source, max_edge, max_angle, m.triangles)) return TM_NOT_FOUND;
    p->terrain[layer] = std::move(m);
    current_context()->current_dtm = layer;
    if (handle) *handle = layer;
    return TM_OK;
}

int TM_CheckDtm(int layer, int* startPoint, int* handle, int* triangles, int* flag)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    if (startPoint) *startPoint = 0;
    if (handle) *handle = -1;
    if (triangles) *triangles = 0;
    if (flag) *flag = 0;
    terrain_model* m = model_of(*p, layer);
    if (!m || m->source != terrain_points(*p, layer)) return TM_OK;
    int32_t lowest = *std::min_element(m->triangles.begin(), m->triangles.end());
    current_context()->current_dtm = layer;
    if (startPoint) *startPoint = lowest;
    if (handle) *handle = layer;
    if (triangles) *triangles = static_cast<int>(m->triangles.size() / 3);
    if (flag) *flag = 1;
    return TM_OK;
}

int TM_GetDtmElevation(int handle, double x, double y, int* p1, int* p2, int* p3, int* triangle, int* found,
                       double* z)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int* outs[] = {p1, p2, p3, triangle, found};
    for (int* o : outs)
        if (o) *o = 0;
    if (z) *z = TM_MISSING_ELEVATION;
    terrain_model* m = model_of(*p, handle);
    if (!m) return TM_NOT_FOUND;
    double h = 0;
    long k = find_triangle(cache_of(*m), x, y, &h);
    if (k < 0) return TM_OK;
    if (p1) *p1 = m->triangles[3 * k];
    if (p2) *p2 = m->triangles[3 * k + 1];
    if (p3) *p3 = m->triangles[3 * k + 2];
    if (triangle) *triangle = static_cast<int>(k + 1);
    if (found) *found = 1;
    replace_elevation(h);
    if (z) *z = h;
    return TM_OK;
}

int TM_NumLinksAtPnt(int ptnum, int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (count) *count = 0;
    const std::vector<int32_t>* l = links_at(*p, ptnum);
    if (!l) return TM_NOT_FOUND;
    if (count) *count = static_cast<int>(l->size());
    return TM_OK;
}

int TM_LinkPnt(int ptnum, int k, int* other)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (other) *other = 0;
    const std::vector<int32_t>* l = links_at(*p, ptnum);
    if (!l) return TM_NOT_FOUND;
    if (k < 1 || static_cast<size_t>(k) > l->size()) return TM_OUT_OF_RANGE;
    if (other) *other = (*l)[static_cast<size_t>(k) - 1];
    return TM_OK;
}

int TM_DtmEdge(int layer, int /*value*/, int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (count) *count = 0;
    terrain_model* m = model_of(*p, layer);
    if (!m) return TM_NOT_FOUND;
    // The number of hull edges: edges that only one triangle has.
    std::map<std::pair<int32_t, int32_t>, int> uses;
    for (size_t k = 0; k + 2 < m->triangles.size(); k += 3)
        for (int j = 0; j < 3; ++j) {
            int32_t a = m->triangles[k + j], b = m->triangles[k + (j + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    int hull = 0;
    for (const auto& [e, u] : uses) hull += u == 1;
    if (count) *count = hull;
    return TM_OK;
}

int TM_TestSetDtmLinks(int layer, int n, const int* pairs)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer) || n < 0 || (n > 0 && !pairs)) return TM_OUT_OF_RANGE;
    terrain_model m;
    m.source = terrain_points(*p, layer);
    std::map<int32_t, const terrain_point*> by_pt;
    for (const auto& tp : m.source) by_pt.emplace(tp.ptnum, &tp);
    std::map<int32_t, std::set<int32_t>> adj;
    for (int k = 0; k < n; ++k) {
        int a = pairs[2 * k], b = pairs[2 * k + 1];
        if (a == b || !by_pt.count(a) || !by_pt.count(b)) return TM_NOT_FOUND;
        adj[a].insert(b);
        adj[b].insert(a);
    }
    // Every three mutually linked points whose triangle holds no other point.
    auto inside = [](const terrain_point& q, const terrain_point* t[3]) {
        double s[3];
        for (int j = 0; j < 3; ++j) {
            const terrain_point* u = t[j];
            const terrain_point* v = t[(j + 1) % 3];
            s[j] = (v->x - u->x) * (q.y - u->y) - (v->y - u->y) * (q.x - u->x);
        }
        return (s[0] > 0 && s[1] > 0 && s[2] > 0) || (s[0] < 0 && s[1] < 0 && s[2] < 0);
    };
    for (const auto& [a, na] : adj)
        for (int32_t b : na) {
            if (b <= a) continue;
            for (int32_t c : adj[b]) {
                if (c <= b || !na.count(c)) continue;
                const terrain_point* t[3] = {by_pt[a], by_pt[b], by_pt[c]};
                bool empty = true;
                for (const auto& q : m.source)
                    if (q.ptnum != a && q.ptnum != b && q.ptnum != c && inside(q, t)) empty = false;
                if (!empty) continue;
                // Clockwise, as the triangulation gives them.
                double cross = (t[1]->x - t[0]->x) * (t[2]->y - t[0]->y) - (t[1]->y - t[0]->y) * (t[2]->x - t[0]->x);
                if (cross > 0)
                    m.triangles.insert(m.triangles.end(), {a, c, b});
                else
                    m.triangles.insert(m.triangles.end(), {a, b, c});
            }
        }
    p->terrain.erase(layer);
    p->dirty = true;
    if (m.triangles.empty()) return TM_NOT_FOUND;
    p->terrain[layer] = std::move(m);
    current_context()->current_dtm = layer;
    return TM_OK;
}

}  // extern "C"
