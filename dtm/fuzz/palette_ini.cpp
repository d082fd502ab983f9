// Fuzz entry: the INI file beside the program, of arbitrary bytes, read as
// the colour maps and palettes of the drawing; every palette entry is then
// asked for.
#include "dtm/TMProjectFile.h"
#include "infrastructure/Environment.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 300;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool moved = [] {
        // The program's folder is the scratch folder, where the file is.
        HvlSetModulePathForTests((hvl_fuzz::Scratch() / "program").c_str());
        return true;
    }();
    (void)moved;
    hvl_fuzz::WriteFile(CTMProjectFile::IniFileName, data, size);
    CTMProjectFile::LoadColorMaps();
    for (unsigned short j = 0; j < 256; ++j)
        (void)CTMProjectFile::GetPaletteColor(j);
    return 0;
}
