#include "driver/controls/HDialog.h"

#include "foundation/HVLRegistry.h"
#include "infrastructure/ScreenHelpers.h"
#include "platform/imports/ResourceStrings.h"
#include "platform/mfc/App.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/SysColors.h"

#include <algorithm>
#include <cstring>

namespace {

LPCSTR AppName()
{
    CWinApp* app = dynamic_cast<CWinApp*>(AfxGetApp());
    return app && app->m_pszAppName ? app->m_pszAppName : "";
}

bool Inside(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IsEmptyRect(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

} // namespace

HDialog::HDialog(UINT nIDTemplate, CWnd* pParentWnd, BYTE bHover) : CDialog(nIDTemplate, pParentWnd), m_hover(bHover)
{
}

HDialog::HDialog(LPCSTR lpszTemplateName, CWnd* pParentWnd, BYTE bHover)
    : CDialog(0, pParentWnd), m_templateName(lpszTemplateName), m_hover(bHover)
{
}

HDialog::~HDialog() = default;

BOOL HDialog::OnInitDialogEx(UINT nString1, UINT nCommand1, BOOL bSeparator1, UINT nString2, UINT nCommand2,
                             BOOL bSeparator2, UINT nString3, UINT nCommand3, BOOL bSeparator3, UINT nString4,
                             UINT nCommand4, BOOL bSeparator4)
{
    const struct {
        UINT string;
        UINT command;
        BOOL separator;
    } entries[] = {{nString1, nCommand1, bSeparator1},
                   {nString2, nCommand2, bSeparator2},
                   {nString3, nCommand3, bSeparator3},
                   {nString4, nCommand4, bSeparator4}};
    for (const auto& e : entries) {
        if (e.string == 0)
            continue;
        const CString text(HRS_GetString(static_cast<int>(e.string)));
        if (text.IsEmpty())
            continue;
        CMenu* menu = GetSystemMenu(FALSE);
        if (e.separator)
            menu->AppendMenu(MF_SEPARATOR);
        menu->AppendMenu(MF_STRING, e.command, text);
    }
    if (m_hover)
        SetTimer(kHoverTimer, kHoverInterval);
    return CDialog::OnInitDialog();
}

void HDialog::RemoveCloseFromSystemMenu()
{
    GetSystemMenu(FALSE)->DeleteMenu(SC_CLOSE, MF_BYCOMMAND);
}

void HDialog::RemoveMaximizeAndSizeFromSystemMenu()
{
    CMenu* menu = GetSystemMenu(FALSE);
    menu->DeleteMenu(SC_MAXIMIZE, MF_BYCOMMAND);
    menu->DeleteMenu(SC_SIZE, MF_BYCOMMAND);
}

void HDialog::SetRegistrySection(int nProduct, int nGroup, LPCSTR lpszSection)
{
    m_section = lpszSection;
    m_product = nProduct;
    m_group = nGroup;
    m_store = std::make_unique<CHVLRegistry>(CString(AppName()), m_section, nProduct, nGroup, HKEY_CURRENT_USER,
                                             false);
}

BOOL HDialog::OpenForReading()
{
    if (!m_store)
        return FALSE;
    DWORD version = 0;
    return m_store->GetValue("Version", &version) && version == kPlacementVersion ? TRUE : FALSE;
}

CHVLRegistry* HDialog::OpenForWriting()
{
    if (!m_store)
        m_store = std::make_unique<CHVLRegistry>(CString(AppName()), m_section, m_product, m_group,
                                                 HKEY_CURRENT_USER, false);
    return m_store.get();
}

BOOL HDialog::RestoreDialogRect()
{
    if (!OpenForReading())
        return FALSE;
    int32_t values[4] = {};
    if (!m_store->GetBinary("Dialog Rectangle", reinterpret_cast<BYTE*>(values), sizeof values))
        return FALSE;
    RECT r{values[0], values[1], values[2], values[3]};
    if (IsEmptyRect(r))
        return TRUE;
    EnsureRectOnScreen(r);
    MoveWindow(r, FALSE);
    return TRUE;
}

BOOL HDialog::SaveDialogRect()
{
    if (!GetSafeHwnd() || IsIconic() || IsZoomed())
        return FALSE;
    CHVLRegistry* store = OpenForWriting();
    RECT r;
    GetWindowRect(&r);
    const int32_t values[4] = {r.left, r.top, r.right, r.bottom};
    const BOOL version = store->SetValue("Version", static_cast<unsigned long>(kPlacementVersion));
    const BOOL rect = store->SetBinary("Dialog Rectangle", reinterpret_cast<const BYTE*>(values), sizeof values);
    return version && rect ? TRUE : FALSE;
}

BOOL HDialog::RestoreWindowPlacement(BOOL bAllowSmaller)
{
    if (!OpenForReading())
        return FALSE;
    WINDOWPLACEMENT wp{};
    if (!m_store->LoadWindowPlacement(&wp))
        return FALSE;
    if (!bAllowSmaller) {
        RECT now;
        GetWindowRect(&now);
        const RECT& n = wp.rcNormalPosition;
        if (n.right - n.left < now.right - now.left || n.bottom - n.top < now.bottom - now.top)
            return FALSE;
    }
    EnsureWindowRectOnScreen(wp);
    wp.length = sizeof(WINDOWPLACEMENT);
    return SetWindowPlacement(&wp);
}

BOOL HDialog::SaveWindowPlacement()
{
    WINDOWPLACEMENT wp{};
    if (!GetWindowPlacement(&wp))
        return FALSE;
    CHVLRegistry* store = OpenForWriting();
    const BOOL version = store->SetValue("Version", static_cast<unsigned long>(kPlacementVersion));
    const BOOL placement = store->SaveWindowPlacement(wp);
    return version && placement ? TRUE : FALSE;
}

BOOL HDialog::SetTransparency(int nPercent)
{
    if (nPercent == m_transparency)
        return TRUE;
    m_transparency = nPercent;
    // The layered-window call is always there on this platform.
    const int p = std::clamp(nPercent, 0, 100);
    const BYTE alpha = static_cast<BYTE>(255 - static_cast<int>(p * 2.55));
    ModifyStyleEx(0, WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, alpha, 0);
    Invalidate();
    return TRUE;
}

void HDialog::ShowCaption(BOOL bShow)
{
    const BYTE want = bShow ? 1 : 0;
    if (want == m_caption)
        return;
    m_caption = want;
    if (want)
        ModifyStyle(0, WS_CAPTION);
    else
        ModifyStyle(WS_CAPTION, 0);
    SetMenu(nullptr);
    RecalcFrame();
}

void HDialog::GetSizeGripRect(RECT* rect) const
{
    if (!rect)
        return;
    RECT client;
    GetClientRect(&client);
    *rect = RECT{client.right - Hvl::ui::ClassicSystemMetric(SM_CXHSCROLL),
                 client.bottom - Hvl::ui::ClassicSystemMetric(SM_CYVSCROLL), client.right, client.bottom};
}

void HDialog::OnPaint()
{
    GetSizeGripRect(&m_paintedGrip);
}

LRESULT HDialog::OnNcHitTest(POINT point)
{
    RECT grip;
    GetSizeGripRect(&grip);
    ClientToScreen(&grip);
    if (Inside(grip, point))
        return HTBOTTOMRIGHT;
    return CDialog::OnNcHitTest(point);
}

void HDialog::OnSize(UINT nType, int cx, int cy)
{
    if (m_minimiseOnce) {
        m_minimiseOnce = 0;
        ShowWindow(SW_MINIMIZE);
    }
    CDialog::OnSize(nType, cx, cy);
}

void HDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kHoverTimer && m_hover) {
        POINT cursor{};
        GetCursorPos(&cursor);
        RECT r;
        GetWindowRect(&r);
        const bool inside = Inside(r, cursor);
        if (inside && !m_hovering) {
            OnMouseEnter();
            m_hovering = 1;
        } else if (!inside && m_hovering) {
            OnMouseLeave();
            m_hovering = 0;
        }
    }
    CDialog::OnTimer(nIDEvent);
}
