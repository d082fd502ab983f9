// The listener's server on loopback: a connection, a drop, the next
// connection; and the program itself in its own process.
#include "tools/autopilot-listener/listener.h"
#include "platform/win32/tests/loopback_server.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <streambuf>
#include <sys/wait.h>
#include <thread>
#include <time.h>

using namespace Hvl::autopilot_listener;

// The spawn call in the last test passes this on, so the child program runs with the test's own
// environment.
extern char** environ;

namespace {

// An output stream the server thread writes while the test waits for lines.
class LockedText : public std::streambuf {
public:
    // Returns the whole text collected so far whether or not the needle came, so a failed
    // comparison in the caller shows what did arrive. An empty needle is found at once, which
    // turns the call into a plain snapshot.
    std::string WaitFor(const std::string& needle, int timeoutMs)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, hvl_test::Bound(std::chrono::milliseconds(timeoutMs)),
                           [&] { return m_text.find(needle) != std::string::npos; });
        return m_text;
    }

protected:
    // No put area is ever set, so single characters written to the stream arrive here. They go
    // through xsputn, which takes the lock; locking here too would deadlock, as the mutex is not
    // recursive.
    int overflow(int c) override
    {
        if (c != EOF) {
            char ch = static_cast<char>(c);
            xsputn(&ch, 1);
        }
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        std::lock_guard lock(m_mutex);
        m_text.append(s, static_cast<size_t>(n));
        m_changed.notify_all();
        return n;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_text;
};

// A failed connect is recorded as a test failure but the descriptor is still returned, and the
// caller closes it. Success only means the system has queued the connection, not that the server
// has accepted it yet.
int ConnectTo(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = hvl_test::Loopback(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
}

// The two digits after the star are the XOR of the characters between the dollar sign and the
// star, here 0x03, which gives checksum=ok. Sends use sizeof minus 1 to leave out the terminating
// zero.
const char kXte[] = "$GPXTE,A,A,0.50,L,N,D*03\r\n";

// The expected text grows step by step and is compared with the whole output each time, so an
// extra, missing or misplaced line fails the test.
TEST(ListenerServer, AcceptsAgainAfterADropAndANewerConnectionReplacesAnOlder)
{
    // Port 0 lets the system pick a free port, which port() then reports, so tests running side by
    // side do not collide.
    listener server(0);
    ASSERT_NE(server.port(), 0);
    LockedText text;
    std::ostream out(&text);
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(out, stop); });

    const std::string xteLine =
        "XTE talker=GP status_1=A status_2=A xte_magnitude=0.50 steer_direction=L xte_unit=N mode=D checksum=ok\n";
    // The second send has no line end, so its bytes can only be reported once the connection
    // closes, and the report comes before the closing line.
    std::string expected = "connection opened\n" + xteLine +
                           "bad frame: cut by the end of the connection: $GPHDT\n"
                           "connection closed\n";
    int first = ConnectTo(server.port());
    ::send(first, kXte, sizeof kXte - 1, 0);
    ::send(first, "$GPHDT", 6, 0);
    ::close(first);
    // Waiting here before connecting again fixes the order of the lines: the first connection is
    // fully reported before the second can open.
    EXPECT_EQ(text.WaitFor(expected, 60000), expected);

    int second = ConnectTo(server.port());
    ::send(second, kXte, sizeof kXte - 1, 0);
    expected += "connection opened\n" + xteLine;
    EXPECT_EQ(text.WaitFor(expected, 60000), expected);

    int third = ConnectTo(server.port()); // the second is given up for it
    expected += "connection closed\nconnection opened\n";
    EXPECT_EQ(text.WaitFor(expected, 60000), expected);
    // The flag has to be set before the join, which lasts until serve returns. Both sockets are
    // still open at that point, so the last closing line comes from serve ending and not from a
    // peer hanging up.
    stop = true;
    serving.join();
    ::close(second);
    ::close(third);
    // The serving thread has ended, so the text is final and no wait is needed.
    EXPECT_EQ(text.WaitFor("", 0), expected + "connection closed\n");
}

