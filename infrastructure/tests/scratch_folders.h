// Scratch folders for the infrastructure tests, and the environment that
// keeps every test away from the real user's files: the registry hives, the
// user's and the machine's data folders, the home folder and the kernel
// object namespace all point into one folder of this test process.
#pragma once

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace scratch {

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::filesystem::path Root()
{
    const char* base = std::getenv("HVL_TEST_TMP");
    std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::path(HVL_BINARY_DIR) / "testtmp";
    return root;
}

// A new, empty folder with a name no other test or process uses.
inline std::filesystem::path NewFolder(const std::string& stem)
{
    static std::atomic<int> counter{0};
    std::filesystem::path dir =
        Root() / (stem + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Sets the folder variables once per process, before any test runs (a child
// process started by a test inherits them and keeps them).
inline const std::filesystem::path& Home()
{
    static const std::filesystem::path home = [] {
        if (const char* inherited = std::getenv("HVL_INFRA_TEST_HOME"); inherited && *inherited)
            return std::filesystem::path(inherited);
        std::filesystem::path root = NewFolder("infra_env");
        auto set = [&](const char* name, const std::filesystem::path& dir) {
            std::filesystem::create_directories(dir);
            ::setenv(name, dir.c_str(), 1);
        };
        set("HOME", root / "home");
        set("XDG_DATA_HOME", root / "home" / "local");
        set("XDG_CONFIG_HOME", root / "home" / "config");
        set("HVL_COMMON_DATA", root / "common");
        set("HVL_COMMON_PROGRAM_FILES", root / "programfiles");
        set("HVL_REGISTRY_DIR", root / "registry");
        set("HVL_INFRA_TEST_HOME", root);
        std::string ns = "infra" + std::to_string(::getpid());
        ::setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
        ::unsetenv("HVL_COMMON_DOCUMENTS");
        return root;
    }();
    return home;
}

// Runs Home() at start-up in every test file that includes this header.
inline const bool prepared = (Home(), true);

} // namespace scratch
