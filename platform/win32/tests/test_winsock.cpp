// The Windows Sockets subset on loopback connections.
#include "platform/win32/WinSock.h"
#include "platform/win32/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using hvl_test::LoopbackListener;
using hvl_test::MillisecondsSince;
using Clock = std::chrono::steady_clock;

namespace {

// A socket of the layer with its network events selected on one event.
struct SelectedSocket {
    // The socket and the event are initialised in this order before the constructor body, which
    // needs both.
    SOCKET s = WSASocketA(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_OVERLAPPED);
    WSAEVENT event = WSACreateEvent();
    // Selecting events also makes the socket non-blocking, which is why Connect can come back
    // before the connection is made.
    explicit SelectedSocket(LONG mask) { EXPECT_EQ(WSAEventSelect(s, event, mask), 0); }
    // A test that closes the socket itself must set s to INVALID_SOCKET, or it would be closed a
    // second time here.
    ~SelectedSocket()
    {
        if (s != INVALID_SOCKET)
            closesocket(s);
        WSACloseEvent(event);
    }
    int Connect(uint16_t port)
    {
        sockaddr_in a = hvl_test::Loopback(port);
        return connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // The connect's result: 0 or the error FD_CONNECT carried.
    int WaitConnected(DWORD ms)
    {
        // -1 stands for a wait that ended without the event, distinct from 0 and from the positive
        // Windows codes.
        if (WSAWaitForMultipleEvents(1, &event, FALSE, ms, FALSE) != WSA_WAIT_EVENT_0)
            return -1;
        WSANETWORKEVENTS ne;
        // Passing the event makes this call reset it as well as clear the recorded events, so a
        // result can be fetched only once.
        EXPECT_EQ(WSAEnumNetworkEvents(s, event, &ne), 0);
        EXPECT_TRUE(ne.lNetworkEvents & FD_CONNECT);
        return ne.iErrorCode[FD_CONNECT_BIT];
    }
};

TEST(WinSockErrors, WindowsCodesOfPosixErrors)
{
    // Several errors share a code: EPIPE and ECONNRESET both become WSAECONNRESET, so a send to a
    // dead peer reports the same error whichever one the system gives.
    const struct {
        int posix;
        int windows;
    } cases[] = {
        {0, 0},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ENOTCONN, WSAENOTCONN},
        {EADDRINUSE, WSAEADDRINUSE},
        {EBADF, WSAENOTSOCK},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WsaErrorFromErrno(c.posix), c.windows) << c.posix;
    // Pins the numbers themselves to the Windows values, since the table above only compares
    // names.
    EXPECT_EQ(WSAEWOULDBLOCK, 10035);
    EXPECT_EQ(WSA_IO_PENDING, 997);
}

TEST(WinSockStartup, CountedCleanup)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(WSACleanup(), 0);
    // One startup allows one cleanup. The second finds the count at zero and fails, which also
    // means that no other startup may be outstanding when this test runs.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST(WinSockSocket, OnlyIPv4StreamSockets)
{
    EXPECT_EQ(WSASocketA(AF_INET, SOCK_DGRAM, 0, nullptr, 0, 0), INVALID_SOCKET);
    // A wrong socket type and a wrong address family have to be told apart by their codes.
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
    EXPECT_EQ(WSASocketA(AF_INET6, SOCK_STREAM, 0, nullptr, 0, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(closesocket(static_cast<SOCKET>(123456)), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(WinSockEvents, WaitsTimeOutSignalAndRefuseUnknownHandles)
{
    WSAEVENT a = WSACreateEvent(), b = WSACreateEvent();
    WSAEVENT both[] = {a, b};
    auto start = Clock::now();
    EXPECT_EQ(WSAWaitForMultipleEvents(2, both, FALSE, 30, FALSE), WSA_WAIT_TIMEOUT);
    // A little below the 30 ms asked for, to allow for timer rounding.
    EXPECT_GE(MillisecondsSince(start), 25.0);
    ASSERT_TRUE(WSASetEvent(b));
    // The result carries the index of the signalled event: b is at position 1.
    EXPECT_EQ(WSAWaitForMultipleEvents(2, both, FALSE, 0, FALSE), WSA_WAIT_EVENT_0 + 1);
    EXPECT_EQ(WSAWaitForMultipleEvents(2, both, TRUE, 0, FALSE), WSA_WAIT_TIMEOUT);
    ASSERT_TRUE(WSASetEvent(a));
    // The earlier wait that returned for b did not reset it. Events stay set until reset
    // explicitly, so setting a is enough to satisfy the wait for both.
    EXPECT_EQ(WSAWaitForMultipleEvents(2, both, TRUE, 0, FALSE), WSA_WAIT_EVENT_0);
    ASSERT_TRUE(WSAResetEvent(a));
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &a, FALSE, 0, FALSE), WSA_WAIT_TIMEOUT);

    // Set by another thread while this one waits.
    std::thread setter([a] {
        // The pause lets the main thread enter its wait first, so the event has to wake a waiter
        // rather than be found already set.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        WSASetEvent(a);
    });
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &a, FALSE, 2000, FALSE), WSA_WAIT_EVENT_0);
    setter.join();

    EXPECT_TRUE(WSACloseEvent(a));
    // A closed handle must be recognised as unknown rather than time out as an unset event would.
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &a, FALSE, 0, FALSE), WSA_WAIT_FAILED);
    EXPECT_EQ(WSAGetLastError(), WSA_INVALID_HANDLE);
    EXPECT_FALSE(WSASetEvent(a));
    EXPECT_EQ(WSAWaitForMultipleEvents(0, both, FALSE, 0, FALSE), WSA_WAIT_FAILED);
    EXPECT_EQ(WSAGetLastError(), WSA_INVALID_PARAMETER);
    WSACloseEvent(b);
}

