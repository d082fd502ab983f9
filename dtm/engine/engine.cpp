// Contexts, projects, settings, versions and the test hooks.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace dtm_engine {
namespace {

// Holds the engine's process-wide state behind a C-style interface: contexts that each own at most
// one project, the selected context, and the values the test hooks leave for later calls. Most
// entry points take the engine mutex and use up a pending test failure through TM_ENTRY, then work
// on whichever context is selected, so a caller creates or selects a context and creates or reads
// a project before using the project calls. Reading builds a complete project aside and swaps it
// in only on success. The stamp kept from that read, or from a new project or a write, is what a
// later write compares the file with before replacing it. Settings live in blocks of fixed length,
// which the getters and setters copy by position.
struct engine_state {
    std::map<int, std::unique_ptr<context>> contexts;
    std::vector<int> selection_order;  // created contexts, newest last
    int selected = 0;
    // Starts at 1 and only grows, so 0 can stand for "none selected" and the number of a destroyed
    // context is not given out again.
    int next_id = 1;
    // The transparent comparator lets take_failure look up a plain C string without building a
    // std::string.
    std::map<std::string, std::pair<int, int>, std::less<>> failures;  // function -> (calls, status)
    int cap_additions = -1;
    int replaced_elevations = 0;
    double replacement_elevation = 0.0;
    void (*pause_hook)(int) = nullptr;
    void (*point_array_hook)(int, int) = nullptr;
    // Zero means nothing to report; TM_WriteProject takes the value once and resets it.
    int report_lock_state = 0;
};

// The static is built on first use, which the language makes thread-safe. Access to its members is
// not, so callers hold engine_mutex.
engine_state& state()
{
    static engine_state s;
    return s;
}

// The lengths given here are an invariant: getters copy fixed counts without asking the vectors
// for their size.
settings_block sized(size_t nd, size_t ni, size_t ns)
{
    settings_block b;
    b.d.assign(nd, 0.0);
    b.i.assign(ni, 0);
    b.s.resize(ns);
    return b;
}

// Reads at most capacity bytes, so a buffer without a terminator is cut rather than overrun.
// Setters pass one less than the buffer's size, so the stored text fits back into an equal buffer
// with its terminator.
std::string bounded(const char* s, size_t capacity)
{
    return s ? std::string(s, strnlen(s, capacity)) : std::string();
}

}  // namespace

bool take_path(const char* in, std::string& out, size_t capacity)
{
    if (!in) {
        out.clear();
        return true;
    }
    size_t n = strnlen(in, capacity);
    // strnlen returns capacity when it met no terminator. With the default of 4096 the longest
    // accepted path has 4095 bytes; a refused one leaves out as it was.
    if (n == capacity) return false;
    out.assign(in, n);
    return true;
}

// Recursive because locks nest on one thread: context_guard holds it while TM_ContextSelect takes
// it again, and a caller may hold it through TM_EngineLock around other calls.
std::recursive_mutex& engine_mutex()
{
    static std::recursive_mutex m;
    return m;
}

context* current_context()
{
    auto& s = state();
    auto it = s.contexts.find(s.selected);
    return it == s.contexts.end() ? nullptr : it->second.get();
}

project* current_project()
{
    context* c = current_context();
    return c ? c->proj.get() : nullptr;
}

// Uses up one requested failure per call. With (2, status) stored, the first call leaves 1, the
// second erases the entry, and the third returns 0 and lets the function run.
int take_failure(const char* function)
{
    auto& f = state().failures;
    if (f.empty()) return 0;  // the common case, without a look-up
    auto it = f.find(function);
    if (it == f.end()) return 0;
    // Copied first, since erasing the entry ends the life of the pair it sits in.
    int status = it->second.second;
    if (--it->second.first <= 0) f.erase(it);
    return status;
}

void call_pause_hook(int phase)
{
    if (auto hook = state().pause_hook) hook(phase);
}

int additions_left()
{
    return state().cap_additions;
}

// Only a positive cap counts down: 2 becomes 1, then 0 and stays there, while -1 keeps meaning no
// cap.
void count_addition()
{
    if (state().cap_additions > 0) --state().cap_additions;
}

