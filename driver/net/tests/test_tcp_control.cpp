// The autopilot connection against loopback servers of every kind the
// driver meets: one that captures, one that refuses, one that never answers,
// one that dies, one that never reads.
#include "driver/net/TCPControl.h"
#include "platform/win32/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <poll.h>
#include <memory>
#include <string>
#include <thread>

using hvl_test::LoopbackListener;
using hvl_test::MillisecondsSince;
using Clock = std::chrono::steady_clock;

namespace {

CByteArrayEx Bytes(const std::string& s) { return CByteArrayEx(reinterpret_cast<const BYTE*>(s.data()), static_cast<int>(s.size())); }

// A port of 127.0.0.1 bound, and held, by a socket that does not listen: a
// connection to it is refused (instead of finding a port by binding one and
// letting it go, which another program may take meanwhile).
class BoundPort {
public:
    BoundPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = hvl_test::Loopback(0);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n);
        m_port = ntohs(a.sin_port);
    }
    ~BoundPort() { ::close(m_fd); }
    BoundPort(const BoundPort&) = delete;
    BoundPort& operator=(const BoundPort&) = delete;
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A SIGPIPE would end the test program: keep its default while a test runs.
struct DefaultSigpipe {
    void (*previous)(int) = std::signal(SIGPIPE, SIG_DFL);
    ~DefaultSigpipe() { std::signal(SIGPIPE, previous); }
};

TEST(TcpControl, CapturingServerGetsTheExactBytesOfEachMessage)
{
    LoopbackListener listener;
    std::string captured;
    std::thread server([&] {
        int fd = listener.Accept(5000);
        captured = hvl_test::ReadUntilClosed(fd, 5000);
        ::close(fd);
    });
    CTCPControl tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", listener.Port(), CTCPControl::DefaultBufferSize));
    EXPECT_EQ(tcp.GetState(), CTCPControl::Connected);
    EXPECT_EQ(std::string(tcp.GetSocket().m_Host), "127.0.0.1");
    EXPECT_EQ(tcp.GetSocket().m_ReceiveBuffer.GetSize(), CTCPControl::DefaultBufferSize);
    const std::string messages[] = {
        "$GPXTE,A,A,0.50,L,N,D*03\r\n",
        std::string("\x02" "3599-0123050" "\xC8" "\x03\r\n", 17), // RobNav: a sum byte above 0x7F
        "$1AO+00260.00\r\n",
    };
    std::string expected;
    for (const std::string& m : messages) {
        EXPECT_TRUE(tcp.Send(Bytes(m), 500));
        expected += m;
    }
    EXPECT_EQ(tcp.GetState(), CTCPControl::Connected);
    tcp.Reset();
    server.join();
    EXPECT_EQ(captured, expected);
    EXPECT_EQ(captured.find('\0'), std::string::npos);
}

