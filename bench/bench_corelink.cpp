// The core link's hot paths: a driver's read of one result record under the
// shared lock, and the wake-up of one process by an event another sets.
#include "corelink/IpcBuffer.h"
#include "platform/win32/Kernel.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kResultRecordSize = 496;
const char* const kRoleVar = "BENCH_CORELINK_ROLE";

std::string Name(const char* stem)
{
    return std::string(stem) + std::to_string(getpid());
}

void BM_SharedLockReadResultRecordUnlock(benchmark::State& state)
{
    const std::string name = Name("BenchRes");
    CIpcBuffer writer(name.c_str(), 1);
    writer.Lock();
    const DWORD ids[] = {1, 2}, sizes[] = {40, 16 * kResultRecordSize}, records[] = {40, kResultRecordSize};
    writer.AddBlocks(2, ids, sizes, records);
    writer.Buffer().SetRecordCount(1, 16);
    writer.Unlock();

    CIpcBuffer reader(name.c_str(), 0);
    unsigned char record[kResultRecordSize];
    for (auto _ : state) {
        reader.Lock();
        reader.ReadRecord(2, 7, record);
        reader.Unlock();
        benchmark::DoNotOptimize(record);
    }
}
BENCHMARK(BM_SharedLockReadResultRecordUnlock);

// The partner process: waits for "ping", answers with "pong".
int RunEcho(const std::string& ping_name, const std::string& pong_name)
{
    HANDLE ping = CreateEventA(nullptr, TRUE, FALSE, ping_name.c_str());
    HANDLE pong = CreateEventA(nullptr, TRUE, FALSE, pong_name.c_str());
    for (;;) {
        if (WaitForSingleObject(ping, 5000) != WAIT_OBJECT_0)
            break; // the benchmark has ended
        ResetEvent(ping);
        SetEvent(pong);
    }
    CloseHandle(ping);
    CloseHandle(pong);
    return 0;
}

// One iteration is a round trip: set "ping", the partner wakes and sets
// "pong", we wake. The one-way latency is half of it (counter "one_way_us").
void BM_EventSetToWakeBetweenProcesses(benchmark::State& state)
{
    const std::string ping_name = Name("BenchPing");
    const std::string pong_name = Name("BenchPong");
    HANDLE ping = CreateEventA(nullptr, TRUE, FALSE, ping_name.c_str());
    HANDLE pong = CreateEventA(nullptr, TRUE, FALSE, pong_name.c_str());

    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e)
        env_text.emplace_back(*e);
    env_text.push_back(std::string(kRoleVar) + "=echo " + ping_name + " " + pong_name);
    std::vector<char*> envp;
    for (auto& s : env_text)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::vector<char*> argv{exe.data(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        state.SkipWithError("cannot start the partner process");
        return;
    }
    // Warm-up round trip: the partner has opened its events.
    SetEvent(ping);
    if (WaitForSingleObject(pong, 10000) != WAIT_OBJECT_0) {
        state.SkipWithError("partner does not answer");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return;
    }
    ResetEvent(pong);

    for (auto _ : state) {
        SetEvent(ping);
        if (WaitForSingleObject(pong, 5000) != WAIT_OBJECT_0) {
            state.SkipWithError("lost the partner");
            break;
        }
        ResetEvent(pong);
    }
    state.counters["one_way_us"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * 2.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::OneK::kIs1000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    CloseHandle(ping);
    CloseHandle(pong);
}
BENCHMARK(BM_EventSetToWakeBetweenProcesses)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (const char* role = std::getenv(kRoleVar)) {
        char kind[16] = {}, ping[128] = {}, pong[128] = {};
        if (std::sscanf(role, "%15s %127s %127s", kind, ping, pong) == 3 && std::strcmp(kind, "echo") == 0)
            return RunEcho(ping, pong);
        return 2;
    }
    // Objects of their own, never those of a live instance.
    if (!std::getenv("HVL_KERNEL_NAMESPACE")) {
        const std::string ns = "benchcorelink" + std::to_string(getpid());
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
