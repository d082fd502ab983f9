#include "platform/ui/GridCell.h"

#include "platform/ui/GridCtrl.h"
#include "platform/ui/TextMetrics.h"

IMPLEMENT_DYNCREATE(CGridCell, CObject)

CGridCell::CGridCell() = default;

CGridCell::~CGridCell() = default;

void CGridCell::CopyBaseFrom(const CGridCell& other)
{
    m_text = other.m_text;
    m_image = other.m_image;
    m_data = other.m_data;
    m_state = other.m_state;
    m_format = other.m_format;
    m_textClr = other.m_textClr;
    m_backClr = other.m_backClr;
    m_margin = other.m_margin;
    m_tipEnabled = other.m_tipEnabled;
    m_tipText = other.m_tipText;
    m_tipOffset = other.m_tipOffset;
}

void CGridCell::SetTitleTip(BOOL bEnable, LPCSTR szText, POINT offset)
{
    m_tipEnabled = bEnable ? TRUE : FALSE;
    m_tipText = szText;
    m_tipOffset = offset;
}

int CGridCell::GetContentWidth() const
{
    const LPCSTR text = GetText();
    const int length = text ? static_cast<int>(CString(text).GetLength()) : 0;
    const SIZE extent = GetWindowTextExtent(m_pGrid, text, length);
    return static_cast<int>(extent.cx) + 2 * static_cast<int>(m_margin);
}
