// The main dialog's tests: its project settings watch a named event and
// read the registry, its logs go to the project's folder; all of them go to
// folders of the test, removed afterwards.
#pragma once

#include "foundation/HVLRegistry.h"
#include "infrastructure/ProjectSettings.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace dialog_test
{

class DialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* root = std::getenv("HVL_TEST_TMP");
        m_home = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) /
                 ("helmlink_dlg_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_home / "common").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("HVL_REGISTRY_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("HVL_COMMON_DATA");
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }

    // A project in this folder, registered as the current one; dialogs made
    // afterwards find it.
    void MakeProject(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder / "LogFiles");
        const std::filesystem::path file = folder / "project.kdt";
        CProjectSettings project(FALSE, 0);
        ASSERT_TRUE(project.Open(file.c_str(), 0));
        project.SerializeSettings(*project.GetArchive(), FALSE);
        project.Close();
        CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
        registry.SetValue(CString("ProjectSettingsFile 9"), CString(file.c_str()));
    }

    ScopedKernelNamespace m_namespace{"hlkdlg"};
    std::filesystem::path m_home;
};

} // namespace dialog_test
