// The clipboard, the window search and the monitor model on an X display:
// each test starts an Xvfb server of its own. Debian's xclip is the other
// program on the clipboard; a second process of this test program pastes,
// and another shows the window to be found.
#include "infrastructure/DesktopHelpers.h"
#include "platform/ui/Monitor.h"
#include "platform/ui/X11Windows.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "platform/ui/tests/xvfb_display.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using x11_test::TestWindow;
using x11_test::XvfbDisplay;

const char* const kChildClassVar = "HVL_TEST_X11_CLASS"; // the class the window child shows
const char* const kPasteChildVar = "HVL_TEST_X11_PASTE"; // set: the paste child prints what it pasted

// The command's standard output (bounded by the command itself).
std::string RunCommand(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// This test program run again for one test (a shell's /proc/self/exe would
// be the shell).
std::string SelfWithFilter(const std::string& filter)
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0) + " --gtest_filter=" + filter;
}

// Waits up to the bound for a window of the class.
// The top-level windows of the class once ready(found) holds, or what was
// found when 10 s have passed. Another program sets its window up in steps
// (created, named, its pid set, mapped): wait for the step the test needs.
using WindowList = std::vector<Hvl::ui::X11WindowInfo>;
WindowList WaitForClass(const std::string& className,
                        const std::function<bool(const WindowList&)>& ready = [](const WindowList& w) {
                            return !w.empty();
                        })
{
    WindowList found;
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms)) {
        found = Hvl::ui::X11FindTopLevelWindows(Hvl::ui::X11WindowFilter{className, 0, false});
        if (ready(found))
            break;
    }
    return found;
}

bool OneShownWindow(const WindowList& w)
{
    return w.size() == 1 && w[0].visible;
}

TEST(DesktopX11, MonitorModelReportsTheDisplaysScreen)
{
    XvfbDisplay x(1280, 720);
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_NE(MonitorFromPoint(POINT{1279, 719}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{1280, 0}, MONITOR_DEFAULTTONULL), nullptr);
}

// The paste side of ClipboardTextGoesBothWaysBetweenPrograms.
TEST(DesktopX11Child, Paste)
{
    if (!std::getenv(kPasteChildVar))
        GTEST_SKIP() << "run by DesktopX11.ClipboardTextGoesBothWaysBetweenPrograms";
    CString text("nothing pasted");
    PasteTextFromClipboard(text);
    std::printf("PASTED[%s]\n", static_cast<LPCSTR>(text));
}

TEST(DesktopX11, ClipboardTextGoesBothWaysBetweenPrograms)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // cp1252: u-umlaut, the euro sign (0x80, not in Latin-1) and the degree sign.
    const CString copied("Z\xfcrich \x80 5\xb0");
    ASSERT_TRUE(CopyTextToClipboard(copied));
    // xclip asks for UTF-8 and for Latin-1.
    EXPECT_EQ(RunCommand("timeout 5 xclip -selection clipboard -o -target UTF8_STRING"), "Z\xc3\xbcrich \xe2\x82\xac 5\xc2\xb0");
    EXPECT_EQ(RunCommand("timeout 5 xclip -selection clipboard -o -target STRING"), "Z\xfcrich ? 5\xb0");
    // This program pastes its own text too.
    CString self;
    PasteTextFromClipboard(self);
    EXPECT_EQ(self, copied);
    // A second process of the test pastes it.
    const std::string child = RunCommand(std::string(kPasteChildVar) + "=1 timeout 20 " +
                                  SelfWithFilter("DesktopX11Child.Paste"));
    EXPECT_NE(child.find(std::string("PASTED[") + static_cast<LPCSTR>(copied) + "]"), std::string::npos) << child;

    // xclip takes the selection: its UTF-8 text arrives as cp1252. xclip goes to the
    // background before it owns the selection, so until it does this program still
    // pastes its own text: wait for the owner to change.
    RunCommand("printf 'Gr\\303\\274\\303\\237e \\342\\202\\254' | timeout 10 xclip -selection clipboard -i -loops 1 >/dev/null 2>&1");
    CString pasted("before");
    for (auto end = std::chrono::steady_clock::now() + 5s;
         (pasted == "before" || pasted == copied) && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        PasteTextFromClipboard(pasted);
    EXPECT_EQ(pasted, "Gr\xfc\xdf" "e \x80");
}

