// CButton: a push button of the window model; its caption is the window
// text.
#pragma once

#include "platform/ui/Wnd.h"

class CButton : public CWnd
{
  public:
    BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        if (!CreateEx(dwStyle, rect, pParentWnd, nID))
            return FALSE;
        SetWindowText(lpszCaption);
        return TRUE;
    }
};
