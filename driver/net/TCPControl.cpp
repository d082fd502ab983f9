/*
 * Runs a TCP client connection as a small state machine. Connect builds a fresh socket and settles
 * on Connected or NotConnected; Send and Poll then move between Connected and the two pending
 * states, and Send calls Poll itself to finish a send that is under way. Each accepted message is
 * noted by its end position and time, from which PeerStalled decides whether the peer still takes
 * data. Received bytes go from the socket's buffer into a queue that Poll keeps bounded.
 */
#include "driver/net/TCPControl.h"

#include "platform/win32/Time.h"

#include <algorithm>

namespace {

constexpr DWORD kConnectWaitMs = 500;
// The longest one Poll step waits in a pending state; Send checks its time limit only between such
// steps.
constexpr DWORD kPollWaitMs = 10;

} // namespace

CTCPControl::CSingleDuplexSocket::~CSingleDuplexSocket() { Close(); }

void CTCPControl::CSingleDuplexSocket::Close()
{
    if (m_pSocket) {
        // The socket is closed before the receive buffer is emptied below, since a pending receive
        // may still point into that buffer.
        m_pSocket->Close();
        delete m_pSocket;
        m_pSocket = nullptr;
    }
    m_Host.Empty();
    m_Port = 0;
    m_ReceiveBuffer.RemoveAll();
    m_ReceiveBufferSize = DefaultBufferSize;
    m_bConnected = FALSE;
}

