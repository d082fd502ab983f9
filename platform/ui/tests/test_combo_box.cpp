/*
 * Pins down the item list, selection, search and sorting of CComboBox, and the text, enabled and
 * visible state it shares with CWnd. Most combo tests use a box on which Create was never called,
 * so the list has to work without it; Create is called where a style, parent or id matters. The
 * steps within a test build on each other, so the expected indexes depend on the calls before
 * them.
 */
#include "platform/ui/AfxControls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Reads the items back through the public calls, so one comparison checks both their number and
// their order.
std::vector<std::string> Texts(const CComboBox& box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box.GetCount(); ++i) {
        CString s;
        box.GetLBText(i, s);
        out.emplace_back(s.GetString());
    }
    return out;
}

TEST(ComboBoxTest, AddInsertDeleteKeepOrderAndData)
{
    CComboBox box;
    EXPECT_EQ(box.AddString("b"), 0);
    EXPECT_EQ(box.AddString("d"), 1);
    EXPECT_EQ(box.InsertString(0, "a"), 0);
    EXPECT_EQ(box.InsertString(2, "c"), 2);
    // -1 appends: four items are present, so the new one gets index 4.
    EXPECT_EQ(box.InsertString(-1, "e"), 4);
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(box.InsertString(6, "x"), CB_ERR); // beyond the count
    EXPECT_EQ(box.InsertString(-2, "x"), CB_ERR);
    EXPECT_EQ(box.AddString(nullptr), CB_ERR);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(box.SetItemData(i, static_cast<DWORD_PTR>(100 + i)), CB_OKAY);
    // The result is the number of items left. "b" with 101 goes, and "c" moves from 2 to 1
    // together with its 102.
    EXPECT_EQ(box.DeleteString(1), 4);
    EXPECT_EQ(box.GetItemData(1), 102u); // data travels with its text
    EXPECT_EQ(box.DeleteString(4), CB_ERR);
    EXPECT_EQ(box.SetItemData(4, 1), CB_ERR);
    // The error value is CB_ERR cast to the unsigned data type, so an item that stores that same
    // value looks like a failure.
    EXPECT_EQ(box.GetItemData(4), static_cast<DWORD_PTR>(CB_ERR));
    EXPECT_EQ(box.GetItemData(-1), static_cast<DWORD_PTR>(CB_ERR));
    EXPECT_EQ(box.GetLBTextLen(0), 1);
    EXPECT_EQ(box.GetLBTextLen(9), CB_ERR);
    // The old content shows that a failed read empties the string instead of leaving it alone.
    CString s("stale");
    box.GetLBText(9, s);
    EXPECT_EQ(s, "");

    int value = 7;
    EXPECT_EQ(box.SetItemDataPtr(0, &value), CB_OKAY);
    EXPECT_EQ(box.GetItemDataPtr(0), &value);
    EXPECT_EQ(box.GetItemDataPtr(10), reinterpret_cast<void*>(-1));
}

TEST(ComboBoxTest, SelectionFollowsItsItemAndClearsOnErrors)
{
    CComboBox box;
    EXPECT_EQ(box.GetCurSel(), CB_ERR);
    for (const char* t : {"zero", "one", "two"})
        box.AddString(t);
    EXPECT_EQ(box.SetCurSel(1), 1);
    CString text;
    box.GetWindowText(text);
    EXPECT_EQ(text, "one");

    // The selection belongs to the item, not the index: an insertion in front moves it from 1 to
    // 2, the deletion in front moves it back, and a deletion behind it changes nothing. Deleting
    // the selected item clears it rather than choosing a neighbour.
    box.InsertString(0, "first");
    EXPECT_EQ(box.GetCurSel(), 2); // still "one"
    box.DeleteString(0);
    EXPECT_EQ(box.GetCurSel(), 1);
    box.DeleteString(2);
    EXPECT_EQ(box.GetCurSel(), 1);
    box.DeleteString(1); // the selected item
    EXPECT_EQ(box.GetCurSel(), CB_ERR);

    box.SetCurSel(0);
    EXPECT_EQ(box.SetCurSel(5), CB_ERR); // out of range clears
    EXPECT_EQ(box.GetCurSel(), CB_ERR);
    // Selected again so that the next call has something to clear; -1 returns CB_ERR even though
    // clearing is what it asks for.
    box.SetCurSel(0);
    EXPECT_EQ(box.SetCurSel(-1), CB_ERR);
    EXPECT_EQ(box.GetCurSel(), CB_ERR);
    box.GetWindowText(text);
    EXPECT_EQ(text, "");

    box.SetCurSel(0);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
    EXPECT_EQ(box.GetCurSel(), CB_ERR);
}

