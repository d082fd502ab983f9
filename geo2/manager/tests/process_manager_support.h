// The process-wide transform manager as a started program has it: the shared
// EPSG registry loaded from the committed dataset, and the catalogue's user
// and export files in a folder of this test process when the catalogue is
// made here. The geodetic settings are restored afterwards.
#pragma once

#include "geo2/manager/process_transform_manager.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/settings.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace process_manager_support {

inline Hvl::geo2::TransformManager& process_manager()
{
    static Hvl::geo2::TransformManager& manager = []() -> Hvl::geo2::TransformManager& {
        using settings = Hvl::geo2::settings;
        const std::string setup = settings::directory(settings::setup_directory);
        const std::string app_data = settings::base_folder(settings::app_data_folder);
        const char* root = std::getenv("HVL_TEST_TMP");
        const std::filesystem::path folder =
            std::filesystem::absolute(root && *root ? root : std::string(HVL_BINARY_DIR) + "/testtmp") /
            ("process_manager_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        settings::set_directory(settings::setup_directory,
                                std::filesystem::path(HVL_EPSG_DATASET).parent_path().string() + "/");
        settings::set_base_folder(settings::app_data_folder, folder.string() + "/");
        Hvl::geo2::predefined::epsg_registry_instance();
        Hvl::geo2::predefined::load_unloaded_epsg_registry();
        Hvl::geo2::TransformManager& made = Hvl::geo2::TransformManager::Instance();
        settings::set_directory(settings::setup_directory, setup);
        settings::set_base_folder(settings::app_data_folder, app_data);
        return made;
    }();
    return manager;
}

// Whether the shared registry holds the dataset (it cannot when the dataset
// is missing from the tree).
inline bool process_registry_loaded()
{
    process_manager();
    const auto registry = Hvl::geo2::predefined::shared_epsg_registry();
    return registry.registry && registry.registry->is_loaded();
}

} // namespace process_manager_support
