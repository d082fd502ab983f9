/*
 * Keeps one settings state for the process and answers value getters and file look-ups from it.
 * init only records the path; load() or the first value getter then reads the file under the
 * exclusive lock, and later getters share the lock. Folder getters and look-ups do not trigger
 * that read, so the file's folders count only once it has happened. Helpers ending in _locked
 * expect the caller to hold the mutex, which is not recursive, so they must not call a public
 * method that locks.
 */
#include "geo2/registry/settings.h"

#include "foundation/string_format.h"
#include "foundation/string_utils.h"
#include "geo2/grids/grid_model_settings.h"
#include "geo2/objects/geo_error.h"
#include "infrastructure/HLog.h"
#include "infrastructure/xml_dom.h"
#include "infrastructure/xml_reader.h"

#include <boost/algorithm/string/predicate.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <stdexcept>
#include <system_error>

namespace Hvl::geo2 {

namespace {

namespace fs = std::filesystem;

// Both folder maps are keyed by kind, and their ascending key order is the order in which look-ups
// try the folders.
struct settings_state {
    std::shared_mutex mutex;
    std::string path; // empty until init: no settings file is read from the working directory
    std::string version;
    std::string date;
    bool loaded = false;
    // Limits the log to one entry for a damaged file, since each getter tries the read again; init
    // clears it for the next path.
    bool failure_logged = false;
    std::map<std::string, std::string> values;
    std::map<int32_t, std::string> base_folders;
    std::map<int32_t, std::string> directories;
    std::map<std::string, std::string> macros;
};

settings_state& state()
{
    static settings_state s;
    return s;
}

using shared_lock = std::shared_lock<std::shared_mutex>;
using unique_lock = std::unique_lock<std::shared_mutex>;

std::string normalized(const std::string& text) { return Hvl::normalize_directory(text, true); }

// Looks at the two ends only: "$A$" is macro text, while "$A$Geo" is not, although expand_locked
// still replaces the macro inside it.
bool is_macro_text(const std::string& text) { return !text.empty() && text.front() == '$' && text.back() == '$'; }

// Status neither an error nor "not found"; relative paths are never tested.
bool absolute_path_exists(const std::string& path)
{
    // A relative path would be resolved against the working directory, so it is refused before the
    // file system is asked.
    if (path.empty() || !fs::path(path).is_absolute())
        return false;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    return !error && status.type() != fs::file_type::not_found;
}

// The existing absolute path of dir + name, the last part of the name
// matched ignoring case when no entry has it exactly.
std::optional<std::string> existing_path(const std::string& dir, const std::string& name)
{
    // No separator is added between the two, so dir must bring its own.
    const std::string path = dir + name;
    if (absolute_path_exists(path))
        return path;
    // With an empty name there is no last part to match, and the folder itself was tested above.
    if (name.empty() || !fs::path(path).is_absolute())
        return std::nullopt;
    const fs::path full(path);
    const fs::path parent = full.parent_path();
    const std::string leaf = full.filename().string();
    // A name that ends in a separator has no last part.
    if (leaf.empty())
        return std::nullopt;
    std::error_code error;
    fs::directory_iterator it(parent, error);
    if (error)
        return std::nullopt;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const std::string entry = it->path().filename().string();
        // The parent folder must be spelled as the file system accepts it; only the last part is
        // compared loosely, so "grid.GSB" finds "GRID.gsb". The result carries the spelling of the
        // entry. If several entries differ only in case, the first one listed wins, and that order
        // is unspecified.
        if (boost::algorithm::iequals(entry, leaf))
            return (parent / entry).string();
    }
    return std::nullopt;
}

// Applies the macros in byte order of their names, so text that one macro inserts can still be
// expanded by a later name but not by an earlier one. The caller holds the lock.
std::string expand_locked(const settings_state& s, const std::string& text)
{
    std::string result = text;
    for (const auto& [name, value] : s.macros) {
        // An empty name would match at each position and the loop below would never end.
        if (name.empty())
            continue;
        // Continues behind the inserted value, so a value that contains its own macro name cannot
        // loop. With "$A$" as "C:/x/", "$A$Geo" becomes "C:/x/Geo" and the search goes on at 5.
        for (size_t at = result.find(name); at != std::string::npos; at = result.find(name, at + value.size()))
            result.replace(at, name.size(), value);
    }
    return result;
}

// Expands in place. A macro that is not known yet stays in the text, so a later set_macro can
// still replace it.
void expand_map(const settings_state& s, std::map<int32_t, std::string>& map)
{
    for (auto& [kind, value] : map)
        value = expand_locked(s, value);
}

// Replaces the whole map; when a kind occurs twice the last text wins. Names the kind tables do
// not know arrive as kind 0 and share that one entry.
void set_folders_locked(settings_state& s, std::map<int32_t, std::string>& map, const settings::kind_folder_list& list)
{
    map.clear();
    // Macro text is kept as it is, so that is_macro_text still recognises it if no macro replaces
    // it.
    for (const auto& [kind, text] : list)
        map[kind] = is_macro_text(text) ? text : normalized(text);
    expand_map(s, map);
}

// Leaves the path, the macros and the directories alone. Base folders set by hand are lost, so
// they have to be set after the reset, not before.
void reset_locked(settings_state& s)
{
    s.loaded = false;
    s.version.clear();
    s.date.clear();
    s.values.clear();
    s.base_folders.clear();
}

std::string stored(const std::map<int32_t, std::string>& map, int32_t kind)
{
    // Kind 0 stands for "no directory" here, even when the map has an entry under 0 from an
    // unknown name.
    if (kind == 0)
        return {};
    const auto it = map.find(kind);
    return it == map.end() ? std::string() : it->second;
}

// A search folder: non-empty, expanded and absolute.
bool usable_folder(const std::string& folder)
{
    // The test for an absolute path also drops text with a macro left at its start, such as
    // "$A$Geo", which is_macro_text does not catch.
    return !folder.empty() && !is_macro_text(folder) && fs::path(folder).is_absolute();
}

// Returns the folder, not the file's path; the caller joins the name again. An empty dir stays
// empty, and the name must then be an absolute path itself to be found.
std::optional<std::string> found_in(const std::string& name, const std::string& dir)
{
    const std::string d = dir.empty() ? std::string() : normalized(dir);
    if (existing_path(d, name))
        return d;
    return std::nullopt;
}

// Tries the kind's directory alone first, which can succeed only if it is absolute or, when it is
// empty, if the name is. Then it tries the base folders: "C:/Data/" with "Geoid/" is searched as
// "C:/Data/Geoid/". A kind without a stored directory searches the base folders themselves.
std::string find_directory_locked(const settings_state& s, const std::string& name, int32_t kind)
{
    const std::string dir = stored(s.directories, kind);
    if (const auto hit = found_in(name, dir))
        return *hit;
    for (const auto& [folder_kind, folder] : s.base_folders) {
        if (!usable_folder(folder))
            continue;
        if (const auto hit = found_in(name, folder + dir))
            return *hit;
    }
    return {};
}

// Joins the direct text nodes only. An element that holds nothing but other elements gives an
// empty string, which is how read_tree tells a group from a value.
std::string element_text(const xml::dom::document& doc, xml::dom::vertex v)
{
    std::string text;
    for (auto [edge, end] = boost::out_edges(v, doc); edge != end; ++edge)
        if (const auto* t = boost::get<xml::dom::text>(&doc[boost::target(*edge, doc)]))
            text += t->text;
    return text;
}

// The element children of v as (name, text) in document order; text
// directly under v is an error of the file.
std::vector<std::pair<std::string, std::string>> element_children(const xml::dom::document& doc, xml::dom::vertex v)
{
    std::vector<std::pair<std::string, std::string>> children;
    for (auto [edge, end] = boost::out_edges(v, doc); edge != end; ++edge) {
        const xml::dom::vertex child = boost::target(*edge, doc);
        const xml::dom::node& node = doc[child];
        // Nodes that are neither elements nor text are passed over.
        if (const auto* e = boost::get<xml::dom::element>(&node))
            children.emplace_back(e->name, element_text(doc, child));
        else if (boost::get<xml::dom::text>(&node))
            throw std::runtime_error("text outside a setting element");
    }
    return children;
}

// The optionals tell a missing group from an empty one: a missing "directories" keeps the
// directories already set, an empty one clears them.
struct file_content {
    std::map<std::string, std::string> values;
    std::optional<settings::kind_folder_list> paths;
    std::optional<settings::kind_folder_list> directories;
};

// Steps 5 and 6 of the read, into a record of their own so that a file
// that fails half-way leaves nothing behind.
file_content read_tree(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open the file");
    xml::reader reader(in);
    const xml::dom::document doc = xml::dom::build(reader);
    std::optional<xml::dom::vertex> root;
    // The root is the element with the lowest vertex number; vertices of other node types before
    // it are skipped.
    for (xml::dom::vertex v = 0; v < boost::num_vertices(doc); ++v)
        if (boost::get<xml::dom::element>(&doc[v])) {
            root = v;
            break;
        }
    file_content content;
    if (!root)
        return content;
    const auto children = element_children(doc, *root);
    std::map<std::string, std::string> first; // the first element of each name, byte order of the names
    // emplace does not overwrite, so for a repeated name the first element counts.
    for (const auto& [name, text] : children)
        first.emplace(name, text);
    for (const auto& [name, text] : first) {
        // Text decides before the name does: an element called "paths" that has text is stored as
        // an ordinary value.
        if (!text.empty()) {
            content.values[name] = text;
            continue;
        }
        // The map holds only names and texts, so the element itself has to be looked up again to
        // reach its children.
        const auto [found, group] = xml::dom::find_child_if(doc, *root, name);
        if (!found)
            continue;
        const auto entries = element_children(doc, group);
        settings::kind_folder_list list;
        if (name == "paths") {
            for (const auto& [child, folder] : entries)
                list.emplace_back(settings::folder_kind_from_name(child), folder);
            content.paths = list;
        } else if (name == "directories") {
            for (const auto& [child, folder] : entries)
                list.emplace_back(settings::directory_kind_from_name(child), folder);
            content.directories = list;
        }
    }
    return content;
}

// Reads the file in two passes, first the root's attributes and then the whole tree. It needs the
// exclusive lock. When it returns false loaded stays false, so the next value getter tries again.
bool load_locked(settings_state& s)
{
    if (s.loaded)
        return true;
    // A missing file leaves the state untouched, including base folders set by hand.
    if (!absolute_path_exists(s.path))
        return false;
    // Values from set_value and base folders set before the read are dropped here, whether or not
    // the read then succeeds.
    reset_locked(s);
    try {
        {
            // The inner block closes this stream before read_tree opens the same file from its
            // beginning.
            std::ifstream in(s.path, std::ios::binary);
            if (!in)
                return false;
            xml::reader reader(in);
            std::string version;
            std::string date;
            // A wrong root or a missing attribute is not logged; it returns with the state just
            // reset.
            if (!reader.find_element("geo_settings") || !reader.get_attribute_text("version", version) ||
                !reader.get_attribute_text("date", date))
                return false;
            s.version = version;
            s.date = date;
        }
        // The state takes values and folders only after the whole tree has been read. The folder
        // lists are expanded with the macros known by then.
        file_content content = read_tree(s.path);
        s.values = std::move(content.values);
        if (content.directories)
            set_folders_locked(s, s.directories, *content.directories);
        if (content.paths)
            set_folders_locked(s, s.base_folders, *content.paths);
    } catch (const std::exception& error) {
        // A damaged file must not take down the getters' callers: its values
        // are dropped and every getter gives its default.
        reset_locked(s);
        if (!s.failure_logged) {
            s.failure_logged = true;
            HLog::Log(HLog::Error, "geo2 settings: cannot read '%s': %s", s.path.c_str(), error.what());
        }
        return false;
    }
    s.loaded = true;
    return true;
}

// The value of the key after a read of the file; a reader waits only while
// the file is being read.
std::string value_of(const std::string& key)
{
    settings_state& s = state();
    {
        // The usual path once the file is read: readers run side by side.
        const shared_lock lock(s.mutex);
        if (s.loaded) {
            const auto it = s.values.find(key);
            return it == s.values.end() ? std::string() : it->second;
        }
    }
    // A shared lock cannot be upgraded, so it was released first. Another thread may have read the
    // file in between, which load_locked checks before it does any work.
    const unique_lock lock(s.mutex);
    if (!load_locked(s))
        return {};
    const auto it = s.values.find(key);
    // A missing key and an empty value look the same to the caller.
    return it == s.values.end() ? std::string() : it->second;
}

// Leaves out entries that are empty or still a bare macro, but keeps them in the map, unlike
// remove_unexpanded.
settings::kind_folder_list listed(const std::map<int32_t, std::string>& map)
{
    settings::kind_folder_list list;
    for (const auto& [kind, folder] : map)
        if (!folder.empty() && !is_macro_text(folder))
            list.emplace_back(kind, folder);
    return list;
}

void remove_unexpanded(std::map<int32_t, std::string>& map)
{
    std::erase_if(map, [](const auto& entry) { return entry.second.empty() || is_macro_text(entry.second); });
}

} // namespace

