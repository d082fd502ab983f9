// The results grid on the dialog: every row hidden without a known node,
// the hold switch of the output row, and the navigation log, which gets the
// cycle's sentences at every refill, also one caused by an edit.
#include "driver/ui/HelmLinkDlg.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "platform/ui/SysColors.h"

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

} // namespace
