// The main dialog in its least form: the format from the command line, the
// hidden mission buttons, timers 0 and 4, the guarded OK and Cancel, the
// close box, the caption and the window the core shows or hides. The dialog
// runs on a user-interface thread of its own; this thread plays the worker.
#include "driver/ui/HelmLinkDlg.h"

#include "driver/ui/tests/dialog_fixture.h"
#include "platform/mfc/App.h"
#include "platform/ui/tests/ui_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using ui_test::UiThread;

// Tests that run the loop share one ending: TIMER_EXIT must be posted ahead of WM_CLOSE or IDOK,
// because without it these messages leave the dialog open and the loop does not end. The final
// state is read after the loop has ended.
class HelmLinkDlgTest : public dialog_test::DialogTest
{
  protected:
    // Runs an application object with these arguments, so the dialog finds
    // its command line.
    static void StartApp(CWinApp& app, std::vector<std::string> args)
    {
        // The pointers lead into the strings of args, which is taken by value and so outlives the
        // AfxWinMain call. Changing args after this loop could leave them dangling.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        // The array ends with a null pointer, as main's does, but the count leaves it out:
        // "helmlink", "-x" and "NMEA_XTE.cfg" give 3.
        argv.push_back(nullptr);
        AfxWinMain(static_cast<int>(args.size()), argv.data());
        (void)app;
    }

    static CString Caption(CWnd& window)
    {
        CString text;
        window.GetWindowText(text);
        return text;
    }
};

TEST_F(HelmLinkDlgTest, TheFirstFormatWordOfTheFileArgumentDecides)
{
    // A word is found anywhere in the argument, so a path or an extension around it does no harm:
    // "/drivers/ROBNAV_AP9.cfg" gives 3. With two words the order of testing decides, not their
    // place in the text, and 0 stands for no word found.
    const struct {
        const char* file;
        LONG format;
    } cases[] = {
        {"", 0},
        {"settings.cfg", 0},
        {"ROBTRACK", 1},
        {"EURO500", 2},
        {"/drivers/ROBNAV_AP9.cfg", 3},
        {"NMEA_APA", 4},
        {"NMEA_APB", 5},
        {"x_NMEA_XTE_y", 6},
        {"NMEA_TNT", 7},
        {"NMEA_RMB", 8},
        {"NMEA_APB+EURO500", 2},  // "EURO500" is tested first
        {"ROBTRACK_NMEA_RMB", 8}, // "ROBTRACK" is tested last
        {"euro500", 0},           // the words are matched as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHelmLinkDlg::FormatFromCommandLine(c.file), c.format) << c.file;
}

TEST_F(HelmLinkDlgTest, InitTakesTheFormatFromTheCommandLineAndHidesAbortAndResume)
{
    CWinApp app("helmlink");
    StartApp(app, {"helmlink", "-x", "NMEA_XTE.cfg"});
    UiThread<CHelmLinkDlg> ui;
    // Posted before Start, both messages wait in the queue until the loop runs, so the dialog ends
    // right after its initialisation.
    ui.dialog->PostTimer(TIMER_EXIT);
    ui.dialog->PostMessage(WM_CLOSE);
    ui.Start();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    CHelmLinkDlg& dlg = *ui.dialog;
    EXPECT_EQ(dlg.Shared().Settings.GetFormat(), 6);
    EXPECT_FALSE(dlg.Shared().FormatFromOperator);
    for (CButton* hidden : {&dlg.AbortButton(), &dlg.ResumeButton()}) {
        EXPECT_FALSE(hidden->IsWindowEnabled());
        EXPECT_FALSE(hidden->IsWindowVisible());
    }
    for (CButton* shown : {&dlg.RemoveButton(), &dlg.CalculateButton()}) {
        EXPECT_TRUE(shown->IsWindowEnabled());
        EXPECT_TRUE(shown->IsWindowVisible());
    }
    EXPECT_EQ(dlg.AbortButton().GetDlgCtrlID(), 1032u);
    EXPECT_EQ(dlg.ResumeButton().GetParent(), &dlg);
}

TEST_F(HelmLinkDlgTest, WithoutAFormatWordTheOperatorChooses)
{
    CWinApp app("helmlink");
    // The program name alone leaves no file argument, so the format stays 0 and FormatFromOperator
    // is set.
    StartApp(app, {"helmlink"});
    UiThread<CHelmLinkDlg> ui;
    ui.dialog->PostTimer(TIMER_EXIT);
    // Once the exit timer has been handled, OK is no longer held back. The loop's result is the
    // command that ended it: IDOK here, IDCANCEL after WM_CLOSE.
    ui.dialog->PostMessage(WM_COMMAND, IDOK);
    ui.Start();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDOK);
    EXPECT_EQ(ui.dialog->Shared().Settings.GetFormat(), 0);
    EXPECT_TRUE(ui.dialog->Shared().FormatFromOperator);
}

