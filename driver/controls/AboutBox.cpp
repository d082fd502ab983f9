#include "driver/controls/AboutBox.h"

#include "infrastructure/FileVersion.h"
#include "platform/imports/ResourceStrings.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

namespace {

// The string-table entries of the credit entries and of the support lines.
constexpr int kCreditStrings[3][2] = {{50701, 50700}, {50703, 50702}, {50705, 50704}};
constexpr int kSupportLine = 50726;
constexpr int kSupportLink = 50730;
constexpr int kRegionLabels[3] = {50727, 50728, 50729};
constexpr int kRegionPhones[3] = {50731, 50732, 50733};

CDialogTemplate::Item Static(UINT id, LPCSTR text, LONG x, LONG y, LONG w, LONG h, DWORD style = SS_LEFT)
{
    return {id, "Static", text, RECT{x, y, x + w, y + h}, WS_VISIBLE | style, 0};
}

CDialogTemplate AboutTemplate(UINT id, LONG height)
{
    CDialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.caption = "About <Program Name>";
    t.size = SIZE{250, height};
    const LONG x = id == IDD_ABOUTBOX_EX ? 40 : 52;
    t.items.push_back(Static(IDC_ABOUT_ICON, "", 12, 12, 20, 20, SS_ICON));
    t.items.push_back(Static(IDC_ABOUT_NAME, "<Program Name> (<File Version>)", x, 12, 190, 8));
    t.items.push_back(Static(IDC_ABOUT_VERSION, "<Product Name> <Product Version>", x, 24, 190, 8));
    if (id == IDD_ABOUTBOX_EX) {
        t.items.push_back({IDC_ABOUT_CREDITS, "Edit", "", RECT{12, 40, 240, 118},
                           WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY, WS_EX_CLIENTEDGE});
    } else {
        t.items.push_back(Static(IDC_ABOUT_COPYRIGHT, "<Copyright Information>", 52, 40, 190, 8));
    }
    if (id == IDD_ABOUTBOX_INFO) {
        t.items.push_back(Static(IDC_ABOUT_SUPPORT, "", 52, 56, 190, 8));
        t.items.push_back({IDC_ABOUT_LINK, "SysLink", "", RECT{52, 68, 242, 76}, WS_VISIBLE | WS_TABSTOP, 0});
        for (int i = 0; i < 3; ++i) {
            t.items.push_back(Static(50719 + i, "", 52, 84 + 12 * i, 80, 8));
            t.items.push_back(Static(50723 + i, "", 136, 84 + 12 * i, 100, 8));
        }
    }
    t.items.push_back({IDOK, "Button", "OK", RECT{193, height - 20, 243, height - 6}, WS_VISIBLE | WS_TABSTOP, 0});
    return t;
}

CString Text(int id)
{
    return CString(HRS_GetString(id));
}

} // namespace

CAboutBoxBase::CAboutBoxBase(UINT nIDTemplate, LPCSTR programName, LPCSTR exePath, int iconIndex, CWnd* pParent)
    : CDialog(nIDTemplate, pParent), m_programName(programName), m_exePath(exePath), m_iconIndex(iconIndex)
{
    SetDialogTemplate(AboutTemplate(nIDTemplate, nIDTemplate == IDD_ABOUTBOX ? 76 : 144));
}

CString CAboutBoxBase::GetLineText(UINT nID) const
{
    CString text;
    if (const CWnd* w = GetDlgItem(static_cast<int>(nID)))
        w->GetWindowText(text);
    return text;
}

void CAboutBoxBase::DoDataExchange(CDataExchange* pDX)
{
    DDX_Control(pDX, IDC_ABOUT_ICON, m_icon);
    DDX_Control(pDX, IDC_ABOUT_NAME, m_name);
    DDX_Control(pDX, IDC_ABOUT_VERSION, m_version);
}

CString CAboutBoxBase::InitCommonLines(bool productVersionFromBlock)
{
    CString title;
    title.Format("About %s", m_programName.GetString());
    SetWindowText(title);
    // Programs on this platform carry no icons in their files: the icon
    // static keeps its index as data and shows none.
    m_icon.SetIcon(nullptr);

    CFileVersion version(m_exePath, "040904B0", "040904E4");
    m_name.SetWindowText(m_programName);
    if (productVersionFromBlock || m_productVersion.IsEmpty())
        m_productVersion = version.GetProductVersion();
    CString line;
    line.Format("Version %s (Build %s)", m_productVersion.GetString(), version.GetFileVersion().GetString());
    const CString special = version.GetSpecialBuild();
    if (!special.IsEmpty())
        line += " (" + special + ")";
    m_version.SetWindowText(line);
    return version.GetLegalCopyright();
}

