// The settings grid: which rows show for the operator's choices, the node
// and computation options with their corrections, the texts, colours and
// tips, every edit row with its field and action code, the refused entries,
// and the mission buttons while an action is pending.
#include "driver/ui/HelmLinkDlg.h"
#include "driver/ui/SettingsRows.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "platform/mfc/MessageBox.h"
#include "platform/ui/SysColors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <tuple>

namespace
{

std::string ShownRows(const sSettingsShowState& state)
{
    std::string shown;
    for (int row = 0; row < kSettingsRowCount; ++row)
        shown += IsSettingsRowShown(row, state) ? '1' : '0';
    return shown;
}

// The states are filled by position, so a field inserted into sSettingsShowState would shift the
// values behind it. The "no format" case is the one to compare with: it shows rows 0, 2, 4, 8 and
// 18 to 23. Format 5 adds rows 3 and 10 to 14, baseline mode rows 6 and 7, prediction row 5, and
// node 4 row 9, which node -2 does not get. Where the command line fixes the format, row 2 is
// hidden.
TEST(SettingsRowsTest, ShownRowsForEachChoice)
{
    const struct {
        const char* what;
        sSettingsShowState state;
        const char* shown; // rows 0 to 30
    } cases[] = {
        // ShowSetup 0: rows 0 and 21-23 only.
        {"hidden setup", {0, true, 5, 0, -1, 1, 0, 0}, "1000000000000000000001110000000"},
        {"hidden setup, coverage start", {0, true, 5, 0, -1, 2, 1, 1}, "1000000000000000000001110111111"},
        {"coverage, straight line, same track", {0, true, 5, 0, -1, 2, 0, 3}, "1000000000000000000001110110101"},
        {"APB", {1, true, 5, 0, -1, 1, 0, 0}, "1011100010111110001111110000000"},
        {"advanced, TNT", {2, true, 7, 0, -1, 1, 0, 0}, "1110100010111110001111110000000"},
        {"RobTrack", {1, true, 1, 0, -1, 1, 0, 0}, "1010100010000001101111110000000"},
        {"Euro500 fixed by the command line", {1, false, 2, 0, -1, 1, 0, 0}, "1000100010000001001111110000000"},
        {"no format", {1, true, 0, 0, -1, 1, 0, 0}, "1010100010000000001111110000000"},
        {"baseline", {1, true, 0, 1, -1, 1, 0, 0}, "1010101110000000001111110000000"},
        {"prediction", {1, true, 0, 2, -1, 1, 0, 0}, "1010110010000000001111110000000"},
        {"a node: its computation", {1, true, 0, 0, 4, 1, 0, 0}, "1010100011000000001111110000000"},
        {"the set-up's node", {1, true, 0, 0, -2, 1, 0, 0}, "1010100010000000001111110000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownRows(c.state), c.shown) << c.what;
}

TEST(SettingsRowsTest, FormatNamesAndOptions)
{
    EXPECT_STREQ(GetFormatDisplayName(4).GetString(), "NMEA APA - Autopilot Sentence \"A\"");
    EXPECT_STREQ(GetFormatDisplayName(12).GetString(), "[ None ]");
    const SettingsOptions formats = FixedSettingsOptions(SETTINGS_ROW_FORMAT, 0);
    // The loop below indexes order by the size of the list, so a wrong size has to stop the test
    // here.
    ASSERT_EQ(formats.size(), 9u);
    // An option pairs a text with its format number, and the list is not in numeric order. A
    // choice has to be stored by the paired number and not by its place: the third place holds
    // format 5, the fourth format 8.
    const LONG order[] = {0, 4, 5, 8, 6, 2, 3, 1, 7};
    for (size_t i = 0; i < formats.size(); ++i)
        EXPECT_EQ(formats[i].second, order[i]);
    EXPECT_STREQ(FixedSettingsOptions(SETTINGS_ROW_ADDITIONAL, 8)[1].first.GetString(), "NMEA RMC");
    EXPECT_STREQ(FixedSettingsOptions(SETTINGS_ROW_ADDITIONAL, 4)[1].first.GetString(), "NMEA RMB / RMC");
    EXPECT_STREQ(FormatSentenceWord(7), "TNT");
    EXPECT_STREQ(FormatSentenceWord(2), "---");
}

// Gives each test its own dialog with three nodes, one set-up without nodes and format 5. Tests
// change the shared record directly, call Build() to bring the grid into line, and then read cells
// or play an operator's edit.
class SettingsGridTest : public dialog_test::DialogTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first here and last in TearDown(), so the dialog lives entirely
        // within it.
        DialogTest::SetUp();
        m_dlg = std::make_unique<CHelmLinkDlg>();
        CHelmLinkShared& s = m_dlg->Shared();
        // Nodes 4 and 6 have type 4, which the node row offers; node 5 has type 2, which it does
        // not. Only the first entry names std::tuple, and the other braces take their type from
        // it.
        for (auto [id, type, name] : {std::tuple{4, 4, "GPS Antenna"}, {5, 2, "Fixed"}, {6, 4, "CRP"}}) {
            sNodeDef node;
            node.nId = id;
            node.nType = type;
            node.SetName(name);
            s.Nodes.AddTail(new sNodeDef(node));
        }
        auto setups = std::make_unique<CAdjDefList>();
        setups->AddTail(new CAdjustDef(3, "Empty set-up"));
        s.SwapSetups(std::move(setups));
        s.Settings.SetFormat(5);
    }
    void TearDown() override
    {
        m_dlg.reset();
        DialogTest::TearDown();
    }

    // The grid is built before its values are filled in, since building also corrects NodeId and
    // AdjId and the cells have to show the corrected choice.
    void Build()
    {
        m_dlg->BuildSettingsGrid();
        m_dlg->FillSettingsValues();
    }
    CString Value(int row) { return m_dlg->SettingsGrid().GetItemText(row, 1); }
    // The operator's edit of a value cell.
    void Edit(int row, const char* text)
    {
        m_dlg->SettingsGrid().SetItemText(row, 1, text);
        m_dlg->OnSettingsEdited(row, 1);
    }
    LONG Action()
    {
        CSingleLock lock(&m_dlg->Shared().Settings, TRUE);
        return m_dlg->Shared().Settings.ActionCode;
    }
    void ClearAction() { m_dlg->Shared().Settings.SetAction(0); }
    // Gives an empty list where the value cell is no combo box, so a comparison with expected
    // options then fails instead of crashing.
    std::vector<std::string> Options(int row)
    {
        std::vector<std::string> texts;
        if (auto* combo = dynamic_cast<CGridCellCombo*>(m_dlg->SettingsGrid().GetCell(row, 1)))
            for (int i = 0; i < combo->OptionTexts().GetSize(); ++i)
                texts.push_back(combo->OptionTexts()[i].GetString());
        return texts;
    }

    std::unique_ptr<CHelmLinkDlg> m_dlg;
};

TEST_F(SettingsGridTest, NodeOptionsAreVariableNodesOfTheSelectedComputation)
{
    Build();
    EXPECT_EQ(Options(SETTINGS_ROW_NODE),
              (std::vector<std::string>{"[Steered Node]", "[Computation Setup]", "GPS Antenna", "CRP"}));
    EXPECT_EQ(Options(SETTINGS_ROW_COMPUTATION), (std::vector<std::string>{"From Priority List", "Empty set-up"}));
    // A set-up that uses none of them offers none.
    m_dlg->Shared().AdjId = 3;
    // The options are made while building, so a new AdjId shows in them only after another build.
    Build();
    EXPECT_EQ(Options(SETTINGS_ROW_NODE), (std::vector<std::string>{"[Steered Node]", "[Computation Setup]"}));
}

// Node and computation are corrected separately, and an id that is not on offer becomes 0. In the
// first case 17 turns into 0 while node 6 stays; in the second, node 5 turns into 0 while
// computation -1 stays.
TEST_F(SettingsGridTest, BuildingCorrectsNodesAndComputationsOnNoOffer)
{
    const struct {
        LONG nodeId, adjId;
        LONG wantNode, wantAdj;
    } cases[] = {
        {6, 17, 6, 0},  // 17: no such set-up
        {5, -1, 0, -1}, // node 5 is fixed, not on offer
        {-2, 3, -2, 3}, // the choices of the two fixed options stay
        {-1, -1, -1, -1},
        {0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        m_dlg->Shared().NodeId = c.nodeId;
        m_dlg->Shared().AdjId = c.adjId;
        m_dlg->BuildSettingsGrid();
        EXPECT_EQ(m_dlg->Shared().NodeId, c.wantNode) << c.nodeId << "/" << c.adjId;
        EXPECT_EQ(m_dlg->Shared().AdjId, c.wantAdj) << c.nodeId << "/" << c.adjId;
    }
}

TEST_F(SettingsGridTest, TextsColoursAndTheTalkersTip)
{
    CHelmLinkShared& s = m_dlg->Shared();
    s.Settings.SetFormat(7);
    s.XteOffset = 0.5;
    s.TurnMaxTurnAngle = 12;
    s.TurnMinRadius = 49.6;
    s.Virtual.Mode = 1;
    s.Virtual.BaselineLength = -3;
    Build();
    CGridCtrl& grid = m_dlg->SettingsGrid();
    EXPECT_STREQ(Value(SETTINGS_ROW_FORMAT).GetString(), "Kongsberg TNT ($PRTNT,X)");
    EXPECT_STREQ(Value(SETTINGS_ROW_TALKER).GetString(), "--");
    // Red marks a talker still at "--" under format 7 and an offset of 0.5; the scale, left at its
    // default of 1.0, keeps the normal text colour.
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_TALKER, 1)->GetTextClr(), RGB(255, 0, 0));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_XTE_OFFSET, 1)->GetTextClr(), RGB(255, 0, 0));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_XTE_SCALE, 1)->GetTextClr(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_FORMAT, 1)->GetTextClr(), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_VIRTUAL, 1)->GetBackClr(), RGB(230, 230, 255));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_NODE, 1)->GetBackClr(), RGB(230, 255, 230));
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_ADVANCED, 1)->GetBackClr(), RGB(255, 255, 255));
    const CString tip = grid.GetCell(SETTINGS_ROW_TALKER, 0)->GetTitleTipText();
    EXPECT_NE(tip.Find("\"$PRTNT\""), -1) << tip.GetString();
    // Only the leading characters are compared, which leaves the rest of the cell's text free to
    // change. The radius of 49.6 is shown rounded to 50.
    EXPECT_STREQ(Value(SETTINGS_ROW_MIN_RADIUS).Left(3).GetString(), "50 ");
    EXPECT_STREQ(Value(SETTINGS_ROW_BASELINE_LENGTH).Left(4).GetString(), "-3 [");
    // A row that is not shown keeps its number and gets height 0, so the row constants stay valid
    // as indexes.
    EXPECT_EQ(grid.GetRowHeight(SETTINGS_ROW_TURN_ANGLE), 0);

    s.NmeaTalker.Set("PR");
    s.ShowTooltips = 0;
    Build();
    EXPECT_EQ(grid.GetCell(SETTINGS_ROW_TALKER, 1)->GetTextClr(), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_TRUE(grid.GetCell(SETTINGS_ROW_TALKER, 0)->GetTitleTipText().IsEmpty());
}

