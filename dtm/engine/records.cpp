// Records, points, SETs, PLINEs, texts, block inserts, images and selection.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <cstring>

namespace dtm_engine {

// Record numbers are 1-based: record 1 sits in slot 0, and 0 or a negative number is refused
// before the cast to size_t. A deleted record still occupies its slot but comes back as null here,
// so callers need only this one test for both bad numbers and deleted records.
record* live_record(project& p, int rec)
{
    if (rec < 1 || static_cast<size_t>(rec) > p.records.size()) return nullptr;
    record& r = p.records[static_cast<size_t>(rec) - 1];
    return r.deleted ? nullptr : &r;
}

// The sign is tested before the cast, since a negative layer turned into size_t would become a
// huge index. With 3 layers, 0 to 2 pass and 3 fails.
bool valid_layer(const project& p, int layer)
{
    return layer >= 0 && static_cast<size_t>(layer) < p.layers.size();
}

// Reads v[0], the slot TM_NewLayer fills with its first colour. A layer that does not exist yields
// colour 0 rather than an error.
int layer_colour(const project& p, int layer)
{
    return valid_layer(p, layer) ? p.layers[static_cast<size_t>(layer)].v[0] : 0;
}

// Appends the record and reports its number, which equals the record count after the append: with
// 4 slots in use the new record is number 5. Nothing is changed when a limit is hit. The flags are
// reset here, so a record copied from a selected one starts unselected and marked as new.
int add_record(project& p, record&& r, int* number)
{
    context* c = current_context();
    // Deleted records keep their slots and so count toward this limit. A limit of 0 or less, or no
    // current context, means that no limit is applied here.
    if (c && c->max_records > 0 && p.records.size() >= static_cast<size_t>(c->max_records)) return TM_CAPACITY;
    // Numbers are handed out as int, so the count must stay within the range of a 32-bit int.
    if (p.records.size() >= 0x7fffffff) return TM_CAPACITY;
    r.marked_new = true;
    r.selected = false;
    r.deleted = false;
    p.records.push_back(std::move(r));
    p.dirty = true;
    if (number) *number = static_cast<int>(p.records.size());
    return TM_OK;
}

// Stores a point and keeps three things in step: the record list, the number-to-record map and
// highest_point. The point map and the addition count are touched only once add_record has
// succeeded, so a refused point leaves no map entry behind. Points have to be added through here,
// or lookups by point number will not find them.
int add_point_record(project& p, record&& r, int wanted_ptnum, int* ptnum, int* number)
{
    context* c = current_context();
    if (additions_left() == 0) return TM_CAPACITY;
    if (c && c->max_points > 0 && p.points.size() >= static_cast<size_t>(c->max_points)) return TM_CAPACITY;
    // A wanted number is used only if it is positive and free; otherwise the point goes one above
    // the highest. With points 1, 2 and 5, wanting 4 gives 4 and leaves the highest at 5, while
    // wanting 5 or 0 gives 6.
    int pt = wanted_ptnum > 0 && !p.points.count(wanted_ptnum) ? wanted_ptnum : p.highest_point + 1;
    if (pt <= 0) return TM_CAPACITY;
    r.type = TM_POINT;
    r.ptnum = pt;
    int rec = 0;
    if (int st = add_record(p, std::move(r), &rec)) return st;
    p.points[pt] = rec;
    p.highest_point = std::max(p.highest_point, pt);
    count_addition();
    if (ptnum) *ptnum = pt;
    if (number) *number = rec;
    return TM_OK;
}

namespace {

// Builds the record without storing it; the caller passes it to add_point_record for its number.
// The 5 doubles and 6 integers are the label values, the same sizes that TM_PutPtLabel writes.
record make_point(project& p, double x, double y, double z, int layer)
{
    record r(p.records.arrays());
    r.type = TM_POINT;
    r.layer = layer;
    r.colour = layer_colour(p, layer);
    r.geo = {x, y, z};
    r.dv.assign(5, 0.0);
    r.iv.assign(6, 0);
    return r;
}

// The meaning of the count depends on the type: control points for a PLINE, whose geo holds x, y
// pairs (10 doubles are 5 points), characters for a text, entries for a SET. Types not listed give
// 0.
int record_count(const record& r)
{
    switch (r.type) {
    case TM_POINT:
    case TM_BLOCK: return 1;
    case TM_PLINE: return static_cast<int>(r.geo.size() / 2);
    case TM_TEXT: return static_cast<int>(r.text.size());
    case TM_SET: return static_cast<int>(r.iv.size());
    default: return 0;
    }
}

// Tells a missing record from one of another type. The status is written only when null is
// returned, so the caller must set it beforehand if it reads it either way.
record* typed(project& p, int rec, int type, int* status)
{
    record* r = live_record(p, rec);
    if (!r)
        *status = TM_INVALID_RECORD;
    else if (r->type != type)
        *status = TM_WRONG_TYPE;
    else
        return r;
    return nullptr;
}

// Declares r in the calling scope and leaves the function with the status when the record is
// missing or of another type. It expands to several statements and a fixed local name, so use it
// once per scope and never as the body of an unbraced if. Here p is a project pointer.
#define TM_TYPED(r, p, rec, type)            \
    int tm_st_ = 0;                          \
    record* r = typed(*p, rec, type, &tm_st_); \
    if (!r) return tm_st_

// Overwrites the slot instead of erasing it, so that the numbers of all later records stay the
// same and a loop over the records may call this as it goes. The caller must have checked rec, as
// no range test is made here.
void delete_record(project& p, int rec)
{
    record& r = p.records[static_cast<size_t>(rec) - 1];
    // The point number has to be read before the slot is overwritten. Dropping it from the map is
    // what lets the lookups by point number use a found record without testing for deletion.
    if (r.type == TM_POINT) p.points.erase(r.ptnum);
    r = tombstone();
    p.dirty = true;
}

// Bit n of the mask stands for type n, so type 3 is matched by a mask containing 8. The range test
// keeps the shift within the positive bits of an int.
bool matches_mask(const record& r, int mask)
{
    return r.type >= 0 && r.type < 31 && (mask & (1 << r.type));
}

// Combines the old selection with the records that wanted accepts: mode 0 keeps the overlap, 1
// adds, 2 removes, and any other mode replaces. With records 1 and 2 selected and 2 and 3 wanted,
// the results are {2}, {1, 2, 3}, {1} and {2, 3}. Deleted records are always unselected and never
// reach wanted.
void apply_selection(project& p, int mode, auto&& wanted)
{
    for (auto& r : p.records) {
        if (r.deleted) {
            r.selected = false;
            continue;
        }
        bool w = wanted(r);
        switch (mode) {
        case 0: r.selected = r.selected && w; break;
        case 1: r.selected = r.selected || w; break;
        case 2: r.selected = r.selected && !w; break;
        default: r.selected = w; break;
        }
    }
}

// The casts to unsigned char matter because tolower is undefined for negative char values, which
// bytes above 127 can be.
bool lower_equal(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// Returns the 0-based index of the first match without regard to case, or -1 for no match or a
// null name. Only the first 16 characters of the name are compared, the same length at which
// TM_NewLayer and TM_SetLayerName cut what they store, so a longer name still finds its layer.
int find_layer(const project& p, const char* name)
{
    if (!name) return -1;
    std::string n(name, strnlen(name, 16));
    for (size_t k = 0; k < p.layers.size(); ++k)
        if (lower_equal(p.layers[k].name, n)) return static_cast<int>(k);
    return -1;
}

}  // namespace dtm_engine

using namespace dtm_engine;

extern "C" {

// Counts slots, deleted ones included. The result is therefore the highest record number in use,
// and a loop from 1 to it must expect TM_INVALID_RECORD for some numbers.
int TM_GetObjectCount(int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (count) *count = static_cast<int>(p->records.size());
    return TM_OK;
}

int TM_ValidRec(int rec, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    return live_record(*p, rec) ? TM_OK : TM_INVALID_RECORD;
}

// Each output pointer may be null. The last value comes from record_count, so its unit depends on
// the record's type.
int TM_GetRecInfo(int rec, int* type, int* layer, int* colour, int* v5, int* link, int* v7, int* v8, int* status,
                  int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    auto put = [](int* o, int v) {
        if (o) *o = v;
    };
    put(type, r->type);
    put(layer, r->layer);
    put(colour, r->colour);
    put(v5, r->v5);
    put(link, r->link);
    put(v7, r->v7);
    put(v8, r->v8);
    put(status, static_cast<int>(r->status));
    put(count, record_count(*r));
    return TM_OK;
}

// Changes one field, picked by selector; an unknown selector or a bad layer returns before
// anything is written. Moving a record to another layer leaves its colour as it was.
int TM_SetRecInfo(int rec, int selector, int value)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    switch (selector) {
    case 1: r->colour = value; break;
    case 8: r->link = value; break;
    case 32: r->terrain = value; break;
    // Only bit 128 is taken from the value and the other status bits are kept. A value of 130 sets
    // the bit, while a value of 1 clears it.
    case 128: r->status = (r->status & ~128u) | (static_cast<uint32_t>(value) & 128u); break;
    case 1024:
        if (!valid_layer(*p, value)) return TM_OUT_OF_RANGE;
        r->layer = value;
        break;
    default: return TM_UNSUPPORTED;
    }
    p->dirty = true;
    return TM_OK;
}

int TM_GetRecName(int rec, int capacity, char* name)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    if (capacity <= 0 || !name) return TM_OUT_OF_RANGE;
    copy_text(r->name, name, static_cast<size_t>(capacity));
    return TM_OK;
}

// Reads at most length characters, stopping at a terminator, and keeps no more than 80. A null
// name or a length of 0 or less clears the name.
int TM_PutRecName(int rec, int length, const char* name)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    size_t n = name && length > 0 ? strnlen(name, static_cast<size_t>(length)) : 0;
    r->name.assign(name ? name : "", std::min<size_t>(n, 80));
    p->dirty = true;
    return TM_OK;
}

