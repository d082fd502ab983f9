// Every stop signal at every moment of the driver's life ends it as the
// core's exit command does: SIGTERM, SIGINT and SIGHUP, alone or with a
// second one 0, 5 or 50 ms after the first, sent as the process appears, at
// a random time in its first 0.3 s, as its first named object appears, as
// its link is made, at its first message to the autopilot and while it
// runs. Each run ends with exit code 0 and leaves nothing in the kernel
// namespace once its core has gone too. For the first two moments the core
// starts the driver with the three signals blocked, as the simulator does,
// since before the driver's first code runs nothing can catch them; from its
// first named object on the driver catches them on its own, and the core
// holds nothing back.
//
// The table runs in a few shards, each a process of this program with a
// namespace and folders of its own, so that each run counts exactly the
// objects it made.
#include "corelink/ChildProcess.h"
#include "platform/win32/tests/loopback_server.h"
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"
#include "tools/core-sim/vessel.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// A namespace of its own: the test programs are built as one unit.
namespace stop_signal_table
{

namespace fs = std::filesystem;
namespace sim = Hvl::core_sim;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Only a hang takes a bound.
const std::chrono::milliseconds kBound = hvl_test::Bound(60s);
const DWORD kBoundMs = static_cast<DWORD>(kBound.count());

// The shard a process of this program runs ("k/n"), set by the table's test.
constexpr const char* kShardVariable = "HVL_STOP_SIGNAL_SHARD";

enum class Moment { Appears, Random, FirstObject, Link, FirstMessage, Running };

struct StopCase {
    Moment moment;
    int signal;
    int secondAfterMs; // -1: one signal only
    unsigned seed;     // of the random moment
};

const char* MomentText(Moment m)
{
    switch (m) {
    case Moment::Appears:
        return "as the process appears";
    case Moment::Random:
        return "at random in its first 0.3 s";
    case Moment::FirstObject:
        return "as its first named object appears";
    case Moment::Link:
        return "as its link is made";
    case Moment::FirstMessage:
        return "at its first message";
    case Moment::Running:
        return "while it runs";
    }
    return "";
}

std::string Describe(const StopCase& c)
{
    std::string text = std::string(sigabbrev_np(c.signal)) + " " + MomentText(c.moment);
    if (c.secondAfterMs < 0)
        text += ", one signal";
    else
        text += ", a second after " + std::to_string(c.secondAfterMs) + " ms";
    return "SIG" + text;
}

std::vector<StopCase> AllCases()
{
    std::vector<StopCase> cases;
    unsigned seed = 1;
    for (const Moment m : {Moment::Appears, Moment::Random, Moment::FirstObject, Moment::Link,
                           Moment::FirstMessage, Moment::Running})
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            for (const int second : {-1, 0, 5, 50})
                cases.push_back({m, signal, second, seed++});
    return cases;
}

// The namespace's objects, without the wake words of its waits.
std::vector<std::string> NamedObjects(const std::string& containing = "")
{
    const char* ns = std::getenv("HVL_KERNEL_NAMESPACE");
    const std::string prefix = "hvl." + std::to_string(getuid()) + "." + (ns ? ns : "") + ".";
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.find("~wake") == std::string::npos &&
            name.find(containing) != std::string::npos)
            names.push_back(name.substr(prefix.size()));
    }
    return names;
}

bool WaitFor(const std::function<bool()>& done)
{
    for (const auto end = Clock::now() + kBound; !done();) {
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(100us);
    }
    return true;
}

// The core publishes the vessel's positions until the autopilot has taken
// the driver's first bytes (and `more` after that).
std::string SailToTheFirstMessage(sim::core_simulator& core, const hvl_test::LoopbackListener& autopilot,
                                  DWORD setup, std::chrono::milliseconds more)
{
    if (!core.send_command(CChildProcess::CMD_INIT) || !core.send_command(CChildProcess::CMD_SETTINGS))
        return "the driver did not acknowledge its settings";
    const sim::vessel boat(sim::demo_vessel(), sim::demo_setup_record());
    int connection = -1;
    bool arrived = false;
    Clock::time_point until = Clock::now() + kBound;
    std::string failure;
    for (int k = 0;; ++k) {
        if (Clock::now() >= until) {
            if (!arrived)
                failure = "no message reached the autopilot";
            break;
        }
        core.publish(boat.at(k * 0.05).record, setup);
        if (connection < 0) {
            connection = autopilot.Accept(50);
            continue;
        }
        pollfd p{connection, POLLIN, 0};
        char bytes[512];
        if (::poll(&p, 1, 50) == 1 && ::recv(connection, bytes, sizeof bytes, MSG_DONTWAIT) > 0 && !arrived) {
            arrived = true;
            until = Clock::now() + more;
        }
    }
    if (connection >= 0)
        ::close(connection);
    return failure;
}

