// The monitor model without a display and with a replaced layout, and the
// text-measuring interface.
#include "platform/ui/Monitor.h"
#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

using Hvl::ui::ScopedMonitorLayout;

// Compares positions as well as sizes: the two 640 by 480 screens used further down differ,
// because one starts at x 0 and the other at x 640.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// No X display for the duration of a test, whatever the run's environment.
class NoDisplay
{
  public:
    // Takes effect at once, so it must be built before the first monitor query of a test. The
    // change is to the environment of the whole process, not just of the calling code.
    NoDisplay()
    {
        // The value is copied into a string before unsetenv, because the pointer from getenv need
        // not stay valid once the environment changes. The separate flag tells a variable that was
        // set but empty from one that was not set at all.
        if (const char* d = std::getenv("DISPLAY")) {
            m_had = true;
            m_value = d;
        }
        unsetenv("DISPLAY");
    }
    // Puts the old value back, also when a failed ASSERT leaves the test early. A variable that
    // was not set before stays unset.
    ~NoDisplay()
    {
        if (m_had)
            setenv("DISPLAY", m_value.c_str(), 1);
    }

  private:
    bool m_had = false;
    std::string m_value;
};

TEST(MonitorModel, WithoutDisplayOnePrimaryScreenOfTheFixedSize)
{
    NoDisplay none;
    auto monitors = Hvl::ui::GetMonitorRects();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_TRUE(SameRect(monitors[0], RECT{0, 0, Hvl::ui::kHeadlessScreenWidth, Hvl::ui::kHeadlessScreenHeight}));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Hvl::ui::kHeadlessScreenWidth);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), Hvl::ui::kHeadlessScreenHeight);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

TEST(MonitorModel, PointsFindTheirMonitorWithEdgesExcluded)
{
    // Primary 800x600, a second screen left of it and lower.
    ScopedMonitorLayout layout({RECT{0, 0, 800, 600}, RECT{-1024, 100, 0, 868}});
    // The flags decide what a point outside both screens gives: null, the primary, or the nearest
    // screen. Left and top edges belong to a monitor, right and bottom edges do not, so x 799 is
    // on the primary and x 800 is not.
    struct Case {
        POINT pt;
        DWORD flags;
        int monitor; // 0 none, else place in the layout plus one
    } cases[] = {
        {{0, 0}, MONITOR_DEFAULTTONULL, 1},
        {{799, 599}, MONITOR_DEFAULTTONULL, 1},
        {{800, 0}, MONITOR_DEFAULTTONULL, 0},        // right edge is outside
        {{-1, 100}, MONITOR_DEFAULTTONULL, 2},
        {{-1, 99}, MONITOR_DEFAULTTONULL, 0},        // above the second screen
        {{-1, 99}, MONITOR_DEFAULTTOPRIMARY, 1},
        {{-5, 50}, MONITOR_DEFAULTTONEAREST, 1},     // 5 px left of primary, 50 px above the second
        {{-20, 95}, MONITOR_DEFAULTTONEAREST, 2},    // 20 px left of primary, 5 px above the second
        {{-2000, 500}, MONITOR_DEFAULTTONEAREST, 2},
        {{5000, -10}, MONITOR_DEFAULTTONEAREST, 1},
    };
    for (const Case& c : cases) {
        HMONITOR h = MonitorFromPoint(c.pt, c.flags);
        // The handle's numeric value is checked, not just its presence: the first rectangle of the
        // layout has handle 1, the second 2, and null reads as 0. Code that changes this numbering
        // must change the table too.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(h), static_cast<uintptr_t>(c.monitor))
            << c.pt.x << "," << c.pt.y << " flags " << c.flags;
    }

    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{-10, 200}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_TRUE(SameRect(info.rcMonitor, RECT{-1024, 100, 0, 868}));
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    // With two monitors the valid handles are 1 and 2, so 3 is the first one past the end.
    EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(3), &info));
    // The size field tells the call which structure it was given, so a wrong size is refused even
    // with a valid monitor handle.
    info.cbSize = 4;
    EXPECT_FALSE(GetMonitorInfo(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL), &info));

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1024);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 0);
    // The virtual screen is the box around both monitors: from x -1024 to 800 is 1824 wide, and
    // from y 0 to 868 is 868 high. Its top comes from the primary and its bottom from the second
    // screen.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1824);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 868);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
}