int TM_DeleteRecs(int rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!live_record(*p, rec)) return TM_INVALID_RECORD;
    delete_record(*p, rec);
    return TM_OK;
}

// Copies the record by value before adding anything, so the result does not depend on the source
// slot while the list grows. A point gets a fresh number, as two records cannot share one. Other
// types are appended with their contents as they are, except for a SET's entries.
int TM_CopyRec(int rec, int* newRec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    record copy = *r;
    if (copy.type == TM_POINT) return add_point_record(*p, std::move(copy), 0, nullptr, newRec);
    if (copy.type == TM_SET) {
        // A SET's copy runs through copies of its points.
        for (auto& e : copy.iv) {
            // Entries may be negative, so the point is looked up by absolute value. An entry whose
            // point no longer exists is carried over unchanged.
            auto it = p->points.find(std::abs(e));
            if (it == p->points.end()) continue;
            record pt = p->records[static_cast<size_t>(it->second) - 1];
            int num = 0;
            if (int st = add_point_record(*p, std::move(pt), 0, &num, nullptr)) return st;
            // The sign of the entry is kept on the new number: if -7 is copied to point 12, the
            // entry becomes -12.
            e = e < 0 ? -num : num;
        }
    }
    return add_record(*p, std::move(copy), newRec);
}

