// The geodesy data folders of the tests: the build's data tree (assembled by
// scripts/make-geo-data-tree) copied into the shell's shared folders, which
// the test program's environment points into its scratch folder (without
// one of its own, this header brings the infrastructure tests' one: every
// user and machine folder and the registry in a scratch folder, set before
// the first test, so that nothing reads or creates anything in the real
// user's folders).
#pragma once

#include "infrastructure/Environment.h"
#include "platform/win32/Registry.h"

#ifndef GEO_TREE_NO_ENVIRONMENT
#include "infrastructure/tests/scratch_folders.h"
#include "tools/test-support/reference_data.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace geo_tree {

// The shared folders as the shell gives them.
inline std::filesystem::path ShellFolder(int csidl)
{
    CString folder;
    HvlShellFolderPath(csidl, folder);
    return std::filesystem::path(folder.str());
}
inline std::filesystem::path PublicFolder() { return ShellFolder(CSIDL_COMMON_DOCUMENTS) / "HVL/Shared/Geo"; }
inline std::filesystem::path SettingsFolder() { return ShellFolder(CSIDL_PROGRAM_FILES_COMMON) / "HVL/Geo"; }

// Copies the build's data tree into the shared documents and program-files
// folders (a copy: tests may write into it).
inline void InstallDataTree()
{
    namespace fs = std::filesystem;
    const fs::path tree = HVL_GEO_DATA_TREE;
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::create_directories(PublicFolder());
    fs::create_directories(SettingsFolder());
    fs::copy(tree / "documents/HVL/Shared/Geo", PublicFolder(), options);
    fs::copy(tree / "programfiles/HVL/Geo", SettingsFolder(), options);
}

inline void RemoveDataTree()
{
    std::error_code ec;
    std::filesystem::remove_all(PublicFolder(), ec);
    std::filesystem::remove_all(SettingsFolder(), ec);
}

// HKEY_CURRENT_USER "Software\HVL" values of the scratch registry.
inline void SetUserValue(const char* name, const std::string& value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\HVL", 0, nullptr, 0, 0xF003F, nullptr, &key, nullptr), 0);
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(key);
}

inline void DeleteUserValue(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\HVL", 0, 0xF003F, &key) == 0) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// The grid of proj-data in the installed tree, or a skip naming proj-data.
#define GEO_TREE_REQUIRE_GRID(folder, name)                                                                          \
    do {                                                                                                             \
        if (!std::filesystem::exists(geo_tree::PublicFolder() / folder / name))                                      \
            HVL_SKIP_WITHOUT_REFERENCE("the proj-data grid " << name                                                 \
                                       << " is not installed (Debian package proj-data; scripts/install-deps "       \
                                          "installs it)");                                                           \
    } while (0)

} // namespace geo_tree

