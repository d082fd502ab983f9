// The dialog base (system-menu entries, hover, stored rectangle and
// placement, transparency, caption, size grip), the label's layout and the
// about boxes' lines.
#include "driver/controls/AboutBox.h"
#include "driver/controls/HDialog.h"
#include "driver/controls/HLabel.h"
#include "foundation/HVLRegistry.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Monitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

class TestDialog : public HDialog
{
  public:
    explicit TestDialog(BYTE hover = 0) : HDialog(200u, nullptr, hover)
    {
        ModifyStyle(0, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    }
    int enters = 0;
    int leaves = 0;
    void OnMouseEnter() override { ++enters; }
    void OnMouseLeave() override { ++leaves; }
};

// The registry and the screens of a test: a temporary hive, one screen.
class DialogBaseTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* root = std::getenv("HVL_TEST_TMP");
        m_home = std::filesystem::path(root ? root : std::filesystem::temp_directory_path().string()) /
                 ("dialog_base_" + std::to_string(getpid()));
        std::filesystem::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("HVL_REGISTRY_DIR");
        std::error_code ec;
        std::filesystem::remove_all(m_home, ec);
    }
    static std::vector<UINT> MenuIds(CMenu* menu)
    {
        std::vector<UINT> ids;
        for (int i = 0; i < menu->GetMenuItemCount(); ++i)
            ids.push_back(menu->GetMenuItemID(i));
        return ids;
    }

    std::filesystem::path m_home;
    Hvl::ui::ScopedMonitorLayout m_screen{{RECT{0, 0, 1280, 1024}}};
};

TEST_F(DialogBaseTest, TransparencyGivesAlphaAndARepeatChangesNothing)
{
    struct Case {
        int percent;
        BYTE alpha;
    } cases[] = {{0, 255}, {50, 128}, {100, 1}, {-20, 255}, {250, 1}, {10, 230}};
    TestDialog dlg;
    for (const auto& c : cases) {
        EXPECT_TRUE(dlg.SetTransparency(c.percent));
        EXPECT_EQ(dlg.GetLayeredAlpha(), c.alpha) << c.percent;
        EXPECT_TRUE(dlg.GetExStyle() & WS_EX_LAYERED);
    }
    const int repaints = dlg.GetRepaintCount();
    dlg.SetLayeredWindowAttributes(0, 77, 0); // changed behind its back
    EXPECT_TRUE(dlg.SetTransparency(10));
    EXPECT_EQ(dlg.GetLayeredAlpha(), 77);
    EXPECT_EQ(dlg.GetRepaintCount(), repaints);
}

TEST_F(DialogBaseTest, ExtendedInitialisationAddsItsEntriesAndTheHoverTimer)
{
    TestDialog plain;
    const std::vector<UINT> before = MenuIds(plain.GetSystemMenu(FALSE));
    plain.OnInitDialogEx();
    EXPECT_EQ(MenuIds(plain.GetSystemMenu(FALSE)), before);
    EXPECT_EQ(plain.GetTimerCount(), 0);

    TestDialog hovering(1);
    // 101 and 500 are in the string table; 9 is not and is skipped.
    hovering.OnInitDialogEx(500, 17, TRUE, 9, 18, TRUE, 101, 16, FALSE);
    std::vector<UINT> expected = before;
    expected.insert(expected.end(), {0u, 17u, 16u});
    CMenu* menu = hovering.GetSystemMenu(FALSE);
    EXPECT_EQ(MenuIds(menu), expected);
    CString text;
    menu->GetMenuString(17, text, MF_BYCOMMAND);
    EXPECT_EQ(text, "Advanced Settings...");
    EXPECT_EQ(hovering.GetTimerElapse(HDialog::kHoverTimer), 200u);

    hovering.RemoveCloseFromSystemMenu();
    hovering.RemoveMaximizeAndSizeFromSystemMenu();
    const std::vector<UINT> left = MenuIds(menu);
    for (UINT gone : {SC_CLOSE, SC_MAXIMIZE, SC_SIZE})
        EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
}

TEST_F(DialogBaseTest, HoverHooksRunOnceOnEnteringAndLeaving)
{
    TestDialog dlg(1);
    dlg.MoveWindow(RECT{100, 100, 300, 300});
    SetCursorPos(10, 10);
    dlg.SendMessage(WM_TIMER, 1);
    SetCursorPos(150, 150);
    dlg.SendMessage(WM_TIMER, 1);
    dlg.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(dlg.enters, 1);
    EXPECT_TRUE(dlg.IsHovering());
    SetCursorPos(300, 150); // the right edge is outside
    dlg.SendMessage(WM_TIMER, 1);
    dlg.SendMessage(WM_TIMER, 1);
    EXPECT_EQ(dlg.leaves, 1);
    EXPECT_FALSE(dlg.IsHovering());
    SetCursorPos(0, 0);
}

