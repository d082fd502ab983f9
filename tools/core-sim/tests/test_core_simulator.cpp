// The core simulator against the probe driver: start with a prefix, the
// command handshake for every code, the settings it writes, and commands the
// driver sends back.
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"
#include "tools/test-support/timeout_scale.h"

#include "corelink/IpcEvent.h"
#include "corelink/SelectedLines.h"
#include "corelink/Session.h"
#include "corelink/tests/session_line_fixtures.h"
#include "infrastructure/ProjectSettings.h"
#include "corelink/SettingsBufferMap.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::remote_command;
using Hvl::core_sim::simulator_settings;

// Only a hang takes a bound, at the test support's scale.
const DWORD kAttachTimeoutMs = hvl_test::BoundMs(60000);
const DWORD kExitTimeoutMs = hvl_test::BoundMs(60000);
// How soon a wait of the simulator ends once its driver has: far below the
// minute each of them may wait otherwise, so that one that waits out its
// limit fails.
const auto kEndsWithTheDriver = hvl_test::Bound(std::chrono::seconds(10));

using test_clock = std::chrono::steady_clock;

// A driver that runs until the test lets it go: a shell reading one line
// from a FIFO the test holds open, so that it ends when the test says and
// never by a time of its own. The line stays in the FIFO while the test
// holds it, so a release before the shell has opened it counts too.
class HeldChild {
public:
    HeldChild()
    {
        static std::atomic<int> counter{0};
        const char* tmp = std::getenv("HVL_TEST_TMP");
        std::filesystem::create_directories(tmp ? tmp : "/tmp");
        m_path = std::string(tmp ? tmp : "/tmp") + "/core_sim_held_" + std::to_string(getpid()) + "_" +
                 std::to_string(++counter);
        unlink(m_path.c_str());
        if (mkfifo(m_path.c_str(), 0600) == 0)
            m_fd = open(m_path.c_str(), O_RDWR | O_CLOEXEC); // no child inherits our end
    }
    ~HeldChild()
    {
        // A child still held ends on the end of its input.
        if (m_fd >= 0)
            close(m_fd);
        unlink(m_path.c_str());
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    bool ready() const { return m_fd >= 0; }
    std::vector<std::string> command() const { return {"/bin/sh", "-c", "read line < \"$0\"", m_path}; }
    // Lets the child end: the moment its end is measured from.
    test_clock::time_point release()
    {
        const auto now = test_clock::now();
        EXPECT_EQ(write(m_fd, "\n", 1), 1);
        return now;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

// Each test gets a kernel namespace of its own; the children inherit it.
class CoreSimulatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string ns = "coresim" + std::to_string(getpid()) + "n" + std::to_string(++counter);
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
    void TearDown() override { unsetenv("HVL_KERNEL_NAMESPACE"); }

    static simulator_settings Probe(std::vector<std::string> extra = {})
    {
        simulator_settings s;
        s.child = {CORE_SIM_PROBE_CHILD};
        s.child.insert(s.child.end(), extra.begin(), extra.end());
        return s;
    }
};

bool Signalled(const CString& name)
{
    CIpcEvent observer(name);
    return WaitForSingleObject(observer.GetHandle(), 0) == WAIT_OBJECT_0;
}

// Runs a program with its output captured; the exit code, or -1 when it did
// not end within the time (it is killed, with every process it started, so
// that none is left holding the output). `watch` sees the output so far each
// time more has come.
int RunCaptured(const std::vector<std::string>& args, std::string& output, int timeout_ms,
                const std::function<void(const std::string&)>& watch = {})
{
    int out[2];
    if (pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<std::string> copy(args);
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP); // a group of its own
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return -1;
    }
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(timeout_ms));
    int status = 0;
    bool ended = false;
    bool eof = false;
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        if (!eof && poll(&p, 1, 20) > 0) {
            char buf[512];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) {
                output.append(buf, static_cast<size_t>(n));
                if (watch)
                    watch(output);
            } else {
                eof = true;
            }
        }
        if (!ended && waitpid(pid, &status, WNOHANG) == pid)
            ended = true;
        if (ended && eof)
            break;
        if (eof)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() >= end) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            close(out[0]);
            return -1;
        }
    }
    close(out[0]);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

