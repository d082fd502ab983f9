// Fuzz entry: record lines of the datum-shift file. Byte 0 picks the
// version (-1 to 2); the rest is split into lines, each parsed on its own.
#include "projection/ShiftList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int version = static_cast<int>(data[0] % 4) - 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (size_t pos = 0; pos <= text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        CShiftInfo info;
        info.ParseLine(CString(text.substr(pos, end - pos)), version);
        CShiftInfo copy(info);
        if (copy.m_nId != info.m_nId || copy.m_nParameterCount != info.m_nParameterCount)
            __builtin_trap();
        pos = end + 1;
    }
    return 0;
}
