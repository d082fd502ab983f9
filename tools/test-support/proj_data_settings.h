// A settings source that finds bare file names in the proj-data folder
// (HVL_PROJ_DATA_DIR) and nothing else: the grids of Debian's proj-data for
// the tests and benchmarks that shift points with them.
#pragma once

#include "geo2/objects/settings_source.h"

#include <filesystem>
#include <string>

namespace hvl_test {

class proj_data_settings : public Hvl::geo2::settings_source {
public:
    std::string find_file_directory(const std::string& name, int32_t) const override { return folder_of(name); }
    std::string find_file_path(const std::string& name, int32_t) const override { return path_of(name); }
    std::string find_file_in_any_directory(const std::string& name) const override { return folder_of(name); }

    static bool installed(const std::string& name) { return !folder_of(name).empty(); }
    // The grid's path in the proj-data folder, empty where it is absent.
    static std::string path_of(const std::string& name)
    {
        const std::string folder = folder_of(name);
        return folder.empty() ? std::string() : folder + name;
    }

private:
    static std::string folder_of(const std::string& name)
    {
        if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
            return {};
        const std::string folder = std::string(HVL_PROJ_DATA_DIR) + "/";
        return std::filesystem::exists(folder + name) ? folder : std::string();
    }
};

} // namespace hvl_test
