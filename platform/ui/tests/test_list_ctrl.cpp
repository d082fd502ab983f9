// The list control of the model: columns, items, sub-items and item data
// through the list-view messages.
#include "platform/ui/ListCtrl.h"

#include <gtest/gtest.h>

namespace
{

TEST(ListCtrlModel, ColumnsCarryTheirSubItemTextsAndItemsTheirData)
{
    CListCtrl list;
    EXPECT_EQ(list.InsertColumn(0, "Name", LVCFMT_LEFT, 100), 0);
    EXPECT_EQ(list.InsertColumn(5, "Layer", LVCFMT_LEFT, -1), 1); // beyond the count: at the end
    EXPECT_EQ(list.GetColumnWidth(1), 0);
    EXPECT_EQ(list.InsertItem(0, "b"), 0);
    EXPECT_EQ(list.InsertItem(0, "a"), 0);
    EXPECT_EQ(list.InsertItem(9, "c"), 2);
    EXPECT_EQ(list.InsertItem(0, nullptr), -1);
    EXPECT_TRUE(list.SetItemText(1, 1, "L1"));
    EXPECT_TRUE(list.SetItemData(1, 42));
    EXPECT_FALSE(list.SetItemData(3, 1));
    EXPECT_EQ(list.GetItemData(3), 0u);

    // A column put before the layer column moves the layer texts along.
    EXPECT_EQ(list.InsertColumn(1, "Kind", LVCFMT_LEFT, 50), 1);
    EXPECT_STREQ(list.GetItemText(1, 2), "L1");
    EXPECT_STREQ(list.GetItemText(1, 1), "");
    EXPECT_TRUE(list.DeleteColumn(1));
    EXPECT_STREQ(list.GetItemText(1, 1), "L1");
    EXPECT_FALSE(list.DeleteColumn(7));

    EXPECT_STREQ(list.GetItemText(1, 0), "b");
    EXPECT_EQ(list.GetItemData(1), 42u);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_STREQ(list.GetItemText(0, 0), "b");
    EXPECT_EQ(list.GetItemCount(), 2);
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(list.GetItemCount(), 0);

    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_FULLROWSELECT), 0u);
    EXPECT_EQ(list.SetExtendedStyle(LVS_EX_GRIDLINES), LVS_EX_FULLROWSELECT);
    EXPECT_EQ(list.GetExtendedStyle(), LVS_EX_GRIDLINES);
}

} // namespace
