// Windows Sockets over BSD sockets. One process-wide table holds what the
// descriptors themselves cannot: the event a socket selected, the network
// events recorded for it and its pending overlapped operations. The table's
// mutex is never held across a blocking poll, so one thread's wait does not
// stall another thread's socket calls.
#include "platform/win32/WinSock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <set>
#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace {

// A manual-reset flag whose address serves as the WSAEVENT handle. It has no lock or condition
// variable of its own: g_mutex guards it, and waiters notice a change by looking again.
struct WsaEvent {
    bool signalled = false;
};

// One overlapped send or receive in a socket's queue. A send uses data and done, a receive uses
// target. The WSAOVERLAPPED belongs to the caller and has to stay valid until Complete has written
// the result into it.
struct PendingIo {
    WSAOVERLAPPED* overlapped = nullptr;
    std::vector<char> data;     // a send's bytes (copied, so the caller may reuse its buffer)
    // Progress resumes at this offset: with 1000 bytes queued and 400 done, the next attempt
    // offers the 600 bytes from offset 400.
    size_t done = 0;            // bytes sent so far
    std::vector<WSABUF> target; // a receive's buffers, the caller's
};

// What the layer remembers for one descriptor, guarded by g_mutex. The two queues run first in,
// first out, and only the front entry of each is worked on.
struct SocketState {
    WsaEvent* selectEvent = nullptr;
    LONG mask = 0;
    // Bits stay here until WSAEnumNetworkEvents hands them out. Bits outside the mask are kept
    // too, so a later WSAEventSelect can still report them.
    LONG recorded = 0;
    int errors[FD_MAX_EVENTS] = {};
    // Set while a non-blocking connect is under way. It makes Evaluate read the poll result as the
    // outcome of the connect and not as ordinary traffic.
    bool connecting = false;
    bool writeArmed = false; // FD_WRITE is due once the socket can take data again
    // A hang-up stays visible in every later poll, so this flag limits FD_CLOSE to one recording
    // per socket.
    bool closeReported = false;
    std::deque<PendingIo> sends;
    std::deque<PendingIo> receives;
};

std::mutex g_mutex;
// Map nodes do not move when other sockets are added, so a SocketState pointer holds while the
// mutex is held. After the mutex has been released the socket must be looked up again, because
// closesocket may have erased it.
std::map<SOCKET, SocketState> g_sockets;
// Owns the events: WSACreateEvent releases them into this set and WSACloseEvent deletes them.
std::set<WsaEvent*> g_events;
int g_startups = 0;

// Longest single sleep of a wait, so that events set from other threads and
// sockets closed meanwhile are seen.
constexpr int kWaitSliceMs = 10;

// Sets the thread's last error and returns SOCKET_ERROR, so a failing call can end in one return
// statement.
int Fail(int error)
{
    SetLastError(static_cast<DWORD>(error));
    return SOCKET_ERROR;
}

// Reads errno, so it must run before any other call that could change it.
int FailErrno() { return Fail(WsaErrorFromErrno(errno)); }

int Fd(SOCKET s) { return static_cast<int>(s); }

// Compares the pointer value with the set and does not dereference it, so a handle that is null or
// already closed gives nullptr. The caller holds g_mutex.
WsaEvent* KnownEvent(WSAEVENT handle)
{
    auto* e = static_cast<WsaEvent*>(handle);
    return g_events.count(e) ? e : nullptr;
}

SocketState* KnownSocket(SOCKET s)
{
    auto it = g_sockets.find(s);
    return it == g_sockets.end() ? nullptr : &it->second;
}

// An operation without a known event is completed silently; its result can still be read from the
// overlapped structure.
void Signal(WSAOVERLAPPED* ov)
{
    if (WsaEvent* e = KnownEvent(ov->hEvent))
        e->signalled = true;
}

// Writes the result and then sets the event. Both happen under g_mutex, the lock
// WSAGetOverlappedResult takes to read them, so it cannot see a status without its byte count. The
// caller removes the entry from its queue.
void Complete(PendingIo& io, int error, size_t bytes)
{
    io.overlapped->Internal = static_cast<ULONG_PTR>(error);
    io.overlapped->InternalHigh = bytes;
    Signal(io.overlapped);
}

