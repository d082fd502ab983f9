// A scratch folder of this process for the entries whose readers take a path:
// the input is written there as a file under the name the reader expects.
// The user folders and the registry point into it too, so that no entry
// touches the real user's settings; the folder is removed at exit.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace hvl_fuzz {

inline const std::filesystem::path& Scratch()
{
    // Never destroyed, so that the exit handler can still read it.
    static const std::filesystem::path* root = [] {
        const char* base = std::getenv("HVL_TEST_TMP");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/hvl_fuzz_XXXXXX";
        std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
        std::vector<char> dir(pattern.begin(), pattern.end());
        dir.push_back('\0');
        if (!::mkdtemp(dir.data()))
            std::abort();
        auto* path = new std::filesystem::path(dir.data());
        for (const char* name : {"HVL_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HVL_COMMON_DATA", "HOME"})
            ::setenv(name, path->c_str(), 1);
        std::filesystem::create_directories(*path / "documents");
        std::filesystem::create_directories(*path / "programfiles");
        ::setenv("HVL_COMMON_DOCUMENTS", (*path / "documents").c_str(), 1);
        ::setenv("HVL_COMMON_PROGRAM_FILES", (*path / "programfiles").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*root, ec);
        });
        return path;
    }();
    return *root;
}

// Writes the bytes as <scratch>/<name> and gives its path.
inline std::string WriteFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Scratch() / name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path.string();
}

} // namespace hvl_fuzz
