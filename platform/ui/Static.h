// CStatic: a static control of the window model: a text, or an icon or a
// bitmap (SS_ICON, SS_BITMAP) held as a handle the display backend draws.
#pragma once

#include "platform/ui/Wnd.h"

using HICON = void*;
using HBITMAP = void*;

class CStatic : public CWnd
{
  public:
    BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF)
    {
        if (!CreateEx(dwStyle, rect, pParentWnd, nID))
            return FALSE;
        SetWindowText(lpszText);
        return TRUE;
    }
    // The previous icon (bitmap).
    HICON SetIcon(HICON hIcon)
    {
        HICON previous = m_icon;
        m_icon = hIcon;
        return previous;
    }
    HICON GetIcon() const { return m_icon; }
    HBITMAP SetBitmap(HBITMAP hBitmap)
    {
        HBITMAP previous = m_bitmap;
        m_bitmap = hBitmap;
        return previous;
    }
    HBITMAP GetBitmap() const { return m_bitmap; }

  private:
    HICON m_icon = nullptr;
    HBITMAP m_bitmap = nullptr;
};
