/*
 * Passes commands from a queue in one process to a reader in another, through shared memory that
 * holds one command at a time. The writer calls Open, queues commands and then calls SendNext
 * repeatedly; the reader calls OpenReader and then ReadCommand. The event tells whether the slot
 * is taken: SendNext writes only while it is reset and signals it afterwards, and ReadCommand
 * resets it under the buffer lock. The time stamp tells the reader whether a command is new, so
 * WriteToBuffer keeps the stamps rising.
 */
#include "corelink/RemoteCmd.h"

#include "foundation/TimeUtils.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>

namespace {

// Blocks of the command buffer, by number.
constexpr int kCodeBlock = 1;
constexpr int kNameBlock = 2;
constexpr int kPayloadBlock = 3;
constexpr int kValueBlock = 4;
constexpr int kBlockCount = 4;

constexpr DWORD kBlockIds[kBlockCount] = {1, 4, 34, 36};
// In block order: the code, a name of 13 characters with its terminator, the payload and the
// value.
constexpr DWORD kBlockSizes[kBlockCount] = {4, 14, CRemoteCmd::kPayloadSize, 4};

// FILETIME counts in units of 100 ns.
constexpr uint64_t kTicksPerMillisecond = 10000;

CString Cut(const CString& name)
{
    return name.Left(CRemoteCmd::kMaxNameLength);
}

// Fields that form no valid date give 0. WriteToBuffer sees that as older than the last stamp and
// replaces it once a valid stamp has gone out.
uint64_t Ticks(const SYSTEMTIME& time)
{
    FILETIME file{};
    if (!SystemTimeToFileTime(&time, &file))
        return 0;
    return (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
}

SYSTEMTIME FromTicks(uint64_t ticks)
{
    FILETIME file{};
    file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME time{};
    FileTimeToSystemTime(&file, &time);
    return time;
}

// Releases the buffer lock however the copy ends; buffer exceptions pass.
class BufferHold {
public:
    // Does not take the lock itself. Create it only after Lock() has returned true, or the
    // destructor would release a lock that was not obtained.
    explicit BufferHold(CIpcBuffer& buffer) : m_buffer(buffer) {}
    ~BufferHold() { m_buffer.Unlock(); }
    BufferHold(const BufferHold&) = delete;
    BufferHold& operator=(const BufferHold&) = delete;

private:
    CIpcBuffer& m_buffer;
};

} // namespace

CRemoteCmd::CRemoteCmd()
{
    SetNames("REMOTE_CMDBUF", "REMOTE_EVENT");
}

CRemoteCmd::CRemoteCmd(LPCSTR prefix)
{
    // Six characters and "_CMDBUF" make exactly 13, so the cut in SetNames leaves the suffix
    // whole: "SURVEY1" gives "SURVEY_CMDBUF".
    const CString stem = CString(prefix).Left(6);
    SetNames(stem + "_CMDBUF", stem + "_EVENT");
}

CRemoteCmd::CRemoteCmd(int number)
{
    SetNumberedNames(number);
}

CRemoteCmd::~CRemoteCmd()
{
    Close();
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.RemoveAll();
}

void CRemoteCmd::SetNames(const CString& buffer, const CString& event)
{
    m_bufferName = Cut(buffer);
    m_eventName = Cut(event);
}

void CRemoteCmd::SetNumberedNames(int number)
{
    CString buffer;
    CString event;
    // The suffix leaves room for five digits. 123456 is cut to "123456_RCMDBU", and the same on
    // both sides, since writer and reader build their names here.
    buffer.Format("%d_RCMDBUF", number);
    event.Format("%d_REVT", number);
    SetNames(buffer, event);
}

// The queue and the last stamps survive, so commands queued before a reopen still go out and their
// stamps go on rising.
void CRemoteCmd::Close()
{
    delete m_buffer;
    m_buffer = nullptr;
    delete m_event;
    m_event = nullptr;
    m_state = STATE_CLOSED;
}

bool CRemoteCmd::Open()
{
    Close();
    m_event = new CIpcEvent(m_eventName);
    m_buffer = new CIpcBuffer(m_bufferName, 1);
    // On failure the state stays closed, so queueing and SendNext refuse to work.
    if (!m_buffer->Lock())
        return false;
    BufferHold hold(*m_buffer);
    // Only a buffer without blocks is laid out; one that is already in use keeps its contents.
    if (m_buffer->Buffer().GetBlockCount() == 0) {
        m_buffer->AddBlocks(kBlockCount, kBlockIds, kBlockSizes, kBlockSizes);
        char name[14] = {};
        std::memcpy(name, m_bufferName.GetString(), std::min<size_t>(m_bufferName.GetLength(), sizeof name - 1));
        m_buffer->WriteRecord(kNameBlock, 1, name);
        // Buffer() counts blocks from 0 while WriteRecord counts them from 1, hence the -1 here
        // and in WriteToBuffer.
        m_buffer->Buffer().SetRecordCount(kNameBlock - 1, 1);
    }
    m_state = STATE_WRITING;
    return m_state == STATE_WRITING;
}

bool CRemoteCmd::OpenNumbered(int number)
{
    SetNumberedNames(number);
    return Open();
}

bool CRemoteCmd::QueueCommand(DWORD code, const SYSTEMTIME& time, const void* payload, size_t payloadSize)
{
    if (m_state != STATE_WRITING)
        return false;
    sCmdData command{};
    command.time = time;
    command.nCode = code;
    // The payload is copied, so the caller may release it after the call. It must have payloadSize
    // readable bytes, up to 464; with the default size that means all 464. The rest of the command
    // stays zero.
    if (payload)
        std::memcpy(command.payload, payload, std::min<size_t>(payloadSize, kPayloadSize));
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.Add(command);
    return true;
}

bool CRemoteCmd::QueueCommandValue(DWORD code, const SYSTEMTIME& time, DWORD value)
{
    if (m_state != STATE_WRITING)
        return false;
    sCmdData command{};
    command.time = time;
    command.nCode = code;
    command.nValue = value;
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.Add(command);
    return true;
}

INT_PTR CRemoteCmd::GetQueueSize()
{
    CSingleLock lock(&m_queueLock, TRUE);
    return m_queue.GetSize();
}

bool CRemoteCmd::EventSignalled() const
{
    // The zero timeout makes this a poll that does not block. The event is manual-reset, so
    // looking at it does not clear the signal.
    return m_event && WaitForSingleObject(m_event->GetHandle(), 0) == WAIT_OBJECT_0;
}

bool CRemoteCmd::SendNext()
{
    if (m_state != STATE_WRITING)
        return false;
    if (GetQueueSize() == 0)
        return true;
    if (!m_event)
        return false;
    if (EventSignalled())
        return false; // the core has not taken the last command yet
    // Without a buffer the command must stay queued, so look before taking it.
    if (!m_buffer)
        return false;

    sCmdData command{};
    {
        // The queue lock covers only the removal, so other threads can go on queueing during the
        // buffer write. The queue is checked again because ClearQueue may have emptied it since
        // the first look.
        CSingleLock lock(&m_queueLock, TRUE);
        if (m_queue.IsEmpty())
            return true;
        command = m_queue[0];
        m_queue.RemoveAt(0);
    }
    // The write comes before the signal, so a reader woken by the event finds the whole command. A
    // false return leaves the stamp untouched, and the command goes back to the front so that the
    // order holds.
    if (!WriteToBuffer(command)) {
        CSingleLock lock(&m_queueLock, TRUE);
        m_queue.InsertAt(0, command);
        return false;
    }
    ::SetEvent(m_event->GetHandle());
    // Offers the rest of the time slice to other threads that are ready to run.
    Sleep(0);
    return true;
}

bool CRemoteCmd::IsReadyToSend()
{
    return m_state == STATE_WRITING && m_event && !EventSignalled();
}

bool CRemoteCmd::WriteCommandNow(const sCmdData& command)
{
    // WriteToBuffer may move the time stamp, so it works on a copy and the caller's command stays
    // as it was.
    sCmdData copy = command;
    return WriteToBuffer(copy);
}

bool CRemoteCmd::WriteCommandNow(DWORD code, const SYSTEMTIME& time, const void* payload, DWORD value,
                                 size_t payloadSize)
{
    sCmdData command{};
    command.time = time;
    command.nCode = code;
    command.nValue = value;
    if (payload)
        std::memcpy(command.payload, payload, std::min<size_t>(payloadSize, kPayloadSize));
    return WriteToBuffer(command);
}

bool CRemoteCmd::WriteToBuffer(sCmdData& command)
{
    if (!m_buffer)
        return false;
    if (!m_buffer->Lock())
        return false;
    BufferHold hold(*m_buffer);
    Hvl::MultiIPCBuffer& buffer = m_buffer->Buffer();
    if (buffer.GetBlockCount() < static_cast<uint32_t>(kBlockCount))
        return false; // not laid out as a command buffer

    // Keeps stamps at least 1 ms apart. After one at 10:00:00.500, a command stamped .500 or .200
    // goes out as .501, while one stamped .501 passes unchanged.
    const uint64_t stamp = Ticks(command.time);
    if (m_lastSent != 0 && stamp < m_lastSent + kTicksPerMillisecond)
        command.time = FromTicks(m_lastSent + kTicksPerMillisecond);
    const uint64_t sent = Ticks(command.time);
    if (sent != 0)
        m_lastSent = sent;

    // All three blocks get the same stamp; ReadCommand takes the time from the code block alone.
    m_buffer->WriteRecord(kCodeBlock, 1, command.nCode);
    m_buffer->SetBlockTime(kCodeBlock, command.time);
    buffer.SetRecordCount(kCodeBlock - 1, 1);
    m_buffer->WriteRecord(kValueBlock, 1, command.nValue);
    m_buffer->SetBlockTime(kValueBlock, command.time);
    buffer.SetRecordCount(kValueBlock - 1, 1);
    m_buffer->WriteRecord(kPayloadBlock, 1, command.payload);
    m_buffer->SetBlockTime(kPayloadBlock, command.time);
    buffer.SetRecordCount(kPayloadBlock - 1, 1);
    return true;
}

void CRemoteCmd::ClearQueue()
{
    // Without this, a command that nobody took would keep the event signalled and hold back later
    // ones.
    if (m_event)
        ::ResetEvent(m_event->GetHandle());
    CSingleLock lock(&m_queueLock, TRUE);
    m_queue.RemoveAll();
}

bool CRemoteCmd::OpenReader()
{
    Close();
    m_buffer = new CIpcBuffer(m_bufferName, 0);
    m_event = new CIpcEvent(m_eventName);
    // The reader never lays out blocks. Until a writer has done so, everything is closed again and
    // the caller can retry.
    if (m_buffer->HasBlocks()) {
        m_state = STATE_READING;
        return true;
    }
    Close();
    return false;
}

bool CRemoteCmd::OpenReaderNumbered(int number)
{
    SetNumberedNames(number);
    return OpenReader();
}

bool CRemoteCmd::ReadCommand(sCmdData* command)
{
    if (m_state != STATE_READING || !m_buffer || !command)
        return false;
    // From here on, each false return leaves a zeroed command.
    std::memset(command, 0, sizeof *command);
    if (!m_buffer->Lock())
        return false; // no blocks yet

    CHVLTime time;
    DWORD code = 0;
    DWORD value = 0;
    BYTE payload[kPayloadSize] = {};
    {
        BufferHold hold(*m_buffer);
        if (m_buffer->Buffer().GetBlockCount() < static_cast<uint32_t>(kBlockCount))
            return false; // not laid out as a command buffer
        m_buffer->GetBlockTime(kCodeBlock, time);
        m_buffer->ReadRecord(kCodeBlock, 1, code);
        m_buffer->ReadRecord(kPayloadBlock, 1, payload);
        m_buffer->ReadRecord(kValueBlock, 1, value);
        // Reset while the writer is locked out: it writes only after seeing
        // the event reset, so what was just read can never be overwritten
        // unseen. A command not taken resets it too; otherwise a stale stamp
        // would keep the writer waiting for ever.
        if (m_event)
            ::ResetEvent(m_event->GetHandle());
    }

    sHVLTime record;
    time.GetRecord(record);
    const bool hasTime = time.IsValid() && record.day != 0;
    // Must be strictly later: reading the same command twice gives a difference of 0.0, and the
    // second read is refused.
    const bool later = !m_lastTaken.IsValid() || (time - m_lastTaken) > 0.0;
    if (!hasTime || !later || code == 0)
        return false;

    // Moves on only for an accepted command, so a refused one does not raise the bar for the next.
    m_lastTaken = time;
    command->time = HVLTimeToSystemTime(time);
    command->nCode = code;
    std::memcpy(command->payload, payload, kPayloadSize);
    command->nValue = value;
    return true;
}
