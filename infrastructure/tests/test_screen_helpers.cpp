// Restored rectangles kept on a screen, over a replaced monitor layout.
#include "infrastructure/ScreenHelpers.h"
#include "platform/ui/Monitor.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{

using Hvl::ui::ScopedMonitorLayout;

struct RectCase {
    const char* legend;
    RECT in;
    RECT out;
};

void ExpectRect(const RECT& got, const RECT& want, const char* legend)
{
    EXPECT_EQ(got.left, want.left) << legend;
    EXPECT_EQ(got.top, want.top) << legend;
    EXPECT_EQ(got.right, want.right) << legend;
    EXPECT_EQ(got.bottom, want.bottom) << legend;
}

TEST(EnsureRectOnScreen, SingleScreen800By600)
{
    ScopedMonitorLayout layout({RECT{0, 0, 800, 600}});
    const RectCase cases[] = {
        {"left of the screen moves to 0, width kept", {-500, 10, -300, 110}, {0, 10, 200, 110}},
        {"beyond the right edge ends at the width", {850, 10, 1050, 110}, {600, 10, 800, 110}},
        {"above the screen moves to 0", {10, -300, 210, -200}, {10, 0, 210, 100}},
        {"below the screen ends at the height", {10, 700, 210, 800}, {10, 500, 210, 600}},
        {"off both axes", {-50, 650, 150, 750}, {0, 500, 200, 600}},
        {"corner on screen: unchanged though it overhangs", {700, 500, 1200, 900}, {700, 500, 1200, 900}},
        {"wider than the screen from the left: placed at 0, size kept", {-10, 10, 990, 110}, {0, 10, 1000, 110}},
        {"wider than the screen from the right: right edge at the width", {900, 10, 1900, 110}, {-200, 10, 800, 110}},
        {"stored extremes do not overflow", {INT32_MIN, 0, INT32_MAX, 10}, {0, 0, INT32_MAX, 10}},
    };
    for (const RectCase& c : cases) {
        RECT r = c.in;
        EnsureRectOnScreen(r);
        ExpectRect(r, c.out, c.legend);
        RECT w = c.in;
        EnsureWindowRectOnScreen(w);
        ExpectRect(w, c.out, c.legend);
    }
}

TEST(EnsureRectOnScreen, CornerOnASecondMonitorStays)
{
    ScopedMonitorLayout layout({RECT{0, 0, 800, 600}, RECT{800, 0, 1600, 600}});
    RECT r{1500, 500, 1900, 900}; // lower right corner on no screen
    EnsureRectOnScreen(r);
    ExpectRect(r, RECT{1500, 500, 1900, 900}, "second monitor");
}

TEST(EnsureWindowRectOnScreen, PlacementMovesItsNormalRectangleOnly)
{
    ScopedMonitorLayout layout({RECT{0, 0, 800, 600}});
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.showCmd = 1;
    wp.ptMinPosition = POINT{-32000, -32000};
    wp.rcNormalPosition = RECT{-500, 10, -300, 110};
    EnsureWindowRectOnScreen(wp);
    ExpectRect(wp.rcNormalPosition, RECT{0, 10, 200, 110}, "placement");
    EXPECT_EQ(wp.ptMinPosition.x, -32000);
    EXPECT_EQ(wp.showCmd, 1u);
}

TEST(ScreenHelpers, PointsAndDesktopOnTheReplacedModel)
{
    {
        ScopedMonitorLayout layout({RECT{0, 0, 800, 600}, RECT{-640, 0, 0, 480}});
        EXPECT_TRUE(IsPointOnMonitor(POINT{0, 0}));
        EXPECT_TRUE(IsPointOnMonitor(POINT{-640, 479}));
        EXPECT_FALSE(IsPointOnMonitor(POINT{-1, 480}));
        EXPECT_FALSE(IsPointOnMonitor(POINT{800, 10}));
        RECT d{};
        ASSERT_TRUE(GetDesktopRect(d));
        ExpectRect(d, RECT{0, 0, 800, 600}, "desktop");
    }
    {
        ScopedMonitorLayout layout({});
        RECT d{1, 1, 2, 2};
        EXPECT_FALSE(GetDesktopRect(d));
        ExpectRect(d, RECT{}, "unreadable desktop");
        EXPECT_FALSE(IsPointOnMonitor(POINT{0, 0}));
    }
}

} // namespace
