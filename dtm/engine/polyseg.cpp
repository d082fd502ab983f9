// Polysegs of SETs and PLINEs, and the sorted text dump of a project.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace dtm_engine;

namespace {

struct xy {
    double x, y;
};

// Finds the point through the index, whose record numbers count from 1. On false, out is left
// untouched.
bool point_xy(const project& p, int ptnum, xy* out)
{
    auto it = p.points.find(ptnum);
    if (it == p.points.end()) return false;
    const record& r = p.records[static_cast<size_t>(it->second) - 1];
    *out = {r.geo[0], r.geo[1]};
    return true;
}

// A SET's entries as elements: a negative entry between two vertices is the
// centre of an arc joining them.
int set_elements(const project& p, const record& r, polyseg& ps)
{
    // Entries 1, 2, -3, 4 give a straight element from 1 to 2 and an arc from 2 to 4 about 3.
    // Unlike the drawing code, which skips a number it cannot find, this ends with
    // TM_INVALID_RECORD.
    const auto& e = r.iv;
    size_t k = 0;
    xy prev{};
    bool have_prev = false;
    while (k < e.size()) {
        if (e[k] < 0) return TM_INVALID_RECORD;  // radius point without a vertex before it
        xy here{};
        if (!point_xy(p, e[k], &here)) return TM_INVALID_RECORD;
        // Zero radius and centre mark a straight element.
        if (have_prev) ps.elements.push_back({prev.x, prev.y, here.x, here.y, 0.0, 0.0, 0.0});
        prev = here;
        have_prev = true;
        ++k;
        if (k < e.size() && e[k] < 0) {
            xy centre{}, next{};
            // An arc needs its end vertex: a centre that is the last entry, or is followed by
            // another negative one, is refused.
            if (k + 1 >= e.size() || e[k + 1] < 0) return TM_INVALID_RECORD;
            if (!point_xy(p, -e[k], &centre) || !point_xy(p, e[k + 1], &next)) return TM_INVALID_RECORD;
            // The sign tells the side of the centre. From (0,0) to (2,0) about (1,-1) it is 2 * -1
            // - 0 = -2, so the centre lies right and the radius is +1.414. A centre exactly on the
            // chord gives 0 and takes the negative radius.
            double cross = (next.x - prev.x) * (centre.y - prev.y) - (next.y - prev.y) * (centre.x - prev.x);
            // Measured at the start vertex alone; the end's distance from the centre is not
            // compared with it.
            double r0 = std::hypot(prev.x - centre.x, prev.y - centre.y);
            // Centre right of travel: a positive radius, the arc turns right.
            double radius = cross < 0 ? r0 : -r0;
            ps.elements.push_back({prev.x, prev.y, next.x, next.y, radius, centre.x, centre.y});
            prev = next;
            k += 2;
        }
    }
    return TM_OK;
}

}  // namespace

extern "C" {

// Builds the polyseg aside and stores it in the context only when complete, so a failure neither
// uses up an id nor leaves a partial entry. The stored elements are copies of coordinates: later
// edits of the record do not reach them. The id is what the other polyseg calls take, and
// TM_DeletePolyseg ends it.
int TM_ComputePolysegRec(int rec, int useStation, double station, double* startStation, int* elements, int* ps)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    polyseg seg;
    if (r->type == TM_SET) {
        if (int st = set_elements(*p, *r, seg)) return st;
    } else if (r->type == TM_PLINE) {
        // The values are x, y pairs, and k is the end vertex of each element: six values make
        // three vertices and two elements.
        for (size_t k = 2; k + 1 < r->geo.size(); k += 2)
            seg.elements.push_back({r->geo[k - 2], r->geo[k - 1], r->geo[k], r->geo[k + 1], 0.0, 0.0, 0.0});
    } else {
        return TM_WRONG_TYPE;
    }
    // A record with fewer than two vertices ends here, so a stored polyseg has at least one
    // element.
    if (seg.elements.empty()) return TM_INVALID_RECORD;
    context* c = current_context();
    int id = c->next_polyseg++;
    // Without useStation the record's own start station applies.
    seg.start_station = useStation ? station : r->beg_station;
    if (startStation) *startStation = seg.start_station;
    c->polysegs[id] = std::move(seg);
    // Counted from the stored polyseg, because seg has been moved from.
    if (elements) *elements = static_cast<int>(c->polysegs[id].elements.size());
    if (ps) *ps = id;
    return TM_OK;
}

int TM_IsPolysegClosed(int ps, int* flag)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    auto it = c->polysegs.find(ps);
    if (it == c->polysegs.end()) return TM_NOT_FOUND;
    const auto& e = it->second.elements;
    // The ends are compared exactly, without tolerance: a gap of 1e-9 counts as open unless
    // closed_flag is set.
    bool closed = it->second.closed_flag ||
                  (!e.empty() && e.front().x1 == e.back().x2 && e.front().y1 == e.back().y2);
    if (flag) *flag = closed ? 1 : 0;
    return TM_OK;
}

int TM_DeletePolyseg(int ps)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    // The erase gives 0 for an unknown id, so deleting twice returns TM_NOT_FOUND the second time.
    return c->polysegs.erase(ps) ? TM_OK : TM_NOT_FOUND;
}

