/*
 * Keeps a window's state as plain data and carries calls to the thread that owns the window.
 * SendMessage, EnableWindow and ShowWindow ask RouteToWindowThread where to run; it goes by the
 * handle of the topmost parent, so a child follows its top window. The work then runs in the
 * caller, on the owning thread or nowhere, and messages arrive in WindowProc, which by default
 * passes them to DefWindowProc. Posting instead uses the window's own handle. Walks up the parents
 * are bounded, so a looped chain cannot hang them.
 */
#include "platform/ui/Wnd.h"

#include "platform/mfc/App.h"
#include "platform/ui/MessageQueue.h"

#include <algorithm>
#include <cstring>

namespace {

// The exchange lets one caller alone do the cleanup: when the destructor follows DestroyWindow, it
// finds null and stops.
void ForgetHandle(CWnd* window, std::atomic<HWND>& handle)
{
    HWND h = handle.exchange(nullptr);
    if (!h)
        return;
    Hvl::ui::UnregisterWindow(h);
    if (CWinThread* app = AfxGetApp()) {
        // A failed compare_exchange_strong overwrites its expected value, hence the local copy.
        // The main window is cleared only if it is this one.
        CWnd* expected = window;
        app->m_pMainWnd.compare_exchange_strong(expected, nullptr);
    }
}

} // namespace

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    ForgetHandle(this, m_hWnd);
}

BOOL CWnd::CreateWindowHandle()
{
    if (m_hWnd.load())
        return FALSE;
    m_hWnd.store(Hvl::ui::RegisterWindow(this));
    m_hadHandle.store(true);
    return TRUE;
}

// The object lives on and m_hadHandle stays set, so later routed calls to it, or to children below
// it, come out as Gone instead of running in the caller.
BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd.load())
        return FALSE;
    ForgetHandle(this, m_hWnd);
    return TRUE;
}

const CWnd* CWnd::TopWindow() const
{
    // Bounded walk, as in IsWindowVisible.
    const CWnd* top = this;
    for (int depth = 0; top->m_parent && depth < 1000; ++depth)
        top = top->m_parent;
    return top;
}

// On Direct the caller must run the work itself; on Done it has already run and must not be
// repeated; on Gone the caller's default result stands.
CWnd::Route CWnd::RouteToWindowThread(const std::function<void()>& work) const
{
    const CWnd* top = TopWindow();
    if (!top->m_hadHandle.load())
        return Route::Direct;
    HWND h = top->m_hWnd.load();
    if (!h)
        return Route::Gone;
    switch (Hvl::ui::CallOnWindowThread(h, work)) {
    case Hvl::ui::CallResult::Here: return Route::Direct;
    case Hvl::ui::CallResult::Done: return Route::Done;
    case Hvl::ui::CallResult::Gone: break;
    }
    return Route::Gone;
}

void CWnd::SetStyleBits(DWORD bits, bool on)
{
    if (on)
        m_style.fetch_or(bits, std::memory_order_relaxed);
    else
        m_style.fetch_and(~bits, std::memory_order_relaxed);
}

BOOL CWnd::CreateEx(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // A window that is its own parent would make every walk up the parents a loop. A refused call
    // changes nothing.
    if (m_created || pParentWnd == this)
        return FALSE;
    m_created = true;
    m_style.store(dwStyle, std::memory_order_relaxed);
    m_rect = rect;
    m_parent = pParentWnd;
    m_id = nID;
    // The state queries read these flags and not the style bits, so the flags must be taken from
    // the style here.
    m_visible.store((dwStyle & WS_VISIBLE) != 0, std::memory_order_relaxed);
    m_enabled.store((dwStyle & WS_DISABLED) == 0, std::memory_order_relaxed);
    m_iconic.store((dwStyle & WS_MINIMIZE) != 0, std::memory_order_relaxed);
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect)
        *rect = m_rect;
}