CAboutBoxDlg::CAboutBoxDlg(LPCSTR programName, LPCSTR exePath, int iconIndex, CWnd* pParent)
    : CAboutBoxBase(IDD_ABOUTBOX, programName, exePath, iconIndex, pParent)
{
}

void CAboutBoxDlg::DoDataExchange(CDataExchange* pDX)
{
    CAboutBoxBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_COPYRIGHT, m_copyright);
}

BOOL CAboutBoxDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_copyright.SetWindowText(InitCommonLines(false));
    return TRUE;
}

CAboutBoxDlgEx::CAboutBoxDlgEx(LPCSTR programName, LPCSTR exePath, DWORD flags, LPCSTR extraText, CWnd* pParent)
    : CAboutBoxBase(IDD_ABOUTBOX_EX, programName, exePath, 0, pParent), m_flags(flags), m_extraText(extraText)
{
}

void CAboutBoxDlgEx::DoDataExchange(CDataExchange* pDX)
{
    CAboutBoxBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_CREDITS, m_credits);
}

BOOL CAboutBoxDlgEx::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString text = InitCommonLines(true) + "\r\n\r\n";
    for (int i = 0; i < 3; ++i) {
        if (!(m_flags & (1u << i)))
            continue;
        const CString name = Text(kCreditStrings[i][0]);
        const CString notice = Text(kCreditStrings[i][1]);
        if (!name.IsEmpty() && !notice.IsEmpty())
            text += name + "\r\n" + notice + "\r\n";
    }
    if ((m_flags & ABOUT_EXTRA_TEXT) && !m_extraText.IsEmpty())
        text += m_extraText + "\r\n";
    m_credits.SetWindowText(text);
    return TRUE;
}

CAboutBoxDlgInfo::CAboutBoxDlgInfo(LPCSTR programName, LPCSTR exePath, int iconIndex, LPCSTR presetVersion,
                                   CWnd* pParent)
    : CAboutBoxBase(IDD_ABOUTBOX_INFO, programName, exePath, iconIndex, pParent)
{
    m_productVersion = presetVersion;
}

void CAboutBoxDlgInfo::DoDataExchange(CDataExchange* pDX)
{
    CAboutBoxBase::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_ABOUT_COPYRIGHT, m_copyright);
    DDX_Control(pDX, IDC_ABOUT_SUPPORT, m_support);
    DDX_Control(pDX, IDC_ABOUT_LINK, m_link);
    for (int i = 0; i < 3; ++i) {
        DDX_Control(pDX, 50719 + i, m_regions[i]);
        DDX_Control(pDX, 50723 + i, m_phones[i]);
    }
}

BOOL CAboutBoxDlgInfo::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_copyright.SetWindowText(InitCommonLines(false));
    m_support.SetWindowText(Text(kSupportLine));
    m_link.SetWindowText(Text(kSupportLink));
    for (int i = 0; i < 3; ++i) {
        m_regions[i].SetWindowText(Text(kRegionLabels[i]));
        m_phones[i].SetWindowText(Text(kRegionPhones[i]));
    }
    return TRUE;
}

BOOL CAboutBoxDlgInfo::OnLinkClicked()
{
    // The support address is the maker's data, which this system does not
    // carry: with no address there is nothing to open.
    CString address;
    m_link.GetWindowText(address);
    return address.IsEmpty() ? FALSE : TRUE;
}

INT_PTR ShowAboutBox(LPCSTR programName, LPCSTR exePath, int iconIndex)
{
    CAboutBoxDlg box(programName, exePath, iconIndex);
    return box.DoModal();
}

INT_PTR ShowAboutBoxInfo(LPCSTR programName, LPCSTR exePath, int iconIndex, LPCSTR presetVersion)
{
    CAboutBoxDlgInfo box(programName, exePath, iconIndex, presetVersion);
    return box.DoModal();
}

INT_PTR ShowAboutBoxEx(LPCSTR programName, LPCSTR exePath, DWORD flags)
{
    CAboutBoxDlgEx box(programName, exePath, flags);
    return box.DoModal();
}

INT_PTR ShowAboutBoxEx(LPCSTR programName, LPCSTR exePath, LPCSTR extraText)
{
    CAboutBoxDlgEx box(programName, exePath, ABOUT_EXTRA_TEXT, extraText);
    return box.DoModal();
}

CString GetModuleFullPath(HMODULE hModule)
{
    char buffer[4096];
    if (!hModule) {
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n <= 0)
            return CString();
        buffer[n] = '\0';
    } else {
        link_map* map = nullptr;
        if (dlinfo(hModule, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name)
            return CString();
        snprintf(buffer, sizeof buffer, "%s", map->l_name);
    }
    // A path cut at the platform's limit would name another file.
    const CString path(buffer);
    return path.GetLength() < MAX_PATH ? path : CString();
}
