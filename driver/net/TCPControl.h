// CTCPControl: the driver's one TCP client connection to the autopilot. It
// connects with a bounded wait and sends byte buffers with a bounded wait;
// what the server sends is queued and otherwise unused.
#pragma once

#include "driver/net/HVLSocket.h"
#include "foundation/ByteArrayEx.h"
#include "platform/mfc/String.h"

#include <cstdint>
#include <deque>

class CTCPControl {
public:
    // Connection states.
    enum { NotConnected = 0, Connected = 1, SendPending = 2, ReceivePending = 3 };
    static constexpr int DefaultBufferSize = 10240;
    static constexpr size_t MaxQueued = 100;
    // The send buffer the connection asks the system for: a few messages, so
    // that a peer that stops reading is noticed instead of being fed stale
    // steering (the system may round it up to its own minimum).
    static constexpr int SendBufferBytes = 1024;
    // A send is refused while an earlier message has waited longer than
    // this for the peer's acknowledgement: longer than any delayed
    // acknowledgement (at most 200 ms on Linux), so the peer has stopped
    // taking data, and what it reads when it starts again must be current.
    static constexpr DWORD AcknowledgeLimitMs = 250;

    // Ports a connection can be made to.
    static bool IsValidPort(int port) { return port >= 1 && port <= 65535; }
    // The status of a port outside 1-65535, naming it; empty for a valid one.
    static CString InvalidPortStatus(int port);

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
    // A send is refused (false, the connection kept) while an earlier
    // message has waited unacknowledged longer than AcknowledgeLimitMs.
    bool Send(const CByteArrayEx& data, DWORD timeLimit);
    // Looks, without waiting, whether the peer has closed or reset the
    // connection; when it has, the connection is closed (NotConnected).
    // Returns IsConnected() after the look.
    bool CheckConnection();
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
    // Drops from m_Unacknowledged the messages the peer has acknowledged;
    // true when the oldest one left has waited longer than
    // AcknowledgeLimitMs (or when it cannot be told).
    bool PeerStalled();

    int m_State = NotConnected;
    // Bytes sent on this connection, and the end (in those bytes) and send
    // time (GetTickCount) of each message not known to be acknowledged.
    struct SentMessage {
        uint64_t end;
        DWORD tick;
    };
    uint64_t m_SentBytes = 0;
    std::deque<SentMessage> m_Unacknowledged;
    std::deque<CByteArrayEx> m_Received;
    CSingleDuplexSocket m_Socket;
};