// How a connection attempt ends against each kind of server.
TEST(TcpControl, ConnectOutcomes)
{
    struct Case {
        const char* legend;
        std::function<std::unique_ptr<LoopbackListener>(int& port)> server;
        const char* host;
        bool connected;
    };
    std::vector<int> fillers;
    const BoundPort bound;
    const Case cases[] = {
        {"listener accepts", [](int& port) {
             auto l = std::make_unique<LoopbackListener>();
             port = l->Port();
             return l;
         }, "127.0.0.1", true},
        {"listener by name", [](int& port) {
             auto l = std::make_unique<LoopbackListener>();
             port = l->Port();
             return l;
         }, "localhost", true},
        {"refused: a port bound but not listening", [&bound](int& port) {
             // Held bound for the case, so that no other program can take
             // the port meanwhile.
             port = bound.Port();
             return nullptr;
         }, "127.0.0.1", false},
        {"accept queue full: never answered", [&fillers](int& port) {
             auto l = std::make_unique<LoopbackListener>(0);
             port = l->Port();
             // Backlog 0 holds one connection; left unaccepted, it fills the queue.
             int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_in a = hvl_test::Loopback(static_cast<uint16_t>(port));
             ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
             fillers.push_back(fd);
             return l;
         }, "127.0.0.1", false},
        {"name that cannot be resolved", [](int& port) {
             port = 9;
             return nullptr;
         }, "", false},
        {"port -1", [](int& port) {
             port = -1;
             return nullptr;
         }, "127.0.0.1", false},
        {"port 0", [](int& port) {
             port = 0;
             return nullptr;
         }, "127.0.0.1", false},
        {"port 65536", [](int& port) {
             port = 65536;
             return nullptr;
         }, "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        int port = 0;
        auto server = c.server(port);
        CTCPControl tcp;
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(tcp.Connect(c.host, port, CTCPControl::DefaultBufferSize), c.connected) << c.legend;
            EXPECT_EQ(tcp.IsConnected(), c.connected) << c.legend;
            if (!c.connected) {
                EXPECT_EQ(tcp.GetSocket().m_pSocket, nullptr) << c.legend << ": the socket is closed and deleted";
                EXPECT_FALSE(tcp.Send(Bytes("x"), 500)) << c.legend;
            }
        }
    }
    for (int fd : fillers)
        ::close(fd);
}

TEST(TcpControl, DeadPeerFailsTheFirstSendAndTheNextAttemptConnects)
{
    DefaultSigpipe sigpipe;
    LoopbackListener listener;
    CTCPControl tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", listener.Port(), CTCPControl::DefaultBufferSize));
    int peer = listener.Accept(2000);
    ASSERT_GE(peer, 0);
    ::close(peer);

    int sends = 0;
    bool failed = false;
    while (!failed && sends < 200) {
        failed = !tcp.Send(Bytes("$GPXTE,A,A,0.50,L,N,D*03\r\n"), 500);
        ++sends;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(failed);
    EXPECT_EQ(tcp.GetState(), CTCPControl::NotConnected);

    // The listener is still there: the next attempt connects and sends.
    ASSERT_TRUE(tcp.Connect("127.0.0.1", listener.Port(), CTCPControl::DefaultBufferSize));
    int again = listener.Accept(2000);
    EXPECT_TRUE(tcp.Send(Bytes("$1AO+00000.00\r\n"), 500));
    EXPECT_EQ(hvl_test::ReadBytes(again, 15, 2000), "$1AO+00000.00\r\n");
    ::close(again);

    // No listener at all: every attempt fails at once.
    listener.Close();
    ::close(listener.Accept(0));
    tcp.Reset();
    EXPECT_FALSE(tcp.Connect("127.0.0.1", listener.Port(), CTCPControl::DefaultBufferSize));
}

// A send into a connection the peer has closed must not be reported done
// with its message lost. The look before a send sees a close
// and a reset without waiting and leaves NotConnected, so the output step
// connects again at once; a live connection stays.
TEST(TcpControl, CheckConnectionSeesAPeerThatClosedOrReset)
{
    DefaultSigpipe sigpipe;
    struct Case {
        const char* legend;
        bool unreadData; // closing with unread data resets the connection
    } cases[] = {{"closed", false}, {"reset", true}};
    for (const Case& c : cases) {
        LoopbackListener listener;
        CTCPControl tcp;
        ASSERT_TRUE(tcp.Connect("127.0.0.1", listener.Port(), CTCPControl::DefaultBufferSize)) << c.legend;
        const int peer = listener.Accept(2000);
        ASSERT_GE(peer, 0);
        EXPECT_TRUE(tcp.CheckConnection()) << c.legend << ": a live connection stays";
        EXPECT_EQ(tcp.GetState(), CTCPControl::Connected);
        if (c.unreadData) {
            ASSERT_TRUE(tcp.Send(Bytes("$1AO+00000.00\r\n"), 500));
            ASSERT_EQ(hvl_test::ReadBytes(peer, 1, 2000).size(), 1u); // the rest stays unread
        }
        ::close(peer);
        // The end has reached this side once its socket reports it.
        pollfd p{static_cast<int>(tcp.GetSocket().m_pSocket->GetSocket()), POLLRDHUP, 0};
        ASSERT_EQ(::poll(&p, 1, 5000), 1) << c.legend;
        EXPECT_FALSE(tcp.CheckConnection()) << c.legend;
        EXPECT_EQ(tcp.GetState(), CTCPControl::NotConnected) << c.legend;
        EXPECT_EQ(tcp.GetSocket().m_pSocket, nullptr) << c.legend << ": the dead socket is closed";
        EXPECT_FALSE(tcp.Send(Bytes("$1AO+00000.00\r\n"), 500)) << c.legend << ": nothing reported sent";
    }
}

TEST(TcpControl, InvalidPortStatusNamesThePort)
{
    const struct {
        int port;
        const char* status;
    } cases[] = {{-1, "INVALID TCP PORT -1 (1-65535)"}, {0, "INVALID TCP PORT 0 (1-65535)"},
                 {1, ""},  {65535, ""},
                 {65536, "INVALID TCP PORT 65536 (1-65535)"}, {70000, "INVALID TCP PORT 70000 (1-65535)"}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(CTCPControl::InvalidPortStatus(c.port).GetString()), c.status) << c.port;
        EXPECT_EQ(CTCPControl::IsValidPort(c.port), *c.status == '\0') << c.port;
    }
}

