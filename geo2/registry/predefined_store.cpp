/*
 * Creates the process-wide caches and stores of geoid, shift and predefined definitions, fills
 * them from data files and answers lookups on them. An accessor builds its object on the first
 * call, and a store's creator fetches the caches it rests on through their accessors, so callers
 * need no creation order. Creating a cache just stores its loader; files are read when
 * ensure_loaded runs it. Model queries then scan the cached lists, while predefined definitions
 * are found through maps from code or name to list position, which build_index must have filled
 * first.
 */
#include "geo2/registry/predefined_store.h"

#include "geo2/objects/ellipsoid.h"
#include "geo2/registry/definition_wkt.h"
#include "geo2/registry/local_models.h"
#include "geo2/registry/settings.h"
#include "infrastructure/HLog.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace Hvl::geo2 {
namespace predefined {

namespace {

namespace fs = std::filesystem;

// One instance: an owning pointer behind its once flag. Every access goes
// through call_once, whose completed path is a cheap acquire load, so no
// thread reads the pointer while another is still publishing it.
template <class T>
struct instance_slot {
    std::once_flag once;
    std::unique_ptr<T> object;

    template <class Creator>
    T* get(Creator create)
    {
        // Concurrent first callers wait here until one of them has run the creator. A creator may
        // use other slots, as the store creators do, but must not ask for its own instance, since
        // re-entering the same once flag deadlocks. The slot keeps ownership of the object, so
        // callers must not delete the result.
        std::call_once(once, [&] { object = create(); });
        return object.get();
    }
};

// One slot per instance, told apart by the tag.
template <class T, int Tag>
instance_slot<T>& slot()
{
    // A function-local static is initialised once even with several threads arriving, so the once
    // flag itself needs no further guard.
    static instance_slot<T> instance;
    return instance;
}

// The comparison is case-sensitive: "a.WKT" is not taken.
bool has_wkt_extension(const fs::path& path) { return path.extension().string() == ".wkt"; }

// Reads every ".wkt" file directly in each existing directory into a
// description of type T; what cannot be read is skipped and logged, the rest
// is read.
template <class T>
std::vector<std::shared_ptr<T>> read_model_files(const std::vector<std::string>& directories, const char* what)
{
    std::vector<std::shared_ptr<T>> result;
    for (const std::string& directory : existing_directories(directories)) {
        // The paths are gathered before anything is parsed, so a directory whose walk fails
        // halfway contributes no models at all instead of a partial set. The walk has no specified
        // order, so neither have the models of one directory in the result.
        std::vector<fs::path> files;
        try {
            std::error_code ec;
            fs::directory_iterator it(directory, ec);
            if (ec)
                throw fs::filesystem_error("cannot open directory", directory, ec);
            for (const fs::directory_iterator end; it != end; it.increment(ec)) {
                if (ec)
                    throw fs::filesystem_error("cannot read directory", directory, ec);
                // A separate error code keeps a failed status query on one entry from being taken
                // for a failure of the walk: that entry is passed over and the loop goes on.
                std::error_code type_ec;
                if (it->is_regular_file(type_ec) && has_wkt_extension(it->path()))
                    files.push_back(it->path());
            }
            // An increment that fails turns the iterator into the end iterator, so the loop
            // finishes as if the directory were done. This test after the loop is what notices the
            // error.
            if (ec)
                throw fs::filesystem_error("cannot read directory", directory, ec);
        } catch (const std::exception& error) {
            HLog::Log(HLog::Warning, "geo2 %s models: directory '%s' skipped: %s", what, directory.c_str(),
                      error.what());
            continue;
        }
        for (const fs::path& file : files) {
            // The try block sits inside the loop so that an exception costs one file, not the rest
            // of the directory. A file that cannot be opened arrives at parse as empty text.
            try {
                auto description = std::make_shared<T>();
                if (!description->parse(read_text_file(file.string()))) {
                    HLog::Log(HLog::Warning, "geo2 %s models: '%s' is not a model description", what,
                              file.string().c_str());
                    continue;
                }
                description->definition_file = file.string();
                result.push_back(std::move(description));
            } catch (const std::exception& error) {
                HLog::Log(HLog::Warning, "geo2 %s models: '%s' skipped: %s", what, file.string().c_str(),
                          error.what());
            }
        }
    }
    return result;
}

char fold_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Bytes outside a to z must match exactly, and the locale plays no part: "Egm.GGF" equals
// "EGM.ggf", but an accented letter differs from its capital.
bool equal_ascii_folded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold_ascii(a[i]) != fold_ascii(b[i]))
            return false;
    return true;
}

} // namespace

