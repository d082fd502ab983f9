// The driver between processes, as the demo runs it: the core simulator in
// this process, the driver program and the autopilot listener on loopback.
//   - result to sentence: from the simulator writing a record to the
//     sentence's arrival at the listener, stamped there on CLOCK_MONOTONIC
//     so that the listener's output pipe is not in the figure (p50, p99; the
//     driver's loop waits 1 ms between looks at the buffers, at output
//     interval 0), with the machine's load average beside them;
//   - output cadence: the spacing of the listener's messages at an output
//     interval of 0.2 s while results come every 50 ms (p50, p99);
//   - idle CPU of the driver while nothing new is published, at output
//     intervals 0, 0.2 and 1 s, over 10 s, beside a thread that does only
//     the loop's bare 1 ms wait in the same run (the floor the loop's wait
//     costs on this machine), at the nice value of the driver's loop, both
//     over the same interval, with wakes and processor time per wake; goal:
//     an idle pass adds at most 20 % to that wait (ratio at most 1.2).
// The programs' paths come from the build (HELMLINK_PROGRAM,
// AUTOPILOT_LISTENER_PROGRAM); everything the runs make lives in a temporary
// folder and a kernel namespace of their own.
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"

#include "platform/win32/Kernel.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Hvl::core_sim;

fs::path g_home;

// The load averages over 1, 5 and 15 minutes; zeros when unreadable.
std::array<double, 3> load_average()
{
    std::array<double, 3> load{};
    std::ifstream in("/proc/loadavg");
    in >> load[0] >> load[1] >> load[2];
    return load;
}

void count_load(benchmark::State& state)
{
    const std::array<double, 3> load = load_average();
    state.counters["load_1min"] = load[0];
    state.counters["load_5min"] = load[1];
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t i = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[i];
}

scenario_options base_options(const std::string& tag)
{
    scenario_options o;
    o.driver = HELMLINK_PROGRAM;
    o.listener = AUTOPILOT_LISTENER_PROGRAM;
    o.format_word = "NMEA_APB";
    o.folder = (g_home / tag).string();
    return o;
}

void ResultToSentence(benchmark::State& state)
{
    for (auto _ : state) {
        scenario_options o = base_options("latency");
        o.lock_step = true;
        o.stamp_arrivals = true;
        o.publish_jitter_us = 2000; // two passes of the driver's loop: results come at any phase of it
        o.output_interval = 0.0f;
        o.step = 0.1;
        o.duration = 50.0; // 500 positions
        const scenario_run run = run_scenario(o, nullptr);
        if (!run.failure.empty() || run.latencies.empty()) {
            state.SkipWithError(("no sentences: " + run.failure).c_str());
            return;
        }
        state.counters["p50_ms"] = 1e3 * percentile(run.latencies, 0.50);
        state.counters["p99_ms"] = 1e3 * percentile(run.latencies, 0.99);
        state.counters["samples"] = static_cast<double>(run.latencies.size());
        count_load(state);
        state.SetLabel("goal: p50 under 0.8 ms, p99 under 1.5 ms");
        state.SetIterationTime(percentile(run.latencies, 0.50));
    }
}

void OutputCadence(benchmark::State& state)
{
    for (auto _ : state) {
        scenario_options o = base_options("cadence");
        o.output_interval = 0.2f;
        o.step = 0.05;
        o.duration = 20.0;
        const scenario_run run = run_scenario(o, nullptr);
        std::vector<double> times;
        for (size_t i = 0; i < run.listener_lines.size(); ++i)
            if (is_message_line(run.listener_lines[i]))
                times.push_back(run.line_times[i]);
        std::vector<double> spacing;
        for (size_t i = 1; i < times.size(); ++i)
            spacing.push_back(times[i] - times[i - 1]);
        if (spacing.empty()) {
            state.SkipWithError(("no sentences: " + run.failure).c_str());
            return;
        }
        state.counters["interval_s"] = 0.2;
        state.counters["p50_s"] = percentile(spacing, 0.50);
        state.counters["p99_s"] = percentile(spacing, 0.99);
        state.counters["messages"] = static_cast<double>(times.size());
        state.SetIterationTime(percentile(spacing, 0.50));
    }
}

// Field n (numbered from 1, as proc(5) does) of a /proc stat file; empty
// when unreadable. The command name may hold spaces: fields are counted from
// its closing parenthesis.
std::string stat_field(const fs::path& stat, int n)
{
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos || close + 2 > text.size())
        return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; fields >> field; ++i)
        if (i == n)
            return field;
    return {};
}

// User and system CPU seconds of a process so far, all its threads, to the
// nanosecond where the system's process clock tells it (else in ticks).
double cpu_seconds(pid_t pid)
{
    clockid_t clock = 0;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &t) == 0)
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    const fs::path stat = "/proc/" + std::to_string(pid) + "/stat";
    const std::string utime = stat_field(stat, 14);
    const std::string stime = stat_field(stat, 15);
    if (utime.empty() || stime.empty())
        return 0.0;
    return (std::stod(utime) + std::stod(stime)) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// How often the threads of a process (or one thread) were put on a processor
// so far: the third field of the scheduler's statistics. Each pass of a
// waiting loop is one of them, so the processor time per wake compares the
// two loops pass for pass.
unsigned long long runs_of(const std::string& schedstat)
{
    std::ifstream in(schedstat);
    unsigned long long on_cpu = 0, waited = 0, runs = 0;
    in >> on_cpu >> waited >> runs;
    return runs;
}