// Code 3 clears the new mark on all records and code 7 selects the live records that carry it.
// Calling 3, then adding records, then calling 7 therefore selects just those additions. Code 7
// replaces the earlier selection.
int TM_ChangeRecStatus(int code, int, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (code == 3) {
        for (auto& r : p->records) r.marked_new = false;
        return TM_OK;
    }
    if (code == 7) {
        for (auto& r : p->records) r.selected = !r.deleted && r.marked_new;
        return TM_OK;
    }
    return TM_UNSUPPORTED;
}

int TM_SelectByType(int type, int, int mode, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    apply_selection(*p, mode, [type](const record& r) { return r.type == type; });
    return TM_OK;
}

// The layer and the type mask must both match. An unknown layer name returns before the selection
// is touched, in every mode.
int TM_SelectByLayer(const char* layerName, int mask, int, int mode, int)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int layer = find_layer(*p, layerName);
    if (layer < 0) return TM_NOT_FOUND;
    apply_selection(*p, mode, [&](const record& r) { return r.layer == layer && matches_mask(r, mask); });
    return TM_OK;
}

int TM_SelectFlagCount(int, int, int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int n = 0;
    for (const auto& r : p->records) n += !r.deleted && r.selected;
    if (count) *count = n;
    return TM_OK;
}

// The search includes start itself, so a caller stepping through the selection passes the last hit
// plus 1. A start below 1 is treated as 1, and rec is left alone when nothing is found.
int TM_Search4SelectRec(int, int, int start, int, int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    for (size_t k = static_cast<size_t>(std::max(start, 1)); k <= p->records.size(); ++k) {
        const record& r = p->records[k - 1];
        if (!r.deleted && r.selected) {
            if (rec) *rec = static_cast<int>(k);
            return TM_OK;
        }
    }
    return TM_NOT_FOUND;
}

int TM_GetBegStation(int rec, double* station)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    if (station) *station = r->beg_station;
    return TM_OK;
}

int TM_TestSetBegStation(int rec, double station)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    r->beg_station = station;
    return TM_OK;
}

// Points

int TM_FirstAvailablePt(int* ptnum)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (ptnum) *ptnum = p->highest_point + 1;
    return TM_OK;
}

int TM_NewPtRec(double x, double y, double z, int layer, int, int, int* ptnum, int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    return add_point_record(*p, make_point(*p, x, y, z, layer), 0, ptnum, rec);
}

int TM_PtNum2PtRec(int ptnum, int* rec)
{
    if (rec) *rec = 0;  // also when the call fails
    TM_ENTRY();
    TM_PROJECT(p);
    auto it = p->points.find(ptnum);
    if (it == p->points.end()) return TM_NOT_FOUND;
    if (rec) *rec = it->second;
    return TM_OK;
}

int TM_PtRec2PtNum(int rec, int* ptnum)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_POINT);
    if (ptnum) *ptnum = r->ptnum;
    return TM_OK;
}

// Takes a point number, not a record number. The map holds live points only, because delete_record
// removes the number together with the record, so no deletion test is needed.
int TM_GetPtXyz(int ptnum, double* x, double* y, double* z)
{
    TM_ENTRY();
    TM_PROJECT(p);
    auto it = p->points.find(ptnum);
    if (it == p->points.end()) return TM_NOT_FOUND;
    const record& r = p->records[static_cast<size_t>(it->second) - 1];
    if (x) *x = r.geo[0];
    if (y) *y = r.geo[1];
    if (z) *z = r.geo[2];
    return TM_OK;
}

