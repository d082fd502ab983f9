/*
 * Keeps blocks of records, plain or ring, in shared memory that several processes map. A resize
 * builds a new segment instead of altering the current one: CreateNextSegment makes it under the
 * next generation number, the caller fills it, and CommitSegment publishes it by storing size and
 * generation in the management record. Taking the lock runs Refresh, which maps the generation
 * then recorded, so pointers into a block must not be carried across a lock or a resize. Touch
 * marks changes, and Unlock turns the mark into one step of the header's counter, which
 * PeekChangeStamp reads without the lock.
 */
#include "corelink/multi_ipc_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Hvl {

using IpcBuffer::HeaderBytes;
using IpcBuffer::kDescriptorSize;
using IpcBuffer::kHeaderSize;
using IpcBuffer::sBlockDescriptor;
using IpcBuffer::sHeader;
using IpcBuffer::sManagement;

namespace {

// Stands in a new header and in a new block until SetBlockTime stores a time.
const sHVLTime kNoTime(0, -1.0);

std::string ResizeFailure(uint64_t size, const std::string& reason)
{
    return "Failed to create shared memory with size " + std::to_string(size) + ": " + reason;
}

void Report(const std::string& text)
{
    std::fprintf(stderr, "IPCBuffer: %s\n", text.c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// ResizableIPCBuffer

ResizableIPCBuffer::ResizableIPCBuffer(const std::string& name)
    : BaseIPCBuffer(name), m_management(std::make_unique<SharedMemorySegment>(name + "_MNGT", 0, 8)), m_name(name)
{
}

// The record is the first 8 bytes of a page-aligned view: size in the low
// half, generation in the high half of one little-endian 64-bit word.
sManagement ResizableIPCBuffer::LoadManagement() const
{
    // One 64-bit load keeps size and generation a matching pair; two separate loads could join the
    // old size with the new generation while a writer stores. The acquire order pairs with the
    // release in StoreManagement.
    std::atomic_ref<uint64_t> word(*static_cast<uint64_t*>(m_management->GetView()));
    const uint64_t value = word.load(std::memory_order_acquire);
    return {static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32)};
}

void ResizableIPCBuffer::StoreManagement(const sManagement& management)
{
    std::atomic_ref<uint64_t> word(*static_cast<uint64_t*>(m_management->GetView()));
    // Release order makes the bytes already copied into the new segment visible to a process that
    // reads the new generation here.
    word.store(management.size | (static_cast<uint64_t>(management.generation) << 32), std::memory_order_release);
}

std::string ResizableIPCBuffer::SegmentName(uint64_t generation) const
{
    return m_name + "_" + std::to_string(generation);
}

uint32_t ResizableIPCBuffer::GetSize() const
{
    return LoadManagement().size;
}

uint32_t ResizableIPCBuffer::GetGeneration() const
{
    return LoadManagement().generation;
}

unsigned char* ResizableIPCBuffer::View() const
{
    return m_segment ? static_cast<unsigned char*>(m_segment->GetView()) : nullptr;
}

// Brings this object's mapping in line with the management record. Run it with the lock held, so
// that no writer replaces the segment between reading the record and opening what it names.
void ResizableIPCBuffer::Refresh()
{
    const sManagement current = LoadManagement();
    if (current.generation == m_generation)
        return;
    // Nothing has been made current yet, so any mapping is dropped and generation 0 stands for
    // "none mapped".
    if (current.generation == 0 || current.size == 0) {
        m_segment.reset();
        m_generation = 0;
        m_mapped_size = 0;
        m_current_lost = false;
        return;
    }
    // Opened, never created: a missing segment must not come back as zeros.
    auto segment = SharedMemorySegment::OpenExisting(SegmentName(current.generation));
    // The size has to match because m_mapped_size is the limit that later bounds checks rely on.
    if (segment && segment->GetMappedSize() == current.size) {
        if (m_segment)
            m_segment->EndKeep(); // no longer current: it goes with its last mapping
        m_segment = std::move(segment);
        m_generation = current.generation;
        m_mapped_size = current.size;
        m_current_lost = false;
        return;
    }
    // The earlier mapping is left in place on purpose: MultiIPCBuffer can publish it again from an
    // exclusive hold. m_generation stays behind the record, so each later Refresh tries to open
    // the missing segment again.
    m_current_lost = true;
    // Remembering the generation limits the message to one per loss, though Refresh runs at each
    // lock.
    if (m_reported_lost != current.generation) {
        m_reported_lost = current.generation;
        Report(m_name + ": the current segment " + SegmentName(current.generation) +
               (segment ? " is not of the recorded size" : " is gone") +
               (m_segment ? "; generation " + std::to_string(m_generation) + " stays in use" : std::string()));
    }
}

// Makes the segment for the next generation without naming it in the record. Until CommitSegment
// runs, other processes go on using the current one, so a failure here leaves the buffer as it
// was. With generation 4 recorded, the new name ends in "_5".
std::unique_ptr<SharedMemorySegment> ResizableIPCBuffer::CreateNextSegment(uint64_t new_size) const
{
    if (new_size > std::numeric_limits<uint32_t>::max())
        throw IpcBuffer::ResizeError(ResizeFailure(new_size, "size beyond 32 bits"));
    const std::string name = SegmentName(static_cast<uint64_t>(LoadManagement().generation) + 1);
    std::unique_ptr<SharedMemorySegment> segment;
    try {
        segment = std::make_unique<SharedMemorySegment>(name, 0, static_cast<DWORD>(new_size));
        if (new_size != 0 && !segment->IsNew()) {
            // Left by a writer that ended before making it current (no process
            // maps a generation the record does not name yet): let it go and
            // make it afresh.
            segment->EndKeep();
            segment.reset();
            segment = std::make_unique<SharedMemorySegment>(name, 0, static_cast<DWORD>(new_size));
        }
    } catch (const std::exception& e) {
        // Creation errors become ResizeError, the type that AddRingBlock and AppendRingRecord
        // catch and translate.
        throw IpcBuffer::ResizeError(ResizeFailure(new_size, e.what()));
    }
    // A segment of that name still held elsewhere keeps its own size and
    // bytes: copying into it could run past its end.
    if (new_size != 0 && !segment->IsNew())
        throw IpcBuffer::ResizeError(ResizeFailure(new_size, "segment exists already: " + name));
    return segment;
}

// Makes a filled segment current; the caller holds the exclusive lock and has finished writing the
// contents. The record is stored before the old segment's keep ends, so it does not name a segment
// that has already been given up.
void ResizableIPCBuffer::CommitSegment(std::unique_ptr<SharedMemorySegment> segment, uint32_t new_size)
{
    const uint32_t generation = LoadManagement().generation + 1;
    // From here on the segment outlives this process, however it ends, for as
    // long as the buffer is open anywhere.
    segment->KeepWhile(*m_management);
    StoreManagement({new_size, generation});
    if (m_segment)
        m_segment->EndKeep();
    m_segment = std::move(segment); // releases the old one
    // Matching the stored generation here lets the next Refresh return at its first comparison
    // instead of opening the segment again.
    m_generation = generation;
    m_mapped_size = new_size;
    m_current_lost = false;
}

// Carries over the bytes both sizes have in common. Block offsets are not adjusted, so a caller
// with a block layout uses it only with an unchanged size, as RepublishLostLayout does to copy the
// same bytes into a new generation.
void ResizableIPCBuffer::Resize(uint32_t new_size)
{
    auto segment = CreateNextSegment(new_size);
    if (View() && segment->GetView())
        std::memcpy(segment->GetView(), View(), std::min(new_size, m_mapped_size));
    CommitSegment(std::move(segment), new_size);
}

bool ResizableIPCBuffer::ExclusiveLock(DWORD timeout)
{
    if (!m_lock.ExclusiveLock(timeout))
        return false;
    try {
        Refresh();
    } catch (...) {
        // The caller sees an exception, not a held lock, and would have no reason to call Unlock;
        // the hold is given back first.
        m_lock.ExclusiveUnlock();
        throw;
    }
    return true;
}

// Remaps as ExclusiveLock does, since a reader may also find that a writer has moved the buffer to
// a new segment.
bool ResizableIPCBuffer::SharedLock(DWORD timeout)
{
    if (!m_lock.SharedLock(timeout))
        return false;
    try {
        Refresh();
    } catch (...) {
        m_lock.SharedUnlock();
        throw;
    }
    return true;
}

void ResizableIPCBuffer::Unlock()
{
    // The lock object knows the mode of the hold, so one Unlock serves both; without a hold
    // nothing happens.
    if (m_lock.IsExclusive())
        m_lock.ExclusiveUnlock();
    else if (m_lock.IsShared())
        m_lock.SharedUnlock();
}

// ---------------------------------------------------------------------------
// MultiIPCBuffer

MultiIPCBuffer::MultiIPCBuffer(const std::string& name) : ResizableIPCBuffer(name)
{
    // The first process to get here lays out the buffer while later ones wait, then map what it
    // made. Lock() is the bare lock and does no remapping, hence the explicit Refresh and the
    // unlock on both paths.
    if (!Lock().ExclusiveLock(INFINITE))
        throw std::runtime_error("Could not lock shared memory: " + name);
    try {
        Refresh();
        // A recorded size of 0 means that no segment was ever committed, while a lost one still
        // has its size in the record; the two need different treatment.
        if (ResizableIPCBuffer::GetSize() == 0)
            CommitEmptyLayout();
        else if (CurrentLost())
            RepublishLostLayout();
    } catch (...) {
        Lock().ExclusiveUnlock();
        throw;
    }
    Lock().ExclusiveUnlock();
}

// Commits a header with no blocks. LayoutSound accepts it, as 24 header bytes and no data make up
// the 24 bytes of the segment.
void MultiIPCBuffer::CommitEmptyLayout()
{
    auto segment = CreateNextSegment(kHeaderSize);
    sHeader header{};
    header.time = kNoTime;
    std::memcpy(segment->GetView(), &header, sizeof header);
    CommitSegment(std::move(segment), kHeaderSize);
}

void MultiIPCBuffer::RepublishLostLayout()
{
    // Read before the repair, because committing moves the record on. If generation 7 is gone and
    // this process still maps 5, the bytes of 5 become generation 8.
    const uint32_t lost = ResizableIPCBuffer::GetGeneration();
    // With nothing mapped the view is null, LayoutSound returns false and the buffer starts empty.
    if (IpcBuffer::LayoutSound(View(), MappedSize())) {
        Resize(MappedSize());
        Report(Name() + ": generation " + std::to_string(lost) + " was lost; the layout this process held is " +
               "current again as generation " + std::to_string(ResizableIPCBuffer::GetGeneration()));
    } else {
        CommitEmptyLayout();
        Report(Name() + ": generation " + std::to_string(lost) + " was lost; the buffer starts empty as generation " +
               std::to_string(ResizableIPCBuffer::GetGeneration()));
    }
    m_changed = true;
}

// The other accessors reach the segment through this check, directly or by way of GetDescriptor,
// so an unmapped buffer ends in an exception rather than a null access.
sHeader* MultiIPCBuffer::Header() const
{
    unsigned char* view = View();
    if (!view || MappedSize() < kHeaderSize)
        throw std::runtime_error("IPCBuffer: No data segment");
    return reinterpret_cast<sHeader*>(view);
}

// Adds the repair of a lost segment to the base lock. It belongs to the exclusive hold because it
// commits a new generation, which needs the writer's sole access.
bool MultiIPCBuffer::ExclusiveLock(DWORD timeout)
{
    m_changed = false;
    if (!ResizableIPCBuffer::ExclusiveLock(timeout))
        return false;
    if (CurrentLost()) {
        try {
            RepublishLostLayout();
        } catch (...) {
            // The base Unlock is named so that a failed repair does not raise the change counter.
            ResizableIPCBuffer::Unlock();
            throw;
        }
    }
    return true;
}

// A reader cannot repair a loss; it goes on with the generation it still maps, if there is one.
bool MultiIPCBuffer::SharedLock(DWORD timeout)
{
    return ResizableIPCBuffer::SharedLock(timeout);
}

// A whole exclusive hold adds one to the header's counter here, however many times Touch set
// m_changed. Shared holds add nothing.
void MultiIPCBuffer::Unlock()
{
    // Raised before the lock is let go, with release order, so that a reader
    // that sees the new count without the lock sees the change under it.
    if (Lock().IsExclusive() && m_changed && View() && MappedSize() >= kHeaderSize)
        std::atomic_ref<uint32_t>(Header()->change_counter).fetch_add(1, std::memory_order_release);
    m_changed = false;
    ResizableIPCBuffer::Unlock();
}

// Counts a change to one block. Under a shared hold it does nothing, which lets readers fetch data
// pointers through the same methods without appearing as writers.
void MultiIPCBuffer::Touch(sBlockDescriptor& d)
{
    if (Lock().IsExclusive()) {
        d.change_counter += 1;
        m_changed = true;
    }
}

// Runs before AppendBlock, RemoveBlock and ResizeBlock move data. Their copy lengths come from
// unsigned subtractions of descriptor fields, which would wrap to huge values if a block reached
// past the data area.
void MultiIPCBuffer::CheckLayout() const
{
    if (!IpcBuffer::LayoutSound(View(), MappedSize()))
        throw IpcBuffer::ResizeError("IPCBuffer: Inconsistent block layout");
}

uint32_t MultiIPCBuffer::GetBlockCount() const
{
    return Header()->block_count;
}

// Also the position of the data area, which moves with the number of blocks: 80 bytes with one
// block, 136 with two.
uint32_t MultiIPCBuffer::GetHeaderSize() const
{
    return static_cast<uint32_t>(HeaderBytes(GetBlockCount()));
}

// The index is checked against the block count and against the mapped bytes, since the count
// itself comes from shared memory. The pointer leads into the current segment and is stale after a
// commit.
sBlockDescriptor* MultiIPCBuffer::GetDescriptor(uint32_t i) const
{
    const sHeader* header = Header();
    if (!IpcBuffer::DescriptorInside(MappedSize(), header->block_count, i))
        throw std::out_of_range("IPCBuffer: Invalid block index");
    return reinterpret_cast<sBlockDescriptor*>(View() + HeaderBytes(i));
}

uint32_t MultiIPCBuffer::GetChangeCounter() const
{
    return Header()->change_counter;
}

// Cheap poll for news without the lock: compare the result with a stamp from GetChangeStamp. The
// generation fills the high half and the counter the low half, so generation 3 with counter 5
// gives 0x300000005.
uint64_t MultiIPCBuffer::PeekChangeStamp() const
{
    const uint32_t generation = ResizableIPCBuffer::GetGeneration();
    // A segment this object does not map yet (or no more) is news.
    if (generation == 0 || generation != MappedGeneration() || !View() || MappedSize() < kHeaderSize)
        return kUnknownStamp;
    // The acquire load pairs with the release increment in Unlock.
    const uint32_t counter =
        std::atomic_ref<uint32_t>(reinterpret_cast<sHeader*>(View())->change_counter).load(std::memory_order_acquire);
    return (static_cast<uint64_t>(generation) << 32) | counter;
}

// Uses the mapped generation rather than the recorded one, so that the stamp describes the bytes
// this object really reads.
uint64_t MultiIPCBuffer::GetChangeStamp() const
{
    return (static_cast<uint64_t>(MappedGeneration()) << 32) | GetChangeCounter();
}

uint32_t MultiIPCBuffer::GetBlockId(uint32_t i) const
{
    return GetDescriptor(i)->id;
}

uint32_t MultiIPCBuffer::GetBlockDataSize(uint32_t i) const
{
    return GetDescriptor(i)->data_size;
}

uint32_t MultiIPCBuffer::GetBlockChangeCounter(uint32_t i) const
{
    return GetDescriptor(i)->change_counter;
}

uint32_t MultiIPCBuffer::GetRecordCount(uint32_t i) const
{
    return GetDescriptor(i)->record_count;
}

void MultiIPCBuffer::SetRecordCount(uint32_t i, uint32_t n)
{
    sBlockDescriptor* d = GetDescriptor(i);
    Touch(*d);
    d->record_count = n;
}

uint32_t MultiIPCBuffer::GetRecordSize(uint32_t i) const
{
    return GetDescriptor(i)->record_size;
}

// Only the stride changes: for 1000 data bytes, going from 100 to 200 takes the capacity from 10
// to 5, while the data, record_count and next_write_index stay as they are.
void MultiIPCBuffer::SetRecordSize(uint32_t i, uint32_t n)
{
    sBlockDescriptor* d = GetDescriptor(i);
    Touch(*d);
    d->record_size = n;
}

bool MultiIPCBuffer::IsRingBlock(uint32_t i) const
{
    return (GetDescriptor(i)->flags & IpcBuffer::kRingBlockFlag) != 0;
}

uint32_t MultiIPCBuffer::GetCapacity(uint32_t i) const
{
    return IpcBuffer::Capacity(*GetDescriptor(i));
}

// Writes through the returned pointer cannot be observed, so handing it out under an exclusive
// hold already counts as a change.
unsigned char* MultiIPCBuffer::GetBlockData(uint32_t i)
{
    sBlockDescriptor* d = GetDescriptor(i);
    Touch(*d);
    return View() + GetHeaderSize() + d->data_offset;
}

unsigned char* MultiIPCBuffer::GetRecordPtr(uint32_t i, uint32_t r)
{
    sBlockDescriptor* d = GetDescriptor(i);
    Touch(*d);
    // The product is formed in 64 bits: record 70000 of 70000 bytes each starts at 4900000000,
    // which 32 bits cannot hold.
    return View() + GetHeaderSize() + d->data_offset + static_cast<uint64_t>(r) * d->record_size;
}

bool MultiIPCBuffer::InsideSegment(const void* address, uint64_t length) const
{
    const auto base = reinterpret_cast<uintptr_t>(View());
    const auto at = reinterpret_cast<uintptr_t>(address);
    if (!base || at < base)
        return false;
    const uint64_t offset = at - base;
    // The length is compared with what remains behind the offset, so a huge length cannot wrap
    // around. A zero length exactly at the end counts as inside.
    return offset <= MappedSize() && length <= MappedSize() - offset;
}

sHVLTime* MultiIPCBuffer::GetTime() const
{
    return &Header()->time;
}

sHVLTime* MultiIPCBuffer::GetBlockTime(uint32_t i) const
{
    return &GetDescriptor(i)->time;
}

// The header's time only moves forward here. If the header holds 10 and a block is set from 10
// back to 8, the block shows 8 and the header keeps 10.
void MultiIPCBuffer::SetBlockTime(uint32_t i, const sHVLTime& time)
{
    sBlockDescriptor* d = GetDescriptor(i);
    Touch(*d);
    d->time = time;
    sHeader* header = Header();
    if (CHVLTime(header->time) < CHVLTime(time))
        header->time = time;
}

// Returns the block count when no block has the id, so callers compare the result with
// GetBlockCount. AddBlock does not refuse a repeated id; the lowest index wins.
uint32_t MultiIPCBuffer::FindBlock(uint32_t id) const
{
    const uint32_t count = GetBlockCount();
    for (uint32_t i = 0; i < count; ++i)
        if (GetDescriptor(i)->id == id)
            return i;
    return count;
}

uint32_t MultiIPCBuffer::AddBlock(uint32_t id, uint32_t data_size, uint32_t record_size)
{
    return AppendBlock(id, data_size, record_size, 0);
}

// Adds a block behind the others and returns its index. With one block of 100 bytes the segment
// has 180; appending 40 gives 180 + 56 + 40 = 276. The new descriptor goes to byte 80, the old
// data move from 80 to 136, and the new block has data_offset 100.
uint32_t MultiIPCBuffer::AppendBlock(uint32_t id, uint32_t data_size, uint32_t record_size, uint32_t flags)
{
    CheckLayout();
    const uint32_t count = GetBlockCount();
    const uint64_t header_bytes = HeaderBytes(count);
    const uint64_t total = MappedSize();
    const uint64_t data_bytes = total - header_bytes;
    const uint64_t new_total = total + kDescriptorSize + data_size;

    auto segment = CreateNextSegment(new_total);
    auto* dst = static_cast<unsigned char*>(segment->GetView());
    const unsigned char* src = View();
    std::memcpy(dst, src, header_bytes);

    sBlockDescriptor d{};
    d.id = id;
    d.data_size = data_size;
    d.time = kNoTime;
    // A record size of 0 makes the whole block a single record.
    d.record_size = record_size ? record_size : data_size;
    d.flags = flags;
    d.data_offset = static_cast<uint32_t>(data_bytes);
    std::memcpy(dst + header_bytes, &d, sizeof d);
    // Offsets count from the data area, so the data move as one piece.
    std::memcpy(dst + header_bytes + kDescriptorSize, src + header_bytes, data_bytes);
    auto* header = reinterpret_cast<sHeader*>(dst);
    header->block_count += 1;
    header->change_counter += 1;
    CommitSegment(std::move(segment), static_cast<uint32_t>(new_total));
    m_changed = true;
    return count;
}

uint32_t MultiIPCBuffer::AddRingBlock(uint32_t id, uint32_t data_size, uint32_t record_size)
{
    uint32_t index = 0;
    try {
        index = AppendBlock(id, data_size, record_size, IpcBuffer::kRingBlockFlag);
    } catch (const IpcBuffer::ResizeError& e) {
        // Callers of the ring methods get AddError for a failed growth, including an unsound
        // layout found by CheckLayout.
        throw IpcBuffer::AddError(std::string("Failed to add ring block because resizing of the block failed: ") +
                                  e.what());
    }
    Touch(*GetDescriptor(index)); // setting the ring flag counts as a change
    return index;
}

void MultiIPCBuffer::RemoveBlock(uint32_t i)
{
    // Taken by value, because the commit below replaces the mapping that the descriptor lies in.
    // GetDescriptor also rejects a bad index before anything is built.
    const sBlockDescriptor old = *GetDescriptor(i);
    CheckLayout();
    const uint32_t count = GetBlockCount();
    const uint64_t header_bytes = HeaderBytes(count);
    const uint64_t total = MappedSize();
    const uint64_t data_bytes = total - header_bytes;
    const uint64_t size = old.data_size;
    const uint64_t offset = old.data_offset;
    // For blocks of 100, 40 and 20 bytes the segment has 352; removing the middle one leaves 352 -
    // 56 - 40 = 256.
    const uint64_t new_total = total - kDescriptorSize - size;

    auto segment = CreateNextSegment(new_total);
    auto* dst = static_cast<unsigned char*>(segment->GetView());
    const unsigned char* src = View();
    const uint64_t new_header_bytes = header_bytes - kDescriptorSize;
    // Four copies leave out two gaps, the descriptor and the data of block i: descriptors before
    // it, descriptors after it, data before it, data after it. For the last block the second and
    // fourth have length 0.
    std::memcpy(dst, src, HeaderBytes(i));
    std::memcpy(dst + HeaderBytes(i), src + HeaderBytes(i + 1), kDescriptorSize * (count - 1 - i));
    std::memcpy(dst + new_header_bytes, src + header_bytes, offset);
    std::memcpy(dst + new_header_bytes + offset, src + header_bytes + offset + size, data_bytes - offset - size);
    reinterpret_cast<sHeader*>(dst)->block_count = count - 1;
    // In the new numbering the following blocks start at i, and their data moved down by the
    // removed size: in the example above, offset 140 becomes 100.
    for (uint32_t k = i; k + 1 < count; ++k)
        reinterpret_cast<sBlockDescriptor*>(dst + HeaderBytes(k))->data_offset -= static_cast<uint32_t>(size);
    CommitSegment(std::move(segment), static_cast<uint32_t>(new_total));

    // The blocks that changed index are marked in the new segment, hence after the commit.
    // Removing the last block marks none; the new generation still alters the stamp.
    for (uint32_t k = i; k + 1 < count; ++k)
        Touch(*GetDescriptor(k));
}

// Changes the data size of one block and shifts the blocks behind it. An equal size returns at
// once, whatever keep_record_size says.
void MultiIPCBuffer::ResizeBlock(uint32_t i, uint32_t new_data_size, bool keep_record_size)
{
    const sBlockDescriptor old = *GetDescriptor(i);
    if (new_data_size == old.data_size)
        return;
    CheckLayout();
    const uint32_t count = GetBlockCount();
    const uint64_t header_bytes = HeaderBytes(count);
    const uint64_t total = MappedSize();
    const uint64_t data_bytes = total - header_bytes;
    const uint64_t offset = old.data_offset;
    const uint64_t new_total = total - old.data_size + new_data_size;
    const uint32_t old_capacity = IpcBuffer::Capacity(old);
    const bool ring = (old.flags & IpcBuffer::kRingBlockFlag) != 0;

    uint32_t new_record_size;
    // A ring keeps its number of records and scales their size: 10 records in 1000 bytes, resized
    // to 1550, become 155 bytes each. A plain block with keep_record_size holds its record size
    // and gains room instead, 15 records of 100. Fewer bytes than records gives size 0 and so
    // capacity 0.
    if (ring || !keep_record_size)
        new_record_size = old_capacity ? new_data_size / old_capacity : new_data_size;
    else
        new_record_size = std::min(old.record_size, new_data_size);
    const uint32_t new_capacity = new_record_size ? new_data_size / new_record_size : 0;

    auto segment = CreateNextSegment(new_total);
    auto* dst = static_cast<unsigned char*>(segment->GetView());
    const unsigned char* src = View();
    std::memcpy(dst, src, header_bytes);
    std::memcpy(dst + header_bytes, src + header_bytes, offset);
    std::memcpy(dst + header_bytes + offset + new_data_size, src + header_bytes + offset + old.data_size,
                data_bytes - offset - old.data_size);
    // The block's own data start as zero; the records keep their heads.
    uint32_t copied = 0;
    if (old.record_size != 0 && old.record_count != 0) {
        // Slots are kept by position, filled or not. The new capacity can exceed the old one
        // through rounding: 25 bytes for 10 records give size 2 and capacity 12, but only 10 slots
        // have a source.
        const uint32_t keep = std::min(old_capacity, new_capacity);
        const uint32_t bytes = std::min(new_record_size, old.record_size);
        for (uint32_t r = 0; r < keep; ++r, ++copied)
            std::memcpy(dst + header_bytes + offset + static_cast<uint64_t>(r) * new_record_size,
                        src + header_bytes + offset + static_cast<uint64_t>(r) * old.record_size, bytes);
    }
    auto* d = reinterpret_cast<sBlockDescriptor*>(dst + HeaderBytes(i));
    d->data_size = new_data_size;
    d->record_size = new_record_size;
    // A shrunk block holds no more records than it has room for, and a ring
    // writes inside it next.
    d->record_count = std::min(d->record_count, new_capacity);
    if (d->next_write_index >= new_capacity)
        d->next_write_index = 0;
    // Shrinking from 100 to 60 adds 4294967256, which takes 40 off the offset.
    for (uint32_t k = i + 1; k < count; ++k) // modulo 2^32, as the offsets are
        reinterpret_cast<sBlockDescriptor*>(dst + HeaderBytes(k))->data_offset += new_data_size - old.data_size;
    CommitSegment(std::move(segment), static_cast<uint32_t>(new_total));

    // The block's counter rises by one for the resize and one more for each slot copied: 11 after
    // copying 10 slots.
    for (uint32_t r = 0; r <= copied; ++r)
        Touch(*GetDescriptor(i));
    for (uint32_t k = i + 1; k < count; ++k)
        Touch(*GetDescriptor(k));
}

void MultiIPCBuffer::AppendRingRecord(uint32_t i, const void* data, uint32_t size)
{
    AppendRingRecord(i, data, size, nullptr, 0);
}

void MultiIPCBuffer::AppendRingRecord(uint32_t i, const void* data1, uint32_t size1, const void* data2,
                                      uint32_t size2)
{
    // The two pieces are stored back to back as one record. Without a first piece the call does
    // nothing, even if there is a second.
    if (!data1 || size1 == 0)
        return;
    if (!data2)
        size2 = 0;
    const sBlockDescriptor* d = GetDescriptor(i);
    uint32_t capacity = IpcBuffer::Capacity(*d);
    if (capacity == 0)
        return; // a block without room for one record takes none
    // Two 32-bit sizes can add up to more than 32 bits.
    const uint64_t need = static_cast<uint64_t>(size1) + size2;
    if (need > d->record_size) {
        try {
            // A tenth is added so that a slightly longer record later fits without another resize.
            // For 100 bytes in a ring of 10 slots of 80, the block grows to (100 + 10) * 10 = 1100
            // bytes and the slots to 110.
            const uint64_t grown = (need + need / 10) * capacity;
            if (grown > std::numeric_limits<uint32_t>::max())
                throw IpcBuffer::ResizeError(ResizeFailure(grown, "size beyond 32 bits"));
            ResizeBlock(i, static_cast<uint32_t>(grown), true);
        } catch (const IpcBuffer::ResizeError& e) {
            throw IpcBuffer::AddError(
                std::string("Failed to add ring record because resizing of the block failed: ") + e.what());
        }
        // The resize committed a new segment, so the descriptor must be fetched again; the old
        // pointer leads into the released one.
        d = GetDescriptor(i);
        capacity = IpcBuffer::Capacity(*d);
        if (capacity == 0)
            return;
    }
    uint32_t next = d->next_write_index;
    // The index comes from shared memory and can lie past the end after the record size was
    // changed; writing then restarts at slot 0.
    if (next >= capacity)
        next = 0;
    unsigned char* record = GetRecordPtr(i, next);
    // Bytes behind a record shorter than its slot keep their former contents, and the length is
    // not stored.
    std::memcpy(record, data1, size1);
    if (size2)
        std::memcpy(record + size1, data2, size2);
    sBlockDescriptor* w = GetDescriptor(i);
    // With capacity 3 the index runs 1, 2, 0 while the count rises to 3 and stays there; from then
    // on each append replaces the oldest record.
    w->next_write_index = next + 1 == capacity ? 0 : next + 1;
    if (w->record_count < capacity)
        w->record_count += 1;
}

// The newest record sits just before the next write position. An empty ring answers with its
// capacity, an index no record has.
uint32_t MultiIPCBuffer::GetNewestRingIndex(uint32_t i) const
{
    const sBlockDescriptor* d = GetDescriptor(i);
    if (d->record_count == 0)
        return IpcBuffer::Capacity(*d);
    if (d->next_write_index != 0)
        return d->next_write_index - 1;
    // A next index of 0 means the last append wrapped: with three records in three slots the
    // newest is 2.
    return d->record_count - 1;
}

// Sets the write position so that r counts as the newest record; record_count is left alone. With
// capacity 3, r = 1 gives next index 2, while 2 and 3 both give 0. The capacity itself is
// accepted, so the answer of GetNewestRingIndex for an empty ring can be passed back.
void MultiIPCBuffer::SetNewestRingIndex(uint32_t i, uint32_t r)
{
    sBlockDescriptor* d = GetDescriptor(i);
    const uint32_t capacity = IpcBuffer::Capacity(*d);
    if (r > capacity)
        throw std::out_of_range("IPCBuffer: Invalid record index");
    Touch(*d);
    d->next_write_index = static_cast<uint64_t>(r) + 1 >= capacity ? 0 : r + 1;
}

} // namespace Hvl