TEST_F(DialogBaseTest, StoredRectangleNeedsVersion1AndIsKeptOnTheScreen)
{
    {
        TestDialog saver;
        saver.SetRegistrySection(2, 3, "Dialog Base Test");
        saver.MoveWindow(RECT{1500, 1100, 1900, 1600}); // its corner on no screen
        ASSERT_TRUE(saver.SaveDialogRect());
        saver.ShowWindow(SW_MINIMIZE);
        EXPECT_FALSE(saver.SaveDialogRect()); // minimised: nothing saved
    }
    TestDialog dlg;
    dlg.SetRegistrySection(2, 3, "Dialog Base Test");
    ASSERT_TRUE(dlg.RestoreDialogRect());
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 500);
    EXPECT_EQ(r.right, 1280); // moved to end at the screen's edges
    EXPECT_EQ(r.bottom, 1024);

    // Another placement version: the stored values are ignored.
    dlg.GetSettingsStore()->SetValue("Version", static_cast<unsigned long>(2));
    dlg.MoveWindow(RECT{10, 10, 20, 20});
    EXPECT_FALSE(dlg.RestoreDialogRect());
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.left, 10);

    // An empty stored rectangle changes nothing and counts as success.
    dlg.GetSettingsStore()->SetValue("Version", static_cast<unsigned long>(1));
    const int32_t empty[4] = {0, 0, 0, 0};
    dlg.GetSettingsStore()->SetBinary("Dialog Rectangle", reinterpret_cast<const BYTE*>(empty), sizeof empty);
    EXPECT_TRUE(dlg.RestoreDialogRect());
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.left, 10);

    TestDialog storeless;
    EXPECT_FALSE(storeless.RestoreDialogRect());
}

TEST_F(DialogBaseTest, SmallerStoredPlacementIsRefusedUnlessAllowed)
{
    {
        TestDialog saver;
        saver.SetRegistrySection(2, 3, "Placement Test");
        saver.MoveWindow(RECT{50, 50, 450, 550}); // 400 x 500
        ASSERT_TRUE(saver.SaveWindowPlacement());
    }
    TestDialog dlg;
    dlg.SetRegistrySection(2, 3, "Placement Test");
    dlg.MoveWindow(RECT{0, 0, 500, 600});
    EXPECT_FALSE(dlg.RestoreWindowPlacement(FALSE));
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.right, 500);
    EXPECT_TRUE(dlg.RestoreWindowPlacement(TRUE));
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right, 450);
}

TEST_F(DialogBaseTest, SizeGripHitTestMinimiseOnceAndCaption)
{
    TestDialog dlg;
    dlg.MoveWindow(RECT{100, 100, 500, 600});
    RECT grip;
    dlg.GetSizeGripRect(&grip);
    EXPECT_EQ(grip.left, 400 - 16);
    EXPECT_EQ(grip.top, 500 - 16);
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(495, 595)), HTBOTTOMRIGHT);
    EXPECT_EQ(dlg.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(300, 300)), HTCLIENT);
    dlg.SendMessage(WM_PAINT);
    EXPECT_EQ(dlg.GetPaintedSizeGrip().right, 400);

    dlg.MinimizeOnNextSize();
    dlg.MoveWindow(RECT{100, 100, 520, 620});
    EXPECT_TRUE(dlg.IsIconic());
    dlg.ShowWindow(SW_RESTORE);
    dlg.MoveWindow(RECT{100, 100, 540, 640});
    EXPECT_FALSE(dlg.IsIconic()); // once only

    dlg.SetMenu(std::make_unique<CMenu>());
    dlg.ShowCaption(FALSE);
    EXPECT_FALSE(dlg.GetStyle() & WS_CAPTION);
    EXPECT_EQ(dlg.GetMenu(), nullptr);
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 440); // the size stays
    dlg.ShowCaption(TRUE);
    EXPECT_TRUE(dlg.GetStyle() & WS_CAPTION);
}