bool settings::init(const std::string& folder, const std::string& file_name)
{
    return init(normalized(folder) + file_name);
}

bool settings::init(const std::string& path)
{
    settings_state& s = state();
    const unique_lock lock(s.mutex);
    // Stored before the test, so path() also names a file that was not found.
    s.path = path;
    s.failure_logged = false;
    if (!absolute_path_exists(path))
        throw geo_error("settings::init - Cannot find geodetic settings file: '" + path + "'");
    reset_locked(s);
    return true;
}

std::string settings::path()
{
    const shared_lock lock(state().mutex);
    return state().path;
}

bool settings::load()
{
    settings_state& s = state();
    {
        // Looks under the shared lock first, so a call after the read does not hold up other
        // readers.
        const shared_lock lock(s.mutex);
        if (s.loaded)
            return true;
    }
    const unique_lock lock(s.mutex);
    return load_locked(s);
}

// The path stays, so the next value getter reads the file again.
void settings::reset()
{
    const unique_lock lock(state().mutex);
    reset_locked(state());
}

// Does not read the file: empty until load() or a value getter has done so.
std::string settings::version()
{
    const shared_lock lock(state().mutex);
    return state().version;
}

std::string settings::date()
{
    const shared_lock lock(state().mutex);
    return state().date;
}

