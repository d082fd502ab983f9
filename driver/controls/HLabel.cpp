#include "driver/controls/HLabel.h"

#include <cstring>

void HLabel::SetCaptionLook(BOOL bWindowBackground)
{
    SetTextColor(GetSysColor(COLOR_ACTIVECAPTION));
    if (bWindowBackground)
        SetBkColor(GetSysColor(COLOR_WINDOW));
}

void HLabel::SetPresetLook()
{
    SetFontName("Tahoma");
    SetFontSize(12);
    SetFontBold(TRUE);
    SetTextColor(GetSysColor(COLOR_BTNHIGHLIGHT));
    SetBkColor(GetSysColor(COLOR_BTNSHADOW));
}

CLabel::Paint HLabel::GetPaint(const RECT& client) const
{
    Paint p = CLabel::GetPaint(client);
    p.textRect.left += kTextInset;
    p.textRect.right -= kTextInset;
    const DWORD style = GetStyle();
    if (style & SS_CENTERIMAGE) {
        CString text;
        GetWindowText(text);
        if (std::strstr(text.GetString(), "\r\n") == nullptr)
            p.format = AlignmentOf(style) | DT_VCENTER | DT_SINGLELINE;
    }
    return p;
}
