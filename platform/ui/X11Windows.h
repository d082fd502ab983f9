// Other programs' top-level windows on the X display: found by class (the
// class part of WM_CLASS), by process (_NET_WM_PID), visible and titled
// (_NET_WM_NAME or WM_NAME), and brought forward. Their properties are
// outside bytes: each is read with its type, format and length checked, and
// a window whose property is malformed counts as not having it. Without a
// display no window is found.
#pragma once

#include "platform/win32/Types.h"

#include <string>
#include <vector>

namespace Hvl::ui {

struct X11WindowFilter {
    std::string className;           // empty: any class (compared exactly)
    DWORD processId = 0;             // 0: any process
    bool visibleTitledOnly = false;  // viewable, not transient for another window, title of 1 character or more
};

struct X11WindowInfo {
    unsigned long id = 0;  // the X window id
    std::string className;
    DWORD processId = 0;   // 0 when the window does not say
    std::string title;     // cp1252
    bool visible = false;
    bool transient = false;
};

// The display's top-level client windows in stacking order from the bottom
// (the window manager's client list when there is one), filtered.
std::vector<X11WindowInfo> X11FindTopLevelWindows(const X11WindowFilter& filter);

// Restores the window when minimised, raises it and gives it the focus,
// through the window manager's _NET_ACTIVE_WINDOW when there is one; false
// without a display or for a window that is gone.
bool X11ActivateWindow(unsigned long id);

} // namespace Hvl::ui
