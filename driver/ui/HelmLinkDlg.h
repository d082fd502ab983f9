// CHelmLinkDlg: the driver's main dialog. It holds what the worker and the
// dialog share (the records, driver settings, definition lists and display
// values), the dialog's project settings and the four mission-action
// buttons. The worker reaches it only through IHelmLinkView: the records,
// posted window timers, the caption's section and the window that the
// core's settings show or hide. The operator cannot end it: OK and Cancel
// end it only after the worker has reported the core's exit command
// (timer 4).
#pragma once

#include "corelink/DrvOutputUI.h"
#include "driver/ui/HelmLinkLogFile.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "driver/ui/ResultsRows.h"
#include "driver/ui/SettingsRows.h"
#include "infrastructure/ProjectSettings.h"
#include "platform/mfc/String.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GridCtrl.h"

// Control ids of the dialog's template.
enum eHelmLinkControl : UINT {
    IDC_BUTTON_REMOVE = 1030,
    IDC_BUTTON_CALCULATE = 1031,
    IDC_BUTTON_ABORT = 1032,
    IDC_BUTTON_RESUME = 1033,
    IDC_GRID_SETTINGS = 5006,
    IDC_GRID_RESULTS = 5007,
};

// String resources of the dialog.
inline constexpr int IDS_HELMLINK_CAPTION = 103;
inline constexpr int IDS_HELMLINK_HIDE_HINT = 42290;
inline constexpr int IDS_FROM_PRIORITY_LIST = 42661;

class CHelmLinkDlg : public CDialog, public IHelmLinkView, public IDriverWindow
{
  public:
    enum { IDD = 102 };

    explicit CHelmLinkDlg(CWnd* pParent = nullptr);
    ~CHelmLinkDlg() override;

    // The output format named by a command-line file argument: the first
    // of "EURO500", "ROBNAV_AP9", "NMEA_APA", "NMEA_APB", "NMEA_XTE",
    // "NMEA_TNT", "NMEA_RMB", "ROBTRACK" (tested in this order) found
    // anywhere in it; 0 when none is.
    static LONG FormatFromCommandLine(const CString& fileArgument);

    // The caption of resource 103 from the driver's system definition and,
    // when both numbers are 1 or more, " - Section %d / %d". Called by the
    // worker; the dialog's thread sets it.
    void SetCaptionSection(int section, int count) override;
    CString MakeCaption(int section, int count) const;

    // --- IHelmLinkView ------------------------------------------------------------------
    CHelmLinkShared& Shared() override { return m_shared; }
    void PostTimer(UINT id) override { PostMessage(WM_TIMER, id); }
    IDriverWindow* DriverWindow() override { return this; }
    CProjectSettings& ProjectSettings() override { return m_projectSettings; }
    void EnableActionButton(eActionButton button, bool enable) override;

    // --- IDriverWindow: the dialog itself ----------------------------------------------------
    bool Exists() const override { return IsWindow(GetSafeHwnd()) != FALSE; }
    bool IsVisible() const override { return IsWindowVisible() != FALSE; }
    bool IsMinimised() const override { return IsIconic() != FALSE; }
    void Show(bool restore) override { ShowWindow(restore ? SW_RESTORE : SW_SHOW); }
    void Hide() override { ShowWindow(SW_HIDE); }

    CButton& RemoveButton() { return m_btnRemove; }
    CButton& CalculateButton() { return m_btnCalculate; }
    CButton& AbortButton() { return m_btnAbort; }
    CButton& ResumeButton() { return m_btnResume; }
    // Set by timer 4; read on the dialog's thread or after its loop ended.
    LONG GetExitReceived() const { return m_exitReceived; }
    LONG GetShowSetup() const { return m_showSetup; }
    void SetShowSetup(LONG showSetup) { m_showSetup = showSetup; }