// One run: "" when the driver ended with 0 and left nothing.
std::string RunStopCase(const StopCase& c, const fs::path& home)
{
    hvl_test::LoopbackListener autopilot;
    sim::simulator_settings settings = sim::sailing_settings((home / "project").string(), autopilot.Port());
    settings.child = {HELMLINK_PROGRAM, "NMEA_APB"};
    settings.driver_name = "Signals";
    settings.ack_timeout_ms = kBoundMs;
    settings.hold_stop_signals = c.moment == Moment::Appears || c.moment == Moment::Random;

    std::string failure;
    {
        sim::core_simulator core(settings);
        if (!core.child_started())
            return "the driver did not start";
        const pid_t driver = static_cast<pid_t>(core.child_pid());
        const std::string exitEvent = "CYCLE_EXIT_" + std::to_string(driver);
        switch (c.moment) {
        case Moment::Appears:
            break;
        case Moment::Random: {
            std::mt19937 random(c.seed);
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, 300000)(random)));
            break;
        }
        case Moment::FirstObject:
            // The dialog's project settings make the driver's first one.
            if (!WaitFor([&] { return !NamedObjects("Console_Global_Settings").empty(); }))
                failure = "the driver made no named object";
            break;
        case Moment::Link:
            // Made right after the link.
            if (!WaitFor([&] { return !NamedObjects(exitEvent).empty(); }))
                failure = "the driver made no cycle-exit event";
            break;
        case Moment::FirstMessage:
            failure = SailToTheFirstMessage(core, autopilot, settings.result_id1, 0ms);
            break;
        case Moment::Running:
            failure = SailToTheFirstMessage(core, autopilot, settings.result_id1, 500ms);
            break;
        }
        ::kill(driver, c.signal);
        if (c.secondAfterMs >= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(c.secondAfterMs));
            ::kill(driver, c.signal);
        }
        int code = -1;
        if (!core.wait_child_exit(kBoundMs, code))
            return failure + (failure.empty() ? "" : "; ") + "the driver ran on";
        if (code != 0)
            failure += (failure.empty() ? "" : "; ") + std::string("exit code ") + std::to_string(code);
        for (const std::string& own : {exitEvent, "CYCLE_UI_" + std::to_string(driver)})
            if (!NamedObjects(own).empty())
                failure += (failure.empty() ? "" : "; ") + own + " left";
    }
    // With the core gone too, nothing of the namespace is left.
    std::vector<std::string> left;
    WaitFor([&] { return (left = NamedObjects()).empty(); });
    if (!left.empty()) {
        failure += (failure.empty() ? "" : "; ") + std::to_string(left.size()) + " named objects left:";
        for (const std::string& name : left)
            failure += " " + name;
    }
    return failure;
}