TEST_F(HelmLinkDlgTest, EnterEscapeAndTheCloseBoxLeaveTheDialogOpenUntilTheExitTimer)
{
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    // Capturing begins before the loop does, so the hint written to stderr is caught whenever it
    // comes.
    testing::internal::CaptureStderr();
    ui.Start();
    dlg.PostMessage(WM_COMMAND, IDOK);
    dlg.PostMessage(WM_COMMAND, IDCANCEL);
    dlg.PostMessage(WM_SYSCOMMAND, SC_CLOSE);
    dlg.PostMessage(WM_CLOSE);
    // A call queued behind the messages returns once they were handled.
    dlg.SendMessage(WM_NULL);
    EXPECT_TRUE(dlg.Exists());
    EXPECT_TRUE(dlg.IsModalLoopRunning());
    EXPECT_EQ(dlg.GetExitReceived(), 0);

    // The same WM_CLOSE that was refused above now ends the loop, since the timer stands ahead of
    // it in the queue.
    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(dlg.GetExitReceived(), 1);
    // The close box answered once through the message-box layer.
    const std::string hint =
        "Please use the Controller's Driver Settings to hide this driver from the Windows Taskbar";
    // Searching again from at + 1 proves that the hint appears once, although four closing
    // messages came before the exit timer and one after it.
    const size_t at = err.find(hint);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(hint, at + 1), std::string::npos);
    // The close command did nothing else: the window stayed as it was.
    EXPECT_TRUE(dlg.IsVisible());
}

TEST_F(HelmLinkDlgTest, TimerZeroSetsTheCaptionAndAsksForTheSettings)
{
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    dlg.Shared().SysDef.SetIpv4Address(192, 168, 1, 20);
    dlg.Shared().SysDef.nPort = 4001;
    dlg.Shared().SysDef.SetName("Pilot");
    ui.Start();
    // Timers the least dialog leaves alone.
    for (UINT id : {1u, 2u, 3u, 99u})
        dlg.PostTimer(id);
    dlg.SendMessage(WM_NULL);
    EXPECT_EQ(dlg.Shared().Settings.ActionCode, 0);
    // The queue keeps its order, so the settings timer is finished before the exit and its effects
    // can be read after the loop.
    dlg.PostTimer(TIMER_FIRST_SETTINGS);
    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    EXPECT_STREQ(Caption(dlg).GetString(), "AutoPilot to : 192.168.1.20:4001 - Pilot");
    dlg.Shared().Settings.Lock();
    EXPECT_EQ(dlg.Shared().Settings.ActionCode, ACTION_APPLY_SETTINGS);
    dlg.Shared().Settings.Unlock();
}

TEST_F(HelmLinkDlgTest, TheWorkersSectionSuffixNeedsBothNumbers)
{
    // The suffix needs both numbers above zero: 3 and 7 give "Section 3 / 7", while 0 and 7, 3 and
    // 0, or -1 and -1 leave the plain caption.
    const struct {
        int section;
        int count;
        const char* caption;
    } cases[] = {
        {3, 7, "AutoPilot to : 127.0.0.1:-1 - Autopilot - Section 3 / 7"},
        {1, 1, "AutoPilot to : 127.0.0.1:-1 - Autopilot - Section 1 / 1"},
        {0, 7, "AutoPilot to : 127.0.0.1:-1 - Autopilot"},
        {3, 0, "AutoPilot to : 127.0.0.1:-1 - Autopilot"},
        {-1, -1, "AutoPilot to : 127.0.0.1:-1 - Autopilot"},
    };
    for (const auto& c : cases) {
        UiThread<CHelmLinkDlg> ui;
        CHelmLinkDlg& dlg = *ui.dialog;
        dlg.Shared().SysDef.SetIpv4Address(127, 0, 0, 1);
        dlg.Shared().SysDef.nPort = -1;
        dlg.Shared().SysDef.SetName("Autopilot");
        ui.Start();
        dlg.SetCaptionSection(c.section, c.count); // from this thread, the worker's
        dlg.PostTimer(TIMER_EXIT);
        dlg.PostMessage(WM_CLOSE);
        ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
        EXPECT_STREQ(Caption(dlg).GetString(), c.caption);
    }
}

TEST_F(HelmLinkDlgTest, TheWorkerShowsAndHidesTheDialogUntilItHasGone)
{
    UiThread<CHelmLinkDlg> ui;
    CHelmLinkDlg& dlg = *ui.dialog;
    // The interface pointer is the dialog object itself, so it can still be used after the window
    // has gone, as long as ui lives.
    IDriverWindow* window = dlg.DriverWindow();
    ASSERT_EQ(window, static_cast<IDriverWindow*>(&dlg));
    ui.Start();
    EXPECT_TRUE(window->Exists());
    window->Hide();
    EXPECT_FALSE(window->IsVisible());
    // Minimised while still hidden, so Show(true) has two states to undo: it must make the window
    // visible and restore it.
    dlg.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(window->IsMinimised());
    window->Show(true);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsMinimised());

    dlg.PostTimer(TIMER_EXIT);
    dlg.PostMessage(WM_CLOSE);
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    EXPECT_FALSE(window->Exists());
    window->Hide(); // returns at once, does nothing
    // The visible state is left over from Show above; a Hide that still acted would have made it
    // false.
    EXPECT_TRUE(window->IsVisible());
    dlg.PostTimer(TIMER_FIRST_SETTINGS); // dropped
    // Had the timer been handled, ActionCode would be ACTION_APPLY_SETTINGS, as in the test of
    // timer 0.
    dlg.Shared().Settings.Lock();
    EXPECT_EQ(dlg.Shared().Settings.ActionCode, 0);
    dlg.Shared().Settings.Unlock();
}

} // namespace
