// The output step against an autopilot that accepts the connection and
// never reads: once its small buffers and the driver's are full, a send
// stays pending and fails at its time limit, the next cycle's send fails at
// once without starting another, and the cycle after that connects again.
// Every cycle still formats the message and hands it to the dialog.
#include "driver/core/tests/step_fixture.h"
#include "platform/win32/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

using namespace driver_test;

namespace
{

// Small buffers on both sides: the peer's receive buffer, set on the
// listener before it listens, and the driver's send buffer, which the kernel
// would otherwise grow to megabytes of queued messages.
constexpr int kPeerReceiveBuffer = 4096;
constexpr int kDriverSendBuffer = 4096;
// Bounds of the filling phase.
constexpr int kMaxCycles = 20000;
constexpr double kMaxFillMs = 20000.0;

class StalledPeerOutputTest : public OutputAtPortTest
{
  protected:
    struct cycle {
        std::string message, status;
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
        c.timers = view.CountTimers(TIMER_CYCLE_DONE) - before;
        return c;
    }
};

// True when data is the start of the message repeated, cut anywhere.
bool IsRepeatedMessagePrefix(const std::string& data)
{
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i] != kXte[i % kXte.size()])
            return false;
    return true;
}

} // namespace

TEST_F(StalledPeerOutputTest, PendingSendFailsThenNextFailsAtOnceThenReconnects)
{
    hvl_test::LoopbackListener listener(8, kPeerReceiveBuffer);
    StartAt(listener.Port());
    // The settings connected it; the socket is its descriptor.
    const CTCPControl& connection = driver->Connection();
    ASSERT_EQ(connection.GetState(), CTCPControl::Connected);
    ASSERT_NE(connection.GetSocket().m_pSocket, nullptr);
    const int fd = static_cast<int>(connection.GetSocket().m_pSocket->GetSocket());
    ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kDriverSendBuffer, sizeof kDriverSendBuffer), 0);

    // Fill the peer's buffers and the driver's until a send stays pending.
    const auto fillStart = std::chrono::steady_clock::now();
    int delivered = 0; // cycles whose send completed
    cycle pending;
    for (;;) {
        pending = Cycle();
        ASSERT_EQ(pending.message, kXte);
        ASSERT_EQ(pending.timers, 1);
        if (!pending.status.empty())
            break;
        ++delivered;
        ASSERT_LT(delivered, kMaxCycles) << "no send stayed pending";
        ASSERT_LT(hvl_test::MillisecondsSince(fillStart), kMaxFillMs) << "no send stayed pending";
    }
    const int first = listener.Accept(2000);
    ASSERT_GE(first, 0);
    EXPECT_GT(delivered, 0);
    EXPECT_EQ(pending.status, kSendFailed);
    EXPECT_GE(pending.ms, 450.0) << "the send gave up before its time limit";
    EXPECT_LT(pending.ms, 3000.0);
    EXPECT_EQ(connection.GetState(), CTCPControl::SendPending);
    ASSERT_NE(connection.GetSocket().m_pSocket, nullptr);
    EXPECT_TRUE(connection.GetSocket().m_pSocket->IsSendPending());

    // The next cycle does not reconnect: its send fails at once and starts nothing.
    const cycle refused = Cycle();
    EXPECT_EQ(refused.status, kSendFailed);
    EXPECT_EQ(refused.message, kXte);
    EXPECT_EQ(refused.timers, 1);
    EXPECT_LT(refused.ms, 100.0);
    EXPECT_EQ(connection.GetState(), CTCPControl::NotConnected);
    ASSERT_NE(connection.GetSocket().m_pSocket, nullptr);
    EXPECT_EQ(connection.GetSocket().m_pSocket->GetLastError(), WSAEALREADY);
    EXPECT_TRUE(connection.GetSocket().m_pSocket->IsSendPending())
        << "the first send is still the one pending";
    EXPECT_EQ(listener.Accept(0), -1) << "no new connection yet";

    // The cycle after it connects again and its message arrives whole.
    const cycle again = Cycle();
    EXPECT_EQ(again.status, "");
    EXPECT_EQ(again.message, kXte);
    EXPECT_EQ(again.timers, 1);
    EXPECT_EQ(connection.GetState(), CTCPControl::Connected);
    const int second = listener.Accept(2000);
    ASSERT_GE(second, 0);
    EXPECT_EQ(hvl_test::ReadBytes(second, kXte.size() + 1, 1000), kXte);

    // The first connection carried the completed messages and at most the
    // pending one, never the refused one after it.
    const std::string carried = hvl_test::ReadUntilClosed(first, 10000);
    EXPECT_TRUE(IsRepeatedMessagePrefix(carried));
    EXPECT_GE(carried.size(), static_cast<size_t>(delivered) * kXte.size());
    EXPECT_LE(carried.size(), static_cast<size_t>(delivered + 1) * kXte.size());
    ::close(first);
    ::close(second);
}
