/*
 * Builds small trees with InsertItem and reads them back through the child, sibling and parent
 * links, keeping the returned handles to address items later. Deleting an item takes its
 * descendants along, and their handles must be refused from then on, as must handles that belong
 * to another tree. Selection, expansion, texts and images are checked as state of the items. The
 * last test builds one very deep chain to show that deletion copes with any such depth used here.
 */
#include "platform/ui/AfxControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Lists the texts of the direct children only, in sibling order; a parent without children gives
// an empty list.
std::vector<std::string> Children(const CTreeCtrl& tree, HTREEITEM parent)
{
    std::vector<std::string> out;
    for (HTREEITEM h = tree.GetChildItem(parent); h; h = tree.GetNextSiblingItem(h))
        out.emplace_back(tree.GetItemText(h).GetString());
    return out;
}

// Runs forward to the last child, then collects the texts along the previous-sibling links.
// Comparing this with the forward list shows that an insertion has set the links in both
// directions.
std::vector<std::string> ChildrenBackwards(const CTreeCtrl& tree, HTREEITEM parent)
{
    HTREEITEM h = tree.GetChildItem(parent);
    while (HTREEITEM n = tree.GetNextSiblingItem(h))
        h = n;
    std::vector<std::string> out;
    for (; h; h = tree.GetPrevSiblingItem(h))
        out.emplace_back(tree.GetItemText(h).GetString());
    return out;
}

