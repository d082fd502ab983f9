// A scratch project named in the registry store as the current one (mode 0),
// its settings file infrastructure/tests/data/settings_v11.kdt (bearing
// reference 1); the scratch environment of scratch_folders.h keeps the
// registry and the kernel-object namespace away from the user's.
#pragma once

#include "foundation/HVLRegistry.h"
#include "infrastructure/tests/scratch_folders.h"

#include <filesystem>
#include <string>

namespace survey_project_fixture {

class ScratchProject {
public:
    explicit ScratchProject(const char* stem)
    {
        folder = scratch::NewFolder(stem) / "Survey.prj";
        std::filesystem::create_directories(folder);
        file = folder / "project.kdt";
        std::filesystem::copy_file(
            std::filesystem::path(HVL_TEST_DATA_DIR) / "../../../../infrastructure/tests/data/settings_v11.kdt", file);
        CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
        registry.SetValue(CString("ProjectSettingsFile 9"), CString(file.c_str()));
    }
    std::filesystem::path folder;
    std::filesystem::path file;
};

} // namespace survey_project_fixture