std::string settings::get_value(const std::string& key) { return value_of(key); }

std::string settings::get_string(const std::string& key, const std::string& fallback)
{
    std::string value = value_of(key);
    // An empty value counts as missing and gives the fallback.
    return value.empty() ? fallback : value;
}

int settings::get_int(const std::string& key, int fallback) { return Hvl::string_to_int(value_of(key), fallback); }

double settings::get_double(const std::string& key, double fallback)
{
    return Hvl::string_to_double(value_of(key), fallback);
}

// Set values after the file has been read: the read starts from a reset and would drop them.
// Nothing is written back to the file.
void settings::set_value(const std::string& key, const std::string& value)
{
    const unique_lock lock(state().mutex);
    state().values[key] = value;
}

void settings::set_macro(const std::string& name, const std::string& value)
{
    // A name without the '$' at both ends is ignored silently.
    if (!is_macro(name))
        return;
    settings_state& s = state();
    const unique_lock lock(s.mutex);
    s.macros[name] = normalized(value);
    // Folders stored before the macro was known are expanded now, and folders read later are
    // expanded as they are stored, so either order works. An expanded folder no longer holds the
    // macro name, so a new value for the macro does not change it.
    expand_map(s, s.base_folders);
    expand_map(s, s.directories);
}

std::string settings::expand_macros(const std::string& text)
{
    const shared_lock lock(state().mutex);
    return expand_locked(state(), text);
}

