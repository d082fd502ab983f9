/*
 * Drives a list box that gets no parent window, checking its strings, item data, sorting and
 * window state through return values.
 */
#include "platform/ui/AfxControls.h"

#include <gtest/gtest.h>

namespace
{

TEST(ListBoxTest, AddKeepsOrderAndDataTravelsWithItsText)
{
    CListBox box;
    EXPECT_EQ(box.AddString("b"), 0);
    EXPECT_EQ(box.AddString("a"), 1);
    // A refused string adds no entry, so index 2 is still out of range below and the count stays
    // 2.
    EXPECT_EQ(box.AddString(nullptr), LB_ERR);
    EXPECT_EQ(box.SetItemData(1, 42), LB_OKAY);
    EXPECT_EQ(box.SetItemData(2, 1), LB_ERR);
    EXPECT_EQ(box.GetItemData(1), 42u);
    EXPECT_EQ(box.GetItemData(-1), static_cast<DWORD_PTR>(LB_ERR));
    CString text;
    box.GetText(0, text);
    EXPECT_STREQ(text, "b");
    box.GetText(5, text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(box.GetCount(), 2);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
}

TEST(ListBoxTest, SortedBoxIgnoresCase)
{
    CListBox box;
    const RECT r{0, 0, 10, 10};
    ASSERT_TRUE(box.Create(WS_CHILD | LBS_SORT, r, nullptr, 1));
    box.AddString("b");
    box.AddString("C");
    // Ignoring case gives A, b, C; comparing by character code would put C (67) before b (98) and
    // leave b at index 2.
    EXPECT_EQ(box.AddString("A"), 0);
    CString text;
    box.GetText(2, text);
    EXPECT_STREQ(text, "C");
}

TEST(ListBoxTest, RedrawAndEnablingGoThroughTheWindow)
{
    CListBox box;
    box.SendMessage(WM_SETREDRAW, FALSE);
    EXPECT_FALSE(box.IsRedrawEnabled());
    box.SendMessage(WM_SETREDRAW, TRUE);
    EXPECT_TRUE(box.IsRedrawEnabled());
    box.EnableWindow(FALSE);
    EXPECT_FALSE(box.IsWindowEnabled());
}

} // namespace
