// The about boxes the dialogs' system menus open: the program's name, its
// product and file version (and special build) from the version block of
// its executable, and its copyright; the Ex box lists the outside libraries
// the program links in a scrolling text, the Info box adds support lines.
// Each is a modal dialog of the window model; the launchers run it.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Static.h"

// Flag words of CAboutBoxDlgEx: which credit entries follow the copyright,
// and the extra text.
inline constexpr DWORD ABOUT_CREDIT_1 = 0x0001;
inline constexpr DWORD ABOUT_CREDIT_2 = 0x0002;
inline constexpr DWORD ABOUT_CREDIT_3 = 0x0004;
inline constexpr DWORD ABOUT_EXTRA_TEXT = 0x0008;

// Control ids of the about-box templates.
inline constexpr UINT IDD_ABOUTBOX = 50706;
inline constexpr UINT IDD_ABOUTBOX_EX = 50712;
inline constexpr UINT IDD_ABOUTBOX_INFO = 50715;
inline constexpr UINT IDC_ABOUT_ICON = 50707;
inline constexpr UINT IDC_ABOUT_NAME = 50708;
inline constexpr UINT IDC_ABOUT_VERSION = 50709;
inline constexpr UINT IDC_ABOUT_COPYRIGHT = 50710;
inline constexpr UINT IDC_ABOUT_CREDITS = 50711;
inline constexpr UINT IDC_ABOUT_SUPPORT = 50716;
inline constexpr UINT IDC_ABOUT_LINK = 50722;

// What the three boxes share: the program, its executable, the version
// texts and the lines they fill.
class CAboutBoxBase : public CDialog
{
  public:
    const CString& GetProgramName() const { return m_programName; }
    const CString& GetExecutablePath() const { return m_exePath; }
    int GetIconIndex() const { return m_iconIndex; }
    // The lines' texts once the box was initialised.
    CString GetLineText(UINT nID) const;

  protected:
    CAboutBoxBase(UINT nIDTemplate, LPCSTR programName, LPCSTR exePath, int iconIndex, CWnd* pParent);
    // Title, icon, name and version lines; then the copyright text of the
    // version block (empty without one).
    CString InitCommonLines(bool productVersionFromBlock);
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_programName;
    CString m_exePath;
    int m_iconIndex;
    CString m_productVersion; // preset, or empty
    CStatic m_icon;
    CStatic m_name;
    CStatic m_version;
};

class CAboutBoxDlg : public CAboutBoxBase
{
  public:
    CAboutBoxDlg(LPCSTR programName, LPCSTR exePath, int iconIndex = 0, CWnd* pParent = nullptr);

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CStatic m_copyright;
};

class CAboutBoxDlgEx : public CAboutBoxBase
{
  public:
    CAboutBoxDlgEx(LPCSTR programName, LPCSTR exePath, DWORD flags, LPCSTR extraText = nullptr,
                   CWnd* pParent = nullptr);
    DWORD GetFlags() const { return m_flags; }

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    DWORD m_flags;
    CString m_extraText;
    CWnd m_credits; // read-only multi-line edit
};

class CAboutBoxDlgInfo : public CAboutBoxBase
{
  public:
    CAboutBoxDlgInfo(LPCSTR programName, LPCSTR exePath, int iconIndex = 0, LPCSTR presetVersion = nullptr,
                     CWnd* pParent = nullptr);
    // The link's address; FALSE when there is none to open.
    BOOL OnLinkClicked();

  protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    CStatic m_copyright;
    CStatic m_support;
    CWnd m_link;
    CStatic m_regions[3];
    CStatic m_phones[3];
};

// Launchers: each shows its box modally and returns the result.
INT_PTR ShowAboutBox(LPCSTR programName, LPCSTR exePath, int iconIndex = 0);
INT_PTR ShowAboutBoxInfo(LPCSTR programName, LPCSTR exePath, int iconIndex = 0, LPCSTR presetVersion = nullptr);
INT_PTR ShowAboutBoxEx(LPCSTR programName, LPCSTR exePath, DWORD flags);
INT_PTR ShowAboutBoxEx(LPCSTR programName, LPCSTR exePath, LPCSTR extraText);

// The full path of the module's file (null: the program's own executable);
// empty when it cannot be read or is longer than 259 characters.
CString GetModuleFullPath(HMODULE hModule = nullptr);