TEST_F(SettingsGridTest, EditsSetTheirFieldsAndActionCodes)
{
    CHelmLinkShared& s = m_dlg->Shared();
    const struct {
        int row;
        const char* text;
        std::function<bool(CHelmLinkShared&)> check;
        // The action code the edit must leave behind: 0 for none, 8 for node, computation and
        // virtual mode, 9 for the format, and 10 for turn geometry such as minimum radius, run-out
        // and overlap.
        LONG action;
    } cases[] = {
        {SETTINGS_ROW_TURN_RATE, "45", [](CHelmLinkShared& x) { return x.MaxTurnRate == 30.0; }, 0},
        {SETTINGS_ROW_TURN_RATE, "0.5", [](CHelmLinkShared& x) { return x.MaxTurnRate == 1.0; }, 0},
        {SETTINGS_ROW_TURN_ANGLE, "0", [](CHelmLinkShared& x) { return x.TurnMaxTurnAngle == 1; }, 0},
        {SETTINGS_ROW_TURN_ANGLE, "99", [](CHelmLinkShared& x) { return x.TurnMaxTurnAngle == 30; }, 0},
        {SETTINGS_ROW_MIN_RADIUS, "-5", [](CHelmLinkShared& x) { return x.TurnMinRadius == 0.0; }, 10},
        {SETTINGS_ROW_PREDICTION, "-3", [](CHelmLinkShared& x) { return x.Virtual.PredictionTime == 0; }, 0},
        {SETTINGS_ROW_PREDICTION, "7.9", [](CHelmLinkShared& x) { return x.Virtual.PredictionTime == 7; }, 0},
        {SETTINGS_ROW_BASELINE_LENGTH, "-2.7", [](CHelmLinkShared& x) { return x.Virtual.BaselineLength == -2; }, 0},
        {SETTINGS_ROW_BASELINE_LENGTH, "1e30",
         [](CHelmLinkShared& x) { return x.Virtual.BaselineLength == std::numeric_limits<LONG>::max(); }, 0},
        {SETTINGS_ROW_OVERLAP, "150", [](CHelmLinkShared& x) { return x.Coverage.Get().TurnOverlapPercentage == 100; },
         10},
        {SETTINGS_ROW_OVERLAP, "-1", [](CHelmLinkShared& x) { return x.Coverage.Get().TurnOverlapPercentage == 0; }, 10},
        {SETTINGS_ROW_TALKER, "ABC", [](CHelmLinkShared& x) { return x.NmeaTalker.Get() == "AB"; }, 0},
        {SETTINGS_ROW_XTE_SCALE, "-2", [](CHelmLinkShared& x) { return x.XteScalefactor == 2.0; }, 0},
        {SETTINGS_ROW_XTE_OFFSET, "50 m", [](CHelmLinkShared& x) { return x.XteOffset == 50.0; }, 0},
        {SETTINGS_ROW_TRACK_OFFSET, "1.5", [](CHelmLinkShared& x) { return x.TrackOffset == 1.5; }, 0},
        {SETTINGS_ROW_RUN_OUT, "12", [](CHelmLinkShared& x) { return x.TurnRunOut == 12.0; }, 10},
        {SETTINGS_ROW_EXTRA_OFFSET, "3", [](CHelmLinkShared& x) { return x.Coverage.Get().TurnExtraOfftrack == 3.0; },
         10},
        {SETTINGS_ROW_FORMAT, "NMEA XTE - Cross-Track Error, Measured",
         [](CHelmLinkShared& x) { return x.Settings.GetFormat() == 6; }, 9},
        {SETTINGS_ROW_VIRTUAL, "Predict Node Position", [](CHelmLinkShared& x) { return x.Virtual.Mode == 2; }, 8},
        {SETTINGS_ROW_NODE, "crp", [](CHelmLinkShared& x) { return x.NodeId == 6; }, 8}, // case-blind
        {SETTINGS_ROW_COMPUTATION, "Empty set-up", [](CHelmLinkShared& x) { return x.AdjId == 3; }, 8},
        {SETTINGS_ROW_STOP, "Far-away point on Line", [](CHelmLinkShared& x) { return x.TurnStop == 1; }, 10},
        {SETTINGS_ROW_TURN_TO, "SW", [](CHelmLinkShared& x) { return x.Coverage.Get().TurnMoveDirection == 7; }, 10},
        {SETTINGS_ROW_ADDITIONAL, "NMEA RMB / RMC", [](CHelmLinkShared& x) { return x.IncludeRmbRmc == 1; }, 0},
        {SETTINGS_ROW_XTE_RESOLUTION, "5", [](CHelmLinkShared& x) { return x.XteResolution == 5; }, 0},
    };
    for (const auto& c : cases) {
        // Settings carry over from one case to the next. The format is put back to 5 because one
        // case changes it to 6 and the additional sentences on offer depend on it.
        s.Settings.SetFormat(5);
        Build();
        // Cleared last before the edit, so that the code read afterwards comes from this edit
        // alone.
        ClearAction();
        Edit(c.row, c.text);
        EXPECT_TRUE(c.check(s)) << c.row << " " << c.text;
        EXPECT_EQ(Action(), c.action) << c.row << " " << c.text;
        EXPECT_FALSE(m_dlg->SettingsGrid().GetModified());
    }
}

