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
#include "driver/controls/HLabel.h"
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
#include "platform/ui/Label.h"
#include "platform/ui/Static.h"
#include "platform/ui/ToolTipCtrl.h"

#include <atomic>
#include <memory>
#include <vector>

// Control ids of the dialog's template.
enum eHelmLinkControl : UINT {
    IDC_BITMAP = 1021,
    IDC_LABEL_SETTINGS = 1024,
    IDC_LABEL_RESULTS = 1025,
    IDC_LABEL_ACTIONS = 1026,
    IDC_BUTTON_REMOVE = 1030,
    IDC_BUTTON_CALCULATE = 1031,
    IDC_BUTTON_ABORT = 1032,
    IDC_BUTTON_RESUME = 1033,
    IDC_GRID_SETTINGS = 5006,
    IDC_GRID_RESULTS = 5007,
    IDC_BUTTON_HELP = 57670,
};

// The dialog's own system-menu commands.
inline constexpr UINT IDM_ABOUTBOX = 16;
inline constexpr UINT IDM_ADVANCED_SETTINGS = 17;

// String resources of the dialog.
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDS_ADVANCED_SETTINGS = 500;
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
    // The format words in the order they are tested, separated by ", ".
    static CString FormatWords();
    // The command line's file argument into the shared records: its format
    // word fixes the format, none leaves it to the operator. The application
    // calls it before the worker starts; the dialog's initialisation takes
    // the application's command line only when nobody has.
    void TakeCommandLine(const CString& fileArgument);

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
    bool SettingsApplied() override { return m_settingsApplied.load(std::memory_order_acquire); }

    // --- IDriverWindow: the dialog itself ----------------------------------------------------
    bool Exists() const override { return IsWindow(GetSafeHwnd()) != FALSE; }
    bool IsVisible() const override { return IsWindowVisible() != FALSE; }
    bool IsMinimised() const override { return IsIconic() != FALSE; }
    void Show(bool restore) override { ShowWindow(restore ? SW_RESTORE : SW_SHOW); }
    void Hide() override { ShowWindow(SW_HIDE); }

    // The dialog's template (102): its controls in dialog units.
    static const CDialogTemplate& Template();

    CButton& RemoveButton() { return m_btnRemove; }
    CButton& CalculateButton() { return m_btnCalculate; }
    CButton& AbortButton() { return m_btnAbort; }
    CButton& ResumeButton() { return m_btnResume; }
    // Set by timer 4; read on the dialog's thread or after its loop ended.
    LONG GetExitReceived() const { return m_exitReceived; }
    LONG GetShowSetup() const { return m_showSetup; }
    void SetShowSetup(LONG showSetup) { m_showSetup = showSetup; }

    // --- Loading and storing the settings under the driver's key ----------------------------
    // The key of the application's name and the driver of SysDef (product 2,
    // the drivers' group, the current user). The load takes every value the
    // key holds and shows the window; a value that is present but unusable
    // loads as its default and is reported once by name.
    void LoadDriverSettings();
    // Replaces the key's tree with every value written again.
    void SaveDriverSettings();
    // The driver's key name: its name with each "\" replaced by "_".
    static CString DriverKeyName(const CString& driverName);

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

    // --- Painting as model data ----------------------------------------------------------------
    // The last paint: the icon centred in the client area while minimised,
    // else the size grip in the bottom-right corner square.
    struct sPaint {
        HICON icon = nullptr;
        RECT iconRect{};
        bool hasSizeGrip = false;
        RECT sizeGrip{};
    };
    const sPaint& LastPaint() const { return m_paint; }
    HICON GetDialogIcon() const { return m_hIcon; }
    CToolTipCtrl* ToolTip() const { return m_toolTip.get(); }
    HLabel& SettingsLabel() { return m_labelSettings; }

  protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnInitDialog() override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnSizing(UINT fwSide, LPRECT pRect) override;
    void OnPaint() override;
    LRESULT OnNcHitTest(POINT point) override;
    HCURSOR OnQueryDragIcon() override { return m_hIcon; }
    void OnSysColorChange() override;
    void OnDestroy() override;
    void OnOK() override;
    void OnCancel() override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  public:
    // --- Mission actions and advanced settings ----------------------------------------------
    // The four action buttons: each opens its dialog on a copy of the
    // action record; after OK the dialog's options (and for Resume the
    // abort location) go back into the record and the action code is set.
    // The button stays disabled until the worker has handled the action,
    // or is enabled again at once after Cancel.
    void OnActionButton(UINT id);
    // The advanced-settings dialog and what its OK changes.
    void OnAdvancedSettings();

  private:
    // What a control keeps when the window is sized.
    enum class eAnchor {
        TopStretchWidth,    // its top and height; stretches in width
        StretchBoth,        // its left and top; stretches both ways
        BottomStretchWidth, // its height and distance to the bottom; stretches in width
        BottomLeft,         // its left, size and distance to the bottom
        BottomRight,        // its size and distances to the right and bottom
    };
    struct sLayoutEntry {
        CWnd* window;
        eAnchor anchor;
        LONG left, top, right, bottom; // distances to the client edges
        LONG width, height;
    };
    void Layout(bool record);
    // OnInitDialog's own steps after the framework's.
    void SetUpControls();
    static CString CommandLineFile();
    // System command 16: the about box of the program.
    void ShowAboutBox();
    void SetUpSystemMenu();
    RECT SizeGripRect() const;

    // Abort and Resume are shown to beta testers only.
    void ShowBetaButtons();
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
    CButton m_btnHelp;
    HLabel m_labelSettings;
    HLabel m_labelActions;
    HLabel m_labelResults;
    CStatic m_bitmap;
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
    // Set on the dialog's thread after the first settings' action code, read
    // by the worker.
    std::atomic<bool> m_settingsApplied{false};
    bool m_commandLineTaken = false;
    std::vector<sLayoutEntry> m_layout;
    sPaint m_paint;
    HICON m_hIcon = nullptr;
    std::unique_ptr<CToolTipCtrl> m_toolTip;
    CHelmLinkLogFile m_navigationLog;
    CHelmLinkLogFile m_settingsLog;
};
