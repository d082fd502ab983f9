// The grid control of the window model: cells and their classes, sizes,
// focus and selection, clicks, editing in place ending in the end-of-edit
// notification, the cells' controls, title tips and column sizing.
#include "platform/ui/GridCtrl.h"
#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// The parent of a grid: notes every notification in order, with the
// modified mark of the cell at the time it was told.
class NotePad : public CWnd
{
  public:
    struct Note {
        UINT code;
        UINT_PTR id;
        int row;
        int col;
        bool modified;
    };
    std::vector<Note> notes;
    CGridCtrl* grid = nullptr;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
            notes.push_back({nm->hdr.code, wParam, nm->iRow, nm->iColumn,
                             grid && grid->GetModified(nm->iRow, nm->iColumn)});
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class GridTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        parent.CreateEx(WS_VISIBLE, RECT{0, 0, 400, 400}, nullptr, 0);
        grid.Create(RECT{10, 10, 210, 210}, &parent, 5006);
        parent.grid = &grid;
        grid.SetColumnCount(2);
        grid.SetRowCount(4);
        grid.SetFixedColumnCount(1);
        for (int r = 0; r < 4; ++r)
            grid.SetRowHeight(r, 20);
        grid.SetColumnWidth(0, 80);
        grid.SetColumnWidth(1, 100);
    }

    void Press(UINT message, int x, int y) { grid.SendMessage(message, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y)
    {
        Press(WM_LBUTTONDOWN, x, y);
        Press(WM_LBUTTONUP, x, y);
    }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> codes;
        for (const auto& n : parent.notes)
            codes.push_back(n.code);
        return codes;
    }

    // Every character 10 pixels wide, so that widths read as text lengths.
    Hvl::ui::FixedTextMetrics metrics{10, 13};
    Hvl::ui::ScopedTextMetrics useMetrics{metrics};
    NotePad parent;
    CGridCtrl grid;
};

TEST_F(GridTest, SizeAndFixedCellsFollowTheCounts)
{
    EXPECT_EQ(grid.GetRowCount(), 4);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_TRUE(grid.GetCell(0, 0)->IsFixed());
    EXPECT_FALSE(grid.GetCell(0, 1)->IsFixed());
    EXPECT_EQ(grid.GetCell(4, 0), nullptr);
    EXPECT_EQ(grid.GetCell(0, -1), nullptr);
    EXPECT_FALSE(grid.SetRowCount(-1));

    grid.SetItemText(3, 1, "kept");
    grid.SetRowCount(2);
    EXPECT_EQ(grid.GetCell(3, 1), nullptr);
    grid.SetDefCellHeight(FALSE, FALSE, 17);
    grid.SetRowCount(4);
    EXPECT_EQ(grid.GetItemText(3, 1), "");
    EXPECT_EQ(grid.GetRowHeight(3), 17);
    EXPECT_EQ(grid.GetRowHeight(1), 20);
}

