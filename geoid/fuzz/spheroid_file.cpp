// Fuzz entry: the ellipsoid catalogue file, read as the default catalogue
// from the data folders, then looked up by id, name and numbers.
#include "geoid/SpheroidList.h"
#include "geoid/fuzz/fuzz_file.h"
#include "infrastructure/SuiteFolders.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    geoid_fuzz::Root();
    std::string folder;
    GetSuiteFolderPath(25, folder, true, false);
    const auto path = geoid_fuzz::WriteDataFile(folder, "SPHEROID.DAT", data, size);
    CSpheroidList list;
    if (list.LoadDefault()) {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const CSpheroidInfo* info = list.GetNext(pos);
            if (list.FindById(info->m_nId) == nullptr || list.FindByName(info->m_strName) == nullptr)
                __builtin_trap();
            list.FindByParameters(info->m_dA, info->m_dInverseFlattening);
        }
    }
    std::filesystem::remove(path);
    return 0;
}
