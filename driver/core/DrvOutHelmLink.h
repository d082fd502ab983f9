// CDrvOutHelmLink: the autopilot driver core. The worker thread creates it
// with the main dialog and runs the framework's command-and-output loop on
// it; it holds every piece of state of the steering computation and reaches
// the dialog only through the dialog's shared records, its window timers and
// the window the core's settings show or hide.
//
// Phases: constructed (no settings yet), initialised (after the first
// "CMD_SETTINGS": buffers, paths and lists exist), exiting (after
// "CMD_EXIT"). Every operation runs on the worker thread.
#pragma once

#include "corelink/AutoSurvey.h"
#include "corelink/DrvOutputUI.h"
#include "corelink/IpcBuffer.h"
#include "corelink/MbeResult.h"
#include "corelink/NodeResult.h"
#include "corelink/RemoteCmd.h"
#include "corelink/Session.h"
#include "corelink/SessionBuffer.h"
#include "driver/core/NodeResultHistory.h"
#include "driver/core/SwathCoverage.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <boost/circular_buffer.hpp>

#include <array>
#include <memory>

class CAdjDefList;
class CDriverDefLists;
class IHelmLinkView;

// Size of the chart-datum record of settings block 9.
inline constexpr size_t kChartDatumRecordSize = 3080;
// The area states the position step reports, kept for the update step.
inline constexpr size_t kStateHistoryCapacity = 10;

class CDrvOutHelmLink : public CDrvOutputUI
{
  public:
    // The dialog is borrowed; it outlives the driver core.
    explicit CDrvOutHelmLink(IHelmLinkView* dialog);
    ~CDrvOutHelmLink() override;

    // --- Framework operations ---------------------------------------------------------
    // 1 without an attempt for a negative port; otherwise the connection to
    // the autopilot at the settings' address.
    int ResetPort() override;
    // The framework's initialisation; true whatever it reports.
    bool OnInit() override;
    // A paused live coverage resumes collecting before recording starts.
    bool OnRecord() override;
    bool OnStop() override;
    bool OnPause() override;
    // Tells the dialog (timer 4) before the framework closes its port.
    void OnExit() override;
    // The settings intake (DrvOutHelmLinkSettings.cpp).
    bool OnSettings() override;
    bool OnSplit() override;
    // The update and output steps.
    bool ReadResult() override;
    void Output() override;
    void OnCycleUI() override;

    // --- Own operations ---------------------------------------------------------------
    // Recording and not paused.
    bool IsRecording() const;
    static bool IsResultValid(DWORD status);
    // KeepHistory of the advanced settings, read under their lock.
    LONG GetKeepHistory();
    // The autopilot's host text "a.b.c.d" from the settings record's address
    // bytes in memory order.
    static CString FormatHost(const sSysDef& settings);

    // Takes the session's selected line as the mainline and offers the
    // session's routes as survey areas (DrvOutHelmLinkMainline.cpp).
    void TakeSessionMainline();
    // The turning track towards the target of the code, and the track file
    // written from it.
    virtual void BuildTurningTrack(int code);
    virtual void SaveTrackFile(int code);

    // --- State, for the steps and their tests -------------------------------------------
    IHelmLinkView* GetDialog() const { return m_dialog; }
    int IsInitialised() const { return m_initialised; }
    int GetOutputFormat() const { return m_outputFormat; }
    CIpcBuffer* GetNodeResultBuffer() const { return m_resultBuffer.get(); }
    CIpcBuffer* GetMbeBuffer() const { return m_mbeBuffer.get(); }
    CMbeResult* GetMbeResults() const { return m_mbeResults.get(); }
    const std::array<BYTE, kChartDatumRecordSize>& GetChartDatumRecord() const { return m_chartDatumRecord; }
    DWORD GetSettingsNodeId() const { return m_settingsNodeId; }
    DWORD GetResultNodeId() const { return m_resultNodeId; }
    CSurveyLine& PreviousLine() { return m_previousLine; }
    CSurveyLine& Mainline() { return m_mainline; }
    CSurveyLine& TurningTrack() { return m_turningTrack; }
    sSwathCoverage& AppliedCoverage() { return m_appliedCoverage; }
    sSwathCoverage& LiveCoverage() { return m_liveCoverage; }
    CNodeResultHistory& History() { return m_history; }
    CSession& Session() { return m_session; }
    CAutoSurvey& AutoSurvey() { return m_autoSurvey; }
    const CString& GetTrackFilePath() const { return m_trackFilePath; }
    const CString& GetLineFilePath() const { return m_lineFilePath; }
    void SetLineFilePath(const CString& path) { m_lineFilePath = path; }
    CRemoteCmd& RemoteCommands() { return m_remote; }
    CDriverDefLists& FrameworkLists() { return *m_frameworkLists; }

  private:
    // The parts of the settings intake.
    void TakeFirstSettings(CIpcBuffer& settings);
    std::unique_ptr<CAdjDefList> ReadSetups(CIpcBuffer& settings);
    void TakeSession();
    // The chart datum is built from the record once the datum classes are
    // part of the build; until then the record is kept as it came.
    void CreateChartDatum();

    IHelmLinkView* m_dialog;
    CDriverDefLists* m_frameworkLists = nullptr; // owned by the framework
    int m_outputFormat = 0;
    std::array<BYTE, kChartDatumRecordSize> m_chartDatumRecord{};
    std::unique_ptr<CIpcBuffer> m_resultBuffer;
    std::unique_ptr<CIpcBuffer> m_mbeBuffer;
    std::unique_ptr<CMbeResult> m_mbeResults;
    DWORD m_settingsNodeId = 0;
    DWORD m_resultNodeId = 0;
    CSurveyLine m_previousLine;
    CSurveyLine m_mainline;
    CSurveyLine m_turningTrack;
    sSwathCoverage m_appliedCoverage;
    sSwathCoverage m_liveCoverage;
    CNodeResultHistory m_history;
    CSession m_session;
    CSessionBuffer m_sessionBuffer;
    CAutoSurvey m_autoSurvey;
    sNodeResult m_abortRecord;
    float m_abortLineBearing = 0.0f;
    CString m_trackFilePath;
    CString m_lineFilePath;
    boost::circular_buffer<int> m_stateHistory;
    CRemoteCmd m_remote;
    int m_initialised = 0;
};
