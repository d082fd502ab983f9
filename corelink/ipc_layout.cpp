/*
 * Checks that the block table of a data segment stays within the segment's bytes, working in
 * 64-bit sizes and copying fields out with memcpy. LayoutSound walks the table once and uses
 * DataRangeInside for each block it reaches.
 */
#include "corelink/ipc_layout.h"

#include <cstring>

namespace Hvl::IpcBuffer {

bool DescriptorInside(uint64_t segment_size, uint64_t block_count, uint64_t index)
{
    // HeaderBytes(index + 1) is where the descriptor ends: descriptor 0 needs 24 + 56 = 80 bytes.
    return index < block_count && HeaderBytes(index + 1) <= segment_size;
}

bool DataRangeInside(uint64_t segment_size, uint64_t block_count, uint64_t offset, uint64_t length)
{
    if (block_count > segment_size) // also keeps HeaderBytes from overflowing
        return false;
    const uint64_t start = HeaderBytes(block_count);
    // Subtracting one bound at a time avoids the sum offset + length, which could wrap and pass.
    return start <= segment_size && offset <= segment_size - start && length <= segment_size - start - offset;
}

bool LayoutSound(const void* segment, uint64_t segment_size)
{
    if (!segment || segment_size < kHeaderSize)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(segment);
    sHeader header;
    std::memcpy(&header, bytes, sizeof header);
    if (HeaderBytes(header.block_count) > segment_size)
        return false;
    uint64_t expected_offset = 0;
    for (uint32_t i = 0; i < header.block_count; ++i) {
        sBlockDescriptor d;
        std::memcpy(&d, bytes + HeaderBytes(i), sizeof d);
        if (d.data_offset != expected_offset)
            return false;
        if (!DataRangeInside(segment_size, header.block_count, d.data_offset, d.data_size))
            return false;
        // Sizes 100 and 40 demand offsets 0 and 100, and a segment of 136 + 140 = 276 bytes.
        expected_offset += d.data_size;
    }
    // Blocks fill the data area exactly, as every resize leaves it.
    return HeaderBytes(header.block_count) + expected_offset == segment_size;
}

} // namespace Hvl::IpcBuffer
