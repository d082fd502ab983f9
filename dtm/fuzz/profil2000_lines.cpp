// Feeds the lines of the input to a river-profile import over one scratch
// project: headers, data lines of any shape, sections in any order. The
// first byte picks geoid mode, in which destroying the import builds the
// model from its sections.
#include "dtm/Profil2000.h"
#include "dtm/TMProjectFile.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The import reads and writes the current user's registry: keep it, and the
// project, in a scratch folder of this process.
std::string ScratchFolder()
{
    const char* base = std::getenv("HVL_TEST_TMP");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/fuzz_profil2000_XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    dir.push_back('\0');
    if (!::mkdtemp(dir.data()))
        std::abort();
    for (const char* name : {"HVL_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HVL_COMMON_DATA", "HOME"})
        ::setenv(name, dir.data(), 1);
    return dir.data();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CTMProjectFile* project = [] {
        const std::string path = ScratchFolder() + "/river.pro";
        return new CTMProjectFile(path.c_str(), 0, 0, 0);
    }();
    if (size == 0 || size > 64 * 1024)
        return 0;
    const bool geoid = (data[0] & 1) != 0;
    CProfil2000 import(project, geoid);
    import.m_FileName = "/data/river.txt";
    std::string line;
    for (size_t k = 1; k <= size; ++k) {
        if (k == size || data[k] == '\n') {
            import.ReadLine(line.c_str());
            line.clear();
        } else if (data[k] != '\0') {
            line += static_cast<char>(data[k]);
        }
    }
    if (import.m_nPoints < 0 || import.m_nSectionPoints < 0 || import.m_nCrossLines < 0)
        std::abort();
    // Every cross line of geoid mode is one kept section.
    if (geoid && import.m_Sections.GetSize() != import.m_nCrossLines)
        std::abort();
    return 0;
}
