// Fuzz entry: a colour-name file of arbitrary bytes as the suite's
// "Rgb.txt", read by the RGB colour cell; every colour read is then named
// and found by its name again.
#include "driver/controls/GridCellComboColor.h"
#include "infrastructure/SuiteFolders.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path file = [] {
        hvl_fuzz::Scratch();
        std::string folder;
        GetSuiteFolderPath(16, folder, true, false);
        return std::filesystem::path(folder) / "Rgb.txt";
    }();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CGridCellComboColorRGB cell;
    for (const auto& entry : cell.GetColours()) {
        if (entry.name.IsEmpty())
            __builtin_trap(); // lines without a name are no colours
        (void)cell.GetColourName(static_cast<int>(entry.colour));
        COLORREF found = 0;
        if (!cell.FindColour(entry.name, found))
            __builtin_trap();
    }
    return 0;
}
