// Fuzz entry: shared bytes as another process may leave them — a data
// segment (header, descriptors, block data) and the lock's holder record.
#include "corelink/inter_process_rw_lock.h"
#include "corelink/ipc_layout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Hvl::IpcBuffer;
    // Aligned copy, as a mapping is.
    std::vector<uint64_t> storage(size / 8 + 1);
    std::memcpy(storage.data(), data, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());

    if (LayoutSound(bytes, size)) {
        sHeader header;
        std::memcpy(&header, bytes, sizeof header);
        uint64_t sum = 0;
        for (uint32_t i = 0; i < header.block_count; ++i) {
            if (!DescriptorInside(size, header.block_count, i))
                __builtin_trap();
            sBlockDescriptor d;
            std::memcpy(&d, bytes + HeaderBytes(i), sizeof d);
            const uint32_t capacity = Capacity(d);
            // Every record below the capacity lies inside the block.
            if (capacity && !DataRangeInside(size, header.block_count, d.data_offset + uint64_t(capacity - 1) *
                                                                                  d.record_size, d.record_size))
                __builtin_trap();
            const unsigned char* block = bytes + HeaderBytes(header.block_count) + d.data_offset;
            for (uint32_t k = 0; k < d.data_size; ++k)
                sum += block[k];
        }
        (void)sum;
    }

    // The holder record: counts of any value, ids of processes that may or
    // may not run.
    if (size >= sizeof(Hvl::sLockHolders)) {
        Hvl::sLockHolders holders;
        std::memcpy(&holders, bytes, sizeof holders);
        const uint32_t before = holders.untracked_readers;
        const uint32_t count = Hvl::RecountLiveReaders(holders);
        if (count < before)
            __builtin_trap();
    }
    return 0;
}
