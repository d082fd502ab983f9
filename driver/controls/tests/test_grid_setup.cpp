// The grid set-up helpers: the cell class and colour the flags choose (as
// tables of flag words), the state and look they leave, the buttons, the
// option lists with item data, and the sizing of a dialog's grid.
#include "driver/controls/GridSetup.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

namespace
{

class GridSetupTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        grid.Create(RECT{0, 0, 300, 400}, nullptr, 5006);
        SetupGridCtrl(&grid, 2, 6, &buttons, nullptr, 0, 1, TRUE);
    }

    Hvl::ui::FixedTextMetrics metrics{10, 13};
    Hvl::ui::ScopedTextMetrics useMetrics{metrics};
    CGridCtrl grid;
    CBtnDataBase buttons;
};

TEST_F(GridSetupTest, GridSetUpSetsOptionsSizesAndButtonData)
{
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetRowCount(), 6);
    EXPECT_EQ(grid.GetFixedColumnCount(), 1);
    EXPECT_EQ(grid.GetFixedRowCount(), 0);
    EXPECT_EQ(grid.GetRowHeight(5), 17); // a horizontal scroll bar and 1
    EXPECT_EQ(grid.GetDefCellHeight(TRUE, TRUE), 17);
    EXPECT_EQ(grid.GetGridBkColor(), GetSysColor(COLOR_BTNFACE));
    EXPECT_FALSE(grid.GetTitleTips());
    EXPECT_FALSE(grid.GetListMode());
    EXPECT_FALSE(grid.IsRedrawEnabled());
    EXPECT_TRUE(grid.IsEditable());
    EXPECT_EQ(grid.GetGridLines(), GVL_BOTH);
    EXPECT_EQ(grid.GetBtnDataBase(), &buttons);
    EXPECT_EQ(buttons.GetGrid(), &grid);
}

TEST_F(GridSetupTest, TheLaterClassBitWins)
{
    struct Case {
        DWORD flags;
        CRuntimeClass* cls;
    } cases[] = {
        {GCF_EDIT, RUNTIME_CLASS(CGridCell)},
        {GCF_CHECK | GCF_READONLY, RUNTIME_CLASS(CGridCellCheck)},
        {GCF_COMBO | GCF_CHECK, RUNTIME_CLASS(CGridCellCombo)},
        {GCF_TIME | GCF_COMBO, RUNTIME_CLASS(CGridCellDateTime)},
        {GCF_BROWSE | GCF_DATE, RUNTIME_CLASS(CGridBtnCell)},
        {GCF_EDIT | GCF_INFO_READONLY | GCF_BROWSE, RUNTIME_CLASS(CGridBtnCell)},
        {GCF_IMAGE, RUNTIME_CLASS(CGridCell)},
        {GCF_DISABLED | GCF_COMBO, RUNTIME_CLASS(CGridCellCombo)},
    };
    for (const auto& c : cases) {
        grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCell));
        CGridCell* cell = SetupGridCell(&grid, &buttons, 1, 1, c.flags, "x");
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetRuntimeClass(), c.cls) << std::hex << c.flags;
    }
    EXPECT_EQ(SetupGridCell(&grid, &buttons, 6, 1, GCF_EDIT, "x"), nullptr);
}

TEST_F(GridSetupTest, TheLaterColourBitWins)
{
    struct Case {
        DWORD flags;
        int color;
    } cases[] = {
        {GCF_EDIT, COLOR_BTNHIGHLIGHT},
        {GCF_COMBO | GCF_CAPTION_READONLY, COLOR_INACTIVECAPTION},
        {GCF_CAPTION_READONLY | GCF_CHECK, COLOR_INFOBK},
        {GCF_CHECK | GCF_DISABLED, COLOR_BTNFACE},
        {GCF_READONLY, COLOR_BTNFACE},
        {GCF_READONLY | GCF_INFO_READONLY, COLOR_INFOBK},
        {GCF_EDIT | GCF_DISABLED, COLOR_BTNFACE},
    };
    for (const auto& c : cases) {
        CGridCell* cell = SetupGridCell(&grid, &buttons, 2, 1, c.flags, "x");
        EXPECT_EQ(cell->GetBackClr(), GetSysColor(c.color)) << std::hex << c.flags;
    }
}