TEST_F(GridTest, SetCellTypeKeepsTheContentAndRefusesNonCells)
{
    grid.SetItemText(1, 1, "Yes");
    grid.SetItemData(1, 1, 42);
    grid.SetItemState(1, 1, GVIS_READONLY);
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCombo)));
    CGridCell* cell = grid.GetCell(1, 1);
    EXPECT_TRUE(cell->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
    EXPECT_STREQ(cell->GetText(), "Yes");
    EXPECT_EQ(cell->GetData(), 42);
    EXPECT_TRUE(cell->IsReadOnly());
    EXPECT_EQ(cell->GetGrid(), &grid);

    EXPECT_FALSE(grid.SetCellType(1, 1, RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(grid.SetCellType(9, 1, RUNTIME_CLASS(CGridCell)));
    EXPECT_TRUE(grid.GetCell(1, 1)->IsKindOf(RUNTIME_CLASS(CGridCellCombo)));
}

TEST_F(GridTest, CellsAreFoundByPointAndHiddenRowsAreNeverHit)
{
    grid.SetRowHeight(1, 0);
    struct Case {
        POINT p;
        CCellID id;
    } cases[] = {
        {{5, 5}, {0, 0}},     {{85, 5}, {0, 1}},    {{85, 25}, {2, 1}}, // row 1 is hidden
        {{179, 59}, {3, 1}},  {{180, 5}, {}},        {{5, 60}, {}},      {{-1, 5}, {}},
    };
    for (const auto& c : cases) {
        const CCellID id = grid.GetCellFromPt(c.p);
        EXPECT_EQ(id, c.id) << c.p.x << "," << c.p.y;
    }
    RECT r;
    ASSERT_TRUE(grid.GetCellRect(2, 1, &r));
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 180);
    EXPECT_EQ(r.bottom, 40);
}

TEST_F(GridTest, ClickFocusesSelectsAndTellsTheParent)
{
    Click(85, 25);
    EXPECT_EQ(grid.GetFocusCell(), CCellID(1, 1));
    EXPECT_TRUE(grid.IsCellSelected(1, 1));
    EXPECT_EQ(grid.GetSelectedCount(), 1);
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].code, NM_CLICK);
    EXPECT_EQ(parent.notes[0].id, 5006u);
    EXPECT_EQ(parent.notes[0].row, 1);
    EXPECT_EQ(parent.notes[0].col, 1);
    EXPECT_EQ(grid.GetInPlaceEdit(), nullptr); // the first click only focuses

    // Outside the cells: row and column -1.
    Click(190, 190);
    EXPECT_EQ(parent.notes.back().row, -1);
    EXPECT_EQ(parent.notes.back().col, -1);

    grid.SetFocusCell(-1, -1);
    grid.SetSelectedRange(-1, -1, -1, -1);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_EQ(grid.GetSelectedCount(), 0);
}

TEST_F(GridTest, AnEditEndsInTheEndOfEditNotificationWithTheCellModified)
{
    grid.SetItemText(1, 1, "1.5");
    Click(85, 25);
    Click(85, 25); // a click on the focus cell begins editing it
    ASSERT_NE(grid.GetInPlaceEdit(), nullptr);
    EXPECT_EQ(grid.GetInPlaceEdit()->GetText(), "1.5");
    grid.GetInPlaceEdit()->SetWindowText("2.5");
    grid.EndEditing();
    EXPECT_EQ(grid.GetItemText(1, 1), "2.5");
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_CLICK, NM_CLICK, GVN_BEGINLABELEDIT, GVN_ENDLABELEDIT}));
    EXPECT_TRUE(parent.notes.back().modified);
    EXPECT_EQ(parent.notes.back().row, 1);

    // The parent clears the mark; an edit that changes nothing still ends
    // in the notification, without the mark.
    grid.SetModified(FALSE);
    EXPECT_TRUE(grid.EditCell(1, 1));
    grid.EndEditing();
    EXPECT_EQ(parent.notes.back().code, GVN_ENDLABELEDIT);
    EXPECT_FALSE(parent.notes.back().modified);

    // Cancelled: no notification, the text stays.
    const size_t before = parent.notes.size();
    EXPECT_TRUE(grid.EditCell(1, 1));
    grid.GetInPlaceEdit()->SetWindowText("9");
    grid.EndEditing(TRUE);
    EXPECT_EQ(parent.notes.size(), before + 1); // only the begin
    EXPECT_EQ(grid.GetItemText(1, 1), "2.5");
}

TEST_F(GridTest, ReadOnlyFixedAndNonEditableCellsAreNotEdited)
{
    grid.SetItemState(2, 1, GVIS_READONLY);
    EXPECT_FALSE(grid.EditCell(2, 1));
    EXPECT_FALSE(grid.EditCell(2, 0)); // fixed column
    EXPECT_FALSE(grid.EditCell(7, 1));
    grid.SetEditable(FALSE);
    EXPECT_FALSE(grid.EditCell(1, 1));
    EXPECT_EQ(grid.GetInPlaceEdit(), nullptr);
    // A double click asks for an edit; on a read-only cell only the click is told.
    grid.SetEditable(TRUE);
    Press(WM_LBUTTONDBLCLK, 85, 45);
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_DBLCLK}));
}

