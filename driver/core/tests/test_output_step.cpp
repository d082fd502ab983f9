// The output step as the dialog and the autopilot see it: what is sent,
// the status text, the display values and records, the cycle-done timer;
// and the TCP connection against servers on loopback that accept, refuse,
// never answer or go away.
#include "driver/core/tests/sentence_checks.h"
#include "driver/core/tests/step_fixture.h"
#include "platform/win32/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

using namespace driver_test;

namespace
{

constexpr const char* kNoConnection = "NO CONNECTION WITH TCP SERVER";
// Generous bound of one connect attempt (the step waits 500 ms).
constexpr double kAttemptBoundMs = 3000.0;

class OutputStepTest : public OutputAtPortTest
{
  protected:
    struct cycle {
        std::string message, status, extra;
        int timers;
        double ms;
    };
    cycle Cycle()
    {
        const int before = view.CountTimers(TIMER_CYCLE_DONE);
        const auto start = std::chrono::steady_clock::now();
        driver->Output();
        cycle c;
        c.ms = hvl_test::MillisecondsSince(start);
        CSharedResults& results = view.shared.Results;
        CSingleLock lock(&results, TRUE);
        c.message = Str(results.Message);
        c.status = Str(results.Status);
        c.extra = Str(results.ExtraSentences);
        c.timers = view.CountTimers(TIMER_CYCLE_DONE) - before;
        return c;
    }
};


} // namespace

TEST_F(OutputStepTest, ShowsMessageValuesAndRecordAndPostsTheTimer)
{
    StartAt(-1);
    view.shared.HoldYourHorses = 1; // nothing sent: the status stays empty
    view.shared.TrackOffset = 2.5;
    const cycle c = Cycle();
    EXPECT_EQ(c.message, kXte);
    EXPECT_TRUE(AllChecksumsHold(c.message));
    EXPECT_EQ(c.status, "");
    EXPECT_EQ(c.extra.compare(0, 7, "$GPGGA,"), 0);
    EXPECT_EQ(c.timers, 1);
    EXPECT_FLOAT_EQ(view.shared.CrossTrackError.Get(), 10.0);
    EXPECT_FLOAT_EQ(view.shared.VelocityAlong.Get(), 2.0);
    EXPECT_NEAR(view.shared.VelocityAcross.Get(), 0.0, 1e-6);
    EXPECT_DOUBLE_EQ(view.shared.TrackBearing.Get(), 90.0);
    {
        CSingleLock lock(&view.shared.Results, TRUE);
        EXPECT_EQ(view.shared.Results.Result.GetField<double>(NodeResultField::Easting), 500400.0);
    }
    // Euro500 shows the cross-track error less the track offset.
    driver->SetOutputFormat(FORMAT_EURO500);
    EXPECT_EQ(Cycle().message, "$1AO+01500.00\r\n");
    EXPECT_FLOAT_EQ(view.shared.CrossTrackError.Get(), 7.5);
    // Format 0: an empty message, still shown, and a status that says why
    // nothing goes out, held or not.
    driver->SetOutputFormat(FORMAT_NONE);
    for (const LONG hold : {0, 1}) {
        view.shared.HoldYourHorses = hold;
        const cycle none = Cycle();
        EXPECT_EQ(none.message, "") << "held " << hold;
        EXPECT_EQ(none.status, "NO OUTPUT FORMAT SELECTED") << "held " << hold;
        EXPECT_EQ(none.timers, 1) << "held " << hold;
    }
    view.shared.HoldYourHorses = 1;
    driver->SetOutputFormat(FORMAT_EURO500);
    EXPECT_EQ(Cycle().status, "");
}

TEST_F(OutputStepTest, NothingWithoutSelectionOrLine)
{
    StartAt(-1);
    struct row {
        const char* legend;
        LONG adjId, nodeId;
        bool line;
    } rows[] = {
        {"no computation", 0, -1, true},
        {"no node", -1, 0, true},
        {"no line", -1, -1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        view.shared.AdjId = r.adjId;
        view.shared.NodeId = r.nodeId;
        if (!r.line)
            driver->Mainline() = CSurveyLine();
        const cycle c = Cycle();
        EXPECT_EQ(c.timers, 0);
        EXPECT_EQ(c.message, "");
    }
}

// The connection at the output step, server by server.
TEST_F(OutputStepTest, CapturingServerGetsOneMessagePerCycle)
{
    hvl_test::LoopbackListener listener;
    StartAt(listener.Port());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Cycle().status, "");
    const int peer = listener.Accept(2000);
    ASSERT_GE(peer, 0);
    const std::string received = hvl_test::ReadBytes(peer, 3 * kXte.size() + 1, 1000);
    EXPECT_EQ(received, kXte + kXte + kXte); // exact bytes, no NUL, nothing more
    ::close(peer);
}

