// The environment of the geoid tests: registry hives, user and machine
// folders and the suite's data folders all point into one scratch folder of
// this process, removed when the tests end.
#pragma once

#include "infrastructure/SuiteFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace geoid_test {

inline const std::filesystem::path& Root()
{
    static const std::filesystem::path root = [] {
        const char* base = std::getenv("HVL_TEST_TMP");
        std::filesystem::path dir = (base && *base ? std::filesystem::path(base)
                                                   : std::filesystem::path(HVL_BINARY_DIR) / "testtmp") /
                                    ("geoid_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        auto set = [&](const char* name, const char* sub) {
            std::filesystem::create_directories(dir / sub);
            ::setenv(name, (dir / sub).c_str(), 1);
        };
        set("HOME", "home");
        set("XDG_DATA_HOME", "home/local");
        set("XDG_CONFIG_HOME", "home/config");
        set("HVL_COMMON_DATA", "common");
        set("HVL_COMMON_DOCUMENTS", "documents");
        set("HVL_COMMON_PROGRAM_FILES", "programfiles");
        set("HVL_REGISTRY_DIR", "registry");
        ::setenv("HVL_KERNEL_NAMESPACE", ("geoid" + std::to_string(::getpid())).c_str(), 1);
        return dir;
    }();
    return root;
}

class Environment : public ::testing::Environment {
public:
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(Root(), ec);
    }
};

// Set before any test runs, so that nothing reads the real user's folders.
inline const bool prepared = (Root(), ::testing::AddGlobalTestEnvironment(new Environment), true);

inline std::string SuiteFolder(int kind)
{
    std::string path;
    GetSuiteFolderPath(kind, path, false, false);
    return path;
}

// Copies a fixture of tests/data into <suite folder>/<folder>/<name>.
inline std::filesystem::path Install(int kind, const std::string& folder, const std::string& fixture,
                                     const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(SuiteFolder(kind)) / folder;
    std::filesystem::create_directories(dir);
    const std::filesystem::path target = dir / name;
    std::filesystem::copy_file(std::filesystem::path(HVL_TEST_DATA_DIR) / fixture, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

inline void Remove(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

} // namespace geoid_test
