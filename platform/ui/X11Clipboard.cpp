#include "platform/ui/X11Clipboard.h"

#include "platform/ui/X11Display.h"
#include "platform/win32/CodePage.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>

namespace {

std::u16string Widen(UINT codePage, const std::string& text)
{
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(UINT codePage, const std::u16string& wide)
{
    if (wide.empty())
        return {};
    int n = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
    return text;
}

// STRING is Latin-1: cp1252's 0x80-0x9F letters are not in it.
std::string Cp1252ToLatin1(const std::string& text)
{
    std::string out;
    for (char16_t c : Widen(1252, text))
        out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
    return out;
}

// The server of the text this program copied: its own connection and
// window, answering requests until the selection is taken or it is stopped.
class SelectionServer
{
  public:
    explicit SelectionServer(std::string cp1252) : m_text(std::move(cp1252)) {}
    ~SelectionServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Takes the selection; false when there is no display or the server
    // did not make this program the owner.
    bool Start()
    {
        if (!m_x)
            return false;
        Display* d = m_x.get();
        m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        m_clipboard = XInternAtom(d, "CLIPBOARD", False);
        m_utf8 = XInternAtom(d, "UTF8_STRING", False);
        m_targets = XInternAtom(d, "TARGETS", False);
        m_textAtom = XInternAtom(d, "TEXT", False);
        XSetSelectionOwner(d, m_clipboard, m_window, CurrentTime);
        if (XGetSelectionOwner(d, m_clipboard) != m_window)
            return false;
        m_utf8Text = Hvl::ui::Cp1252ToUtf8(m_text);
        m_latin1Text = Cp1252ToLatin1(m_text);
        m_thread = std::thread([this] { Serve(); });
        return true;
    }

    bool Running() const { return !m_done; }

  private:
    void Serve()
    {
        Display* d = m_x.get();
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        while (!m_stop && !m_x.Lost()) {
            if (!XPending(d)) {
                poll(&pfd, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(d, &event);
            if (event.type == SelectionClear) {
                break;
            }
            if (event.type == SelectionRequest)
                Answer(event.xselectionrequest);
        }
        m_done = true;
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        Display* d = m_x.get();
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Old clients name no property: the target is the property then.
        Atom property = request.property != None ? request.property : request.target;
        reply.property = None;
        // Texts beyond one request would need the incremental protocol; such
        // a request is refused rather than sent in part.
        const size_t limit = static_cast<size_t>(XMaxRequestSize(d)) * 4 - 256;
        if (request.selection == m_clipboard) {
            if (request.target == m_targets) {
                Atom offered[] = {m_targets, m_utf8, XA_STRING, m_textAtom};
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 4);
                reply.property = property;
            } else if ((request.target == m_utf8 || request.target == m_textAtom) && m_utf8Text.size() < limit) {
                XChangeProperty(d, request.requestor, property, m_utf8, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_utf8Text.data()),
                                static_cast<int>(m_utf8Text.size()));
                reply.property = property;
            } else if (request.target == XA_STRING && m_latin1Text.size() < limit) {
                XChangeProperty(d, request.requestor, property, XA_STRING, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(m_latin1Text.data()),
                                static_cast<int>(m_latin1Text.size()));
                reply.property = property;
            }
        }
        XSendEvent(d, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
        // A requestor that went away meanwhile leaves an error on the
        // connection; it changes nothing for the next request.
        m_x.SyncAndCheckErrors();
    }

    Hvl::ui::X11Connection m_x;
    std::string m_text, m_utf8Text, m_latin1Text;
    Window m_window = 0;
    Atom m_clipboard = 0, m_utf8 = 0, m_targets = 0, m_textAtom = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
};

std::mutex g_serverLock;
std::unique_ptr<SelectionServer> g_server;

// Reads the selection converted to the target into text; false when the
// owner refused, did not answer in time or sent no 8-bit text.
bool Convert(Hvl::ui::X11Connection& x, Window window, Atom selection, Atom target, std::string& text)
{
    Display* d = x.get();
    Atom property = XInternAtom(d, "HVL_CLIPBOARD", False);
    XConvertSelection(d, selection, target, property, window, CurrentTime);
    XFlush(d);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    for (;;) {
        if (x.Lost())
            return false;
        XEvent event;
        if (XCheckTypedWindowEvent(d, window, SelectionNotify, &event)) {
            if (event.xselection.property == None)
                return false;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        poll(&pfd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The whole property in one read, up to 64 MiB (the length is in 32-bit units).
    int status = XGetWindowProperty(d, window, property, 0, 16L * 1024 * 1024, True, AnyPropertyType, &type, &format,
                                    &count, &after, &data);
    bool ok = status == Success && data && format == 8 && (type == target || type == XA_STRING) && after == 0;
    if (ok)
        text.assign(reinterpret_cast<const char*>(data), count);
    if (data)
        XFree(data);
    return ok;
}

} // namespace

namespace Hvl::ui {

std::string Cp1252ToUtf8(const std::string& text)
{
    return Narrow(CP_UTF8, Widen(1252, text));
}

std::string Utf8ToCp1252(const std::string& text)
{
    return Narrow(1252, Widen(CP_UTF8, text));
}

std::string Latin1ToCp1252(const std::string& text)
{
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(static_cast<char16_t>(c));
    return Narrow(1252, wide);
}

bool X11SetClipboardText(const std::string& cp1252)
{
    auto server = std::make_unique<SelectionServer>(cp1252);
    if (!server->Start())
        return false;
    std::lock_guard<std::mutex> hold(g_serverLock);
    // The previous server has lost the selection to the new one and ends.
    g_server = std::move(server);
    return true;
}

bool X11GetClipboardText(std::string& cp1252)
{
    X11Connection x;
    if (!x)
        return false;
    Display* d = x.get();
    Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    if (XGetSelectionOwner(d, clipboard) == None)
        return false;
    std::string raw;
    if (Convert(x, window, clipboard, XInternAtom(d, "UTF8_STRING", False), raw)) {
        cp1252 = Utf8ToCp1252(raw);
    } else if (Convert(x, window, clipboard, XA_STRING, raw)) {
        cp1252 = Hvl::ui::Latin1ToCp1252(raw);
    } else {
        return false;
    }
    // Up to the first null, as a plain-text block.
    cp1252 = cp1252.substr(0, cp1252.find('\0'));
    return true;
}

} // namespace Hvl::ui
