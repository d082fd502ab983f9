/*
 * Runs the connect, send and receive of one TCP socket as start-and-finish pairs. Connect, Send
 * and Receive begin an operation and report it done, failed or in progress; in the last case the
 * matching WaitFor method is called until it gives a final result. Each pair shares an event, a
 * pending flag and a start time, from which the time-out is judged. Failures pass through Fail,
 * which keeps the error code for GetLastError. A counter shared by all sockets of the process
 * decides when Windows Sockets is started and cleaned up.
 */
#include "driver/net/HVLSocket.h"

#include "infrastructure/HLog.h"

#include <cstring>
#include <mutex>

IMPLEMENT_DYNAMIC(CHVLSocket, CObject)

namespace {

// Guards the two variables below, since sockets may be created and destroyed on different threads.
std::mutex g_startupMutex;
int g_liveSockets = 0;
// True only after a successful WSAStartup, so that a failed start is not matched by a WSACleanup.
bool g_started = false;

} // namespace

CHVLSocket::CHVLSocket(BOOL trace) : m_Trace(trace)
{
    {
        std::lock_guard lock(g_startupMutex);
        // The count rises even when the start fails, because the destructor lowers it in every
        // case. Only the step from 0 to 1 tries to start; a second socket (1 to 2) does not.
        if (g_liveSockets++ == 0 && !g_started) {
            WSADATA data;
            g_started = WSAStartup(MAKEWORD(1, 1), &data) == 0;
        }
    }
    m_ConnectEvent = WSACreateEvent();
    m_ReceiveEvent = WSACreateEvent();
    m_SendEvent = WSACreateEvent();
}

CHVLSocket::~CHVLSocket()
{
    // Close comes before the events go, because operations still under way refer to them.
    Close();
    WSACloseEvent(m_ConnectEvent);
    WSACloseEvent(m_ReceiveEvent);
    WSACloseEvent(m_SendEvent);
    std::lock_guard lock(g_startupMutex);
    if (--g_liveSockets == 0 && g_started) {
        WSACleanup();
        g_started = false;
    }
}

// Stores the code whether or not tracing is on, and returns Failed so that callers can record and
// return in one statement.
int CHVLSocket::Fail(const char* operation, int error)
{
    m_LastError = error;
    if (m_Trace)
        HLog::Log(2, "CHVLSocket::%s failed with socket error %d", operation, error);
    return Failed;
}

