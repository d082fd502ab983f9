/*
 * Wraps a shared-memory buffer of blocks and records, turning numbers that start at 1 into the
 * indexes the underlying buffer uses. Callers lock, copy records or whole blocks, then unlock; the
 * copy methods do not take the lock themselves. Each copy is first limited to the sizes on both
 * sides or refused, then the range is checked against the segment before any byte moves. The mode
 * given at construction decides whether Lock is exclusive or shared.
 */
#include "corelink/IpcBuffer.h"

#include "foundation/TimeUtils.h"

#include <algorithm>
#include <cstring>

namespace {

// Block and record numbers count from 1; 0 and negative numbers become
// indexes the buffer rejects.
uint32_t Index(int number)
{
    // Block 1 becomes index 0, while 0 becomes 4294967295.
    return static_cast<uint32_t>(number - 1);
}

constexpr uint32_t kWholeBlockId = 85; // its used size is its whole data size

} // namespace

// Members are initialised in the order of their declaration, so m_name is ready when m_buffer is
// built from it.
CIpcBuffer::CIpcBuffer(LPCSTR name, int mode)
    : m_writer(mode == 1), m_name(name), m_buffer(std::make_unique<Hvl::MultiIPCBuffer>(m_name.str()))
{
}

CIpcBuffer::~CIpcBuffer() = default;

bool CIpcBuffer::Lock()
{
    // A writer may lock a buffer without blocks, since it has to be able to add the first ones.
    if (m_writer)
        return m_buffer->ExclusiveLock(INFINITE);
    if (!m_buffer->SharedLock(INFINITE))
        return false;
    if (m_buffer->GetBlockCount() == 0) {
        // The lock is given back here, so a caller that gets false must not call Unlock.
        m_buffer->Unlock(); // its creator has not filled it yet
        return false;
    }
    return true;
}

void CIpcBuffer::Unlock()
{
    m_buffer->Unlock();
}

bool CIpcBuffer::IsLocked() const
{
    return m_buffer->IsLocked();
}

bool CIpcBuffer::HasBlocks()
{
    // With the lock already held through this object, the count is read directly and the lock
    // stays with the caller. Otherwise it is taken and released here.
    if (m_buffer->IsLocked())
        return m_buffer->GetBlockCount() > 0;
    if (!Lock())
        return false;
    const bool has = m_buffer->GetBlockCount() > 0;
    m_buffer->Unlock();
    return has;
}

bool CIpcBuffer::BufferHasBlocks(LPCSTR name)
{
    Hvl::MultiIPCBuffer buffer(name ? name : "");
    // Waits at most 1000 ms. False can therefore also mean that the lock was not obtained, not
    // only that there are no blocks.
    if (!buffer.SharedLock(1000))
        return false;
    const bool has = buffer.GetBlockCount() > 0;
    buffer.Unlock();
    return has;
}

int CIpcBuffer::ReadRecord(int b, int r, void* destination, size_t destination_size)
{
    const uint32_t i = Index(b);
    // With 40-byte records and a 28-byte destination, 28 bytes are copied. With 20-byte records,
    // the last 8 bytes of that destination keep their content.
    const size_t n = std::min<size_t>(m_buffer->GetRecordSize(i), destination_size);
    const unsigned char* record = m_buffer->GetRecordPtr(i, Index(r));
    if (!destination || !m_buffer->InsideSegment(record, n))
        return 0;
    std::memcpy(destination, record, n);
    return 1;
}

int CIpcBuffer::WriteRecord(int b, int r, const void* source, size_t source_size)
{
    const uint32_t i = Index(b);
    // A source shorter than the record leaves the record's remaining bytes as they were.
    const size_t n = std::min<size_t>(m_buffer->GetRecordSize(i), source_size);
    unsigned char* record = m_buffer->GetRecordPtr(i, Index(r));
    if (!source || !m_buffer->InsideSegment(record, n))
        return 0;
    std::memcpy(record, source, n);
    return 1;
}