TEST_F(GridSetupTest, StateTextColourAndFormatFollowTheFlags)
{
    CGridCell* cell = SetupGridCell(&grid, &buttons, 1, 1, GCF_EDIT, "1.0", DT_RIGHT, 0, 7);
    EXPECT_FALSE(cell->IsReadOnly());
    EXPECT_EQ(cell->GetTextClr(), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(cell->GetFormat(), DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    EXPECT_EQ(cell->GetData(), 7);

    // Read-only alone: the other state bits go.
    cell->SetState(GVIS_SELECTED | GVIS_MODIFIED);
    ApplyGridCellStyle(cell, GCF_DISABLED, "");
    EXPECT_EQ(cell->GetState(), GVIS_READONLY);
    EXPECT_EQ(cell->GetTextClr(), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_STREQ(cell->GetText(), "1.0"); // an empty text leaves it

    // Editable again: only the read-only bit is cleared.
    cell->SetState(GVIS_READONLY | GVIS_SELECTED);
    ApplyGridCellStyle(cell, GCF_EDIT, "2.0");
    EXPECT_EQ(cell->GetState(), GVIS_SELECTED);
    EXPECT_STREQ(cell->GetText(), "2.0");
    EXPECT_EQ(cell->GetData(), 7);
}

TEST_F(GridSetupTest, LabelCellsOfAFixedColumnGetTheLabelLookOnly)
{
    CGridCell* info = SetupGridCell(&grid, &buttons, 1, 0, GCF_FIXED_INFO, "Node:", 0, 0, 3);
    EXPECT_EQ(info->GetBackClr(), GetSysColor(COLOR_INFOBK));
    EXPECT_TRUE(info->IsFixed());
    EXPECT_FALSE(info->IsReadOnly());
    EXPECT_STREQ(info->GetText(), "Node:");
    EXPECT_EQ(info->GetData(), 3);
    EXPECT_EQ(info->GetTextClr(), CLR_DEFAULT); // no style applied

    CGridCell* plain = SetupGridCell(&grid, &buttons, 2, 0, GCF_EDIT, "Unit:");
    EXPECT_EQ(plain->GetBackClr(), GetSysColor(COLOR_INACTIVEBORDER));

    // In a fixed row the label keeps the inactive-border colour.
    grid.SetFixedRowCount(1);
    CGridCell* corner = SetupGridCell(&grid, &buttons, 0, 1, GCF_FIXED_INFO, "Value");
    EXPECT_EQ(corner->GetBackClr(), GetSysColor(COLOR_INACTIVEBORDER));
}

TEST_F(GridSetupTest, CheckCellsMarginStateAndEnabling)
{
    auto* check = static_cast<CGridCellCheck*>(SetupGridCell(&grid, &buttons, 3, 1, GCF_CHECK, "Output"));
    EXPECT_EQ(check->GetMargin(), 20u);
    EXPECT_TRUE(check->IsReadOnly());
    EXPECT_TRUE(check->IsCheckEnabled());
    ApplyGridCellStyle(check, GCF_CHECK | GCF_DISABLED, "", TRUE);
    EXPECT_TRUE(check->GetCheck());
    EXPECT_FALSE(check->IsCheckEnabled());
    auto* wide = static_cast<CGridCellCheck*>(SetupGridCell(&grid, &buttons, 4, 1, GCF_CHECK, "", 0, 30));
    EXPECT_EQ(wide->GetMargin(), 30u);
    CGridCell* text = SetupGridCell(&grid, &buttons, 5, 1, GCF_READONLY, "a", 0, 6);
    EXPECT_EQ(text->GetMargin(), 6u);
}

TEST_F(GridSetupTest, ImageNumbersAreTakenModulo16)
{
    struct Case {
        const char* text;
        int image;
    } cases[] = {{"-18", 2}, {"5", 5}, {"16", 0}, {"-2147483648", 0}};
    for (const auto& c : cases) {
        CGridCell* cell = SetupGridCell(&grid, &buttons, 1, 1, GCF_IMAGE, c.text);
        EXPECT_EQ(cell->GetImage(), c.image) << c.text;
    }
}

TEST_F(GridSetupTest, ButtonCellsAsTheFlagsAsk)
{
    auto* browse = static_cast<CGridBtnCell*>(SetupGridCell(&grid, &buttons, 1, 1, GCF_BROWSE, ""));
    ASSERT_EQ(browse->GetBtnCount(), 1);
    EXPECT_EQ(browse->GetCtlText(0), "Browse...");
    EXPECT_EQ(browse->GetCtlWidth(0), 0);
    EXPECT_EQ(browse->GetCtlAlign(0), CGridBtnCell::CTL_ALIGN_CENTER);
    EXPECT_EQ(browse->GetBtnDataBase(), &buttons);

    // With 0x0400 (or 0x0002): a narrow "..." at the right edge.
    auto* narrow = static_cast<CGridBtnCell*>(SetupGridCell(&grid, &buttons, 2, 1, GCF_BROWSE | GCF_INFO_READONLY, "x"));
    EXPECT_EQ(narrow->GetCtlText(0), "...");
    EXPECT_EQ(narrow->GetCtlWidth(0), 17);
    EXPECT_EQ(narrow->GetCtlAlign(0), CGridBtnCell::CTL_ALIGN_RIGHT);
    EXPECT_TRUE(narrow->IsReadOnly());

    auto* scroll = static_cast<CGridBtnCell*>(SetupGridCell(&grid, &buttons, 3, 1, GCF_SCROLL | GCF_DISABLED, ""));
    ASSERT_EQ(scroll->GetBtnCount(), 2);
    EXPECT_EQ(scroll->GetCtlWidth(1), 16);
    EXPECT_EQ(scroll->GetDrawCtlState(0), DFCS_SCROLLUP | DFCS_INACTIVE);
    EXPECT_EQ(scroll->GetDrawCtlState(1), DFCS_SCROLLDOWN | DFCS_INACTIVE);

    auto* named = static_cast<CGridBtnCell*>(SetupGridCell(&grid, &buttons, 4, 1, GCF_TEXT_BUTTON, "Open"));
    EXPECT_EQ(named->GetCtlText(0), "Open");
    auto* unnamed = static_cast<CGridBtnCell*>(SetupGridCell(&grid, &buttons, 5, 1, GCF_TEXT_BUTTON, ""));
    EXPECT_EQ(unnamed->GetCtlText(0), "...");
    EXPECT_EQ(unnamed->GetDrawCtlState(0), DFCS_BUTTONPUSH);
}

TEST_F(GridSetupTest, DropDownCellsWithOptions)
{
    CStringArray texts;
    texts.Add("Yes");
    texts.Add("No");
    CDWordArray data;
    data.Add(1);
    data.Add(0);
    auto* combo = static_cast<CGridCellCombo*>(
        SetupGridCell(&grid, &buttons, 1, 1, GCF_COMBO, "No", 0, 0, -1, &texts, &data, TRUE));
    EXPECT_EQ(combo->GetStyle(), CBS_DROPDOWNLIST | CBS_SORT);
    EXPECT_TRUE(combo->GetShowButtonAlways());
    EXPECT_EQ(combo->GetDataByText("yes"), 1);
    EXPECT_EQ(combo->GetTextByData(0), "No");

    auto* bare = static_cast<CGridCellCombo*>(SetupGridCell(&grid, &buttons, 2, 1, GCF_COMBO, "a"));
    EXPECT_EQ(bare->GetStyle(), CBS_DROPDOWN);
    EXPECT_FALSE(bare->GetShowButtonAlways());

    // Texts without item data keep their texts.
    auto* textsOnly = static_cast<CGridCellCombo*>(
        SetupGridCell(&grid, &buttons, 3, 1, GCF_COMBO, "a", 0, 0, -1, &texts, nullptr, FALSE));
    EXPECT_EQ(textsOnly->OptionTexts().GetSize(), 2);
}

TEST(GridComboOptions, ListsOfUnequalLengthAreRefusedAndLeftEmpty)
{
    CGridCellCombo combo;
    CStringArray texts;
    for (const char* t : {"Hide", "Show", "Show + Advanced Settings"})
        texts.Add(t);
    CDWordArray two;
    two.Add(0);
    two.Add(1);
    EXPECT_FALSE(combo.SetOptions(texts, two));
    EXPECT_EQ(combo.OptionTexts().GetSize(), 0);
    EXPECT_EQ(combo.OptionData().GetSize(), 0);
    EXPECT_EQ(combo.GetDataByText("Hide"), -1);
    EXPECT_EQ(combo.GetDataByTextOrZero("Hide"), 0);
    DWORD value = 9;
    CString text("x");
    EXPECT_FALSE(combo.GetFirstOption(value, text));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(text, "");

    // Texts alone leave the item data: lists that differ find nothing.
    two.Add(2);
    ASSERT_TRUE(combo.SetOptions(texts, two));
    CStringArray four(texts);
    four.Add("More");
    combo.SetOptions(four);
    EXPECT_EQ(combo.GetDataByText("Show"), -1);
    EXPECT_EQ(combo.FindIndexByText("more"), 3);
    EXPECT_EQ(combo.GetOptions().size(), 3u); // as many pairs as both hold
}

TEST(GridComboOptions, LookUpsByTextAndByData)
{
    CGridCellCombo combo;
    combo.SetOptions({{"[Steered Node]", static_cast<DWORD>(-1)}, {"Yes", 1}, {"yes", 2}, {"GPS \xc2\xb0", 7}});
    struct Case {
        const char* text;
        int data;
        int index;
    } cases[] = {{"yes", 1, 1}, {"YES", 1, 1}, {"[steered node]", -1, 0}, {"No", -1, -1}, {"GPS \xb0", 7, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(combo.GetDataByText(c.text), c.data) << c.text;
        EXPECT_EQ(combo.FindIndexByText(c.text), c.index) << c.text;
    }
    EXPECT_EQ(combo.GetTextByData(2), "yes");
    EXPECT_EQ(combo.GetTextByData(5), "");
    EXPECT_EQ(combo.FindIndexByData(7), 3);
    EXPECT_EQ(combo.GetOptionText(4), "");
    EXPECT_EQ(combo.GetOptionText(-1), "");
    DWORD value = 0;
    CString text;
    ASSERT_TRUE(combo.GetLastOption(value, text));
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(text, "GPS \xb0"); // the ANSI degree sign
    std::vector<std::string> utf8;
    std::vector<DWORD> data;
    combo.GetOptions(utf8, data);
    ASSERT_EQ(utf8.size(), 4u);
    EXPECT_EQ(utf8[3], "GPS \xc2\xb0");
    EXPECT_FALSE(combo.SetOptions(std::vector<std::string>{"a"}, std::vector<DWORD>{}));
    EXPECT_EQ(combo.OptionTexts().GetSize(), 0);
}

TEST_F(GridSetupTest, DialogGridSizingFitsTheFirstColumnThenExpandsTheRest)
{
    SetupGridCtrl(&grid, 2, 3, nullptr, nullptr, 0, 0, TRUE);
    grid.SetItemText(0, 0, "Node Name:");            // 10 characters
    grid.SetItemText(1, 0, "Cross Track Error:");    // 18 characters: 184 with margins
    grid.SetItemText(2, 1, "a very long value text"); // ignored: column 1 only fills
    SizeGridColumns(&grid);
    EXPECT_EQ(grid.GetColumnWidth(0), 184);
    EXPECT_EQ(grid.GetColumnWidth(1), 300 - 184);
}

} // namespace