TEST(WinSockConnect, NonBlockingConnectReportsItsResultThroughFdConnect)
{
    LoopbackListener listener;
    SelectedSocket client(FD_CONNECT);
    int rc = client.Connect(listener.Port());
    // A loopback connect may finish at once or still be in progress. Both are accepted, and
    // FD_CONNECT must report the result either way.
    if (rc == SOCKET_ERROR) {
        EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    }
    EXPECT_EQ(client.WaitConnected(2000), 0);
    // Handed out once: the event is reset and nothing is recorded any more.
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &client.event, FALSE, 0, FALSE), WSA_WAIT_TIMEOUT);
    int peer = listener.Accept(2000);
    EXPECT_GE(peer, 0);
    ::close(peer);
}

TEST(WinSockConnect, RefusedConnectCarriesConnectionRefused)
{
    SelectedSocket client(FD_CONNECT);
    int rc = client.Connect(hvl_test::UnusedPort());
    // The refusal may come straight from connect or later with the event; the first branch takes
    // the immediate one, the second also covers a connect that returned 0.
    if (rc == SOCKET_ERROR && WSAGetLastError() != WSAEWOULDBLOCK) {
        EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    } else {
        EXPECT_EQ(client.WaitConnected(2000), WSAECONNREFUSED);
    }
}

// A connected pair: the layer's socket and the POSIX peer.
struct Pair {
    // Declared before the client so that it is listening when the constructor connects, and
    // destroyed after it.
    LoopbackListener listener{8, 4096};
    SelectedSocket client{FD_CONNECT};
    // -1 means there is no descriptor to close. Tests that close the peer early put it back to -1,
    // so that the destructor does not close a number that may since have been reused.
    int peer = -1;
    Pair()
    {
        // The return value is dropped because WaitConnected delivers the outcome.
        client.Connect(listener.Port());
        EXPECT_EQ(client.WaitConnected(2000), 0);
        peer = listener.Accept(2000);
        EXPECT_GE(peer, 0);
    }
    ~Pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
};

