// CTreeCtrl: a tree control of the control model. Each item has a text, an
// image and a selected image (indexes into the tree's image list), an item
// data value, an expanded state, and its place among its siblings.
//
// Items are named by HTREEITEM handles. A handle is an opaque number, never
// a pointer: each new item of any tree gets a number no item had before, and
// the tree looks the number up among its own items. A handle of a deleted
// item or of another tree is therefore refused (FALSE, null or an empty
// result), never followed.
#pragma once

#include "platform/mfc/String.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/ui/Wnd.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

// Where InsertItem puts an item: at the top level, first or last among the
// siblings. The values lie far from any item handle.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))

class CTreeCtrl : public CWnd
{
  public:
    CTreeCtrl();
    ~CTreeCtrl() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CreateEx(dwStyle, rect, pParentWnd, nID);
    }

    // Under the parent (TVI_ROOT or null: the top level), after the given
    // sibling (TVI_FIRST; TVI_LAST or null: last; or a child of the parent).
    // Null when the parent or the sibling is not an item of this tree, or
    // the text is null.
    HTREEITEM InsertItem(LPCSTR lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
    HTREEITEM InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent = TVI_ROOT,
                         HTREEITEM hInsertAfter = TVI_LAST);
    // The item and everything below it; TVI_ROOT deletes every item.
    BOOL DeleteItem(HTREEITEM hItem);
    BOOL DeleteAllItems();
    UINT GetCount() const;

    CString GetItemText(HTREEITEM hItem) const;
    BOOL SetItemText(HTREEITEM hItem, LPCSTR lpszItem);
    // 0 for a handle that is not an item of this tree.
    DWORD_PTR GetItemData(HTREEITEM hItem) const;
    BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
    BOOL GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const;
    BOOL SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage);
    // The states of the mask the item has (TVIS_SELECTED, TVIS_EXPANDED).
    UINT GetItemState(HTREEITEM hItem, UINT nStateMask) const;

    // Navigation; null when there is no such item or the handle is refused.
    // GetChildItem of TVI_ROOT or null is the first top-level item.
    HTREEITEM GetChildItem(HTREEITEM hItem) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM hItem) const;
    HTREEITEM GetParentItem(HTREEITEM hItem) const;
    HTREEITEM GetRootItem() const;
    BOOL ItemHasChildren(HTREEITEM hItem) const;

    // Null clears the selection. Deleting the selected item clears it too.
    BOOL SelectItem(HTREEITEM hItem);
    HTREEITEM GetSelectedItem() const;
    // TVE_EXPAND, TVE_COLLAPSE or TVE_TOGGLE; FALSE for an item without
    // children or an unknown code.
    BOOL Expand(HTREEITEM hItem, UINT nCode);

  private:
    struct Item;

    Item* Lookup(HTREEITEM hItem) const;
    void Unlink(Item* item);
    void Destroy(Item* item);

    std::unordered_map<uintptr_t, std::unique_ptr<Item>> m_items;
    // The top level as a list of siblings.
    Item* m_firstRoot = nullptr;
    Item* m_lastRoot = nullptr;
    Item* m_selected = nullptr;
};
