// The screens of the window model: the monitors with their rectangles in
// virtual-screen pixels, the primary one first. On an X display (DISPLAY set
// and the display open) they are the display's monitors as XRandR reports
// them; without a display there is one primary monitor of a fixed size
// (kHeadlessScreenWidth by kHeadlessScreenHeight at 0,0). Tests replace the
// layout with ScopedMonitorLayout, which wins over both.
#pragma once

#include "platform/win32/Types.h"

#include <vector>

using HMONITOR = void*;

#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002

#define MONITORINFOF_PRIMARY 0x00000001

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80

struct MONITORINFO {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
using LPMONITORINFO = MONITORINFO*;

namespace Hvl::ui {

constexpr LONG kHeadlessScreenWidth = 1920;
constexpr LONG kHeadlessScreenHeight = 1080;

// The monitors now, primary first. Empty only when a replaced layout is empty
// (a display whose screens cannot be read).
std::vector<RECT> GetMonitorRects();

// Replaces the monitor layout for the lifetime of the object (process-wide,
// for tests); the previous layout comes back when it ends.
class ScopedMonitorLayout
{
  public:
    explicit ScopedMonitorLayout(std::vector<RECT> monitors);
    ~ScopedMonitorLayout();
    ScopedMonitorLayout(const ScopedMonitorLayout&) = delete;
    ScopedMonitorLayout& operator=(const ScopedMonitorLayout&) = delete;

  private:
    bool m_hadPrevious;
    std::vector<RECT> m_previous;
};

} // namespace Hvl::ui

// The monitor containing the point (right and bottom edges excluded); with
// no such monitor, null, the primary or the nearest one as the flags say.
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
// The monitor's rectangle (the work area is the same: the model has no task
// bar). FALSE for a handle of no current monitor or a cbSize too small.
BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi);

// The screen metrics: SM_CXSCREEN and SM_CYSCREEN (the primary monitor),
// the virtual screen (the bounding rectangle of all monitors) and
// SM_CMONITORS, 0 when no monitor is known; every other index from the
// classic metric table (SysColors.h), 0 for one it lacks.
int GetSystemMetrics(int nIndex);

// The desktop window: it covers the primary monitor.
HWND GetDesktopWindow();
// The desktop window's rectangle; FALSE and an empty rectangle for any other
// handle or when no monitor is known.
BOOL GetDesktopWindowRect(HWND hWnd, RECT* rect);