TEST_F(CoreSimulatorTest, EveryCommandIsAcknowledged)
{
    simulator_settings settings = Probe();
    settings.number = 21;
    core_simulator simulator(settings);
    EXPECT_EQ(simulator.prefix(), CChildProcess::MakeParentPrefix(GetCurrentProcessId(), 21));
    ASSERT_TRUE(simulator.child_started());

    // Attached; its own attempt at NEW_SETTINGS changed nothing.
    ASSERT_TRUE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));
    EXPECT_FALSE(Signalled(simulator.prefix() + "_NEW_SETTINGS"));

    for (DWORD code = 0; code <= 16; ++code) {
        if (code == CChildProcess::CMD_EXIT)
            continue;
        EXPECT_TRUE(simulator.send_command(code)) << CChildProcess::GetCommandName(code).GetString();
    }
    EXPECT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
    int exit_code = -1;
    ASSERT_TRUE(simulator.wait_child_exit(kExitTimeoutMs, exit_code));
    EXPECT_EQ(exit_code, 0); // 4 would mean the child side could set NEW_SETTINGS
}

TEST_F(CoreSimulatorTest, UnansweredCommandTimesOut)
{
    HeldChild held; // attaches to nothing, answers nothing, runs on
    ASSERT_TRUE(held.ready());
    simulator_settings settings = Probe();
    settings.child = held.command();
    settings.ack_timeout_ms = 100;
    core_simulator simulator(settings);
    ASSERT_TRUE(simulator.child_started());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(simulator.send_command(CChildProcess::CMD_INIT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    EXPECT_FALSE(simulator.child_ended());
}

// A driver that ends before it answers, during each wait of the simulator:
// the wait ends with it, long before its limit of a minute. Each bound is
// measured from the driver's release; most often it comes while the wait
// runs, and a release before the wait has begun must end it at once.
TEST_F(CoreSimulatorTest, EachWaitEndsWhenTheDriverEnds)
{
    remote_command command;
    int exit_code = -1;
    const struct {
        const char* wait;
        std::function<bool(core_simulator&)> run;
        bool result; // what the wait gives once the driver has ended
    } cases[] = {
        {"an acknowledgement", [](core_simulator& s) { return s.send_command(CChildProcess::CMD_INIT); }, false},
        {"a driver's event",
         [](core_simulator& s) { return s.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs); },
         false},
        {"a command back", [&](core_simulator& s) { return s.take_remote_command(command, kExitTimeoutMs); }, false},
        {"the driver's end", [](core_simulator& s) { return s.wait_child_end(kExitTimeoutMs); }, true},
        {"the driver's exit code", [&](core_simulator& s) { return s.wait_child_exit(kExitTimeoutMs, exit_code); },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        exit_code = -1;
        HeldChild held; // attaches to nothing, answers nothing
        ASSERT_TRUE(held.ready());
        simulator_settings settings = Probe();
        settings.child = held.command();
        settings.ack_timeout_ms = kExitTimeoutMs;
        core_simulator simulator(settings);
        ASSERT_TRUE(simulator.child_started());
        EXPECT_FALSE(simulator.child_ended());
        test_clock::time_point released{};
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100)); // not a bound: the wait is most likely on
            released = held.release();
        });
        const bool result = c.run(simulator);
        const auto ended = test_clock::now();
        release.join();
        EXPECT_EQ(result, c.result);
        EXPECT_LT(ended - released, kEndsWithTheDriver);
        EXPECT_TRUE(simulator.child_ended());
        // Once it has gone, every wait ends at once.
        const auto again = test_clock::now();
        EXPECT_FALSE(simulator.send_command(CChildProcess::CMD_EXIT));
        EXPECT_FALSE(simulator.take_remote_command(command, kExitTimeoutMs));
        EXPECT_FALSE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));
        EXPECT_TRUE(simulator.wait_child_end(kExitTimeoutMs));
        EXPECT_LT(test_clock::now() - again, kEndsWithTheDriver);
        // The shell's own exit code, taken by the wait or now.
        simulator.wait_child_exit(kExitTimeoutMs, exit_code);
        EXPECT_EQ(exit_code, 0);
    }
    // A driver that answers and then ends: its answer counts.
    {
        core_simulator simulator(Probe());
        ASSERT_TRUE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));
        EXPECT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
        ASSERT_TRUE(simulator.wait_child_exit(kExitTimeoutMs, exit_code));
        EXPECT_EQ(exit_code, 0);
        EXPECT_FALSE(simulator.send_command(CChildProcess::CMD_INIT));
    }
}