// ------------------------------------------------------------ definition store

void definition_store::build_index()
{
    entries_->ensure_loaded();
    const size_t count = entries_->size();
    // The maps are built in locals, so finds can go on using the old indexes meanwhile; the index
    // lock is held just for the two moves. Entries with codes 5, 7, 5 give 5 -> 2 and 7 -> 1; the
    // first one stays reachable by position.
    std::map<int32_t, size_t> codes;
    std::map<std::string, size_t> names;
    for (size_t p = 0; p < count; ++p) {
        const pointer entry = entries_->at(p);
        codes[entry->code] = p;
        names[entry->name] = p;
    }
    const std::unique_lock lock(index_mutex_);
    code_index_ = std::move(codes);
    name_index_ = std::move(names);
}

void definition_store::clear()
{
    // The entries go first, so for a moment the indexes may point into an empty list. A find in
    // that gap gets std::out_of_range from the cache, which find_in turns into null.
    entries_->clear();
    const std::unique_lock lock(index_mutex_);
    code_index_.clear();
    name_index_.clear();
}

definition_store::pointer definition_store::at(size_t position) const { return entries_->at(position); }

template <class Index, class Key>
definition_store::pointer definition_store::find_in(const Index& index, const Key& key) const
{
    // The position is copied out and the index lock released before the cache is asked, so a find
    // does not hold the index lock while it waits for the cache's own lock.
    size_t position = 0;
    {
        const std::shared_lock lock(index_mutex_);
        const auto found = index.find(key);
        if (found == index.end())
            return nullptr;
        position = found->second;
    }
    try {
        return at(position);
    } catch (const std::out_of_range&) {
        return nullptr; // cleared since the index was read
    }
}

definition_store::pointer definition_store::find_by_code(int32_t code) const { return find_in(code_index_, code); }

definition_store::pointer definition_store::find_by_name(const std::string& name) const
{
    return find_in(name_index_, name);
}

bool definition_store::empty() const { return entries_->empty(); }
size_t definition_store::size() const { return entries_->size(); }
predefined_info_cache::list definition_store::all() const { return entries_->copy(); }

std::string definition_store::wkt_by_code(int32_t code) const
{
    // The shared pointer keeps the entry alive while its text is made, even if another thread
    // clears the store in the meantime.
    const pointer entry = find_by_code(code);
    return entry ? definition_wkt(*entry, registry_, *geoids_, *shifts_) : std::string();
}

std::string definition_store::wkt_by_name(const std::string& name) const
{
    const pointer entry = find_by_name(name);
    return entry ? definition_wkt(*entry, registry_, *geoids_, *shifts_) : std::string();
}

// ------------------------------------------------------------------ instances

std::unique_ptr<geoid_cache> make_geoid_wkt_cache() { return std::make_unique<geoid_cache>(load_geoid_model_files); }
std::unique_ptr<geoid_cache> make_legacy_geoid_cache()
{
    return std::make_unique<geoid_cache>(read_legacy_geoid_catalogue);
}
std::unique_ptr<geoid_model_store> make_geoid_model_store()
{
    // The store keeps plain pointers to the two caches, which their slots own. The order of the
    // constructor arguments matters: file models are searched before catalogue models.
    geoid_cache* legacy = legacy_geoid_cache_instance();
    geoid_cache* files = geoid_wkt_cache_instance();
    return std::make_unique<geoid_model_store>(files, legacy);
}
std::unique_ptr<shift_cache> make_shift_wkt_cache() { return std::make_unique<shift_cache>(load_shift_model_files); }
std::unique_ptr<shift_model_store> make_shift_model_store()
{
    return std::make_unique<shift_model_store>(shift_wkt_cache_instance());
}
std::unique_ptr<predefined_info_cache> make_predefined_info_cache()
{
    return std::make_unique<predefined_info_cache>(read_predefined_info);
}
std::unique_ptr<definition_store> make_definition_store()
{
    predefined_info_cache* entries = predefined_info_cache_instance();
    shift_model_store* shifts = shift_model_store_instance();
    geoid_model_store* geoids = geoid_model_store_instance();
    const guarded_registry registry = shared_epsg_registry();
    return std::make_unique<definition_store>(registry, geoids, shifts, entries);
}