TEST(ComboBoxTest, FindsIgnoringCaseAndWrapsRound)
{
    CComboBox box;
    for (const char* t : {"Alpha", "beta", "ALPHA", "Alphabet", "\xC9t\xE9"}) // "Été" in cp1252
        box.AddString(t);
    // The search begins after start and comes round to the items before it. For start 2 and
    // "alpha", the prefix search stops at 3, "Alphabet", while the exact one passes 3 and 4 and
    // wraps to 0.
    struct Case {
        int start;
        const char* text;
        int exact;
        int prefix;
    } cases[] = {
        {-1, "alpha", 0, 0},     {0, "alpha", 2, 2}, {2, "alpha", 0, 3}, // wraps past the end
        {3, "alpha", 0, 0},      {-1, "BETA", 1, 1}, {-1, "alp", CB_ERR, 0}, {-1, "gamma", CB_ERR, CB_ERR},
        {99, "beta", 1, 1},      // a start outside searches from the first
        {-1, "\xE9t\xC9", 4, 4}, // cp1252 letters fold too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(box.FindStringExact(c.start, c.text), c.exact) << c.start << " " << c.text;
        EXPECT_EQ(box.FindString(c.start, c.text), c.prefix) << c.start << " " << c.text;
    }
    EXPECT_EQ(box.FindStringExact(-1, nullptr), CB_ERR);
    EXPECT_EQ(CComboBox().FindStringExact(-1, "a"), CB_ERR);

    box.SetCurSel(1);
    // SelectString matches by prefix and moves the selection from 1 to 3. Unlike SetCurSel with a
    // bad index, a failed search keeps the selection.
    EXPECT_EQ(box.SelectString(-1, "alphab"), 3);
    EXPECT_EQ(box.GetCurSel(), 3);
    EXPECT_EQ(box.SelectString(-1, "none"), CB_ERR);
    EXPECT_EQ(box.GetCurSel(), 3); // unchanged when none matches
}

TEST(ComboBoxTest, SortedStyleOrdersAddedTextsIgnoringCase)
{
    CComboBox box;
    ASSERT_TRUE(box.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, RECT{}, nullptr, 1001));
    for (const char* t : {"delta", "Bravo", "alpha", "charlie", "ALPHA"})
        box.AddString(t);
    // Texts equal but for case stay in the order they were added, so "ALPHA" follows "alpha". A
    // comparison by byte value would put "ALPHA" and "Bravo" in front.
    EXPECT_EQ(Texts(box), (std::vector<std::string>{"alpha", "ALPHA", "Bravo", "charlie", "delta"}));
    // "b" sorts before "Bravo", of which it is a prefix, and after the two alphas, hence 2.
    EXPECT_EQ(box.AddString("b"), 2);
    // InsertString places where told even in a sorted box.
    EXPECT_EQ(box.InsertString(0, "zulu"), 0);
    EXPECT_EQ(box.GetDlgCtrlID(), 1001u);
    EXPECT_FALSE(box.Create(0, RECT{}, nullptr, 1)); // once only
}

