// The results grid on the dialog: every row hidden without a known node,
// the hold switch of the output row, and the navigation log, which gets the
// cycle's sentences at every refill, also one caused by an edit.
#include "driver/ui/HelmLinkDlg.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "platform/gtk/TextPango.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TextMetrics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

class ResultsGridTest : public dialog_test::DialogTest
{
  protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        MakeProject(m_home / "project");
        m_dlg = std::make_unique<CHelmLinkDlg>();
        CHelmLinkShared& s = m_dlg->Shared();
        s.SysDef.SetName("Results Pilot");
        s.SysDef.SetIpv4Address(10, 0, 0, 7);
        s.SysDef.nPort = 4001;
        sNodeDef node;
        node.nId = 6;
        node.nType = 4;
        node.SetName("CRP");
        s.Nodes.AddTail(new sNodeDef(node));
        s.Settings.SetFormat(5);
        m_dlg->BuildResultsGrid();
    }
    void TearDown() override
    {
        m_dlg.reset();
        DialogTest::TearDown();
    }
    void Cycle(const char* extra, const char* message)
    {
        CSingleLock lock(&m_dlg->Shared().Results, TRUE);
        m_dlg->Shared().Results.Result.nId = 6;
        m_dlg->Shared().Results.ExtraSentences = extra;
        m_dlg->Shared().Results.Message = message;
    }
    static std::string ReadFile(const CString& path)
    {
        std::ifstream in(path.GetString(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::unique_ptr<CHelmLinkDlg> m_dlg;
};

TEST_F(ResultsGridTest, NoCycleYetHidesEveryRow)
{
    m_dlg->FillResults();
    CGridCtrl& grid = m_dlg->ResultsGrid();
    ASSERT_EQ(grid.GetRowCount(), kResultRowCount);
    for (int row = 0; row < kResultRowCount; ++row)
        EXPECT_EQ(grid.GetRowHeight(row), 0) << row;
    EXPECT_STREQ(grid.GetItemText(RESULT_ROW_OUTPUT, 0).GetString(), "Output to 10.0.0.7:4001");
    EXPECT_NE(grid.GetCell(RESULT_ROW_XTE, 0)->GetTitleTipText().Find("Calculated XTE"), -1);
    EXPECT_NE(grid.GetCell(RESULT_ROW_OUTPUT, 1)->GetTitleTipText().Find("network port"), -1);
}

TEST_F(ResultsGridTest, TheOutputRowsCheckBoxHoldsAndReleasesTheOutput)
{
    Cycle("", "$GPAPB*00\r\n");
    m_dlg->FillResults();
    CGridCtrl& grid = m_dlg->ResultsGrid();
    auto* check = dynamic_cast<CGridCellCheck*>(grid.GetCell(RESULT_ROW_OUTPUT, 0));
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->GetCheck());
    EXPECT_EQ(grid.GetCell(RESULT_ROW_NODE, 1)->GetTextClr(), GetSysColor(COLOR_HIGHLIGHT));

    // The operator unticks the box.
    check->SetCheck(FALSE);
    grid.SetModified(TRUE, RESULT_ROW_OUTPUT, 0);
    m_dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 0);
    EXPECT_EQ(m_dlg->Shared().HoldYourHorses, 1);
    EXPECT_EQ(grid.GetCell(RESULT_ROW_NODE, 1)->GetTextClr(), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_FALSE(grid.GetModified());

    // An end of edit in another cell, or without the modified mark, changes nothing.
    check->SetCheck(TRUE);
    m_dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 0);
    m_dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 1);
    EXPECT_EQ(m_dlg->Shared().HoldYourHorses, 1);

    grid.SetModified(TRUE, RESULT_ROW_OUTPUT, 0);
    m_dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 0);
    EXPECT_EQ(m_dlg->Shared().HoldYourHorses, 0);
    EXPECT_TRUE(check->GetCheck());
}

TEST_F(ResultsGridTest, EveryRefillAppendsTheCyclesSentencesByteForByte)
{
    m_dlg->OpenLogFiles(true);
    ASSERT_TRUE(m_dlg->NavigationLog().IsOpen());
    const CString path = m_dlg->NavigationLog().GetPath();
    Cycle("$GPGGA,1*00\r\n$GPHDT,2*00\r\n", "$GPAPB,3*00\r\n");
    m_dlg->FillResults();
    Cycle("", "\x02" "RN" "\x03\r\n");
    m_dlg->FillResults();
    // A refill caused by an edit writes the same cycle again.
    auto* check = dynamic_cast<CGridCellCheck*>(m_dlg->ResultsGrid().GetCell(RESULT_ROW_OUTPUT, 0));
    ASSERT_NE(check, nullptr);
    check->SetCheck(FALSE);
    m_dlg->ResultsGrid().SetModified(TRUE, RESULT_ROW_OUTPUT, 0);
    m_dlg->OnResultsEdited(RESULT_ROW_OUTPUT, 0);
    m_dlg->OpenLogFiles(false);
    EXPECT_EQ(ReadFile(path), "$GPGGA,1*00\r\n$GPHDT,2*00\r\n$GPAPB,3*00\r\n"
                              "\x02" "RN" "\x03\r\n"
                              "\x02" "RN" "\x03\r\n");
    EXPECT_STREQ(m_dlg->ResultsGrid().GetItemText(RESULT_ROW_OUTPUT, 1).GetString(), "<STX>RN<ETX><CR><LF>");
}