TEST_F(OutputStepTest, RefusedConnectionSaysSoAtOnce)
{
    StartAt(hvl_test::UnusedPort());
    for (int i = 0; i < 2; ++i) {
        const cycle c = Cycle();
        EXPECT_EQ(c.status, kNoConnection);
        EXPECT_EQ(c.message, kXte); // still formatted and shown
        EXPECT_EQ(c.timers, 1);
        EXPECT_LT(c.ms, kAttemptBoundMs);
    }
}

TEST_F(OutputStepTest, UnansweredConnectGivesUpEachCycle)
{
    // Backlog 0 with one connection left unaccepted: the next connect is
    // never answered.
    hvl_test::LoopbackListener listener(0);
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = hvl_test::Loopback(listener.Port());
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    StartAt(listener.Port());
    for (int i = 0; i < 2; ++i) {
        const cycle c = Cycle();
        EXPECT_EQ(c.status, kNoConnection);
        EXPECT_EQ(c.timers, 1);
        EXPECT_LT(c.ms, kAttemptBoundMs);
    }
    ::close(filler);
}

namespace
{

// A listening socket on the given port of 127.0.0.1 (again after a peer
// on it has gone); -1 when the port cannot be had.
int ListenAgainOn(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = hvl_test::Loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int AcceptWithin(int listening, int timeoutMs)
{
    pollfd p{listening, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1)
        return -1;
    return ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
}

} // namespace

// The first message after the autopilot died must not be reported sent and
// lost, as a write into the dead connection succeeds. The peer here goes as a killed process goes (the system
// closes its sockets), then listens again on the same port.
TEST_F(OutputStepTest, APeerKilledAndRestartedLosesNoMessageReportedSent)
{
    auto listener = std::make_unique<hvl_test::LoopbackListener>();
    const uint16_t port = listener->Port();
    StartAt(port);
    int peer = listener->Accept(2000);
    ASSERT_GE(peer, 0);
    std::vector<std::string> reported;
    std::string received;
    for (int k = 0; k < 3; ++k) {
        const cycle c = Cycle();
        ASSERT_EQ(c.status, "");
        reported.push_back(c.message);
        received += hvl_test::ReadBytes(peer, c.message.size(), 2000);
    }

    ::close(peer);
    listener.reset();
    // The close has reached the driver's side once its socket reports it.
    const int driverSocket = static_cast<int>(driver->Connection().GetSocket().m_pSocket->GetSocket());
    pollfd p{driverSocket, POLLRDHUP, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);

    // Nobody listens: no cycle reports its message sent.
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(Cycle().status, kNoConnection) << "cycle " << k << " after the peer died";

    // The restarted peer gets the next cycle's message, whole.
    const int restarted = ListenAgainOn(port);
    ASSERT_GE(restarted, 0);
    const cycle resumed = Cycle();
    EXPECT_EQ(resumed.status, "");
    reported.push_back(resumed.message);
    peer = AcceptWithin(restarted, 2000);
    ASSERT_GE(peer, 0);
    received += hvl_test::ReadBytes(peer, resumed.message.size(), 2000);
    ::close(peer);
    ::close(restarted);

    std::string expected;
    for (const std::string& m : reported)
        expected += m;
    EXPECT_EQ(received, expected) << "every message reported sent arrived once";
}

// Ports outside 1-65535 from the settings are refused without an attempt,
// with a status naming the port, not "Unable to output data string" (-1) or
// "NO CONNECTION WITH TCP SERVER" (70000).
TEST_F(OutputStepTest, APortOutside1To65535IsRefusedWithAStatusNamingIt)
{
    const struct {
        LONG port;
        const char* status;
    } cases[] = {
        {-1, "INVALID TCP PORT -1 (1-65535)"},
        {0, "INVALID TCP PORT 0 (1-65535)"},
        {65536, "INVALID TCP PORT 65536 (1-65535)"},
        {70000, "INVALID TCP PORT 70000 (1-65535)"},
    };
    for (const auto& c : cases) {
        StartAt(c.port);
        EXPECT_EQ(driver->ResetPort(), 0) << c.port;
        for (int i = 0; i < 2; ++i) {
            const cycle out = Cycle();
            EXPECT_EQ(out.status, c.status);
            EXPECT_EQ(out.message, kXte) << "the message is still made and shown";
            EXPECT_EQ(out.timers, 1);
        }
        EXPECT_EQ(driver->Connection().GetSocket().m_pSocket, nullptr) << c.port << ": no attempt";
    }
}

TEST_F(OutputStepTest, ConnectionStartsClosed)
{
    FakeView v;
    CDrvOutHelmLink core(&v);
    EXPECT_EQ(core.Connection().GetState(), CTCPControl::NotConnected);
    EXPECT_EQ(core.Connection().GetSocket().m_ReceiveBufferSize, 10240);
    EXPECT_EQ(core.Connection().GetSocket().m_pSocket, nullptr);
}
