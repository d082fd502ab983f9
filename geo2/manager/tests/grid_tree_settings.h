// The geodesy data tree's Shift folder as a user fills it: the grids that
// scripts/make-geo-data-tree ships, and proj-data's other grids copied in
// beside them, looked up through the registry's own settings (a name
// matched ignoring case, as the tree's look-up does), in a scratch folder.
#pragma once

#include "geo2/objects/settings_source.h"
#include "geo2/registry/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace mgrtest {

// The grids scripts/make-geo-data-tree copies into the Shift folder.
inline const std::set<std::string>& shipped_shift_grids()
{
    static const std::set<std::string> names = {"BETA2007.gsb", "nzgd2kgrid0005.gsb", "ntf_r93.gsb"};
    return names;
}

class grid_tree {
public:
    // with_proj_grids: every NTv2 grid of proj-data beside the shipped ones;
    // left_out: a grid that stays out of the folder all the same.
    grid_tree(bool with_proj_grids, const std::string& left_out = std::string())
    {
        namespace fs = std::filesystem;
        const char* base = std::getenv("HVL_TEST_TMP");
        root_ = (base && *base ? fs::path(base) : fs::temp_directory_path()) /
                ("manager_grid_tree_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "Shift");
        for (const auto& entry : fs::directory_iterator(HVL_PROJ_DATA_DIR)) {
            const std::string name = entry.path().filename().string();
            if (entry.path().extension() != ".gsb" || name == left_out)
                continue;
            if (with_proj_grids || shipped_shift_grids().count(name))
                fs::copy_file(entry.path(), root_ / "Shift" / name);
        }
        folders_ = Hvl::geo2::settings::base_folders();
        directories_ = Hvl::geo2::settings::directories();
        Hvl::geo2::settings::set_base_folders({{Hvl::geo2::settings::public_folder, root_.string() + "/"}});
        Hvl::geo2::settings::set_directories({{Hvl::geo2::settings::shift_directory, "Shift"}});
        previous_ = Hvl::geo2::install_settings_source(std::make_shared<Hvl::geo2::registry_settings_source>());
    }
    ~grid_tree()
    {
        Hvl::geo2::install_settings_source(previous_);
        Hvl::geo2::settings::set_base_folders(folders_);
        Hvl::geo2::settings::set_directories(directories_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    grid_tree(const grid_tree&) = delete;
    grid_tree& operator=(const grid_tree&) = delete;

    bool holds(const std::string& name) const { return std::filesystem::exists(root_ / "Shift" / name); }

private:
    std::filesystem::path root_;
    Hvl::geo2::settings::kind_folder_list folders_;
    Hvl::geo2::settings::kind_folder_list directories_;
    std::shared_ptr<const Hvl::geo2::settings_source> previous_;
};

} // namespace mgrtest
