// Fuzz entry: the datum-shift file, read from the data folders on the file
// source, then every entry looked up again.
#include "geoid/fuzz/fuzz_file.h"
#include "infrastructure/SuiteFolders.h"
#include "projection/ShiftList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    geoid_fuzz::Root();
    std::string folder;
    GetSuiteFolderPath(25, folder, true, false);
    const auto path = geoid_fuzz::WriteDataFile(folder, "SHIFTS.DAT", data, size);
    SetShiftListSource(0);
    CShiftList list;
    if (list.Load()) {
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const CShiftInfo* info = list.GetNext(pos);
            if (list.FindById(info->m_nId) == nullptr)
                __builtin_trap();
        }
    }
    SetShiftListSource(1);
    std::filesystem::remove(path);
    return 0;
}
