// The store of predefined definitions: process-wide objects created on first
// use, each exactly once, whose lists are read from the geodesy data files
// on first load and then held in memory:
// - the geoid model descriptions, in two lists: the ".wkt" files of the
//   geoid directories, and the models of the older catalogue;
// - the shift model descriptions of the ".wkt" files of the shift and
//   NADCON directories;
// - the entries of "predefined_info.wkt" with an index by code and by name.
//
// Every list sits in a lazy_cache with its own reader-writer lock: loading
// and clearing take it exclusively, reads take it shared. The start-up loads
// the first geoid list, the shift list and the definition index; queries
// never load those, they read them as they are.
//
// A loader goes on past what it cannot read: a description file that does
// not read or parse, or a directory that cannot be walked, is skipped (and
// logged) while the rest is read. What a loader still throws leaves its
// cache loaded with the previous list until it is cleared.
#pragma once

#include "foundation/hex.h"
#include "geo2/registry/predefined_info.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/wkt/model_info.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace Hvl::geo2 {

class ellipsoid;

namespace predefined {

template <class T>
class lazy_cache {
public:
    using pointer = std::shared_ptr<T>;
    using list = std::vector<pointer>;
    using loader_type = std::function<list()>;

    explicit lazy_cache(loader_type loader = {}) : loader_(std::move(loader)) {}
    lazy_cache(const lazy_cache&) = delete;
    lazy_cache& operator=(const lazy_cache&) = delete;

    // Exclusive lock; when not loaded: marks it loaded, then runs the loader
    // (an empty loader throws std::bad_function_call) and takes its list.
    void ensure_loaded()
    {
        const std::unique_lock lock(mutex_);
        if (loaded_)
            return;
        loaded_ = true;
        entries_ = loader_();
    }
    // Not loaded and empty again.
    void clear()
    {
        const std::unique_lock lock(mutex_);
        loaded_ = false;
        entries_.clear();
    }
    // Replaces the loader (the next load runs the new one); the old one.
    loader_type set_loader(loader_type loader)
    {
        const std::unique_lock lock(mutex_);
        std::swap(loader_, loader);
        return loader;
    }
    bool loaded() const
    {
        const std::shared_lock lock(mutex_);
        return loaded_;
    }
    bool empty() const
    {
        const std::shared_lock lock(mutex_);
        return entries_.empty();
    }
    size_t size() const
    {
        const std::shared_lock lock(mutex_);
        return entries_.size();
    }
    list copy() const
    {
        const std::shared_lock lock(mutex_);
        return entries_;
    }
    // std::out_of_range past the end.
    pointer at(size_t position) const
    {
        const std::shared_lock lock(mutex_);
        return entries_.at(position);
    }
    template <class Predicate>
    list filter(Predicate pred) const
    {
        const std::shared_lock lock(mutex_);
        list result;
        for (const pointer& entry : entries_)
            if (pred(static_cast<const T&>(*entry)))
                result.push_back(entry);
        return result;
    }
    template <class Predicate>
    pointer find_first(Predicate pred) const
    {
        const std::shared_lock lock(mutex_);
        for (const pointer& entry : entries_)
            if (pred(static_cast<const T&>(*entry)))
                return entry;
        return nullptr;
    }

private:
    mutable std::shared_mutex mutex_;
    bool loaded_ = false;
    loader_type loader_;
    list entries_;
};

using geoid_cache = lazy_cache<wkt::geoid_model_info>;
using shift_cache = lazy_cache<wkt::shift_model_info>;
using predefined_info_cache = lazy_cache<wkt::predefined_info>;
using geoid_model_ptr = std::shared_ptr<wkt::geoid_model_info>;
using shift_model_ptr = std::shared_ptr<wkt::shift_model_info>;
using geoid_model_list = geoid_cache::list;
using shift_model_list = shift_cache::list;

// The two geoid lists: the ".wkt" files (first) and the older catalogue
// (second, loaded by the first query that reaches it).
class geoid_model_store {
public:
    geoid_model_store(geoid_cache* first, geoid_cache* second) : first_(first), second_(second) {}

    void load() { first_->ensure_loaded(); }
    void clear()
    {
        first_->clear();
        second_->clear();
    }
    // The first list only.
    bool empty() const { return first_->empty(); }
    geoid_model_list file_models() const { return first_->copy(); }
    template <class Predicate>
    geoid_model_list filter(Predicate pred) const
    {
        geoid_model_list result = first_->filter(pred);
        second_->ensure_loaded();
        geoid_model_list more = second_->filter(pred);
        result.insert(result.end(), more.begin(), more.end());
        return result;
    }
    template <class Predicate>
    geoid_model_ptr find_first(Predicate pred) const
    {
        if (geoid_model_ptr found = first_->find_first(pred))
            return found;
        second_->ensure_loaded();
        return second_->find_first(pred);
    }
    geoid_cache& first() const { return *first_; }
    geoid_cache& second() const { return *second_; }

private:
    geoid_cache* first_;
    geoid_cache* second_;
};

class shift_model_store {
public:
    explicit shift_model_store(shift_cache* cache) : cache_(cache) {}