void replace_elevation(double& z)
{
    auto& s = state();
    if (s.replaced_elevations <= 0) return;
    --s.replaced_elevations;
    z = s.replacement_elevation;
}

void call_point_array_hook(int count, int layer)
{
    if (auto hook = state().point_array_hook) hook(count, layer);
}

// Cuts text to capacity - 1 bytes and writes the terminator in every case, so a 16-byte buffer
// gets at most 15 bytes of text. A null out is skipped, which makes text outputs optional for the
// getters.
void copy_text(const std::string& s, char* out, size_t capacity)
{
    if (!out || capacity == 0) return;
    size_t n = std::min(s.size(), capacity - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

settings_block default_units()
{
    settings_block u = sized(3, 9, 0);
    u.d[0] = 1.0;
    u.i[0] = 77;
    return u;
}

// Layer "0" is created at once so that the default current_layer of 0 names an existing layer. The
// block sizes must match the array lengths in the settings calls, for example 3, 10 and 4 for the
// link settings.
project make_empty_project()
{
    project p;
    layer l0;
    l0.name = "0";
    l0.v = {7, 7, 0, 0, 1, 0, 1, 0, 0};
    p.layers.push_back(l0);
    p.units = default_units();
    p.link = sized(3, 10, 4);
    p.contour = sized(3, 13, 3);
    p.display = sized(1, 14, 0);
    p.display.i[9] = 1;  // point style: single pixels
    for (auto& g : p.grids) g = sized(4, 3, 0);
    return p;
}

}  // namespace dtm_engine

using namespace dtm_engine;

namespace dtm_engine {

// Keeps the mutex from here to the destructor, so no other thread can change the selection in the
// scope. The lock comes before the old selection is read for the same reason.
context_guard::context_guard(int ctx)
{
    engine_mutex().lock();
    previous_ = state().selected;
    TM_ContextSelect(ctx);
}

context_guard::~context_guard()
{
    // The earlier context may have been destroyed within the scope; its number is put back only
    // while it still exists.
    if (state().contexts.count(previous_)) state().selected = previous_;
    engine_mutex().unlock();
}

}  // namespace dtm_engine

extern "C" {

// Lets a caller run several calls as one unit. Each lock needs its own unlock from the same
// thread.
void TM_EngineLock(void) { engine_mutex().lock(); }
void TM_EngineUnlock(void) { engine_mutex().unlock(); }

// The new context becomes the selected one but holds no project yet, so project calls return
// TM_NO_PROJECT until one is created or read.
int TM_ContextCreate(int* ctx)
{
    TM_ENTRY();
    if (!ctx) return TM_OUT_OF_RANGE;
    auto& s = state();
    int id = s.next_id++;
    s.contexts[id] = std::make_unique<context>();
    s.selection_order.push_back(id);
    s.selected = id;
    *ctx = id;
    return TM_OK;
}

int TM_ContextDestroy(int ctx)
{
    TM_ENTRY();
    auto& s = state();
    if (!s.contexts.erase(ctx)) return TM_NOT_FOUND;
    std::erase(s.selection_order, ctx);
    // The fallback is the newest surviving context by creation, as selecting does not reorder the
    // list. With 1, 2 and 3 created, destroying a selected 3 selects 2; destroying 1 instead
    // leaves 3 selected.
    if (s.selected == ctx) s.selected = s.selection_order.empty() ? 0 : s.selection_order.back();
    return TM_OK;
}

int TM_ContextSelect(int ctx)
{
    TM_ENTRY();
    auto& s = state();
    // An unknown context selects none, so that the calls that follow fail
    // rather than work on another caller's project.
    s.selected = s.contexts.count(ctx) ? ctx : 0;
    return s.selected ? TM_OK : TM_NOT_FOUND;
}

int TM_GetMaxObjects(int* records, int* points, int* layers)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    if (records) *records = c->max_records;
    if (points) *points = c->max_points;
    if (layers) *layers = c->max_layers;
    return TM_OK;
}

int TM_SetMaxObjects(int mode, int records, int points, int layers)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    // All three are checked before any is stored, so a refused call keeps the old limits.
    if (records < 0 || points < 0 || layers < 0) return TM_OUT_OF_RANGE;
    c->max_mode = mode;
    c->max_records = records;
    c->max_points = points;
    c->max_layers = layers;
    return TM_OK;
}

