// The driver application: start-up without and with the core, the worker's
// run under the core simulator, and shut-down, also when the worker does not
// end, or when the core that started it is killed; the demo's run with its
// logs. The application runs on a user-interface thread of the test (or in a
// child process); the test plays the core. Every wait is bounded.
#include "driver/app/HelmLinkApp.h"
#include "driver/app/HelmLinkMainDlg.h"
#include "driver/app/ParentWatch.h"

#include "corelink/ChildProcess.h"
#include "infrastructure/FileVersion.h"
#include "platform/win32/Kernel.h"
#include "driver/ui/ResultsRows.h"
#include "platform/ui/GridCellTypes.h"
#include "platform/ui/MessageQueue.h"
#include "platform/win32/tests/loopback_server.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"
#include "tools/core-sim/vessel.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
// The bound of every wait for the driver (its start, a command's
// acknowledgement, its end): only a hang takes it, also on a machine at full
// load; HVL_TEST_TIMEOUT_SCALE raises it further.
const std::chrono::milliseconds kBound = hvl_test::Bound(60s);
const DWORD kBoundMs = static_cast<DWORD>(kBound.count());

// What the application showed, noted just before shut-down frees it.
struct Seen {
    bool initInstance = true;
    bool workerStarted = false;
    bool cycleExitEvent = false;
    bool coreLink = false;
    bool loopRan = false;
    CString caption;
    LONG actionCode = -1;
    LONG exitReceived = -1;
    CString commandLineFile;
};

class ProbeApp : public CHelmLinkApp {
public:
    BOOL InitInstance() override
    {
        seen.initInstance = CHelmLinkApp::InitInstance() != FALSE;
        return FALSE;
    }
    int ExitInstance() override
    {
        seen.workerStarted = GetWorkerThread() != nullptr;
        seen.cycleExitEvent = GetCycleExitEvent() != nullptr;
        seen.coreLink = GetCoreLink() != nullptr;
        seen.commandLineFile = GetCommandLineFile();
        if (CHelmLinkDlg* dlg = GetMainDialog()) {
            // OnInitDialog hides the Abort button: still shown, no loop ran.
            seen.loopRan = !dlg->AbortButton().IsWindowVisible();
            dlg->GetWindowText(seen.caption);
            seen.exitReceived = dlg->GetExitReceived();
            // The worker has ended here (or there was none).
            dlg->Shared().Settings.Lock();
            seen.actionCode = dlg->Shared().Settings.ActionCode;
            dlg->Shared().Settings.Unlock();
        }
        return CHelmLinkApp::ExitInstance();
    }
    Seen seen;
};

// Test folders for the registry, the data folders and the kernel objects.
class HelmLinkAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* root = std::getenv("HVL_TEST_TMP");
        m_home = fs::path(root ? root : fs::temp_directory_path().string()) /
                 ("helmlink_app_" + std::to_string(getpid()) + "_" + std::to_string(++s_count));
        fs::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_home / "common").c_str(), 1);
        unsetenv("Prefix");
    }
    void TearDown() override
    {
        unsetenv("Prefix");
        unsetenv(kShutdownWaitVariable);
        unsetenv("HVL_REGISTRY_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("HVL_COMMON_DATA");
        // A process that ended at once leaves its named objects behind.
        const std::string prefix = "hvl." + std::to_string(getuid()) + "." + m_namespace.name() + ".";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove(entry.path(), ec);
        fs::remove_all(m_home, ec);
    }

    // Runs the application as the program's main() does, on a thread of its own.
    static std::future<int> RunApp(std::vector<std::string> args)
    {
        return std::async(std::launch::async, [args]() mutable {
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            return AfxWinMain(static_cast<int>(args.size()), argv.data());
        });
    }

    // The main dialog once start-up has made it.
    static CHelmLinkDlg* WaitForDialog()
    {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            if (CWinApp* app = AfxGetApp())
                if (CWnd* main = app->m_pMainWnd.load())
                    return static_cast<CHelmLinkDlg*>(main);
            std::this_thread::sleep_for(1ms);
        }
        return nullptr;
    }

    static bool WaitForAction(CHelmLinkDlg& dlg, LONG code)
    {
        const auto end = std::chrono::steady_clock::now() + kBound;
        while (std::chrono::steady_clock::now() < end) {
            dlg.Shared().Settings.Lock();
            const LONG now = dlg.Shared().Settings.ActionCode;
            dlg.Shared().Settings.Unlock();
            if (now == code)
                return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }

    static Hvl::core_sim::simulator_settings SimSettings()
    {
        Hvl::core_sim::simulator_settings s;
        s.driver_name = "Pilot";
        s.port = 4001;
        s.ack_timeout_ms = kBoundMs;
        return s;
    }

    // The namespace's entries in /dev/shm, with the given text in the name.
    std::vector<std::string> NamedObjects(const std::string& containing = "") const
    {
        const std::string prefix = "hvl." + std::to_string(getuid()) + "." + m_namespace.name() + ".";
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && name.find(containing) != std::string::npos)
                names.push_back(name);
        }
        return names;
    }

    ScopedKernelNamespace m_namespace{"hlkapp"};
    fs::path m_home;
    static inline int s_count = 0;
};