// Grows the block when the new record is larger than its record size; a smaller one leaves the
// record size alone and replaces only the first size bytes.
void CIpcBuffer::WriteRecordResize(int b, int r, const void* source, DWORD size)
{
    const uint32_t i = Index(b);
    const uint32_t record_size = m_buffer->GetRecordSize(i);
    if (size > record_size) {
        const uint64_t capacity = m_buffer->GetCapacity(i);
        // Room for the same number of records at the new size: 100 records at 28 bytes need 2800.
        // The product is formed in 64 bits, because 70000 times 70000 would wrap in 32 and pass
        // the check below.
        const uint64_t new_size = capacity * size;
        if (new_size > 0xFFFFFFFFu)
            throw Hvl::IpcBuffer::ResizeError("Failed to create shared memory with size " +
                                              std::to_string(new_size) + ": size beyond 32 bits");
        m_buffer->ResizeBlock(i, static_cast<uint32_t>(new_size), false);
        m_buffer->SetRecordSize(i, size);
    }
    // Fetched only after the resize, since the record's place depends on the record size and a
    // resize may move the data.
    unsigned char* record = m_buffer->GetRecordPtr(i, Index(r));
    if (source && m_buffer->InsideSegment(record, size))
        std::memcpy(record, source, size);
}

int CIpcBuffer::ReadBlock(int b, void* destination, size_t destination_size)
{
    // Limited to the used bytes, which count as 0 without the lock; the call then returns 1 with
    // nothing copied.
    const size_t n = std::min<size_t>(GetBlockDataSize(b), destination_size);
    if (n == 0)
        return 1;
    const unsigned char* data = m_buffer->GetBlockData(Index(b));
    if (!destination || !m_buffer->InsideSegment(data, n))
        return 0;
    std::memcpy(destination, data, n);
    return 1;
}

int CIpcBuffer::WriteBlock(int b, const void* source, DWORD size)
{
    const uint32_t i = Index(b);
    // The limit is the block's full data size, not its used part as in ReadBlock. A longer source
    // is cut off.
    const size_t n = std::min(size, m_buffer->GetBlockDataSize(i));
    unsigned char* data = m_buffer->GetBlockData(i);
    if (n == 0)
        return 1;
    if (!source || !m_buffer->InsideSegment(data, n))
        return 0;
    std::memcpy(data, source, n);
    return 1;
}

int CIpcBuffer::WriteAtOffset(int b, DWORD offset, const void* source, DWORD size)
{
    const uint32_t i = Index(b);
    const uint64_t data_size = m_buffer->GetBlockDataSize(i);
    // Refuses the whole write instead of cutting it. The sum needs 64 bits: 0xFFFFFFF0 + 0x20
    // would wrap to 0x10 in 32 and look valid.
    if (static_cast<uint64_t>(offset) + size > data_size)
        return 0; // would spill into the next block or past the buffer
    unsigned char* at = m_buffer->GetBlockData(i) + offset;
    if (size == 0)
        return 1;
    if (!source || !m_buffer->InsideSegment(at, size))
        return 0;
    std::memcpy(at, source, size);
    return 1;
}

DWORD CIpcBuffer::GetBlockDataSize(int b)
{
    if (!m_buffer->IsLocked())
        return 0;
    const uint32_t i = Index(b);
    const uint32_t data_size = m_buffer->GetBlockDataSize(i);
    if (m_buffer->GetBlockId(i) == kWholeBlockId)
        return data_size;
    // Three records of 40 bytes give 120, even in a block of 4000; the cap holds when count times
    // size exceeds the data.
    const uint64_t used = static_cast<uint64_t>(m_buffer->GetRecordCount(i)) * m_buffer->GetRecordSize(i);
    return static_cast<DWORD>(std::min<uint64_t>(used, data_size));
}