TEST(MonitorModel, DesktopWindowCoversThePrimaryMonitor)
{
    RECT r{1, 2, 3, 4};
    {
        ScopedMonitorLayout layout({RECT{0, 0, 640, 480}, RECT{640, 0, 1280, 480}});
        ASSERT_TRUE(GetDesktopWindowRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(SameRect(r, RECT{0, 0, 640, 480}));
        // The address of a local variable serves as a handle that cannot be equal to the
        // desktop's.
        int other = 0;
        EXPECT_FALSE(GetDesktopWindowRect(&other, &r));
        // The rectangle held the primary's edges until now, so this shows that a refused call
        // clears its output instead of leaving old values.
        EXPECT_TRUE(SameRect(r, RECT{}));
    }
    {
        // A layout that cannot be read: nothing found, nothing measured.
        ScopedMonitorLayout layout({});
        // Filled again because the previous block left it all zero; without this the check for an
        // empty rectangle would pass even if the call wrote nothing.
        r = RECT{1, 2, 3, 4};
        EXPECT_FALSE(GetDesktopWindowRect(GetDesktopWindow(), &r));
        EXPECT_TRUE(SameRect(r, RECT{}));
        EXPECT_EQ(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), nullptr);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    }
}

TEST(MonitorModel, ReplacedLayoutsNestAndComeBack)
{
    // Declared before the layouts so that it outlives them; the last check runs with no
    // replacement active and needs the display still hidden to get the fixed size.
    NoDisplay none;
    {
        ScopedMonitorLayout outer({RECT{0, 0, 800, 600}});
        {
            ScopedMonitorLayout inner({RECT{0, 0, 1024, 768}});
            EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
        }
        // Ending the inner scope must bring back the outer layout, 800 wide, and not the default
        // one.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), Hvl::ui::kHeadlessScreenWidth);
}

class DoubleWidthMetrics : public Hvl::ui::ITextMetrics
{
  public:
    // Goes by the count alone and does not look for a terminator, so the text must hold at least
    // that many characters. "abcW" with count 4 gives 10 + 10 + 10 + 20 = 50.
    SIZE TextExtent(const CWnd*, LPCSTR text, int count) const override
    {
        LONG w = 0;
        for (int i = 0; i < count; ++i)
            w += text[i] == 'W' ? 20 : 10;
        return SIZE{w, 16};
    }
};

TEST(TextMetrics, FixedMetricUntilATestInstallsItsOwn)
{
    SIZE s = GetWindowTextExtent(nullptr, "abcW", 4);
    EXPECT_EQ(s.cx, 4 * Hvl::ui::FixedTextMetrics::kCharWidth);
    EXPECT_EQ(s.cy, Hvl::ui::FixedTextMetrics::kLineHeight);
    // The count limits the measuring: only two of the three characters are counted.
    EXPECT_EQ(GetWindowTextExtent(nullptr, "abc", 2).cx, 2 * Hvl::ui::FixedTextMetrics::kCharWidth);
    EXPECT_EQ(GetWindowTextExtent(nullptr, nullptr, 5).cx, 0);
    EXPECT_EQ(GetWindowTextExtent(nullptr, "abc", -1).cx, 0);
    {
        // The metrics object comes before the scope object that uses it, so it is destroyed after
        // the scope object has ended the replacement.
        DoubleWidthMetrics mine;
        Hvl::ui::ScopedTextMetrics use(mine);
        EXPECT_EQ(GetWindowTextExtent(nullptr, "abcW", 4).cx, 50);
        EXPECT_EQ(GetWindowTextExtent(nullptr, "abcW", 4).cy, 16);
    }
    EXPECT_EQ(GetWindowTextExtent(nullptr, "abcW", 4).cx, 4 * Hvl::ui::FixedTextMetrics::kCharWidth);
}

} // namespace