int TM_PutPtXyz(int ptnum, double x, double y, double z)
{
    TM_ENTRY();
    TM_PROJECT(p);
    auto it = p->points.find(ptnum);
    if (it == p->points.end()) return TM_NOT_FOUND;
    p->records[static_cast<size_t>(it->second) - 1].geo = {x, y, z};
    p->dirty = true;
    return TM_OK;
}

int TM_ValidPoint(int ptnum)
{
    TM_ENTRY();
    TM_PROJECT(p);
    return p->points.count(ptnum) ? TM_OK : TM_NOT_FOUND;
}

// Unlike the calls for coordinates, this one takes the record number. All eleven label values are
// replaced at once.
int TM_PutPtLabel(int rec, double d1, double d2, double d3, double d4, double d5, int i1, int i2, int i3, int i4,
                  int i5, int i6)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_POINT);
    r->dv = {d1, d2, d3, d4, d5};
    r->iv = {i1, i2, i3, i4, i5, i6};
    p->dirty = true;
    return TM_OK;
}

// Adds up to 10 points in one call, with all arguments checked before the first is stored. If a
// later point is refused, the earlier ones remain and added tells how many there are, so the
// entries of ptnums and recs below that count are valid.
int TM_PutPtArray(const double* x, const double* y, const double* z, const char names[][16], int n, int layer,
                  int, int, int, int, int, int, const char[][81], int* added, int* ptnums, int* recs, int* o1,
                  int* o2, int* o3, int* o4, int* o5)
{
    TM_ENTRY();
    if (added) *added = 0;
    TM_PROJECT(p);
    if (n < 0 || n > 10 || !x || !y || !z) return TM_OUT_OF_RANGE;
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    for (int* o : {o1, o2, o3, o4, o5})
        if (o) *o = 0;
    call_point_array_hook(n, layer);
    for (int k = 0; k < n; ++k) {
        record r = make_point(*p, x[k], y[k], z[k], layer);
        // A name that is a free point number becomes the point's number.
        int wanted = 0;
        if (names) {
            std::string name(names[k], strnlen(names[k], 15));
            r.name = name;
            auto res = std::from_chars(name.data(), name.data() + name.size(), wanted);
            // The whole name must be a number. "12" asks for point 12, while "12A" stops at the A
            // and an empty name does not parse, so both fall back to automatic numbering. A zero
            // or negative number is likewise ignored by add_point_record. The name itself is kept
            // in each case.
            if (res.ec != std::errc() || res.ptr != name.data() + name.size()) wanted = 0;
        }
        int pt = 0, rec = 0;
        if (int st = add_point_record(*p, std::move(r), wanted, &pt, &rec)) return st;
        if (ptnums) ptnums[k] = pt;
        if (recs) recs[k] = rec;
        if (added) *added = k + 1;
    }
    return TM_OK;
}

// SETs

int TM_NewSetRec(int layer, int, int n, const int* ptnums, int* set)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer) || n < 0 || (n > 0 && !ptnums)) return TM_OUT_OF_RANGE;
    for (int k = 0; k < n; ++k)
        if (!p->points.count(std::abs(ptnums[k]))) return TM_NOT_FOUND;
    record r(p->records.arrays());
    r.type = TM_SET;
    r.layer = layer;
    r.colour = layer_colour(*p, layer);
    r.iv.assign(ptnums, ptnums + n);
    return add_record(*p, std::move(r), set);
}

// The index is 1-based and the entry is returned with its sign, so take the absolute value before
// using it as a point number.
int TM_GetSetPoint(int set, int index, int* ptnum)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, set, TM_SET);
    if (index < 1 || static_cast<size_t>(index) > r->iv.size()) return TM_OUT_OF_RANGE;
    if (ptnum) *ptnum = r->iv[static_cast<size_t>(index) - 1];
    return TM_OK;
}

// Inserts before the given 1-based position. In a SET of 3 entries, positions 0 and 1 both put the
// point first, 2 puts it before the second entry, 4 or TM_SET_APPEND puts it last, and 5 is out of
// range.
int TM_SetAddPt(int, int set, int position, int ptnum)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, set, TM_SET);
    if (!p->points.count(std::abs(ptnum))) return TM_NOT_FOUND;
    size_t count = r->iv.size();
    size_t at;
    if (position == 0)
        at = 0;  // before entry 1
    else if (position == TM_SET_APPEND || static_cast<size_t>(position) == count + 1)
        at = count;
    else if (position >= 1 && static_cast<size_t>(position) <= count)
        at = static_cast<size_t>(position) - 1;
    else
        return TM_OUT_OF_RANGE;
    r->iv.insert(r->iv.begin() + static_cast<long>(at), ptnum);
    p->dirty = true;
    return TM_OK;
}

// Removes entries first to last, both included. In a SET of 5, the range 2 to 3 erases offsets 1
// and 2 and leaves 3 entries. The points themselves stay in the project.
int TM_SetDelPt(int, int set, int first, int last)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, set, TM_SET);
    if (first < 1 || last < first || static_cast<size_t>(last) > r->iv.size()) return TM_OUT_OF_RANGE;
    r->iv.erase(r->iv.begin() + (first - 1), r->iv.begin() + last);
    p->dirty = true;
    return TM_OK;
}

