// The parent side finds its child's main window on the X display. The child
// is this test program again, started by CChildProcess with "Prefix" alone in
// its environment, so the display's name goes on its command line.
#include "corelink/ChildProcess.h"
#include "tools/test-support/timeout_scale.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "platform/ui/tests/xvfb_display.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace
{

using namespace std::chrono_literals;

const std::string kDisplayArg = "--hvl-x11-display=";

std::string DisplayFromCommandLine()
{
    for (const std::string& arg : testing::internal::GetArgvs())
        if (arg.rfind(kDisplayArg, 0) == 0)
            return arg.substr(kDisplayArg.size());
    return {};
}

std::string SelfPath()
{
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return std::string(path, n > 0 ? static_cast<size_t>(n) : 0);
}

} // namespace

// The child of ChildMainWindow.FoundOnTheDisplay: windows that do not count
// first (untitled, hidden, transient for another), the main window last.
TEST(ChildMainWindowChild, ShowWindows)
{
    const std::string display = DisplayFromCommandLine();
    if (display.empty())
        GTEST_SKIP() << "run by ChildMainWindow.FoundOnTheDisplay";
    x11_test::TestWindow untitled(display, "HvlChild", "");
    x11_test::TestWindow hidden(display, "HvlChild", "hidden", false);
    x11_test::TestWindow dialog(display, "HvlChild", "a dialog", false);
    XSetTransientForHint(dialog.display(), dialog.window(), untitled.window());
    XMapWindow(dialog.display(), dialog.window());
    XSync(dialog.display(), False);
    std::this_thread::sleep_for(200ms);
    x11_test::TestWindow main(display, "HvlChild", "Driver main window");
    // Ended by the parent, which waits at most 60 s (scaled) for it.
    std::this_thread::sleep_for(hvl_test::Bound(120s));
}

TEST(ChildMainWindow, FoundOnTheDisplay)
{
    ScopedKernelNamespace ns{"childwindow"};
    x11_test::XvfbDisplay x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    // A window of this process with a title is not the child's.
    x11_test::TestWindow mine(x.name(), "HvlParent", "parent window");

    CChildProcess parent({SelfPath(), "--gtest_filter=ChildMainWindowChild.ShowWindows", kDisplayArg + x.name()},
                         GetCurrentProcessId(), 3, 1);
    ASSERT_NE(parent.GetChildProcessId(), 0u);
    HWND found = nullptr;
    for (auto end = std::chrono::steady_clock::now() + hvl_test::Bound(60s); !found && std::chrono::steady_clock::now() < end;
         std::this_thread::sleep_for(20ms))
        found = parent.FindChildMainWindow();
    ASSERT_NE(found, nullptr);

    // It is the titled, visible, top-level one.
    Display* d = mine.display();
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(d, static_cast<Window>(reinterpret_cast<uintptr_t>(found)), &name));
    EXPECT_STREQ(name, "Driver main window");
    XFree(name);

    // The child side has no child to look for.
    CChildProcess child(parent.GetPrefix());
    EXPECT_EQ(child.FindChildMainWindow(), nullptr);

    EXPECT_EQ(parent.TerminateChild(), 1);
    int status = 0;
    waitpid(static_cast<pid_t>(parent.GetChildProcessId()), &status, 0);
}

TEST(ChildMainWindow, NoneWithoutADisplay)
{
    ScopedKernelNamespace ns{"childwindow"};
    const char* old = std::getenv("DISPLAY");
    std::string saved = old ? old : "";
    unsetenv("DISPLAY");
    CChildProcess parent({"sleep", "5"}, GetCurrentProcessId(), 4, 1);
    ASSERT_NE(parent.GetChildProcessId(), 0u);
    EXPECT_EQ(parent.FindChildMainWindow(), nullptr);
    EXPECT_EQ(parent.TerminateChild(), 1);
    int status = 0;
    waitpid(static_cast<pid_t>(parent.GetChildProcessId()), &status, 0);
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
}
