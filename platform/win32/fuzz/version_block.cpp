// Outside files through the version-block reader: a PE or ELF image whose
// block is found is handed out as GetFileVersionInfoA does and queried; no
// query may read past the block or its text room.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/VersionInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    // An exact-size copy, so that a read past the input is caught.
    std::vector<uint8_t> file(data, data + size);
    size_t offset = 0;
    size_t length = 0;
    std::vector<const uint8_t*> blocks;
    if (hvl_version_block::Find(file.data(), file.size(), offset, length)) {
        if (offset > size || length > size - offset || length < 6)
            std::abort();
        blocks.push_back(file.data() + offset);
    } else {
        length = 0;
    }
    // The input taken as a bare block too.
    const bool bare = size >= 6 && hvl_version_block::IsWellFormed(file.data(), size);
    for (int pass = 0; pass < 2; ++pass) {
        const uint8_t* block = nullptr;
        size_t blockLength = 0;
        if (pass == 0 && !blocks.empty()) {
            block = blocks[0];
            blockLength = length;
        } else if (pass == 1 && bare) {
            block = file.data();
            blockLength = static_cast<size_t>(file[0] | file[1] << 8);
        } else {
            continue;
        }
        std::vector<uint8_t> buffer(2 * blockLength + 4, 0);
        std::memcpy(buffer.data(), block, blockLength);
        static const char* const paths[] = {
            "\\",
            "\\VarFileInfo\\Translation",
            "\\StringFileInfo\\040904B0\\ProductVersion",
            "\\StringFileInfo\\040904e4\\FileVersion",
            "\\StringFileInfo\\040904b0\\LegalCopyright",
            "\\StringFileInfo",
            "\\\\StringFileInfo\\\\040904B0\\",
        };
        for (const char* path : paths) {
            LPVOID value = nullptr;
            UINT valueLength = 0;
            if (!VerQueryValueA(buffer.data(), path, &value, &valueLength))
                continue;
            const auto* p = static_cast<const uint8_t*>(value);
            if (p < buffer.data() || p + valueLength > buffer.data() + buffer.size())
                std::abort();
        }
    }
    return 0;
}