TEST(WinSockOverlapped, PendingSendContinuesUntilTheWholeBufferIsOut)
{
    Pair pair;
    // 16 MiB, meant to exceed what the socket takes while nobody reads, so that the send has to
    // stay pending.
    std::vector<char> big(16 << 20);
    // i * 7 alone repeats every 256 bytes; adding i / 4096 shifts the pattern by one per 4096-byte
    // stretch. Byte 0 is 0 and byte 4096 is 1, so a lost or swapped stretch shows.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + i / 4096);
    WSAEVENT done = WSACreateEvent();
    WSAOVERLAPPED ov{};
    ov.hEvent = done;
    WSABUF buffer{static_cast<ULONG>(big.size()), big.data()};
    DWORD sent = 0;
    ASSERT_EQ(WSASend(pair.client.s, &buffer, 1, &sent, 0, &ov, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    DWORD transfer = 0, flags = 0;
    // With FALSE for waiting, the call must report the unfinished state instead of blocking.
    EXPECT_FALSE(WSAGetOverlappedResult(pair.client.s, &ov, &transfer, FALSE, &flags));
    EXPECT_EQ(WSAGetLastError(), WSA_IO_INCOMPLETE);
    // Nobody reads yet, so the send cannot finish and its event must stay unset.
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &done, FALSE, 50, FALSE), WSA_WAIT_TIMEOUT);

    // The peer reads while this thread waits; the send goes on in the waits.
    std::string received;
    std::thread reader([&] { received = hvl_test::ReadBytes(pair.peer, big.size(), 20000); });
    auto start = Clock::now();
    DWORD rc = WSA_WAIT_TIMEOUT;
    // Short waits in a loop: each gives the send a chance to go on, and the 20-second limit keeps
    // a stuck send from hanging the test.
    while (rc == WSA_WAIT_TIMEOUT && MillisecondsSince(start) < 20000)
        rc = WSAWaitForMultipleEvents(1, &done, FALSE, 100, FALSE);
    // The reader writes received by reference, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(rc, WSA_WAIT_EVENT_0);
    EXPECT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov, &transfer, FALSE, &flags));
    EXPECT_EQ(transfer, big.size());
    ASSERT_EQ(received.size(), big.size());
    // A plain memcmp, so that a mismatch does not print 16 MiB.
    EXPECT_TRUE(std::memcmp(received.data(), big.data(), big.size()) == 0);
    WSACloseEvent(done);
}

TEST(WinSockOverlapped, SendsCompleteAtOnceOrQueueBehindThePendingOne)
{
    Pair pair;
    WSAEVENT first = WSACreateEvent(), second = WSACreateEvent(), third = WSACreateEvent();

    // A send the socket takes whole is done at once, its event set.
    char small[] = "$GPXTE,A,A,0.5,L,N,D*hh\r\n";
    WSABUF s{static_cast<ULONG>(std::strlen(small)), small};
    WSAOVERLAPPED ov1{};
    ov1.hEvent = first;
    DWORD sent = 0, transfer = 0, flags = 0;
    ASSERT_EQ(WSASend(pair.client.s, &s, 1, &sent, 0, &ov1, nullptr), 0);
    EXPECT_EQ(sent, s.len);
    // Even a send that returned 0 must set its event and answer WSAGetOverlappedResult, so that
    // callers can handle both outcomes alike.
    EXPECT_EQ(WSAWaitForMultipleEvents(1, &first, FALSE, 0, FALSE), WSA_WAIT_EVENT_0);
    EXPECT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov1, &transfer, FALSE, &flags));
    EXPECT_EQ(transfer, s.len);

    // One the socket cannot take whole stays pending, and a later one waits
    // behind it, also once the peer has read enough for the socket to take
    // that one now.
    std::vector<char> big(4 << 20);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 13 + i / 4096);
    WSABUF b{static_cast<ULONG>(big.size()), big.data()};
    WSAOVERLAPPED ov2{};
    ov2.hEvent = second;
    ASSERT_EQ(WSASend(pair.client.s, &b, 1, &sent, 0, &ov2, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    // Reading 8192 bytes takes the small send and the start of the big one, and frees some room in
    // the connection.
    const size_t head = 8192;
    std::string received = hvl_test::ReadBytes(pair.peer, head, 2000);
    ASSERT_EQ(received.size(), head);
    // Gives the freed room time to reach the sending side before the next send is tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    WSAOVERLAPPED ov3{};
    ov3.hEvent = third;
    // These few bytes might fit now, but sending them at once would put them in the middle of the
    // big buffer, so the call has to queue them.
    ASSERT_EQ(WSASend(pair.client.s, &s, 1, &sent, 0, &ov3, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);

    const size_t total = s.len + big.size() + s.len;
    // Appends to the bytes already read, so that received ends up as the whole stream in order.
    std::thread reader([&] { received += hvl_test::ReadBytes(pair.peer, total - head, 20000); });
    WSAEVENT both[] = {second, third};
    auto start = Clock::now();
    DWORD rc = WSA_WAIT_TIMEOUT;
    // TRUE waits for both events, since the queued send can finish only after the big one.
    while (rc == WSA_WAIT_TIMEOUT && MillisecondsSince(start) < 20000)
        rc = WSAWaitForMultipleEvents(2, both, TRUE, 100, FALSE);
    reader.join();
    EXPECT_EQ(rc, WSA_WAIT_EVENT_0);
    EXPECT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov2, &transfer, FALSE, &flags));
    EXPECT_EQ(transfer, big.size());
    EXPECT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov3, &transfer, FALSE, &flags));
    EXPECT_EQ(transfer, s.len);
    ASSERT_EQ(received.size(), total);
    // The three checks cut the stream at s.len and s.len + big.size(), which proves that the sends
    // arrived whole and in the order they were made.
    EXPECT_EQ(received.substr(0, s.len), std::string(small, s.len));
    EXPECT_TRUE(std::memcmp(received.data() + s.len, big.data(), big.size()) == 0);
    EXPECT_EQ(received.substr(s.len + big.size()), std::string(small, s.len));
    for (WSAEVENT e : {first, second, third})
        WSACloseEvent(e);
}

