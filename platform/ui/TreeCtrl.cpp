/*
 * Keeps a tree of items as linked nodes and gives callers only numbers for them. The map from
 * number to node owns the nodes; the parent, sibling and child links and the control's first, last
 * and selected pointers are plain pointers into it. A caller's handle goes through Lookup before a
 * node is used, so editing and navigation reach only live items of this tree. Deleting one item
 * unlinks it from its siblings before its subtree is erased from the map, because erasing alone
 * would leave links to a freed node.
 */
#include "platform/ui/TreeCtrl.h"

#include <atomic>
#include <vector>

struct CTreeCtrl::Item {
    uintptr_t handle = 0;
    CString text;
    int image = 0;
    int selectedImage = 0;
    DWORD_PTR data = 0;
    bool expanded = false;
    Item* parent = nullptr;
    Item* prev = nullptr;
    Item* next = nullptr;
    Item* firstChild = nullptr;
    Item* lastChild = nullptr;
};

namespace
{

// Handle numbers are shared by all trees and never reused, so an old or a
// foreign handle finds nothing. They count up from 1 and stay far below the
// TVI_ values at the top of the address range.
std::atomic<uintptr_t> g_nextHandle{1};

HTREEITEM ToHandle(uintptr_t h)
{
    return reinterpret_cast<HTREEITEM>(h);
}

bool IsRootHandle(HTREEITEM h)
{
    return h == nullptr || h == TVI_ROOT;
}

} // namespace

CTreeCtrl::CTreeCtrl() = default;

CTreeCtrl::~CTreeCtrl() = default;

CTreeCtrl::Item* CTreeCtrl::Lookup(HTREEITEM hItem) const
{
    const auto it = m_items.find(reinterpret_cast<uintptr_t>(hItem));
    return it == m_items.end() ? nullptr : it->second.get();
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    return InsertItem(lpszItem, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    if (!lpszItem)
        return nullptr;
    Item* parent = nullptr;
    // From here on a null parent means the top level. An unknown parent handle ends the call
    // before anything has changed.
    if (!IsRootHandle(hParent) && !(parent = Lookup(hParent)))
        return nullptr;
    // References to the list ends themselves, so the linking below updates either the parent's
    // fields or the control's top-level fields with the same code.
    Item*& first = parent ? parent->firstChild : m_firstRoot;
    Item*& last = parent ? parent->lastChild : m_lastRoot;

    Item* after = nullptr; // null: at the front
    if (hInsertAfter == TVI_LAST || hInsertAfter == nullptr) {
        after = last;
    } else if (hInsertAfter != TVI_FIRST) {
        after = Lookup(hInsertAfter);
        // The sibling must lie directly under the same parent; linking after an item of another
        // level would tangle two sibling lists.
        if (!after || after->parent != parent)
            return nullptr;
    }

    auto owned = std::make_unique<Item>();
    Item* item = owned.get();
    // Relaxed order is enough: the atomic add alone makes the number unique, and no other data is
    // published through it.
    item->handle = g_nextHandle.fetch_add(1, std::memory_order_relaxed);
    item->text = CString(lpszItem);
    item->image = nImage;
    item->selectedImage = nSelectedImage;
    item->parent = parent;
    item->prev = after;
    // Inserting X into A, B after A gives X the neighbours A and B, and the steps below point both
    // back at X. In an empty list both neighbours are null, so X becomes first and last.
    item->next = after ? after->next : first;
    if (item->next)
        item->next->prev = item;
    else
        last = item;
    if (after)
        after->next = item;
    else
        first = item;
    // Only the ownership moves; the node keeps its address, so the links made above and the item
    // pointer stay valid.
    m_items.emplace(item->handle, std::move(owned));
    return ToHandle(item->handle);
}

// Closes the gap around the item: its neighbours are joined, and a list end moves on where a
// neighbour is missing. The item keeps its child links, which Destroy still needs to walk the
// subtree.
void CTreeCtrl::Unlink(Item* item)
{
    Item*& first = item->parent ? item->parent->firstChild : m_firstRoot;
    Item*& last = item->parent ? item->parent->lastChild : m_lastRoot;
    if (item->prev)
        item->prev->next = item->next;
    else
        first = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        last = item->prev;
    item->prev = item->next = nullptr;
}

// The item must be unlinked first, since nodes are erased here without mending the links of a
// surviving parent or sibling. Links inside the subtree need no mending because all its nodes go.
void CTreeCtrl::Destroy(Item* item)
{
    // Iterative, so that a deep tree cannot exhaust the stack.
    std::vector<Item*> pending{item};
    while (!pending.empty()) {
        Item* current = pending.back();
        pending.pop_back();
        // The children are collected before the node is erased, as its child list is the way to
        // reach them.
        for (Item* child = current->firstChild; child; child = child->next)
            pending.push_back(child);
        // Tested for each erased node, so the selection is also cleared when it lies deep below
        // the deleted item.
        if (current == m_selected)
            m_selected = nullptr;
        m_items.erase(current->handle);
    }
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem)
{
    // Null is not treated as the root here: no item has number 0, so the lookup fails and the tree
    // stays as it is.
    if (hItem == TVI_ROOT)
        return DeleteAllItems();
    Item* item = Lookup(hItem);
    if (!item)
        return FALSE;
    Unlink(item);
    Destroy(item);
    return TRUE;
}

BOOL CTreeCtrl::DeleteAllItems()
{
    // This frees every node at once, so the pointers kept outside the map must be reset with it.
    m_items.clear();
    m_firstRoot = m_lastRoot = m_selected = nullptr;
    return TRUE;
}

UINT CTreeCtrl::GetCount() const
{
    return static_cast<UINT>(m_items.size());
}

CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    const Item* item = Lookup(hItem);
    return item ? item->text : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCSTR lpszItem)
{
    Item* item = Lookup(hItem);
    if (!item || !lpszItem)
        return FALSE;
    item->text = CString(lpszItem);
    return TRUE;
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    const Item* item = Lookup(hItem);
    return item ? item->data : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    Item* item = Lookup(hItem);
    if (!item)
        return FALSE;
    item->data = dwData;
    return TRUE;
}

