#include "platform/ui/Wnd.h"

#include <algorithm>
#include <cstring>

CWnd::CWnd() = default;

CWnd::~CWnd() = default;

BOOL CWnd::CreateEx(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (m_created || pParentWnd == this)
        return FALSE;
    m_created = true;
    m_style = dwStyle;
    m_rect = rect;
    m_parent = pParentWnd;
    m_id = nID;
    m_visible = (dwStyle & WS_VISIBLE) != 0;
    m_enabled = (dwStyle & WS_DISABLED) == 0;
    return TRUE;
}

void CWnd::GetWindowRect(RECT* rect) const
{
    if (rect)
        *rect = m_rect;
}

void CWnd::SetWindowText(LPCSTR text)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    const BOOL wasDisabled = !m_enabled;
    m_enabled = bEnable ? TRUE : FALSE;
    if (m_enabled)
        m_style &= ~WS_DISABLED;
    else
        m_style |= WS_DISABLED;
    return wasDisabled;
}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    const BOOL wasVisible = m_visible;
    m_visible = nCmdShow != SW_HIDE ? TRUE : FALSE;
    if (m_visible)
        m_style |= WS_VISIBLE;
    else
        m_style &= ~WS_VISIBLE;
    return wasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    // Bounded walk: a parent chain that loops back is not a visible window.
    int depth = 0;
    for (const CWnd* w = this; w; w = w->m_parent) {
        if (!w->m_visible || ++depth > 1000)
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
    return WindowProc(message, wParam, lParam);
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