void CWnd::GetClientRect(RECT* rect) const
{
    // A window rectangle of 10,20,110,70 gives the client area 0,0,100,50.
    if (rect)
        *rect = RECT{0, 0, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd)
{
    const DWORD before = GetStyle();
    // Removal comes first, so a bit named in both masks ends up set: style 5 with remove 4 and add
    // 6 becomes 1, then 7.
    const DWORD after = (before & ~dwRemove) | dwAdd;
    m_style.store(after, std::memory_order_relaxed);
    return before != after ? TRUE : FALSE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd)
{
    const DWORD before = m_exStyle;
    m_exStyle = (before & ~dwRemove) | dwAdd;
    return before != m_exStyle ? TRUE : FALSE;
}

void CWnd::Invalidate(BOOL)
{
    ++m_repaints;
}

void CWnd::MoveWindow(const RECT& rect, BOOL)
{
    const RECT old = m_rect;
    // Stored before the messages go out, so a handler that asks for the rectangle sees the new
    // one.
    m_rect = rect;
    if (old.left != rect.left || old.top != rect.top)
        SendMessage(WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    // Sizes are compared, not corners: going from 10,10,110,60 to 20,10,120,60 keeps 100 by 50, so
    // only WM_MOVE is sent.
    if (old.right - old.left != rect.right - rect.left || old.bottom - old.top != rect.bottom - rect.top)
        SendMessage(WM_SIZE, IsIconic() ? SIZE_MINIMIZED : SIZE_RESTORED,
                    MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    MoveWindow(RECT{x, y, x + nWidth, y + nHeight}, bRepaint);
}

namespace {

// The screen place of a window's client origin: its own place plus those of
// its parents (bounded walk, as in IsWindowVisible).
POINT ClientOrigin(const CWnd* window)
{
    POINT origin{0, 0};
    int depth = 0;
    // A child at 5,8 in a top window at 100,200 has its origin at 105,208.
    for (const CWnd* w = window; w && depth < 1000; w = w->GetParent(), ++depth) {
        RECT r;
        w->GetWindowRect(&r);
        origin.x += r.left;
        origin.y += r.top;
    }
    return origin;
}

} // namespace

void CWnd::ClientToScreen(POINT* point) const
{
    if (!point)
        return;
    const POINT o = ClientOrigin(this);
    point->x += o.x;
    point->y += o.y;
}

void CWnd::ClientToScreen(RECT* rect) const
{
    if (!rect)
        return;
    const POINT o = ClientOrigin(this);
    *rect = RECT{rect->left + o.x, rect->top + o.y, rect->right + o.x, rect->bottom + o.y};
}

void CWnd::ScreenToClient(POINT* point) const
{
    if (!point)
        return;
    const POINT o = ClientOrigin(this);
    point->x -= o.x;
    point->y -= o.y;
}

void CWnd::ScreenToClient(RECT* rect) const
{
    if (!rect)
        return;
    const POINT o = ClientOrigin(this);
    *rect = RECT{rect->left - o.x, rect->top - o.y, rect->right - o.x, rect->bottom - o.y};
}

void CWnd::SetWindowText(LPCSTR text)
{
    // The pointer itself travels in lParam. It need only stay valid during this call, since
    // SendMessage returns after the text was handled.
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    BOOL result = FALSE;
    // The work writes to this frame's result by reference, which relies on the call waiting until
    // the work is done. FALSE remains when the window is gone.
    if (RouteToWindowThread([&] { result = EnableHere(bEnable); }) == Route::Direct)
        result = EnableHere(bEnable);
    return result;
}

BOOL CWnd::EnableHere(BOOL bEnable)
{
    const BOOL enable = bEnable ? TRUE : FALSE;
    const BOOL wasDisabled = !m_enabled.exchange(enable, std::memory_order_relaxed);
    SetStyleBits(WS_DISABLED, !enable);
    // The two values are equal exactly when the state changed: disabled before and enabled now (1
    // and 1), or enabled before and disabled now (0 and 0).
    if (wasDisabled == enable)
        WindowProc(WM_ENABLE, static_cast<WPARAM>(enable), 0);
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    BOOL result = FALSE;
    if (RouteToWindowThread([&] { result = ShowHere(nCmdShow); }) == Route::Direct)
        result = ShowHere(nCmdShow);
    return result;
}

BOOL CWnd::ShowHere(int nCmdShow)
{
    const BOOL visible = nCmdShow != SW_HIDE ? TRUE : FALSE;
    const BOOL wasVisible = m_visible.exchange(visible, std::memory_order_relaxed);
    SetStyleBits(WS_VISIBLE, visible);
    // Commands outside both groups, such as SW_HIDE, keep the iconic flag, so a minimised window
    // that is hidden stays minimised.
    switch (nCmdShow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: m_iconic.store(true, std::memory_order_relaxed); break;
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_RESTORE: m_iconic.store(false, std::memory_order_relaxed); break;
    default: break;
    }
    // Together with the switch above, each command listed here leaves at most one of iconic and
    // zoomed set.
    switch (nCmdShow) {
    case SW_SHOWMAXIMIZED: m_zoomed.store(true, std::memory_order_relaxed); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNORMAL:
    case SW_RESTORE: m_zoomed.store(false, std::memory_order_relaxed); break;
    default: break;
    }
    SetStyleBits(WS_MINIMIZE, m_iconic.load(std::memory_order_relaxed));
    // Already in the right thread, so WindowProc is called directly, after flags and style agree
    // with the new state.
    if (wasVisible != visible)
        WindowProc(WM_SHOWWINDOW, static_cast<WPARAM>(visible), 0);
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    // Bounded walk: a parent chain that loops back is not a visible window.
    int depth = 0;
    for (const CWnd* w = this; w; w = w->m_parent) {
        // A chain of 1000 visible windows still passes; the next one brings the count to 1001 and
        // gives FALSE.
        if (!w->m_visible.load(std::memory_order_relaxed) || ++depth > 1000)
            return FALSE;
    }
    return TRUE;
}

void CWnd::SetRedraw(BOOL bRedraw)
{
    SendMessage(WM_SETREDRAW, bRedraw ? TRUE : FALSE, 0);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (RouteToWindowThread([&] { result = WindowProc(message, wParam, lParam); }) == Route::Direct)
        result = WindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Uses this window's own handle, not the top window's as SendMessage does, so a child without
    // a handle gets FALSE.
    return ::PostMessage(m_hWnd.load(), message, wParam, lParam);
}

BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return hWnd && Hvl::ui::PostWindowMessage(hWnd, message, wParam, lParam) ? TRUE : FALSE;
}

BOOL IsWindow(HWND hWnd)
{
    return hWnd && Hvl::ui::IsRegisteredWindow(hWnd) ? TRUE : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        m_text = CString(reinterpret_cast<LPCSTR>(lParam));
        return TRUE;
    case WM_GETTEXT: {
        // wParam is the buffer's size in characters, terminator included.
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!buffer || wParam == 0)
            return 0;
        // One place is kept for the terminator: the text Hello with wParam 4 copies 3 characters,
        // writes Hel and the terminator, and returns 3.
        const size_t n = std::min<size_t>(static_cast<size_t>(m_text.GetLength()), wParam - 1);
        std::memcpy(buffer, m_text.GetString(), n);
        buffer[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return m_text.GetLength();
    case WM_SETREDRAW:
        m_redraw = wParam ? TRUE : FALSE;
        return 0;
    default:
        return 0;
    }
}