// Replaces the context's project without looking at its dirty flag. Nothing is written to disk,
// and a lock found beside the path is reported but does not refuse the call. A null path gives an
// unnamed project, which needs a path at its first write.
int TM_NewProject(const char* path, int* lockState)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    auto p = std::make_unique<project>(make_empty_project());
    if (!take_path(path, p->path)) return TM_FILE_ERROR;
    if (lockState) *lockState = p->path.empty() ? TM_LOCK_NONE : read_lock_state(p->path, nullptr);
    // A file standing there now is replaced by the first write; one that
    // appears after this moment is another's and is not.
    c->stamp = p->path.empty() ? file_stamp{} : stamp_of(p->path);
    c->proj = std::move(p);
    c->polysegs.clear();
    return TM_OK;
}

int TM_ReadProject(const char* path, int* lockState)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    std::string file;
    if (!take_path(path, file)) return TM_FILE_ERROR;
    // Checked before the lock state, since no lock file could stand beside such a name.
    if (!names_fit(file)) {
        if (lockState) *lockState = TM_LOCK_NONE;
        return TM_FILE_ERROR;
    }
    bool own = false;
    int st = read_lock_state(file, &own);
    if (lockState) *lockState = st;
    // Our read lock goes only where no lock stands: a leftover stays for the
    // user to see (the next write of ours removes it). A folder we cannot
    // write to still lets us read.
    bool locked = st == TM_LOCK_NONE && create_lock(file, "Locked for Read", own);
    std::vector<uint8_t> bytes;
    file_stamp stamp;
    int status = read_file_bytes(file, bytes, true, &stamp);
    // Released before the status is looked at, so a failed read leaves no lock of ours behind.
    if (locked) remove_own_lock(file);
    if (status != TM_OK) return status;
    // Parsed into a local project, so a damaged file leaves the context's present project, stamp
    // and polysegs untouched.
    project p;
    status = read_project_bytes(bytes.data(), bytes.size(), p);
    if (status != TM_OK) return status;
    p.path = file;
    p.dirty = false;
    c->proj = std::make_unique<project>(std::move(p));
    c->stamp = stamp;
    c->polysegs.clear();
    return TM_OK;
}

// Writes to path, or to the project's own path when that is null or empty. The project's path,
// dirty flag and stamp change only after success, so a failed write can be tried again.
int TM_WriteProject(int /*mode*/, const char* path, int* lockState)
{
    TM_ENTRY();
    TM_PROJECT(p);
    context* c = current_context();
    std::string file;
    if (!take_path(path, file)) return TM_FILE_ERROR;
    if (file.empty()) file = p->path;
    if (file.empty()) return TM_FILE_ERROR;
    // A name too long for the folder is the file's fault, not a lock's.
    if (!names_fit(file)) {
        if (lockState) *lockState = TM_LOCK_NONE;
        return TM_FILE_ERROR;
    }
    bool own = false;
    int st = read_lock_state(file, &own);
    if (lockState) *lockState = st;
    // A leftover lock stops the write unless own says it is ours to replace; in that case
    // create_lock removes it first.
    if (st == TM_LOCK_UNREADABLE || st == TM_LOCK_OTHER_USER || st == TM_LOCK_OTHER_WRITING ||
        (st == TM_LOCK_OWN_LEFTOVER && !own))
        return TM_LOCKED;
    // A reader elsewhere keeps its open file; its lock file stays its own.
    bool locked = false;
    if (st != TM_LOCK_OTHER_READING) {
        locked = create_lock(file, "Locked for Write", own);
        if (!locked) {
            // Another process may have locked it since we looked.
            int now = read_lock_state(file, nullptr);
            // This second look separates the two reasons for a missing lock. If another process
            // got there first, the write is refused; if no lock stands, the folder would not take
            // one and the write goes on without it.
            if (now != TM_LOCK_NONE && now != TM_LOCK_OTHER_READING) {
                if (lockState) *lockState = now;
                return TM_LOCKED;
            }
        }
    }
    file_stamp written;
    // The file goes out block by block, never held whole beside the project.
    int status = write_file_checked(
        file, [&](const byte_sink& sink) { return write_project(*p, sink); }, c->stamp, written);
    if (locked) remove_own_lock(file);
    // This TM_LOCKED comes from the hold on the target itself, which the lock file's state read
    // earlier could not show.
    if (status == TM_LOCKED && lockState) *lockState = TM_LOCK_OTHER_WRITING;
    if (status != TM_OK) return status;
    // Without the new stamp, this context's next write would take its own output for another's
    // change.
    c->stamp = written;
    p->path = file;
    p->dirty = false;
    // The exchange clears the test's value even when lockState is null, so it touches one
    // successful write at most.
    if (int reported = std::exchange(state().report_lock_state, 0); reported && lockState) *lockState = reported;
    return TM_OK;
}