void settings::expand_base_folders()
{
    const unique_lock lock(state().mutex);
    expand_map(state(), state().base_folders);
}

void settings::expand_directories()
{
    const unique_lock lock(state().mutex);
    expand_map(state(), state().directories);
}

bool settings::is_macro(const std::string& text) { return is_macro_text(text); }

// Ignores kind 0 and expands no macros; expand_base_folders or the next set_macro does that. The
// list form, in contrast, expands at once and replaces all folders.
void settings::set_base_folder(int32_t kind, const std::string& folder)
{
    if (kind == 0)
        return;
    const unique_lock lock(state().mutex);
    state().base_folders[kind] = normalized(folder);
}

void settings::set_base_folders(const kind_folder_list& folders)
{
    const unique_lock lock(state().mutex);
    set_folders_locked(state(), state().base_folders, folders);
}

std::string settings::base_folder(int32_t kind)
{
    const shared_lock lock(state().mutex);
    return stored(state().base_folders, kind);
}

settings::kind_folder_list settings::base_folders()
{
    const shared_lock lock(state().mutex);
    return listed(state().base_folders);
}

void settings::set_directory(int32_t kind, const std::string& directory)
{
    if (kind == 0)
        return;
    const unique_lock lock(state().mutex);
    state().directories[kind] = normalized(directory);
}

