// Loads a project settings file from the input through the archive's load
// path. A load either succeeds, and then storing and loading again gives the
// same bytes, or fails and leaves every value as it was.
#include "infrastructure/ProjectSettings.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The object reads the current user's registry when it is made: keep that
// and every other folder in a scratch folder of this process.
void UseScratchFolders()
{
    const char* base = std::getenv("HVL_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz_project_settings_XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!::mkdtemp(dir.data()))
        std::abort();
    for (const char* name : {"HVL_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HVL_COMMON_DATA", "HOME"})
        ::setenv(name, dir.data(), 1);
}

std::vector<BYTE> Store(CProjectSettings& settings)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        settings.SerializeSettings(ar, FALSE);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void Load(CProjectSettings& settings, std::vector<BYTE> bytes, BOOL force)
{
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    settings.SerializeSettings(ar, force);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CProjectSettings* settings = [] {
        UseScratchFolders();
        return new CProjectSettings(FALSE, 1);
    }();
    if (size == 0)
        return 0;
    // The first byte picks forcing the version; the rest is the file.
    const BOOL force = (data[0] & 1) ? TRUE : FALSE;
    std::vector<BYTE> input(data + 1, data + size);

    const std::vector<BYTE> before = Store(*settings);
    try {
        Load(*settings, input, force);
    } catch (CException* e) {
        e->Delete();
        if (Store(*settings) != before)
            std::abort(); // a failed load changed the values
        return 0;
    }
    const std::vector<BYTE> stored = Store(*settings);
    try {
        Load(*settings, stored, FALSE);
    } catch (CException* e) {
        e->Delete();
        std::abort(); // what was stored must load again
    }
    if (Store(*settings) != stored)
        std::abort();
    return 0;
}
