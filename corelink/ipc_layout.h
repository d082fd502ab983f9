// Byte layout of the multi-block shared-memory buffers, shared with the core
// process byte for byte. Little-endian; every field at its natural place.
#pragma once

#include "foundation/HVLTime.h"

#include <cstddef>
#include <cstdint>

namespace Hvl::IpcBuffer {

// "<name>_MNGT": which data segment is current.
struct sManagement {
    uint32_t size;       // bytes of the current data segment
    uint32_t generation; // the current data segment is "<name>_<generation>"
};
static_assert(sizeof(sManagement) == 8);
static_assert(offsetof(sManagement, generation) == 4);

// Start of every data segment.
struct sHeader {
    uint32_t block_count;
    uint32_t change_counter;
    sHVLTime time; // the latest block time set
};
static_assert(sizeof(sHeader) == 24);
static_assert(offsetof(sHeader, time) == 8);

inline constexpr uint32_t kRingBlockFlag = 0x1;

// Descriptor i lies at sizeof(sHeader) + i * sizeof(sBlockDescriptor).
struct sBlockDescriptor {
    uint32_t id;
    uint32_t data_size;
    uint32_t change_counter;
    uint32_t reserved0;
    sHVLTime time;
    uint32_t record_count;
    uint32_t next_write_index; // ring blocks
    uint32_t record_size;
    uint32_t flags;
    uint32_t data_offset; // from the start of the data area
    uint32_t reserved1;
};
static_assert(sizeof(sBlockDescriptor) == 56);
static_assert(offsetof(sBlockDescriptor, time) == 16);
static_assert(offsetof(sBlockDescriptor, record_count) == 32);
static_assert(offsetof(sBlockDescriptor, next_write_index) == 36);
static_assert(offsetof(sBlockDescriptor, record_size) == 40);
static_assert(offsetof(sBlockDescriptor, flags) == 44);
static_assert(offsetof(sBlockDescriptor, data_offset) == 48);

inline constexpr uint32_t kHeaderSize = sizeof(sHeader);
inline constexpr uint32_t kDescriptorSize = sizeof(sBlockDescriptor);

// Bytes before the data area of a segment with that many blocks.
constexpr uint64_t HeaderBytes(uint64_t block_count)
{
    return kHeaderSize + kDescriptorSize * block_count;
}

// Capacity of a block in records; a record size of 0 holds none.
constexpr uint32_t Capacity(const sBlockDescriptor& d)
{
    return d.record_size ? d.data_size / d.record_size : 0;
}

// Checks of a data segment as another process left it: whether its
// descriptors and the byte ranges they name lie inside the segment. The
// buffer never reads or copies outside its segment on the word of these
// fields alone.
bool DescriptorInside(uint64_t segment_size, uint64_t block_count, uint64_t index);
// Whether bytes [offset, offset + length) of the data area of a segment lie
// inside it.
bool DataRangeInside(uint64_t segment_size, uint64_t block_count, uint64_t offset, uint64_t length);
// Whether the whole layout is sound: every descriptor and block inside the
// segment, blocks in order without gaps or overlap, filling the data area. Resizing copies only a sound
// layout.
bool LayoutSound(const void* segment, uint64_t segment_size);

} // namespace Hvl::IpcBuffer