// A peer that accepts and never reads: its small buffers fill up.
struct StalledPeer {
    LoopbackListener listener{8, 4096};
    int peer = -1;
    std::string big = std::string(16 << 20, 'A');
    ~StalledPeer()
    {
        if (peer >= 0)
            ::close(peer);
    }
};

TEST(TcpControl, SendStillPendingAtTheLimitThenTheNextSendFailsAtOnce)
{
    StalledPeer stalled;
    CTCPControl tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", stalled.listener.Port(), CTCPControl::DefaultBufferSize));
    stalled.peer = stalled.listener.Accept(2000);

    EXPECT_FALSE(tcp.Send(Bytes(stalled.big), 500));
    EXPECT_EQ(tcp.GetState(), CTCPControl::SendPending) << "it gave up at the limit with the send still pending";
    EXPECT_TRUE(tcp.IsConnected()) << "the output step sends again instead of reconnecting";

    EXPECT_FALSE(tcp.Send(Bytes("$1AO+00000.00\r\n"), 500));
    EXPECT_EQ(tcp.GetState(), CTCPControl::NotConnected);
    EXPECT_EQ(tcp.GetSocket().m_pSocket->GetLastError(), WSAEALREADY) << "refused at once, nothing started";

    ASSERT_TRUE(tcp.Connect("127.0.0.1", stalled.listener.Port(), CTCPControl::DefaultBufferSize));
    EXPECT_EQ(tcp.GetState(), CTCPControl::Connected);
}

TEST(HvlSocket, SecondSendWhilePendingStartsNothing)
{
    StalledPeer stalled;
    CHVLSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_STREAM, FD_CONNECT));
    socket.m_ConnectTimeout = 3.0;
    int rc = socket.Connect("127.0.0.1", stalled.listener.Port());
    if (rc == CHVLSocket::InProgress)
        rc = socket.WaitForConnect(2000);
    ASSERT_EQ(rc, CHVLSocket::Done);
    stalled.peer = stalled.listener.Accept(2000);

    const auto* big = reinterpret_cast<const BYTE*>(stalled.big.data());
    ASSERT_EQ(socket.Send(big, static_cast<int>(stalled.big.size())), CHVLSocket::InProgress);
    EXPECT_EQ(socket.Send(reinterpret_cast<const BYTE*>("tail"), 4), CHVLSocket::Failed);
    EXPECT_EQ(socket.GetLastError(), WSAEALREADY);
    EXPECT_TRUE(socket.IsSendPending());

    // Once the peer reads, the first send finishes whole and nothing follows it.
    std::string received;
    std::thread reader([&] { received = hvl_test::ReadBytes(stalled.peer, stalled.big.size(), 20000); });
    auto start = Clock::now();
    rc = CHVLSocket::InProgress;
    while (rc == CHVLSocket::InProgress && MillisecondsSince(start) < 20000)
        rc = socket.WaitForSend(50);
    EXPECT_EQ(rc, CHVLSocket::Done);
    EXPECT_EQ(socket.GetBytesSent(), stalled.big.size());
    reader.join();
    EXPECT_EQ(received, stalled.big);
    EXPECT_EQ(hvl_test::ReadBytes(stalled.peer, 4, 100), "") << "the refused send left no bytes";
}

