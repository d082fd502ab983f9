// The main dialog's window: its template, the layout that follows the
// window's size, the size limit, the size grip and the icon as painting
// data, the system menu and the tooltip control.
#include "driver/ui/HelmLinkDlg.h"

#include "driver/controls/AboutBox.h"
#include "driver/controls/GridSetup.h"
#include "platform/imports/ResourceStrings.h"
#include "platform/mfc/App.h"
#include "platform/ui/Resources.h"
#include "platform/ui/SysColors.h"

namespace
{

// OnSizing applies these limits to the whole window rectangle, frame and caption included, not to
// the client area.
constexpr LONG kMinWidth = 400;
constexpr LONG kMinHeight = 500;
constexpr int kIconResource = 128;
constexpr int kBitmapResource = 131;

CDialogTemplate MakeHelmLinkTemplate()
{
    CDialogTemplate t;
    t.fontName = "MS Sans Serif";
    t.pointSize = 8;
    t.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
    t.exStyle = WS_EX_APPWINDOW;
    t.caption = "HelmLink";
    t.size = SIZE{225, 284};
    const DWORD label = WS_CHILD | WS_VISIBLE | SS_LEFT;
    const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // Takes a position and a size but stores edges: the Remove button at 6, 265 with size 50 by 14
    // becomes the rectangle 6, 265, 56, 279.
    auto item = [&](UINT id, const char* cls, const char* text, LONG x, LONG y, LONG w, LONG h, DWORD style,
                    DWORD exStyle = 0) {
        t.items.push_back({id, cls, text, RECT{x, y, x + w, y + h}, style, exStyle});
    };
    item(IDC_LABEL_SETTINGS, "Static", "Settings", 6, 6, 212, 8, label);
    item(IDC_GRID_SETTINGS, "MFCGridCtrl", "", 6, 16, 212, 84, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE);
    item(IDC_LABEL_RESULTS, "Static", "Results", 6, 102, 212, 8, label);
    item(IDC_GRID_RESULTS, "MFCGridCtrl", "", 6, 114, 212, 132, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    item(IDC_LABEL_ACTIONS, "Static", "Turning Track Action Buttons", 6, 252, 212, 8, label);
    item(IDC_BUTTON_REMOVE, "Button", "&Remove...", 6, 265, 50, 14, button);
    item(IDC_BUTTON_CALCULATE, "Button", "&Calculate...", 60, 265, 50, 14, button);
    item(IDC_BUTTON_ABORT, "Button", "&Abort...", 114, 265, 50, 14, button);
    item(IDC_BUTTON_RESUME, "Button", "R&esume...", 168, 265, 50, 14, button);
    // This button and the bitmap below lack WS_VISIBLE and so start hidden. They still need their
    // place here, because DoDataExchange binds them and Layout moves them.
    item(IDC_BUTTON_HELP, "Button", "&Help", 42, 192, 42, 14, WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON);
    item(IDC_BITMAP, "Static", "", 90, 193, 23, 15, WS_CHILD | SS_BITMAP, WS_EX_TRANSPARENT);
    return t;
}

} // namespace

// The template is built on the first call and then kept until the program ends, so the returned
// reference stays valid.
const CDialogTemplate& CHelmLinkDlg::Template()
{
    static const CDialogTemplate t = MakeHelmLinkTemplate();
    return t;
}

// Binds the control members to their windows by id, so each id used here must also have an item in
// MakeHelmLinkTemplate.
void CHelmLinkDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LABEL_SETTINGS, m_labelSettings);
    DDX_Control(pDX, IDC_LABEL_ACTIONS, m_labelActions);
    DDX_Control(pDX, IDC_BUTTON_REMOVE, m_btnRemove);
    DDX_Control(pDX, IDC_BUTTON_CALCULATE, m_btnCalculate);
    DDX_Control(pDX, IDC_BUTTON_ABORT, m_btnAbort);
    DDX_Control(pDX, IDC_BUTTON_RESUME, m_btnResume);
    DDX_Control(pDX, IDC_LABEL_RESULTS, m_labelResults);
    DDX_Control(pDX, IDC_BITMAP, m_bitmap);
    DDX_Control(pDX, IDC_GRID_SETTINGS, m_settingsGrid);
    DDX_Control(pDX, IDC_GRID_RESULTS, m_resultsGrid);
    DDX_Control(pDX, IDC_BUTTON_HELP, m_btnHelp);
}

// Without a system menu or an about text the menu stays as it was, with none of the changes below.
void CHelmLinkDlg::SetUpSystemMenu()
{
    const CString about = HRS_GetString(IDS_ABOUTBOX);
    CMenu* menu = GetSystemMenu(FALSE);
    if (!menu || about.IsEmpty())
        return;
    // Entries are removed by command id, because positions would shift after the first deletion.
    menu->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND);
    menu->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
    menu->AppendMenu(MF_STRING, IDM_ADVANCED_SETTINGS, HRS_GetString(IDS_ADVANCED_SETTINGS));
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
}

