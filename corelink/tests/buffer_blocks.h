// Blocks of a shared buffer written as the core writes them: the tests of the
// framework and of the drivers fill their buffers through this one helper.
#pragma once

#include "corelink/IpcBuffer.h"

#include <vector>

namespace corelink_test {

// One block of a buffer as the core writes it.
struct block {
    DWORD recordSize;
    std::vector<std::vector<BYTE>> records;
};

inline void AppendBlocks(CIpcBuffer& buffer, const std::vector<block>& blocks)
{
    for (const block& b : blocks) {
        const DWORD count = static_cast<DWORD>(b.records.size());
        const DWORD id = buffer.Buffer().GetBlockCount() + 1;
        const DWORD dataSize = b.recordSize * (count ? count : 1);
        const int number = buffer.AddBlocks(1, &id, &dataSize, &b.recordSize);
        for (DWORD r = 0; r < count; ++r)
            buffer.WriteRecord(number, static_cast<int>(r + 1), b.records[r].data(), b.records[r].size());
        buffer.Buffer().SetRecordCount(static_cast<uint32_t>(number - 1), count);
    }
}

} // namespace corelink_test