// Turns round the order within the inclusive range; the entries keep their signs.
int TM_SetReverseElems(int, int set, int first, int last)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, set, TM_SET);
    if (first < 1 || last < first || static_cast<size_t>(last) > r->iv.size()) return TM_OUT_OF_RANGE;
    std::reverse(r->iv.begin() + (first - 1), r->iv.begin() + last);
    p->dirty = true;
    return TM_OK;
}

// Repeats the first entry or control point at the end unless the last one already equals it, so a
// second call adds nothing. With fewer than two entries or points the record is left as it is and
// the call still succeeds.
int TM_CloseRec(int rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    if (r->type == TM_SET) {
        if (r->iv.size() >= 2 && r->iv.front() != r->iv.back()) r->iv.push_back(r->iv.front());
    } else if (r->type == TM_PLINE) {
        size_t n = r->geo.size();
        // Four doubles are two control points, the fewest that can be closed. The coordinates are
        // compared exactly, without a tolerance.
        if (n >= 4 && (r->geo[0] != r->geo[n - 2] || r->geo[1] != r->geo[n - 1])) {
            r->geo.push_back(r->geo[0]);
            r->geo.push_back(r->geo[1]);
        }
    } else {
        return TM_WRONG_TYPE;
    }
    p->dirty = true;
    return TM_OK;
}

// PLINEs: control points 1-based; the header's elevation is missing
// (-9.99e29) until set.

int TM_NewPlineRec(int layer, int, int n, const double* xy, int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer) || n < 0 || (n > 0 && !xy)) return TM_OUT_OF_RANGE;
    record r(p->records.arrays());
    r.type = TM_PLINE;
    r.layer = layer;
    r.colour = layer_colour(*p, layer);
    r.geo.assign(xy, xy + 2 * n);
    r.dv = {0.0, TM_MISSING_ELEVATION};
    r.iv = {0};
    return add_record(*p, std::move(r), rec);
}

// Control point k occupies geo[2k - 2] and geo[2k - 1], so point 3 is read from offsets 4 and 5.
int TM_PlineGetCp(int rec, int index, double* v1, double* v2)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    if (index < 1 || static_cast<size_t>(index) > r->geo.size() / 2) return TM_OUT_OF_RANGE;
    if (v1) *v1 = r->geo[2 * static_cast<size_t>(index) - 2];
    if (v2) *v2 = r->geo[2 * static_cast<size_t>(index) - 1];
    return TM_OK;
}

int TM_PlineMoveCp(double x, double y, int rec, int index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    if (index < 1 || static_cast<size_t>(index) > r->geo.size() / 2) return TM_OUT_OF_RANGE;
    r->geo[2 * static_cast<size_t>(index) - 2] = x;
    r->geo[2 * static_cast<size_t>(index) - 1] = y;
    p->dirty = true;
    return TM_OK;
}

// The new point takes the given index and later ones move up by one. For a line of 3 points, index
// 2 inserts at offset 2 of geo and index 4 appends.
int TM_PlineAddCp(double x, double y, int rec, int index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    size_t n = r->geo.size() / 2;
    if (index < 1 || static_cast<size_t>(index) > n + 1) return TM_OUT_OF_RANGE;
    auto at = r->geo.begin() + 2 * (index - 1);
    r->geo.insert(at, {x, y});
    p->dirty = true;
    return TM_OK;
}

// Two doubles must go together, or every later x and y would change places.
int TM_PlineDeleteCp(int rec, int index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    if (index < 1 || static_cast<size_t>(index) > r->geo.size() / 2) return TM_OUT_OF_RANGE;
    auto at = r->geo.begin() + 2 * (index - 1);
    r->geo.erase(at, at + 2);
    p->dirty = true;
    return TM_OK;
}

int TM_PlineGetHeader(int rec, int* ivalue, double* startStation, double* elevation)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    if (ivalue) *ivalue = r->iv[0];
    if (startStation) *startStation = r->dv[0];
    if (elevation) *elevation = r->dv[1];
    return TM_OK;
}

int TM_PlineSetHeader(int rec, int ivalue, double startStation, double elevation)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    r->iv = {ivalue};
    r->dv = {startStation, elevation};
    p->dirty = true;
    return TM_OK;
}

// Swaps whole pairs from both ends inwards, because reversing the plain doubles would exchange x
// and y. For the range 2 to 4, points 2 and 4 change places and 3 stays.
int TM_PlineReverse(int rec, int first, int last)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_PLINE);
    size_t n = r->geo.size() / 2;
    if (first < 1 || last < first || static_cast<size_t>(last) > n) return TM_OUT_OF_RANGE;
    for (int a = first - 1, b = last - 1; a < b; ++a, --b) {
        std::swap(r->geo[2 * a], r->geo[2 * b]);
        std::swap(r->geo[2 * a + 1], r->geo[2 * b + 1]);
    }
    p->dirty = true;
    return TM_OK;
}