TEST_F(GridTest, CheckBoxClickTogglesMarksAndEndsAnEdit)
{
    ASSERT_TRUE(grid.SetCellType(3, 0, RUNTIME_CLASS(CGridCellCheck)));
    auto* check = static_cast<CGridCellCheck*>(grid.GetCell(3, 0));
    check->SetCheck(TRUE);
    Press(WM_LBUTTONDOWN, 5, 65);
    EXPECT_FALSE(check->GetCheck());
    ASSERT_EQ(parent.notes.size(), 1u);
    EXPECT_EQ(parent.notes[0].code, GVN_ENDLABELEDIT);
    EXPECT_EQ(parent.notes[0].row, 3);
    EXPECT_EQ(parent.notes[0].col, 0);
    EXPECT_TRUE(parent.notes[0].modified);

    // A disabled box ignores the click.
    grid.SetModified(FALSE);
    check->EnableCheck(FALSE);
    Press(WM_LBUTTONDOWN, 5, 65);
    EXPECT_FALSE(check->GetCheck());
    EXPECT_EQ(parent.notes.size(), 1u);
}

TEST_F(GridTest, DropDownListTakesOnlyAnOptionsText)
{
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridCellCombo)));
    auto* combo = static_cast<CGridCellCombo*>(grid.GetCell(1, 1));
    CStringArray options;
    options.Add("Hide");
    options.Add("Show");
    combo->SetOptions(options);
    combo->SetText("Hide");
    combo->SetStyle(CBS_DROPDOWNLIST);

    ASSERT_TRUE(grid.EditCell(1, 1));
    grid.GetInPlaceEdit()->SetWindowText("show");
    grid.EndEditing();
    EXPECT_EQ(grid.GetItemText(1, 1), "Show"); // the option's own spelling
    ASSERT_TRUE(grid.EditCell(1, 1));
    grid.GetInPlaceEdit()->SetWindowText("Sometimes");
    grid.EndEditing();
    EXPECT_EQ(grid.GetItemText(1, 1), "Show");

    combo->SetStyle(CBS_DROPDOWN); // a typed text is taken as it is
    ASSERT_TRUE(grid.EditCell(1, 1));
    grid.GetInPlaceEdit()->SetWindowText("Sometimes");
    grid.EndEditing();
    EXPECT_EQ(grid.GetItemText(1, 1), "Sometimes");
}

TEST_F(GridTest, ButtonCellKnowsWhichButtonWasClickedAndStartsNoEdit)
{
    CBtnDataBase shared;
    shared.SetGrid(&grid);
    ASSERT_TRUE(grid.SetCellType(1, 1, RUNTIME_CLASS(CGridBtnCell)));
    auto* btn = static_cast<CGridBtnCell*>(grid.GetCell(1, 1));
    btn->SetBtnDataBase(&shared);
    // A narrow button at the right edge of the 100-pixel cell.
    ASSERT_TRUE(btn->SetupBtn(0, DFC_BUTTON, DFCS_BUTTONPUSH, CGridBtnCell::CTL_ALIGN_RIGHT, 17, TRUE, "..."));
    EXPECT_FALSE(btn->SetupBtn(4, DFC_BUTTON, 0, CGridBtnCell::CTL_ALIGN_LEFT, 0, TRUE, ""));
    const RECT r = btn->GetCtlRect(0, SIZE{100, 20});
    EXPECT_EQ(r.left, 83);
    EXPECT_EQ(r.right, 100);

    Click(170, 25); // on the button (cell x 90)
    EXPECT_EQ(btn->GetLastCtlClicked(), 0);
    Click(170, 25); // the focus cell again, but on its button: no edit
    EXPECT_EQ(grid.GetInPlaceEdit(), nullptr);
    Click(100, 25); // beside the button
    EXPECT_EQ(btn->GetLastCtlClicked(), -1);

    btn->SetDrawCtlState(0, DFCS_BUTTONPUSH | DFCS_INACTIVE);
    Click(170, 25);
    EXPECT_EQ(btn->GetLastCtlClicked(), -1); // inactive buttons take no click

    // Two scroll buttons side by side from the right edge.
    btn->RemoveBtns();
    btn->SetupBtn(0, DFC_SCROLL, DFCS_SCROLLUP, CGridBtnCell::CTL_ALIGN_RIGHT, 16, TRUE, "");
    btn->SetupBtn(1, DFC_SCROLL, DFCS_SCROLLDOWN, CGridBtnCell::CTL_ALIGN_RIGHT, 16, TRUE, "");
    EXPECT_EQ(btn->GetCtlRect(1, SIZE{100, 20}).left, 68);
    EXPECT_EQ(btn->HitTestCtl(POINT{70, 5}, SIZE{100, 20}), 1);
    EXPECT_EQ(btn->HitTestCtl(POINT{90, 5}, SIZE{100, 20}), 0);
}

