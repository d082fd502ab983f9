// CTCPControl: the driver's one TCP client connection to the autopilot. It
// connects with a bounded wait and sends byte buffers with a bounded wait;
// what the server sends is queued and otherwise unused.
#pragma once

#include "driver/net/HVLSocket.h"
#include "foundation/ByteArrayEx.h"
#include "platform/mfc/String.h"

#include <deque>

class CTCPControl {
public:
    // Connection states.
    enum { NotConnected = 0, Connected = 1, SendPending = 2, ReceivePending = 3 };
    static constexpr int DefaultBufferSize = 10240;
    static constexpr size_t MaxQueued = 100;

    // The one socket of the connection, with what it was connected to.
    class CSingleDuplexSocket {
    public:
        CSingleDuplexSocket() = default;
        CSingleDuplexSocket(const CSingleDuplexSocket&) = delete;
        CSingleDuplexSocket& operator=(const CSingleDuplexSocket&) = delete;
        virtual ~CSingleDuplexSocket();

        // Closes and deletes the socket and forgets host, port and buffer.
        void Close();

        CString m_Host;
        int m_Port = 0;
        CHVLSocket* m_pSocket = nullptr;
        CByteArrayEx m_ReceiveBuffer;
        int m_ReceiveBufferSize = DefaultBufferSize;
        BOOL m_bConnected = FALSE;
    };

    CTCPControl() = default;
    CTCPControl(const CTCPControl&) = delete;
    CTCPControl& operator=(const CTCPControl&) = delete;
    virtual ~CTCPControl() = default;

    // A new connection (any previous one is closed), waiting at most 500 ms
    // for it. True when connected; otherwise the socket is gone again.
    bool Connect(LPCSTR host, int port, int receiveBufferSize);
    // Sends the bytes, waiting at most timeLimit milliseconds (polling every
    // millisecond) for a send that cannot finish at once. A send that fails
    // at once leaves NotConnected; one still pending at the limit leaves
    // SendPending, and the next Send then fails at once (NotConnected).
    bool Send(const CByteArrayEx& data, DWORD timeLimit);
    // One step of the connection's state machine; the flag lets a failed
    // receive end the connection. Returns the number of queued arrays.
    int Poll(bool dropOnReceiveFailure);
    // Empties the queue and closes the connection.
    void Reset();

    int GetState() const { return m_State; }
    // True in every state but NotConnected: the output step reconnects only then.
    bool IsConnected() const { return m_State != NotConnected; }
    const std::deque<CByteArrayEx>& GetReceived() const { return m_Received; }
    const CSingleDuplexSocket& GetSocket() const { return m_Socket; }

private:
    void Queue(DWORD bytes);

    int m_State = NotConnected;
    std::deque<CByteArrayEx> m_Received;
    CSingleDuplexSocket m_Socket;
};