// Returns 0 when there is no record. In a plain block the last number equals the count; in a ring
// it is the position of the newest record, which can lie before older ones.
int CIpcBuffer::GetLastRecordNumber(int b)
{
    const uint32_t i = Index(b);
    const uint32_t count = m_buffer->GetRecordCount(i);
    if (count == 0)
        return 0;
    if (!m_buffer->IsRingBlock(i))
        return static_cast<int>(count);
    const uint32_t newest = m_buffer->GetNewestRingIndex(i);
    // A newest index equal to the capacity lies one past the last slot and stands for no newest
    // record.
    if (newest == m_buffer->GetCapacity(i))
        return 0;
    return static_cast<int>(newest + 1);
}

int CIpcBuffer::SetLastRecordNumber(int b, int r)
{
    const uint32_t i = Index(b);
    // Only a ring keeps a newest position; for other blocks nothing changes and 0 is returned.
    if (!m_buffer->IsRingBlock(i))
        return 0;
    m_buffer->SetNewestRingIndex(i, Index(r));
    return 1;
}

int CIpcBuffer::AddBlocks(int n, const DWORD* ids, const DWORD* data_sizes, const DWORD* record_sizes)
{
    for (int k = 0; k < n; ++k)
        m_buffer->AddBlock(ids[k], data_sizes[k], record_sizes[k]);
    // The total number of blocks in the buffer, including those that were there before the call.
    return static_cast<int>(m_buffer->GetBlockCount());
}

int CIpcBuffer::RemoveBlocksFrom(int b)
{
    if (b < 1)
        m_buffer->RemoveBlock(Index(b)); // rejected as an invalid block
    // Removes from the end, so the blocks still to go keep their numbers: with 5 blocks and b = 3,
    // indexes 4, 3 and 2 go and two blocks stay. The loop relies on b being at least 1, as with 0
    // its condition would hold even without blocks.
    while (m_buffer->GetBlockCount() >= static_cast<uint32_t>(b))
        m_buffer->RemoveBlock(m_buffer->GetBlockCount() - 1);
    return 1;
}

// Zeroes the data but removes no block. The returned count includes blocks that were skipped as
// empty or outside the segment.
int CIpcBuffer::ClearAll()
{
    const uint32_t count = m_buffer->GetBlockCount();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = m_buffer->GetBlockDataSize(i);
        unsigned char* data = m_buffer->GetBlockData(i);
        if (size && m_buffer->InsideSegment(data, size))
            std::memset(data, 0, size);
    }
    return static_cast<int>(count);
}

int CIpcBuffer::CopyBytes(void* destination, const void* source, size_t size)
{
    // With size 0 the pointers are not used, so they may be null.
    if (size)
        std::memcpy(destination, source, size);
    return 1;
}

int CIpcBuffer::GetTime(SYSTEMTIME& time)
{
    time = HVLTimeToSystemTime(CHVLTime(*m_buffer->GetTime()));
    return 1;
}

CHVLTime CIpcBuffer::GetTime(CHVLTime& time)
{
    // The time is both stored in the argument and returned.
    time = *m_buffer->GetTime();
    return time;
}

CHVLTime CIpcBuffer::GetBlockTime(int b, CHVLTime& time)
{
    time = *m_buffer->GetBlockTime(Index(b));
    return time;
}

int CIpcBuffer::GetBlockTime(int b, SYSTEMTIME& time)
{
    time = HVLTimeToSystemTime(CHVLTime(*m_buffer->GetBlockTime(Index(b))));
    return 1;
}

int CIpcBuffer::SetBlockTime(int b, const SYSTEMTIME& time)
{
    m_buffer->SetBlockTime(Index(b), SystemTimeToHVLTime(time));
    return 1;
}

// Stamps the block with the current UTC time, first packed into the record form that the buffer
// stores.
int CIpcBuffer::SetBlockTimeNow(int b)
{
    sHVLTime record;
    CHVLTime::NowUtc().GetRecord(record);
    m_buffer->SetBlockTime(Index(b), record);
    return 1;
}
