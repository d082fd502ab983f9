// The driver framework's command-and-output loop: the work of one pass that
// finds a result (output gate, result read, output step), and the time from
// the core announcing a new result to the driver's output call.
//
// The latency is measured twice: with the driver's real loop (Run) on a
// worker thread of this process, and with it in a child process (this
// program started again in the driver's role), as the core and a driver run
// on a survey computer. The events and buffers are the same named kernel
// objects in both; the child reports each output call through a small named
// mapping that holds the result's stamp and the monotonic clock at the call
// (the clock is the same for every process of the machine).
#include "corelink/ChildProcess.h"
#include "corelink/DrvOutputUI.h"
#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"
#include "corelink/SettingsBufferMap.h"
#include "platform/win32/Kernel.h"

#include <benchmark/benchmark.h>

#include <spawn.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

const DWORD kNoSuchProcess = 0x3FFFFFF0u; // above any pid_max: the core starts no child
constexpr DWORD kAckTimeoutMs = 5000;
constexpr DWORD kHeaderId = 6;
constexpr DWORD kRecordCount = 16;
constexpr DWORD kWantedRecordId = 100 + kRecordCount; // the last record of its block
const char* const kResults1 = "LB_RES1";
const char* const kResults2 = "LB_RES2";
const char* const kOutputCell = "LB_OUTPUT";
const char* const kRoleVar = "HVL_LOOPBENCH_ROLE";

// Where the driver of another process notes its output calls.
struct OutputCell {
    double stamp;
    long long time; // steady_clock ticks at the output call
};

long long NowTicks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// The named mapping holding one OutputCell; null when it cannot be made.
OutputCell* MapOutputCell(HANDLE& mapping)
{
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(OutputCell), kOutputCell);
    if (!mapping)
        return nullptr;
    return static_cast<OutputCell*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(OutputCell)));
}

