// The smoothing filter in a choice box and in a tree.
#include "geometry/FilterButterworth.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/TreeCtrl.h"

#include <gtest/gtest.h>

namespace
{

// The values 0, 3 and 7 cover the first, a middle and the last entry of the list, while 9 lies
// past its end.
TEST(FilterButterworthUi, ComboListsTheEightLevelsAndSelectsTheCurrentOne)
{
    CFilterButterworth filter;
    for (int32_t current : {0, 3, 7, 9}) {
        CComboBox box;
        // An entry put in beforehand shows that the fill clears the box: without clearing, the
        // count would be 9 and every index below would be off by one.
        box.AddString("left over");
        filter.FillSmoothingCombo(&box, current);
        ASSERT_EQ(box.GetCount(), 8) << current;
        for (int i = 0; i < 8; ++i) {
            CString text;
            box.GetLBText(i, text);
            EXPECT_EQ(text, CFilterButterworth::GetSmoothingText(i)) << i;
            EXPECT_EQ(box.GetItemData(i), static_cast<DWORD_PTR>(i));
        }
        CString first;
        box.GetLBText(0, first);
        EXPECT_EQ(first, "Undefined");
        // A level with no entry selects nothing.
        EXPECT_EQ(box.GetCurSel(), current <= 7 ? current : CB_ERR) << current;
    }
    // A null box is tolerated, and the returned count is then 0.
    EXPECT_EQ(filter.FillSmoothingCombo(nullptr, 3), 0);
}

TEST(FilterButterworthUi, TreeGetsTheTypeWithTheLevelUnderIt)
{
    CFilterButterworth filter(4); // height: type 13
    ASSERT_TRUE(filter.SetSmoothing(5));
    CTreeCtrl tree;
    // With a root item already present, the sibling check below can tell appending at the end from
    // inserting at the front.
    tree.InsertItem("earlier filter");
    HTREEITEM item = filter.InsertIntoTree(&tree);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree.GetItemText(item), "Butterworth Smoothing [Z]");
    EXPECT_EQ(tree.GetNextSiblingItem(tree.GetRootItem()), item); // at the end of the root level
    HTREEITEM child = tree.GetChildItem(item);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tree.GetItemText(child), "Smoothing: " + CFilterButterworth::GetSmoothingText(5));
    EXPECT_EQ(tree.GetNextSiblingItem(child), nullptr);
    EXPECT_EQ(tree.GetItemData(item), 0u);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(filter.InsertIntoTree(nullptr), nullptr);

    // The base kind adds nothing.
    CFilterBase& base = filter;
    // The qualified call bypasses virtual dispatch, so the base body runs although the object is a
    // CFilterButterworth. The count stays at 3: the earlier item, the type and its level.
    EXPECT_EQ(base.CFilterBase::InsertIntoTree(&tree), nullptr);
    EXPECT_EQ(tree.GetCount(), 3u);
}

} // namespace