TEST(TreeCtrlTest, InsertsFirstLastAndAfterASibling)
{
    CTreeCtrl tree;
    HTREEITEM b = tree.InsertItem("b");
    HTREEITEM d = tree.InsertItem("d", 3, 4, TVI_ROOT, TVI_LAST);
    tree.InsertItem("a", TVI_ROOT, TVI_FIRST);
    // A null parent means the top level, just as TVI_ROOT does. The order grows from b, d to a, b,
    // d and then, with c placed after b, to a, b, c, d.
    tree.InsertItem("c", nullptr, b);
    tree.InsertItem("e", TVI_ROOT, d);
    EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(ChildrenBackwards(tree, TVI_ROOT), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
    EXPECT_EQ(tree.GetItemText(tree.GetRootItem()), "a");
    EXPECT_EQ(tree.GetCount(), 5u);
    int image = 0, selected = 0;
    ASSERT_TRUE(tree.GetItemImage(d, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);

    HTREEITEM d1 = tree.InsertItem("d1", d);
    HTREEITEM d2 = tree.InsertItem("d2", d);
    tree.InsertItem("d0", d, TVI_FIRST);
    EXPECT_EQ(Children(tree, d), (std::vector<std::string>{"d0", "d1", "d2"}));
    EXPECT_EQ(tree.GetParentItem(d2), d);
    // A top-level item reports null as its parent, not TVI_ROOT, so a climb through the parents
    // ends there.
    EXPECT_EQ(tree.GetParentItem(d), nullptr);
    EXPECT_TRUE(tree.ItemHasChildren(d));
    EXPECT_FALSE(tree.ItemHasChildren(d1));
    EXPECT_TRUE(tree.ItemHasChildren(TVI_ROOT));

    // The sibling to insert after must be a child of the parent.
    EXPECT_EQ(tree.InsertItem("x", TVI_ROOT, d1), nullptr);
    // Here d1 exists but is a child of d, so it cannot mark a place among the children of b.
    EXPECT_EQ(tree.InsertItem("x", b, d1), nullptr);
    EXPECT_EQ(tree.InsertItem(nullptr, d), nullptr);
    // Five top-level items and three below d; the refused insertions have added nothing.
    EXPECT_EQ(tree.GetCount(), 8u);
}

TEST(TreeCtrlTest, DeleteTakesTheSubtreeAndRefusesStaleHandles)
{
    CTreeCtrl tree;
    HTREEITEM a = tree.InsertItem("a");
    HTREEITEM a1 = tree.InsertItem("a1", a);
    HTREEITEM a11 = tree.InsertItem("a11", a1);
    HTREEITEM b = tree.InsertItem("b");
    tree.SetItemData(a11, 99);
    // The selected item lies two levels below the one deleted next, so the selection has to be
    // cleared for descendants as well.
    ASSERT_TRUE(tree.SelectItem(a11));
    EXPECT_EQ(tree.GetItemState(a11, TVIS_SELECTED), TVIS_SELECTED);

    EXPECT_TRUE(tree.DeleteItem(a));
    EXPECT_EQ(tree.GetCount(), 1u);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr); // the selection went with it
    EXPECT_EQ(Children(tree, TVI_ROOT), (std::vector<std::string>{"b"}));
    // The deleted item stood directly before b, so b's link back to it must be gone and b is now
    // the first item.
    EXPECT_EQ(tree.GetPrevSiblingItem(b), nullptr);

    // Every handle of the deleted subtree is refused from now on.
    for (HTREEITEM h : {a, a1, a11}) {
        EXPECT_FALSE(tree.DeleteItem(h));
        EXPECT_EQ(tree.GetItemText(h), "");
        EXPECT_EQ(tree.GetItemData(h), 0u);
        EXPECT_FALSE(tree.SetItemData(h, 1));
        int i = 0, s = 0;
        EXPECT_FALSE(tree.GetItemImage(h, i, s));
        EXPECT_EQ(tree.GetChildItem(h), nullptr);
        EXPECT_EQ(tree.GetNextSiblingItem(h), nullptr);
        EXPECT_EQ(tree.GetParentItem(h), nullptr);
        EXPECT_FALSE(tree.ItemHasChildren(h));
        EXPECT_FALSE(tree.SelectItem(h));
        EXPECT_FALSE(tree.Expand(h, TVE_EXPAND));
        EXPECT_EQ(tree.InsertItem("child", h), nullptr);
    }
    // A made-up handle is refused, not followed.
    EXPECT_FALSE(tree.DeleteItem(reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(0x7FFF0000ABCDull))));

    HTREEITEM c = tree.InsertItem("c");
    // If c received the old handle of a, code still holding that handle would silently work on the
    // new item.
    EXPECT_NE(c, a); // handles are not reused
    EXPECT_TRUE(tree.DeleteAllItems());
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
    // The tree needs an item again, or the count of 0 after deleting TVI_ROOT would prove nothing.
    tree.InsertItem("d");
    EXPECT_TRUE(tree.DeleteItem(TVI_ROOT));
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST(TreeCtrlTest, RefusesHandlesOfAnotherTree)
{
    // Each tree holds one item at the same place, so a handle that only encoded a position would
    // wrongly be accepted by the other tree.
    CTreeCtrl one, other;
    HTREEITEM mine = one.InsertItem("mine");
    other.InsertItem("theirs");
    EXPECT_EQ(other.GetItemText(mine), "");
    EXPECT_FALSE(other.DeleteItem(mine));
    EXPECT_EQ(other.InsertItem("x", mine), nullptr);
    EXPECT_FALSE(other.SelectItem(mine));
    EXPECT_EQ(other.GetCount(), 1u);
    EXPECT_EQ(one.GetItemText(mine), "mine");
}

TEST(TreeCtrlTest, SelectionAndExpansion)
{
    CTreeCtrl tree;
    HTREEITEM a = tree.InsertItem("a");
    HTREEITEM a1 = tree.InsertItem("a1", a);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    EXPECT_TRUE(tree.SelectItem(a1));
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    // Null is a valid argument that clears the selection and succeeds, unlike a stale handle,
    // which is refused.
    EXPECT_TRUE(tree.SelectItem(nullptr));
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);

    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), 0u);
    EXPECT_TRUE(tree.Expand(a, TVE_EXPAND));
    // The mask asks for both states, but only the expanded bit comes back because a is not
    // selected.
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED | TVIS_SELECTED), TVIS_EXPANDED);
    EXPECT_TRUE(tree.Expand(a, TVE_TOGGLE));
    EXPECT_EQ(tree.GetItemState(a, TVIS_EXPANDED), 0u);
    EXPECT_FALSE(tree.Expand(a1, TVE_EXPAND)); // nothing to show
    EXPECT_FALSE(tree.Expand(a, 0x99));

    EXPECT_TRUE(tree.SetItemText(a, "renamed"));
    EXPECT_EQ(tree.GetItemText(a), "renamed");
    EXPECT_TRUE(tree.SetItemImage(a, 5, 6));
    int i = 0, s = 0;
    tree.GetItemImage(a, i, s);
    EXPECT_EQ(i + s, 11);
}

TEST(TreeCtrlTest, DeepTreeDeletesWithoutRecursion)
{
    CTreeCtrl tree;
    HTREEITEM h = tree.InsertItem("0");
    // Keeps the top of the chain, since h moves down to the newest item with each insertion.
    HTREEITEM top = h;
    for (int i = 1; i < 100000; ++i)
        h = tree.InsertItem("n", h);
    EXPECT_EQ(tree.GetCount(), 100000u);
    // One call has to free 100000 nested levels; a function calling itself once per level could
    // run out of stack here.
    EXPECT_TRUE(tree.DeleteItem(top));
    EXPECT_EQ(tree.GetCount(), 0u);
}

} // namespace