// A status wider than its cell (a five-digit port's) was cut to "(1-655..."
// by the one-line cell. Measured in the project's own font: a status that
// fits keeps its one line, one that does not is wrapped at its words into a
// row tall enough for every line, each line as wide as the cell at most; a
// long message keeps its line (and ellipsis) either way.
TEST_F(ResultsGridTest, AStatusWiderThanItsCellIsShownWholeOnMoreLines)
{
    Hvl::ui::ScopedTextMetrics pango(Hvl::gtk::TheTextMetrics());
    // The port refused, as the core simulator hands it over: the output
    // row's label names it too.
    m_dlg->Shared().SysDef.SetIpv4Address(127, 0, 0, 1);
    m_dlg->Shared().SysDef.nPort = 70000;
    m_dlg->BuildResultsGrid();
    CGridCtrl& grid = m_dlg->ResultsGrid();
    const struct {
        const char* legend;
        const char* status;
        const char* message;
        bool wraps;
    } cases[] = {
        {"five-digit port", "INVALID TCP PORT 70000 (1-65535)", "", true},
        {"short status", "INVALID TCP PORT 0 (1-65535)", "", false},
        {"long message, no status", "", "$GPAPB,A,A,0.012,R,N,V,V,123.4,T,0001,123.4,T,123.4,T*00\r\n", false},
        {"five-digit port again", "INVALID TCP PORT 65536 (1-65535)", "", true},
    };
    int oneLine = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        Cycle("", c.message);
        {
            CSingleLock lock(&m_dlg->Shared().Results, TRUE);
            m_dlg->Shared().Results.Status = c.status;
        }
        m_dlg->FillResults();
        const CGridCell* cell = grid.GetCell(RESULT_ROW_OUTPUT, 1);
        ASSERT_NE(cell, nullptr);
        const CString text = cell->GetText();
        EXPECT_STREQ(text.GetString(), c.status[0] ? c.status : "$GPAPB,A,A,0.012,R,N,V,V,123.4,T,0001,123.4,T,"
                                                                 "123.4,T*00<CR><LF>");
        const int width = grid.GetColumnWidth(1) - 2 * static_cast<int>(cell->GetMargin());
        const SIZE whole = GetWindowTextExtent(&grid, text.GetString(), text.GetLength());
        const int height = grid.GetRowHeight(RESULT_ROW_OUTPUT);
        if (!c.wraps) {
            EXPECT_NE(cell->GetFormat() & DT_SINGLELINE, 0u);
            if (oneLine == 0)
                oneLine = height;
            EXPECT_EQ(height, oneLine);
            if (c.status[0]) {
                EXPECT_LE(whole.cx, width) << "fits on its line";
            }
            continue;
        }
        EXPECT_GT(whole.cx, width) << "one line would cut it";
        EXPECT_EQ(cell->GetFormat() & (DT_SINGLELINE | DT_END_ELLIPSIS), 0u);
        EXPECT_NE(cell->GetFormat() & DT_WORDBREAK, 0u);
        // The words as the painter wraps them: each line fits, and the row
        // holds them all.
        std::vector<CString> lines(1);
        int start = 0;
        while (start < text.GetLength()) {
            int end = text.Find(' ', start);
            if (end < 0)
                end = text.GetLength();
            const CString word = text.Mid(start, end - start);
            start = end + 1;
            const CString joined = lines.back().IsEmpty() ? word : lines.back() + " " + word;
            if (GetWindowTextExtent(&grid, joined.GetString(), joined.GetLength()).cx <= width)
                lines.back() = joined;
            else
                lines.push_back(word);
        }
        ASSERT_GE(lines.size(), 2u);
        for (const CString& line : lines)
            EXPECT_LE(GetWindowTextExtent(&grid, line.GetString(), line.GetLength()).cx, width) << line.GetString();
        EXPECT_GE(height, static_cast<int>(lines.size()) * static_cast<int>(whole.cy));
    }
    EXPECT_GT(oneLine, 0);
}

} // namespace