// Approximates the circle with 36 chords of 10 degrees each, starting at angle 0 and running
// counter-clockwise, then stores it as an ordinary PLINE. The layer is checked by TM_NewPlineRec.
int TM_CreatePlineCircle(double x, double y, double radius, int view, int layer, int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    // Written as a negated comparison so that a NaN radius is refused along with zero and negative
    // ones.
    if (!(radius > 0.0)) return TM_OUT_OF_RANGE;
    constexpr int chords = 36;
    double xy[2 * (chords + 1)];
    for (int k = 0; k < chords; ++k) {
        double a = 2.0 * std::numbers::pi * k / chords;
        xy[2 * k] = x + radius * std::cos(a);
        xy[2 * k + 1] = y + radius * std::sin(a);
    }
    // The last point is copied from the first rather than computed, since rounding could make the
    // two differ, and TM_CloseRec and TM_ConvertRec recognise a closed line by exact equality.
    xy[2 * chords] = xy[0];
    xy[2 * chords + 1] = xy[1];
    return TM_NewPlineRec(layer, view, chords + 1, xy, rec);
}

// Makes a point for each control point of a PLINE and a SET that runs through them. A closed
// triangle with 4 control points yields 3 points and 4 entries. The SET's number is not returned,
// but as it is appended last, TM_GetObjectCount gives it right after the call.
int TM_ConvertRec(int rec, int type, int option, int, int layer)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (type != TM_SET) return TM_UNSUPPORTED;
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    TM_TYPED(r, p, rec, TM_PLINE);
    // The coordinates and elevation are taken out before any point is added, so the loop does not
    // rely on r while the record list grows.
    const std::vector<double> geo(r->geo.begin(), r->geo.end());
    // A PLINE whose elevation was not set gives points at height 0 instead of passing on the
    // marker value.
    double z = r->dv[1] == TM_MISSING_ELEVATION ? 0.0 : r->dv[1];
    std::vector<int> entries;
    for (size_t k = 0; k + 1 < geo.size(); k += 2) {
        // A closed PLINE closes its SET on the first point.
        if (k > 0 && k + 2 == geo.size() && geo[k] == geo[0] && geo[k + 1] == geo[1] && !entries.empty()) {
            entries.push_back(entries.front());
            break;
        }
        int pt = 0;
        if (int st = add_point_record(*p, make_point(*p, geo[k], geo[k + 1], z, layer), 0, &pt, nullptr)) return st;
        entries.push_back(pt);
    }
    record set;
    set.type = TM_SET;
    set.layer = layer;
    set.colour = layer_colour(*p, layer);
    set.iv.assign(entries.begin(), entries.end());
    if (int st = add_record(*p, std::move(set), nullptr)) return st;
    // The source goes only after the SET has been stored, so a failure on the way leaves the PLINE
    // in place. Any option other than 1 keeps it.
    if (option == 1) delete_record(*p, rec);
    return TM_OK;
}

// TEXTs: position and style doubles x, y, z, d1..d4; integers i1..i5.

int TM_NewTextRec(double x, double y, double z, double d1, double d2, double d3, double d4, int i1, int layer,
                  int colour, int, int i2, int i3, int i4, int i5, int length, const char* text)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer) || length < 0 || (length > 0 && !text)) return TM_OUT_OF_RANGE;
    record r(p->records.arrays());
    r.type = TM_TEXT;
    r.layer = layer;
    r.colour = colour;
    r.text.assign(text ? text : "", text ? strnlen(text, static_cast<size_t>(length)) : 0);
    r.dv = {x, y, z, d1, d2, d3, d4};
    r.iv = {i1, i2, i3, i4, i5};
    return add_record(*p, std::move(r), nullptr);
}

// The order of the arrays matches the order in which TM_NewTextRec stores them. The fifth integer
// has no output here.
int TM_GetTextRec(int rec, int capacity, char* text, int* i1, int* i2, int* i3, int* i4, double* x, double* y,
                  double* z, double* d1, double* d2, double* d3, double* d4)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_TEXT);
    if (capacity <= 0 || !text) return TM_OUT_OF_RANGE;
    copy_text(r->text, text, static_cast<size_t>(capacity));
    int* iv[] = {i1, i2, i3, i4};
    double* dv[] = {x, y, z, d1, d2, d3, d4};
    for (size_t k = 0; k < 4; ++k)
        if (iv[k]) *iv[k] = r->iv[k];
    for (size_t k = 0; k < 7; ++k)
        if (dv[k]) *dv[k] = r->dv[k];
    return TM_OK;
}

int TM_ModifyTextRec(int rec, int length, const char* text, int i1, int i2, int i3, int i4, double x, double y,
                     double z, double d1, double d2, double d3, double d4)
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_TEXT);
    if (length < 0 || (length > 0 && !text)) return TM_OUT_OF_RANGE;
    r->text.assign(text ? text : "", text ? strnlen(text, static_cast<size_t>(length)) : 0);
    // The fifth integer is not a parameter, so the stored one is carried over. It is read while
    // the list is built, before the assignment replaces the array.
    r->iv = {i1, i2, i3, i4, r->iv[4]};
    r->dv = {x, y, z, d1, d2, d3, d4};
    p->dirty = true;
    return TM_OK;
}

