// CRemoteCmd: commands from a driver back to the core. The driver queues
// fixed-size commands and hands them over one at a time through a named
// shared-memory buffer and a named event: it writes the oldest command and
// signals the event; the core takes the command and resets the event, which
// lets the next one go. The core's reading side is part of the class too.
#pragma once

#include "corelink/IpcBuffer.h"
#include "corelink/IpcEvent.h"
#include "foundation/HVLTime.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>

class CRemoteCmd : public CObject {
public:
    enum { kPayloadSize = 464, kMaxNameLength = 13 };
    enum eState { STATE_CLOSED = 1, STATE_READING = 2, STATE_WRITING = 3 };

    // One command, as queued and as the reading side hands it out.
    struct sCmdData {
        SYSTEMTIME time; // UTC
        DWORD nCode;
        DWORD nReserved1;
        BYTE payload[kPayloadSize];
        DWORD nValue;
        DWORD nReserved2;
    };
    static_assert(sizeof(sCmdData) == 496);

    // "REMOTE_CMDBUF" and "REMOTE_EVENT".
    CRemoteCmd();
    // The first 6 characters of the prefix with "_CMDBUF" and "_EVENT".
    explicit CRemoteCmd(LPCSTR prefix);
    // "%d_RCMDBUF" and "%d_REVT"; every name is cut to 13 characters.
    explicit CRemoteCmd(int number);
    ~CRemoteCmd() override;
    CRemoteCmd(const CRemoteCmd&) = delete;
    CRemoteCmd& operator=(const CRemoteCmd&) = delete;

    // Writing side. Open creates or opens the event and the buffer and, when
    // the buffer has no blocks, lays them out. Buffer exceptions pass.
    bool Open();
    bool OpenNumbered(int number);
    // Only while open for writing. The payload (at most 464 bytes are taken;
    // none gives zeros) and the value travel with the code.
    bool QueueCommand(DWORD code, const SYSTEMTIME& time, const void* payload = nullptr,
                      size_t payloadSize = kPayloadSize);
    bool QueueCommandValue(DWORD code, const SYSTEMTIME& time, DWORD value);
    // Hands the oldest queued command over once the core has taken the last
    // one; true also when nothing is queued. A command leaves the queue only
    // when it was written. Time stamps go out strictly increasing (a stamp
    // not later than the previous one becomes 1 ms after it), so that the
    // core, which takes only newer commands, takes every one.
    bool SendNext();
    // True when the core has taken the last command.
    bool IsReadyToSend();
    // Writes at once, bypassing the queue and the event; false only when there
    // is no buffer to write to.
    bool WriteCommandNow(const sCmdData& command);
    bool WriteCommandNow(DWORD code, const SYSTEMTIME& time, const void* payload, DWORD value,
                         size_t payloadSize = kPayloadSize);
    // Resets the event, then drops every queued command.
    void ClearQueue();

    // Reading side.
    bool OpenReader();
    bool OpenReaderNumbered(int number);
    // Takes the newest command when it is newer than the last one taken and
    // its code is not 0; otherwise fills the output with zeros and returns
    // false. Every read resets the event, a command not taken too, so that
    // the writer is never left waiting on a stale command.
    bool ReadCommand(sCmdData* command);

    void Close();

    int GetState() const { return m_state; }
    const CString& GetBufferName() const { return m_bufferName; }
    const CString& GetEventName() const { return m_eventName; }
    // Null while closed.
    HANDLE GetEventHandle() const { return m_event ? m_event->GetHandle() : nullptr; }
    INT_PTR GetQueueSize();

private:
    void SetNames(const CString& buffer, const CString& event);
    void SetNumberedNames(int number);
    bool EventSignalled() const;
    // Writes the command into the buffer under its exclusive lock; the time
    // stamp may be moved on (see SendNext).
    bool WriteToBuffer(sCmdData& command);

    int m_state = STATE_CLOSED;
    CString m_bufferName;
    CString m_eventName;
    CIpcBuffer* m_buffer = nullptr;
    CIpcEvent* m_event = nullptr;
    CCriticalSection m_queueLock;
    CArray<sCmdData> m_queue;
    CHVLTime m_lastTaken;          // reading side; invalid until a command was taken
    uint64_t m_lastSent = 0; // writing side: FILETIME ticks of the last stamp, 0 = none
};
