// The driver's window on a display: under the core simulator with an Xvfb
// server of the test's own, the main dialog maps as a top-level window with
// the driver's caption, and the core's exit command closes it and ends the
// program with code 0. Without a display the same run stays headless. With a
// window and without, the first fix after the settings gets its message.
#include "corelink/ChildProcess.h"
#include "platform/ui/tests/xvfb_display.h"
#include "platform/win32/tests/loopback_server.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/scenario.h"
#include "tools/core-sim/vessel.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

namespace wfs = std::filesystem;

// The titles of the mapped top-level windows of the display.
std::vector<std::string> MappedTitles(const std::string& displayName)
{
    std::vector<std::string> titles;
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display)
        return titles;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display, children[i], netName, 0, 1024, False, utf8, &type, &format, &items, &after,
                                   &data) == Success &&
                data) {
                if (type == utf8 && format == 8)
                    titles.emplace_back(reinterpret_cast<char*>(data), items);
                XFree(data);
            }
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return titles;
}

bool HasTitle(const std::vector<std::string>& titles, const std::string& title)
{
    for (const auto& t : titles)
        if (t == title)
            return true;
    return false;
}

class HelmLinkWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* root = std::getenv("HVL_TEST_TMP");
        m_home = wfs::path(root ? root : wfs::temp_directory_path().string()) /
                 ("helmlink_window_" + std::to_string(getpid()));
        wfs::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_home / "common").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* v : {"HVL_REGISTRY_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HVL_COMMON_DATA"})
            unsetenv(v);
        std::error_code ec;
        wfs::remove_all(m_home, ec);
    }
    static Hvl::core_sim::simulator_settings WindowSimSettings()
    {
        Hvl::core_sim::simulator_settings s;
        s.driver_name = "Window Pilot";
        s.port = 4001;
        s.ack_timeout_ms = hvl_test::BoundMs(60000);
        s.child = {HELMLINK_PROGRAM};
        return s;
    }

    ScopedKernelNamespace m_namespace{"hlkwin"};
    wfs::path m_home;
};

TEST_F(HelmLinkWindowTest, OnADisplayTheDialogMapsWithItsCaptionAndTheExitCommandClosesIt)
{
    x11_test::XvfbDisplay xvfb;
    ASSERT_TRUE(xvfb.ok());
    const std::string caption = "AutoPilot to : 127.0.0.1:4001 - Window Pilot";
    {
        Hvl::core_sim::core_simulator sim(WindowSimSettings());
        ASSERT_TRUE(sim.child_started());
        ASSERT_TRUE(sim.send_command(CChildProcess::CMD_INIT));
        ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS));
        bool mapped = false;
        const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(60));
        while (!mapped && std::chrono::steady_clock::now() < end) {
            mapped = HasTitle(MappedTitles(xvfb.name()), caption);
            if (!mapped)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(mapped) << "no window named " << caption;
        ASSERT_TRUE(sim.send_command(CChildProcess::CMD_EXIT));
        int code = -1;
        ASSERT_TRUE(sim.wait_child_exit(hvl_test::BoundMs(60000), code));
        EXPECT_EQ(code, 0);
    }
    EXPECT_FALSE(HasTitle(MappedTitles(xvfb.name()), caption));
}

TEST_F(HelmLinkWindowTest, WithoutADisplayTheSameRunStaysHeadless)
{
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    Hvl::core_sim::core_simulator sim(WindowSimSettings());
    ASSERT_TRUE(sim.child_started());
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_SETTINGS));
    ASSERT_TRUE(sim.send_command(CChildProcess::CMD_EXIT));
    int code = -1;
    ASSERT_TRUE(sim.wait_child_exit(hvl_test::BoundMs(60000), code));
    EXPECT_EQ(code, 0);
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
}

// One start of the driver with a format word under the core, its first fix
// published the moment its settings are acknowledged: what reached the
// autopilot for that fix (up to its first line end) and what the driver said.
struct FirstFixRun {
    std::string message;
    std::string said;
    int exitCode = -1;
};

FirstFixRun RunToTheFirstFix(const wfs::path& home, const char* word)
{
    namespace sim = Hvl::core_sim;
    FirstFixRun run;
    // Every run a first start: a registry and a project of its own.
    setenv("HVL_REGISTRY_DIR", (home / "registry").c_str(), 1);
    hvl_test::LoopbackListener autopilot;
    sim::simulator_settings settings = sim::sailing_settings((home / "project").string(), autopilot.Port());
    settings.driver_name = "Window Pilot";
    settings.ack_timeout_ms = hvl_test::BoundMs(60000);
    settings.child = {HELMLINK_PROGRAM, word};
    const int bound = static_cast<int>(hvl_test::BoundMs(60000));
    testing::internal::CaptureStderr(); // the driver inherits the stream
    {
        sim::core_simulator core(settings);
        const sim::vessel boat(sim::demo_vessel(), sim::demo_setup_record());
        if (core.child_started() && core.send_command(CChildProcess::CMD_INIT) &&
            core.send_command(CChildProcess::CMD_SETTINGS) && core.publish(boat.at(0.0).record, settings.result_id1)) {
            const int connection = autopilot.Accept(bound);
            if (connection >= 0) {
                const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound);
                while (run.message.find("\r\n") == std::string::npos && std::chrono::steady_clock::now() < end) {
                    const std::string more = hvl_test::ReadBytes(connection, 1, 100);
                    run.message += more;
                }
                ::close(connection);
            }
            if (core.send_command(CChildProcess::CMD_EXIT))
                core.wait_child_exit(static_cast<DWORD>(bound), run.exitCode);
        }
    }
    run.said = testing::internal::GetCapturedStderr();
    return run;
}

// The format word is in the worker, with the dialog's stored settings,
// before its first cycle: the fix published at once after the settings goes
// out in the format of the word, on a display and without one, in every run.
TEST_F(HelmLinkWindowTest, TheFirstFixAfterTheSettingsGoesOutInTheCommandLinesFormat)
{
    const struct {
        const char* word;
        const char* sentence;
    } formats[] = {{"NMEA_APB", "APB,"}, {"NMEA_APA", "APA,"}, {"NMEA_XTE", "XTE,"}, {"NMEA_RMB", "RMB,"}};
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    for (const bool window : {false, true}) {
        std::unique_ptr<x11_test::XvfbDisplay> xvfb;
        if (window) {
            xvfb = std::make_unique<x11_test::XvfbDisplay>();
            ASSERT_TRUE(xvfb->ok());
        } else {
            unsetenv("DISPLAY");
        }
        const int rounds = window ? 2 : 4;
        for (int round = 0; round < rounds; ++round)
            for (const auto& f : formats) {
                const std::string legend =
                    std::string(f.word) + (window ? " with a window" : " without a window") + ", run " +
                    std::to_string(round + 1);
                SCOPED_TRACE(legend);
                const wfs::path home = m_home / ("first_fix_" + std::to_string(window) + "_" + std::to_string(round) +
                                                 "_" + f.word);
                const FirstFixRun run = RunToTheFirstFix(home, f.word);
                EXPECT_EQ(run.message.rfind("$", 0), 0u) << "no message for the first fix: \"" << run.message << "\"";
                EXPECT_NE(run.message.find(f.sentence), std::string::npos) << run.message;
                EXPECT_EQ(run.said.find("NO OUTPUT FORMAT SELECTED"), std::string::npos) << run.said;
                EXPECT_EQ(run.exitCode, 0);
            }
    }
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