void settings::set_directories(const kind_folder_list& directories)
{
    const unique_lock lock(state().mutex);
    set_folders_locked(state(), state().directories, directories);
}

std::string settings::directory(int32_t kind)
{
    const shared_lock lock(state().mutex);
    return stored(state().directories, kind);
}

settings::kind_folder_list settings::directories()
{
    const shared_lock lock(state().mutex);
    return listed(state().directories);
}

void settings::remove_unexpanded_base_folders()
{
    const unique_lock lock(state().mutex);
    remove_unexpanded(state().base_folders);
}

void settings::remove_unexpanded_directories()
{
    const unique_lock lock(state().mutex);
    remove_unexpanded(state().directories);
}

// Joins the stored texts without testing that the folder exists or is absolute; make_file_path
// tests the latter.
std::string settings::make_directory(int32_t folder_kind, int32_t directory_kind)
{
    const shared_lock lock(state().mutex);
    const settings_state& s = state();
    const auto base = s.base_folders.find(folder_kind);
    if (base == s.base_folders.end())
        return {};
    std::string dir;
    // Kind 0 leaves dir empty and gives the base folder alone, while any other kind without an
    // entry fails.
    if (directory_kind != 0) {
        const auto it = s.directories.find(directory_kind);
        if (it == s.directories.end())
            return {};
        dir = it->second;
    }
    return join_folder({folder_kind, base->second}, {directory_kind, dir});
}

std::string settings::make_file_path(const std::string& name, int32_t folder_kind, int32_t directory_kind)
{
    // Never a bare or relative name: no caller may write into the working directory.
    const std::string dir = make_directory(folder_kind, directory_kind);
    if (!usable_folder(dir))
        return {};
    // The file need not exist, so the path also serves for a file about to be written.
    return dir + name;
}

// Works on its arguments alone and takes no lock; out keeps its old content when nothing is found.
bool settings::file_exists_in(const std::string& name, const std::string& dir, std::string& out)
{
    const auto hit = found_in(name, dir);
    if (!hit)
        return false;
    out = *hit;
    return true;
}