// Both output arguments keep their old values when the handle is refused.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    const Item* item = Lookup(hItem);
    if (!item)
        return FALSE;
    nImage = item->image;
    nSelectedImage = item->selectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    Item* item = Lookup(hItem);
    if (!item)
        return FALSE;
    item->image = nImage;
    item->selectedImage = nSelectedImage;
    return TRUE;
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    const Item* item = Lookup(hItem);
    if (!item)
        return 0;
    UINT state = 0;
    if (item == m_selected)
        state |= TVIS_SELECTED;
    if (item->expanded)
        state |= TVIS_EXPANDED;
    return state & nStateMask;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const
{
    if (IsRootHandle(hItem))
        return GetRootItem();
    const Item* item = Lookup(hItem);
    return item && item->firstChild ? ToHandle(item->firstChild->handle) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const
{
    const Item* item = Lookup(hItem);
    return item && item->next ? ToHandle(item->next->handle) : nullptr;
}

HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const
{
    const Item* item = Lookup(hItem);
    return item && item->prev ? ToHandle(item->prev->handle) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const
{
    const Item* item = Lookup(hItem);
    return item && item->parent ? ToHandle(item->parent->handle) : nullptr;
}

HTREEITEM CTreeCtrl::GetRootItem() const
{
    return m_firstRoot ? ToHandle(m_firstRoot->handle) : nullptr;
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    if (IsRootHandle(hItem))
        return m_firstRoot != nullptr;
    const Item* item = Lookup(hItem);
    return item && item->firstChild ? TRUE : FALSE;
}

// Only the pointer moves: no message is sent and no parent is expanded. TVI_ROOT is refused, as it
// names no item.
BOOL CTreeCtrl::SelectItem(HTREEITEM hItem)
{
    if (hItem == nullptr) {
        m_selected = nullptr;
        return TRUE;
    }
    Item* item = Lookup(hItem);
    if (!item)
        return FALSE;
    m_selected = item;
    return TRUE;
}

HTREEITEM CTreeCtrl::GetSelectedItem() const
{
    return m_selected ? ToHandle(m_selected->handle) : nullptr;
}

// Children are checked before the code, so even TVE_COLLAPSE gives FALSE for a leaf. TRUE means
// the request was accepted, also when the item already was in that state.
BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode)
{
    Item* item = Lookup(hItem);
    if (!item || !item->firstChild)
        return FALSE;
    switch (nCode) {
    case TVE_EXPAND:
        item->expanded = true;
        return TRUE;
    case TVE_COLLAPSE:
        item->expanded = false;
        return TRUE;
    case TVE_TOGGLE:
        item->expanded = !item->expanded;
        return TRUE;
    default:
        return FALSE;
    }
}