int TM_ReadLockState(const char* path, int* lockState)
{
    TM_ENTRY();
    std::string file;
    if (!lockState || !take_path(path, file)) return TM_FILE_ERROR;
    *lockState = read_lock_state(file, nullptr);
    return TM_OK;
}

// The context stays selected and can take another project. Closing when none is open also returns
// TM_OK.
int TM_CloseProject(void)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    c->proj.reset();
    c->stamp = {};
    c->polysegs.clear();
    return TM_OK;
}

// Reads and parses the whole file into a temporary project, so a damaged file fails here just as
// in TM_ReadProject. It needs no context and sets no lock.
int TM_ReadProjectHeader(const char* path, int* engineVersion, int* dbVersion, int* records, int* points,
                         int* layers, int* images, int* views, int* userSettings, int* app1, int* app2, int* o11,
                         int* o12)
{
    TM_ENTRY();
    std::string file;
    if (!take_path(path, file)) return TM_FILE_ERROR;
    std::vector<uint8_t> bytes;
    int status = read_file_bytes(file, bytes, false);
    if (status != TM_OK) return status;
    project p;
    status = read_project_bytes(bytes.data(), bytes.size(), p);
    if (status != TM_OK) return status;
    auto put = [](int* out, int v) {
        if (out) *out = v;
    };
    // Both versions are this engine's own constant, not values taken from the file.
    put(engineVersion, TM_ENGINE_VERSION);
    put(dbVersion, TM_ENGINE_VERSION);
    // Counts allocated record numbers, tombstones included.
    put(records, static_cast<int>(p.records.size()));
    // The highest point number, not how many points there are: points 1, 2 and 10 give 10.
    put(points, p.highest_point);
    put(layers, static_cast<int>(p.layers.size()));
    put(images, static_cast<int>(p.images.size()));
    put(views, static_cast<int>(p.grids.size()));
    put(userSettings, p.user_settings);
    put(app1, p.app_version1);
    put(app2, p.app_version2);
    put(o11, 0);
    put(o12, 0);
    return TM_OK;
}

int TM_IsProjectDirty(int* flag)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (flag) *flag = p->dirty ? 1 : 0;
    return TM_OK;
}

int TM_SetDirtyFlag(int flag)
{
    TM_ENTRY();
    TM_PROJECT(p);
    p->dirty = flag != 0;
    return TM_OK;
}

// A record's number is its position in the store, so erasing elements would renumber the later
// ones. With record 2 of 3 deleted, record 3 must stay at index 2.
int TM_CompressProject(void)
{
    TM_ENTRY();
    TM_PROJECT(p);
    // Tombstones keep their numbers; only their storage goes.
    for (auto& r : p->records)
        if (r.deleted) r = tombstone();
    return TM_OK;
}

int TM_SetUserSettings(int which, int value)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (which != 1) return TM_OUT_OF_RANGE;
    p->user_settings = value;
    return TM_OK;
}

int TM_GetEngineVersion(int* version)
{
    TM_ENTRY();
    if (version) *version = TM_ENGINE_VERSION;
    return TM_OK;
}

int TM_GetDbaseVersion(int* version)
{
    TM_ENTRY();
    if (version) *version = TM_ENGINE_VERSION;
    return TM_OK;
}