// A driver whose output step only notes the record it was given.
class BenchDriver : public CDrvOutputUI {
public:
    void Output() override
    {
        const double stamp = GetResultRecord().dFactor1;
        if (stamp != m_lastStamp) {
            m_lastStamp = stamp;
            if (cell) {
                __atomic_store_n(&cell->time, NowTicks(), __ATOMIC_RELAXED);
                __atomic_store(&cell->stamp, &stamp, __ATOMIC_RELEASE);
            }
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

    std::atomic<long long> outputs{0};
    OutputCell* cell = nullptr; // where new results' output calls are noted

private:
    double m_lastStamp = 0.0;
};

// The core's side: the link with its settings buffer (block 1 holds the
// command) and the two result buffers, the first holding one header block
// and its block of node results.
class Core {
public:
    // With a child, this program is started again as the driver, once the
    // buffers it opens exist.
    explicit Core(bool withChild = false)
    {
        m_link = std::make_unique<CChildProcess>(std::vector<std::string>{}, kNoSuchProcess, 1, 0);
        setenv("Prefix", m_link->GetPrefix().GetString(), 1);
        m_withChild = withChild;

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
        if (m_withChild)
            StartChild();
    }
    ~Core()
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        unsetenv("Prefix");
    }

    // Tells the child driver to end and waits for it; true when it ended by
    // itself with exit code 0.
    bool EndChild()
    {
        m_link->WriteCommand(CChildProcess::CMD_EXIT);
        m_link->SendSettings(kAckTimeoutMs);
        int status = 0;
        const bool ended = waitpid(m_child, &status, 0) == m_child;
        m_child = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    bool ChildStarted() const { return m_child > 0; }

    // A new result: the wanted record again, with a new stamp.
    void WriteResult(double stamp)
    {
        m_results1->Lock();
        WriteResultLocked(static_cast<int>(kRecordCount), kWantedRecordId, stamp);
        m_results1->Unlock();
    }

    CChildProcess& Link() { return *m_link; }

private:
    // The child gets our environment (kernel namespace, prefix) and its role.
    void StartChild()
    {
        std::vector<std::string> text;
        for (char** e = environ; *e; ++e)
            text.emplace_back(*e);
        text.push_back(std::string(kRoleVar) + "=driver");
        std::vector<char*> envp;
        for (std::string& t : text)
            envp.push_back(t.data());
        envp.push_back(nullptr);
        std::string exe = "/proc/self/exe";
        std::vector<char*> argv{exe.data(), nullptr};
        if (posix_spawn(&m_child, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            m_child = -1;
            return;
        }
        // The driver sets "update ready" once its loop is about to run.
        DWORD result = 0;
        if (!m_link->WaitEvent(CChildProcess::EVT_UPDATE_READY, 10000, &result) || result != WAIT_OBJECT_0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
            m_child = -1;
        }
    }

    bool m_withChild = false;
    pid_t m_child = -1;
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

// Each iteration: the core writes a result with a new stamp and commands the
// driver, and waits until the driver's output call of it shows in the cell;
// the iteration's time runs from the write to that call. False when the
// driver did not answer or output within 5 s.
bool TimeResultToOutput(benchmark::State& state, Core& core, OutputCell& cell)
{
    double stamp = 1.0;
    for (auto _ : state) {
        stamp += 1.0;
        const long long start = NowTicks();
        core.WriteResult(stamp);
        if (!core.Link().WriteCommand(CChildProcess::CMD_RES_UPDATE) || !core.Link().SendSettings(kAckTimeoutMs))
            return false;
        const long long deadline = start + std::chrono::steady_clock::duration(std::chrono::seconds(5)).count();
        double seen = 0.0;
        while (__atomic_load(&cell.stamp, &seen, __ATOMIC_ACQUIRE), seen != stamp) {
            if (NowTicks() > deadline)
                return false;
        }
        const long long at = __atomic_load_n(&cell.time, __ATOMIC_RELAXED);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::duration(at - start)).count());
    }
    return true;
}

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
    OutputCell cell{};
    BenchDriver driver;
    driver.AttachResults();
    driver.cell = &cell;
    std::thread loop([&driver] { driver.Run(); });

    const bool timed = TimeResultToOutput(state, core, cell);

    core.Link().WriteCommand(CChildProcess::CMD_EXIT);
    core.Link().SendSettings(kAckTimeoutMs);
    loop.join();
    if (!timed)
        state.SkipWithError("the driver's loop did not output the new result");
}
BENCHMARK(BM_ResultToOutputLatencyBetweenThreads)->UseManualTime()->MinTime(1.0);

// The same between two processes: the driver's loop runs in a child process
// and notes its output calls in the named output cell, which the core's side
// watches.
void BM_ResultToOutputLatencyBetweenProcesses(benchmark::State& state)
{
    HANDLE mapping = nullptr;
    OutputCell* cell = MapOutputCell(mapping);
    if (!cell) {
        state.SkipWithError("cannot make the output cell");
        return;
    }
    bool failed = false;
    {
        Core core(true);
        if (!core.ChildStarted()) {
            state.SkipWithError("cannot start the driver process");
        } else {
            const bool timed = TimeResultToOutput(state, core, *cell);
            failed = !core.EndChild() || !timed;
        }
    }
    UnmapViewOfFile(cell);
    CloseHandle(mapping);
    if (failed)
        state.SkipWithError("the driver process did not output the new result or did not end");
}
BENCHMARK(BM_ResultToOutputLatencyBetweenProcesses)->UseManualTime()->MinTime(1.0);

// The driver's role: the loop of BenchDriver in this process until CMD_EXIT.
int RunDriver()
{
    HANDLE mapping = nullptr;
    OutputCell* cell = MapOutputCell(mapping);
    if (!cell)
        return 3;
    {
        BenchDriver driver;
        driver.AttachResults();
        driver.cell = cell;
        driver.Link().SetEvent(CChildProcess::EVT_UPDATE_READY);
        driver.Run();
    }
    UnmapViewOfFile(cell);
    CloseHandle(mapping);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* role = std::getenv(kRoleVar))
        return std::strcmp(role, "driver") == 0 ? RunDriver() : 2;

    // Our named objects live in a namespace of their own, which a driver
    // process we start inherits.
    const std::string ns = "loopbench" + std::to_string(getpid());
    setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
