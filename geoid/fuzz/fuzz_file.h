// A private data-folder tree for the file readers' fuzz entries: the suite
// folders point into a temporary folder of this process, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace geoid_fuzz {

inline const std::filesystem::path& Root()
{
    // Never destroyed, so that the exit handler can still read it.
    static const std::filesystem::path* root = [] {
        auto* dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                              ("hvl_geoid_fuzz_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*dir / "documents");
        std::filesystem::create_directories(*dir / "programfiles");
        std::filesystem::create_directories(*dir / "registry");
        ::setenv("HVL_COMMON_DOCUMENTS", (*dir / "documents").c_str(), 1);
        ::setenv("HVL_COMMON_PROGRAM_FILES", (*dir / "programfiles").c_str(), 1);
        ::setenv("HVL_COMMON_DATA", dir->c_str(), 1);
        ::setenv("HVL_REGISTRY_DIR", (*dir / "registry").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir->c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir->c_str(), 1);
        return dir;
    }();
    static const bool cleanup = (std::atexit([] {
                                     std::error_code ec;
                                     std::filesystem::remove_all(*root, ec);
                                 }),
                                 true);
    (void)cleanup;
    return *root;
}

// Writes the bytes as <kind 25 folder>/Shift/<name>.
inline std::filesystem::path WriteDataFile(const std::string& suiteFolder, const std::string& name,
                                           const uint8_t* data, size_t size)
{
    const std::filesystem::path dir = std::filesystem::path(suiteFolder) / "Shift";
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace geoid_fuzz