int TM_SetAppVersion(int a, int b)
{
    TM_ENTRY();
    TM_PROJECT(p);
    p->app_version1 = a;
    p->app_version2 = b;
    p->dirty = true;
    return TM_OK;
}

int TM_GetUnitSettings(double* factor, double* d2, double* d3, int* code, int* i2, int* i3, int* i4, int* i5,
                       int* i6, int* i7, int* i8, int* i9)
{
    TM_ENTRY();
    TM_PROJECT(p);
    // The order of these tables is the order in which TM_SetUnitSettings stores its arguments;
    // change both together.
    double* d[] = {factor, d2, d3};
    int* i[] = {code, i2, i3, i4, i5, i6, i7, i8, i9};
    for (size_t k = 0; k < 3; ++k)
        if (d[k]) *d[k] = p->units.d[k];
    for (size_t k = 0; k < 9; ++k)
        if (i[k]) *i[k] = p->units.i[k];
    return TM_OK;
}

int TM_SetUnitSettings(double factor, double d2, double d3, int code, int i2, int i3, int i4, int i5, int i6,
                       int i7, int i8, int i9)
{
    TM_ENTRY();
    TM_PROJECT(p);
    // The braced lists keep the lengths at 3 and 9, which the getter's loops rely on.
    p->units.d = {factor, d2, d3};
    p->units.i = {code, i2, i3, i4, i5, i6, i7, i8, i9};
    p->dirty = true;
    return TM_OK;
}

int TM_GetLinkSettings(double d[3], int i[10], char s[4][256])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (d) std::copy_n(p->link.d.begin(), 3, d);
    if (i) std::copy_n(p->link.i.begin(), 10, i);
    if (s)
        for (size_t k = 0; k < 4; ++k) copy_text(p->link.s[k], s[k], 256);
    return TM_OK;
}

// A null group leaves its stored values alone, so a caller can change the numbers without handing
// in the texts.
int TM_SetLinkSettings(const double d[3], const int i[10], const char s[4][256])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (d) p->link.d.assign(d, d + 3);
    if (i) p->link.i.assign(i, i + 10);
    if (s)
        for (size_t k = 0; k < 4; ++k) p->link.s[k] = bounded(s[k], 255);
    p->dirty = true;
    return TM_OK;
}

int TM_GetContourSettings(double d[3], int i[13], char s1[256], char s2[256], char s3[16])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (d) std::copy_n(p->contour.d.begin(), 3, d);
    if (i) std::copy_n(p->contour.i.begin(), 13, i);
    copy_text(p->contour.s[0], s1, 256);
    copy_text(p->contour.s[1], s2, 256);
    copy_text(p->contour.s[2], s3, 16);
    return TM_OK;
}

int TM_SetContourSettings(const double d[3], const int i[13], const char s1[256], const char s2[256],
                          const char s3[16])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (d) p->contour.d.assign(d, d + 3);
    if (i) p->contour.i.assign(i, i + 13);
    if (s1) p->contour.s[0] = bounded(s1, 255);
    if (s2) p->contour.s[1] = bounded(s2, 255);
    // This buffer has 16 bytes, so 15 of text are kept, against 255 for the other two.
    if (s3) p->contour.s[2] = bounded(s3, 15);
    p->dirty = true;
    return TM_OK;
}

int TM_GetDisplaySettings(double* d, int i[14])
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (d) *d = p->display.d[0];
    if (i) std::copy_n(p->display.i.begin(), 14, i);
    return TM_OK;
}

int TM_SetDisplaySettings(double d, const int i[14])
{
    TM_ENTRY();
    TM_PROJECT(p);
    p->display.d[0] = d;
    if (i) p->display.i.assign(i, i + 14);
    p->dirty = true;
    return TM_OK;
}

int TM_GetGridSettings(int view, double* d1, double* d2, double* d3, double* d4, int* on, int* i2, int* i3)
{
    TM_ENTRY();
    TM_PROJECT(p);
    // Refused before the cast, which would turn a negative view into a huge index.
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    const auto& g = p->grids[static_cast<size_t>(view)];
    double* d[] = {d1, d2, d3, d4};
    int* i[] = {on, i2, i3};
    for (size_t k = 0; k < 4; ++k)
        if (d[k]) *d[k] = g.d[k];
    for (size_t k = 0; k < 3; ++k)
        if (i[k]) *i[k] = g.i[k];
    return TM_OK;
}

