// CWnd: the window model every control derives from. It holds what a window
// is without a display: its text, style, enabled and visible flags, whether
// it redraws, its parent and control id. Messages reach a window through
// SendMessage, which calls the window's WindowProc; the member functions of
// the controls are written on top of their messages, so a later window layer
// can route the same messages to a real window.
//
// A window belongs to the thread that made it; the model takes no locks.
// Workers talk to a window by posting messages to its thread, never by
// calling it directly.
#pragma once

#include "platform/mfc/String.h"
#include "platform/ui/Messages.h"
#include "platform/win32/Types.h"

class CWnd
{
  public:
    CWnd();
    virtual ~CWnd();
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    // Takes the style, place, parent and id of a child control. A control of
    // the model can be used without Create too (style 0, no parent, shown).
    // FALSE when the window was created already.
    BOOL CreateEx(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    BOOL IsCreated() const { return m_created; }

    DWORD GetStyle() const { return m_style; }
    UINT GetDlgCtrlID() const { return m_id; }
    CWnd* GetParent() const { return m_parent; }
    void GetWindowRect(RECT* rect) const;

    // Through WM_SETTEXT; a null text empties it.
    void SetWindowText(LPCSTR text);
    void GetWindowText(CString& text) const { text = m_text; }
    int GetWindowTextLength() const { return m_text.GetLength(); }

    // The previous state: EnableWindow nonzero when the window was disabled
    // before, ShowWindow nonzero when it was visible before.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled; }
    BOOL ShowWindow(int nCmdShow);
    // Visible only when every parent is visible too.
    BOOL IsWindowVisible() const;

    // Through WM_SETREDRAW. While redrawing is off the display leaves the
    // window as it was; the model's content changes as usual.
    void SetRedraw(BOOL bRedraw = TRUE);
    BOOL IsRedrawEnabled() const { return m_redraw; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

  protected:
    // The window's handling of a message; a control handles its own
    // messages and passes the rest to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // The messages every window knows: WM_SETTEXT, WM_GETTEXT,
    // WM_GETTEXTLENGTH, WM_SETREDRAW. 0 for any other.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Sets the text without a message, for a control whose content decides
    // its text (the selected item of a combo box).
    void SetTextDirect(const CString& text) { m_text = text; }

  private:
    CString m_text;
    DWORD m_style = 0;
    RECT m_rect{};
    CWnd* m_parent = nullptr;
    UINT m_id = 0;
    BOOL m_enabled = TRUE;
    BOOL m_visible = TRUE;
    BOOL m_redraw = TRUE;
    bool m_created = false;
};