// Arrays already in m_Received survive a new connection; only Reset clears them.
bool CTCPControl::Connect(LPCSTR host, int port, int receiveBufferSize)
{
    m_Socket.Close();
    auto* socket = new CHVLSocket(FALSE);
    // Handed over before the first attempt, so that the Close on the failure path also deletes it.
    m_Socket.m_pSocket = socket;
    m_Socket.m_Host = host ? host : "";
    m_Socket.m_Port = port;
    m_Socket.m_ReceiveBufferSize = receiveBufferSize;

    // End positions are counted per connection, so the count and the notes start again together.
    m_SentBytes = 0;
    m_Unacknowledged.clear();
    bool connected = false;
    if (!IsValidPort(port)) {
        // Not even an attempt: the port would name another one, or none.
    } else if (socket->Create(0, SOCK_STREAM, FD_SOCKET_EVENTS, nullptr)) {
        const int sendBuffer = SendBufferBytes;
        setsockopt(socket->GetSocket(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
                   sizeof sendBuffer);
        socket->m_ConnectTimeout = 3.0;
        socket->m_SendTimeout = 3.0;
        socket->m_ReceiveTimeout = 1.0;
        // Narrows the selection to FD_CONNECT, because WaitForConnect treats a signal without that
        // event as a failure.
        if (socket->EventSelect(FD_CONNECT)) {
            switch (socket->Connect(m_Socket.m_Host, port)) {
            case CHVLSocket::InProgress:
                // There is one wait only: a connection still in progress after it counts as
                // failed.
                connected = socket->WaitForConnect(kConnectWaitMs) == CHVLSocket::Done;
                break;
            case CHVLSocket::Done:
                connected = true;
                break;
            default:
                break;
            }
        }
    }
    if (connected) {
        // A size of 0 or less falls back to the default, as Receive refuses an empty buffer.
        m_Socket.m_ReceiveBuffer.SetSize(receiveBufferSize > 0 ? receiveBufferSize : DefaultBufferSize);
        m_Socket.m_bConnected = TRUE;
        m_State = Connected;
    } else {
        m_Socket.Close();
        m_State = NotConnected;
    }
    return connected;
}

bool CTCPControl::Send(const CByteArrayEx& data, DWORD timeLimit)
{
    CHVLSocket* socket = m_Socket.m_pSocket;
    if (!socket || !m_Socket.m_bConnected)
        return false;
    if (m_State == Connected && PeerStalled())
        return false;
    const int result = socket->Send(data.GetData(), static_cast<int>(data.GetSize()), 0);
    // A pending send is noted too, since its bytes are already on their way. Messages of 27 and 17
    // bytes get the end positions 27 and 44.
    if (result != CHVLSocket::Failed) {
        m_SentBytes += static_cast<uint64_t>(data.GetSize());
        m_Unacknowledged.push_back({m_SentBytes, GetTickCount()});
    }
    switch (result) {
    case CHVLSocket::Done:
        return true;
    case CHVLSocket::Failed:
        // The socket object stays until the next Connect or Reset, so its last error can still be
        // read.
        m_State = NotConnected;
        return false;
    default:
        break;
    }
    m_State = SendPending;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32 ms. With a limit of 0 the loop is skipped and the send stays pending.
    while (m_State == SendPending && GetTickCount() - start < timeLimit) {
        Sleep(1);
        Poll(false);
    }
    return m_State == Connected;
}

bool CTCPControl::CheckConnection()
{
    CHVLSocket* socket = m_Socket.m_pSocket;
    // Unlike a failed Send, a closed peer found here also deletes the socket.
    if (m_State != NotConnected && socket && socket->IsOpen() && HvlPeerClosed(socket->GetSocket())) {
        m_Socket.Close();
        m_State = NotConnected;
    }
    return IsConnected();
}

bool CTCPControl::PeerStalled()
{
    // Nothing has waited long enough to count yet: no need to ask the system.
    if (m_Unacknowledged.empty() || GetTickCount() - m_Unacknowledged.front().tick <= AcknowledgeLimitMs)
        return false;
    CHVLSocket* socket = m_Socket.m_pSocket;
    const int waiting = socket ? HvlUnacknowledgedBytes(socket->GetSocket()) : -1;
    // When the system cannot tell, the peer counts as stalled, because the oldest message is
    // already past the limit.
    if (waiting < 0)
        return true;
    // Everything sent except what still waits is acknowledged; the min keeps the unsigned result
    // from wrapping below 0. With ends 27 and 44 and 17 bytes waiting, 27 are acknowledged and the
    // first note goes. With 5 waiting, 39 are, and the second note stays because its message is
    // only partly acknowledged.
    const uint64_t acknowledged = m_SentBytes - std::min<uint64_t>(m_SentBytes, static_cast<uint64_t>(waiting));
    while (!m_Unacknowledged.empty() && m_Unacknowledged.front().end <= acknowledged)
        m_Unacknowledged.pop_front();
    // Judged again on the oldest message left, which may have been sent much later than the one
    // that prompted the question.
    return !m_Unacknowledged.empty() && GetTickCount() - m_Unacknowledged.front().tick > AcknowledgeLimitMs;
}

CString CTCPControl::InvalidPortStatus(int port)
{
    if (IsValidPort(port))
        return CString();
    CString status;
    status.Format("INVALID TCP PORT %d (1-65535)", port);
    return status;
}

void CTCPControl::Queue(DWORD bytes)
{
    // Clamped so that the array is never built from bytes beyond the buffer.
    DWORD n = std::min<DWORD>(bytes, static_cast<DWORD>(m_Socket.m_ReceiveBuffer.GetSize()));
    m_Received.emplace_back(m_Socket.m_ReceiveBuffer.GetData(), static_cast<int>(n));
}

// Each call acts on the state it finds: Connected starts a receive, and a pending state looks once
// at its operation. No receive is started while a send is pending.
int CTCPControl::Poll(bool dropOnReceiveFailure)
{
    CHVLSocket* socket = m_Socket.m_pSocket;
    if (socket) {
        switch (m_State) {
        case Connected:
            switch (socket->Receive(m_Socket.m_ReceiveBuffer.GetData(),
                                    static_cast<int>(m_Socket.m_ReceiveBuffer.GetSize()), 0)) {
            case CHVLSocket::Done:
                Queue(socket->GetBytesReceived());
                break;
            case CHVLSocket::InProgress:
                m_State = ReceivePending;
                break;
            default:
                // Without the flag the state stays Connected, and the next call tries to receive
                // again.
                if (dropOnReceiveFailure)
                    m_State = NotConnected;
                break;
            }
            break;
        case SendPending:
            switch (socket->WaitForSend(kPollWaitMs)) {
            case CHVLSocket::Done:
                m_State = Connected;
                break;
            case CHVLSocket::Failed:
                m_State = NotConnected;
                break;
            default:
                break;
            }
            break;
        case ReceivePending:
            switch (socket->WaitForReceive(kPollWaitMs)) {
            case CHVLSocket::Done:
                Queue(socket->GetBytesReceived());
                m_State = Connected;
                break;
            case CHVLSocket::Failed:
                m_State = dropOnReceiveFailure ? NotConnected : Connected;
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    // Trimmed before the count is returned, oldest first, so the result is at most MaxQueued: with
    // 101 queued, one goes and 100 is returned.
    while (m_Received.size() > MaxQueued)
        m_Received.pop_front();
    return static_cast<int>(m_Received.size());
}

void CTCPControl::Reset()
{
    m_Received.clear();
    m_SentBytes = 0;
    m_Unacknowledged.clear();
    m_State = NotConnected;
    m_Socket.Close();
}
