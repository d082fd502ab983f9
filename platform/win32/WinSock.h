// The Windows Sockets subset the system's TCP client is written against, over
// BSD sockets: IPv4 stream sockets, non-blocking connect, event selection,
// waits on socket events and "overlapped" sends and receives.
//
// SOCKET values are the descriptors themselves. Events from WSACreateEvent
// are process-local, always manual-reset, and only the functions here know
// them. A wait looks at the sockets behind the events it waits on through
// poll(): the network events a socket has selected, and the overlapped
// operations that will signal the event. Overlapped sends and receives are
// non-blocking calls: what cannot be done at once stays pending and goes on
// during later waits (a partial send continues until the whole buffer is
// out), then its event is set and its result sits in the WSAOVERLAPPED.
// Every send carries MSG_NOSIGNAL, so a dead peer gives an error, never
// SIGPIPE. Failures set the thread's last error (WSAGetLastError is
// GetLastError) to the Windows codes below.
#pragma once

#include "platform/win32/Error.h"
#include "platform/win32/Types.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

using WSAEVENT = HANDLE;
inline WSAEVENT const WSA_INVALID_EVENT = nullptr;

// Windows Sockets error codes (the numbers of Windows).
inline constexpr int WSAEINTR = 10004;
inline constexpr int WSAEBADF = 10009;
inline constexpr int WSAEACCES = 10013;
inline constexpr int WSAEFAULT = 10014;
inline constexpr int WSAEINVAL = 10022;
inline constexpr int WSAEMFILE = 10024;
inline constexpr int WSAEWOULDBLOCK = 10035;
inline constexpr int WSAEINPROGRESS = 10036;
inline constexpr int WSAEALREADY = 10037;
inline constexpr int WSAENOTSOCK = 10038;
inline constexpr int WSAEMSGSIZE = 10040;
inline constexpr int WSAEPROTOTYPE = 10041;
inline constexpr int WSAEPROTONOSUPPORT = 10043;
inline constexpr int WSAESOCKTNOSUPPORT = 10044;
inline constexpr int WSAEOPNOTSUPP = 10045;
inline constexpr int WSAEAFNOSUPPORT = 10047;
inline constexpr int WSAEADDRINUSE = 10048;
inline constexpr int WSAEADDRNOTAVAIL = 10049;
inline constexpr int WSAENETDOWN = 10050;
inline constexpr int WSAENETUNREACH = 10051;
inline constexpr int WSAECONNABORTED = 10053;
inline constexpr int WSAECONNRESET = 10054;
inline constexpr int WSAENOBUFS = 10055;
inline constexpr int WSAEISCONN = 10056;
inline constexpr int WSAENOTCONN = 10057;
inline constexpr int WSAESHUTDOWN = 10058;
inline constexpr int WSAETIMEDOUT = 10060;
inline constexpr int WSAECONNREFUSED = 10061;
inline constexpr int WSAEHOSTUNREACH = 10065;
inline constexpr int WSANOTINITIALISED = 10093;
inline constexpr int WSAHOST_NOT_FOUND = 11001;
inline constexpr int WSATRY_AGAIN = 11002;
inline constexpr int WSANO_RECOVERY = 11003;
inline constexpr int WSANO_DATA = 11004;
inline constexpr int WSA_INVALID_HANDLE = 6;
inline constexpr int WSA_NOT_ENOUGH_MEMORY = 8;
inline constexpr int WSA_INVALID_PARAMETER = 87;
inline constexpr int WSA_OPERATION_ABORTED = 995;
inline constexpr int WSA_IO_INCOMPLETE = 996;
inline constexpr int WSA_IO_PENDING = 997;

// Network events of WSAEventSelect and their bit numbers.
inline constexpr LONG FD_READ = 0x01;
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;
inline constexpr int FD_READ_BIT = 0;
inline constexpr int FD_WRITE_BIT = 1;
inline constexpr int FD_OOB_BIT = 2;
inline constexpr int FD_ACCEPT_BIT = 3;
inline constexpr int FD_CONNECT_BIT = 4;
inline constexpr int FD_CLOSE_BIT = 5;
inline constexpr int FD_MAX_EVENTS = 10;
// The six events this layer reports (mask 63).
inline constexpr LONG FD_SOCKET_EVENTS = 0x3F;

inline constexpr DWORD WSA_FLAG_OVERLAPPED = 0x01;

inline constexpr DWORD WSA_WAIT_EVENT_0 = 0;
inline constexpr DWORD WSA_WAIT_TIMEOUT = 258;
inline constexpr DWORD WSA_WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD WSA_INFINITE = 0xFFFFFFFFu;
inline constexpr DWORD WSA_MAXIMUM_WAIT_EVENTS = 64;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

struct WSABUF {
    ULONG len;
    CHAR* buf;
};
using LPWSABUF = WSABUF*;

// Internal holds the state of the operation (WSA_IO_PENDING while it runs,
// then 0 or its error code), InternalHigh the bytes it moved.
struct WSAOVERLAPPED {
    ULONG_PTR Internal;
    ULONG_PTR InternalHigh;
    DWORD Offset;
    DWORD OffsetHigh;
    WSAEVENT hEvent;
};
using LPWSAOVERLAPPED = WSAOVERLAPPED*;
using LPWSAOVERLAPPED_COMPLETION_ROUTINE = void (*)(DWORD, DWORD, LPWSAOVERLAPPED, DWORD);