    void load() { cache_->ensure_loaded(); }
    void clear() { cache_->clear(); }
    bool empty() const { return cache_->empty(); }
    shift_model_list copy() const { return cache_->copy(); }
    template <class Predicate>
    shift_model_ptr find_first(Predicate pred) const
    {
        return cache_->find_first(pred);
    }
    template <class Predicate>
    shift_model_list filter(Predicate pred) const
    {
        return cache_->filter(pred);
    }
    shift_cache& cache() const { return *cache_; }

private:
    shift_cache* cache_;
};

// The entries of "predefined_info.wkt" with their code and name indexes. A
// later entry with the same code or name wins.
class definition_store {
public:
    using pointer = std::shared_ptr<wkt::predefined_info>;

    definition_store(guarded_registry registry, geoid_model_store* geoids, shift_model_store* shifts,
                     predefined_info_cache* entries)
        : registry_(registry), geoids_(geoids), shifts_(shifts), entries_(entries)
    {
    }

    // Loads the entries (once per clear) and indexes them.
    void build_index();
    // Entries and indexes emptied; finds give null until the next build.
    void clear();
    // std::out_of_range past the end.
    pointer at(size_t position) const;
    pointer find_by_code(int32_t code) const;
    pointer find_by_name(const std::string& name) const;
    bool empty() const;
    size_t size() const;
    predefined_info_cache::list all() const;
    // The entry's whole WKT text (definition_wkt.h); empty without an entry.
    std::string wkt_by_code(int32_t code) const;
    std::string wkt_by_name(const std::string& name) const;

    geoid_model_store& geoid_models() const { return *geoids_; }
    shift_model_store& shift_models() const { return *shifts_; }
    guarded_registry registry() const { return registry_; }

private:
    template <class Index, class Key>
    pointer find_in(const Index& index, const Key& key) const;

    guarded_registry registry_;
    geoid_model_store* geoids_;
    shift_model_store* shifts_;
    predefined_info_cache* entries_;
    // The finds run on any thread while start-up and shut-down rebuild the
    // indexes, so the indexes carry a lock of their own.
    mutable std::shared_mutex index_mutex_;
    std::map<int32_t, size_t> code_index_;
    std::map<std::string, size_t> name_index_;
};

// The process-wide instances, each created on its first call. A creator
// that throws leaves its instance unset; the next call tries again.
geoid_cache* geoid_wkt_cache_instance();
geoid_cache* legacy_geoid_cache_instance();
geoid_model_store* geoid_model_store_instance();
shift_cache* shift_wkt_cache_instance();
shift_model_store* shift_model_store_instance();
predefined_info_cache* predefined_info_cache_instance();
definition_store* definition_store_instance();

// The creators' companions: the same object, handed to the caller.
std::unique_ptr<geoid_cache> make_geoid_wkt_cache();
std::unique_ptr<geoid_cache> make_legacy_geoid_cache();
std::unique_ptr<geoid_model_store> make_geoid_model_store();
std::unique_ptr<shift_cache> make_shift_wkt_cache();
std::unique_ptr<shift_model_store> make_shift_model_store();
std::unique_ptr<predefined_info_cache> make_predefined_info_cache();
std::unique_ptr<definition_store> make_definition_store();

// The loaders.
predefined_info_cache::list read_predefined_info();
geoid_model_list load_geoid_model_files();
shift_model_list load_shift_model_files();
geoid_model_list read_geoid_model_files(const std::vector<std::string>& directories);
shift_model_list read_shift_model_files(const std::vector<std::string>& directories);
// The models of the older catalogue GEOIDMODELS.xml that the ".wkt" list,
// as it is, does not hold (local_models.h makes their texts).
geoid_model_list read_legacy_geoid_catalogue();

// The existing directories among the texts, in input order.
std::vector<std::string> existing_directories(const std::vector<std::string>& directories);
// The whole file; empty when it cannot be opened.
std::string read_text_file(const std::string& path);
// The 16-byte identifier of a model id: the id as a signed 64-bit value,
// then zero.
Hvl::uint128 model_identifier(int32_t id);
// Whether the geoid ".wkt" list, as it is, holds the model; never loads it.
bool geoid_wkt_model_exists(int32_t code);

// Queries (on the process-wide stores).
geoid_model_list all_geoid_models();
geoid_model_ptr find_geoid_models_by_id(const Hvl::uint128& id);
geoid_model_ptr find_geoid_models_by_exact_name(const std::string& name);
// The model file's name compared with ASCII letters folded.
geoid_model_ptr find_geoid_models_by_file(const std::string& file);
geoid_model_ptr find_geoid_models_by_code(int32_t code);
std::string geoid_model_file_by_id(const Hvl::uint128& id);

shift_model_list all_shift_models();
shift_model_ptr find_shift_models_by_id(const Hvl::uint128& id);
shift_model_ptr find_shift_models_by_name(const std::string& name);
shift_model_ptr find_shift_models_by_code(int32_t code);
shift_model_ptr find_shift_models_by_file(const std::string& path);
std::string shift_model_file_by_id(const Hvl::uint128& id);
bool shift_models_empty();

// Whether the first geoid list / the shift list holds a model; read as they
// are, without loading.
bool has_geoid_models();
bool has_shift_models();

} // namespace predefined

// WGS 84: 6378137.0 m, 1/f 298.257223563 (EPSG:7030).
void make_wgs84_ellipsoid(ellipsoid& place);

} // namespace Hvl::geo2