// The program: every command and the listening after them end with the
// driver, measured from its release once the program has started it, and
// the program says why and ends with 1.
TEST_F(CoreSimulatorTest, EveryWaitOfTheProgramEndsWhenTheDriverEnds)
{
    HeldChild held;
    ASSERT_TRUE(held.ready());
    const std::string limit = std::to_string(kExitTimeoutMs);
    std::vector<std::string> args = {CORE_SIMULATOR_PROGRAM, "--timeout", limit, "--command", "1", "--command", "5",
                                     "--listen", limit, "--command", "8", "--child"};
    for (const std::string& word : held.command())
        args.push_back(word);
    test_clock::time_point released{};
    bool let_go = false;
    std::string output;
    const int rc = RunCaptured(args, output, 120000, [&](const std::string& so_far) {
        if (!let_go && so_far.find("child started, process id ") != std::string::npos) {
            released = held.release();
            let_go = true;
        }
    });
    const auto ended = test_clock::now();
    ASSERT_TRUE(let_go) << output;
    EXPECT_LT(ended - released, kEndsWithTheDriver) << output;
    EXPECT_EQ(rc, 1) << output;
    for (const char* line : {"command 1 CMD_INIT not acknowledged: the driver has ended",
                             "command 5 CMD_SETTINGS not acknowledged: the driver has ended",
                             "command 8 CMD_EXIT not acknowledged: the driver has ended",
                             "child ended with exit code 0"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

// A driver ended by a stop signal during each of the simulator's waits: the
// wait ends with the driver, and the simulator says the driver's own exit
// code (the probe's 7 for a stop signal) soon after the signal, far within
// the minute or more each wait may take.
TEST_F(CoreSimulatorTest, ADriverEndedByASignalDuringAnyWaitHasItsExitCodeSaid)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("HVL_TEST_TMP");
    const fs::path home = fs::path(tmp ? tmp : "/tmp") / ("core_sim_signal_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("HVL_REGISTRY_DIR", (home / "registry").c_str(), 1);
    const std::string timeout = std::to_string(kExitTimeoutMs);
    // The demo's run is as long as it may be, so that a wait that outlasts
    // its driver fails.
    const std::vector<std::string> short_demo = {"--demo", "--listener", AUTOPILOT_LISTENER_PROGRAM, "--folder",
                                                 (home / "demo").string(), "--seconds", "1"};
    std::vector<std::string> demo = short_demo;
    demo.back() = "3600";
    // The record of the short demo's last position, after which the demo
    // waits for that position's message, here for an hour of output
    // interval.
    const std::string last_result = std::to_string(static_cast<long long>(Hvl::core_sim::demo_vessel().start_time) + 1);
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char* wait;
        std::vector<std::string> simulator; // before --child
        std::vector<std::string> probe;
        const char* signal_after;           // the output line after which the driver gets SIGTERM
        std::vector<const char*> lines;
    } cases[] = {
        {"an acknowledgement",
         {"--timeout", timeout, "--command", "1", "--command", "5", "--command", "8"},
         {"--no-answer"},
         "probe: command 1 CMD_INIT",
         {"command 1 CMD_INIT not acknowledged: the driver has ended",
          "command 8 CMD_EXIT not acknowledged: the driver has ended", "child ended with exit code 7"}},
        {"the commands back, CMD_EXIT to follow",
         {"--timeout", timeout, "--command", "1", "--listen", timeout, "--command", "8"},
         {},
         "command 1 CMD_INIT acknowledged",
         {"command 8 CMD_EXIT not acknowledged: the driver has ended", "child ended with exit code 7"}},
        {"the commands back, no CMD_EXIT to follow",
         {"--timeout", timeout, "--command", "1", "--listen", timeout},
         {},
         "command 1 CMD_INIT acknowledged",
         {"child ended with exit code 7"}},
        {"the end after CMD_EXIT",
         {"--timeout", timeout, "--command", "1", "--command", "8"},
         {"--stay-after-exit"},
         "command 8 CMD_EXIT acknowledged",
         {"child ended with exit code 7"}},
        {"the demo's settings", demo, {"--no-answer"}, "probe: command 1 CMD_INIT",
         {"demo: the driver ended before it acknowledged its settings", "driver exit code 7"}},
        {"the demo's results", demo, {"--idle-timeout", "600000"}, "probe: command 5 CMD_SETTINGS",
         {"demo: the driver ended during the run", "driver exit code 7"}},
        {"the demo's first message in lock-step", with(demo, {"--lock-step"}), {"--idle-timeout", "600000"},
         "probe: command 5 CMD_SETTINGS", {"demo: the driver ended during the run", "driver exit code 7"}},
        // The listener prints the probe's one message; none follows for the
        // next position.
        {"the demo's next message in lock-step", with(demo, {"--lock-step"}),
         {"--idle-timeout", "600000", "--one-message"}, "XTE talker=GP",
         {"demo: the driver ended during the run", "driver exit code 7"}},
        {"the demo's wait for the last message", with(short_demo, {"--interval", "3600"}),
         {"--idle-timeout", "600000", "--say-result-at", last_result}, "probe: result at ",
         {"demo: the driver ended during the run", "driver exit code 7"}},
        {"the demo's CMD_EXIT", short_demo, {"--idle-timeout", "600000", "--answers", "2", "--stay-after-exit"},
         "probe: command 8 CMD_EXIT", {"driver exit code 7"}},
        {"the demo's end after CMD_EXIT", short_demo, {"--idle-timeout", "600000", "--stay-after-exit"},
         "probe: command 8 CMD_EXIT", {"driver exit code 7"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait);
        const std::vector<std::string> args =
            with(with({CORE_SIMULATOR_PROGRAM}, c.simulator), {"--child", CORE_SIM_PROBE_CHILD});
        // The demo starts its driver with a format word alone.
        std::string options;
        for (const std::string& o : c.probe)
            options += o + " ";
        setenv("CORE_SIM_PROBE_OPTIONS", options.c_str(), 1);
        pid_t driver = 0;
        bool signalled = false;
        test_clock::time_point signalled_at{};
        const auto watch = [&](const std::string& output) {
            const std::string said = ", process id ";
            const size_t at = output.find("probe: attached to ");
            const size_t id = at == std::string::npos ? at : output.find(said, at);
            if (!driver && id != std::string::npos && output.find('\n', id) != std::string::npos)
                driver = static_cast<pid_t>(std::atoi(output.c_str() + id + said.size()));
            if (driver && !signalled && output.find(c.signal_after) != std::string::npos) {
                signalled_at = test_clock::now();
                kill(driver, SIGTERM);
                signalled = true;
            }
        };
        std::string output;
        const int rc = RunCaptured(args, output, 120000, watch);
        const auto ended = test_clock::now();
        EXPECT_TRUE(signalled) << output;
        if (signalled) {
            EXPECT_LT(ended - signalled_at, kEndsWithTheDriver) << output;
        }
        EXPECT_EQ(rc, 1) << output;
        for (const char* line : c.lines)
            EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
        EXPECT_EQ(output.find("ended by the simulator"), std::string::npos) << output;
    }
    unsetenv("CORE_SIM_PROBE_OPTIONS");
    unsetenv("HVL_REGISTRY_DIR");
    fs::remove_all(home);
}

TEST_F(CoreSimulatorTest, SettingsBufferAsTheDriverReadsIt)
{
    simulator_settings settings;
    settings.address = {192, 168, 17, 250};
    settings.port = 4001;
    settings.output_interval = 0.25f;
    settings.result_name1 = "RESULTS_ONE_LONG_NAME"; // cut to 15 characters
    settings.node_result_name = "CORE_NODE_RESULTS";
    settings.result_id1 = 7;
    settings.result_id2 = 0xFFFFFFFEu;
    settings.output_enabled = 0;
    settings.show_window = 1;
    sNodeDef node;
    node.nId = 3;
    node.SetName("Antenna");
    node.dX = 1.5;
    settings.nodes = {node, node};
    settings.nodes[1].nId = 4;
    sObjDef object;
    object.nId = 9;
    settings.objects = {object};
    core_simulator simulator(settings);
    EXPECT_FALSE(simulator.child_started());

    CChildProcess driver(simulator.prefix());
    CIpcBuffer& buffer = *driver.GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());
    EXPECT_GE(buffer.Buffer().GetBlockCount(), static_cast<uint32_t>(kSettingsBlockCount));

    // The driver settings record, checked byte by byte where the layout
    // fixes the fields.
    sSysDef record;
    ASSERT_TRUE(ReadDriverSettings(buffer, record));
    BYTE bytes[sSysDef::kSize];
    std::memcpy(bytes, &record, sizeof bytes);
    EXPECT_EQ(bytes[8], 192);
    EXPECT_EQ(bytes[9], 168);
    EXPECT_EQ(bytes[10], 17);
    EXPECT_EQ(bytes[11], 250);
    LONG port = 0;
    std::memcpy(&port, bytes + 24, 4);
    EXPECT_EQ(port, 4001);
    float interval = 0;
    std::memcpy(&interval, bytes + 40, 4);
    EXPECT_EQ(interval, 0.25f);
    EXPECT_EQ(record.nSize, sSysDef::kSize);
    EXPECT_EQ(record.GetName(), "Autopilot");

    CString name;
    ASSERT_TRUE(ReadBufferName(buffer, SETTINGS_BLOCK_RESULT_NAME1, name));
    EXPECT_EQ(name, "RESULTS_ONE_LON");
    ASSERT_TRUE(ReadBufferName(buffer, SETTINGS_BLOCK_MONITOR_NAME, name));
    EXPECT_FALSE(name.IsEmpty());
    ASSERT_TRUE(ReadBufferName(buffer, SETTINGS_BLOCK_RESULT_NAME2, name));
    EXPECT_FALSE(name.IsEmpty());
    ASSERT_TRUE(ReadBufferName(buffer, SETTINGS_BLOCK_NODE_RESULT_NAME, name));
    EXPECT_EQ(name, "CORE_NODE_RESUL");
    ASSERT_TRUE(ReadBufferName(buffer, SETTINGS_BLOCK_MBE_RESULT_NAME, name)); // none offered
    EXPECT_TRUE(name.IsEmpty());
    DWORD id1 = 0, id2 = 0;
    ASSERT_TRUE(ReadResultIds(buffer, id1, id2));
    EXPECT_EQ(id1, 7u);
    EXPECT_EQ(id2, 0xFFFFFFFEu);
    BYTE enabled = 1;
    ASSERT_TRUE(ReadOutputEnabled(buffer, enabled));
    EXPECT_EQ(enabled, 0);
    BYTE show = 0;
    ASSERT_TRUE(ReadShowWindow(buffer, show));
    EXPECT_EQ(show, 1);

    EXPECT_EQ(buffer.Buffer().GetRecordCount(SETTINGS_BLOCK_NODE_DEFS - 1), 2u);
    EXPECT_EQ(buffer.Buffer().GetRecordSize(SETTINGS_BLOCK_NODE_DEFS - 1), sNodeDef::kSize);
    sNodeDef read;
    ASSERT_TRUE(ReadSettingsRecord(buffer, SETTINGS_BLOCK_NODE_DEFS, 2, read));
    EXPECT_EQ(read.nId, 4);
    EXPECT_EQ(read.GetName(), "Antenna");
    EXPECT_EQ(read.dX, 1.5);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(SETTINGS_BLOCK_OBJ_DEFS - 1), 1u);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(SETTINGS_BLOCK_OBS_DEFS - 1), 0u);
    EXPECT_EQ(buffer.Buffer().GetRecordSize(SETTINGS_BLOCK_SYS_DEFS - 1), sSysDef::kSize);
    buffer.Unlock();

    // A command written by the simulator is what the driver reads.
    EXPECT_TRUE(driver.ReadCommand() == CChildProcess::CMD_UNDEFINED);
    ASSERT_TRUE(simulator.link().WriteCommand(CChildProcess::CMD_MONITOR_SETTINGS));
    EXPECT_EQ(driver.ReadCommand(), static_cast<DWORD>(CChildProcess::CMD_MONITOR_SETTINGS));
}

