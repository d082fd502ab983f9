// CHVLSocket: one TCP socket over the event-selecting, overlapped Windows
// Sockets of the platform layer, with one connect, one send and one receive
// under way at a time, each with its own manual-reset event.
//
// Results of the operations that may take time: 1 still in progress, 2 done,
// 3 failed.
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/Object.h"
#include "platform/win32/WinSock.h"

#include <cstdint>

class CHVLSocket : public CObject {
    DECLARE_DYNAMIC(CHVLSocket)
public:
    enum { InProgress = 1, Done = 2, Failed = 3 };

    // The first socket of the process starts Windows Sockets (version 1.1),
    // the last one destroyed cleans it up. With the trace flag, failures are
    // written to the log.
    explicit CHVLSocket(BOOL trace = FALSE);
    ~CHVLSocket() override;
    CHVLSocket(const CHVLSocket&) = delete;
    CHVLSocket& operator=(const CHVLSocket&) = delete;

    // An IPv4 socket of the type, bound to the port (host order) and the
    // dotted address (any address when empty or null); with a nonzero mask its
    // network events are selected on the connect event. Any failure closes it.
    bool Create(UINT port, int socketType, LONG eventMask, LPCSTR address = nullptr);
    bool EventSelect(LONG eventMask);

    // The host is a dotted IPv4 address or a name. 1 when the connection is
    // under way (WaitForConnect finishes it), 2 when made at once, else 3.
    // A port outside 0-65535 fails: it would name another port.
    int Connect(LPCSTR host, int port);
    int WaitForConnect(DWORD milliseconds);

    // One send of the buffer. A send while the previous one is pending fails
    // at once (WSAEALREADY) and starts nothing: only one may be outstanding.
    int Send(const BYTE* buffer, int length, DWORD flags = 0);
    // 2 only when the pending send completed with the whole buffer out; a
    // send the system reports as failed gives 3.
    int WaitForSend(DWORD milliseconds);

    // The buffer must stay valid while the receive is pending.
    int Receive(BYTE* buffer, int length, DWORD flags = 0);
    int WaitForReceive(DWORD milliseconds);

    void Close();

    // False when seconds is 0, else whether more than that many seconds have
    // passed since the start.
    static bool IsTimedOut(const CHVLTime& start, double seconds);

    bool IsOpen() const { return m_Socket != INVALID_SOCKET; }
    SOCKET GetSocket() const { return m_Socket; }
    int GetLastError() const { return m_LastError; }
    DWORD GetBytesSent() const { return m_BytesSent; }
    DWORD GetBytesReceived() const { return m_BytesReceived; }
    uint16_t GetRemotePort() const { return m_RemotePort; }
    const char* GetRemoteAddress() const { return m_RemoteAddress; }
    bool IsConnectPending() const { return m_ConnectPending; }
    bool IsSendPending() const { return m_SendPending; }
    bool IsReceivePending() const { return m_ReceivePending; }

    double m_SendTimeout = 0.0;    // seconds, 0 none
    double m_ReceiveTimeout = 0.0;
    double m_ConnectTimeout = 0.0;

private:
    int Fail(const char* operation, int error);
    int FailLast(const char* operation) { return Fail(operation, WSAGetLastError()); }

    int m_LastError = 0;
    DWORD m_BytesReceived = 0;
    DWORD m_BytesSent = 0;
    uint16_t m_RemotePort = 0;
    char m_RemoteAddress[INET_ADDRSTRLEN] = {};
    BOOL m_Trace;
    SOCKET m_Socket = INVALID_SOCKET;
    bool m_ConnectPending = false;
    WSAEVENT m_ConnectEvent;
    bool m_ReceivePending = false;
    WSAEVENT m_ReceiveEvent;
    WSAOVERLAPPED m_ReceiveOverlapped = {};
    bool m_SendPending = false;
    WSAEVENT m_SendEvent;
    WSAOVERLAPPED m_SendOverlapped = {};
    CHVLTime m_SendStart;
    CHVLTime m_ReceiveStart;
    CHVLTime m_ConnectStart;
};
