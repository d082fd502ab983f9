// The autopilot driver's cycle in one process, on routes of 1,000, 10,000
// and 100,000 sections with arcs: from a new result in the core's buffers,
// through the update step (action code, node announcement, the result
// look-up, the position step) and the output step (steering values against
// the mainline, the NMEA XTE message, its send), to the message on a loopback
// TCP server that takes what has arrived once a millisecond (a reader on
// another machine costs the driver no wake-up). Beside it, the steering
// query alone on the same routes. Both in the driver's configuration (its
// main line searches all sections, as the session's line does, through
// the index of their boxes), and with steady tracking (the search around
// the last active section) beside. Goals: the step under 20 µs per cycle at
// 1,000 sections, the steering query under 50 µs at 100,000.
#include "bench/route_fixture.h"
#include "driver/core/tests/step_fixture.h"
#include "platform/win32/tests/loopback_server.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

using namespace driver_test;

namespace {

constexpr double kSpeed = 2.0; // m/s
constexpr double kPi = 3.14159265358979323846;

// The step fixture of the driver tests, driven by hand outside a test run:
// its own kernel namespace, registry and data folders, removed at the end.
class DriverStep : public StepTest
{
  public:
    void TestBody() override {}

    // The driver set up to send NMEA XTE to the port, every pass of its loop,
    // following a route of the given sections searched as given.
    bool Begin(LONG port, int sections, bench_route::Search search)
    {
        SetUp();
        settings_spec spec;
        spec.frameworkResultName = "CORE_RES1";
        spec.datum = RecordBytes(Wgs84Utm31());
        spec.port = port;
        std::vector<block> blocks = SettingsBlocks(spec);
        const float everyPass = 0.0f;
        std::memcpy(blocks[SETTINGS_BLOCK_DRIVER_SETTINGS - 1].records[0].data() + offsetof(sSysDef, fOutputInterval),
                    &everyPass, sizeof everyPass);
        WriteSettings(blocks);
        driver = std::make_unique<StepDriver>(&view);
        if (!driver->OnInit() || !driver->OnSettings() || driver->IsInitialised() != 1)
            return false;
        if (driver->GetSettings().fOutputInterval != 0.0f)
            return false;
        driver->SetOutputFormat(FORMAT_NMEA_XTE);
        view.shared.NmeaTalker.Set("GP");
        view.shared.NodeId = -1; // the core's steered node
        CSurveyLine route = bench_route::MakeRoute(sections);
        route.line_name = "Route " + std::to_string(sections);
        route.line_type = CSurveyLine::eLineRoute;
        m_track = bench_route::MakeTrack(route);
        bench_route::SetSearch(route, search);
        route.SetActiveSection(0);
        driver->Mainline() = route;
        // The index is built once for a line, before the timing.
        m_indexBytes = driver->Mainline().GetSectionIndexBytes();
        return driver->Mainline().HasLineFlags(CSurveyLine::eFlagSearchAll) ==
               (search != bench_route::Search::SteadyTracking);
    }
    void End() { TearDown(); }

    // The core's side of cycle k: the next fix of the track, with the course
    // towards the one after, and a buffer time one second later. The first
    // cycle lays the buffers out; later ones write their records in place,
    // as the core does, so that the layout (and the driver's mappings) stay.
    void PublishFix(size_t k)
    {
        const size_t i = k % (m_track.size() - 1);
        const auto [x, y] = m_track[i];
        const auto [nx, ny] = m_track[i + 1];
        const float course = static_cast<float>(std::fmod(std::atan2(nx - x, ny - y) * 180.0 / kPi + 360.0, 360.0));
        sNodeResult r = Located(kSettingsNode, x, y, course);
        r.SetField<float>(NodeResultField::Speed, static_cast<float>(kSpeed));
        const double time = kCycleTime + static_cast<double>(k);
        if (!m_laidOut) {
            Publish(r, kSettingsNode, true, time);
            m_laidOut = true;
            return;
        }
        const block header = HeaderBlock(kSetupId, time);
        const SYSTEMTIME stamp = TimeAt(time);
        if (m_results1->Lock()) {
            m_results1->WriteRecord(1, 1, header.records[0].data(), header.records[0].size());
            m_results1->WriteRecord(2, 1, r);
            m_results1->SetBlockTime(2, stamp);
            m_results1->Unlock();
        }
        if (m_nodeResults->Lock()) {
            m_nodeResults->SetBlockTime(2, stamp); // the active-line record marks the new cycle
            m_nodeResults->Unlock();
        }
    }