// Only notes the event. Setting the selected event is left to the caller, which first compares the
// recorded bits with the mask. A repeated event overwrites the earlier error code.
void Record(SocketState& st, int bit, int error)
{
    st.recorded |= (1 << bit);
    st.errors[bit] = error;
}

// Completes everything pending before the queues are emptied, so no caller is left with an
// operation stuck at WSA_IO_PENDING. A send that was partly out reports the bytes already passed
// on, as these cannot be taken back.
void CancelAll(SocketState& st)
{
    for (auto* q : {&st.sends, &st.receives}) {
        for (PendingIo& io : *q)
            Complete(io, WSA_OPERATION_ABORTED, io.done);
        q->clear();
    }
}

// Moves pending operations on as far as the socket allows now.
void Progress(SOCKET s, SocketState& st)
{
    while (!st.sends.empty()) {
        PendingIo& io = st.sends.front();
        size_t left = io.data.size() - io.done;
        // An empty send skips the system call: n is 0, done equals the size, and it completes at
        // once with 0 bytes.
        ssize_t n = left ? ::send(Fd(s), io.data.data() + io.done, left, MSG_NOSIGNAL | MSG_DONTWAIT) : 0;
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // The socket is full. The entry stays at the front with its offset, and FD_WRITE
                // becomes due once the queue has drained and poll reports room.
                st.writeArmed = true;
                break;
            }
            if (errno == EINTR)
                continue;
            // A failed send reports the bytes that went out before the error. The loop then tries
            // the next queued send, which meets the socket's state for itself.
            Complete(io, WsaErrorFromErrno(errno), io.done);
            st.sends.pop_front();
            continue;
        }
        io.done += static_cast<size_t>(n);
        if (io.done == io.data.size()) {
            Complete(io, 0, io.done);
            st.sends.pop_front();
        }
    }
    while (!st.receives.empty()) {
        PendingIo& io = st.receives.front();
        // WSABUF holds the length before the pointer and iovec the other way round, so the list
        // has to be converted and cannot be cast.
        std::vector<iovec> iov;
        for (const WSABUF& b : io.target)
            iov.push_back(iovec{b.buf, b.len});
        msghdr msg{};
        msg.msg_iov = iov.data();
        msg.msg_iovlen = iov.size();
        ssize_t n = ::recvmsg(Fd(s), &msg, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            Complete(io, WsaErrorFromErrno(errno), 0);
        } else {
            // A receive completes with whatever arrived, even if the buffers are not full. Zero
            // bytes with error 0 is how the end of the stream shows.
            Complete(io, 0, static_cast<size_t>(n));
        }
        st.receives.pop_front();
    }
}

// Translates the selected events and the pending work into poll flags. A mask of 0x33 (read,
// write, connect, close) on an idle connected socket gives POLLIN and POLLRDHUP; POLLOUT joins
// while a send is queued or FD_WRITE is armed. Zero means there is nothing to watch.
short PollMask(const SocketState& st)
{
    short events = 0;
    if (st.connecting)
        events |= POLLOUT;
    if (st.mask & (FD_READ | FD_ACCEPT) || !st.receives.empty())
        events |= POLLIN;
    if (st.mask & FD_OOB)
        events |= POLLPRI;
    // POLLOUT is asked for only when someone needs it. A connected socket can nearly always take
    // data, so asking every time would make each poll return at once.
    if (!st.sends.empty() || (st.writeArmed && (st.mask & FD_WRITE)))
        events |= POLLOUT;
    if (st.mask & FD_CLOSE)
        events |= POLLRDHUP;
    return events;
}

// Reading SO_ERROR also clears it in the kernel, so the value must be used or stored by the
// caller. If the query itself fails, its errno stands in for the socket's error.
int SocketError(SOCKET s)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(Fd(s), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        error = errno;
    return error;
}

