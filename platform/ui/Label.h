// CLabel: the label control kit, a static text with its own look: text and
// background colours, a font (name, size in points, weight), and how its
// text is laid out. Painting is model data: GetPaint says where and how the
// text goes for a client rectangle, and the display backend draws that.
#pragma once

#include "platform/ui/DrawText.h"
#include "platform/ui/Static.h"
#include "platform/ui/SysColors.h"

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

class CLabel : public CStatic
{
  public:
    // What the display draws: the text in the rectangle with the DrawText
    // format, the colours, and whether the background is left as it is.
    struct Paint {
        RECT textRect;
        UINT format;
        COLORREF textColor;
        COLORREF backColor;
        bool transparent;
        CString fontName;
        int fontSize;
        int fontWeight;
    };

    CLabel& SetText(LPCSTR lpszText)
    {
        SetWindowText(lpszText);
        return *this;
    }
    CLabel& SetTextColor(COLORREF crText)
    {
        m_textColor = crText;
        Invalidate();
        return *this;
    }
    CLabel& SetBkColor(COLORREF crBkgnd)
    {
        m_backColor = crBkgnd;
        Invalidate();
        return *this;
    }
    CLabel& SetFontBold(BOOL bBold)
    {
        m_fontWeight = bBold ? FW_BOLD : FW_NORMAL;
        Invalidate();
        return *this;
    }
    CLabel& SetFontName(LPCSTR szFaceName)
    {
        m_fontName = szFaceName;
        Invalidate();
        return *this;
    }
    CLabel& SetFontSize(int nSize)
    {
        m_fontSize = nSize;
        Invalidate();
        return *this;
    }
    CLabel& SetTransparent(BOOL bTransparent)
    {
        m_transparent = bTransparent ? true : false;
        Invalidate();
        return *this;
    }
    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBkColor() const { return m_backColor; }
    BOOL IsBold() const { return m_fontWeight >= FW_BOLD; }
    int GetFontWeight() const { return m_fontWeight; }
    const CString& GetFontName() const { return m_fontName; }
    int GetFontSize() const { return m_fontSize; }

    // The kit's layout: the text in the whole client rectangle, aligned as
    // the static style says; with SS_CENTERIMAGE centred both ways on one
    // line.
    virtual Paint GetPaint(const RECT& client) const
    {
        Paint p = BasePaint(client);
        const DWORD style = GetStyle();
        p.format = AlignmentOf(style) | DT_WORDBREAK;
        if (style & SS_CENTERIMAGE)
            p.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
        return p;
    }

  protected:
    Paint BasePaint(const RECT& client) const
    {
        return Paint{client,     DT_LEFT,    m_textColor, m_backColor, m_transparent,
                     m_fontName, m_fontSize, m_fontWeight};
    }
    static UINT AlignmentOf(DWORD style)
    {
        switch (style & SS_TYPEMASK) {
        case SS_CENTER: return DT_CENTER;
        case SS_RIGHT: return DT_RIGHT;
        default: return DT_LEFT;
        }
    }

  private:
    COLORREF m_textColor = GetSysColor(COLOR_WINDOWTEXT);
    COLORREF m_backColor = GetSysColor(COLOR_BTNFACE);
    bool m_transparent = false;
    CString m_fontName = "MS Sans Serif";
    int m_fontSize = 8;
    int m_fontWeight = FW_NORMAL;
};