TEST_F(SettingsGridTest, AnUnchangedValueSetsNoAction)
{
    Build();
    Edit(SETTINGS_ROW_FORMAT, "NMEA APB - Autopilot Sentence \"B\"");
    EXPECT_EQ(Action(), 0);
    // What counts is the value, not the cell text: the cell shows more than the bare number, yet
    // "50" equals the stored radius of 50.0 and sets nothing.
    Edit(SETTINGS_ROW_MIN_RADIUS, "50");
    EXPECT_EQ(Action(), 0);
    m_dlg->OnSettingsEdited(SETTINGS_ROW_FORMAT, 0); // another column: ignored
    m_dlg->OnSettingsEdited(31, 1);
    EXPECT_EQ(Action(), 0);
}

// Switching the automatic turn off also moves the start from 2 back to 1. No Build() follows the
// edit, so the handler itself has to update the start's text and hide the turn direction, or the
// grid would go on showing a coverage start that is no longer set.
TEST_F(SettingsGridTest, SwitchingTheAutoTurnOffLeavesTheCoverageStart)
{
    CHelmLinkShared& s = m_dlg->Shared();
    s.TurnMode = 1;
    s.TurnStart = 2;
    Build();
    Edit(SETTINGS_ROW_AUTO_TURN, "Disabled (Manually)");
    EXPECT_EQ(s.TurnMode, 0);
    EXPECT_EQ(s.TurnStart, 1);
    EXPECT_STREQ(Value(SETTINGS_ROW_START).GetString(), "Vessel to Line");
    EXPECT_EQ(m_dlg->SettingsGrid().GetRowHeight(SETTINGS_ROW_TURN_TO), 0);
}