    // The driver's side: one pass of its loop that outputs.
    bool Step()
    {
        if (!driver->IsTimeToOutput() || !driver->ReadResult())
            return false;
        driver->Output();
        return true;
    }

    std::string Status()
    {
        CSingleLock lock(&view.shared.Results, TRUE);
        return std::string(view.shared.Results.Status.GetString());
    }
    size_t MessageSize()
    {
        CSingleLock lock(&view.shared.Results, TRUE);
        return static_cast<size_t>(view.shared.Results.Message.GetLength());
    }

    size_t IndexBytes() const { return m_indexBytes; }

  private:
    std::vector<std::pair<double, double>> m_track;
    bool m_laidOut = false;
    size_t m_indexBytes = 0;
};

// The autopilot's side: reads and drops what has arrived, once a
// millisecond, until stopped or the peer closes. The autopilot reads on its
// own machine; a reader here that blocked in recv would be woken by every
// message, and that wake-up (with the reader's processor time beside the
// step) would be timed as part of the driver's send.
class Drain
{
  public:
    explicit Drain(int fd)
        : m_fd(fd), m_thread([this] {
              char buffer[65536];
              while (!m_stop.load()) {
                  for (;;) {
                      const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
                      if (n > 0) {
                          bytes += static_cast<size_t>(n);
                          continue;
                      }
                      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                          return;
                      break;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          })
    {
    }
    ~Drain()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    std::atomic<size_t> bytes{0};

  private:
    int m_fd;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Room for what arrives while the reader waits its millisecond, or longer
// on a loaded machine, so that the driver never finds the window closed.
constexpr int kReceiveBuffer = 4 << 20;

void BM_DriverStep(benchmark::State& state, bench_route::Search search)
{
    const int sections = static_cast<int>(state.range(0));
    hvl_test::LoopbackListener listener(8, kReceiveBuffer);
    DriverStep fixture;
    if (!fixture.Begin(listener.Port(), sections, search)) {
        fixture.End();
        state.SkipWithError("the driver did not start");
        return;
    }
    // The first cycle connects.
    size_t k = 0;
    fixture.PublishFix(k++);
    const bool first = fixture.Step();
    const int peer = listener.Accept(2000);
    if (!first || peer < 0 || !fixture.Status().empty()) {
        if (peer >= 0)
            ::close(peer);
        fixture.End();
        state.SkipWithError("no message reached the loopback server");
        return;
    }
    size_t sent = fixture.MessageSize();
    {
        Drain drain(peer);
        int64_t failed = 0;
        for (auto _ : state) {
            fixture.PublishFix(k++); // not timed: the core's part
            const auto start = std::chrono::steady_clock::now();
            const bool output = fixture.Step();
            const auto stop = std::chrono::steady_clock::now();
            state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
            if (!output || !fixture.Status().empty())
                ++failed;
            else
                sent += fixture.MessageSize();
        }
        // Everything sent has arrived before the counts are taken.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (drain.bytes.load() < sent && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.counters["failed_cycles"] = static_cast<double>(failed);
        state.counters["bytes_received"] = static_cast<double>(drain.bytes.load());
        state.counters["bytes_sent"] = static_cast<double>(sent);
        if (failed > 0)
            state.SkipWithError("a cycle did not output");
    }
    state.counters["sections"] = sections;
    state.counters["index_bytes_per_section"] = static_cast<double>(fixture.IndexBytes()) / sections;
    state.SetLabel(std::string(bench_route::SearchName(search)) +
                   (search == bench_route::Search::Driver && sections == 1000 ? "; goal: under 20 us per cycle" : ""));
    fixture.End();
}

void BM_SteeringQuery(benchmark::State& state, bench_route::Search search)
{
    bench_route::SteeringCycles(state, search);
    if (search == bench_route::Search::Driver && state.range(0) == 100000)
        state.SetLabel(std::string(bench_route::SearchName(search)) + "; goal: under 50 us");
}

} // namespace

BENCHMARK_CAPTURE(BM_DriverStep, driver, bench_route::Search::Driver)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DriverStep, steady_tracking, bench_route::Search::SteadyTracking)
    ->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SteeringQuery, driver, bench_route::Search::Driver)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SteeringQuery, steady_tracking, bench_route::Search::SteadyTracking)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
