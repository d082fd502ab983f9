// The full main dialog: its template in pixels, the timers with their
// effects, the system menu, the size limit, the layout after a resize, the
// size grip, and destroying the window, which saves the settings and closes
// the logs.
#include "driver/ui/HelmLinkDlg.h"
#include "driver/controls/AboutBox.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "foundation/HVLRegistry.h"
#include "platform/imports/ResourceStrings.h"
#include "platform/mfc/App.h"
#include "platform/ui/tests/ui_thread.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace
{

using ui_test::UiThread;

std::string ReadFile(const CString& path)
{
    std::ifstream in(path.GetString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RECT Rect(CWnd& w)
{
    RECT r{};
    w.GetWindowRect(&r);
    return r;
}

class HelmLinkDlgWindowTest : public dialog_test::DialogTest
{
  protected:
    CWinApp m_app{"helmlink"};
};

TEST_F(HelmLinkDlgWindowTest, TimerZeroLoadsLogsBuildsAndAppliesInOrder)
{
    MakeProject(m_home / "project");
    {
        CHVLRegistry key("helmlink", "Window Pilot", 2, 3, HKEY_CURRENT_USER, false);
        key.SetValue("Format", 4);
        key.SetValue("7_NodeId", 6);
    }
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    dlg.Shared().SysDef.SetName("Window Pilot");
    dlg.Shared().SysDef.nPort = 4001;
    sNodeDef node;
    node.nId = 6;
    node.nType = 4;
    node.SetName("CRP");
    dlg.Shared().Nodes.AddTail(new sNodeDef(node));
    ui.Start();
    dlg.PostTimer(TIMER_FIRST_SETTINGS);
    dlg.SendMessage(WM_NULL);
    {
        CSingleLock lock(&dlg.Shared().Settings, TRUE);
        EXPECT_EQ(dlg.Shared().Settings.ActionCode, ACTION_APPLY_SETTINGS);
        EXPECT_EQ(dlg.Shared().Settings.Format, 4);
    }
    EXPECT_EQ(dlg.Shared().NodeId, 6);
    EXPECT_TRUE(dlg.NavigationLog().IsOpen()); // "Enable NMEA Logging" is on by default
    ASSERT_TRUE(dlg.SettingsLog().IsOpen());
    EXPECT_EQ(dlg.SettingsGrid().GetRowCount(), kSettingsRowCount);
    EXPECT_EQ(dlg.ResultsGrid().GetRowCount(), kResultRowCount);
    EXPECT_STREQ(dlg.SettingsGrid().GetItemText(SETTINGS_ROW_NODE, 1).GetString(), "CRP");
    const CString settingsLog = dlg.SettingsLog().GetPath();
    std::string log = ReadFile(settingsLog);
    EXPECT_EQ(log.rfind("--- Settings at ", 0), 0u);
    EXPECT_NE(log.find("\tFormat:\tNMEA APA - Autopilot Sentence \"A\"\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\tNode:\tCRP\r\n"), std::string::npos);

    // Timer 1 refills the results and appends the cycle's sentences.
    {
        CSingleLock lock(&dlg.Shared().Results, TRUE);
        dlg.Shared().Results.Result.nId = 6;
        dlg.Shared().Results.ExtraSentences = "$GPGGA,1*00\r\n";
        dlg.Shared().Results.Message = "$GPAPA,2*00\r\n";
    }
    const CString navigation = dlg.NavigationLog().GetPath();
    dlg.PostTimer(TIMER_CYCLE_DONE);
    // Timers 2 and 3: the settings log gets the survey-area row (never shown)
    // and the turning row (shown only for the coverage start).
    dlg.PostTimer(TIMER_SURVEY_AREAS);
    dlg.PostTimer(TIMER_TURNING_TRACK);
    dlg.SendMessage(WM_NULL);
    EXPECT_STREQ(dlg.ResultsGrid().GetItemText(RESULT_ROW_NODE, 1).GetString(), "CRP");
    EXPECT_STREQ(dlg.ResultsGrid().GetItemText(RESULT_ROW_OUTPUT, 1).GetString(), "$GPAPA,2*00<CR><LF>");
    EXPECT_EQ(ReadFile(navigation), "$GPGGA,1*00\r\n$GPAPA,2*00\r\n");
    log = ReadFile(settingsLog);
    size_t blocks = 0;
    for (size_t at = log.find("--- Settings at "); at != std::string::npos; at = log.find("--- Settings at ", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 3u);
    // The last two blocks hold no rows: a header and the bearing line each.
    const size_t second = log.find("--- Settings at ", 1);
    EXPECT_EQ(log.find("\tNode:", second), std::string::npos);

    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    // Destroyed: the logs are closed and the settings saved.
    EXPECT_FALSE(dlg.NavigationLog().IsOpen());
    EXPECT_FALSE(dlg.SettingsLog().IsOpen());
    CHVLRegistry key("helmlink", "Window Pilot", 2, 3, HKEY_CURRENT_USER, false);
    int showSetup = -1;
    EXPECT_TRUE(key.GetValue("0_ShowSetup", &showSetup));
    EXPECT_EQ(showSetup, 1);
}

TEST_F(HelmLinkDlgWindowTest, ADialogEndedBeforeItsSettingsKeepsTheStoredOnes)
{
    {
        CHVLRegistry key("helmlink", "", 2, 3, HKEY_CURRENT_USER, false);
        key.SetValue("7_NodeId", 9);
    }
    {
        UiThread<CHelmLinkDlg> ui;
        ui.Start();
        ui.dialog->PostTimer(TIMER_EXIT);
        ui.dialog->PostMessage(WM_CLOSE);
        ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    }
    CHVLRegistry key("helmlink", "", 2, 3, HKEY_CURRENT_USER, false);
    int node = 0;
    EXPECT_TRUE(key.GetValue("7_NodeId", &node));
    EXPECT_EQ(node, 9);
    EXPECT_FALSE(key.GetValue("0_ShowSetup", &node));
}

TEST_F(HelmLinkDlgWindowTest, SystemMenuSizeLimitLayoutAndSizeGrip)
{
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    ui.Start();
    dlg.SendMessage(WM_NULL);

    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(menu->GetMenuState(SC_MAXIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 3);
    EXPECT_EQ(menu->GetMenuItemID(n - 3), IDM_ADVANCED_SETTINGS);
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u);
    EXPECT_EQ(menu->GetMenuItemID(n - 1), IDM_ABOUTBOX);
    CString text;
    menu->GetMenuString(IDM_ADVANCED_SETTINGS, text, MF_BYCOMMAND);
    EXPECT_STREQ(text.GetString(), "Advanced Settings...");

    // The template in pixels; Help hidden.
    EXPECT_FALSE(dlg.GetDlgItem(IDC_BUTTON_HELP)->IsWindowVisible());
    const RECT grid = Rect(dlg.SettingsGrid());
    RECT expected{6, 16, 218, 100};
    dlg.MapDialogRect(&expected);
    EXPECT_EQ(grid.left, expected.left);
    EXPECT_EQ(grid.right, expected.right);

    // The size limit: dragging the left edge moves it back, the bottom edge
    // moves down.
    const struct {
        UINT side;
        RECT in, out;
    } sizing[] = {
        {WMSZ_LEFT, {100, 100, 300, 700}, {-100, 100, 300, 700}},
        {WMSZ_RIGHT, {100, 100, 300, 700}, {100, 100, 500, 700}},
        {WMSZ_TOPLEFT, {100, 100, 300, 300}, {-100, -200, 300, 300}},
        {WMSZ_BOTTOMRIGHT, {100, 100, 300, 300}, {100, 100, 500, 600}},
        {WMSZ_BOTTOM, {0, 0, 800, 900}, {0, 0, 800, 900}},
    };
    for (const auto& c : sizing) {
        RECT r = c.in;
        dlg.SendMessage(WM_SIZING, c.side, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(r.left, c.out.left) << c.side;
        EXPECT_EQ(r.top, c.out.top) << c.side;
        EXPECT_EQ(r.right, c.out.right) << c.side;
        EXPECT_EQ(r.bottom, c.out.bottom) << c.side;
    }

    // After a resize the grids stretch, the buttons keep their corners.
    RECT client{};
    dlg.GetClientRect(&client);
    const RECT remove = Rect(dlg.RemoveButton());
    const RECT abort = Rect(dlg.AbortButton());
    const RECT results = Rect(dlg.ResultsGrid());
    RECT window{};
    dlg.GetWindowRect(&window);
    dlg.MoveWindow(RECT{window.left, window.top, window.left + client.right + 100, window.top + client.bottom + 50});
    const RECT grid2 = Rect(dlg.SettingsGrid());
    EXPECT_EQ(grid2.left, grid.left);
    EXPECT_EQ(grid2.top, grid.top);
    EXPECT_EQ(grid2.right, grid.right + 100);
    EXPECT_EQ(grid2.bottom, grid.bottom + 50);
    const RECT results2 = Rect(dlg.ResultsGrid());
    EXPECT_EQ(results2.bottom - results2.top, results.bottom - results.top);
    EXPECT_EQ(results2.top, results.top + 50);
    EXPECT_EQ(results2.right, results.right + 100);
    const RECT remove2 = Rect(dlg.RemoveButton());
    EXPECT_EQ(remove2.left, remove.left);
    EXPECT_EQ(remove2.top, remove.top + 50);
    const RECT abort2 = Rect(dlg.AbortButton());
    EXPECT_EQ(abort2.left, abort.left + 100);
    EXPECT_EQ(abort2.top, abort.top + 50);

    // The size grip: painted and hit in the bottom-right square.
    dlg.SendMessage(WM_PAINT);
    ASSERT_TRUE(dlg.LastPaint().hasSizeGrip);
    RECT now{};
    dlg.GetClientRect(&now);
    EXPECT_EQ(dlg.LastPaint().sizeGrip.right, now.right);
    EXPECT_EQ(dlg.LastPaint().sizeGrip.bottom, now.bottom);
    POINT corner{now.right - 2, now.bottom - 2};
    dlg.ClientToScreen(&corner);
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(corner.x, corner.y)), HTBOTTOMRIGHT);
    POINT middle{now.right / 2, now.bottom / 2};
    dlg.ClientToScreen(&middle);
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)), HTCLIENT);
    EXPECT_EQ(reinterpret_cast<HICON>(dlg.SendMessage(WM_QUERYDRAGICON)), dlg.GetDialogIcon());
    // Mouse moves reach the tooltip control, which has no tools.
    ASSERT_NE(dlg.ToolTip(), nullptr);
    EXPECT_EQ(dlg.ToolTip()->GetToolCount(), 0);
    EXPECT_STREQ(dlg.ToolTip()->GetTitle().GetString(), "Action Button");

    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
}