void CHelmLinkDlg::SetUpControls()
{
    m_btnHelp.ShowWindow(SW_HIDE);
    // The first call records the distances from the template's placement, so it must run before
    // anything moves a control. The second places the controls from that record.
    Layout(true);
    Layout(false);
    if (!m_commandLineTaken)
        TakeCommandLine(CommandLineFile());
    SetUpSystemMenu();
    // The icon is a resource id here; the display backend loads it.
    m_hIcon = reinterpret_cast<HICON>(const_cast<char*>(MAKEINTRESOURCE(kIconResource)));
    SetIcon(m_hIcon, FALSE);
    m_bitmap.SetBitmap(reinterpret_cast<HBITMAP>(const_cast<char*>(MAKEINTRESOURCE(kBitmapResource))));
    for (HLabel* label : {&m_labelSettings, &m_labelActions, &m_labelResults}) {
        label->SetCaptionLook();
        label->SetFontBold(TRUE);
    }
    // Abort and Resume start both disabled and hidden, although the template creates them visible.
    m_btnAbort.EnableWindow(FALSE);
    m_btnAbort.ShowWindow(SW_HIDE);
    m_btnResume.EnableWindow(FALSE);
    m_btnResume.ShowWindow(SW_HIDE);
    m_toolTip = std::make_unique<CToolTipCtrl>();
    m_toolTip->Create(this);
    m_toolTip->Activate(TRUE);
    // The title uses m_hIcon, so the icon has to be assigned before this line.
    m_toolTip->SetTitle(reinterpret_cast<UINT_PTR>(m_hIcon), "Action Button");
    UpdateData(FALSE);
}

// Recording: each control's distances to the client edges. Placing: each
// control keeps the distances its kind keeps (see eAnchor).
void CHelmLinkDlg::Layout(bool record)
{
    struct Entry {
        CWnd* window;
        eAnchor anchor;
    };
    // This table is read only while recording; placing works from m_layout. A new control must be
    // entered here or it will stay put when the window is resized.
    const Entry entries[] = {
        {&m_labelSettings, eAnchor::TopStretchWidth},  {&m_settingsGrid, eAnchor::StretchBoth},
        {&m_labelResults, eAnchor::BottomStretchWidth}, {&m_resultsGrid, eAnchor::BottomStretchWidth},
        {&m_labelActions, eAnchor::BottomLeft},         {&m_btnRemove, eAnchor::BottomLeft},
        {&m_btnCalculate, eAnchor::BottomLeft},         {&m_btnHelp, eAnchor::BottomLeft},
        {&m_btnAbort, eAnchor::BottomRight},            {&m_btnResume, eAnchor::BottomRight},
        {&m_bitmap, eAnchor::BottomRight},
    };
    RECT client{};
    GetClientRect(&client);
    const LONG cw = client.right;
    const LONG ch = client.bottom;
    if (record) {
        m_layout.clear();
        for (const Entry& e : entries) {
            RECT r{};
            e.window->GetWindowRect(&r);
            // The right and bottom values are distances to the client edge, not coordinates. A
            // control from 300 to 380 in a client 400 wide is kept as right 20, width 80; at a
            // client width of 500, BottomRight puts it at 400 to 480.
            m_layout.push_back({e.window, e.anchor, r.left, r.top, cw - r.right, ch - r.bottom, r.right - r.left,
                                r.bottom - r.top});
        }
        return;
    }
    for (const sLayoutEntry& e : m_layout) {
        RECT r{};
        switch (e.anchor) {
        case eAnchor::TopStretchWidth: r = {e.left, e.top, cw - e.right, e.top + e.height}; break;
        // Only the settings grid has this anchor, so it takes up all extra height. When the client
        // grows by 100, the grid grows by 100 and the controls below it move down by 100.
        case eAnchor::StretchBoth: r = {e.left, e.top, cw - e.right, ch - e.bottom}; break;
        case eAnchor::BottomStretchWidth: r = {e.left, ch - e.bottom - e.height, cw - e.right, ch - e.bottom}; break;
        case eAnchor::BottomLeft: r = {e.left, ch - e.bottom - e.height, e.left + e.width, ch - e.bottom}; break;
        case eAnchor::BottomRight:
            r = {cw - e.right - e.width, ch - e.bottom - e.height, cw - e.right, ch - e.bottom};
            break;
        }
        // The controls move without repainting; the single Invalidate after the loop covers them
        // all.
        e.window->MoveWindow(r, FALSE);
    }
    Invalidate();
}

void CHelmLinkDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before the controls exist or their distances are recorded, and
    // there is nothing to place then. The columns are sized afterwards, when the grids have their
    // new width.
    if (HasControls() && !m_layout.empty())
        Layout(false);
    SizeGridColumns(&m_settingsGrid);
    SizeGridColumns(&m_resultsGrid);
}

// Enforces the minimum size by moving the edge being dragged, so the opposite edge stays still.
// Dragging the left edge to 100 with the right edge at 400 leaves a width of 300, so left is set
// back to 0.
void CHelmLinkDlg::OnSizing(UINT fwSide, LPRECT pRect)
{
    CDialog::OnSizing(fwSide, pRect);
    if (!pRect)
        return;
    const bool left = fwSide == WMSZ_LEFT || fwSide == WMSZ_TOPLEFT || fwSide == WMSZ_BOTTOMLEFT;
    const bool top = fwSide == WMSZ_TOP || fwSide == WMSZ_TOPLEFT || fwSide == WMSZ_TOPRIGHT;
    if (pRect->right - pRect->left < kMinWidth) {
        if (left)
            pRect->left = pRect->right - kMinWidth;
        else
            pRect->right = pRect->left + kMinWidth;
    }
    if (pRect->bottom - pRect->top < kMinHeight) {
        if (top)
            pRect->top = pRect->bottom - kMinHeight;
        else
            pRect->bottom = pRect->top + kMinHeight;
    }
}

// OnPaint and OnNcHitTest both use this rectangle, so the grip that is shown and the area that
// reacts to the mouse stay the same.
RECT CHelmLinkDlg::SizeGripRect() const
{
    RECT client{};
    GetClientRect(&client);
    return RECT{client.right - Hvl::ui::ClassicSystemMetric(SM_CXVSCROLL),
                client.bottom - Hvl::ui::ClassicSystemMetric(SM_CYHSCROLL), client.right, client.bottom};
}

// Describes what to paint in m_paint instead of drawing it. The reset at the start matters:
// without it a minimised window would keep the size grip of its last normal paint.
void CHelmLinkDlg::OnPaint()
{
    RECT client{};
    GetClientRect(&client);
    m_paint = {};
    if (IsIconic()) {
        const int cx = Hvl::ui::ClassicSystemMetric(SM_CXICON);
        const int cy = Hvl::ui::ClassicSystemMetric(SM_CYICON);
        // Centres the icon, with the added 1 rounding an odd remainder up: a client width of 37
        // and an icon of 32 give 3.
        const LONG x = (client.right - cx + 1) / 2;
        const LONG y = (client.bottom - cy + 1) / 2;
        m_paint.icon = m_hIcon;
        m_paint.iconRect = RECT{x, y, x + cx, y + cy};
        return;
    }
    m_paint.sizeGrip = SizeGripRect();
    m_paint.hasSizeGrip = true;
    CDialog::OnPaint();
}

// Reporting the bottom right corner makes Windows start a corner resize when the grip is dragged.
// The test uses a converted copy, because the base class expects the original screen position.
LRESULT CHelmLinkDlg::OnNcHitTest(POINT point)
{
    POINT client = point;
    ScreenToClient(&client);
    const RECT grip = SizeGripRect();
    if (client.x >= grip.left && client.x < grip.right && client.y >= grip.top && client.y < grip.bottom)
        return HTBOTTOMRIGHT;
    return CDialog::OnNcHitTest(point);
}

// Cells keep the colour values that were read with GetSysColor when they were filled, so they must
// be written again to follow the new scheme.
void CHelmLinkDlg::OnSysColorChange()
{
    CDialog::OnSysColorChange();
    BuildSettingsGrid();
    FillSettingsValues();
    RebuildResults();
}

// Mouse moves over a child control go to that control, so they are passed to the tooltip here,
// before dispatch. The message then continues as usual. The pointer is null before SetUpControls
// and after OnDestroy.
BOOL CHelmLinkDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg && pMsg->message == WM_MOUSEMOVE && m_toolTip)
        m_toolTip->RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

// The base call comes last, so saving the settings and releasing the tooltip happen while the
// dialog's own cleanup has yet to run.
void CHelmLinkDlg::OnDestroy()
{
    // Settings that were never loaded are not saved: the stored ones stay.
    if (m_settingsLoaded)
        SaveDriverSettings();
    OpenLogFiles(false);
    // The definition lists stay until the dialog object goes: the worker,
    // which reads them, is waited for only after the window is gone.
    m_toolTip.reset();
    CDialog::OnDestroy();
}

// Falls back to a fixed name when there is no application object or it has no name, so the box
// never receives a null title.
void CHelmLinkDlg::ShowAboutBox()
{
    const CWinApp* app = AfxGetApp();
    CAboutBoxDlg about(app && app->m_pszAppName ? app->m_pszAppName : "HelmLink", GetModuleFullPath(), 0, this);
    about.DoModal();
}