TEST_F(HelmLinkAppTest, WithoutPrefixNothingStartsAndTheProgramEndsWithZero)
{
    ProbeApp app;
    auto run = RunApp({"helmlink", "EURO500"});
    ASSERT_EQ(run.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    EXPECT_FALSE(app.seen.initInstance);
    EXPECT_FALSE(app.seen.workerStarted);
    EXPECT_FALSE(app.seen.cycleExitEvent);
    EXPECT_FALSE(app.seen.coreLink);
    EXPECT_FALSE(app.seen.loopRan);
    EXPECT_STREQ(app.seen.commandLineFile.GetString(), "EURO500");
    const std::string exitName = "CYCLE_EXIT_" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(OpenEvent(SYNCHRONIZE, FALSE, exitName.c_str()), nullptr);
    EXPECT_EQ(app.GetMainDialog(), nullptr); // freed by shut-down
}

// The program run on its own, its standard error stream read to its end:
// how it ended, what it said, and how long it took.
struct ProgramRun {
    bool ended = false;
    int status = -1;
    std::string said;
    double seconds = 0.0;
};

ProgramRun RunProgram(std::vector<std::string> args, const char* prefix)
{
    ProgramRun run;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "Prefix=", 7) != 0)
            env.emplace_back(*e);
    if (prefix)
        env.push_back(std::string("Prefix=") + prefix);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), HELMLINK_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool spawned = posix_spawn(&pid, HELMLINK_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(err[1]);
    if (!spawned) {
        ::close(err[0]);
        return run;
    }
    const auto end = start + kBound;
    for (char buffer[512];;) {
        pollfd p{err[0], POLLIN, 0};
        if (std::chrono::steady_clock::now() >= end)
            break;
        if (::poll(&p, 1, 50) != 1)
            continue;
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.said.append(buffer, static_cast<size_t>(n));
    }
    ::close(err[0]);
    pid_t done = 0;
    while ((done = waitpid(pid, &run.status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.ended = done == pid;
    if (!run.ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    return run;
}

// A start that cannot work ends at once with 0 and a line that says why: no
// "Prefix" at all, or a prefix whose core has not made its link (nothing,
// or the settings buffer without the events). The program leaves no named
// object behind.
TEST_F(HelmLinkAppTest, AStartWithoutACoreEndsAtOnceWithZeroAndALineThatSaysWhy)
{
    // The settings buffer alone, as a core that died while making its link
    // leaves it.
    const std::unique_ptr<CIpcBuffer> halfLink = std::make_unique<CIpcBuffer>("HALFLINK_SETTINGS", 1);
    const struct {
        const char* legend;
        const char* prefix;
        const char* says;
    } cases[] = {
        {"no Prefix", nullptr,
         "HelmLink: \"Prefix\" is not set: the driver runs only when the core starts it; nothing was started\n"},
        {"a prefix no core made", "garbage",
         "HelmLink: no core runs with the prefix \"garbage\": its named object \"garbage_SETTINGS\" does not "
         "exist; the driver ends\n"},
        {"a core's settings buffer without its events", "HALFLINK",
         "HelmLink: no core runs with the prefix \"HALFLINK\": its named object \"HALFLINK_UPDATE_READY\" does not "
         "exist; the driver ends\n"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = RunProgram({"NMEA_APB"}, c.prefix);
        ASSERT_TRUE(run.ended) << c.legend << ": the program waited for a core";
        ASSERT_TRUE(WIFEXITED(run.status)) << c.legend;
        EXPECT_EQ(WEXITSTATUS(run.status), 0) << c.legend;
        // The line first; the sanitizers' reports may follow.
        EXPECT_EQ(run.said.substr(0, std::strlen(c.says)), c.says) << c.legend;
        EXPECT_EQ(run.said.find("HelmLink:", 1), std::string::npos) << c.legend << ": " << run.said;
        std::printf("[ %s: ended after %.2f s ]\n", c.legend, run.seconds);
        for (const std::string& name : NamedObjects())
            EXPECT_TRUE(name.find("HALFLINK_SETTINGS") != std::string::npos || name.find("~wake") != std::string::npos)
                << c.legend << ": " << name << " left behind";
    }
}

// An argument without a format word leaves the format to the operator, as
// a missing one does; the program says so, with the words it knows, and
// runs on. A format word says nothing.
TEST_F(HelmLinkAppTest, AnArgumentWithoutAFormatWordIsNamedWithTheFormatWordsAtStart)
{
    const std::string words = "EURO500, ROBNAV_AP9, NMEA_APA, NMEA_APB, NMEA_XTE, NMEA_TNT, NMEA_RMB, ROBTRACK";
    const struct {
        const char* word;
        bool said;
    } cases[] = {{"NMEA_XYZ", true}, {"nmea_apb", true}, {"", true}, {"NMEA_APB", false}, {"/x/EURO500.cfg", false}};
    for (const auto& c : cases) {
        testing::internal::CaptureStderr(); // the driver inherits the stream
        int code = -1;
        bool ran = false;
        {
            auto settings = SimSettings();
            settings.child = {HELMLINK_PROGRAM, c.word};
            Hvl::core_sim::core_simulator sim(settings);
            ran = sim.child_started() && sim.send_command(CChildProcess::CMD_INIT) &&
                  sim.send_command(CChildProcess::CMD_SETTINGS) && sim.send_command(CChildProcess::CMD_EXIT) &&
                  sim.wait_child_exit(kBoundMs, code);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ran) << "\"" << c.word << "\": the driver did not run to its exit command";
        EXPECT_EQ(code, 0) << c.word;
        const std::string line = "HelmLink: the command line's \"" + std::string(c.word) +
                                 "\" names no output format (the format words are " + words +
                                 "); the format chosen in the dialog is used\n";
        EXPECT_EQ(said.find(line) != std::string::npos, c.said) << "\"" << c.word << "\": " << said;
        EXPECT_EQ(said.find("names no output format") != std::string::npos, c.said) << c.word;
    }
}

TEST_F(HelmLinkAppTest, UnderTheCoreTheDialogTakesTheSettingsOnceAndEndsOnExit)
{
    Hvl::core_sim::core_simulator sim(SimSettings());
    setenv("Prefix", sim.prefix().GetString(), 1);
    ProbeApp app;
    auto run = RunApp({"helmlink"});
    CHelmLinkDlg* dlg = WaitForDialog();
    ASSERT_NE(dlg, nullptr);

    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS));
    ASSERT_TRUE(WaitForAction(*dlg, ACTION_APPLY_SETTINGS)); // timer 0 arrived

    // Enter, Escape and the close box leave the dialog open.
    testing::internal::CaptureStderr();
    dlg->PostMessage(WM_COMMAND, IDOK);
    dlg->PostMessage(WM_COMMAND, IDCANCEL);
    dlg->PostMessage(WM_SYSCOMMAND, SC_CLOSE);
    dlg->SendMessage(WM_NULL); // behind them in the queue
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Please use the Controller's Driver Settings"), std::string::npos) << err;
    EXPECT_TRUE(dlg->Exists());

    // A second settings command posts no second timer 0: a new code 1 would
    // replace this one before the exit.
    dlg->Shared().Settings.SetAction(ACTION_NONE);
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_EXIT));
    ASSERT_EQ(run.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    EXPECT_TRUE(app.seen.workerStarted);
    EXPECT_TRUE(app.seen.cycleExitEvent);
    EXPECT_TRUE(app.seen.loopRan);
    EXPECT_EQ(app.seen.exitReceived, 1);
    EXPECT_EQ(app.seen.actionCode, ACTION_NONE);
    EXPECT_STREQ(app.seen.caption.GetString(), "AutoPilot to : 127.0.0.1:4001 - Pilot");
}

TEST_F(HelmLinkAppTest, TheProgramUnderTheCoreSimulatorEndsWithZeroOnExit)
{
    auto settings = SimSettings();
    settings.child = {HELMLINK_PROGRAM};
    Hvl::core_sim::core_simulator sim(settings);
    ASSERT_TRUE(sim.child_started());
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_EXIT));
    int code = -1;
    ASSERT_TRUE(sim.wait_child_exit(kBoundMs, code));
    EXPECT_EQ(code, 0);
}

