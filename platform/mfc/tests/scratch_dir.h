// Scratch folders of the platform layer's file tests.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace mfctest {

// A fresh folder under the scratch folder of the test run (HVL_TEST_TMP),
// made with every folder above it.
inline std::filesystem::path ScratchDir()
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    std::filesystem::path root =
        base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path() / "hvl_mfc_tests";
    std::filesystem::path dir = root / ("mfc_file_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace mfctest