unsigned long long process_runs(pid_t pid)
{
    unsigned long long runs = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
        runs += runs_of((task.path() / "schedstat").string());
    return runs;
}

// The lowest nice value among a process's threads: that of the driver's loop,
// which the framework raises when it may.
int loop_nice(pid_t pid)
{
    int lowest = 0;
    bool any = false;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
        const std::string field = stat_field(task.path() / "stat", 19);
        if (field.empty())
            continue;
        const int nice = std::stoi(field);
        lowest = any ? std::min(lowest, nice) : nice;
        any = true;
    }
    return lowest;
}

struct idle_sample {
    double wall = 0.0;       // seconds
    double driver_cpu = 0.0; // seconds, all the driver's threads
    double bare_cpu = 0.0;   // seconds, the bare-wait thread
    unsigned long long driver_runs = 0;
    unsigned long long bare_runs = 0;
    int nice = 0;       // of the driver's loop, and of the bare wait when it could take it
    bool same_nice = true;
};

// The floor beside the driver: a thread of this process that does nothing but
// the driver loop's 1 ms wait on an event that is never set, at the driver
// loop's nice value (a thread that wakes at a higher priority preempts more
// and waits less, so it would run more passes under load), for the seconds
// given. The driver's figures are read on the same thread at the start and
// the end of the wait, so that both cover the same interval.
idle_sample sample_idle(pid_t driver, double seconds)
{
    idle_sample s;
    std::thread reference([&] {
        s.nice = loop_nice(driver);
        const pid_t self = static_cast<pid_t>(syscall(SYS_gettid));
        s.same_nice = setpriority(PRIO_PROCESS, static_cast<id_t>(self), s.nice) == 0;
        const std::string own = "/proc/self/task/" + std::to_string(self) + "/schedstat";
        HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);

        const double driver0 = cpu_seconds(driver);
        const unsigned long long driver_runs0 = process_runs(driver);
        const unsigned long long runs0 = runs_of(own);
        timespec c0{}, c1{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
            WaitForSingleObject(event, 1);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
        const unsigned long long runs1 = runs_of(own);
        s.driver_runs = process_runs(driver) - driver_runs0;
        s.driver_cpu = cpu_seconds(driver) - driver0;
        s.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        CloseHandle(event);
        s.bare_cpu = static_cast<double>(c1.tv_sec - c0.tv_sec) + 1e-9 * static_cast<double>(c1.tv_nsec - c0.tv_nsec);
        s.bare_runs = runs1 - runs0;
    });
    reference.join();
    return s;
}

void IdleCpu(benchmark::State& state)
{
    const float interval = static_cast<float>(state.range(0)) / 1000.0f;
    for (auto _ : state) {
        simulator_settings s;
        s.child = {HELMLINK_PROGRAM, "NMEA_APB"};
        s.ack_timeout_ms = 10000;
        s.output_interval = interval;
        s.node_result_name = "BENCH_NODERES";
        core_simulator simulator(s);
        if (!simulator.child_started() || !simulator.send_command(CChildProcess::CMD_INIT) ||
            !simulator.send_command(CChildProcess::CMD_SETTINGS)) {
            state.SkipWithError("the driver did not start");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(1)); // start-up settles
        const idle_sample idle = sample_idle(static_cast<pid_t>(simulator.child_pid()), 10.0);
        simulator.send_command(CChildProcess::CMD_EXIT);
        int code = 0;
        simulator.wait_child_exit(10000, code);
        const double driver = 100.0 * idle.driver_cpu / idle.wall;
        const double floor = 100.0 * idle.bare_cpu / idle.wall;
        const double ratio = floor > 0.0 ? driver / floor : 0.0;
        auto per_wake_us = [](double cpu, unsigned long long runs) {
            return runs > 0 ? 1e6 * cpu / static_cast<double>(runs) : 0.0;
        };
        state.counters["cpu_percent_of_a_core"] = driver;
        state.counters["interval_s"] = interval;
        state.counters["bare_1ms_wait_percent"] = floor;
        state.counters["ratio_to_bare_wait"] = ratio;
        state.counters["driver_wakes_per_s"] = static_cast<double>(idle.driver_runs) / idle.wall;
        state.counters["bare_wakes_per_s"] = static_cast<double>(idle.bare_runs) / idle.wall;
        state.counters["driver_us_per_wake"] = per_wake_us(idle.driver_cpu, idle.driver_runs);
        state.counters["bare_us_per_wake"] = per_wake_us(idle.bare_cpu, idle.bare_runs);
        state.counters["nice"] = idle.nice;
        count_load(state);
        char label[200];
        std::snprintf(label, sizeof label,
                      "driver %.2f %%, bare 1 ms wait %.2f %%%s, ratio %.2f; goal: ratio <= 1.2", driver, floor,
                      idle.same_nice ? "" : " (not at the driver's nice)", ratio);
        state.SetLabel(label);
        state.SetIterationTime(idle.wall);
    }
}

} // namespace

BENCHMARK(ResultToSentence)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OutputCadence)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleCpu)->Arg(0)->Arg(200)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/hvl-bench-driver.XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    g_home = pattern;
    const std::string ns = "benchdrv" + std::to_string(getpid());
    setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    setenv("HVL_REGISTRY_DIR", (g_home / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home / "data").c_str(), 1);
    setenv("HVL_COMMON_DATA", (g_home / "common").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(g_home, ec);
    const std::string prefix = "hvl." + std::to_string(getuid()) + "." + ns + ".";
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            fs::remove(entry.path(), ec);
    return 0;
}