// Records the network events that poll reported and sets the selected event.
void Evaluate(SOCKET s, SocketState& st, short revents)
{
    if (st.connecting) {
        // No verdict on the connect yet: neither writable nor failed.
        if (!(revents & (POLLOUT | POLLERR | POLLHUP)))
            return;
        st.connecting = false;
        // A finished connect makes the socket writable whether it worked or not; SO_ERROR tells
        // the two apart.
        int error = SocketError(s);
        Record(st, FD_CONNECT_BIT, error ? WsaErrorFromErrno(error) : 0);
        // A new connection can take data, so FD_WRITE is reported once without a refused send
        // before it.
        if (!error)
            Record(st, FD_WRITE_BIT, 0);
    } else {
        // Poll reports incoming data and an incoming connection with the same flag. Both bits are
        // recorded and the socket's mask picks the one that was asked for.
        if (revents & POLLIN)
            Record(st, FD_READ_BIT, 0), Record(st, FD_ACCEPT_BIT, 0);
        if (revents & POLLPRI)
            Record(st, FD_OOB_BIT, 0);
        // Queued overlapped sends come first: FD_WRITE waits until they are all out, so the caller
        // is not invited to send while room is still being used up.
        if (st.writeArmed && st.sends.empty() && (revents & POLLOUT)) {
            st.writeArmed = false;
            Record(st, FD_WRITE_BIT, 0);
        }
        if ((revents & (POLLRDHUP | POLLHUP | POLLERR)) && !st.closeReported) {
            st.closeReported = true;
            int error = (revents & POLLERR) ? SocketError(s) : 0;
            Record(st, FD_CLOSE_BIT, error ? WsaErrorFromErrno(error) : 0);
        }
    }
    if ((st.recorded & st.mask) && st.selectEvent)
        st.selectEvent->signalled = true;
}

// True if the socket could set one of the waited events, either through its selection or through
// the hEvent of a pending operation.
bool Involves(const SocketState& st, const std::set<WsaEvent*>& waited)
{
    if (st.selectEvent && waited.count(st.selectEvent))
        return true;
    for (const auto* q : {&st.sends, &st.receives})
        for (const PendingIo& io : *q)
            if (waited.count(static_cast<WsaEvent*>(io.overlapped->hEvent)))
                return true;
    return false;
}

// The sockets behind the waited events and what to poll them for.
std::vector<pollfd> WatchList(const std::set<WsaEvent*>& waited)
{
    std::vector<pollfd> fds;
    for (auto& [s, st] : g_sockets)
        if (Involves(st, waited))
            if (short events = PollMask(st))
                fds.push_back(pollfd{Fd(s), events, 0});
    return fds;
}

// One look at the sockets without blocking; the mutex is held.
void Refresh(const std::set<WsaEvent*>& waited)
{
    std::vector<pollfd> fds = WatchList(waited);
    if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) < 0)
        return;
    for (const pollfd& p : fds) {
        SocketState* st = KnownSocket(static_cast<SOCKET>(p.fd));
        if (!st)
            continue;
        Progress(static_cast<SOCKET>(p.fd), *st);
        Evaluate(static_cast<SOCKET>(p.fd), *st, p.revents);
    }
}

// In blocking mode it loops until all bytes are out; otherwise it makes one successful send and
// returns what that took. Returns -1 with errno set if nothing can be reported as sent, and 0 for
// empty data.
int SendNow(SOCKET s, const std::vector<char>& data, bool blocking)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(Fd(s), data.data() + done, data.size() - done, MSG_NOSIGNAL | (blocking ? 0 : MSG_DONTWAIT));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already sent must be reported, so a would-block after some progress ends the
            // call as a short send and not as an error.
            if ((errno == EAGAIN || errno == EWOULDBLOCK) && done > 0)
                break;
            return -1;
        }
        done += static_cast<size_t>(n);
        if (!blocking)
            break;
    }
    return static_cast<int>(done);
}

bool IsNonBlocking(SOCKET s) { return (::fcntl(Fd(s), F_GETFL) & O_NONBLOCK) != 0; }

// Queues an overlapped send or receive and moves it on as far as it goes now.
// One done (or failed) at once has its result in the overlapped structure.
int StartOverlapped(SOCKET s, SocketState& st, std::deque<PendingIo>& queue, PendingIo io,
                    WSAOVERLAPPED* overlapped, LPDWORD transferred)
{
    // The reset has to come before Progress, which may complete the operation at once and set the
    // event again.
    if (WsaEvent* e = KnownEvent(overlapped->hEvent))
        e->signalled = false;
    // Marks the operation as running before it is queued. Progress replaces this value through
    // Complete, so finding it unchanged afterwards means the operation is still pending.
    overlapped->Internal = WSA_IO_PENDING;
    overlapped->InternalHigh = 0;
    io.overlapped = overlapped;
    queue.push_back(std::move(io));
    Progress(s, st);
    if (overlapped->Internal == WSA_IO_PENDING)
        return Fail(WSA_IO_PENDING);
    if (overlapped->Internal != 0)
        return Fail(static_cast<int>(overlapped->Internal));
    if (transferred)
        *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    return 0;
}

} // namespace

