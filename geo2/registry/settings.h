// The geodetic settings of the geo2 library, one set per process: the values
// of the settings file "settings.xml" by key, the six base folders and four
// data directories that locate the library's data, the path macros the
// settings file may use, and the look-up of data files in those folders.
//
// Look-ups test absolute paths only: a data file is never taken from the
// working directory, so a file left where a program starts cannot stand in
// for the installed geodetic data. One reader-writer lock guards the state:
// getters and look-ups run on loader threads while start-up and the legacy
// glue reset folders.
#pragma once

#include "geo2/objects/settings_source.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Hvl::geo2 {

class settings {
public:
    // Base folder kinds.
    enum folder_kind : int32_t {
        project_folder = 1,
        support_folder = 2,
        public_folder = 3,
        settings_folder = 4,
        program_folder = 5,
        app_data_folder = 6,
    };
    // Directory kinds: the values of data_directory (settings_source.h).
    enum directory_kind : int32_t {
        geoid_directory = data_directory::geoid,
        shift_directory = data_directory::shift,
        nadcon_directory = data_directory::nadcon,
        setup_directory = data_directory::setup,
    };

    using kind_folder = std::pair<int32_t, std::string>;
    using kind_folder_list = std::vector<kind_folder>;

    settings() = delete;

    // Points at the settings file folder + file name (or the whole path) and
    // clears what was read; the file is read by the next getter. Throws
    // geo_error "settings::init - Cannot find geodetic settings file: '<path>'"
    // when the path is empty, relative or names no file; the path is kept.
    static bool init(const std::string& folder, const std::string& file_name);
    static bool init(const std::string& path);
    // The settings file path; empty until init.
    static std::string path();

    // Reads the file once. False when there is no file, no root "geo_settings"
    // with non-empty "version" and "date", or the file does not read as XML
    // (logged once per init, what was read dropped); a later call tries again.
    static bool load();
    // Clears loaded flag, version, date, values and base folders.
    static void reset();
    static std::string version();
    static std::string date();

    static std::string get_value(const std::string& key);
    static std::string get_string(const std::string& key, const std::string& fallback);
    static int get_int(const std::string& key, int fallback);
    static double get_double(const std::string& key, double fallback);
    static void set_value(const std::string& key, const std::string& value);

    // Macros: names that begin and end with '$'.
    static void set_macro(const std::string& name, const std::string& value);
    static std::string expand_macros(const std::string& text);
    static void expand_base_folders();
    static void expand_directories();
    static bool is_macro(const std::string& text);

    static void set_base_folder(int32_t kind, const std::string& folder);
    static void set_base_folders(const kind_folder_list& folders);
    static std::string base_folder(int32_t kind);
    static kind_folder_list base_folders();
    static void set_directory(int32_t kind, const std::string& directory);
    static void set_directories(const kind_folder_list& directories);
    static std::string directory(int32_t kind);
    static kind_folder_list directories();
    static void remove_unexpanded_base_folders();
    static void remove_unexpanded_directories();

    // Base folder + directory (directory kind 0: the base folder alone);
    // empty when either is absent.
    static std::string make_directory(int32_t folder_kind, int32_t directory_kind);
    // make_directory + name; empty when that folder is absent or not absolute.
    static std::string make_file_path(const std::string& name, int32_t folder_kind, int32_t directory_kind);
    // Whether dir + name is an existing absolute path (the name's last part
    // matched ignoring case); out gets the normalised dir.
    static bool file_exists_in(const std::string& name, const std::string& dir, std::string& out);
    // The kind's directory when absolute, then every absolute base folder
    // (kind 0 first) joined with it; the first folder that holds the file.
    static std::string find_file_directory(const std::string& name, int32_t kind);
    // The file's absolute path by that search; empty when not found.
    static std::string find_file_path(const std::string& name, int32_t kind);
    // find_file_directory for every stored directory kind, in kind order.
    static std::string find_file_in_any_directory(const std::string& name);
    // The existing folders base folder + the kind's directory, in kind order.
    static std::vector<std::string> directories_of(int32_t kind);

    static std::string join_folder(const kind_folder& base_folder, const kind_folder& directory);
    static int32_t folder_kind_from_name(const std::string& name);
    static int32_t directory_kind_from_name(const std::string& name);

    // The layer names the grid-model defaults read last.
    static std::string geoid_layer_name();
    static std::string area_layer_name();
};

// The settings as the grid loaders, the data file list and the WKT reader
// ask for them (settings_source.h): each member forwards to settings.
class registry_settings_source : public settings_source {
public:
    int get_int(const std::string& key, int fallback) const override;
    double get_double(const std::string& key, double fallback) const override;
    std::string get_string(const std::string& key, const std::string& fallback) const override;
    std::string directory(int32_t kind) const override;
    std::string find_file_directory(const std::string& name, int32_t kind) const override;
    std::string find_file_path(const std::string& name, int32_t kind) const override;
    std::string find_file_in_any_directory(const std::string& name) const override;
};

} // namespace Hvl::geo2