// A number has to begin the entry and be finite, so "x5" and "inf" are refused although "50 m" is
// accepted above. A talker becomes part of an NMEA sentence, where $ starts the sentence, commas
// separate fields and * leads to the checksum; one of these inside the talker would break the
// sentence apart.
TEST_F(SettingsGridTest, EntriesThatNoOutputCanUseAreRefused)
{
    CHelmLinkShared& s = m_dlg->Shared();
    const struct {
        int row;
        const char* text;
    } cases[] = {
        {SETTINGS_ROW_XTE_SCALE, "abc"}, {SETTINGS_ROW_XTE_SCALE, "inf"}, {SETTINGS_ROW_XTE_OFFSET, "nan"},
        {SETTINGS_ROW_MIN_RADIUS, ""},   {SETTINGS_ROW_OVERLAP, "x5"},    {SETTINGS_ROW_TALKER, ",A"},
        {SETTINGS_ROW_TALKER, "$"},      {SETTINGS_ROW_TALKER, "A*"},
    };
    Build();
    const CString before[] = {Value(SETTINGS_ROW_XTE_SCALE), Value(SETTINGS_ROW_XTE_OFFSET)};
    for (const auto& c : cases) {
        std::vector<std::string> boxes;
        HvlSetMessageBoxHook([&](HWND, LPCSTR text, LPCSTR, UINT) {
            boxes.push_back(text);
            return IDOK;
        });
        Edit(c.row, c.text);
        // The hook refers to boxes, which ends with this pass of the loop, so it is removed here,
        // before an ASSERT can leave the test early.
        HvlSetMessageBoxHook({});
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_NE(boxes[0].find(SettingsRowSpec(c.row).Label), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(std::string("\"") + c.text + "\""), std::string::npos) << boxes[0];
        EXPECT_EQ(Action(), 0) << c.text;
    }
    EXPECT_EQ(s.XteScalefactor, 1.0);
    EXPECT_EQ(s.XteOffset, 0.0);
    EXPECT_EQ(s.TurnMinRadius, 50.0);
    EXPECT_STREQ(s.NmeaTalker.Get().GetString(), "--");
    // The cells show the settings again.
    EXPECT_STREQ(Value(SETTINGS_ROW_XTE_SCALE).GetString(), before[0].GetString());
    EXPECT_STREQ(Value(SETTINGS_ROW_TALKER).GetString(), "--");
}

TEST_F(SettingsGridTest, RemoveAndCalculateWaitForAPendingAction)
{
    m_dlg->Shared().Settings.SetAction(ACTION_FORMAT);
    Build();
    EXPECT_FALSE(m_dlg->RemoveButton().IsWindowEnabled());
    EXPECT_FALSE(m_dlg->CalculateButton().IsWindowEnabled());
    ClearAction();
    // Filling the values is enough to enable the buttons again; the grid does not need another
    // build.
    m_dlg->FillSettingsValues();
    EXPECT_TRUE(m_dlg->RemoveButton().IsWindowEnabled());
    EXPECT_TRUE(m_dlg->CalculateButton().IsWindowEnabled());
}

} // namespace