// Several errno values share one Windows code, so the mapping cannot be reversed. Values without a
// case become WSAEINVAL.
int WsaErrorFromErrno(int e)
{
    switch (e) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    // A closed or invalid descriptor is reported as "not a socket", the same code the calls here
    // give for a SOCKET missing from the table.
    case EBADF: return WSAENOTSOCK;
    case EACCES: case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: case ENFILE: return WSAEMFILE;
    // EWOULDBLOCK is the same number as EAGAIN on Linux, so a case of its own would not compile.
    case EAGAIN: return WSAEWOULDBLOCK;
    // Windows reports a connect under way on a non-blocking socket as WSAEWOULDBLOCK, and callers
    // test for that.
    case EINPROGRESS: return WSAEWOULDBLOCK;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: case EPIPE: return WSAECONNRESET;
    case ENOBUFS: case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case EHOSTUNREACH: case EHOSTDOWN: return WSAEHOSTUNREACH;
    default: return WSAEINVAL;
    }
}

// Returns its error directly and leaves the last error alone. The requested version is accepted as
// it stands and echoed in wVersion.
int WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (!data)
        return WSAEFAULT;
    std::lock_guard lock(g_mutex);
    ++g_startups;
    std::memset(data, 0, sizeof *data);
    data->wVersion = versionRequested;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "HVL sockets over BSD sockets");
    std::strcpy(data->szSystemStatus, "Running");
    return 0;
}

// Only lowers the count. Open sockets, events and pending operations are left as they are.
int WSACleanup()
{
    std::lock_guard lock(g_mutex);
    if (g_startups == 0)
        return Fail(WSANOTINITIALISED);
    --g_startups;
    return 0;
}

int WSAGetLastError() { return static_cast<int>(GetLastError()); }
void WSASetLastError(int error) { SetLastError(static_cast<DWORD>(error)); }

// The comma expressions set the last error through Fail and then yield INVALID_SOCKET, as this
// function returns a SOCKET and not an int.
SOCKET WSASocketA(int af, int type, int protocol, void* /*protocolInfo*/, unsigned /*group*/, DWORD /*flags*/)
{
    if (af != AF_INET)
        return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_STREAM)
        return Fail(WSAESOCKTNOSUPPORT), INVALID_SOCKET;
    if (protocol != 0 && protocol != IPPROTO_TCP)
        return Fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return FailErrno(), INVALID_SOCKET;
    std::lock_guard lock(g_mutex);
    // Assigning a fresh state makes sure that a descriptor number the system hands out again
    // starts with nothing recorded.
    g_sockets[static_cast<SOCKET>(fd)] = SocketState{};
    return static_cast<SOCKET>(fd);
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    {
        std::lock_guard lock(g_mutex);
        if (!KnownSocket(s))
            return Fail(WSAENOTSOCK);
    }
    if (!name || nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    if (::bind(Fd(s), name, static_cast<socklen_t>(nameLength)) != 0)
        return FailErrno();
    return 0;
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    return WSAConnect(s, name, nameLength, nullptr, nullptr, nullptr, nullptr);
}