// Tags 0 and 1 must differ because both slots hold a geoid_cache: with equal tags the two
// accessors would share one cache, and whichever creator ran first would decide its loader.
geoid_cache* geoid_wkt_cache_instance() { return slot<geoid_cache, 0>().get(make_geoid_wkt_cache); }
geoid_cache* legacy_geoid_cache_instance() { return slot<geoid_cache, 1>().get(make_legacy_geoid_cache); }
geoid_model_store* geoid_model_store_instance() { return slot<geoid_model_store, 2>().get(make_geoid_model_store); }
shift_cache* shift_wkt_cache_instance() { return slot<shift_cache, 3>().get(make_shift_wkt_cache); }
shift_model_store* shift_model_store_instance() { return slot<shift_model_store, 4>().get(make_shift_model_store); }
predefined_info_cache* predefined_info_cache_instance() { return slot<predefined_info_cache, 5>().get(make_predefined_info_cache); }
definition_store* definition_store_instance() { return slot<definition_store, 6>().get(make_definition_store); }

// -------------------------------------------------------------------- loaders

predefined_info_cache::list read_predefined_info()
{
    predefined_info_cache::list result;
    const std::string path = settings::find_file_path("predefined_info.wkt", settings::setup_directory);
    if (path.empty())
        return result;
    try {
        // A stream that fails to open does not throw here; getline then fails at once and the list
        // stays empty.
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            auto entry = std::make_shared<wkt::predefined_info>();
            // Just the number of fields decides: a line whose code field is not a number is kept,
            // with code 0.
            if (entry->parse_line(line))
                result.push_back(std::move(entry));
        }
    } catch (const std::exception& error) {
        // The entries read before the exception stay in the result.
        HLog::Log(HLog::Warning, "geo2 predefined definitions: reading '%s' stopped: %s", path.c_str(),
                  error.what());
    }
    return result;
}

geoid_model_list load_geoid_model_files()
{
    return read_geoid_model_files(settings::directories_of(settings::geoid_directory));
}

shift_model_list load_shift_model_files()
{
    std::vector<std::string> directories = settings::directories_of(settings::shift_directory);
    const std::vector<std::string> nadcon = settings::directories_of(settings::nadcon_directory);
    // The NADCON directories are appended, so when two descriptions match a query, one from the
    // shift directories is found first.
    directories.insert(directories.end(), nadcon.begin(), nadcon.end());
    return read_shift_model_files(directories);
}

geoid_model_list read_geoid_model_files(const std::vector<std::string>& directories)
{
    return read_model_files<wkt::geoid_model_info>(directories, "geoid");
}

shift_model_list read_shift_model_files(const std::vector<std::string>& directories)
{
    return read_model_files<wkt::shift_model_info>(directories, "shift");
}

geoid_model_list read_legacy_geoid_catalogue()
{
    geoid_model_list result;
    // As the legacy cache's loader this runs under that cache's exclusive lock. The callback
    // therefore has to look at the file cache directly: a query through the geoid store could come
    // back to the locked cache on the same thread. Which models are left out depends on what the
    // file cache holds at this moment, so it should be loaded before, and the outcome stays until
    // the legacy cache is cleared.
    for (const std::string& text : legacy_height_model_wkts(shared_epsg_registry(), geoid_wkt_model_exists)) {
        auto description = std::make_shared<wkt::geoid_model_info>();
        if (description->parse(text))
            result.push_back(std::move(description));
    }
    return result;
}

std::vector<std::string> existing_directories(const std::vector<std::string>& directories)
{
    std::vector<std::string> result;
    for (const std::string& text : directories) {
        // With the error code overload a path that cannot be examined counts as missing instead of
        // throwing. Repeated directories are kept, so their files would be read twice.
        std::error_code ec;
        if (!text.empty() && fs::is_directory(fs::path(text), ec) && !ec)
            result.push_back(text);
    }
    return result;
}