TEST(HvlSocket, PendingSendEndedByAResetIsAFailure)
{
    DefaultSigpipe sigpipe;
    StalledPeer stalled;
    CHVLSocket socket;
    ASSERT_TRUE(socket.Create(0, SOCK_STREAM, FD_CONNECT));
    int rc = socket.Connect("127.0.0.1", stalled.listener.Port());
    if (rc == CHVLSocket::InProgress)
        rc = socket.WaitForConnect(2000);
    ASSERT_EQ(rc, CHVLSocket::Done);
    stalled.peer = stalled.listener.Accept(2000);
    ASSERT_EQ(socket.Send(reinterpret_cast<const BYTE*>(stalled.big.data()), static_cast<int>(stalled.big.size())),
              CHVLSocket::InProgress);
    // Closing with unread data resets the connection.
    ::close(stalled.peer);
    stalled.peer = -1;
    auto start = Clock::now();
    rc = CHVLSocket::InProgress;
    while (rc == CHVLSocket::InProgress && MillisecondsSince(start) < 5000)
        rc = socket.WaitForSend(50);
    EXPECT_EQ(rc, CHVLSocket::Failed);
    EXPECT_EQ(socket.GetLastError(), WSAECONNRESET);
    EXPECT_FALSE(socket.IsSendPending());
}

TEST(TcpControl, PollQueuesWhatTheServerSendsAndKeepsAtMostAHundred)
{
    LoopbackListener listener;
    CTCPControl tcp;
    ASSERT_TRUE(tcp.Connect("127.0.0.1", listener.Port(), 16));
    int peer = listener.Accept(2000);
    ASSERT_GE(peer, 0);
    EXPECT_EQ(tcp.Poll(false), 0);
    EXPECT_EQ(tcp.GetState(), CTCPControl::ReceivePending);
    ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
    int queued = 0;
    for (int i = 0; i < 200 && queued == 0; ++i)
        queued = tcp.Poll(false);
    ASSERT_EQ(queued, 1);
    EXPECT_EQ(tcp.GetState(), CTCPControl::Connected);
    const CByteArrayEx& first = tcp.GetReceived().front();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.GetData()), first.GetSize()), "hello");

    const std::string flood(16 * 150, 'x');
    ASSERT_EQ(::send(peer, flood.data(), flood.size(), 0), static_cast<ssize_t>(flood.size()));
    for (int i = 0; i < 2000 && tcp.GetReceived().size() < CTCPControl::MaxQueued; ++i)
        tcp.Poll(false);
    for (int i = 0; i < 60; ++i) // the rest of the flood arrives; the oldest go
        tcp.Poll(false);
    EXPECT_EQ(tcp.GetReceived().size(), CTCPControl::MaxQueued);

    // The server leaves: with the flag a failed receive ends the connection.
    ::close(peer);
    for (int i = 0; i < 400 && tcp.GetState() != CTCPControl::NotConnected; ++i)
        tcp.Poll(true);
    EXPECT_EQ(tcp.GetState(), CTCPControl::NotConnected);
    tcp.Reset();
    EXPECT_TRUE(tcp.GetReceived().empty());
    EXPECT_EQ(tcp.GetSocket().m_ReceiveBufferSize, CTCPControl::DefaultBufferSize);
}

} // namespace