// The worker is held in a cross-process read lock of the settings buffer
// that the test holds, and the dialog is ended by the test's own timer 4 and
// WM_CLOSE. With the wait shortened, shut-down reports the time-out and the
// process ends with exit code 1; the dialog's records stay in place for the
// worker meanwhile, which the sanitizers watch.
// The child of the death test takes the parent's namespace and folders, so
// that the parent removes what the child leaves behind; its own are unused.
constexpr const char* kParentNamespace = "HELMLINK_TEST_PARENT_NAMESPACE";
constexpr const char* kParentHome = "HELMLINK_TEST_PARENT_HOME";

void RunUntilTheShutDownTimesOut(const fs::path& ownHome)
{
    const char* ns = std::getenv(kParentNamespace);
    const char* home = std::getenv(kParentHome);
    if (!ns || !home)
        std::_Exit(5);
    std::error_code ec;
    fs::remove_all(ownHome, ec);
    setenv("HVL_KERNEL_NAMESPACE", ns, 1);
    setenv("HVL_REGISTRY_DIR", (fs::path(home) / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (fs::path(home) / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (fs::path(home) / "data").c_str(), 1);
    setenv("HVL_COMMON_DATA", (fs::path(home) / "common").c_str(), 1);
    setenv(kShutdownWaitVariable, "300", 1);
    auto settings = Hvl::core_sim::simulator_settings{};
    settings.ack_timeout_ms = kBoundMs;
    Hvl::core_sim::core_simulator sim(settings);
    setenv("Prefix", sim.prefix().GetString(), 1);
    static ProbeApp app;
    std::thread ui([] {
        char name[] = "helmlink";
        char* argv[] = {name, nullptr};
        AfxWinMain(1, argv);
    });
    ui.detach();
    CWnd* dlg = nullptr;
    for (const auto end = std::chrono::steady_clock::now() + kBound;
         !(dlg = AfxGetApp()->m_pMainWnd.load()) && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(1ms);
    if (!dlg || !sim.send_command(CChildProcess::CMD_INIT))
        std::_Exit(2);
    CIpcBuffer* buffer = sim.link().GetSettingsBuffer();
    if (!buffer->Lock())
        std::_Exit(3);
    // The worker reads the command and waits for the lock the test holds,
    // now or at its next pass: either way it cannot end.
    sim.link().SetEvent(CChildProcess::EVT_NEW_SETTINGS);
    dlg->PostMessage(WM_TIMER, TIMER_EXIT);
    dlg->PostMessage(WM_CLOSE);
    std::this_thread::sleep_for(kBound);
    std::_Exit(4); // not reached: shut-down ends the process
}

TEST_F(HelmLinkAppTest, AWorkerThatDoesNotEndGivesTheTimeOutMessageAndExitCodeOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this body again: it keeps what the parent set.
    setenv(kParentNamespace, m_namespace.name().c_str(), 0);
    setenv(kParentHome, m_home.c_str(), 0);
    EXPECT_EXIT(RunUntilTheShutDownTimesOut(m_home), testing::ExitedWithCode(1),
                "Worker thread timeout while shutting down");
    unsetenv(kParentNamespace);
    unsetenv(kParentHome);
}

// What the autopilot's end of the connection has received so far.
class HoldTestAutopilot {
public:
    explicit HoldTestAutopilot(const hvl_test::LoopbackListener& server)
        : m_thread([this, &server] {
              const int fd = server.Accept(static_cast<int>(kBoundMs));
              if (fd < 0)
                  return;
              char buffer[4096];
              while (!m_stop.load()) {
                  pollfd p{fd, POLLIN, 0};
                  if (::poll(&p, 1, 50) != 1) {
                      m_idleLooks.fetch_add(1); // found nothing unread
                      continue;
                  }
                  const ssize_t n = ::read(fd, buffer, sizeof buffer);
                  if (n <= 0)
                      break;
                  m_bytes.fetch_add(static_cast<size_t>(n));
              }
              ::close(fd);
          })
    {
    }
    ~HoldTestAutopilot()
    {
        m_stop.store(true);
        m_thread.join();
    }
    size_t Bytes() const { return m_bytes.load(); }
    // Waits until the reader has found its socket empty after this call:
    // everything sent before it has been counted.
    bool Settled(std::chrono::milliseconds bound) const
    {
        const size_t before = m_idleLooks.load();
        const auto end = std::chrono::steady_clock::now() + bound;
        while (m_idleLooks.load() < before + 2) {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_idleLooks{0};
    std::atomic<size_t> m_bytes{0};
    std::thread m_thread;
};

// One output cycle shown by the dialog: the output row's value is cleared,
// and the refill of the next WM_TIMER 1 writes the cycle's message there
// again, also while the output is held.
bool HoldTestNextCycleShown(CHelmLinkDlg& dlg, std::chrono::milliseconds bound)
{
    const HWND window = dlg.GetSafeHwnd();
    CGridCtrl& grid = dlg.ResultsGrid();
    Hvl::ui::CallOnWindowThread(window, [&] { grid.SetItemText(RESULT_ROW_OUTPUT, 1, ""); });
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        CString text;
        Hvl::ui::CallOnWindowThread(window, [&] { text = grid.GetItemText(RESULT_ROW_OUTPUT, 1); });
        if (text.Find("APB,") >= 0)
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

bool HoldTestWaitFor(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST_F(HelmLinkAppTest, TheHoldSwitchOfTheOutputRowStopsAndResumesTheSentences)
{
    namespace sim = Hvl::core_sim;
    hvl_test::LoopbackListener server;
    HoldTestAutopilot autopilot(server);

    const fs::path lines = m_home / "project" / "LineData";
    fs::create_directories(lines);
    const std::string lineFile = (lines / "demo.zmtline").string();
    sim::write_line_file(lineFile, sim::demo_line());
    auto settings = SimSettings();
    settings.port = server.Port();
    settings.output_interval = 0.1f;
    settings.node_result_name = "CORE_NODERES";
    sim::add_vessel_definitions(settings, "GNSS antenna");
    settings.project_folder = (m_home / "project").string();
    settings.session_line_files = {lineFile};
    sim::core_simulator core(settings);
    setenv("Prefix", core.prefix().GetString(), 1);

    ProbeApp app;
    auto run = RunApp({"helmlink", "NMEA_APB"});
    // A failed check still ends the driver before the test's objects go.
    struct EndTheDriver {
        sim::core_simulator& core;
        std::future<int>& run;
        ~EndTheDriver()
        {
            if (run.valid() && run.wait_for(0s) != std::future_status::ready) {
                core.send_command(CChildProcess::CMD_EXIT);
                run.wait_for(kBound);
            }
        }
    } ender{core, run};
    CHelmLinkDlg* dlg = WaitForDialog();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(core.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(core.send_command(CChildProcess::CMD_SETTINGS));

    // The core publishes the vessel's position every 50 ms meanwhile.
    std::atomic<bool> stopPublishing{false};
    std::thread publisher([&] {
        const sim::vessel boat(sim::demo_vessel(), sim::demo_setup_record());
        for (int k = 0; !stopPublishing.load(); ++k) {
            core.publish(boat.at(k * 0.05).record, settings.result_id1);
            std::this_thread::sleep_for(50ms);
        }
    });
    struct StopPublisher {
        std::atomic<bool>& stop;
        std::thread& thread;
        ~StopPublisher()
        {
            stop.store(true);
            thread.join();
        }
    } stopper{stopPublishing, publisher};

    const auto setHold = [dlg](bool hold) {
        return Hvl::ui::CallOnWindowThread(dlg->GetSafeHwnd(), [dlg, hold] {
            CGridCtrl& grid = dlg->ResultsGrid();
            auto* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(RESULT_ROW_OUTPUT, 0));
            if (!check)
                return;
            check->SetCheck(hold ? FALSE : TRUE);
            grid.SetModified(TRUE, RESULT_ROW_OUTPUT, 0);
            dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 0);
        });
    };

    ASSERT_TRUE(HoldTestWaitFor([&] { return autopilot.Bytes() > 0; }, kBound)) << "no sentence before the hold";
    ASSERT_TRUE(HoldTestNextCycleShown(*dlg, kBound));
    ASSERT_EQ(setHold(true), Hvl::ui::CallResult::Done);
    ASSERT_EQ(dlg->Shared().HoldYourHorses, 1);
    // The cycle under way when the switch went may still have sent: count
    // from the first cycle shown after it, once its bytes have landed.
    ASSERT_TRUE(HoldTestNextCycleShown(*dlg, kBound));
    ASSERT_TRUE(autopilot.Settled(kBound));
    const size_t bytesHeld = autopilot.Bytes();
    for (int cycle = 0; cycle < 4; ++cycle)
        ASSERT_TRUE(HoldTestNextCycleShown(*dlg, kBound)) << "the dialog showed no output cycle " << cycle << " while held";
    EXPECT_EQ(autopilot.Bytes(), bytesHeld) << "sentences reached the autopilot while output was held";

    ASSERT_EQ(setHold(false), Hvl::ui::CallResult::Done);
    EXPECT_EQ(dlg->Shared().HoldYourHorses, 0);
    EXPECT_TRUE(HoldTestWaitFor([&] { return autopilot.Bytes() > bytesHeld; }, kBound))
        << "no sentence after the release";

    ASSERT_TRUE(core.send_command(CChildProcess::CMD_EXIT));
    ASSERT_EQ(run.wait_for(kBound), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
}

// Output that can never go out says why in the status of every cycle: a
// port the autopilot cannot have, a port where nothing listens, and no format
// from the command line nor from the operator. Without a window the status
// goes to the standard error stream once, as it changes; a refused port also
// leaves its line in the settings log, and the navigation log records each
// cycle's message whether or not it went out.
TEST_F(HelmLinkAppTest, OutputThatCannotGoOutSaysWhyInTheStatusAndTheSettingsLog)
{
    namespace sim = Hvl::core_sim;
    hvl_test::LoopbackListener server;
    const int deaf = hvl_test::UnusedPort();
    const struct {
        const char* legend;
        const char* word;
        int port; // 0: the listener's
        const char* status;
        const char* logLine; // "" when none
    } cases[] = {
        {"nothing listens", "NMEA_APB", deaf, "NO CONNECTION WITH TCP SERVER", ""},
        {"refused port", "NMEA_APB", 70000, "INVALID TCP PORT 70000 (1-65535)",
         "\tTCP port:\t70000\tINVALID TCP PORT 70000 (1-65535)\r\n"},
        {"negative port", "NMEA_APB", -1, "INVALID TCP PORT -1 (1-65535)",
         "\tTCP port:\t-1\tINVALID TCP PORT -1 (1-65535)\r\n"},
        {"no format word", "NMEA_XYZ", 0, "NO OUTPUT FORMAT SELECTED", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        const fs::path project = m_home / (std::string("project_") + std::to_string(c.port));
        // A registry of its own: the dialog saves the format it used.
        setenv("HVL_REGISTRY_DIR", (m_home / ("registry_" + std::to_string(c.port))).c_str(), 1);
        fs::create_directories(project / "LineData");
        const std::string lineFile = (project / "LineData" / "demo.zmtline").string();
        sim::write_line_file(lineFile, sim::demo_line());
        auto settings = SimSettings();
        settings.port = c.port != 0 ? c.port : server.Port();
        settings.output_interval = 0.1f;
        settings.node_result_name = "CORE_NODERES";
        sim::add_vessel_definitions(settings, "GNSS antenna");
        settings.project_folder = project.string();
        settings.session_line_files = {lineFile};
        sim::core_simulator core(settings);
        setenv("Prefix", core.prefix().GetString(), 1);

        // What the driver says on the standard error stream, also when a
        // check below gives up early.
        struct Said {
            Said() { testing::internal::CaptureStderr(); }
            ~Said() { Take(); }
            const std::string& Take()
            {
                if (!taken)
                    text = testing::internal::GetCapturedStderr();
                taken = true;
                return text;
            }
            bool taken = false;
            std::string text;
        } said;
        ProbeApp app;
        auto run = RunApp({"helmlink", c.word});
        struct EndTheDriver {
            sim::core_simulator& core;
            std::future<int>& run;
            ~EndTheDriver()
            {
                if (run.valid() && run.wait_for(0s) != std::future_status::ready) {
                    core.send_command(CChildProcess::CMD_EXIT);
                    run.wait_for(kBound);
                }
            }
        } ender{core, run};
        CHelmLinkDlg* dlg = WaitForDialog();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(core.send_command(CChildProcess::CMD_INIT));
        ASSERT_TRUE(core.send_command(CChildProcess::CMD_SETTINGS));

        const sim::vessel boat(sim::demo_vessel(), sim::demo_setup_record());
        const auto status = [dlg] {
            CSingleLock lock(&dlg->Shared().Results, TRUE);
            return std::string(dlg->Shared().Results.Status.GetString());
        };
        std::string seen;
        int k = 0;
        for (const auto end = std::chrono::steady_clock::now() + kBound;
             seen != c.status && std::chrono::steady_clock::now() < end; ++k) {
            core.publish(boat.at(k * 0.05).record, settings.result_id1);
            std::this_thread::sleep_for(25ms);
            seen = status();
        }
        EXPECT_EQ(seen, c.status);
        // A few cycles more with the same status.
        for (const int last = k + 10; k < last; ++k) {
            core.publish(boat.at(k * 0.05).record, settings.result_id1);
            std::this_thread::sleep_for(25ms);
        }

        ASSERT_TRUE(core.send_command(CChildProcess::CMD_EXIT));
        ASSERT_EQ(run.wait_for(kBound), std::future_status::ready);
        EXPECT_EQ(run.get(), 0);
        const std::string& text = said.Take();
        const std::string line = std::string("HelmLink: output status: ") + c.status + "\n";
        size_t times = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++times;
        EXPECT_EQ(times, 1u) << text;
        EXPECT_EQ(text.find("HelmLink: output status: the messages go out again"), std::string::npos) << text;

        std::string log;
        for (const auto& entry : fs::directory_iterator(project / "LogFiles"))
            if (entry.path().filename().string().find(".SETTINGS.log") != std::string::npos) {
                std::ifstream in(entry.path());
                log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        ASSERT_FALSE(log.empty()) << "no settings log";
        if (*c.logLine)
            EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        else
            EXPECT_EQ(log.find("TCP port:"), std::string::npos) << log;
        if (c.port == deaf) {
            std::string navigation;
            for (const auto& entry : fs::directory_iterator(project / "LogFiles"))
                if (entry.path().filename().string().find(".NMEA.log") != std::string::npos) {
                    std::ifstream in(entry.path());
                    navigation.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
            EXPECT_NE(navigation.find("APB,"), std::string::npos) << "the messages that did not go out: " << navigation;
        }
        unsetenv("Prefix");
    }
}

// Bound of the driver's end once its core has gone or a signal came: it
// notices at once; only a driver that never ends takes the bound.
const std::chrono::milliseconds kGoneBound = kBound;
using GoneClock = std::chrono::steady_clock;

// Processes orphaned meanwhile come to this test process, which can then
// wait for them as their parent.
struct OrphansComeHere {
    OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphansComeHere() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
};

// Whether the child ended before the bound (reaping it), else kills it.
bool EndsWithin(pid_t pid, std::chrono::milliseconds bound)
{
    const auto end = GoneClock::now() + bound;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || r < 0)
            return true;
        if (GoneClock::now() >= end)
            break;
        ::usleep(5000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return false;
}

// One line of the child's output, or "" after the bound.
std::string GoneReadLine(int fd, int timeoutMs)
{
    std::string line;
    const auto end = GoneClock::now() + std::chrono::milliseconds(timeoutMs);
    while (GoneClock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            break;
        if (c == '\n')
            return line;
        line += c;
    }
    return std::string();
}

// A driver whose core is killed must end, not hold the autopilot's
// connection open and silent for ever.
// Starts the core simulator with these arguments, its standard output on a
// pipe whose reading end comes back in `output`.
bool SpawnCore(std::vector<std::string> args, pid_t& core, int& output)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    args.insert(args.begin(), CORE_SIMULATOR_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool started = posix_spawn(&core, CORE_SIMULATOR_PROGRAM, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output = out[0];
    if (!started)
        ::close(out[0]);
    return started;
}

// The driver's process id as the simulator reports it, 0 when it does not.
pid_t ReadDriverProcessId(int output)
{
    for (std::string line; !(line = GoneReadLine(output, static_cast<int>(kBoundMs))).empty();)
        if (line.rfind("child started, process id ", 0) == 0)
            return static_cast<pid_t>(std::atol(line.c_str() + 26));
    return 0;
}

TEST_F(HelmLinkAppTest, ACoreKilledWithSigkillLeavesNoDriverRunning)
{
    OrphansComeHere subreaper;
    hvl_test::LoopbackListener autopilot;
    const std::string port = std::to_string(autopilot.Port());
    int out[2];
    pid_t core = 0;
    ASSERT_TRUE(SpawnCore({"--timeout", std::to_string(kBoundMs), "--command", "1", "--command", "5", "--listen", "60000",
                           "--port", port, "--child",
                           HELMLINK_PROGRAM, "NMEA_APB"},
                          core, out[0]));
    const pid_t driver = ReadDriverProcessId(out[0]);
    ASSERT_GT(driver, 0) << "the simulator did not start the driver";
    // The settings connect the driver to the autopilot.
    const int connection = autopilot.Accept(static_cast<int>(kBoundMs));
    ASSERT_GE(connection, 0);
    ASSERT_TRUE(GoneReadLine(out[0], static_cast<int>(kBoundMs)).find("acknowledged") != std::string::npos);

    ::kill(core, SIGKILL);
    ::waitpid(core, nullptr, 0);
    EXPECT_TRUE(EndsWithin(driver, kGoneBound))
        << "the driver ran on without its core";
    // Its end closed the autopilot's connection.
    pollfd p{connection, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, static_cast<int>(kBoundMs)), 1);
    char byte = 0;
    ssize_t n = 0;
    while ((n = ::recv(connection, &byte, 1, MSG_DONTWAIT)) > 0) {
    }
    EXPECT_EQ(n, 0) << "the connection was closed";
    ::close(connection);
    ::close(out[0]);
}

// A second driver started by hand with a live core's "Prefix" is not that
// core's child: it says so on the standard error stream and ends at once
// with 0, taking nothing from the link, and the core's own driver runs on.
TEST_F(HelmLinkAppTest, ADriverItsCoreDidNotStartSaysSoAndLeavesTheCoresOwnDriverRunning)
{
    OrphansComeHere subreaper;
    int output = -1;
    pid_t core = 0;
    ASSERT_TRUE(SpawnCore({"--timeout", std::to_string(kBoundMs), "--command", "1", "--command", "5", "--listen",
                           "120000", "--child", HELMLINK_PROGRAM, "NMEA_APB"},
                          core, output));
    struct EndTheCore {
        pid_t core;
        int output;
        ~EndTheCore()
        {
            ::kill(core, SIGKILL);
            ::waitpid(core, nullptr, 0);
            ::close(output);
        }
    } ender{core, output};
    const std::string prefix = [&] {
        const std::string line = GoneReadLine(output, static_cast<int>(kBoundMs));
        return line.rfind("prefix ", 0) == 0 ? line.substr(7) : std::string();
    }();
    ASSERT_FALSE(prefix.empty());
    const pid_t driver = ReadDriverProcessId(output);
    ASSERT_GT(driver, 0);
    for (int k = 0; k < 2; ++k) {
        const std::string line = GoneReadLine(output, static_cast<int>(kBoundMs));
        ASSERT_EQ(line.rfind("command ", 0), 0u) << line;
        ASSERT_NE(line.find(" acknowledged after "), std::string::npos) << line;
    }

    const ProgramRun run = RunProgram({"NMEA_APB"}, prefix.c_str());
    ASSERT_TRUE(run.ended);
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_EQ(WEXITSTATUS(run.status), 0);
    const std::string says = "HelmLink: the core of the prefix \"" + prefix + "\" (process " + std::to_string(core) +
                             ") did not start this program: a driver runs only as its core's child; the driver ends\n";
    EXPECT_EQ(run.said.substr(0, says.size()), says);
    EXPECT_EQ(run.said.find("HelmLink:", 1), std::string::npos) << run.said;
    std::printf("[ the intruder ended after %.2f s ]\n", run.seconds);

    // The core's own driver runs on with its objects, and ends with its core.
    const auto running = [](pid_t pid) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
    };
    EXPECT_TRUE(running(driver)) << "the core's driver ended";
    EXPECT_FALSE(NamedObjects("CYCLE_EXIT_" + std::to_string(driver)).empty());
    ::kill(core, SIGKILL);
    ::waitpid(core, nullptr, 0);
    EXPECT_TRUE(EndsWithin(driver, kGoneBound));
}

// A core that dies while its driver is still starting: killed as soon as the
// driver's process exists, stopped (SIGSTOP) first and then killed, or stopped
// until the driver has made its cycle-exit event (its start has passed the
// watch) and then killed. The driver found its core gone, or did not notice
// it, and ran on as an orphan holding its named objects. Each case ends with
// no driver and no named object of the test's namespace left: the driver ends
// as on the exit command and its exit removes what it and the dead core made.
struct CoreDeathCase {
    const char* legend;
    bool stopFirst;
    bool waitForCycleExitEvent;
};

void PrintTo(const CoreDeathCase& c, std::ostream* os)
{
    *os << c.legend;
}

class CoreDiesWhileTheDriverStarts : public HelmLinkAppTest,
                                     public ::testing::WithParamInterface<CoreDeathCase> {};

TEST_P(CoreDiesWhileTheDriverStarts, LeavesNoDriverAndNoNamedObject)
{
    const CoreDeathCase& c = GetParam();
    OrphansComeHere subreaper;
    int out[2];
    pid_t core = 0;
    ASSERT_TRUE(SpawnCore({"--timeout", std::to_string(kBoundMs), "--command", "1", "--listen", "60000", "--child",
                           HELMLINK_PROGRAM, "NMEA_APB"},
                          core,
                          out[0]));
    pid_t driver = ReadDriverProcessId(out[0]);
    if (c.stopFirst)
        ::kill(core, SIGSTOP);
    if (driver <= 0) {
        ::kill(core, SIGKILL);
        ::waitpid(core, nullptr, 0);
        ::close(out[0]);
        FAIL() << "the simulator did not start the driver";
    }
    if (c.waitForCycleExitEvent) {
        const std::string exitEvent = "CYCLE_EXIT_" + std::to_string(driver);
        const auto end = GoneClock::now() + kGoneBound;
        while (NamedObjects(exitEvent).empty() && GoneClock::now() < end)
            ::usleep(2000);
        EXPECT_FALSE(NamedObjects(exitEvent).empty()) << "the driver made no cycle-exit event";
    }
    ::kill(core, SIGKILL);
    ::waitpid(core, nullptr, 0);
    const auto killed = GoneClock::now();

    // Polled: the driver's end and its exit's clean-up, or the bound.
    bool driverGone = false;
    std::vector<std::string> left;
    for (;;) {
        int status = 0;
        if (!driverGone) {
            const pid_t r = ::waitpid(driver, &status, WNOHANG);
            driverGone = r == driver || r < 0;
        }
        left = NamedObjects();
        if ((driverGone && left.empty()) || GoneClock::now() - killed > kGoneBound)
            break;
        ::usleep(2000);
    }
    const double seconds = std::chrono::duration<double>(GoneClock::now() - killed).count();
    RecordProperty("seconds_to_clean_end", std::to_string(seconds));
    if (!driverGone) {
        ::kill(driver, SIGKILL);
        ::waitpid(driver, nullptr, 0);
    }
    EXPECT_TRUE(driverGone) << c.legend << ": the driver ran on without its core";
    EXPECT_TRUE(left.empty()) << c.legend << ": " << left.size() << " named objects left, first " << (left.empty() ? "" : left.front());
    std::printf("[ %s: no driver and no named object %.2f s after the kill ]\n", c.legend, seconds);
    ::close(out[0]);
}

// The core killed at moments spread over its driver's start, 0 to 460 ms
// after the driver's process appeared. Where the driver finds its core gone
// before it has attached, it says "... the driver ends" and that line is its
// last work: nothing is loaded yet that its end would have to unload (no
// font caches, no toolkit), so its process is gone at once; where it had
// attached, it ends as on the exit command. Either way no driver and no
// named object are left.
TEST_F(HelmLinkAppTest, ACoreKilledAsItsDriverChecksItsLinkLeavesNothingRunningAfterTheLine)
{
    OrphansComeHere subreaper;
    // A bound on a slow end after the line, far above the few milliseconds
    // the exit takes.
    const auto afterTheLine = hvl_test::Bound(std::chrono::seconds(5));
    int said = 0;
    for (int run = 0; run < 24; ++run) {
        SCOPED_TRACE("killed " + std::to_string(run * 20) + " ms after the driver appeared");
        int out[2], err[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(err, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO); // the driver's too
        std::vector<std::string> args = {CORE_SIMULATOR_PROGRAM, "--timeout", std::to_string(kBoundMs), "--command", "1",
                                         "--listen", "60000", "--child", HELMLINK_PROGRAM, "NMEA_APB"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t core = 0;
        const bool spawned = posix_spawn(&core, CORE_SIMULATOR_PROGRAM, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        ASSERT_TRUE(spawned);
        const pid_t driver = ReadDriverProcessId(out[0]);
        ::usleep(static_cast<useconds_t>(run) * 20000);
        ::kill(core, SIGKILL);
        ::waitpid(core, nullptr, 0);
        ::close(out[0]);
        ASSERT_GT(driver, 0) << "the simulator did not start the driver";

        // The driver's standard error to its end (the pipe closes with it),
        // and when its line came.
        std::string errors;
        std::optional<GoneClock::time_point> lineAt;
        for (const auto end = GoneClock::now() + kGoneBound; GoneClock::now() < end;) {
            pollfd p{err[0], POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            char buffer[512];
            const ssize_t n = ::read(err[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            errors.append(buffer, static_cast<size_t>(n));
            if (!lineAt && errors.find("; the driver ends\n") != std::string::npos)
                lineAt = GoneClock::now();
        }
        ::close(err[0]);
        const bool ended = EndsWithin(driver, kGoneBound);
        const auto endedAt = GoneClock::now();
        EXPECT_TRUE(ended) << "the driver ran on without its core: " << errors;
        if (lineAt) {
            ++said;
            EXPECT_LT(endedAt - *lineAt, afterTheLine) << "still running after its line: " << errors;
        }
        std::vector<std::string> left = NamedObjects();
        for (const auto end = GoneClock::now() + kGoneBound; !left.empty() && GoneClock::now() < end;
             left = NamedObjects())
            ::usleep(2000);
        EXPECT_TRUE(left.empty()) << left.size() << " named objects left, first " << (left.empty() ? "" : left.front());
    }
    std::printf("[ %d of 24 drivers found their core gone before attaching and said so ]\n", said);
    EXPECT_GE(said, 1) << "no kill came before the driver's check of its link";
}

std::string CoreDeathCaseName(const ::testing::TestParamInfo<CoreDeathCase>& info)
{
    static const char* const names[] = {"KilledAtOnce", "StoppedThenKilled", "StoppedUntilTheDriverStartedThenKilled"};
    return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CoreDiesWhileTheDriverStarts,
    ::testing::Values(CoreDeathCase{"killed as soon as the driver's process exists", false, false},
                      CoreDeathCase{"stopped, then killed at once", true, false},
                      CoreDeathCase{"stopped until the driver has made its cycle-exit event, then killed", true, true}),
    CoreDeathCaseName);

// A stop by signal ends an attached driver as the exit command does: the
// loop ends, the driver goes, the dialog closes and the program ends with
// 0, its exit removing the named objects it made; with the core's link gone
// too, nothing of the namespace is left.
TEST_F(HelmLinkAppTest, SigtermSigintAndSighupEndTheDriverAsTheExitCommandDoes)
{
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    const auto withoutWakeWord = [this] {
        std::vector<std::string> left;
        for (std::string& name : NamedObjects())
            if (name.find("~wake") == std::string::npos)
                left.push_back(std::move(name));
        return left;
    };
    for (const auto& c : cases) {
        double seconds = 0.0;
        {
            auto settings = SimSettings();
            settings.child = {HELMLINK_PROGRAM, "NMEA_APB"};
            Hvl::core_sim::core_simulator sim(settings);
            ASSERT_TRUE(sim.child_started()) << c.name;
            ASSERT_TRUE(sim.send_command(CChildProcess::CMD_INIT)) << c.name;
            ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS)) << c.name;
            const std::string pid = std::to_string(sim.child_pid());
            ASSERT_FALSE(NamedObjects("CYCLE_EXIT_" + pid).empty()) << c.name;
            const auto sent = GoneClock::now();
            ASSERT_EQ(::kill(static_cast<pid_t>(sim.child_pid()), c.signal), 0) << c.name;
            int code = -1;
            ASSERT_TRUE(sim.wait_child_exit(kBoundMs, code))
                << c.name << ": the driver ran on";
            seconds = std::chrono::duration<double>(GoneClock::now() - sent).count();
            EXPECT_EQ(code, 0) << c.name << ": ended by the signal itself, not as on the exit command";
            EXPECT_TRUE(NamedObjects("CYCLE_EXIT_" + pid).empty()) << c.name;
            EXPECT_TRUE(NamedObjects("CYCLE_UI_" + pid).empty()) << c.name;
        }
        std::vector<std::string> left = withoutWakeWord();
        for (const auto end = GoneClock::now() + kGoneBound; !left.empty() && GoneClock::now() < end;
             left = withoutWakeWord())
            ::usleep(2000);
        EXPECT_TRUE(left.empty()) << c.name << ": " << left.size() << " named objects left, first "
                                  << (left.empty() ? "" : left.front());
        RecordProperty(std::string("seconds_to_end_after_") + c.name, std::to_string(seconds));
        std::printf("[ %s: the driver ended %.2f s after the signal ]\n", c.name, seconds);
    }
}

// The watch's verdicts: a core that is this process's parent is watched; one
// in this very process needs no watch; any other process (init, a process
// this one started, an id nobody has) counts as a core that has gone.
TEST(ParentWatch, OnlyTheParentOrThisProcessCountsAsALiveCore)
{
    pid_t other = 0;
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {program, seconds, nullptr};
    ASSERT_EQ(posix_spawn(&other, program, nullptr, nullptr, argv, environ), 0);
    const struct {
        const char* legend;
        unsigned core;
        bool started;
    } cases[] = {
        {"the parent", static_cast<unsigned>(::getppid()), true},
        {"this process", static_cast<unsigned>(::getpid()), true},
        {"init", 1u, false},
        {"a child of this process", static_cast<unsigned>(other), false},
        {"an id nobody has", 0x3FFFFFFFu, false},
    };
    for (const auto& c : cases) {
        CParentWatch watch;
        std::atomic<bool> ended{false};
        EXPECT_EQ(watch.Start(c.core, [&] { ended = true; }), c.started) << c.legend;
        watch.Stop();
        EXPECT_FALSE(ended.load()) << c.legend;
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST(ParentWatch, TheCoreOfAPrefixIsItsLeadingHexadecimalProcessId)
{
    const struct {
        const char* prefix;
        unsigned core;
    } cases[] = {
        {"0000A1F3_0021", 0xA1F3u}, {"0000a1f3_0001", 0xA1F3u}, {"7FFFFFFF_0000", 0x7FFFFFFFu},
        {"0000A1F3", 0u},           {"000A1F3_0021", 0u},       {"0000A1G3_0021", 0u},
        {"DRVCRASH_1", 0u},         {"", 0u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CParentWatch::CoreOfPrefix(c.prefix), c.core) << c.prefix;
    EXPECT_EQ(CParentWatch::CoreOfPrefix(nullptr), 0u);
    EXPECT_EQ(CParentWatch::CoreOfPrefix(CChildProcess::MakeParentPrefix(0x1234u, 7).GetString()), 0x1234u);
}

// The demo's run (scripts/demo): a project made with every project folder,
// so that the driver writes both its logs there.
TEST_F(HelmLinkAppTest, TheDemoScenarioWritesTheNavigationAndSettingsLogs)
{
    Hvl::core_sim::scenario_options o;
    o.driver = HELMLINK_PROGRAM;
    o.listener = AUTOPILOT_LISTENER_PROGRAM;
    o.folder = (m_home / "demo").string();
    o.duration = 3.0;
    o.output_interval = 0.5f;
    const Hvl::core_sim::scenario_run run = Hvl::core_sim::run_scenario(o, nullptr);
    ASSERT_EQ(run.failure, "");
    ASSERT_TRUE(run.driver_exited);
    EXPECT_EQ(run.driver_exit_code, 0);

    std::string navigation, settings;
    for (const auto& entry : fs::directory_iterator(fs::path(o.folder) / "project" / "LogFiles")) {
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = entry.path().filename().string();
        if (name.find(".NMEA.log") != std::string::npos)
            navigation = text;
        else if (name.find(".SETTINGS.log") != std::string::npos)
            settings = text;
    }
    EXPECT_NE(navigation.find("APB,A,A,"), std::string::npos) << navigation;
    EXPECT_NE(navigation.find("$GPGGA,"), std::string::npos) << navigation;
    EXPECT_FALSE(settings.empty());
}

// Without a window the status goes to standard error only when it changes.
TEST(HelmLinkMainDlg, AStatusLineOnlyForAChange)
{
    const struct {
        const char* before;
        const char* now;
        const char* line;
    } cases[] = {
        {"", "", ""},
        {"", "NO CONNECTION WITH TCP SERVER", "HelmLink: output status: NO CONNECTION WITH TCP SERVER"},
        {"NO CONNECTION WITH TCP SERVER", "NO CONNECTION WITH TCP SERVER", ""},
        {"NO CONNECTION WITH TCP SERVER", "Unable to output data string",
         "HelmLink: output status: Unable to output data string"},
        {"NO CONNECTION WITH TCP SERVER", "", "HelmLink: output status: the messages go out again"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CHelmLinkMainDlg::StatusLine(c.before, c.now).GetString(), c.line) << c.before << " > " << c.now;
}

TEST(HelmLinkAppWait, TwentySecondsUnlessATestShortensIt)
{
    const struct {
        const char* value;
        DWORD wait;
    } cases[] = {
        {nullptr, 20000}, {"300", 300}, {"0", 20000}, {"-5", 20000}, {"abc", 20000}, {"30000", 20000},
    };
    for (const auto& c : cases) {
        if (c.value)
            setenv(kShutdownWaitVariable, c.value, 1);
        else
            unsetenv(kShutdownWaitVariable);
        EXPECT_EQ(CHelmLinkApp::GetShutdownWait(), c.wait) << (c.value ? c.value : "(unset)");
    }
    unsetenv(kShutdownWaitVariable);
}

} // namespace

TEST(HelmLinkProgramVersion, TheProgramCarriesItsVersionBlock)
{
    CFileVersion version;
    ASSERT_TRUE(version.Load(HELMLINK_PROGRAM));
    EXPECT_FALSE(version.GetFileVersion().IsEmpty());
    EXPECT_STREQ(version.GetFileVersion().GetString(), version.QueryString("ProductVersion").GetString());
    EXPECT_NE(version.GetLegalCopyright().Find("Copyright"), -1);
}