// Can be called again on the same object, since it closes the old socket first. Each failure is
// recorded before Close, whose own system calls could replace the last error. Port 0 lets the
// system choose a local port.
bool CHVLSocket::Create(UINT port, int socketType, LONG eventMask, LPCSTR address)
{
    Close();
    m_Socket = WSASocketA(AF_INET, socketType, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    if (m_Socket == INVALID_SOCKET) {
        FailLast("Create");
        return false;
    }
    if (eventMask != 0 && !EventSelect(eventMask)) {
        Close();
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<uint16_t>(port));
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // inet_pton gives 1 only for a well-formed dotted address, which then replaces INADDR_ANY.
    if (address && *address && inet_pton(AF_INET, address, &local.sin_addr) != 1) {
        Fail("Create", WSAEINVAL);
        Close();
        return false;
    }
    // The port is tested before bind is reached: cut to 16 bits, 65536 would have become 0 and
    // bound an arbitrary port.
    if (port > 0xFFFF || bind(m_Socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == SOCKET_ERROR) {
        port > 0xFFFF ? Fail("Create", WSAEINVAL) : FailLast("Create");
        Close();
        return false;
    }
    return true;
}

// A new selection replaces the socket's earlier mask. It also makes the socket non-blocking, which
// is why Connect can meet WSAEWOULDBLOCK.
bool CHVLSocket::EventSelect(LONG eventMask)
{
    if (WSAEventSelect(m_Socket, m_ConnectEvent, eventMask) == SOCKET_ERROR) {
        FailLast("EventSelect");
        return false;
    }
    return true;
}

int CHVLSocket::Connect(LPCSTR host, int port)
{
    if (port < 0 || port > 0xFFFF)
        return Fail("Connect", WSAEINVAL);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    if (HvlResolveIPv4(host, &remote.sin_addr) != 0)
        return FailLast("Connect");
    m_ConnectStart.SetToNowUtc();
    // Reset before connect, not after: a signal left from earlier would end the wait too soon, and
    // a later reset could wipe out the signal of this connection.
    WSAResetEvent(m_ConnectEvent);
    if (connect(m_Socket, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == 0)
        return Done;
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
        m_ConnectPending = true;
        return InProgress;
    }
    return FailLast("Connect");
}

// A signalled event only says that something happened on the socket, so the recorded network
// events decide whether the connection was made.
int CHVLSocket::WaitForConnect(DWORD milliseconds)
{
    DWORD rc = WSAWaitForMultipleEvents(1, &m_ConnectEvent, FALSE, milliseconds, FALSE);
    if (rc == WSA_WAIT_EVENT_0) {
        m_ConnectPending = false;
        WSANETWORKEVENTS events;
        // Besides reading the events, this call resets m_ConnectEvent.
        if (WSAEnumNetworkEvents(m_Socket, m_ConnectEvent, &events) == SOCKET_ERROR)
            return FailLast("WaitForConnect");
        if (!(events.lNetworkEvents & FD_CONNECT))
            return Fail("WaitForConnect", WSAENOTCONN);
        if (events.iErrorCode[FD_CONNECT_BIT] != 0)
            return Fail("WaitForConnect", events.iErrorCode[FD_CONNECT_BIT]);
        return Done;
    }
    if (rc == WSA_WAIT_TIMEOUT) {
        // The wait of this call and the overall time-out are separate: with 500 ms here and
        // m_ConnectTimeout at 3.0, the result stays InProgress until more than 3 s have passed
        // since Connect.
        if (!IsTimedOut(m_ConnectStart, m_ConnectTimeout))
            return InProgress;
        m_ConnectPending = false;
        return Fail("WaitForConnect", WSAETIMEDOUT);
    }
    return FailLast("WaitForConnect");
}

int CHVLSocket::Send(const BYTE* buffer, int length, DWORD flags)
{
    // The overlapped structure and the event belong to the pending send, so they must not be
    // reused before it ends.
    if (m_SendPending)
        return Fail("Send", WSAEALREADY);
    // A null buffer is accepted only together with length 0.
    if (length < 0 || (!buffer && length > 0))
        return Fail("Send", WSAEFAULT);
    // WSABUF has no const form; a send only reads the bytes.
    WSABUF wsaBuffer{static_cast<ULONG>(length), reinterpret_cast<CHAR*>(const_cast<BYTE*>(buffer))};
    m_SendOverlapped = WSAOVERLAPPED{};
    m_SendOverlapped.hEvent = m_SendEvent;
    DWORD sent = 0;
    if (WSASend(m_Socket, &wsaBuffer, 1, &sent, flags, &m_SendOverlapped, nullptr) == 0) {
        m_BytesSent = sent;
        return Done;
    }
    if (WSAGetLastError() == WSA_IO_PENDING) {
        // Only a send still under way needs its start for the time-out: most
        // complete at once, and the date and time of day cost a clock read and
        // a calendar split per message.
        m_SendStart.SetToNowUtc();
        m_SendPending = true;
        return InProgress;
    }
    return FailLast("Send");
}

int CHVLSocket::WaitForSend(DWORD milliseconds)
{
    DWORD rc = WSAWaitForMultipleEvents(1, &m_SendEvent, FALSE, milliseconds, FALSE);
    if (rc == WSA_WAIT_EVENT_0) {
        // The event is manual-reset: left signalled, it would make the next pending send look
        // finished at once.
        WSAResetEvent(m_SendEvent);
        m_SendPending = false;
        DWORD sent = 0, flags = 0;
        // A send the peer's reset ended is a failure, not a completion.
        if (!WSAGetOverlappedResult(m_Socket, &m_SendOverlapped, &sent, FALSE, &flags))
            return FailLast("WaitForSend");
        m_BytesSent = sent;
        return Done;
    }
    if (rc == WSA_WAIT_TIMEOUT) {
        if (!IsTimedOut(m_SendStart, m_SendTimeout))
            return InProgress;
        m_SendPending = false;
        return Fail("WaitForSend", WSAETIMEDOUT);
    }
    m_SendPending = false;
    return FailLast("WaitForSend");
}

int CHVLSocket::Receive(BYTE* buffer, int length, DWORD flags)
{
    if (m_ReceivePending)
        return Fail("Receive", WSAEALREADY);
    // Length 0 is refused here, unlike in Send, because a result of 0 bytes is taken to mean that
    // the peer has closed.
    if (!buffer || length <= 0)
        return Fail("Receive", WSAEFAULT);
    m_ReceiveStart.SetToNowUtc();
    WSABUF wsaBuffer{static_cast<ULONG>(length), reinterpret_cast<CHAR*>(buffer)};
    m_ReceiveOverlapped = WSAOVERLAPPED{};
    m_ReceiveOverlapped.hEvent = m_ReceiveEvent;
    DWORD received = 0;
    // WSARecv also writes to its flags argument, so it gets a copy.
    DWORD recvFlags = flags;
    if (WSARecv(m_Socket, &wsaBuffer, 1, &received, &recvFlags, &m_ReceiveOverlapped, nullptr) == 0) {
        m_BytesReceived = received;
        // On a stream socket, 0 bytes means an orderly close by the peer; it is reported as
        // WSAECONNRESET so that callers see one kind of ending.
        return received > 0 ? Done : Fail("Receive", WSAECONNRESET);
    }
    if (WSAGetLastError() == WSA_IO_PENDING) {
        m_ReceivePending = true;
        return InProgress;
    }
    return FailLast("Receive");
}

int CHVLSocket::WaitForReceive(DWORD milliseconds)
{
    DWORD rc = WSAWaitForMultipleEvents(1, &m_ReceiveEvent, FALSE, milliseconds, FALSE);
    if (rc == WSA_WAIT_EVENT_0) {
        DWORD received = 0, flags = 0;
        BOOL ok = WSAGetOverlappedResult(m_Socket, &m_ReceiveOverlapped, &received, FALSE, &flags);
        m_ReceivePending = false;
        WSAResetEvent(m_ReceiveEvent);
        if (!ok)
            return FailLast("WaitForReceive");
        m_BytesReceived = received;
        if (received == 0)
            return Fail("WaitForReceive", WSAECONNRESET);
        sockaddr_in peer{};
        int length = sizeof peer;
        // The peer's address is noted only on this path, not when Receive finishes at once. If the
        // lookup fails, the previous values stay and the receive still counts as done.
        if (getpeername(m_Socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
            m_RemotePort = ntohs(peer.sin_port);
            inet_ntop(AF_INET, &peer.sin_addr, m_RemoteAddress, sizeof m_RemoteAddress);
        }
        return Done;
    }
    if (rc == WSA_WAIT_TIMEOUT) {
        if (!IsTimedOut(m_ReceiveStart, m_ReceiveTimeout))
            return InProgress;
        return Fail("WaitForReceive", WSAETIMEDOUT);
    }
    return FailLast("WaitForReceive");
}

// May be called repeatedly. The events, the time-outs and the last error are kept, so Create can
// open the object again.
void CHVLSocket::Close()
{
    m_ConnectPending = false;
    m_SendPending = false;
    m_ReceivePending = false;
    if (m_Socket == INVALID_SOCKET)
        return;
    // Cancelling needs the handle, so it comes before closesocket.
    CancelIo(reinterpret_cast<HANDLE>(m_Socket));
    closesocket(m_Socket);
    m_Socket = INVALID_SOCKET;
}

bool CHVLSocket::IsTimedOut(const CHVLTime& start, double seconds)
{
    if (seconds == 0.0)
        return false;
    // Strictly more: with a limit of 3.0, exactly 3.0 s is still in time.
    return CHVLTime::NowUtc() - start > seconds;
}
