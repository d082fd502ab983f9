/*
 * Lists the client windows of the display with their class, process and title, and brings one of
 * them to the front. Both public functions open a connection for the one call and pass its Display
 * to the helpers, which read raw properties through ReadProperty and decode them. Windows belong
 * to other programs and can vanish between two requests, so results count only after
 * SyncAndCheckErrors has reported no failure.
 */
#include "platform/ui/X11Windows.h"

#include "platform/ui/X11Clipboard.h"
#include "platform/ui/X11Display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace {

// At most this many bytes of one property (titles, classes, lists).
constexpr long kMaxPropertyLongs = 64 * 1024;

// A property copied out of Xlib's buffer. The count is in items, not bytes: with format 32 each
// item takes sizeof(long) in bytes, so two window ids fill 16 bytes where long has 8.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    std::vector<unsigned char> bytes;
};

// The whole property when it has the expected type (AnyPropertyType: any)
// and format and fits in the bound; false otherwise.
bool ReadProperty(Display* d, Window w, Atom name, Atom type, int format, Property& out)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 32-bit units, so 65536 asks for up to 256 KiB. A longer property leaves a
    // rest in after and is refused whole rather than cut.
    int status = XGetWindowProperty(d, w, name, 0, kMaxPropertyLongs, False, type, &actualType, &actualFormat, &count,
                                    &after, &data);
    // A missing property is also reported as Success, with type None. One that exists but is empty
    // passes, with a count of 0.
    bool ok = status == Success && data && actualType != None && actualFormat == format && after == 0 &&
              (type == AnyPropertyType || actualType == type);
    if (ok) {
        // Xlib hands 32-bit items as longs.
        size_t itemSize = format == 8 ? 1 : format == 16 ? sizeof(short) : sizeof(long);
        out.type = actualType;
        out.format = actualFormat;
        out.count = count;
        out.bytes.assign(data, data + count * itemSize);
    }
    if (data)
        XFree(data);
    return ok;
}

// The caller names the type, so this reads a window id as well as a cardinal. Only the first item
// is used, and value stays untouched on false.
bool ReadCardinal(Display* d, Window w, Atom name, Atom type, unsigned long& value)
{
    Property p;
    if (!ReadProperty(d, w, name, type, 32, p) || p.count < 1)
        return false;
    long v = 0;
    std::copy_n(p.bytes.data(), sizeof(long), reinterpret_cast<unsigned char*>(&v));
    // Where long has 64 bits, an item with its top bit set can arrive sign-extended; the mask
    // turns -1 back into 4294967295.
    value = static_cast<unsigned long>(v) & 0xFFFFFFFFul;
    return true;
}

std::vector<Window> ReadWindowList(Display* d, Window w, Atom name)
{
    std::vector<Window> list;
    Property p;
    if (!ReadProperty(d, w, name, XA_WINDOW, 32, p))
        return list;
    for (unsigned long i = 0; i < p.count; ++i) {
        long v = 0;
        std::copy_n(p.bytes.data() + i * sizeof(long), sizeof(long), reinterpret_cast<unsigned char*>(&v));
        list.push_back(static_cast<Window>(static_cast<unsigned long>(v) & 0xFFFFFFFFul));
    }
    return list;
}

// WM_CLASS is "instance\0class\0"; the class is the second string.
bool ReadClass(Display* d, Window w, std::string& className)
{
    Property p;
    if (!ReadProperty(d, w, XA_WM_CLASS, XA_STRING, 8, p))
        return false;
    std::string all(p.bytes.begin(), p.bytes.end());
    size_t first = all.find('\0');
    if (first == std::string::npos)
        return false;
    // For "xterm\0XTerm\0" the first null is at 5, the rest is "XTerm\0" and the class "XTerm". If
    // the closing null is missing, the text up to the end is taken.
    std::string rest = all.substr(first + 1);
    className = rest.substr(0, rest.find('\0'));
    return true;
}

// The UTF-8 name wins when it is present, even if empty. WM_NAME counts only with type STRING; in
// another encoding it leaves the title empty.
std::string ReadTitle(Display* d, Window w)
{
    Property p;
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    if (ReadProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), utf8, 8, p))
        return Hvl::ui::Utf8ToCp1252(std::string(p.bytes.begin(), p.bytes.end()));
    if (ReadProperty(d, w, XA_WM_NAME, XA_STRING, 8, p))
        return Hvl::ui::Latin1ToCp1252(std::string(p.bytes.begin(), p.bytes.end()));
    return {};
}