// The driver queues four commands at once, all stamped alike: the first goes
// out at once, the other three wait while the event stays set. They reach
// the core one per reset, oldest first, none lost.
TEST_F(CoreSimulatorTest, CommandsBackArriveInOrder)
{
    simulator_settings settings = Probe({"--remote-commands", "4"});
    core_simulator simulator(settings);
    ASSERT_TRUE(simulator.child_started());
    ASSERT_TRUE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));

    // Give the probe time to send the first one; the event then stays set.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAttachTimeoutMs);
    while (!Signalled("REMOTE_EVENT") && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Signalled("REMOTE_EVENT"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Signalled("REMOTE_EVENT"));

    SYSTEMTIME previous{};
    for (DWORD k = 1; k <= 4; ++k) {
        remote_command command;
        ASSERT_TRUE(simulator.take_remote_command(command, kAttachTimeoutMs)) << k;
        EXPECT_EQ(command.code, k);
        EXPECT_EQ(command.value, k);
        if (k > 1) {
            FILETIME a, b;
            ASSERT_TRUE(SystemTimeToFileTime(&previous, &a));
            ASSERT_TRUE(SystemTimeToFileTime(&command.time, &b));
            EXPECT_GT((static_cast<uint64_t>(b.dwHighDateTime) << 32) | b.dwLowDateTime,
                      (static_cast<uint64_t>(a.dwHighDateTime) << 32) | a.dwLowDateTime);
        }
        previous = command.time;
    }
    remote_command extra;
    EXPECT_FALSE(simulator.take_remote_command(extra, 200));

    EXPECT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
    int exit_code = -1;
    ASSERT_TRUE(simulator.wait_child_exit(kExitTimeoutMs, exit_code));
    EXPECT_EQ(exit_code, 0);
}