TEST_F(GridTest, CellTitleTipsShowOnlyWhenTheGridAndTheCellHaveThemOn)
{
    grid.GetCell(2, 0)->SetTitleTip(TRUE, "Select a node", POINT{-20, -16});
    CString text;
    POINT where{};
    EXPECT_FALSE(grid.GetTitleTipAt(POINT{5, 45}, text, where));
    grid.EnableCellTitleTips(TRUE);
    ASSERT_TRUE(grid.GetTitleTipAt(POINT{5, 45}, text, where));
    EXPECT_EQ(text, "Select a node");
    EXPECT_EQ(where.x, -15);
    EXPECT_EQ(where.y, 29);
    EXPECT_FALSE(grid.GetTitleTipAt(POINT{85, 45}, text, where)); // the value cell has none
    grid.GetCell(2, 0)->EnableTitleTip(FALSE);
    EXPECT_FALSE(grid.GetTitleTipAt(POINT{5, 45}, text, where));
}

TEST_F(GridTest, AutoSizeColumnCountsContentControlAndTheChosenRows)
{
    grid.SetFixedRowCount(1);
    grid.SetItemText(0, 1, "Header text"); // 11 characters
    grid.SetItemText(1, 1, "abc");
    grid.SetItemText(2, 1, "abcdefgh");
    grid.SetCellType(3, 1, RUNTIME_CLASS(CGridCellCombo));
    grid.SetItemText(3, 1, "abcde");
    // Margins of 2 pixels on both sides; the drop-down adds its arrow (16).
    struct Case {
        UINT style;
        BOOL visibleOnly;
        bool hideRow2;
        int width;
    } cases[] = {
        {GVS_BOTH, FALSE, false, 114},
        {GVS_DATA, FALSE, false, 84},
        {GVS_HEADER, FALSE, false, 114},
        {GVS_DATA, TRUE, true, 70}, // the combo: 50 + 4 + 16
        {GVS_DATA, FALSE, true, 84},
    };
    for (const auto& c : cases) {
        grid.SetRowHeight(2, c.hideRow2 ? 0 : 20);
        ASSERT_TRUE(grid.AutoSizeColumn(1, c.style, TRUE, c.visibleOnly));
        EXPECT_EQ(grid.GetColumnWidth(1), c.width) << c.style << " " << c.visibleOnly;
    }
    EXPECT_FALSE(grid.AutoSizeColumn(2));
}

TEST_F(GridTest, ExpandColumnsToFitSharesTheDifferenceEqually)
{
    // 4 columns, the first fixed: 3 affected columns.
    grid.SetColumnCount(4);
    grid.SetRowCount(2); // 40 pixels high: no vertical scroll bar
    const int start[] = {50, 40, 40, 60};
    struct Case {
        int clientWidth;
        BOOL expandFixed;
        int widths[4];
    } cases[] = {
        {200, FALSE, {50, 44, 43, 63}}, // 10 to spare: 4, 3, 3
        {180, FALSE, {50, 36, 37, 57}}, // 10 too many: -4, -3, -3
        {194, TRUE, {51, 41, 41, 61}},  // 4 over all four columns
        {10, FALSE, {50, 0, 0, 0}},     // no column below 0
    };
    for (const auto& c : cases) {
        grid.MoveWindow(RECT{0, 0, c.clientWidth, 100});
        for (int i = 0; i < 4; ++i)
            grid.SetColumnWidth(i, start[i]);
        grid.ExpandColumnsToFit(c.expandFixed, FALSE);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(grid.GetColumnWidth(i), c.widths[i]) << c.clientWidth << " column " << i;
    }
}