int TM_GetPolysegElement(int ps, int k, double* x1, double* y1, double* x2, double* y2, double* radius, double* cx,
                         double* cy)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    auto it = c->polysegs.find(ps);
    if (it == c->polysegs.end()) return TM_NOT_FOUND;
    // Elements count from 1 up to the number TM_ComputePolysegRec returned.
    if (k < 1 || static_cast<size_t>(k) > it->second.elements.size()) return TM_OUT_OF_RANGE;
    const auto& e = it->second.elements[static_cast<size_t>(k) - 1];
    // Both arrays must keep the same order, as they are matched by position. A caller passes null
    // for values it does not want.
    double* out[] = {x1, y1, x2, y2, radius, cx, cy};
    double v[] = {e.x1, e.y1, e.x2, e.y2, e.radius, e.cx, e.cy};
    for (size_t j = 0; j < 7; ++j)
        if (out[j]) *out[j] = v[j];
    return TM_OK;
}

// Returns the length of the whole text whatever the capacity, so a call with a null buffer tells
// the size needed. The engine lock is held throughout, so the project cannot change between lines.
size_t TM_TestDumpProject(char* buffer, size_t capacity)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    project* p = current_project();
    std::vector<std::string> lines;
    auto num = [](double v) {
        char b[40];
        // Seventeen significant digits bring a finite double back exactly, so even the smallest
        // difference between two values shows in the dump.
        std::snprintf(b, sizeof b, "%.17g", v);
        return std::string(b);
    };
    auto block = [&](const std::string& tag, const settings_block& s) {
        std::string l = tag;
        for (double v : s.d) l.append(" ").append(num(v));
        for (int v : s.i) l.append(" ").append(std::to_string(v));
        for (const auto& t : s.s) l += " '" + t + "'";
        lines.push_back(l);
    };
    if (p) {
        char head[160];
        std::snprintf(head, sizeof head, "project app %d %d user %d current %d isolate %d %d points %d records %zu",
                      p->app_version1, p->app_version2, p->user_settings, p->current_layer, p->isolate_on,
                      p->isolate_layer, p->highest_point, p->records.size());
        lines.push_back(head);
        block("settings units", p->units);
        block("settings link", p->link);
        block("settings contour", p->contour);
        block("settings display", p->display);
        for (size_t k = 0; k < p->grids.size(); ++k) block("settings grid " + std::to_string(k), p->grids[k]);
        for (size_t k = 0; k < p->layers.size(); ++k) {
            const layer& l = p->layers[k];
            std::string s = "layer " + std::to_string(k) + " '" + l.name + "' " + num(l.d1) + " " + num(l.d2);
            for (int v : l.v) s.append(" ").append(std::to_string(v));
            lines.push_back(s);
        }
        for (size_t k = 0; k < p->images.size(); ++k) {
            const image& im = p->images[k];
            std::string s = "image " + std::to_string(k) + " '" + im.name + "'";
            for (double v : im.d) s.append(" ").append(num(v));
            for (int v : im.i) s.append(" ").append(std::to_string(v));
            lines.push_back(s);
        }
        for (size_t k = 0; k < p->records.size(); ++k) {
            const record& r = p->records[k];
            char id[32];
            // Padded with zeros so that sorting as text keeps number order: 00000002 comes before
            // 00000010. Layer, grid and image numbers are not padded, so layer 10 sorts before
            // layer 2.
            std::snprintf(id, sizeof id, "record %08zu", k + 1);
            // A deleted record still gets its line, but its old contents are left out, so they
            // cannot make two dumps differ.
            if (r.deleted) {
                lines.push_back(std::string(id) + " deleted");
                continue;
            }
            char b[200];
            std::snprintf(b, sizeof b, " type %d layer %d colour %d values %d %d %d %d status %u terrain %d pt %d",
                          r.type, r.layer, r.colour, r.v5, r.link, r.v7, r.v8, r.status, r.terrain, r.ptnum);
            // The length before the text tells where it ends, even when the text itself holds a
            // quote.
            std::string s = std::string(id) + b + " station " + num(r.beg_station) + " name '" + r.name +
                            "' text " + std::to_string(r.text.size()) + " '" + r.text + "' geo";
            for (double v : r.geo) s.append(" ").append(num(v));
            s += " dv";
            for (double v : r.dv) s.append(" ").append(num(v));
            s += " iv";
            for (int v : r.iv) s.append(" ").append(std::to_string(v));
            lines.push_back(s);
            for (const auto& [def, values] : r.attributes)
                for (const auto& [name, v] : values) {
                    // Starting with the record's id keeps these lines beside their record; after
                    // sorting they stand before its main line, as "attribute" comes before "type".
                    std::string a = std::string(id) + " attribute " + def + "." + name + " " + v.kind + " ";
                    if (v.kind == 'd')
                        a += num(v.d);
                    else if (v.kind == 'i')
                        a += std::to_string(v.i);
                    else if (v.kind == 's')
                        a += "'" + v.text + "'";
                    else
                        for (unsigned char ch : v.text) {
                            // Two digits and the terminator fit. The loop's unsigned char matters:
                            // a negative char would widen to ffffff.. and be cut to the wrong
                            // digits.
                            char hx[4];
                            std::snprintf(hx, sizeof hx, "%02x", ch);
                            a += hx;
                        }
                    lines.push_back(a);
                }
        }
        append_terrain_dump(*p, lines);
    } else {
        lines.push_back("no project");
    }
    // Sorting makes the text independent of the order in which the lines were gathered, those of
    // the terrain included.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    if (buffer && capacity) copy_text(all, buffer, capacity);
    return all.size();
}

}  // extern "C"