// BLOCK inserts: name of at most 59 characters; doubles x, y, z, d[6].

int TM_GetBlockInsert(int rec, char name[60], int values[5], double* x, double* y, double* z, double d[6])
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_BLOCK);
    copy_text(r->text, name, 60);
    if (values) std::copy_n(r->iv.begin(), 5, values);
    if (x) *x = r->dv[0];
    if (y) *y = r->dv[1];
    if (z) *z = r->dv[2];
    if (d) std::copy_n(r->dv.begin() + 3, 6, d);
    return TM_OK;
}

namespace {
// Shared by creating and modifying, so that both leave 5 integers and 9 doubles, the sizes
// TM_GetBlockInsert reads. A null values or d is stored as zeros, which means that modifying with
// null resets the old numbers rather than keeping them. The name is cut at 59 characters to fit
// the 60-character buffer with its terminator.
void set_block(record& r, const char* name, const int values[5], double x, double y, double z, const double d[6])
{
    r.text.assign(name ? name : "", name ? strnlen(name, 59) : 0);
    r.iv.assign(5, 0);
    if (values) r.iv.assign(values, values + 5);
    r.dv = {x, y, z, 0, 0, 0, 0, 0, 0};
    if (d) std::copy_n(d, 6, r.dv.begin() + 3);
}
}  // namespace

int TM_NewBlockInsert(int v8, const char* name, int layer, int colour, const int values[5], double x, double y,
                      double z, const double d[6], int* rec)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    record r(p->records.arrays());
    r.type = TM_BLOCK;
    r.layer = layer;
    r.colour = colour;
    r.v8 = v8;
    set_block(r, name, values, x, y, z, d);
    return add_record(*p, std::move(r), rec);
}

// Replaces the name, integers and doubles; layer, colour and v8 stay as they were.
int TM_ModifyBlockInsert(int rec, const char* name, const int values[5], double x, double y, double z,
                         const double d[6])
{
    TM_ENTRY();
    TM_PROJECT(p);
    TM_TYPED(r, p, rec, TM_BLOCK);
    set_block(*r, name, values, x, y, z, d);
    p->dirty = true;
    return TM_OK;
}

// Images: a list of the project, indices from 0; values stored as given.

int TM_NewImage(double a, double c, double d, double b, int option, int view, const char file[256], int* index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    image im;
    im.d = {a, c, d, b};
    im.i = {option, view};
    im.name.assign(file ? file : "", file ? strnlen(file, 255) : 0);
    p->images.push_back(im);
    p->dirty = true;
    if (index) *index = static_cast<int>(p->images.size()) - 1;
    return TM_OK;
}

int TM_NumImages(int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (count) *count = static_cast<int>(p->images.size());
    return TM_OK;
}

int TM_GetImageInfo(int index, double d[4], int i[2], char name[256])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (index < 0 || static_cast<size_t>(index) >= p->images.size()) return TM_OUT_OF_RANGE;
    const image& im = p->images[static_cast<size_t>(index)];
    if (d) std::copy(im.d.begin(), im.d.end(), d);
    if (i) std::copy(im.i.begin(), im.i.end(), i);
    copy_text(im.name, name, 256);
    return TM_OK;
}

// Layers

int TM_DeleteObjectsOnLayer(int kind, int layer)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer) || kind < 0 || kind > 4) return TM_OUT_OF_RANGE;
    static constexpr int kind_type[] = {TM_POINT, TM_PLINE, TM_TEXT, TM_SET};
    for (size_t k = 0; k < p->records.size(); ++k) {
        const record& r = p->records[k];
        if (r.deleted || r.layer != layer) continue;
        bool hit = kind < 4 ? r.type == kind_type[kind]
                            : r.type != TM_POINT && r.type != TM_PLINE && r.type != TM_TEXT && r.type != TM_SET;
        if (hit) delete_record(*p, static_cast<int>(k + 1));
    }
    return TM_OK;
}

// Deletes the layer along with the records on it. Layer 0 cannot be deleted, so there is always a
// layer to fall back on. With layers 0 to 3, deleting 1 removes its records, and those on 2 and 3
// move to 1 and 2.
int TM_DeleteLayer(int index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (index <= 0 || !valid_layer(*p, index)) return TM_OUT_OF_RANGE;
    // Later layers move down by one, and everything naming them with them,
    // so that the layers stay 0 .. n-1 without a hole.
    for (size_t k = 0; k < p->records.size(); ++k) {
        record& r = p->records[k];
        if (r.deleted) continue;
        if (r.layer == index)
            delete_record(*p, static_cast<int>(k + 1));
        else if (r.layer > index)
            --r.layer;
    }
    p->layers.erase(p->layers.begin() + index);
    renumber_terrain_after_layer_delete(*p, index);
    // Settings that named the deleted layer fall back to 0 instead of silently pointing at the
    // layer that takes its index.
    auto shift = [index](int32_t& l) {
        if (l == index)
            l = 0;
        else if (l > index)
            --l;
    };
    // This test must come before the shift. When layer 1 is deleted while 2 is isolated, the shift
    // turns 2 into 1, and a later comparison would switch the isolation off by mistake.
    if (p->isolate_layer == index) p->isolate_on = 0;
    shift(p->isolate_layer);
    shift(p->current_layer);
    p->dirty = true;
    return TM_OK;
}