TEST_F(CoreSimulatorTest, DestructionEndsARunningChild)
{
    simulator_settings settings;
    settings.child = {"sleep", "30"};
    DWORD pid = 0;
    {
        core_simulator simulator(settings);
        ASSERT_TRUE(simulator.child_started());
        pid = simulator.child_pid();
    }
    // Reaped: no such child of ours any more.
    int status = 0;
    EXPECT_EQ(waitpid(static_cast<pid_t>(pid), &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(CoreSimulatorTest, MissingProgram)
{
    simulator_settings settings;
    settings.child = {"/nonexistent/driver"};
    core_simulator simulator(settings);
    EXPECT_FALSE(simulator.child_started());
    int exit_code = 0;
    EXPECT_FALSE(simulator.wait_child_exit(10, exit_code));
}

TEST_F(CoreSimulatorTest, CommandLineProgram)
{
    std::string output;
    const int rc = RunCaptured({CORE_SIMULATOR_PROGRAM, "--number", "5", "--command", "1", "--command", "14",
                                "--command", "8", "--listen", "1500", "--timeout", std::to_string(kAttachTimeoutMs), "--child",
                                CORE_SIM_PROBE_CHILD, "--remote-commands", "2"},
                               output, 60000);
    EXPECT_EQ(rc, 0) << output;
    for (const char* line : {"command 1 CMD_INIT acknowledged", "command 14 CMD_HEARTBEAT acknowledged",
                             "remote command 1 value 1", "remote command 2 value 2",
                             "command 8 CMD_EXIT acknowledged", "child ended with exit code 0"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    const size_t at = output.find("prefix ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(output.substr(at + 7 + 8, 6), "_0005\n"); // the simulator's process id, then the number

    const struct {
        std::vector<std::string> args;
    } bad[] = {{{CORE_SIMULATOR_PROGRAM}},
               {{CORE_SIMULATOR_PROGRAM, "--command", "x", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--address", "1.2.3.256", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--port", "70000", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--interval", "-1", "--child", "/bin/true"}},
               // The demo sends to its listener or to an autopilot, never both, and
               // lock-step needs the listener.
               {{CORE_SIMULATOR_PROGRAM, "--demo", "--folder", "/tmp", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--demo", "--folder", "/tmp", "--listener", "/bin/true", "--autopilot",
                 "127.0.0.1:10110", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--demo", "--folder", "/tmp", "--autopilot", "127.0.0.1:10110",
                 "--lock-step", "--child", "/bin/true"}},
               {{CORE_SIMULATOR_PROGRAM, "--demo", "--folder", "/tmp", "--autopilot", "127.0.0.1:0", "--child",
                 "/bin/true"}}};
    for (const auto& b : bad) {
        std::string ignored;
        EXPECT_EQ(RunCaptured(b.args, ignored, 10000), 2) << b.args.size();
    }
}

// The demo's autopilot: an IPv4 address or a name with one, and a port.
TEST(CoreSimulatorAutopilot, HostAndPortAreAnIpv4AddressAndAPortOf1To65535)
{
    const struct {
        const char* text;
        bool parsed;
        std::array<BYTE, 4> address;
        int port;
    } cases[] = {
        {"127.0.0.1:10110", true, {127, 0, 0, 1}, 10110},
        {"192.168.250.7:1", true, {192, 168, 250, 7}, 1},
        {"10.0.0.2:65535", true, {10, 0, 0, 2}, 65535},
        {"localhost:4001", true, {127, 0, 0, 1}, 4001},
        {"127.0.0.1", false, {}, 0},
        {":4001", false, {}, 0},
        {"127.0.0.1:", false, {}, 0},
        {"127.0.0.1:0", false, {}, 0},
        {"127.0.0.1:65536", false, {}, 0},
        {"127.0.0.1:-5", false, {}, 0},
        {"127.0.0.1:12a", false, {}, 0},
        {"1.2.3.256:4001", false, {}, 0},
        {"no-such-host.invalid:4001", false, {}, 0},
    };
    for (const auto& c : cases) {
        std::array<BYTE, 4> address = {9, 9, 9, 9};
        int port = -7;
        const std::string why = Hvl::core_sim::parse_autopilot(c.text, address, port);
        EXPECT_EQ(why.empty(), c.parsed) << c.text << ": " << why;
        if (c.parsed) {
            EXPECT_EQ(address, c.address) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        } else {
            EXPECT_EQ(port, -7) << c.text << ": changed on failure";
        }
    }
}

TEST_F(CoreSimulatorTest, ProjectAndSessionOfLineFiles)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("HVL_TEST_TMP");
    const fs::path home = fs::path(tmp ? tmp : "/tmp") / ("core_sim_project_" + std::to_string(getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    setenv("HVL_REGISTRY_DIR", (home / "registry").c_str(), 1);
    const std::string lines = (home / "lines.zmt").string();
    session_lines_test::WriteLineFile(lines, {{4, "Line 4", {{0.0, 0.0}, {50.0, 0.0}}}});
    {
        simulator_settings settings;
        settings.project_folder = (home / "Harbour.prj").string();
        settings.session_line_files = {lines, (home / "missing.zmt").string()};
        core_simulator simulator(settings);
        EXPECT_TRUE(fs::is_directory(home / "Harbour.prj" / "LineData"));
        EXPECT_TRUE(fs::is_directory(home / "Harbour.prj" / "TEMP"));
        EXPECT_TRUE(fs::is_directory(home / "Harbour.prj" / "LogFiles")); // the driver's logs go there
        EXPECT_TRUE(fs::is_directory(home / "Harbour.prj" / "Settings" / "Display"));
        ASSERT_FALSE(simulator.project_settings_file().empty());

        // The project is the registry's current one.
        CProjectSettings project(FALSE, 0);
        EXPECT_EQ(std::string(project.GetSettingsFilePath()), simulator.project_settings_file());

        // The session holds the lines of the file that is there, selected.
        CSessionBuffer reader;
        reader.Open(true);
        CSession session;
        bool changed = false;
        ASSERT_TRUE(reader.LoadSession(session, &changed));
        EXPECT_TRUE(changed);
        ASSERT_EQ(session.m_lines.GetSize(), 1);
        EXPECT_EQ(session.m_lines[0]->line_name, "Line 4");
        const CSurveyLine* first =
            CSelectedLines(session.m_lines, session.m_selection, session.m_autoSurvey).GetFirstSelectedLine();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->record_number, 4);
    }
    unsetenv("HVL_REGISTRY_DIR");
    fs::remove_all(home);
}
