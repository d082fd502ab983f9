// The driver framework's command-and-output loop: the work of one pass that
// finds a result (output gate, result read, output step), and the time from
// the core announcing a new result to the driver's output call.
//
// The latency is measured between two threads of one process: the core's
// side runs on the benchmark thread, the driver's real loop (Run) on a
// worker thread. The events and buffers are the same named kernel objects
// two processes would share, but the wake-up crosses threads, not processes.
#include "corelink/ChildProcess.h"
#include "corelink/DrvOutputUI.h"
#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"
#include "corelink/SettingsBufferMap.h"
#include "platform/win32/Kernel.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kNoSuchProcess = 0x3FFFFFF0u; // above any pid_max: the core starts no child
constexpr DWORD kAckTimeoutMs = 5000;
constexpr DWORD kHeaderId = 6;
constexpr DWORD kRecordCount = 16;
constexpr DWORD kWantedRecordId = 100 + kRecordCount; // the last record of its block
const char* const kResults1 = "LB_RES1";
const char* const kResults2 = "LB_RES2";

// A driver whose output step only notes the record it was given.
class BenchDriver : public CDrvOutputUI {
public:
    void Output() override
    {
        const double stamp = GetResultRecord().dFactor1;
        if (stamp != m_lastStamp) {
            m_lastStamp = stamp;
            outputTime.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_relaxed);
            outputStamp.store(stamp, std::memory_order_release);
        }
        ++outputs;
    }
    void OnCycleUI() override {}

    // What OnSettings would take from the settings buffer: the result
    // buffers, the ids, and an output interval of 0 (every pass).
    void AttachResults()
    {
        m_results1 = std::make_unique<CIpcBuffer>(kResults1, 0);
        m_results2 = std::make_unique<CIpcBuffer>(kResults2, 0);
        m_resultId1 = kHeaderId;
        m_resultId2 = kWantedRecordId;
        m_settings.fOutputInterval = 0.0f;
    }

    std::atomic<double> outputStamp{0.0};
    std::atomic<long long> outputTime{0};
    std::atomic<long long> outputs{0};

private:
    double m_lastStamp = 0.0;
};

// The core's side: the link with its settings buffer (block 1 holds the
// command) and the two result buffers, the first holding one header block
// and its block of node results.
class Core {
public:
    Core()
    {
        m_link = std::make_unique<CChildProcess>(std::vector<std::string>{}, kNoSuchProcess, 1, 0);
        setenv("Prefix", m_link->GetPrefix().GetString(), 1);

        CIpcBuffer& settings = *m_link->GetSettingsBuffer();
        settings.Lock();
        const DWORD commandId = SETTINGS_BLOCK_COMMAND, commandSize = kSettingsCommandSize;
        settings.AddBlocks(1, &commandId, &commandSize, &commandSize);
        settings.WriteRecord(SETTINGS_BLOCK_COMMAND, 1, sSettingsCommand());
        settings.Buffer().SetRecordCount(0, 1);
        settings.Unlock();

        m_results1 = std::make_unique<CIpcBuffer>(kResults1, 1);
        m_results2 = std::make_unique<CIpcBuffer>(kResults2, 1);
        m_results1->Lock();
        const DWORD ids[] = {1, 2};
        const DWORD sizes[] = {sizeof(sNodeResultHeader), kRecordCount * sNodeResult::kSize};
        const DWORD records[] = {sizeof(sNodeResultHeader), sNodeResult::kSize};
        m_results1->AddBlocks(2, ids, sizes, records);
        sNodeResultHeader header;
        header.nId = kHeaderId;
        m_results1->WriteRecord(1, 1, header);
        m_results1->Buffer().SetRecordCount(0, 1);
        for (DWORD r = 1; r <= kRecordCount; ++r)
            WriteResultLocked(static_cast<int>(r), 100 + r, 1.0);
        m_results1->Buffer().SetRecordCount(1, kRecordCount);
        m_results1->Unlock();
    }
    ~Core() { unsetenv("Prefix"); }

    // A new result: the wanted record again, with a new stamp.
    void WriteResult(double stamp)
    {
        m_results1->Lock();
        WriteResultLocked(static_cast<int>(kRecordCount), kWantedRecordId, stamp);
        m_results1->Unlock();
    }

    CChildProcess& Link() { return *m_link; }

private:
    void WriteResultLocked(int r, DWORD id, double stamp)
    {
        sNodeResult record;
        record.nId = id;
        record.dFactor1 = stamp;
        m_results1->WriteRecord(2, r, record);
    }

    std::unique_ptr<CChildProcess> m_link;
    std::unique_ptr<CIpcBuffer> m_results1;
    std::unique_ptr<CIpcBuffer> m_results2;
};

// One pass of the loop that finds a result, as Run does it after the
// command wait: the output gate (interval 0, always open), the result read
// (shared lock, header and record search, copy out) and the output step.
// The clock reads of the pass (system and PPS time) are left out.
void BM_LoopPassWithResult(benchmark::State& state)
{
    Core core;
    core.WriteResult(2.0);
    BenchDriver driver;
    driver.AttachResults();
    for (auto _ : state) {
        if (driver.IsTimeToOutput() && driver.ReadResult())
            driver.Output();
    }
    if (driver.outputs.load() != static_cast<long long>(state.iterations()))
        state.SkipWithError("a pass found no result");
}
BENCHMARK(BM_LoopPassWithResult);

// From the core's new result to the driver's output call of it: the core
// thread writes a new record, writes "CMD_RES_UPDATE" into block 1, sets
// NEW_SETTINGS and waits for SETTINGS_READ; the driver's loop (Run, on its
// own thread) wakes, acknowledges, passes the gate, reads the record and
// calls Output, which stamps the time. The time is the core's write to that
// stamp.
void BM_ResultToOutputLatencyBetweenThreads(benchmark::State& state)
{
    Core core;
    core.WriteResult(1.0);
    BenchDriver driver;
    driver.AttachResults();
    std::thread loop([&driver] { driver.Run(); });

    double stamp = 1.0;
    bool failed = false;
    for (auto _ : state) {
        stamp += 1.0;
        const auto start = std::chrono::steady_clock::now();
        core.WriteResult(stamp);
        if (!core.Link().WriteCommand(CChildProcess::CMD_RES_UPDATE) || !core.Link().SendSettings(kAckTimeoutMs)) {
            failed = true;
            break;
        }
        const auto deadline = start + std::chrono::seconds(5);
        while (driver.outputStamp.load(std::memory_order_acquire) != stamp) {
            if (std::chrono::steady_clock::now() > deadline) {
                failed = true;
                break;
            }
        }
        if (failed)
            break;
        const std::chrono::steady_clock::time_point seen{
            std::chrono::steady_clock::duration(driver.outputTime.load(std::memory_order_relaxed))};
        state.SetIterationTime(std::chrono::duration<double>(seen - start).count());
    }

    core.Link().WriteCommand(CChildProcess::CMD_EXIT);
    core.Link().SendSettings(kAckTimeoutMs);
    loop.join();
    if (failed)
        state.SkipWithError("the driver's loop did not output the new result");
}
BENCHMARK(BM_ResultToOutputLatencyBetweenThreads)->UseManualTime()->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    // Our named objects live in a namespace of their own.
    const std::string ns = "loopbench" + std::to_string(getpid());
    setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