int TM_SetGridSettings(int view, double d1, double d2, double d3, double d4, int on, int i2, int i3)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    auto& g = p->grids[static_cast<size_t>(view)];
    g.d = {d1, d2, d3, d4};
    g.i = {on, i2, i3};
    p->dirty = true;
    return TM_OK;
}

// Finds the box around the live records of the whole project, whichever view is asked for.
int TM_GetViewExtents(int view, double* xmin, double* ymin, double* xmax, double* ymax, double* aspect, int* valid)
{
    TM_ENTRY();
    TM_PROJECT(p);
    if (view < 0 || view > 4) return TM_OUT_OF_RANGE;
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    auto take = [&](double x, double y) {
        // The first position sets both corners; otherwise the starting zeros would pull the origin
        // into the box. Positions (10, 20) and (30, 5) give x from 10 to 30 and y from 5 to 20.
        if (!any) {
            x0 = x1 = x;
            y0 = y1 = y;
            any = true;
        }
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    };
    for (const auto& r : p->records) {
        if (r.deleted) continue;
        if (r.type == TM_POINT) take(r.geo[0], r.geo[1]);
        // Testing k + 1 keeps an odd value at the end from being read as half a pair.
        if (r.type == TM_PLINE)
            for (size_t k = 0; k + 1 < r.geo.size(); k += 2) take(r.geo[k], r.geo[k + 1]);
        // These count by one position only; the space their content covers is not included.
        if (r.type == TM_TEXT || r.type == TM_BLOCK) take(r.dv[0], r.dv[1]);
    }
    if (xmin) *xmin = x0;
    if (ymin) *ymin = y0;
    if (xmax) *xmax = x1;
    if (ymax) *ymax = y1;
    if (aspect) *aspect = 1.0;
    // An empty project and a single point at the origin both give zeros; this flag tells them
    // apart.
    if (valid) *valid = any ? 1 : 0;
    return TM_OK;
}

// Test hooks

int TM_TestFailNext(const char* function, int n, int status)
{
    // The hooks lock directly instead of using TM_ENTRY, so setting one up never uses up a
    // requested failure.
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    if (!function) return TM_OUT_OF_RANGE;
    // The name must equal the entry point's __func__, such as "TM_WriteProject". A new request
    // replaces the old count rather than adding to it, and zero or less cancels it.
    if (n <= 0)
        state().failures.erase(function);
    else
        state().failures[function] = {n, status};
    return TM_OK;
}

int TM_TestCapAdditions(int n)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    state().cap_additions = n;
    return TM_OK;
}

int TM_TestReplaceElevations(int n, double z)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    // Negative counts are stored as 0, which switches the replacement off.
    state().replaced_elevations = n > 0 ? n : 0;
    state().replacement_elevation = z;
    return TM_OK;
}

int TM_TestSetPointArrayHook(void (*hook)(int count, int layer))
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    state().point_array_hook = hook;
    return TM_OK;
}

int TM_TestWriteLockFile(const char* projectPath, const char* line1, const char* line2)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    if (!projectPath) return TM_OUT_OF_RANGE;
    FILE* f = std::fopen(lock_path_for(projectPath).c_str(), "w");
    if (!f) return TM_FILE_ERROR;
    std::fprintf(f, "%s\n%s\n", line1 ? line1 : "", line2 ? line2 : "");
    // Buffered text may reach the disk only at the close, so its result decides whether the file
    // was written.
    return std::fclose(f) == 0 ? TM_OK : TM_FILE_ERROR;
}

// Changes only the state that the next successful TM_WriteProject reports, not whether it may
// write; 0 cancels the request.
int TM_TestReportLockState(int lockState)
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    state().report_lock_state = lockState;
    return TM_OK;
}

int TM_TestSetPauseHook(void (*hook)(int phase))
{
    std::lock_guard<std::recursive_mutex> g(engine_mutex());
    state().pause_hook = hook;
    return TM_OK;
}

}  // extern "C"
