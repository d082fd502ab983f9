/*
 * Passes a serialised session from writer to reader through one block of a shared buffer.
 * StoreSession serialises into private memory first; WriteStream then copies the bytes into the
 * block under the buffer's lock and stamps the block with the time. LoadSession compares that
 * stamp with the last one it took, copies the block under the lock and parses the copy after
 * releasing it. Both directions open the buffer on first use, LoadSession as reader and the store
 * methods as writer.
 */
#include "corelink/SessionBuffer.h"

#include "corelink/IpcBuffer.h"
#include "corelink/Session.h"
#include "foundation/ByteArrayFile.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "platform/mfc/Archive.h"

#include <cstring>
#include <exception>
#include <vector>

namespace {

constexpr uint32_t kSessionBlock = 0; // block 1 in record access

// Releases the buffer's lock on every way out, also when a resize throws.
class LockHold {
public:
    explicit LockHold(CIpcBuffer& buffer) : m_buffer(buffer), m_locked(buffer.Lock()) {}
    ~LockHold()
    {
        if (m_locked)
            m_buffer.Unlock();
    }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;
    bool Locked() const { return m_locked; }
    // Clears the flag as well, so that the destructor does not unlock a second time.
    void Release()
    {
        if (m_locked)
            m_buffer.Unlock();
        m_locked = false;
    }

private:
    CIpcBuffer& m_buffer;
    bool m_locked;
};

} // namespace

CSessionBuffer::CSessionBuffer() = default;
CSessionBuffer::~CSessionBuffer() = default;

void CSessionBuffer::Open(bool reader)
{
    m_buffer.reset();
    // Forgets the last stamp, so that a reopened reader loads the session it finds even if it has
    // loaded it before.
    m_lastRead = SYSTEMTIME{};
    try {
        m_buffer = std::make_unique<CIpcBuffer>(kBufferName, reader ? 0 : 1);
    } catch (const std::exception&) {
        m_buffer.reset();
        return;
    }
    if (reader)
        return;
    LockHold hold(*m_buffer);
    if (!hold.Locked())
        return;
    // One session block only: a writer that opens again reuses the block that
    // is there instead of appending another one.
    if (m_buffer->Buffer().GetBlockCount() == 0)
        m_buffer->Buffer().AddBlock(0, kBlockSize, kBlockSize);
}

bool CSessionBuffer::LoadSession(CSession& session, bool* changed)
{
    if (!m_buffer)
        Open(true);
    if (!m_buffer)
        return false;
    LockHold hold(*m_buffer);
    if (!hold.Locked())
        return false;
    if (changed)
        *changed = false;

    SYSTEMTIME time{};
    m_buffer->GetBlockTime(kSessionBlock + 1, time);
    // Tests for a difference, not for a later time: a stamp that went back from 10:00 to 09:59
    // also counts as new.
    if (std::memcmp(&time, &m_lastRead, sizeof time) == 0)
        return true;

    // The whole block (its data size, not the used records) holds the stream.
    Hvl::MultiIPCBuffer& buffer = m_buffer->Buffer();
    const uint32_t size = buffer.GetBlockDataSize(kSessionBlock);
    const unsigned char* data = buffer.GetBlockData(kSessionBlock);
    // Returning here leaves m_lastRead alone, so the next call tries the same block again.
    if (size && !buffer.InsideSegment(data, size))
        return false;
    CByteArray stream;
    stream.SetSize(static_cast<INT_PTR>(size));
    if (size)
        std::memcpy(stream.GetData(), data, size);
    hold.Release();
    m_lastRead = time; // the same stream is not parsed again, loadable or not

    bool loaded = false;
    {
        CByteArrayFile file(4096);
        file.Attach(&stream, FALSE);
        CArchive ar(&file, CArchive::load, 4096);
        session.SetSerializeMask(CSession::eMaskAll);
        loaded = session.LoadFrom(ar);
        ar.Close();
        file.Detach();
    }
    // Reported once per stamp: the next call finds the stamp unchanged and returns true with
    // *changed false.
    if (!loaded)
        return false;
    if (changed)
        *changed = true;
    return true;
}

bool CSessionBuffer::StoreSession(CSession& session)
{
    if (!m_buffer)
        Open(false);
    if (!m_buffer)
        return false;
    std::vector<uint8_t> stream;
    {
        ByteVectorFile file(&stream, 4096);
        CArchive ar(&file, CArchive::store, 4096);
        session.SetSerializeMask(CSession::eMaskAll);
        session.Serialize(ar);
        // Close flushes what the archive still holds, so it must come before Detach and before the
        // vector's size is read.
        ar.Close();
        file.Detach();
    }
    return WriteStream(stream.data(), static_cast<DWORD>(stream.size()), false);
}

bool CSessionBuffer::StoreSessionBytes(const CByteArray& stream)
{
    if (!m_buffer)
        Open(false);
    if (!m_buffer)
        return false;
    return WriteStream(stream.GetData(), static_cast<DWORD>(stream.GetSize()), true);
}

// A stream of 3000 bytes leaves a 51200-byte block at its size, with old bytes behind the new
// ones; one of 60000 makes it grow. Each early return comes before the stamp is set, so a refused
// write does not look like a new session to the reader.
bool CSessionBuffer::WriteStream(const BYTE* data, DWORD size, bool stampNow)
{
    LockHold hold(*m_buffer);
    if (!hold.Locked())
        return false;
    Hvl::MultiIPCBuffer& buffer = m_buffer->Buffer();
    if (buffer.GetBlockCount() == 0)
        return false;
    // Compared with the block's data size, the size the reader copies; the
    // single record grows with the block.
    if (buffer.GetBlockDataSize(kSessionBlock) < size)
        buffer.ResizeBlock(kSessionBlock, size, false);
    unsigned char* target = buffer.GetBlockData(kSessionBlock);
    if (size) {
        if (!data || !buffer.InsideSegment(target, size))
            return false;
        std::memcpy(target, data, size);
    }
    if (stampNow)
        m_buffer->SetBlockTimeNow(kSessionBlock + 1);
    else
        m_buffer->SetBlockTime(kSessionBlock + 1, HVLTimeToSystemTime(CHVLTime::NowUtc()));
    buffer.SetRecordCount(kSessionBlock, 1);
    return true;
}