std::string settings::find_file_directory(const std::string& name, int32_t kind)
{
    const shared_lock lock(state().mutex);
    return find_directory_locked(state(), name, kind);
}

std::string settings::find_file_path(const std::string& name, int32_t kind)
{
    const shared_lock lock(state().mutex);
    const std::string dir = find_directory_locked(state(), name, kind);
    // Searches the found folder once more, to get the spelling on disk when only the case differs.
    // An empty dir means either "not found" or a name that is absolute itself, and this call tells
    // the two apart.
    return existing_path(dir, name).value_or(std::string());
}

// Returns the folder that holds the file, not the file's path. With no directory stored nothing is
// searched, not even the base folders.
std::string settings::find_file_in_any_directory(const std::string& name)
{
    const shared_lock lock(state().mutex);
    const settings_state& s = state();
    for (const auto& [kind, dir] : s.directories) {
        std::string found = find_directory_locked(s, name, kind);
        if (!found.empty())
            return found;
    }
    return {};
}

// Joins the directory with base folders only; unlike find_directory_locked it does not try an
// absolute directory by itself.
std::vector<std::string> settings::directories_of(int32_t kind)
{
    const shared_lock lock(state().mutex);
    const settings_state& s = state();
    std::vector<std::string> folders;
    const auto dir = s.directories.find(kind);
    if (dir == s.directories.end())
        return folders;
    for (const auto& [folder_kind, folder] : s.base_folders) {
        if (!usable_folder(folder))
            continue;
        std::string candidate = join_folder({folder_kind, folder}, *dir);
        if (absolute_path_exists(candidate))
            folders.push_back(std::move(candidate));
    }
    return folders;
}

std::string settings::join_folder(const kind_folder& base, const kind_folder& dir)
{
    // An empty base must not yield the bare directory, which would be a relative path.
    return base.second.empty() ? std::string() : base.second + dir.second;
}

// The names are case-sensitive. An unknown one gives 0, so its folder is stored under 0 and, once
// usable, searched before the others.
int32_t settings::folder_kind_from_name(const std::string& name)
{
    static const std::map<std::string, int32_t> kinds = {
        {"project", project_folder},   {"support", support_folder}, {"public", public_folder},
        {"settings", settings_folder}, {"program", program_folder}, {"app_data", app_data_folder},
    };
    const auto it = kinds.find(name);
    return it == kinds.end() ? 0 : it->second;
}

int32_t settings::directory_kind_from_name(const std::string& name)
{
    static const std::map<std::string, int32_t> kinds = {
        {"geoid", geoid_directory},
        {"shift", shift_directory},
        {"nadcon", nadcon_directory},
        {"setup", setup_directory},
    };
    const auto it = kinds.find(name);
    return it == kinds.end() ? 0 : it->second;
}

std::string settings::geoid_layer_name() { return grid_model_defaults().geoid_layer_name; }

std::string settings::area_layer_name() { return grid_model_defaults().area_layer_name; }

// The adapter holds no state. Each call locks the settings separately, so two calls in a row may
// see different folders if another thread changes them in between.
int registry_settings_source::get_int(const std::string& key, int fallback) const
{
    return settings::get_int(key, fallback);
}

double registry_settings_source::get_double(const std::string& key, double fallback) const
{
    return settings::get_double(key, fallback);
}

std::string registry_settings_source::get_string(const std::string& key, const std::string& fallback) const
{
    return settings::get_string(key, fallback);
}

std::string registry_settings_source::directory(int32_t kind) const { return settings::directory(kind); }

std::string registry_settings_source::find_file_directory(const std::string& name, int32_t kind) const
{
    return settings::find_file_directory(name, kind);
}

std::string registry_settings_source::find_file_path(const std::string& name, int32_t kind) const
{
    return settings::find_file_path(name, kind);
}

std::string registry_settings_source::find_file_in_any_directory(const std::string& name) const
{
    return settings::find_file_in_any_directory(name);
}

} // namespace Hvl::geo2