// With stamps each decoded line carries the CLOCK_MONOTONIC time its bytes
// arrived: after the send, before this test read the line.
TEST(ListenerServer, StampedLinesCarryTheArrivalOnTheMonotonicClock)
{
    listener server(0);
    LockedText text;
    std::ostream out(&text);
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(out, stop, true); });
    // Seconds as a double: 12 s and 500000000 ns give 12.5.
    const auto monotonic = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    };
    int fd = ConnectTo(server.port());
    // Taken before the send, this is the lower bound for the stamp; the reading after the join is
    // the upper bound.
    const double sent = monotonic();
    ::send(fd, kXte, sizeof kXte - 1, 0);
    const std::string all = text.WaitFor("checksum=ok at=", 60000);
    stop = true;
    serving.join();
    ::close(fd);
    const double read = monotonic();

    const size_t start = all.find("XTE talker=");
    ASSERT_NE(start, std::string::npos) << all;
    std::string line = all.substr(start, all.find('\n', start) - start);
    double arrived = 0.0;
    // The call strips the suffix from the line and hands out its time, so what is left must equal
    // the unstamped line.
    ASSERT_TRUE(take_arrival_suffix(line, arrived)) << line;
    EXPECT_EQ(line, "XTE talker=GP status_1=A status_2=A xte_magnitude=0.50 steer_direction=L xte_unit=N mode=D "
                    "checksum=ok");
    EXPECT_GE(arrived, sent);
    EXPECT_LE(arrived, read);
    EXPECT_EQ(all.find("connection opened at="), std::string::npos) << "only decoded lines are stamped";

    std::string plain = "XTE talker=GP checksum=ok";
    EXPECT_FALSE(take_arrival_suffix(plain, arrived));
    EXPECT_EQ(plain, "XTE talker=GP checksum=ok");
    // A number followed by other characters is refused as a whole, not read as 12.
    std::string bad = "XTE checksum=ok at=12x";
    EXPECT_FALSE(take_arrival_suffix(bad, arrived));
    EXPECT_EQ(arrival_suffix(12.5), " at=12.500000000");
}

TEST(ListenerServer, BusyPortIsRefused)
{
    // The first listener stays alive to the end of the test, so its port is still taken when the
    // second one asks for it.
    listener first(0);
    EXPECT_THROW(listener second(first.port()), listen_error);
}

// Reads the child's output until the needle shows, within the bound.
std::string ReadUntil(int fd, const std::string& needle, int timeoutMs)
{
    std::string text;
    // One deadline covers all rounds, so output that trickles in cannot stretch the wait.
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(timeoutMs));
    char buffer[512];
    // The whole text is searched each time because the needle may be split over two reads. Bytes
    // that follow it in the same read are returned too.
    while (text.find(needle) == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) != 1)
            break;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // Zero means every write end is closed, usually because the child has ended; the caller
        // gets what came before.
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

TEST(ListenerProgram, PrintsItsPortAndTheMessagesThenEndsOnSigterm)
{
    int pipeFds[2];
    // Both ends close on exec, so the child keeps only the copy made as its standard output, which
    // does not carry that flag.
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    char program[] = AUTOPILOT_LISTENER_PROGRAM;
    char portFlag[] = "--port";
    char zero[] = "0";
    char* argv[] = {program, portFlag, zero, nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);

    // The parent's write end is closed by now, so a child that dies early gives end of file here
    // instead of using up the whole bound.
    std::string text = ReadUntil(pipeFds[0], "\n", 60000);
    unsigned port = 0;
    ASSERT_EQ(std::sscanf(text.c_str(), "listening on 127.0.0.1:%u", &port), 1) << text;
    int fd = ConnectTo(static_cast<uint16_t>(port));
    ::send(fd, kXte, sizeof kXte - 1, 0);
    text += ReadUntil(pipeFds[0], "checksum=ok\n", 60000);
    EXPECT_NE(text.find("XTE talker=GP"), std::string::npos) << text;
    ::close(fd);

    ::kill(child, SIGTERM);
    // This value does not read as a normal exit. waitpid leaves it alone while the child runs, so
    // a child that outlasts the 500 rounds of 10 ms, about 5 s, falls into the kill branch below.
    int status = -1;
    for (int i = 0; i < 500 && ::waitpid(child, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!WIFEXITED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        ADD_FAILURE() << "the listener did not end on SIGTERM";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(pipeFds[0]);
}

} // namespace