// The connect call runs without the mutex, since on a blocking socket it can take long. The state
// is therefore looked up once before the call and again after it.
int WSAConnect(SOCKET s, const sockaddr* name, int nameLength, LPWSABUF, LPWSABUF, void*, void*)
{
    if (!name || nameLength < static_cast<int>(sizeof(sockaddr_in)))
        return Fail(WSAEFAULT);
    {
        std::lock_guard lock(g_mutex);
        SocketState* st = KnownSocket(s);
        if (!st)
            return Fail(WSAENOTSOCK);
        if (st->connecting)
            return Fail(WSAEALREADY);
    }
    int rc;
    // A blocking connect interrupted by a signal is called again to wait for its result. On a
    // non-blocking socket the connect goes on by itself, so EINTR is treated like EINPROGRESS
    // below.
    do
        rc = ::connect(Fd(s), name, static_cast<socklen_t>(nameLength));
    while (rc != 0 && errno == EINTR && !IsNonBlocking(s));
    int error = rc == 0 ? 0 : errno;
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (error == EINPROGRESS || error == EINTR) {
        // From here Evaluate waits for POLLOUT or an error and records the result as FD_CONNECT.
        st->connecting = true;
        return Fail(WSAEWOULDBLOCK);
    }
    if (error)
        return Fail(WsaErrorFromErrno(error));
    // Done at once: the selected FD_CONNECT still reports it, as on Windows.
    Record(*st, FD_CONNECT_BIT, 0);
    Record(*st, FD_WRITE_BIT, 0);
    if ((st->recorded & st->mask) && st->selectEvent)
        st->selectEvent->signalled = true;
    return 0;
}

// Does not consult the table; the system judges the descriptor, and a bad one comes back as
// WSAENOTSOCK. nameLength gives the buffer size going in and the address length coming out.
int getpeername(SOCKET s, sockaddr* name, int* nameLength)
{
    if (!name || !nameLength || *nameLength < 0)
        return Fail(WSAEFAULT);
    socklen_t length = static_cast<socklen_t>(*nameLength);
    if (::getpeername(Fd(s), name, &length) != 0)
        return FailErrno();
    *nameLength = static_cast<int>(length);
    return 0;
}

int closesocket(SOCKET s)
{
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    // The order matters: pending operations are completed while their queues still exist, and the
    // entry is erased before the descriptor is closed. Once closed, the number may be given to a
    // new socket, which must not meet the old entry.
    CancelAll(*st);
    g_sockets.erase(s);
    ::close(Fd(s));
    return 0;
}

BOOL CancelIo(HANDLE file)
{
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(reinterpret_cast<SOCKET>(file));
    if (!st) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    CancelAll(*st);
    return TRUE;
}

WSAEVENT WSACreateEvent()
{
    auto e = std::make_unique<WsaEvent>();
    std::lock_guard lock(g_mutex);
    g_events.insert(e.get());
    return e.release();
}

BOOL WSACloseEvent(WSAEVENT event)
{
    std::lock_guard lock(g_mutex);
    WsaEvent* e = KnownEvent(event);
    if (!e) {
        SetLastError(WSA_INVALID_HANDLE);
        return FALSE;
    }
    // Sockets that selected this event are detached first, or Evaluate would later write through a
    // dangling pointer. Pending operations need no such step, because Signal looks their handle up
    // in the set.
    for (auto& [s, st] : g_sockets)
        if (st.selectEvent == e)
            st.selectEvent = nullptr, st.mask = 0;
    g_events.erase(e);
    delete e;
    return TRUE;
}

static BOOL SetEventState(WSAEVENT event, bool state)
{
    std::lock_guard lock(g_mutex);
    WsaEvent* e = KnownEvent(event);
    if (!e) {
        SetLastError(WSA_INVALID_HANDLE);
        return FALSE;
    }
    e->signalled = state;
    return TRUE;
}

BOOL WSASetEvent(WSAEVENT event) { return SetEventState(event, true); }
BOOL WSAResetEvent(WSAEVENT event) { return SetEventState(event, false); }

// Replaces any earlier selection. With a zero mask the event handle is ignored and the socket
// stays non-blocking. If a check or fcntl fails, the earlier selection is still in place.
int WSAEventSelect(SOCKET s, WSAEVENT event, LONG networkEvents)
{
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    WsaEvent* e = nullptr;
    if (networkEvents != 0) {
        e = KnownEvent(event);
        if (!e)
            return Fail(WSAEINVAL);
        int flags = ::fcntl(Fd(s), F_GETFL);
        if (flags < 0 || ::fcntl(Fd(s), F_SETFL, flags | O_NONBLOCK) < 0)
            return FailErrno();
    }
    st->selectEvent = e;
    st->mask = networkEvents & FD_SOCKET_EVENTS;
    // Something recorded before the selection, such as a connect that finished at once, sets the
    // event now, so the caller does not wait for a change that has already happened.
    if (e && (st->recorded & st->mask))
        e->signalled = true;
    return 0;
}

