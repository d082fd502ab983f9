#include "platform/ui/Monitor.h"

#include "platform/ui/SysColors.h"
#include "platform/ui/X11Display.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>

namespace {

std::mutex g_layoutLock;
std::optional<std::vector<RECT>> g_replaced;

bool Contains(const RECT& r, POINT pt)
{
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// Squared distance from the point to the rectangle, 0 inside.
long long DistanceSquared(const RECT& r, POINT pt)
{
    auto axis = [](LONG v, LONG lo, LONG hi) -> long long {
        if (v < lo)
            return static_cast<long long>(lo) - v;
        if (v >= hi)
            return static_cast<long long>(v) - hi + 1;
        return 0;
    };
    long long dx = axis(pt.x, r.left, r.right);
    long long dy = axis(pt.y, r.top, r.bottom);
    return dx * dx + dy * dy;
}

// Handles are the monitor's place in the layout plus one, so that null stays
// "no monitor".
HMONITOR HandleOf(size_t index)
{
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1));
}

// A sentinel no window of the model can have: registered handles are
// addresses of the window registry's entries.
HWND const kDesktopWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10010));

} // namespace

namespace Hvl::ui {

std::vector<RECT> GetMonitorRects()
{
    {
        std::lock_guard<std::mutex> hold(g_layoutLock);
        if (g_replaced)
            return *g_replaced;
    }
    std::vector<RECT> monitors = X11MonitorRects();
    if (monitors.empty())
        monitors.push_back(RECT{0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight});
    return monitors;
}

ScopedMonitorLayout::ScopedMonitorLayout(std::vector<RECT> monitors)
{
    std::lock_guard<std::mutex> hold(g_layoutLock);
    m_hadPrevious = g_replaced.has_value();
    if (m_hadPrevious)
        m_previous = *g_replaced;
    g_replaced = std::move(monitors);
}

ScopedMonitorLayout::~ScopedMonitorLayout()
{
    std::lock_guard<std::mutex> hold(g_layoutLock);
    if (m_hadPrevious)
        g_replaced = m_previous;
    else
        g_replaced.reset();
}

} // namespace Hvl::ui

HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags)
{
    const std::vector<RECT> monitors = Hvl::ui::GetMonitorRects();
    if (monitors.empty())
        return nullptr;
    for (size_t i = 0; i < monitors.size(); ++i)
        if (Contains(monitors[i], pt))
            return HandleOf(i);
    if (dwFlags == MONITOR_DEFAULTTOPRIMARY)
        return HandleOf(0);
    if (dwFlags == MONITOR_DEFAULTTONEAREST) {
        size_t best = 0;
        for (size_t i = 1; i < monitors.size(); ++i)
            if (DistanceSquared(monitors[i], pt) < DistanceSquared(monitors[best], pt))
                best = i;
        return HandleOf(best);
    }
    return nullptr;
}

BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    if (!lpmi || lpmi->cbSize < sizeof(MONITORINFO) || !hMonitor)
        return FALSE;
    const std::vector<RECT> monitors = Hvl::ui::GetMonitorRects();
    size_t index = reinterpret_cast<uintptr_t>(hMonitor) - 1;
    if (index >= monitors.size())
        return FALSE;
    lpmi->rcMonitor = monitors[index];
    lpmi->rcWork = monitors[index];
    lpmi->dwFlags = index == 0 ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXSCREEN:
    case SM_CYSCREEN:
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CMONITORS:
        break;
    default:
        return Hvl::ui::ClassicSystemMetric(nIndex); // frames, scroll bars, icons: no screen needed
    }
    const std::vector<RECT> monitors = Hvl::ui::GetMonitorRects();
    if (monitors.empty())
        return 0;
    RECT all = monitors[0];
    for (const RECT& m : monitors) {
        all.left = std::min(all.left, m.left);
        all.top = std::min(all.top, m.top);
        all.right = std::max(all.right, m.right);
        all.bottom = std::max(all.bottom, m.bottom);
    }
    switch (nIndex) {
    case SM_CXSCREEN:
        return monitors[0].right - monitors[0].left;
    case SM_CYSCREEN:
        return monitors[0].bottom - monitors[0].top;
    case SM_XVIRTUALSCREEN:
        return all.left;
    case SM_YVIRTUALSCREEN:
        return all.top;
    case SM_CXVIRTUALSCREEN:
        return all.right - all.left;
    case SM_CYVIRTUALSCREEN:
        return all.bottom - all.top;
    case SM_CMONITORS:
        return static_cast<int>(std::min<size_t>(monitors.size(), INT_MAX));
    default:
        return 0;
    }
}

HWND GetDesktopWindow()
{
    return kDesktopWindow;
}

BOOL GetDesktopWindowRect(HWND hWnd, RECT* rect)
{
    if (!rect)
        return FALSE;
    *rect = RECT{};
    if (hWnd != kDesktopWindow)
        return FALSE;
    const std::vector<RECT> monitors = Hvl::ui::GetMonitorRects();
    if (monitors.empty())
        return FALSE;
    *rect = monitors[0];
    return TRUE;
}