// Whether a window with that property lives below the window (a frame of a
// reparenting window manager holds its client one or two levels down).
Window FindClient(Display* d, Window w, Atom wmState, int depth)
{
    // Returns the window itself when it carries either property, so the search ends at the
    // outermost match; 0 means none was found.
    Property p;
    if (ReadProperty(d, w, wmState, AnyPropertyType, 32, p) || ReadProperty(d, w, XA_WM_CLASS, XA_STRING, 8, p))
        return w;
    if (depth == 0)
        return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &count)) {
        // The server lists children from the bottom up, so counting down tries the topmost first.
        // With 3 children i takes 2, 1, 0; with none the body does not run.
        for (unsigned int i = count; i-- > 0 && !found;)
            found = FindClient(d, children[i], wmState, depth - 1);
    }
    if (children)
        XFree(children);
    return found;
}

// Tries the window manager's stacking list, then its plain list, and walks the window tree only
// when both are missing, malformed or empty.
std::vector<Window> TopLevelClients(Display* d)
{
    Window rootWindow = DefaultRootWindow(d);
    std::vector<Window> clients = ReadWindowList(d, rootWindow, XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False));
    if (clients.empty())
        clients = ReadWindowList(d, rootWindow, XInternAtom(d, "_NET_CLIENT_LIST", False));
    if (!clients.empty())
        return clients;
    Atom wmState = XInternAtom(d, "WM_STATE", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, rootWindow, &root, &parent, &children, &count)) {
        // Depth 2 tests each child of the root, its children and its grandchildren. Those without
        // a client below, such as bare helper windows, are skipped.
        for (unsigned int i = 0; i < count; ++i)
            if (Window client = FindClient(d, children[i], wmState, 2))
                clients.push_back(client);
    }
    if (children)
        XFree(children);
    return clients;
}

// Only a manager that announces itself on the root window counts; with another kind
// X11ActivateWindow takes the direct path.
bool HasWindowManager(Display* d)
{
    unsigned long check = 0;
    return ReadCardinal(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, check) &&
           check != 0;
}

} // namespace

namespace Hvl::ui {

std::vector<X11WindowInfo> X11FindTopLevelWindows(const X11WindowFilter& filter)
{
    std::vector<X11WindowInfo> found;
    X11Connection x;
    if (!x)
        return found;
    Display* d = x.get();
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    // The check at the end of each pass also resets the error count, so a vanished window does not
    // cost the next one its place. Once the connection is lost that check is true for every window
    // left, and the loop runs out without adding more.
    for (Window w : TopLevelClients(d)) {
        X11WindowInfo info;
        info.id = w;
        if (!ReadClass(d, w, info.className))
            info.className.clear();
        unsigned long pid = 0;
        if (ReadCardinal(d, w, pidAtom, XA_CARDINAL, pid))
            info.processId = static_cast<DWORD>(pid);
        info.title = ReadTitle(d, w);
        XWindowAttributes attributes;
        // Viewable requires all ancestors to be mapped too, so a mapped client inside an unmapped
        // frame is not visible.
        info.visible = XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable;
        Window owner = 0;
        info.transient = XGetTransientForHint(d, w, &owner) && owner != 0;
        // A window that went away while it was read is left out.
        if (x.SyncAndCheckErrors())
            continue;
        if (!filter.className.empty() && info.className != filter.className)
            continue;
        // A window that states no process has 0 here and so never matches a filter that names one.
        if (filter.processId != 0 && info.processId != filter.processId)
            continue;
        if (filter.visibleTitledOnly && (!info.visible || info.transient || info.title.empty()))
            continue;
        found.push_back(std::move(info));
    }
    return found;
}

bool X11ActivateWindow(unsigned long id)
{
    X11Connection x;
    if (!x || id == 0)
        return false;
    Display* d = x.get();
    Window w = static_cast<Window>(id);
    XWindowAttributes attributes;
    bool exists = XGetWindowAttributes(d, w, &attributes);
    // This also clears the errors of the probe, so the check at the end speaks only for the
    // requests that follow.
    if (x.SyncAndCheckErrors() || !exists)
        return false;
    // Mapping a withdrawn or iconic window asks for its normal state again.
    XMapRaised(d, w);
    if (HasWindowManager(d)) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // source: a pager, i.e. the user's wish
        event.xclient.data.l[1] = CurrentTime;
        // The message goes to the root window with the masks a window manager selects there, which
        // is how it receives the request. A true result means the server accepted the requests;
        // the manager still decides about the focus.
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XSync(d, False);
        // The server refuses the focus to a window that is not viewable, so mapping has to come
        // first; a refusal makes the result false.
        XSetInputFocus(d, w, RevertToParent, CurrentTime);
    }
    return !x.SyncAndCheckErrors();
}

} // namespace Hvl::ui
