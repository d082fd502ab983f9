#include "driver/ui/HelmLinkDlg.h"

#include "platform/imports/ResourceStrings.h"
#include "platform/mfc/App.h"
#include "platform/mfc/MessageBox.h"

#include <iterator>

namespace
{

struct FormatWord {
    const char* word;
    LONG format;
};

// In the order they are tested: the first found wins.
constexpr FormatWord kFormatWords[] = {
    {"EURO500", 2},  {"ROBNAV_AP9", 3}, {"NMEA_APA", 4}, {"NMEA_APB", 5},
    {"NMEA_XTE", 6}, {"NMEA_TNT", 7},   {"NMEA_RMB", 8}, {"ROBTRACK", 1},
};

} // namespace

// The file argument of the application's command line; empty without an
// application.
CString CHelmLinkDlg::CommandLineFile()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return CString();
    CCommandLineInfo info;
    app->ParseCommandLine(info);
    return info.m_strFileName;
}

CHelmLinkDlg::CHelmLinkDlg(CWnd* pParent) : CDialog(IDD, pParent), m_projectSettings(1, 0)
{
    // The controls exist with the dialog, so the worker's calls always find
    // the buttons on the dialog's thread.
    SetDialogTemplate(Template());
    UpdateData(FALSE);
}

CHelmLinkDlg::~CHelmLinkDlg()
{
    // The window goes before the members the worker's calls would reach.
    DestroyWindow();
}

LONG CHelmLinkDlg::FormatFromCommandLine(const CString& fileArgument)
{
    for (const FormatWord& w : kFormatWords)
        if (fileArgument.Find(w.word) >= 0)
            return w.format;
    return 0;
}

CString CHelmLinkDlg::FormatWords()
{
    CString words;
    for (const FormatWord& w : kFormatWords)
        words.AppendFormat("%s%s", words.IsEmpty() ? "" : ", ", w.word);
    return words;
}

void CHelmLinkDlg::TakeCommandLine(const CString& fileArgument)
{
    const LONG format = FormatFromCommandLine(fileArgument);
    m_shared.Settings.SetFormat(format);
    m_shared.FormatFromOperator = format == 0;
    m_commandLineTaken = true;
}

BOOL CHelmLinkDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetUpControls();
    return TRUE;
}

void CHelmLinkDlg::OnOK()
{
    if (m_exitReceived)
        CDialog::OnOK();
}

void CHelmLinkDlg::OnCancel()
{
    if (m_exitReceived)
        CDialog::OnCancel();
}

void CHelmLinkDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    // 17 first: its value without the low four bits is the about box's 16.
    if (nID == IDM_ADVANCED_SETTINGS) {
        OnAdvancedSettings();
        return;
    }
    if ((nID & 0xFFF0u) == IDM_ABOUTBOX) {
        ShowAboutBox();
        return;
    }
    if ((nID & 0xFFF0u) == SC_CLOSE) {
        AfxMessageBox(HRS_GetString(IDS_HELMLINK_HIDE_HINT), MB_ICONEXCLAMATION);
        return;
    }
    CDialog::OnSysCommand(nID, lParam);
}

void CHelmLinkDlg::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case TIMER_FIRST_SETTINGS: {
        LoadDriverSettings();
        m_settingsLoaded = true;
        bool logging;
        {
            CSingleLock lock(&m_shared.Advanced, TRUE);
            logging = m_shared.Advanced.DebugLogging;
        }
        OpenLogFiles(logging);
        SetWindowText(MakeCaption(0, 0).GetString());
        BuildSettingsGrid();
        FillSettingsValues();
        WriteSettingsLog(-1, -1);
        BuildResultsGrid();
        FillResults();
        m_shared.Settings.SetAction(ACTION_APPLY_SETTINGS);
        m_settingsApplied.store(true, std::memory_order_release);
        break;
    }
    case TIMER_CYCLE_DONE:
        FillResults();
        break;
    case TIMER_SURVEY_AREAS:
        BuildSettingsGrid();
        FillSettingsValues();
        WriteSettingsLog(SETTINGS_ROW_SURVEY_AREA, -1);
        break;
    case TIMER_TURNING_TRACK:
        FillSettingsValues();
        WriteSettingsLog(SETTINGS_ROW_TURN_TO, -1);
        break;
    case TIMER_EXIT:
        m_exitReceived = 1;
        break;
    default:
        break;
    }
}

BOOL CHelmLinkDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* note = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    if (!note)
        return FALSE;
    *pResult = 0;
    if (wParam == IDC_GRID_SETTINGS) {
        switch (note->hdr.code) {
        case GVN_ENDLABELEDIT: OnSettingsEdited(note->iRow, note->iColumn); return TRUE;
        case NM_CLICK:
        case NM_DBLCLK:
            if (note->iRow == SETTINGS_ROW_ADVANCED && note->iColumn == 1)
                OnAdvancedSettings();
            else if (note->hdr.code == NM_CLICK && (note->iRow < 0 || note->iColumn < 0))
                ClearSettingsSelection();
            return TRUE;
        default: return FALSE;
        }
    }
    if (wParam == IDC_GRID_RESULTS && note->hdr.code == GVN_ENDLABELEDIT) {
        OnResultsEdited(note->iRow, note->iColumn);
        return TRUE;
    }
    return FALSE;
}

CString CHelmLinkDlg::MakeCaption(int section, int count) const
{
    BYTE address[4];
    m_shared.SysDef.GetIpv4Address(address);
    CString host;
    host.Format(": %d.%d.%d.%d", address[0], address[1], address[2], address[3]);
    CString caption;
    caption.Format(HRS_GetString(IDS_HELMLINK_CAPTION), host.GetString(),
                   static_cast<int>(m_shared.SysDef.nPort), m_shared.SysDef.GetName().c_str());
    if (section >= 1 && count >= 1)
        caption.AppendFormat(" - Section %d / %d", section, count);
    return caption;
}

void CHelmLinkDlg::SetCaptionSection(int section, int count)
{
    SetWindowText(MakeCaption(section, count).GetString());
}

void CHelmLinkDlg::EnableActionButton(eActionButton button, bool enable)
{
    CButton* buttons[] = {&m_btnRemove, &m_btnCalculate, &m_btnAbort, &m_btnResume};
    if (button >= 0 && button < static_cast<int>(std::size(buttons)))
        buttons[button]->EnableWindow(enable ? TRUE : FALSE);
}

void CHelmLinkDlg::ShowBetaButtons()
{
    bool beta;
    {
        CSingleLock lock(&m_shared.Advanced, TRUE);
        beta = m_shared.Advanced.BetaTester;
    }
    m_btnAbort.ShowWindow(beta ? SW_SHOW : SW_HIDE);
    m_btnResume.ShowWindow(beta ? SW_SHOW : SW_HIDE);
}