TEST(ComboBoxTest, MessagesAndMembersSeeTheSameBox)
{
    CComboBox box;
    box.SendMessage(CB_RESETCONTENT);
    // Text pointers travel in LPARAM and indexes in WPARAM; the results must equal those of the
    // member functions.
    EXPECT_EQ(box.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("North")), 0);
    EXPECT_EQ(box.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("South")), 1);
    EXPECT_EQ(box.SendMessage(CB_SETITEMDATA, 1, 42), CB_OKAY);
    EXPECT_EQ(box.SendMessage(CB_SETCURSEL, 1), 1);
    EXPECT_EQ(box.SendMessage(CB_GETCOUNT), 2);
    EXPECT_EQ(box.GetItemData(1), 42u);
    EXPECT_EQ(box.GetCurSel(), 1);
    // WPARAM is unsigned, so -1 arrives as its largest value and has to be understood as no
    // selection.
    EXPECT_EQ(box.SendMessage(CB_SETCURSEL, static_cast<WPARAM>(-1)), CB_ERR);
    EXPECT_EQ(box.GetCurSel(), CB_ERR);

    char buffer[8] = {};
    // The result leaves out the terminator: 5 characters, 6 bytes written. The message carries no
    // buffer size, so the caller must provide enough room.
    EXPECT_EQ(box.SendMessage(CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 5);
    EXPECT_STREQ(buffer, "North");
    EXPECT_EQ(box.SendMessage(CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buffer)), CB_ERR);
    EXPECT_EQ(box.SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("south")),
              1);

    box.SendMessage(WM_SETREDRAW, FALSE);
    EXPECT_FALSE(box.IsRedrawEnabled());
    box.SetRedraw(TRUE);
    EXPECT_TRUE(box.IsRedrawEnabled());
}

TEST(WndTest, TextFlagsAndParentVisibility)
{
    CWnd dialog;
    ASSERT_TRUE(dialog.CreateEx(WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0));
    CComboBox box;
    ASSERT_TRUE(box.Create(WS_VISIBLE | WS_DISABLED, RECT{1, 2, 3, 4}, &dialog, 7));
    EXPECT_EQ(box.GetParent(), &dialog);
    RECT r{};
    box.GetWindowRect(&r);
    // The parent's corner is at 0, 0, so the rectangle given to Create reads the same relative to
    // the parent or to the screen.
    EXPECT_EQ(r.right, 3);

    EXPECT_FALSE(box.IsWindowEnabled());
    // The result tells whether the window was disabled before the call, not whether the call
    // succeeded: TRUE first, then FALSE because it had just been enabled.
    EXPECT_TRUE(box.EnableWindow(TRUE)); // was disabled
    EXPECT_FALSE(box.EnableWindow(FALSE));
    EXPECT_FALSE(box.IsWindowEnabled());

    EXPECT_TRUE(box.IsWindowVisible());
    dialog.ShowWindow(SW_HIDE);
    EXPECT_FALSE(box.IsWindowVisible()); // hidden with its parent
    dialog.ShowWindow(SW_SHOW);
    // TRUE means it was visible before, so hiding and showing the parent left the box's own
    // visible state in place.
    EXPECT_TRUE(box.ShowWindow(SW_HIDE));
    EXPECT_FALSE(box.IsWindowVisible());

    dialog.SetWindowText("Settings");
    CString text;
    dialog.GetWindowText(text);
    EXPECT_EQ(text, "Settings");
    EXPECT_EQ(dialog.GetWindowTextLength(), 8);
    char small[4];
    // The size of 4 includes the terminator, which leaves room for 3 characters of "Settings".
    EXPECT_EQ(dialog.SendMessage(WM_GETTEXT, sizeof small, reinterpret_cast<LPARAM>(small)), 3);
    EXPECT_STREQ(small, "Set"); // cut to the buffer
    dialog.SetWindowText(nullptr);
    EXPECT_EQ(dialog.GetWindowTextLength(), 0);
}

} // namespace
