// CSessionBuffer: the survey session carried from the core to the drivers in
// the shared buffer "CTRL_SESSION_BUFFER"; a reader loads it only when the
// block's time shows that a new session was written.
#pragma once

#include "platform/mfc/ByteArray.h"
#include "platform/win32/Types.h"

#include <memory>

class CIpcBuffer;
class CSession;

class CSessionBuffer {
public:
    static constexpr const char* kBufferName = "CTRL_SESSION_BUFFER";
    static constexpr DWORD kBlockSize = 51200;

    CSessionBuffer();
    ~CSessionBuffer();
    CSessionBuffer(const CSessionBuffer&) = delete;
    CSessionBuffer& operator=(const CSessionBuffer&) = delete;

    // (Re)creates the buffer; a writer adds the session block when the buffer
    // has none yet.
    void Open(bool reader);
    // Reader side. True when the block was read: *changed tells whether a new
    // session was loaded. False without a buffer or block, and for a stream
    // that does not load (the session then stays as it was).
    bool LoadSession(CSession& session, bool* changed = nullptr);
    // Writer side: true when the stream was written.
    bool StoreSession(CSession& session);
    bool StoreSessionBytes(const CByteArray& stream);

    bool IsOpen() const { return m_buffer != nullptr; }

private:
    bool WriteStream(const BYTE* data, DWORD size, bool stampNow);

    std::unique_ptr<CIpcBuffer> m_buffer;
    SYSTEMTIME m_lastRead{};
};