TEST_F(HelmLinkDlgWindowTest, WithoutTheAboutTextTheSystemMenuKeepsItsStandardEntries)
{
    HRS_OverrideString(IDS_ABOUTBOX, "");
    struct Restore {
        ~Restore() { HRS_ResetStrings(); }
    } restore;
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    ui.Start();
    dlg.SendMessage(WM_NULL);

    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // Close stays (the window has no maximize box to keep); neither the about entry, nor the advanced
    // settings, nor a separator of their own is added: the menu ends with
    // the standard separator and close.
    EXPECT_NE(menu->GetMenuState(SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(menu->GetMenuState(IDM_ABOUTBOX, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(menu->GetMenuState(IDM_ADVANCED_SETTINGS, MF_BYCOMMAND), static_cast<UINT>(-1));
    const int n = menu->GetMenuItemCount();
    ASSERT_GE(n, 2);
    EXPECT_EQ(menu->GetMenuItemID(n - 1), static_cast<UINT>(SC_CLOSE));
    EXPECT_EQ(menu->GetMenuItemID(n - 2), 0u);
    int separators = 0;
    for (int i = 0; i < n; ++i)
        separators += menu->GetMenuItemID(i) == 0u ? 1 : 0;
    EXPECT_EQ(separators, 1);

    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
}

TEST_F(HelmLinkDlgWindowTest, SystemCommandSixteenOpensTheModalAboutBox)
{
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    ui.Start();
    dlg.SendMessage(WM_NULL);

    struct Answered {
        int boxes = 0;
        CString title, name, version;
    } seen;
    const HvlModalDialogHook before = HvlSetModalDialogHook([&seen](CDialog& box) {
        auto* about = dynamic_cast<CAboutBoxDlg*>(&box);
        if (!about)
            return;
        ++seen.boxes;
        about->GetWindowText(seen.title);
        seen.name = about->GetLineText(IDC_ABOUT_NAME);
        seen.version = about->GetLineText(IDC_ABOUT_VERSION);
        about->EndDialog(IDOK);
    });
    // Any command whose value without its low four bits is 16 opens it.
    dlg.PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX);
    dlg.PostMessage(WM_SYSCOMMAND, IDM_ABOUTBOX | 0x5u);
    dlg.SendMessage(WM_NULL); // behind both: each box was answered and gone
    HvlSetModalDialogHook(before);

    EXPECT_EQ(seen.boxes, 2);
    EXPECT_STREQ(seen.title.GetString(), "About helmlink");
    EXPECT_STREQ(seen.name.GetString(), "helmlink");
    // The test program's version block has no special build.
    const CString version(HVL_PROJECT_VERSION);
    EXPECT_EQ(seen.version, "Version " + version + " (Build " + version + ")");
    EXPECT_TRUE(dlg.Exists());

    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
}

} // namespace