int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents)
{
    if (!networkEvents)
        return Fail(WSAEFAULT);
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    WsaEvent* e = nullptr;
    if (event && !(e = KnownEvent(event)))
        return Fail(WSAEINVAL);
    // Takes a fresh look first, so the answer is current even if no wait ran in between.
    pollfd p{Fd(s), PollMask(*st), 0};
    if (p.events && ::poll(&p, 1, 0) >= 0) {
        Progress(s, *st);
        Evaluate(s, *st, p.revents);
    }
    std::memset(networkEvents, 0, sizeof *networkEvents);
    networkEvents->lNetworkEvents = st->recorded & st->mask;
    // The bit number is also the index of the error code. With recorded 0x12 and mask 0x33 the
    // result is 0x12: bits 1 (FD_WRITE) and 4 (FD_CONNECT) have their codes copied.
    for (int bit = 0; bit < 6; ++bit)
        if (networkEvents->lNetworkEvents & (1 << bit))
            networkEvents->iErrorCode[bit] = st->errors[bit];
    // Clears what was handed out and keeps unselected bits. This and the reset below happen under
    // the same lock as the report, so no event can slip in between and be lost.
    st->recorded &= ~st->mask;
    if (e)
        e->signalled = false;
    return 0;
}

// Each round refreshes the sockets and tests the events under the mutex, then sleeps for a slice
// without it. An event is not reset by a successful wait. If several are set, the lowest index is
// returned.
DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout, BOOL)
{
    if (count == 0 || count > WSA_MAXIMUM_WAIT_EVENTS || !events) {
        SetLastError(WSA_INVALID_PARAMETER);
        return WSA_WAIT_FAILED;
    }
    // Has no meaning for WSA_INFINITE, where the deadline is not looked at.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        std::vector<pollfd> fds;
        {
            std::lock_guard lock(g_mutex);
            // A set, so an event listed twice is looked up once on the sockets. The counting below
            // goes by index, so a duplicate still counts twice and waitAll can reach count.
            std::set<WsaEvent*> waited;
            for (DWORD i = 0; i < count; ++i) {
                WsaEvent* e = KnownEvent(events[i]);
                if (!e) {
                    SetLastError(WSA_INVALID_HANDLE);
                    return WSA_WAIT_FAILED;
                }
                waited.insert(e);
            }
            Refresh(waited);
            DWORD set = 0;
            for (DWORD i = 0; i < count; ++i) {
                if (static_cast<WsaEvent*>(events[i])->signalled) {
                    if (!waitAll)
                        return WSA_WAIT_EVENT_0 + i;
                    ++set;
                }
            }
            if (waitAll && set == count)
                return WSA_WAIT_EVENT_0;
            fds = WatchList(waited);
        }
        int sliceMs = kWaitSliceMs;
        // The timeout is tested after the events, so a timeout of 0 still gets one full look. A 25
        // ms wait with nothing happening sleeps about 10, 10 and 5 ms.
        if (timeout != WSA_INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return WSA_WAIT_TIMEOUT;
            sliceMs = static_cast<int>(std::min<long long>(left.count(), kWaitSliceMs));
        }
        // No socket stands behind the events, for example when another thread is to call
        // WSASetEvent, so a plain sleep takes the place of poll.
        if (fds.empty())
            ::usleep(static_cast<useconds_t>(sliceMs) * 1000);
        else
            ::poll(fds.data(), fds.size(), sliceMs);
    }
}

