// What the engine's source files share: the selected context, the hooks.
#pragma once

#include "engine_model.h"

#include <array>
#include <mutex>
#include <string>

namespace dtm_engine {

// What the project's file was when this context last read, created or wrote
// it: a write over a file another process has written since is refused.
struct file_stamp {
    enum state { unknown, absent, present } kind = unknown;
    std::string path;
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtime_ns = 0, ctime_ns = 0;
    bool operator==(const file_stamp&) const = default;
};

struct context {
    std::unique_ptr<project> proj;
    file_stamp stamp;
    std::vector<attribute_definition> defs;
    std::map<int, polyseg> polysegs;
    int next_polyseg = 1;
    int current_dtm = -1;  // layer of the DTM the link graph calls read
    // World windows of views 0..4 (xmin, ymin, xmax, ymax) once the drawing
    // has set them; an unset one covers the whole project.
    std::array<std::array<double, 4>, 5> view_window{};
    std::array<bool, 5> view_window_set{};
    // The drawing: callbacks, clip rectangle (pixels), viewport and world
    // window of TM_PlotWindow's mapping.
    void (*draw_colour)(unsigned short) = nullptr;
    void (*draw_move)(int, int) = nullptr;
    void (*draw_line)(int, int) = nullptr;
    void (*draw_point)(int, int) = nullptr;
    bool clip_set = false;
    std::array<int, 4> clip{};
    std::array<int, 4> viewport{};
    std::array<double, 4> world{};
    // One undo level: the project as TM_SetUndoCmd found it.
    std::unique_ptr<project> undo_snapshot;
    int max_mode = 0;
    int max_records = 0;  // 0: no limit
    int max_points = 0;
    int max_layers = 0;
};

std::recursive_mutex& engine_mutex();
context* current_context();
// A failure status the tests asked for with TM_TestFailNext, else 0.
int take_failure(const char* function);
void call_pause_hook(int phase);

// Lock file protocol
std::string lock_path_for(const std::string& project_path);
// The state of the project's lock file as seen by this process; own is set
// when the file is ours to replace or remove (our process, or one of our
// user's on this host that has ended).
int read_lock_state(const std::string& project_path, bool* own);
// Creates the lock file only where none exists (an own leftover is removed
// first); false when another process got there first or the folder refuses.
bool create_lock(const std::string& project_path, const char* state_text, bool replace_own);
void remove_own_lock(const std::string& project_path);
std::string owner_line();

// False when a part of the path, or of its lock file's path, is longer than
// a file name may be: no lock can stand beside such a file.
bool names_fit(const std::string& project_path);
// The path's file as it is now: absent, present with its identity, or
// unknown when it cannot be looked at.
file_stamp stamp_of(const std::string& path);

// Whole-file IO: read through one open descriptor (stamp: what was read);
// write to a temporary file put in place when every step succeeded.
int read_file_bytes(const std::string& path, std::vector<uint8_t>& out, bool pause, file_stamp* stamp = nullptr);
// Holds the target (an exclusive flock on the file it names, so that two
// writers never check and replace it at once), refuses with TM_CHANGED when
// it is not what expected says this context saw (only for expected's own
// path), then writes what produce hands its sink (false where it or the
// sink failed). TM_LOCKED while another writer holds it. On success written
// is the new file's stamp.
int write_file_checked(const std::string& path, const std::function<bool(const byte_sink&)>& produce,
                       const file_stamp& expected, file_stamp& written);

}  // namespace dtm_engine

namespace dtm_engine {

// The selected context's project, or null.
project* current_project();
// A live record of the project, or null for 0, unallocated numbers and tombstones.
record* live_record(project& p, int rec);
// Appends a record (marked new, not selected); TM_CAPACITY beyond max objects.
int add_record(project& p, record&& r, int* number);
// Allocates a point number for a new POINT record.
int add_point_record(project& p, record&& r, int wanted_ptnum, int* ptnum, int* number);
bool valid_layer(const project& p, int layer);
int find_layer(const project& p, const char* name);
void copy_text(const std::string& s, char* out, size_t capacity);
// The longest path a caller may hand in, terminator included: the file
// system's own limit, so a long project path is used as given.
inline constexpr size_t kMaxPathBytes = 4096;
// A caller's path; false when it holds no terminator within capacity bytes
// (a cut path would name another file). Null gives an empty path.
bool take_path(const char* in, std::string& out, size_t capacity = kMaxPathBytes);
// The test cap on point additions: -1 none, else how many may still be added.
int additions_left();
void count_addition();
// Replaces an elevation found when the tests asked for it (TM_TestReplaceElevations).
void replace_elevation(double& z);
void call_point_array_hook(int count, int layer);
// The colour a new record of the layer takes: the layer's first colour.
int layer_colour(const project& p, int layer);
// Sets view 0..4's world window from two corners in any order; returns it.
const std::array<double, 4>& set_view_window(context& c, int view, double x1, double y1, double x2, double y2);
// Terrain models follow their layer when a layer is deleted: the deleted
// layer's goes, later ones move down by one.
void renumber_terrain_after_layer_delete(project& p, int index);
// The project dump's lines of the terrain models.
void append_terrain_dump(const project& p, std::vector<std::string>& lines);

}  // namespace dtm_engine

// Every entry point: one engine-wide lock, then a failure the tests asked for.
#define TM_ENTRY()                                                                  \
    std::lock_guard<std::recursive_mutex> tm_guard_(::dtm_engine::engine_mutex()); \
    if (int tm_fail_ = ::dtm_engine::take_failure(__func__)) return tm_fail_

#define TM_PROJECT(p)                                \
    ::dtm_engine::project* p = ::dtm_engine::current_project(); \
    if (!p) return TM_NO_PROJECT