int TM_NumLayers(int* count)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (count) *count = static_cast<int>(p->layers.size());
    return TM_OK;
}

// The buffer of 17 holds the 16 characters a layer name may have plus the terminator.
int TM_GetLayerName(int index, char name[17])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, index)) return TM_OUT_OF_RANGE;
    copy_text(p->layers[static_cast<size_t>(index)].name, name, 17);
    return TM_OK;
}

// A match with the layer itself is allowed, so a name can be changed in case only, for example
// from "road" to "ROAD". A match with another layer is refused, as lookups by name return the
// first hit.
int TM_SetLayerName(int index, const char* name)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, index)) return TM_OUT_OF_RANGE;
    if (!name || !*name) return TM_OUT_OF_RANGE;
    int other = find_layer(*p, name);
    if (other >= 0 && other != index) return TM_OUT_OF_RANGE;
    p->layers[static_cast<size_t>(index)].name.assign(name, strnlen(name, 16));
    p->dirty = true;
    return TM_OK;
}

int TM_NewLayer(int colour1, int colour2, int a3, int a4, int a5, int a6, int a7, const char* name, int* index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!name || !*name) return TM_OUT_OF_RANGE;
    // As find_layer looks at 16 characters, two names that differ only after the 16th count as the
    // same.
    if (find_layer(*p, name) >= 0) return TM_OUT_OF_RANGE;  // names are unique without regard to case
    context* c = current_context();
    if (c->max_layers > 0 && p->layers.size() >= static_cast<size_t>(c->max_layers)) return TM_CAPACITY;
    layer l;
    l.name.assign(name, strnlen(name, 16));
    // Positions 3..11: colour 1, colour 2, a3, link flag (a7), visible (a4),
    // locked (a5), a6, mark, spare.
    l.v = {colour1, colour2, a3, a7, a4, a5, a6, 0, 0};
    p->layers.push_back(l);
    p->dirty = true;
    if (index) *index = static_cast<int>(p->layers.size()) - 1;
    return TM_OK;
}

int TM_SetCurrentLayer(const char* name)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int l = find_layer(*p, name);
    if (l < 0) return TM_NOT_FOUND;
    p->current_layer = l;
    return TM_OK;
}

int TM_GetCurrentLayer(int* index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (index) *index = p->current_layer;
    return TM_OK;
}

// The index is written even when the name is unknown, and is then -1.
int TM_GetLayerIndex(const char* name, int* index)
{
    TM_ENTRY();
    TM_PROJECT(p);
    int l = find_layer(*p, name);
    if (index) *index = l;
    return l < 0 ? TM_NOT_FOUND : TM_OK;
}

int TM_GetLayerIsolate(int* on, int* layer)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (on) *on = p->isolate_on;
    if (layer) *layer = p->isolate_layer;
    return TM_OK;
}

// The layer must be valid even when isolation is being switched off.
int TM_SetLayerIsolate(int on, int layer)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, layer)) return TM_OUT_OF_RANGE;
    p->isolate_on = on;
    p->isolate_layer = layer;
    p->dirty = true;
    return TM_OK;
}

// The outputs v3 to v11 correspond to v[0] to v[8], so v3 is the first colour.
int TM_GetLayerInfo(int index, double* d1, double* d2, int* v3, int* v4, int* v5, int* v6, int* v7, int* v8,
                    int* v9, int* v10, int* v11)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, index)) return TM_OUT_OF_RANGE;
    const layer& l = p->layers[static_cast<size_t>(index)];
    if (d1) *d1 = l.d1;
    if (d2) *d2 = l.d2;
    int* v[] = {v3, v4, v5, v6, v7, v8, v9, v10, v11};
    for (size_t k = 0; k < 9; ++k)
        if (v[k]) *v[k] = l.v[k];
    return TM_OK;
}

// Overwrites all values, so to change one, read the rest with TM_GetLayerInfo first and pass them
// back. Records took their colour from the layer when they were created, so a new v3 does not
// recolour those already there.
int TM_SetLayerInfo(int index, double d1, double d2, int v3, int v4, int v5, int v6, int v7, int v8, int v9,
                    int v10, int v11)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (!valid_layer(*p, index)) return TM_OUT_OF_RANGE;
    layer& l = p->layers[static_cast<size_t>(index)];
    l.d1 = d1;
    l.d2 = d2;
    l.v = {v3, v4, v5, v6, v7, v8, v9, v10, v11};
    p->dirty = true;
    return TM_OK;
}

}  // extern "C"