TEST(WinSockOverlapped, ReceiveCompletesWithDataThenWithZeroBytesWhenThePeerCloses)
{
    Pair pair;
    WSAEVENT done = WSACreateEvent();
    char buffer[64] = {};
    WSABUF b{sizeof buffer, buffer};
    WSAOVERLAPPED ov{};
    ov.hEvent = done;
    DWORD got = 0, flags = 0;
    ASSERT_EQ(WSARecv(pair.client.s, &b, 1, &got, &flags, &ov, nullptr), SOCKET_ERROR);
    ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
    ASSERT_EQ(::send(pair.peer, "$AB*hh\r\n", 8, 0), 8);
    ASSERT_EQ(WSAWaitForMultipleEvents(1, &done, FALSE, 2000, FALSE), WSA_WAIT_EVENT_0);
    ASSERT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov, &got, FALSE, &flags));
    // Eight bytes complete a receive with room for 64: it ends with whatever has arrived and does
    // not wait to fill the buffer.
    EXPECT_EQ(std::string(buffer, got), "$AB*hh\r\n");

    ::close(pair.peer);
    pair.peer = -1;
    WSAOVERLAPPED ov2{};
    // The event is still set from the first receive. Starting a pending operation has to clear it,
    // or the wait below would return too early.
    ov2.hEvent = done;
    int rc = WSARecv(pair.client.s, &b, 1, &got, &flags, &ov2, nullptr);
    // The peer's close may already have arrived, in which case the receive finishes at once and
    // got is filled directly.
    if (rc == SOCKET_ERROR) {
        ASSERT_EQ(WSAGetLastError(), WSA_IO_PENDING);
        ASSERT_EQ(WSAWaitForMultipleEvents(1, &done, FALSE, 2000, FALSE), WSA_WAIT_EVENT_0);
        ASSERT_TRUE(WSAGetOverlappedResult(pair.client.s, &ov2, &got, FALSE, &flags));
    }
    EXPECT_EQ(got, 0u);
    WSACloseEvent(done);
}

TEST(WinSockOverlapped, CloseAndCancelAbortPendingOperations)
{
    // Cancelling and closing must leave the pending receive in the same aborted state.
    for (bool useCancel : {true, false}) {
        Pair pair;
        WSAEVENT done = WSACreateEvent();
        char buffer[16];
        WSABUF b{sizeof buffer, buffer};
        WSAOVERLAPPED ov{};
        ov.hEvent = done;
        DWORD got = 0, flags = 0;
        ASSERT_EQ(WSARecv(pair.client.s, &b, 1, &got, &flags, &ov, nullptr), SOCKET_ERROR);
        if (useCancel) {
            EXPECT_TRUE(CancelIo(reinterpret_cast<HANDLE>(pair.client.s)));
        } else {
            EXPECT_EQ(closesocket(pair.client.s), 0);
            // Stops the destructor from closing the socket a second time.
            pair.client.s = INVALID_SOCKET;
        }
        // A zero timeout: the abort must be complete by the time the cancelling call returns.
        EXPECT_EQ(WSAWaitForMultipleEvents(1, &done, FALSE, 0, FALSE), WSA_WAIT_EVENT_0);
        // Read straight from the structure, because after closesocket there is no socket left to
        // ask for the result.
        EXPECT_EQ(ov.Internal, static_cast<ULONG_PTR>(WSA_OPERATION_ABORTED));
        // The peer's bytes must not land in the buffer of an aborted receive.
        ::send(pair.peer, "x", 1, MSG_NOSIGNAL);
        // Pending operations move on inside waits, so this one gives a receive that was wrongly
        // kept the chance to take the byte.
        WSAWaitForMultipleEvents(1, &done, FALSE, 20, FALSE);
        EXPECT_EQ(ov.InternalHigh, 0u);
        WSACloseEvent(done);
    }
}

