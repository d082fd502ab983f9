/*
 * Opens private Xlib connections and turns Xlib's process-wide error callbacks into state kept per
 * connection. The constructor installs the callbacks before it opens the display; from then on
 * NoteError counts failed requests in g_errors, keyed by Display pointer, until SyncAndCheckErrors
 * collects them or the destructor drops them. X11MonitorRects uses such a connection for the
 * length of one call.
 */
#include "platform/ui/X11Display.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

std::mutex g_errorsLock;
// Failed requests per connection since its last check.
std::map<Display*, int> g_errors;

int NoteError(Display* display, XErrorEvent*)
{
    std::lock_guard<std::mutex> hold(g_errorsLock);
    ++g_errors[display];
    return 0;
}

// The default handler prints a line per lost connection; the connection's
// own exit handler (below) decides what follows.
int QuietIOError(Display*)
{
    return 0;
}

void InstallErrorHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XSetErrorHandler(NoteError);
        XSetIOErrorHandler(QuietIOError);
    });
}

} // namespace

namespace Hvl::ui {

std::string X11DisplayName()
{
    const char* name = std::getenv("DISPLAY");
    return name ? std::string(name) : std::string();
}

X11Connection::X11Connection()
{
    const std::string name = X11DisplayName();
    if (name.empty())
        return;
    InstallErrorHandler();
    m_display = XOpenDisplay(name.c_str());
    if (m_display)
        XSetIOErrorExitHandler(m_display, &X11Connection::OnLost, this);
}

void X11Connection::OnLost(Display*, void* connection)
{
    static_cast<X11Connection*>(connection)->m_lost = true;
}

X11Connection::~X11Connection()
{
    if (!m_display)
        return;
    // Closing may still sync and report errors, so the entry is erased after it; the lock waits
    // too, because NoteError takes the same mutex.
    XCloseDisplay(m_display);
    std::lock_guard<std::mutex> hold(g_errorsLock);
    g_errors.erase(m_display);
}

bool X11Connection::SyncAndCheckErrors()
{
    if (!m_display || m_lost)
        return true;
    // Errors arrive asynchronously; the round trip makes NoteError run for those outstanding. The
    // lock must come after it, or NoteError would wait for a mutex this thread holds. False keeps
    // queued events for their reader.
    XSync(m_display, False);
    std::lock_guard<std::mutex> hold(g_errorsLock);
    auto it = g_errors.find(m_display);
    if (it == g_errors.end())
        return false;
    g_errors.erase(it);
    return true;
}

std::vector<RECT> X11MonitorRects()
{
    std::vector<RECT> monitors;
    X11Connection x;
    if (!x)
        return monitors;
    Display* d = x.get();
    Window root = DefaultRootWindow(d);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XRRGetMonitors needs RandR 1.5: 1.4 falls through to the whole screen below, 1.5 and 2.0
    // pass.
    if (XRRQueryExtension(d, &eventBase, &errorBase) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int count = 0;
        XRRMonitorInfo* info = XRRGetMonitors(d, root, True, &count);
        for (int i = 0; info && i < count; ++i) {
            if (info[i].width <= 0 || info[i].height <= 0)
                continue;
            // Right and bottom are one past the last pixel: 1920 wide at x 1920 gives 1920 to
            // 3840.
            RECT r{info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
            if (info[i].primary)
                monitors.insert(monitors.begin(), r);
            else
                monitors.push_back(r);
        }
        if (info)
            XRRFreeMonitors(info);
    }
    if (monitors.empty()) {
        int screen = DefaultScreen(d);
        monitors.push_back(RECT{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    }
    return monitors;
}

} // namespace Hvl::ui