struct WSANETWORKEVENTS {
    LONG lNetworkEvents;
    int iErrorCode[FD_MAX_EVENTS];
};
using LPWSANETWORKEVENTS = WSANETWORKEVENTS*;

// Counted start-up and clean-up; WSACleanup without a start-up fails with
// WSANOTINITIALISED. The other calls do not require a start-up.
int WSAStartup(WORD versionRequested, LPWSADATA data);
int WSACleanup();
int WSAGetLastError();
void WSASetLastError(int error);

// Only AF_INET with SOCK_STREAM (protocol 0 or IPPROTO_TCP) is offered.
SOCKET WSASocketA(int af, int type, int protocol, void* protocolInfo, unsigned group, DWORD flags);
int bind(SOCKET s, const sockaddr* name, int nameLength);
// A non-blocking socket (one with selected events) reports WSAEWOULDBLOCK
// while the connection is under way; FD_CONNECT then carries its result.
int connect(SOCKET s, const sockaddr* name, int nameLength);
int WSAConnect(SOCKET s, const sockaddr* name, int nameLength, LPWSABUF callerData, LPWSABUF calleeData,
               void* sqos, void* gqos);
int getpeername(SOCKET s, sockaddr* name, int* nameLength);
// Cancels the socket's pending operations (they complete with
// WSA_OPERATION_ABORTED and set their events) and closes it.
int closesocket(SOCKET s);
// The socket's pending overlapped operations complete with
// WSA_OPERATION_ABORTED. The handle is the SOCKET value.
BOOL CancelIo(HANDLE file);

WSAEVENT WSACreateEvent();
BOOL WSACloseEvent(WSAEVENT event);
BOOL WSASetEvent(WSAEVENT event);
BOOL WSAResetEvent(WSAEVENT event);

// Associates the event with the socket's network events in the mask (0 ends
// the association); a nonzero mask makes the socket non-blocking. Events are
// recorded as they occur and set the event; WSAEnumNetworkEvents hands them
// out (with their error codes, FD_CONNECT's being the connect's result),
// clears them and resets the given event.
int WSAEventSelect(SOCKET s, WSAEVENT event, LONG networkEvents);
int WSAEnumNetworkEvents(SOCKET s, WSAEVENT event, LPWSANETWORKEVENTS networkEvents);

// Waits until one (or, with waitAll, every) event is set: WSA_WAIT_EVENT_0 +
// index, WSA_WAIT_TIMEOUT, or WSA_WAIT_FAILED with the reason as last error.
// An event set by another thread is seen within 10 ms. Alertable waits are
// not offered (the flag is ignored).
DWORD WSAWaitForMultipleEvents(DWORD count, const WSAEVENT* events, BOOL waitAll, DWORD timeout, BOOL alertable);

// With an overlapped structure: 0 when done at once (the event is set too),
// else SOCKET_ERROR with WSA_IO_PENDING or the error. The event is reset when
// the operation starts. Sends keep their order: a send queued behind a
// pending one waits for it. A pending receive writes into the caller's
// buffers later, which must stay valid until it completes or is cancelled.
// Without one, the call does what the socket's mode allows at once.
// Completion routines are not offered.
int WSASend(SOCKET s, LPWSABUF buffers, DWORD bufferCount, LPDWORD bytesSent, DWORD flags,
            LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
int WSARecv(SOCKET s, LPWSABUF buffers, DWORD bufferCount, LPDWORD bytesReceived, LPDWORD flags,
            LPWSAOVERLAPPED overlapped, LPWSAOVERLAPPED_COMPLETION_ROUTINE completion);
// The result of an overlapped operation: FALSE with WSA_IO_INCOMPLETE while
// it runs (wait FALSE), FALSE with its error when it failed.
BOOL WSAGetOverlappedResult(SOCKET s, LPWSAOVERLAPPED overlapped, LPDWORD transfer, BOOL wait, LPDWORD flags);

// Socket options, as the BSD calls take them (SOL_SOCKET SO_SNDBUF, ...).
int setsockopt(SOCKET s, int level, int optionName, const char* value, int length);
int getsockopt(SOCKET s, int level, int optionName, char* value, int* length);

// Bytes handed to the socket that the peer has not acknowledged yet: what
// the system still holds for it and what pending overlapped sends have not
// passed on. -1 with the last error set when it cannot be told.
int HvlUnacknowledgedBytes(SOCKET s);
// Whether the connection has ended from the peer's side (a close, a reset
// or a socket error), looked at without waiting and without reading.
BOOL HvlPeerClosed(SOCKET s);

// Resolves a dotted IPv4 address or a host name (getaddrinfo, IPv4 only).
// Returns 0 with the address in network order, else WSAHOST_NOT_FOUND,
// WSATRY_AGAIN or WSANO_RECOVERY (also set as last error).
int HvlResolveIPv4(LPCSTR host, in_addr* address);

// The Windows Sockets code that names a POSIX errno value of a socket call.
int WsaErrorFromErrno(int errnoValue);