// A shard of the table, in a process of this program that the table's test
// starts; skipped in the ordinary run.
TEST(StopSignalShard, RunsItsCases)
{
    const char* shard = std::getenv(kShardVariable);
    const char* root = std::getenv("HVL_TEST_TMP");
    if (!shard)
        GTEST_SKIP() << "runs only as a shard of "
                        "StopSignals.EverySignalAtEveryMomentEndsTheDriverAsTheExitCommandDoes";
    int index = 0, count = 0;
    ASSERT_EQ(std::sscanf(shard, "%d/%d", &index, &count), 2);
    const fs::path home = fs::path(root ? root : fs::temp_directory_path().string()) /
                          ("stop_signals_" + std::to_string(getpid()));
    const std::vector<StopCase> cases = AllCases();
    for (size_t k = static_cast<size_t>(index); k < cases.size(); k += static_cast<size_t>(count)) {
        fs::remove_all(home);
        const auto start = Clock::now();
        const std::string failure = RunStopCase(cases[k], home);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_EQ(failure, "") << Describe(cases[k]);
        std::printf("[ %s: %s, %.2f s ]\n", Describe(cases[k]).c_str(),
                    failure.empty() ? "exit code 0, nothing left" : failure.c_str(), seconds);
        std::fflush(stdout);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
}

struct Shard {
    pid_t pid = 0;
    int output = -1;
    std::string said;
    int status = -1;
};

TEST(StopSignals, EverySignalAtEveryMomentEndsTheDriverAsTheExitCommandDoes)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    const fs::path base = fs::path(root ? root : fs::temp_directory_path().string()) /
                          ("stop_signal_table_" + std::to_string(getpid()));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int count = static_cast<int>(std::clamp(cores / 2, 2u, 4u));
    std::vector<Shard> shards(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const fs::path home = base / ("shard" + std::to_string(k));
        fs::create_directories(home);
        std::vector<std::string> env;
        const char* replaced[] = {
            "HVL_KERNEL_NAMESPACE=", "HVL_REGISTRY_DIR=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=",
            "HVL_COMMON_DATA=",      "HVL_TEST_TMP=",     "Prefix=",          kShardVariable};
        for (char** e = environ; *e; ++e)
            if (std::none_of(std::begin(replaced), std::end(replaced),
                             [&](const char* r) { return std::strncmp(*e, r, std::strlen(r)) == 0; }))
                env.emplace_back(*e);
        env.push_back("HVL_KERNEL_NAMESPACE=stops" + std::to_string(getpid()) + "s" + std::to_string(k));
        env.push_back("HVL_REGISTRY_DIR=" + (home / "registry").string());
        env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        env.push_back("XDG_DATA_HOME=" + (home / "data").string());
        env.push_back("HVL_COMMON_DATA=" + (home / "common").string());
        env.push_back("HVL_TEST_TMP=" + home.string());
        env.push_back(std::string(kShardVariable) + "=" + std::to_string(k) + "/" + std::to_string(count));
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string self = fs::read_symlink("/proc/self/exe").string();
        std::string filter = "--gtest_filter=StopSignalShard.RunsItsCases";
        char* argv[] = {self.data(), filter.data(), nullptr};
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        const int spawned = posix_spawn(&shards[static_cast<size_t>(k)].pid, self.c_str(), &actions, nullptr,
                                        argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ASSERT_EQ(spawned, 0);
        shards[static_cast<size_t>(k)].output = out[0];
    }
    // Each of a shard's runs is bounded on its own; this only ends a shard
    // that hangs past them all.
    const size_t perShard = (AllCases().size() + shards.size() - 1) / shards.size();
    const auto end = Clock::now() + kBound * static_cast<int>(3 * perShard);
    for (size_t open = shards.size(); open > 0 && Clock::now() < end;) {
        std::vector<pollfd> fds;
        for (const Shard& s : shards)
            if (s.output >= 0)
                fds.push_back({s.output, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 200);
        for (Shard& s : shards) {
            if (s.output < 0)
                continue;
            pollfd p{s.output, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1)
                continue;
            char buffer[4096];
            const ssize_t n = ::read(s.output, buffer, sizeof buffer);
            if (n > 0) {
                s.said.append(buffer, static_cast<size_t>(n));
                continue;
            }
            ::close(s.output);
            s.output = -1;
            --open;
        }
    }
    size_t runs = 0;
    for (Shard& s : shards) {
        if (s.output >= 0) {
            ::kill(s.pid, SIGKILL);
            ::close(s.output);
        }
        ::waitpid(s.pid, &s.status, 0);
        EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 0) << s.said;
        // The runs' lines, for the record.
        for (size_t at = s.said.find("\n[ SIG"); at != std::string::npos;
             at = s.said.find("\n[ SIG", at + 1)) {
            const size_t stop = s.said.find('\n', at + 1);
            std::printf("%s\n", s.said.substr(at + 1, stop - at - 1).c_str());
            ++runs;
        }
    }
    EXPECT_EQ(runs, AllCases().size()) << "not every run reported";
    std::error_code ec;
    fs::remove_all(base, ec);
}

} // namespace stop_signal_table
