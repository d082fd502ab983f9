// CMenu: a menu of the window model, a list of entries (text and command
// id, or a separator). A dialog's system menu is one (CDialog::GetSystemMenu).
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <vector>

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;

class CMenu
{
  public:
    // Appends an entry: a separator with MF_SEPARATOR (id and text
    // ignored), else the text with the command id.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCSTR lpszNewItem = nullptr);
    // Removes the entry with the command id (MF_BYCOMMAND) or at the
    // position (MF_BYPOSITION); FALSE when there is none.
    BOOL DeleteMenu(UINT nPosition, UINT nFlags);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags) { return DeleteMenu(nPosition, nFlags); }
    // Enables or greys an entry; the previous state, -1 when there is none.
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT GetMenuState(UINT nID, UINT nFlags) const;

    int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
    // The command id at the position: 0 for a separator, -1 (as UINT)
    // outside the menu.
    UINT GetMenuItemID(int nPos) const;
    // The entry's text; its length, 0 when there is none.
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    void RemoveAll() { m_items.clear(); }

  private:
    struct Item {
        UINT flags;
        UINT_PTR id;
        CString text;
    };
    int Find(UINT nPosition, UINT nFlags) const;

    std::vector<Item> m_items;
};