std::string read_text_file(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        return std::string();
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Hvl::uint128 model_identifier(int32_t id) { return Hvl::uint128(id); }

bool geoid_wkt_model_exists(int32_t code)
{
    // The parameter is compared as a model id, not with transform_code as in
    // find_geoid_models_by_code.
    const Hvl::uint128 id = model_identifier(code);
    return geoid_wkt_cache_instance()->find_first([id](const wkt::geoid_model_info& m) { return m.id == id; }) !=
           nullptr;
}

// -------------------------------------------------------------------- queries

geoid_model_list all_geoid_models()
{
    // An accept-all filter is used because the store's filter joins both lists and loads the
    // catalogue if needed; file_models would give the first list alone.
    return geoid_model_store_instance()->filter([](const wkt::geoid_model_info&) { return true; });
}

geoid_model_ptr find_geoid_models_by_id(const Hvl::uint128& id)
{
    // A hit among the file models ends the search and leaves the catalogue unloaded; a miss there
    // loads it.
    return geoid_model_store_instance()->find_first([id](const wkt::geoid_model_info& m) { return m.id == id; });
}

geoid_model_ptr find_geoid_models_by_exact_name(const std::string& name)
{
    return geoid_model_store_instance()->find_first(
        [name](const wkt::geoid_model_info& m) { return m.name == name; });
}

geoid_model_ptr find_geoid_models_by_file(const std::string& file)
{
    // The whole model_file text is compared, so an argument with a directory in front does not
    // match a bare file name.
    return geoid_model_store_instance()->find_first(
        [file](const wkt::geoid_model_info& m) { return equal_ascii_folded(m.model_file, file); });
}

geoid_model_ptr find_geoid_models_by_code(int32_t code)
{
    return geoid_model_store_instance()->find_first(
        [code](const wkt::geoid_model_info& m) { return m.transform_code == code; });
}

std::string geoid_model_file_by_id(const Hvl::uint128& id)
{
    const geoid_model_ptr model = find_geoid_models_by_id(id);
    // Empty text stands both for an unknown id and for a model that names no file.
    return model ? model->model_file : std::string();
}

// The list is copied but the descriptions are shared with the cache, so changing one through its
// pointer changes it for other users too.
shift_model_list all_shift_models() { return shift_model_store_instance()->copy(); }

shift_model_ptr find_shift_models_by_id(const Hvl::uint128& id)
{
    // Unlike the geoid lookups, this has no second list to load: before the shift list is loaded
    // the result is null.
    return shift_model_store_instance()->find_first([id](const wkt::shift_model_info& m) { return m.id == id; });
}

shift_model_ptr find_shift_models_by_name(const std::string& name)
{
    return shift_model_store_instance()->find_first(
        [name](const wkt::shift_model_info& m) { return m.name == name; });
}

shift_model_ptr find_shift_models_by_code(int32_t code)
{
    return shift_model_store_instance()->find_first(
        [code](const wkt::shift_model_info& m) { return m.transform_code == code; });
}

shift_model_ptr find_shift_models_by_file(const std::string& path)
{
    // The match is left to the description's uses_file, not to a comparison with model_file as for
    // geoid models.
    return shift_model_store_instance()->find_first(
        [path](const wkt::shift_model_info& m) { return m.uses_file(path); });
}

std::string shift_model_file_by_id(const Hvl::uint128& id)
{
    const shift_model_ptr model = find_shift_models_by_id(id);
    return model ? model->model_file : std::string();
}

bool shift_models_empty() { return shift_model_store_instance()->empty(); }

// False does not mean that geoid queries find nothing, since catalogue models are not counted
// here.
bool has_geoid_models() { return !geoid_model_store_instance()->empty(); }
bool has_shift_models() { return !shift_model_store_instance()->empty(); }

} // namespace predefined

// The second argument is the inverse flattening, not the minor axis: 6378137.0 * (1 - 1 /
// 298.257223563) gives a minor axis of about 6356752.314 m.
void make_wgs84_ellipsoid(ellipsoid& place) { place = ellipsoid(6378137.0, 298.257223563); } // EPSG:7030

} // namespace Hvl::geo2