TEST(HLabelLayout, InsetTextAndTheCentreImageAlignment)
{
    struct Case {
        DWORD style;
        const char* text;
        UINT format;
    } cases[] = {
        {SS_LEFT | SS_CENTERIMAGE, "Settings", DT_LEFT | DT_VCENTER | DT_SINGLELINE},
        {SS_RIGHT | SS_CENTERIMAGE, "Settings", DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {SS_CENTER | SS_CENTERIMAGE, "Settings", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        // Two lines: the kit's own centring.
        {SS_LEFT | SS_CENTERIMAGE, "Line 1\r\nLine 2", DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {SS_RIGHT, "Settings", DT_RIGHT | DT_WORDBREAK},
    };
    for (const auto& c : cases) {
        HLabel label;
        label.CreateEx(WS_VISIBLE | c.style, RECT{0, 0, 200, 16}, nullptr, 1024);
        label.SetText(c.text);
        const CLabel::Paint p = label.GetPaint(RECT{0, 0, 200, 16});
        EXPECT_EQ(p.format, c.format) << c.text << " " << c.style;
        EXPECT_EQ(p.textRect.left, 4);
        EXPECT_EQ(p.textRect.right, 196);
    }
    HLabel label;
    const COLORREF back = label.GetBkColor();
    label.SetCaptionLook();
    EXPECT_EQ(label.GetTextColor(), GetSysColor(COLOR_ACTIVECAPTION));
    EXPECT_EQ(label.GetBkColor(), back);
    label.SetCaptionLook(TRUE);
    EXPECT_EQ(label.GetBkColor(), GetSysColor(COLOR_WINDOW));
    label.SetPresetLook();
    EXPECT_EQ(label.GetFontName(), "Tahoma");
    EXPECT_EQ(label.GetFontSize(), 12);
    EXPECT_TRUE(label.IsBold());
}

// The box is initialised as the modal loop would, without running it.
template <class Box>
struct Opened : Box {
    using Box::Box;
    void Init() { this->OnInitDialog(); }
};

TEST(AboutBoxes, LinesFromTheProgramsVersionBlockWithItsSpecialBuild)
{
    const CString self = GetModuleFullPath();
    ASSERT_FALSE(self.IsEmpty());
    Opened<CAboutBoxDlg> box("HelmLink", self);
    box.Init();
    CString title;
    box.GetWindowText(title);
    EXPECT_EQ(title, "About HelmLink");
    EXPECT_EQ(box.GetLineText(IDC_ABOUT_NAME), "HelmLink");
    const CString version(HVL_PROJECT_VERSION);
    EXPECT_EQ(box.GetLineText(IDC_ABOUT_VERSION), "Version " + version + " (Build " + version + ") (beta)");
    EXPECT_EQ(box.GetLineText(IDC_ABOUT_COPYRIGHT), "Copyright (C) The HelmLink developers");
}

TEST(AboutBoxes, WithoutASpecialBuildTheLineEndsWithTheBuild)
{
    const std::string fixture = std::string(HVL_VERSION_FIXTURES) + "/both.exe";
    Opened<CAboutBoxDlg> box("Tool", fixture.c_str());
    box.Init();
    EXPECT_EQ(box.GetLineText(IDC_ABOUT_VERSION), "Version 7.8 B0 (Build 7.8.9.10 B0)");
    EXPECT_EQ(box.GetLineText(IDC_ABOUT_COPYRIGHT), "");

    // No version block at all: empty versions, no failure.
    Opened<CAboutBoxDlg> bare("Tool", "/nonexistent/file");
    bare.Init();
    EXPECT_EQ(bare.GetLineText(IDC_ABOUT_VERSION), "Version  (Build )");
}

TEST(AboutBoxes, PresetVersionCreditsAndExtraText)
{
    const CString self = GetModuleFullPath();
    Opened<CAboutBoxDlgInfo> info("HelmLink", self, 0, "9.9");
    info.Init();
    const CString version(HVL_PROJECT_VERSION);
    EXPECT_EQ(info.GetLineText(IDC_ABOUT_VERSION), "Version 9.9 (Build " + version + ") (beta)");
    EXPECT_EQ(info.GetLineText(IDC_ABOUT_SUPPORT), ""); // the maker's data: left out
    EXPECT_FALSE(info.OnLinkClicked());

    Opened<CAboutBoxDlgEx> ex("HelmLink", self, ABOUT_CREDIT_1 | ABOUT_CREDIT_3 | ABOUT_EXTRA_TEXT, "Thanks");
    ex.Init();
    EXPECT_EQ(ex.GetLineText(IDC_ABOUT_CREDITS),
              "Copyright (C) The HelmLink developers\r\n\r\n"
              "Boost C++ Libraries\r\nDistributed under the Boost Software License, Version 1.0\r\n"
              "Expat XML parser\r\n"
              "Copyright (c) Thai Open Source Software Center Ltd and Clark Cooper; MIT license\r\n"
              "Thanks\r\n");
    Opened<CAboutBoxDlgEx> plain("HelmLink", self, 0, "Not shown");
    plain.Init();
    EXPECT_EQ(plain.GetLineText(IDC_ABOUT_CREDITS), "Copyright (C) The HelmLink developers\r\n\r\n");
}

} // namespace
