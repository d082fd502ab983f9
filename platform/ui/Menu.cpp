#include "platform/ui/Menu.h"

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    if (nFlags & MF_SEPARATOR)
        m_items.push_back({MF_SEPARATOR, 0, CString()});
    else
        m_items.push_back({nFlags & (MF_GRAYED | MF_DISABLED), nIDNewItem, CString(lpszNewItem)});
    return TRUE;
}

int CMenu::Find(UINT nPosition, UINT nFlags) const
{
    if (nFlags & MF_BYPOSITION)
        return nPosition < m_items.size() ? static_cast<int>(nPosition) : -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (!(m_items[i].flags & MF_SEPARATOR) && m_items[i].id == nPosition)
            return static_cast<int>(i);
    return -1;
}

BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags)
{
    const int i = Find(nPosition, nFlags);
    if (i < 0)
        return FALSE;
    m_items.erase(m_items.begin() + i);
    return TRUE;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    const int i = Find(nIDEnableItem, nEnable & MF_BYPOSITION);
    if (i < 0)
        return static_cast<UINT>(-1);
    Item& item = m_items[static_cast<size_t>(i)];
    const UINT previous = item.flags & (MF_GRAYED | MF_DISABLED);
    item.flags = (item.flags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    const int i = Find(nID, nFlags);
    return i < 0 ? static_cast<UINT>(-1) : m_items[static_cast<size_t>(i)].flags;
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || nPos >= GetMenuItemCount())
        return static_cast<UINT>(-1);
    const Item& item = m_items[static_cast<size_t>(nPos)];
    return (item.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(item.id);
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    const int i = Find(nIDItem, nFlags);
    if (i >= 0)
        rString = m_items[static_cast<size_t>(i)].text;
    return rString.GetLength();
}