TEST(WinSockOverlapped, DeadPeerGivesAnErrorAndNoSigpipe)
{
    auto previous = std::signal(SIGPIPE, SIG_DFL); // a SIGPIPE would end the test program
    Pair pair;
    ::close(pair.peer);
    pair.peer = -1;
    WSAEVENT done = WSACreateEvent();
    int error = 0;
    // The first sends after the close can still succeed, because the peer's reset takes a moment
    // to come back. Up to 200 tries with short pauses leave time for it.
    for (int i = 0; i < 200 && error == 0; ++i) {
        char data[512] = "$GPXTE,A,A,0.5,L,N,D*hh\r\n";
        WSABUF b{sizeof data, data};
        WSAOVERLAPPED ov{};
        ov.hEvent = done;
        DWORD sent = 0;
        if (WSASend(pair.client.s, &b, 1, &sent, 0, &ov, nullptr) == SOCKET_ERROR) {
            error = WSAGetLastError();
            if (error == WSA_IO_PENDING) {
                WSAWaitForMultipleEvents(1, &done, FALSE, 200, FALSE);
                DWORD flags = 0;
                // A send that completes after all counts as no error, so the loop tries again.
                error = WSAGetOverlappedResult(pair.client.s, &ov, &sent, FALSE, &flags) ? 0 : WSAGetLastError();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(error, WSAECONNRESET);
    WSACloseEvent(done);
    // The signal setting belongs to the whole process, so the earlier one is put back for the
    // tests that follow.
    std::signal(SIGPIPE, previous);
}

TEST(WinSockEvents, ReadAndCloseAreRecorded)
{
    Pair pair;
    // Replaces the FD_CONNECT selection made by Pair, so connect events must no longer be
    // reported.
    ASSERT_EQ(WSAEventSelect(pair.client.s, pair.client.event, FD_READ | FD_CLOSE), 0);
    ::send(pair.peer, "abc", 3, 0);
    ::close(pair.peer);
    pair.peer = -1;
    LONG seen = 0;
    auto start = Clock::now();
    // The data and the close may be reported together or in separate rounds, so the bits are
    // collected until both have been seen. The three bytes are never read, and the close has to be
    // reported all the same.
    while ((seen & (FD_READ | FD_CLOSE)) != (FD_READ | FD_CLOSE) && MillisecondsSince(start) < 2000) {
        if (WSAWaitForMultipleEvents(1, &pair.client.event, FALSE, 100, FALSE) == WSA_WAIT_EVENT_0) {
            WSANETWORKEVENTS ne;
            ASSERT_EQ(WSAEnumNetworkEvents(pair.client.s, pair.client.event, &ne), 0);
            seen |= ne.lNetworkEvents;
            if (ne.lNetworkEvents & FD_CLOSE) {
                // An orderly close carries no error.
                EXPECT_EQ(ne.iErrorCode[FD_CLOSE_BIT], 0);
            }
        }
    }
    EXPECT_EQ(seen & (FD_READ | FD_CLOSE), FD_READ | FD_CLOSE);
    EXPECT_EQ(seen & FD_CONNECT, 0) << "masked out";
}

TEST(WinSockNames, DottedAddressesAndLocalNames)
{
    in_addr a{};
    EXPECT_EQ(HvlResolveIPv4("127.0.0.1", &a), 0);
    // The address is stored in network byte order, hence the htonl.
    EXPECT_EQ(a.s_addr, htonl(INADDR_LOOPBACK));
    a = in_addr{};
    EXPECT_EQ(HvlResolveIPv4("localhost", &a), 0);
    // Only the first octet is checked, so any loopback address the system gives for the name will
    // do.
    EXPECT_EQ(ntohl(a.s_addr) >> 24, 127u);
    EXPECT_EQ(HvlResolveIPv4("", &a), WSAHOST_NOT_FOUND);
    // The code must be both returned and left as the last error.
    EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
}

} // namespace