    // --- Driver settings in the registry ------------------------------------------------------
    // The key of the application's name and the driver of SysDef (product 2,
    // the drivers' group, the current user). The load takes every value the
    // key holds and shows the window; a value that is present but unusable
    // loads as its default and is reported once by name.
    void LoadDriverSettings();
    // Replaces the key's tree with every value written again.
    void SaveDriverSettings();
    // The driver's key name: its name with each "\" replaced by "_".
    static CString DriverKeyName(const CString& driverName);
    const WINDOWPLACEMENT& GetStoredPlacement() const { return m_placement; }

    // --- Navigation and settings logs -----------------------------------------------------------
    // Open: opens each log not open yet, in the project's log folder (none
    // without a current project); otherwise closes both.
    void OpenLogFiles(bool open);
    // One settings block when the settings log is open: all shown rows when
    // firstRow is -1, else firstRow up to lastRow (firstRow alone when
    // lastRow is -1).
    void WriteSettingsLog(int firstRow, int lastRow);
    const CHelmLinkLogFile& NavigationLog() const { return m_navigationLog; }
    const CHelmLinkLogFile& SettingsLog() const { return m_settingsLog; }

    // --- Settings grid (control 5006) -----------------------------------------------------------
    // Rows, labels, cell kinds, options, colours and tips; then sized. Building
    // the node and computation options corrects NodeId and AdjId to 0 when
    // they name nothing on offer.
    void BuildSettingsGrid();
    // Row heights, value texts and colours; Remove and Calculate are enabled
    // exactly when no action is pending.
    void FillSettingsValues();
    // The end of an edit of a settings cell: the field, the action code, the
    // rebuild and the settings log the row asks for. A number row whose text
    // holds no number at its start (or one that is not finite), and a talker
    // that would break the sentence framing, are refused with a message box
    // and the cell shows the setting again.
    void OnSettingsEdited(int row, int column);
    void ClearSettingsSelection();
    CGridCtrl& SettingsGrid() { return m_settingsGrid; }

    // --- Results grid (control 5007) -----------------------------------------------------------
    void BuildResultsGrid();
    // The values of the last cycle; then the cycle's sentences go to the
    // navigation log when it is open.
    void FillResults();
    // The hold switch of the output row (row 14's check box).
    void OnResultsEdited(int row, int column);
    CGridCtrl& ResultsGrid() { return m_resultsGrid; }

  protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

  private:
    // Abort and Resume are shown to beta testers only.
    void ShowBetaButtons();
    void ApplyWindowPlacement(const WINDOWPLACEMENT& placement);
    WINDOWPLACEMENT CurrentWindowPlacement() const;
    // The label and value texts of the settings grid's shown rows in
    // firstRow..lastRow (all rows for -1, -1).
    std::vector<sSettingsLogRow> SettingsLogRows(int firstRow, int lastRow) const;

    sSettingsShowState SettingsShowState();
    SettingsOptions SettingsRowOptions(int row, LONG format);
    CString SettingsTipText(int row, LONG format) const;
    CString SettingsOptionText(int row, LONG value) const;
    CString SettingsValueText(int row);
    COLORREF SettingsTextColour(int row, const CString& text);
    bool ReadSettingsNumber(int row, const CString& text, double& number);
    void RefuseSettingsEntry(int row, const CString& text);
    void RefreshSettings(int firstRow, int lastRow);
    void RebuildResults();
    CString OutputRowLabel() const;

    CProjectSettings m_projectSettings;
    CHelmLinkShared m_shared;
    CButton m_btnRemove;
    CButton m_btnCalculate;
    CButton m_btnAbort;
    CButton m_btnResume;
    CBtnDataBase m_btnData;
    CGridCtrl m_settingsGrid;
    CGridCtrl m_resultsGrid;
    sResultsInput m_resultsInput; // kept between refills, so its texts keep their room
    LONG m_exitReceived = 0;
    LONG m_showSetup = 1;
    // The settings were loaded (timer 0): only then does destroying the
    // window save them, so a driver ended before its first settings keeps
    // the stored ones.
    bool m_settingsLoaded = false;
    WINDOWPLACEMENT m_placement{};
    CHelmLinkLogFile m_navigationLog;
    CHelmLinkLogFile m_settingsLog;
};