TEST_F(GridTest, ExpandColumnsToFitProportionalSpreadsTheTruncatedPixels)
{
    grid.SetColumnCount(4);
    grid.SetRowCount(1);
    grid.SetColumnWidth(0, 50);
    // Content widths 24, 24 and 54 (2, 2 and 5 characters and the margins).
    grid.SetItemText(0, 1, "ab");
    grid.SetItemText(0, 2, "cd");
    grid.SetItemText(0, 3, "efghi");
    // 101 to share: 23.8, 23.8 and 53.5 give 23, 23 and 53, and the two
    // pixels the truncation lost go to the first two columns.
    grid.MoveWindow(RECT{0, 0, 151, 100});
    grid.ExpandColumnsToFit(FALSE, TRUE);
    EXPECT_EQ(grid.GetColumnWidth(0), 50);
    EXPECT_EQ(grid.GetColumnWidth(1), 24);
    EXPECT_EQ(grid.GetColumnWidth(2), 24);
    EXPECT_EQ(grid.GetColumnWidth(3), 53);
    EXPECT_EQ(grid.GetVirtualWidth(), 151);

    // No content at all: the free width is shared equally.
    for (int c = 1; c < 4; ++c)
        grid.SetItemText(0, c, "");
    grid.SetItemState(0, 1, 0);
    for (int c = 1; c < 4; ++c)
        grid.GetCell(0, c)->SetMargin(0);
    grid.ExpandColumnsToFit(FALSE, TRUE);
    EXPECT_EQ(grid.GetColumnWidth(1), 34);
    EXPECT_EQ(grid.GetColumnWidth(2), 34);
    EXPECT_EQ(grid.GetColumnWidth(3), 33);
}

// A drop-down cell that, as the colour cells do, keeps the pixel width of
// its widest option and counts with it instead of its text.
class WidestOptionCell : public CGridCellCombo
{
    DECLARE_DYNCREATE(WidestOptionCell)

  public:
    int GetContentWidth() const override { return 120; }
};
IMPLEMENT_DYNCREATE(WidestOptionCell, CGridCellCombo)

TEST_F(GridTest, ACellsStoredWidestWidthCountsWithTheDropDownArrow)
{
    grid.SetItemText(1, 1, "a much longer text than the options"); // 350 + 4
    ASSERT_TRUE(grid.SetCellType(2, 1, RUNTIME_CLASS(WidestOptionCell)));
    grid.SetItemText(2, 1, "x");
    grid.SetRowHeight(1, 0);
    grid.AutoSizeColumn(1, GVS_BOTH, TRUE, TRUE);
    EXPECT_EQ(grid.GetColumnWidth(1), 120 + 16);
    // The proportional share weighs the stored width without the arrow.
    grid.SetItemText(1, 1, "");
    EXPECT_EQ(grid.GetColumnContentWidth(1), 120);
}

TEST_F(GridTest, RowsHigherThanTheClientAreaTakeTheScrollBarsWidth)
{
    grid.MoveWindow(RECT{0, 0, 200, 70}); // 4 rows of 20 need 80
    RECT r;
    grid.GetGridClientRect(&r);
    EXPECT_EQ(r.right, 200 - 16);
    grid.ResetScrollBars();
    EXPECT_TRUE(grid.HasVertScrollBar());
    grid.MoveWindow(RECT{0, 0, 200, 80});
    grid.GetGridClientRect(&r);
    EXPECT_EQ(r.right, 200);
}

} // namespace
