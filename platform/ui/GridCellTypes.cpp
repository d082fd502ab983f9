#include "platform/ui/GridCellTypes.h"
#include "platform/ui/Monitor.h"

#include "platform/ui/SysColors.h"

#include <ctime>

IMPLEMENT_DYNCREATE(CGridCellCheck, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellCombo, CGridCell)
IMPLEMENT_DYNCREATE(CGridCellDateTime, CGridCell)
IMPLEMENT_DYNCREATE(CGridBtnCell, CGridCell)

// ---- check box

BOOL CGridCellCheck::SetCheck(BOOL bChecked)
{
    const BOOL previous = m_checked;
    m_checked = bChecked ? TRUE : FALSE;
    return previous;
}

BOOL CGridCellCheck::OnClick(POINT, SIZE)
{
    if (!m_checkEnabled)
        return FALSE;
    m_checked = !m_checked;
    return TRUE;
}

// ---- drop-down list: the kit's part (the option look-ups with item data
// are the system's, beside the grid set-up helpers)

void CGridCellCombo::SetOptions(const CStringArray& ar)
{
    m_options.Copy(ar);
}

void CGridCellCombo::GetOptions(CStringArray& ar) const
{
    ar.Copy(m_options);
}

int CGridCellCombo::GetControlWidth() const
{
    return GetSystemMetrics(SM_CXHSCROLL);
}

void CGridCellCombo::EndEdit(const CString& text)
{
    if ((m_style & CBS_DROPDOWNLIST) != CBS_DROPDOWNLIST) {
        SetText(text);
        return;
    }
    for (INT_PTR i = 0; i < m_options.GetSize(); ++i) {
        if (m_options[i].CompareNoCase(text) == 0) {
            SetText(m_options[i]);
            return;
        }
    }
}

// ---- date and time picker

void CGridCellDateTime::SetPickerStyle(DWORD dwStyle)
{
    m_pickerStyle = dwStyle;
    UpdateText();
}

void CGridCellDateTime::SetTime(CTime time)
{
    m_time = time;
    UpdateText();
}

void CGridCellDateTime::UpdateText()
{
    const std::time_t t = static_cast<std::time_t>(m_time.GetTime());
    std::tm parts{};
    if (!gmtime_r(&t, &parts))
        return;
    CString text;
    if ((m_pickerStyle & DTS_TIMEFORMAT) == DTS_TIMEFORMAT) {
        const int hour12 = parts.tm_hour % 12 == 0 ? 12 : parts.tm_hour % 12;
        text.Format("%d:%02d:%02d %s", hour12, parts.tm_min, parts.tm_sec, parts.tm_hour < 12 ? "AM" : "PM");
    } else {
        text.Format("%d/%d/%d", parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900);
    }
    SetText(text);
}

// ---- button cell

const CGridBtnCell::Button* CGridBtnCell::At(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetBtnCount())
        return nullptr;
    return &m_buttons[static_cast<size_t>(nIndex)];
}

BOOL CGridBtnCell::SetupBtn(int nIndex, UINT nType, UINT nState, CTL_ALIGN align, int nWidth, BOOL bClickable,
                            LPCSTR szText)
{
    if (nIndex < 0 || nIndex >= kMaxButtons)
        return FALSE;
    if (nIndex >= GetBtnCount())
        m_buttons.resize(static_cast<size_t>(nIndex) + 1);
    Button& b = m_buttons[static_cast<size_t>(nIndex)];
    b.type = nType;
    b.state = nState;
    b.align = align;
    b.width = nWidth < 0 ? 0 : nWidth;
    b.clickable = bClickable ? TRUE : FALSE;
    b.text = szText;
    return TRUE;
}

UINT CGridBtnCell::GetCtlType(int nIndex) const
{
    const Button* b = At(nIndex);
    return b ? b->type : 0;
}

UINT CGridBtnCell::GetDrawCtlState(int nIndex) const
{
    const Button* b = At(nIndex);
    return b ? b->state : 0;
}

void CGridBtnCell::SetDrawCtlState(int nIndex, UINT nState)
{
    if (At(nIndex))
        m_buttons[static_cast<size_t>(nIndex)].state = nState;
}

CGridBtnCell::CTL_ALIGN CGridBtnCell::GetCtlAlign(int nIndex) const
{
    const Button* b = At(nIndex);
    return b ? b->align : CTL_ALIGN_CENTER;
}

int CGridBtnCell::GetCtlWidth(int nIndex) const
{
    const Button* b = At(nIndex);
    return b ? b->width : 0;
}

CString CGridBtnCell::GetCtlText(int nIndex) const
{
    const Button* b = At(nIndex);
    return b ? b->text : CString();
}

RECT CGridBtnCell::GetCtlRect(int nIndex, SIZE cellSize) const
{
    const Button* b = At(nIndex);
    if (!b)
        return RECT{0, 0, 0, 0};
    const LONG cellWidth = cellSize.cx;
    auto widthOf = [&](const Button& x) { return x.width == 0 || x.width > cellWidth ? cellWidth : x.width; };
    const LONG width = widthOf(*b);
    // Buttons of one alignment stand side by side in index order.
    LONG before = 0;
    for (int i = 0; i < nIndex; ++i)
        if (m_buttons[static_cast<size_t>(i)].align == b->align)
            before += widthOf(m_buttons[static_cast<size_t>(i)]);
    switch (b->align) {
    case CTL_ALIGN_LEFT: return RECT{before, 0, before + width, cellSize.cy};
    case CTL_ALIGN_RIGHT: return RECT{cellWidth - before - width, 0, cellWidth - before, cellSize.cy};
    case CTL_ALIGN_CENTER:
    default: {
        const LONG left = (cellWidth - width) / 2;
        return RECT{left, 0, left + width, cellSize.cy};
    }
    }
}

int CGridBtnCell::HitTestCtl(POINT p, SIZE cellSize) const
{
    for (int i = 0; i < GetBtnCount(); ++i) {
        const RECT r = GetCtlRect(i, cellSize);
        if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
            return i;
    }
    return -1;
}

BOOL CGridBtnCell::OnClick(POINT pointInCell, SIZE cellSize)
{
    m_lastClicked = -1;
    const int hit = HitTestCtl(pointInCell, cellSize);
    const Button* b = At(hit);
    if (b && b->clickable && (b->state & DFCS_INACTIVE) == 0)
        m_lastClicked = hit;
    // A button press changes no value of the cell.
    return FALSE;
}