TEST(DesktopX11, PasteWithoutAnOwnerLeavesTheTextAlone)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    CString text("kept");
    PasteTextFromClipboard(text);
    EXPECT_EQ(text, "kept");
}

// The window side of ActivateExistingWindowFindsAnotherProgramsWindow.
TEST(DesktopX11Child, ShowWindow)
{
    const char* className = std::getenv(kChildClassVar);
    if (!className)
        GTEST_SKIP() << "run by DesktopX11.ActivateExistingWindowFindsAnotherProgramsWindow";
    TestWindow window(std::getenv("DISPLAY"), className, "Other instance");
    ASSERT_NE(window.window(), 0u);
    // Until the parent closes our standard input, at most 20 s.
    pollfd pfd{STDIN_FILENO, POLLIN, 0};
    poll(&pfd, 1, 20000);
}

TEST(DesktopX11, ActivateExistingWindowFindsAnotherProgramsWindow)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    EXPECT_FALSE(ActivateExistingWindow("HvlNobodysClass", true));

    FILE* child = popen((std::string(kChildClassVar) + "=HvlOtherInstance " + SelfWithFilter("DesktopX11Child.ShowWindow") +
                         " >/dev/null").c_str(), "w");
    ASSERT_NE(child, nullptr);
    const auto found = WaitForClass("HvlOtherInstance", [](const WindowList& w) {
        return OneShownWindow(w) && w[0].processId != 0 && !w[0].title.empty();
    });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, "Other instance");
    EXPECT_TRUE(found[0].visible);
    EXPECT_NE(found[0].processId, 0u);

    TestWindow observer(x.name(), "HvlObserver", "observer", false);
    EXPECT_TRUE(ActivateExistingWindow("HvlOtherInstance", false));
    EXPECT_NE(observer.Focus(), found[0].id);
    EXPECT_TRUE(ActivateExistingWindow("HvlOtherInstance", true));
    EXPECT_EQ(observer.Focus(), found[0].id);
    pclose(child); // closes the child's input: it ends
}

TEST(DesktopX11, ActivatingAWindowThatIsNotShownShowsIt)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    TestWindow hidden(x.name(), "HvlHidden", "hidden", false);
    auto found = WaitForClass("HvlHidden");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_FALSE(found[0].visible);
    EXPECT_TRUE(ActivateExistingWindow("HvlHidden", true));
    found = WaitForClass("HvlHidden", OneShownWindow);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(found[0].visible);
    EXPECT_EQ(hidden.Focus(), hidden.window());
}

TEST(DesktopX11, MalformedPropertiesOfOtherWindowsAreSkipped)
{
    XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    TestWindow bad(x.name(), "HvlBad", "", true);
    Display* d = bad.display();
    // A class without its terminating null, a pid of the wrong format and a
    // title of the wrong type.
    XChangeProperty(d, bad.window(), XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("only"), 4);
    short shortPid = 42;
    XChangeProperty(d, bad.window(), XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 16, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&shortPid), 1);
    long notText = 7;
    XChangeProperty(d, bad.window(), XA_WM_NAME, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&notText), 1);
    XSync(d, False);
    TestWindow good(x.name(), "HvlGood", "good");
    ASSERT_EQ(WaitForClass("HvlGood").size(), 1u);
    const auto all = Hvl::ui::X11FindTopLevelWindows(Hvl::ui::X11WindowFilter{});
    bool sawBad = false;
    for (const auto& w : all) {
        if (w.id != bad.window())
            continue;
        sawBad = true;
        EXPECT_TRUE(w.className.empty());
        EXPECT_EQ(w.processId, 0u);
        EXPECT_TRUE(w.title.empty());
    }
    EXPECT_TRUE(sawBad);
}

} // namespace
