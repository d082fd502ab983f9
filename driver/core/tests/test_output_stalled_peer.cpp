// The output step against an autopilot that accepts the connection and then
// reads nothing for 11 s, at an output interval of 0.2 s. Once the
// peer's small receive buffer is full, the driver's messages wait
// unacknowledged; after the acknowledgement limit the sends are refused
// ("Unable to output data string") instead of queueing steering that would
// be stale when the peer reads again. When it does read again, what comes
// from the driver's side holds at most two messages older than one output
// interval, then current ones; every message reported sent arrives once,
// whole and in order.
#include "driver/core/tests/step_fixture.h"
#include "platform/win32/tests/loopback_server.h"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace driver_test;

namespace
{

// The smallest receive buffer the system gives (it raises what is asked):
// an autopilot's own buffer holds what the driver cannot take back.
constexpr int kStalledPeerReceiveBuffer = 1;
constexpr auto kOutputInterval = std::chrono::milliseconds(200);
constexpr int kStalledCycles = 55; // 11 s without reading
constexpr int kResumedCycles = 8;

using SteadyClock = std::chrono::steady_clock;

class StalledPeerOutputTest : public OutputAtPortTest
{
  protected:
    // Output cycle k: its result lies 10 m + k mm south of the line, so the
    // message names its cycle; the time it was handed over, and its status.
    struct sent_cycle {
        SteadyClock::time_point at;
        std::string status;
    };
    void Cycle(int k)
    {
        driver->CurrentResult().SetField(NodeResultField::Northing, 5699990.0 - 0.001 * k);
        sent_cycle c;
        c.at = SteadyClock::now();
        driver->Output();
        CSharedResults& results = view.shared.Results;
        CSingleLock lock(&results, TRUE);
        c.status = Str(results.Status);
        cycles[k] = c;
    }
    std::map<int, sent_cycle> cycles;
};

// The cycle numbers of the XTE messages in data, in order, with the offset
// just past each; false when anything else stands there (a torn frame).
bool StalledPeerMessages(const std::string& data, std::vector<std::pair<int, size_t>>& found)
{
    size_t at = 0;
    while (at < data.size()) {
        const size_t end = data.find("\r\n", at);
        if (end == std::string::npos)
            return false;
        const std::string sentence = data.substr(at, end + 2 - at);
        double xte = 0.0;
        if (std::sscanf(sentence.c_str(), "$GPXTE,A,A,%lf,L,M,D*", &xte) != 1)
            return false;
        found.emplace_back(static_cast<int>((xte - 10.0) * 1000.0 + 0.5), end + 2);
        at = end + 2;
    }
    return true;
}

// Whatever has arrived, without waiting for more.
std::string StalledPeerDrain(int fd)
{
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0)
            return data;
        data.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

TEST_F(StalledPeerOutputTest, APeerThatStopsReadingGetsAtMostTwoStaleMessagesAndTheStatusShowsIt)
{
    hvl_test::LoopbackListener listener(8, kStalledPeerReceiveBuffer);
    StartAt(listener.Port());
    ASSERT_EQ(driver->Connection().GetState(), CTCPControl::Connected);
    const int peer = listener.Accept(2000);
    ASSERT_GE(peer, 0);

    // The peer reads nothing from here on. Its buffer takes about 40
    // messages at this cadence before its window closes (the system packs
    // what waits in it meanwhile): some 8 s, then the refusals begin.
    int k = 0;
    int refused = 0;
    for (int i = 0; i < kStalledCycles; ++i, ++k) {
        Cycle(k);
        if (cycles[k].status == kSendFailed)
            ++refused;
        else
            EXPECT_EQ(cycles[k].status, "") << "cycle " << k;
        std::this_thread::sleep_for(kOutputInterval);
    }
    EXPECT_GT(refused, 0) << "the status never showed the stalled peer";

    // It reads again: first what its own buffer holds, then the driver's.
    const SteadyClock::time_point resumed = SteadyClock::now();
    int ownBuffer = 0;
    ASSERT_EQ(::ioctl(peer, FIONREAD, &ownBuffer), 0);
    std::string after;
    for (int i = 0; i < kResumedCycles; ++i, ++k) {
        after += StalledPeerDrain(peer);
        Cycle(k);
        std::this_thread::sleep_for(kOutputInterval);
    }
    after += hvl_test::ReadBytes(peer, 1u << 20, 300);
    ::close(peer);

    std::vector<std::pair<int, size_t>> read, readAfter;
    ASSERT_TRUE(StalledPeerMessages(after, readAfter)) << after;
    int staleFromDriver = 0;
    for (const auto& [cycle, end] : readAfter) {
        if (end > static_cast<size_t>(ownBuffer) && cycles[cycle].at < resumed - kOutputInterval)
            ++staleFromDriver;
        read.emplace_back(cycle, end);
    }
    EXPECT_LE(staleFromDriver, 2) << after;
    EXPECT_EQ(cycles[k - 1].status, "") << "the driver sends again once the peer reads";

    // Every message reported sent arrived once, in order; none refused did.
    std::vector<int> reported, arrived;
    for (const auto& [cycle, c] : cycles)
        if (c.status.empty())
            reported.push_back(cycle);
    for (const auto& [cycle, end] : read)
        arrived.push_back(cycle);
    EXPECT_EQ(arrived, reported);
}