int WSASend(SOCKET s, LPWSABUF buffers, DWORD bufferCount, LPDWORD bytesSent, DWORD flags,
            LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    if (completion || flags != 0)
        return Fail(WSAEOPNOTSUPP);
    if (!buffers && bufferCount)
        return Fail(WSAEFAULT);
    for (DWORD i = 0; i < bufferCount; ++i)
        if (!buffers[i].buf && buffers[i].len)
            return Fail(WSAEFAULT);
    // Joins the buffers into one block, which lets a partial send be resumed with a single offset.
    const auto gathered = [&] {
        std::vector<char> data;
        for (DWORD i = 0; i < bufferCount; ++i)
            data.insert(data.end(), buffers[i].buf, buffers[i].buf + buffers[i].len);
        return data;
    };
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (!overlapped) {
        // Sending now would overtake the bytes still queued and mix up the stream.
        if (!st->sends.empty())
            return Fail(WSAEWOULDBLOCK);
        int n = SendNow(s, gathered(), !IsNonBlocking(s));
        if (n < 0) {
            // The refused send arms FD_WRITE, which tells the caller when to try again.
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                st->writeArmed = true;
            return FailErrno();
        }
        if (bytesSent)
            *bytesSent = static_cast<DWORD>(n);
        return 0;
    }
    PendingIo io;
    if (bufferCount == 1 && st->sends.empty() && st->receives.empty()) {
        // Nothing queued before it: the bytes go from the caller's buffer, and
        // only a send the socket cannot take whole now is copied and queued.
        ssize_t n;
        do
            n = ::send(Fd(s), buffers[0].buf, buffers[0].len, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        // Finished at once, either whole or with a real error: the result goes straight into the
        // overlapped structure and nothing is queued. A short send or a full socket falls through
        // to the queue.
        if (n == static_cast<ssize_t>(buffers[0].len) || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
            const int error = n < 0 ? WsaErrorFromErrno(errno) : 0;
            io.overlapped = overlapped;
            Complete(io, error, n < 0 ? 0 : static_cast<size_t>(n));
            if (error)
                return Fail(error);
            if (bytesSent)
                *bytesSent = static_cast<DWORD>(n);
            return 0;
        }
        // If the socket took 400 of 1000 bytes, all 1000 are copied below and done starts at 400,
        // so Progress goes on with the remaining 600.
        io.done = n < 0 ? 0 : static_cast<size_t>(n);
    }
    io.data = gathered();
    return StartOverlapped(s, *st, st->sends, std::move(io), overlapped, bytesSent);
}

// Flags such as MSG_PEEK are refused, and unlike WSASend it requires at least one buffer.
int WSARecv(SOCKET s, LPWSABUF buffers, DWORD bufferCount, LPDWORD bytesReceived, LPDWORD flags,
            LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion)
{
    if (completion || (flags && *flags != 0))
        return Fail(WSAEOPNOTSUPP);
    if (!buffers || bufferCount == 0)
        return Fail(WSAEFAULT);
    std::lock_guard lock(g_mutex);
    SocketState* st = KnownSocket(s);
    if (!st)
        return Fail(WSAENOTSOCK);
    if (!overlapped) {
        std::vector<iovec> iov;
        for (DWORD i = 0; i < bufferCount; ++i)
            iov.push_back(iovec{buffers[i].buf, buffers[i].len});
        msghdr msg{};
        msg.msg_iov = iov.data();
        msg.msg_iovlen = iov.size();
        ssize_t n = ::recvmsg(Fd(s), &msg, 0);
        if (n < 0)
            return FailErrno();
        if (bytesReceived)
            *bytesReceived = static_cast<DWORD>(n);
        return 0;
    }
    PendingIo io;
    // Copies the array of WSABUF entries, so the caller may drop that array; the memory the
    // entries point to is still the caller's.
    io.target.assign(buffers, buffers + bufferCount);
    return StartOverlapped(s, *st, st->receives, std::move(io), overlapped, bytesReceived);
}

BOOL WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED overlapped, LPDWORD transfer, BOOL wait, LPDWORD flags)
{
    if (!overlapped || !transfer) {
        SetLastError(WSAEFAULT);
        return FALSE;
    }
    for (;;) {
        {
            std::lock_guard lock(g_mutex);
            // The result is read before the socket is looked up, so an operation cancelled by
            // closesocket still reports WSA_OPERATION_ABORTED and not WSAENOTSOCK.
            if (overlapped->Internal != WSA_IO_PENDING) {
                if (flags)
                    *flags = 0;
                *transfer = static_cast<DWORD>(overlapped->InternalHigh);
                if (overlapped->Internal != 0) {
                    SetLastError(static_cast<DWORD>(overlapped->Internal));
                    return FALSE;
                }
                return TRUE;
            }
            SocketState* st = KnownSocket(s);
            if (!st) {
                SetLastError(WSAENOTSOCK);
                return FALSE;
            }
            // Without wait this call only reads the state; it does not poll the socket or move the
            // operation on.
            if (!wait) {
                SetLastError(WSA_IO_INCOMPLETE);
                return FALSE;
            }
        }
        WSAEVENT e = overlapped->hEvent;
        // The wait is used for its side effect: it refreshes the socket and so moves the operation
        // on. Its answer is not trusted, as the event may have been set by hand; the loop tests
        // Internal again.
        if (!e || WSAWaitForMultipleEvents(1, &e, FALSE, kWaitSliceMs, FALSE) == WSA_WAIT_FAILED)
            ::usleep(kWaitSliceMs * 1000);
    }
}

