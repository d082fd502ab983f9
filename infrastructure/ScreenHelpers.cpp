#include "infrastructure/ScreenHelpers.h"

#include "platform/ui/Monitor.h"

#include <algorithm>
#include <cstdint>

namespace {

LONG Clamped(long long v)
{
    return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// One axis: [lo, hi) moved into [0, extent) as far as the rule asks. A stored
// rectangle may hold any values, so the shift is worked in 64 bits and the
// far edge clamped instead of overflowing.
void KeepOnAxis(LONG& lo, LONG& hi, LONG extent)
{
    if (lo < 0) {
        hi = Clamped(static_cast<long long>(hi) - lo);
        lo = 0;
    } else if (hi >= extent) {
        lo = Clamped(static_cast<long long>(lo) - (static_cast<long long>(hi) - extent));
        hi = extent;
    }
}

} // namespace

void EnsureRectOnScreen(RECT& rect)
{
    if (IsPointOnMonitor(POINT{rect.left, rect.top}))
        return;
    KeepOnAxis(rect.left, rect.right, GetSystemMetrics(SM_CXSCREEN));
    KeepOnAxis(rect.top, rect.bottom, GetSystemMetrics(SM_CYSCREEN));
}

void EnsureWindowRectOnScreen(RECT& rect)
{
    RECT copy = rect;
    EnsureRectOnScreen(copy);
    rect = copy;
}

void EnsureWindowRectOnScreen(WINDOWPLACEMENT& placement)
{
    EnsureWindowRectOnScreen(placement.rcNormalPosition);
}

bool IsPointOnMonitor(POINT pt)
{
    return MonitorFromPoint(pt, MONITOR_DEFAULTTONULL) != nullptr;
}

bool GetDesktopRect(RECT& rect)
{
    return GetDesktopWindowRect(GetDesktopWindow(), &rect) != FALSE;
}
