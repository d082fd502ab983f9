// The dialog's window model: templates in dialog units, data exchange, the
// system menu, size and sizing messages, the system colour change, destroy,
// placement, transparency, timers as data, the pre-translation of queued
// messages, the system colour table, labels and the tool-tip control.
#include "platform/ui/AfxControls.h"
#include "platform/ui/Label.h"
#include "platform/ui/SysColors.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/ToolTipCtrl.h"
#include "platform/ui/tests/ui_thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Notes the colour changes that reach it.
class NotedButton : public CButton
{
  public:
    int colorChanges = 0;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_SYSCOLORCHANGE)
            ++colorChanges;
        return CButton::WindowProc(message, wParam, lParam);
    }
};

class TemplateDialog : public CDialog
{
  public:
    TemplateDialog()
    {
        CDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
        t.exStyle = WS_EX_APPWINDOW;
        t.caption = "Template caption";
        t.size = SIZE{225, 284};
        t.items.push_back({1024, "Static", "Settings", RECT{6, 6, 218, 14}, WS_VISIBLE | SS_LEFT, 0});
        t.items.push_back({1030, "Button", "&Remove...", RECT{6, 265, 56, 279}, WS_VISIBLE | WS_TABSTOP, 0});
        SetDialogTemplate(t);
    }

    std::vector<std::string> events;
    CStatic label;
    NotedButton remove;
    CButton unlisted;
    RECT sizingRect{};
    bool swallowTimers = false;

    void InitForTest() { OnInitDialog(); }

  protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        events.push_back(pDX->m_bSaveAndValidate ? "save" : "load");
        DDX_Control(pDX, 1024, label);
        DDX_Control(pDX, 1030, remove);
        DDX_Control(pDX, 1099, unlisted);
    }
    void OnSize(UINT nType, int cx, int cy) override
    {
        events.push_back("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    void OnSizing(UINT fwSide, LPRECT pRect) override
    {
        events.push_back("sizing " + std::to_string(fwSide));
        pRect->right = pRect->left + 400; // a limit the handler applies
    }
    void OnDestroy() override { events.push_back("destroy"); }
    void OnTimer(UINT_PTR id) override { events.push_back("timer " + std::to_string(id)); }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_MOUSEMOVE)
            events.push_back("pre mouse");
        return swallowTimers && pMsg->message == WM_TIMER;
    }
};

class DialogModelTest : public ::testing::Test
{
  protected:
    // 7 by 13 pixels a character: base units 7 and 13.
    Hvl::ui::FixedTextMetrics metrics{7, 13};
    Hvl::ui::ScopedTextMetrics useMetrics{metrics};
};

TEST_F(DialogModelTest, DialogUnitsBecomePixelsByTheFontsBaseUnits)
{
    const SIZE base = GetDialogBaseUnits("MS Sans Serif", 8);
    EXPECT_EQ(base.cx, 7);
    EXPECT_EQ(base.cy, 13);
    struct Case {
        RECT dlu;
        RECT px;
    } cases[] = {
        {{0, 0, 4, 8}, {0, 0, 7, 13}},
        {{6, 16, 218, 100}, {11, 26, 382, 163}}, // 10.5 -> 11, 162.5 -> 163
        {{-2, -4, 0, 0}, {-4, -7, 0, 0}},        // halves away from zero
    };
    for (const auto& c : cases) {
        const RECT r = DialogUnitsToPixels(c.dlu, base);
        EXPECT_EQ(r.left, c.px.left);
        EXPECT_EQ(r.top, c.px.top);
        EXPECT_EQ(r.right, c.px.right);
        EXPECT_EQ(r.bottom, c.px.bottom);
    }
}