// Level and option numbers go to the system untranslated, so callers must use the platform's own
// constants.
int setsockopt(SOCKET s, int level, int optionName, const char* value, int length)
{
    if (!value || length < 0)
        return Fail(WSAEFAULT);
    if (::setsockopt(Fd(s), level, optionName, static_cast<const void*>(value), static_cast<socklen_t>(length)) != 0)
        return FailErrno();
    return 0;
}

int getsockopt(SOCKET s, int level, int optionName, char* value, int* length)
{
    if (!value || !length || *length < 0)
        return Fail(WSAEFAULT);
    socklen_t size = static_cast<socklen_t>(*length);
    if (::getsockopt(Fd(s), level, optionName, static_cast<void*>(value), &size) != 0)
        return FailErrno();
    *length = static_cast<int>(size);
    return 0;
}

// Adds two parts: bytes still in the send queue and bytes the kernel holds. A 1000-byte send with
// 400 passed on, of which 300 are unacknowledged, gives 600 + 300 = 900.
int HvlUnacknowledgedBytes(SOCKET s)
{
    size_t pending = 0;
    {
        std::lock_guard lock(g_mutex);
        SocketState* st = KnownSocket(s);
        if (!st)
            return Fail(WSAENOTSOCK), -1;
        // Counts only what is left of each entry; the part already sent is in the kernel's figure
        // if it is still unacknowledged.
        for (const PendingIo& io : st->sends)
            pending += io.data.size() - io.done;
    }
    int queued = 0;
    if (::ioctl(Fd(s), SIOCOUTQ, &queued) != 0)
        return FailErrno(), -1;
    // Limited to the largest int before the cast, so a huge queue cannot turn negative and look
    // like the error value.
    return static_cast<int>(std::min<size_t>(pending + static_cast<size_t>(queued), 0x7FFFFFFF));
}

BOOL HvlPeerClosed(SOCKET s)
{
    // Poll reports POLLHUP, POLLERR and POLLNVAL without being asked, so only POLLRDHUP is
    // requested. Data that arrived before the close may still be waiting to be read.
    pollfd p{Fd(s), POLLRDHUP, 0};
    for (;;) {
        const int rc = ::poll(&p, 1, 0);
        if (rc >= 0)
            return rc > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
        // If the socket cannot be examined at all, the connection counts as ended.
        if (errno != EINTR)
            return TRUE;
    }
}

int HvlResolveIPv4(LPCSTR host, in_addr* address)
{
    if (!host || !address)
        return Fail(WSAEFAULT), WSAEFAULT;
    // A dotted address is converted here and needs no name lookup, which could block.
    if (::inet_pton(AF_INET, host, address) == 1)
        return 0;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty name is not passed to the resolver; it ends as WSAHOST_NOT_FOUND.
    int rc = *host ? ::getaddrinfo(host, nullptr, &hints, &found) : EAI_NONAME;
    // Takes the first address of the list and ignores the others.
    if (rc == 0 && found && found->ai_addr) {
        *address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
        ::freeaddrinfo(found);
        return 0;
    }
    if (found)
        ::freeaddrinfo(found);
    // Temporary and permanent resolver failures keep their own codes, so a caller can decide
    // whether to retry; all other failures become WSAHOST_NOT_FOUND.
    int error = rc == EAI_AGAIN ? WSATRY_AGAIN : rc == EAI_FAIL ? WSANO_RECOVERY : WSAHOST_NOT_FOUND;
    SetLastError(static_cast<DWORD>(error));
    return error;
}
