// The X display the program runs on, for the window-system calls of the
// model (screens, clipboard, other programs' windows). The model uses it only
// when DISPLAY names a display that opens; without one every call here finds
// nothing. The display backend paints with GTK on the same display and needs
// no more of this than the name.
#pragma once

#include "platform/win32/Types.h"

#include <atomic>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace Hvl::ui {

// DISPLAY's value; empty when it is not set.
std::string X11DisplayName();

// A connection of its own to the display, closed with the object. Protocol
// errors on it (a window that went away while it was read) are counted, not
// fatal: the process-wide Xlib error handlers are replaced once by ones that
// note them, and a lost server marks the connection lost.
class X11Connection
{
  public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* get() const { return m_display; }
    explicit operator bool() const { return m_display != nullptr; }

    // Waits for the server to handle every request sent so far and tells
    // whether any of them failed since the last call.
    bool SyncAndCheckErrors();

    // The server went away: every later call on the connection returns at
    // once. Xlib would end the program here; the program runs on without
    // the display instead.
    bool Lost() const { return m_lost.load(); }

  private:
    static void OnLost(Display* display, void* connection);

    Display* m_display = nullptr;
    std::atomic<bool> m_lost{false};
};

// The display's monitors (XRandR), the primary first; the whole screen when
// the server reports none; empty without a display.
std::vector<RECT> X11MonitorRects();

} // namespace Hvl::ui