TEST_F(DialogModelTest, InitialisationTakesTheTemplateAndBindsTheControls)
{
    TemplateDialog dlg;
    dlg.InitForTest();
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 394); // 225 x 7 / 4 = 393.75
    EXPECT_EQ(r.bottom - r.top, 462); // 284 x 13 / 8 = 461.5
    EXPECT_TRUE(dlg.GetStyle() & WS_THICKFRAME);
    EXPECT_TRUE(dlg.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(dlg.GetExStyle(), WS_EX_APPWINDOW);
    CString caption;
    dlg.GetWindowText(caption);
    EXPECT_EQ(caption, "Template caption");
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"size 0 394x462", "load"}));

    CString text;
    dlg.remove.GetWindowText(text);
    EXPECT_EQ(text, "&Remove...");
    dlg.remove.GetWindowRect(&r);
    EXPECT_EQ(r.left, 11);
    EXPECT_EQ(r.top, 431);
    EXPECT_EQ(r.right, 98);
    EXPECT_EQ(r.bottom, 453);
    EXPECT_EQ(dlg.remove.GetParent(), &dlg);
    EXPECT_TRUE(dlg.remove.GetStyle() & WS_CHILD);
    EXPECT_EQ(dlg.GetDlgItem(1030), &dlg.remove);
    EXPECT_EQ(dlg.GetDlgItem(1099), &dlg.unlisted); // no template entry: still bound
    EXPECT_EQ(dlg.GetDlgItem(5), nullptr);

    // A second exchange binds nothing anew.
    dlg.UpdateData(TRUE);
    dlg.remove.GetWindowText(text);
    EXPECT_EQ(text, "&Remove...");
}

TEST_F(DialogModelTest, SystemMenuFollowsTheStyleAndCanBeChanged)
{
    TemplateDialog dlg;
    dlg.InitForTest();
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        ids.push_back(menu->GetMenuItemID(i));
    // No maximise box in the style: no maximise entry.
    EXPECT_EQ(ids, (std::vector<UINT>{SC_RESTORE, SC_MOVE, SC_SIZE, SC_MINIMIZE, 0, SC_CLOSE}));

    EXPECT_TRUE(menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND));
    EXPECT_FALSE(menu->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND));
    menu->AppendMenu(MF_STRING, 17, "Advanced Settings...");
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 16, "About...");
    EXPECT_EQ(dlg.GetSystemMenu(FALSE), menu); // the same menu
    EXPECT_EQ(menu->GetMenuItemCount(), 8);
    EXPECT_EQ(menu->GetMenuItemID(6), 0u);
    CString text;
    EXPECT_EQ(menu->GetMenuString(16, text, MF_BYCOMMAND), 8);
    EXPECT_EQ(text, "About...");
    EXPECT_EQ(menu->GetMenuItemID(99), static_cast<UINT>(-1));

    EXPECT_EQ(dlg.GetSystemMenu(TRUE), nullptr); // reverted
    EXPECT_EQ(dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), 6);
}

TEST_F(DialogModelTest, SizeSizingColourChangeAndHitTestReachTheirHandlers)
{
    TemplateDialog dlg;
    dlg.InitForTest();
    dlg.events.clear();
    dlg.MoveWindow(RECT{100, 100, 600, 700});
    dlg.MoveWindow(RECT{120, 100, 620, 700}); // moved only: no size message
    RECT drag{0, 0, 300, 300};
    EXPECT_EQ(dlg.SendMessage(WM_SIZING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&drag)), TRUE);
    EXPECT_EQ(drag.right, 400);
    EXPECT_EQ(dlg.events, (std::vector<std::string>{"size 0 500x600", "sizing 1"}));

    dlg.SendMessage(WM_SYSCOLORCHANGE);
    EXPECT_EQ(dlg.remove.colorChanges, 1);

    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(130, 110)), HTCLIENT);
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTNOWHERE);

    POINT p{5, 5};
    dlg.remove.ClientToScreen(&p);
    EXPECT_EQ(p.x, 120 + 11 + 5);
    EXPECT_EQ(p.y, 100 + 431 + 5);
    dlg.remove.ScreenToClient(&p);
    EXPECT_EQ(p.x, 5);
}

TEST_F(DialogModelTest, PlacementTransparencyAndTimersAreModelData)
{
    TemplateDialog dlg;
    dlg.MoveWindow(RECT{10, 20, 410, 520});
    WINDOWPLACEMENT wp{};
    ASSERT_TRUE(dlg.GetWindowPlacement(&wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(wp.rcNormalPosition.right, 410);
    wp.rcNormalPosition = RECT{50, 60, 550, 660};
    ASSERT_TRUE(dlg.SetWindowPlacement(&wp));
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.bottom, 660);
    wp.length = 0;
    EXPECT_FALSE(dlg.SetWindowPlacement(&wp));
    dlg.ShowWindow(SW_SHOWMAXIMIZED);
    dlg.GetWindowPlacement(&wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));

    EXPECT_FALSE(dlg.SetLayeredWindowAttributes(0, 128, 0)); // not layered yet
    dlg.ModifyStyleEx(0, WS_EX_LAYERED);
    EXPECT_TRUE(dlg.SetLayeredWindowAttributes(0, 128, 0));
    EXPECT_EQ(dlg.GetLayeredAlpha(), 128);

    EXPECT_EQ(dlg.SetTimer(1, 200), 1u);
    EXPECT_EQ(dlg.GetTimerElapse(1), 200u);
    EXPECT_EQ(dlg.SetTimer(0, 200), 0u);
    EXPECT_TRUE(dlg.KillTimer(1));
    EXPECT_FALSE(dlg.KillTimer(1));
    EXPECT_EQ(dlg.GetTimerCount(), 0);
}

