// CWnd: the window model every control derives from. It holds what a window
// is without a display: its text, style, enabled and visible flags, whether
// it redraws, its parent and control id. Messages reach a window through
// SendMessage, which calls the window's WindowProc; the member functions of
// the controls are written on top of their messages, so a later window layer
// can route the same messages to a real window.
//
// A window belongs to the thread that made it; the model takes no locks.
// Workers talk to a window by posting messages to its thread, never by
// calling it directly. A window with a handle (a dialog, and the controls
// inside it through their top window) belongs to the thread that made the
// handle: SendMessage, EnableWindow and ShowWindow called from another thread
// are carried out by that thread while the caller waits, and return at once
// without effect when the window is gone. A window without a handle belongs
// to no thread and is used where it is.
#pragma once

#include "platform/mfc/String.h"
#include "platform/ui/Messages.h"
#include "platform/win32/Types.h"

#include <atomic>
#include <functional>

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

    DWORD GetStyle() const { return m_style.load(std::memory_order_relaxed); }
    UINT GetDlgCtrlID() const { return m_id; }
    CWnd* GetParent() const { return m_parent; }
    void GetWindowRect(RECT* rect) const;
    // The client area from 0,0: the model draws no frame, so it has the size
    // of the window rectangle.
    void GetClientRect(RECT* rect) const;
    // Moves and sizes the window: a child in its parent's client
    // coordinates (as GetWindowRect gives them), a top window in screen
    // coordinates. Sends WM_MOVE (the new client origin) when the place
    // changed and WM_SIZE (SIZE_RESTORED or SIZE_MINIMIZED, the new client
    // width and height) when the size did. The repaint switch is the
    // display's; the model's content is the same either way.
    void MoveWindow(const RECT& rect, BOOL bRepaint = TRUE);
    void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
    // Between the window's client coordinates and the screen's, through the
    // places of the window and its parents.
    void ClientToScreen(POINT* point) const;
    void ClientToScreen(RECT* rect) const;
    void ScreenToClient(POINT* point) const;
    void ScreenToClient(RECT* rect) const;

    // Through WM_SETTEXT; a null text empties it.
    void SetWindowText(LPCSTR text);
    // Read on the window's thread, or once its message loop has ended.
    void GetWindowText(CString& text) const { text = m_text; }
    int GetWindowTextLength() const { return m_text.GetLength(); }

    // The previous state: EnableWindow nonzero when the window was disabled
    // before, ShowWindow nonzero when it was visible before.
    // Each sends WM_ENABLE or WM_SHOWWINDOW to the window when its state
    // changes. The minimising commands make the window iconic, SW_SHOWNORMAL,
    // SW_SHOWMAXIMIZED and SW_RESTORE make it normal again.
    BOOL EnableWindow(BOOL bEnable = TRUE);
    BOOL IsWindowEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    BOOL ShowWindow(int nCmdShow);
    // Visible only when every parent is visible too.
    BOOL IsWindowVisible() const;
    BOOL IsIconic() const { return m_iconic.load(std::memory_order_relaxed) ? TRUE : FALSE; }
    // SW_SHOWMAXIMIZED makes the window maximised; the other showing
    // commands and the minimising ones make it not.
    BOOL IsZoomed() const { return m_zoomed.load(std::memory_order_relaxed) ? TRUE : FALSE; }

    // Style changes; TRUE when the style changed. The extended style (the
    // WS_EX_ bits) is model data only.
    BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd);
    DWORD GetExStyle() const { return m_exStyle; }
    BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd);

    // Repaint requests, counted: model data the display backend acts on.
    void Invalidate(BOOL bErase = TRUE);
    void UpdateWindow() {}
    int GetRepaintCount() const { return m_repaints; }

    // Through WM_SETREDRAW. While redrawing is off the display leaves the
    // window as it was; the model's content changes as usual.
    void SetRedraw(BOOL bRedraw = TRUE);
    BOOL IsRedrawEnabled() const { return m_redraw; }

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queues the message for the window's thread; FALSE (and the message is
    // dropped) when the window has no handle or has been destroyed.
    BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Called by the message loop for each queued message before it is
    // handled, on the target window and then on each parent; TRUE when the
    // message was taken and is not to be handled.
    virtual BOOL PreTranslateMessage(MSG* pMsg)
    {
        (void)pMsg;
        return FALSE;
    }

    // The window's handle; null before it has one and after it was destroyed.
    HWND GetSafeHwnd() const { return m_hWnd.load(); }
    // Drops the handle: messages still queued for the window are dropped,
    // later ones too, and callers waiting on it return. When the window is
    // the application's main window, the application has none from then on.
    virtual BOOL DestroyWindow();

  protected:
    // Gives the window a handle owned by the calling thread; FALSE when it
    // has one already.
    BOOL CreateWindowHandle();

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
    enum class Route { Direct, Done, Gone };
    // Where the work of a call from the calling thread is done: here
    // (Direct), by the window's thread (Done), or nowhere (Gone).
    Route RouteToWindowThread(const std::function<void()>& work) const;
    const CWnd* TopWindow() const;
    BOOL EnableHere(BOOL bEnable);
    BOOL ShowHere(int nCmdShow);
    void SetStyleBits(DWORD bits, bool on);

    CString m_text;
    // The flags other threads may read while the window's thread changes them.
    std::atomic<DWORD> m_style{0};
    RECT m_rect{};
    CWnd* m_parent = nullptr;
    UINT m_id = 0;
    std::atomic<BOOL> m_enabled{TRUE};
    std::atomic<BOOL> m_visible{TRUE};
    std::atomic<bool> m_iconic{false};
    std::atomic<bool> m_zoomed{false};
    DWORD m_exStyle = 0;
    int m_repaints = 0;
    BOOL m_redraw = TRUE;
    bool m_created = false;
    std::atomic<HWND> m_hWnd{nullptr};
    // Set with the first handle and never cleared: a window that had a
    // handle and lost it is gone, not a window of no thread.
    std::atomic<bool> m_hadHandle{false};
};

// Queues the message for the window of the handle; FALSE when there is none.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
