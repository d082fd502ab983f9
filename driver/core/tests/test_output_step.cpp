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
    // Format 0: an empty message, still shown.
    driver->SetOutputFormat(FORMAT_NONE);
    const cycle none = Cycle();
    EXPECT_EQ(none.message, "");
    EXPECT_EQ(none.timers, 1);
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

TEST_F(OutputStepTest, DeadPeerFailsOneSendThenReconnects)
{
    auto listener = std::make_unique<hvl_test::LoopbackListener>();
    StartAt(listener->Port());
    EXPECT_EQ(Cycle().status, "");
    const int peer = listener->Accept(2000);
    ASSERT_GE(peer, 0);
    ::close(peer);
    listener.reset();
    // The first send after the close may still leave; a later one fails.
    int cycles = 0;
    std::string status;
    while (cycles < 10 && (status = Cycle().status).empty())
        ++cycles;
    EXPECT_EQ(status, kSendFailed);
    // With nobody listening, each cycle tries again and says so.
    EXPECT_EQ(Cycle().status, kNoConnection);
    EXPECT_EQ(Cycle().status, kNoConnection);
}

TEST_F(OutputStepTest, NegativePortConnectsNothingAndEverySendFails)
{
    StartAt(-1);
    EXPECT_EQ(driver->ResetPort(), 1);
    for (int i = 0; i < 2; ++i) {
        const cycle c = Cycle();
        EXPECT_EQ(c.status, kSendFailed);
        EXPECT_EQ(c.message, kXte);
        EXPECT_EQ(c.timers, 1);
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