TEST_F(DialogModelTest, QueuedMessagesArePreTranslatedAndDestroyComesOnce)
{
    ui_test::UiThread<TemplateDialog> ui;
    ui.dialog->swallowTimers = true;
    ui.dialog->PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(3, 4));
    ui.dialog->PostMessage(WM_TIMER, 7); // taken before handling
    ui.dialog->PostMessage(WM_CLOSE);
    ui.Start();
    ASSERT_EQ(ui.WaitForLoopEnd(), IDCANCEL);
    const std::vector<std::string>& e = ui.dialog->events;
    EXPECT_EQ(std::count(e.begin(), e.end(), "pre mouse"), 1);
    EXPECT_EQ(std::count(e.begin(), e.end(), "timer 7"), 0);
    EXPECT_EQ(std::count(e.begin(), e.end(), "destroy"), 1);
    EXPECT_EQ(e.back(), "destroy");
}

TEST(SystemColors, ClassicDefaultsChangesAndRefusals)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
    EXPECT_EQ(GetSysColor(99), 0u);
    const int which[] = {COLOR_HIGHLIGHT, 77};
    const COLORREF values[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
    EXPECT_FALSE(SetSysColors(2, which, values)); // 77 is outside: nothing changes
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    EXPECT_TRUE(SetSysColors(1, which, values));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(1, 2, 3));
    Hvl::ui::ResetSysColors();
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    EXPECT_EQ(Hvl::ui::ClassicSystemMetric(SM_CXHSCROLL), 16);
    EXPECT_EQ(Hvl::ui::ClassicSystemMetric(SM_CXVSCROLL), 16);
    EXPECT_EQ(Hvl::ui::ClassicSystemMetric(1000), 0);
}

TEST(LabelModel, LooksAndLayoutAreData)
{
    CLabel label;
    label.CreateEx(WS_VISIBLE | SS_RIGHT, RECT{0, 0, 100, 16}, nullptr, 1024);
    label.SetText("Results").SetTextColor(RGB(10, 36, 106)).SetFontBold(TRUE);
    CString text;
    label.GetWindowText(text);
    EXPECT_EQ(text, "Results");
    const CLabel::Paint p = label.GetPaint(RECT{0, 0, 100, 16});
    EXPECT_EQ(p.textColor, RGB(10, 36, 106));
    EXPECT_EQ(p.fontWeight, FW_BOLD);
    EXPECT_EQ(p.format & (DT_LEFT | DT_CENTER | DT_RIGHT), DT_RIGHT);
    EXPECT_EQ(p.textRect.right, 100);
    label.ModifyStyle(0, SS_CENTERIMAGE);
    EXPECT_EQ(label.GetPaint(RECT{0, 0, 100, 16}).format, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

TEST(ToolTipModel, ToolsTitleActivationAndRelayedMessages)
{
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(nullptr));
    EXPECT_FALSE(tip.Create(nullptr));
    EXPECT_FALSE(tip.IsActive());
    tip.Activate(TRUE);
    tip.SetTitle(TTI_INFO, "Action Button");
    EXPECT_TRUE(tip.IsActive());
    EXPECT_EQ(tip.GetTitle(), "Action Button");
    EXPECT_EQ(tip.GetToolCount(), 0);
    MSG msg{nullptr, WM_MOUSEMOVE, 0, 0, 0, POINT{}};
    tip.RelayEvent(&msg);
    tip.RelayEvent(nullptr);
    EXPECT_EQ(tip.GetRelayedCount(), 1);
    EXPECT_FALSE(tip.AddTool(nullptr, "x"));
}

} // namespace
