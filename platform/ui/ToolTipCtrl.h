// CToolTipCtrl: a tool-tip control of the window model. It holds its tools
// (a window or a rectangle of one, with a text), whether it is active, its
// title with an icon kind, and the mouse messages relayed to it; which tip
// shows is model data the display backend follows.
#pragma once

#include "platform/ui/Wnd.h"

#include <vector>

// Title icons.
inline constexpr UINT TTI_NONE = 0;
inline constexpr UINT TTI_INFO = 1;
inline constexpr UINT TTI_WARNING = 2;
inline constexpr UINT TTI_ERROR = 3;

class CToolTipCtrl : public CWnd
{
  public:
    // FALSE when it was created already.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0)
    {
        return CreateEx(dwStyle, RECT{}, pParentWnd, 0);
    }
    void Activate(BOOL bActivate) { m_active = bActivate ? TRUE : FALSE; }
    BOOL IsActive() const { return m_active; }
    // The title and its icon: a TTI_ kind, or an icon handle the display
    // draws.
    BOOL SetTitle(UINT_PTR uIcon, LPCSTR lpszTitle)
    {
        m_titleIcon = uIcon;
        m_title = lpszTitle;
        return TRUE;
    }
    const CString& GetTitle() const { return m_title; }
    UINT_PTR GetTitleIcon() const { return m_titleIcon; }

    // A tool: the window (its whole area, or the rectangle when given) and
    // its text.
    BOOL AddTool(CWnd* pWnd, LPCSTR lpszText, const RECT* lpRectTool = nullptr, UINT_PTR nIDTool = 0)
    {
        if (!pWnd)
            return FALSE;
        m_tools.push_back({pWnd, CString(lpszText), lpRectTool ? *lpRectTool : RECT{}, lpRectTool != nullptr, nIDTool});
        return TRUE;
    }
    int GetToolCount() const { return static_cast<int>(m_tools.size()); }

    // Mouse messages passed on by the window the tools belong to; counted.
    void RelayEvent(LPMSG lpMsg)
    {
        if (lpMsg)
            ++m_relayed;
    }
    int GetRelayedCount() const { return m_relayed; }

  private:
    struct Tool {
        CWnd* window;
        CString text;
        RECT rect;
        bool hasRect;
        UINT_PTR id;
    };
    BOOL m_active = FALSE;
    CString m_title;
    UINT_PTR m_titleIcon = TTI_NONE;
    std::vector<Tool> m_tools;
    int m_relayed = 0;
};
