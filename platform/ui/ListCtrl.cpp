#include "platform/ui/ListCtrl.h"

#include <algorithm>
#include <cstring>

namespace
{

void CopyText(const CString& text, LPSTR out, int capacity)
{
    if (!out || capacity <= 0)
        return;
    const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), static_cast<size_t>(capacity) - 1);
    std::memcpy(out, text.GetString(), n);
    out[n] = '\0';
}

} // namespace

CListCtrl::CListCtrl() = default;

CListCtrl::~CListCtrl() = default;

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle)
{
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
}

DWORD CListCtrl::GetExtendedStyle() const
{
    return static_cast<DWORD>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

int CListCtrl::InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    (void)nSubItem;
    LVCOLUMNA column{};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    column.fmt = nFormat;
    column.cx = nWidth < 0 ? 0 : nWidth;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading ? lpszColumnHeading : "");
    return static_cast<int>(
        SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column)));
}

BOOL CListCtrl::DeleteColumn(int nCol)
{
    return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)));
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMNA* pColumn) const
{
    return static_cast<BOOL>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNA, static_cast<WPARAM>(nCol),
                                                                       reinterpret_cast<LPARAM>(pColumn)));
}

int CListCtrl::GetColumnWidth(int nCol) const
{
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)));
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx)
{
    return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), static_cast<LPARAM>(cx)));
}

int CListCtrl::InsertItem(int nItem, LPCSTR lpszItem)
{
    if (!lpszItem)
        return -1;
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCSTR lpszText)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    char buffer[1024] = {};
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    return CString(buffer);
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = static_cast<LPARAM>(dwData);
    return static_cast<BOOL>(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    if (!const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return 0;
    return static_cast<DWORD_PTR>(item.lParam);
}

BOOL CListCtrl::DeleteItem(int nItem)
{
    return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(nItem)));
}

BOOL CListCtrl::DeleteAllItems()
{
    return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

int CListCtrl::GetItemCount() const
{
    return static_cast<int>(const_cast<CListCtrl*>(this)->SendMessage(LVM_GETITEMCOUNT));
}

bool CListCtrl::ValidItem(WPARAM index) const
{
    const INT_PTR i = static_cast<INT_PTR>(index);
    return i >= 0 && i < static_cast<INT_PTR>(m_items.size());
}

LRESULT CListCtrl::InsertColumnMessage(WPARAM index, const LVCOLUMNA* column)
{
    if (!column)
        return -1;
    Column c;
    if (column->mask & LVCF_TEXT)
        c.title = column->pszText ? column->pszText : "";
    if (column->mask & LVCF_FMT)
        c.format = column->fmt;
    if (column->mask & LVCF_WIDTH)
        c.width = std::max(column->cx, 0);
    const size_t at = std::min<size_t>(static_cast<size_t>(static_cast<INT_PTR>(index) < 0 ? 0 : index),
                                       m_columns.size());
    m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(at), c);
    // The items' sub-item texts move with their columns.
    for (Item& item : m_items)
        if (item.texts.size() > at)
            item.texts.insert(item.texts.begin() + static_cast<std::ptrdiff_t>(at), CString());
    return static_cast<LRESULT>(at);
}

LRESULT CListCtrl::ItemMessage(UINT message, LVITEMA* item)
{
    if (!item)
        return message == LVM_INSERTITEMA ? -1 : FALSE;
    if (message == LVM_INSERTITEMA) {
        if (item->iSubItem != 0)
            return -1;
        const size_t at = std::min<size_t>(static_cast<size_t>(std::max(item->iItem, 0)), m_items.size());
        Item added;
        added.texts.push_back((item->mask & LVIF_TEXT) && item->pszText ? CString(item->pszText) : CString());
        if (item->mask & LVIF_PARAM)
            added.data = static_cast<DWORD_PTR>(item->lParam);
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(at), added);
        return static_cast<LRESULT>(at);
    }
    if (!ValidItem(static_cast<WPARAM>(item->iItem)) || item->iSubItem < 0)
        return FALSE;
    Item& target = m_items[static_cast<size_t>(item->iItem)];
    const size_t sub = static_cast<size_t>(item->iSubItem);
    if (message == LVM_SETITEMA) {
        if (item->mask & LVIF_TEXT) {
            if (target.texts.size() <= sub)
                target.texts.resize(sub + 1);
            target.texts[sub] = item->pszText ? item->pszText : "";
        }
        if (item->mask & LVIF_PARAM)
            target.data = static_cast<DWORD_PTR>(item->lParam);
        return TRUE;
    }
    if (item->mask & LVIF_TEXT)
        CopyText(sub < target.texts.size() ? target.texts[sub] : CString(), item->pszText, item->cchTextMax);
    if (item->mask & LVIF_PARAM)
        item->lParam = static_cast<LPARAM>(target.data);
    return TRUE;
}

LRESULT CListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = m_extendedStyle;
        // wParam: the bits to change, 0 for all.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        m_extendedStyle = (m_extendedStyle & ~mask) | (static_cast<DWORD>(lParam) & mask);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(m_extendedStyle);
    case LVM_INSERTCOLUMNA:
        return InsertColumnMessage(wParam, reinterpret_cast<const LVCOLUMNA*>(lParam));
    case LVM_DELETECOLUMN: {
        if (wParam >= m_columns.size())
            return FALSE;
        m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(wParam));
        for (Item& item : m_items)
            if (item.texts.size() > wParam)
                item.texts.erase(item.texts.begin() + static_cast<std::ptrdiff_t>(wParam));
        return TRUE;
    }
    case LVM_GETCOLUMNA: {
        auto* column = reinterpret_cast<LVCOLUMNA*>(lParam);
        if (!column || wParam >= m_columns.size())
            return FALSE;
        const Column& c = m_columns[wParam];
        if (column->mask & LVCF_TEXT)
            CopyText(c.title, column->pszText, column->cchTextMax);
        if (column->mask & LVCF_WIDTH)
            column->cx = c.width;
        if (column->mask & LVCF_FMT)
            column->fmt = c.format;
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH:
        return wParam < m_columns.size() ? m_columns[wParam].width : 0;
    case LVM_SETCOLUMNWIDTH:
        if (wParam >= m_columns.size())
            return FALSE;
        m_columns[wParam].width = std::max(static_cast<int>(lParam), 0);
        return TRUE;
    case LVM_INSERTITEMA:
    case LVM_SETITEMA:
    case LVM_GETITEMA:
        return ItemMessage(message, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_DELETEITEM:
        if (!ValidItem(wParam))
            return FALSE;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(wParam));
        return TRUE;
    case LVM_DELETEALLITEMS:
        m_items.clear();
        return TRUE;
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(m_items.size());
    default:
        return CWnd::WindowProc(message, wParam, lParam);
    }
}
