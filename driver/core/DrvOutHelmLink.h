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
#include "driver/core/AutopilotMessages.h"
#include "driver/core/NodeResultHistory.h"
#include "driver/core/SwathCoverage.h"
#include "driver/net/TCPControl.h"
#include "geometry/Arcs.h"
#include "geometry/SurveyLine.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <boost/circular_buffer.hpp>

#include <array>
#include <memory>

class CAdjDefList;
class CChartDatum;
class CDriverDefLists;
class CSection;
class IHelmLinkView;

// Size of the chart-datum record of settings block 9.
inline constexpr size_t kChartDatumRecordSize = 3080;
// The area states the position step reports, kept for the update step.
inline constexpr size_t kStateHistoryCapacity = 10;
// Bytes of the line command's payload and the longest path it carries.
inline constexpr size_t kLineCommandPayloadSize = 464;
inline constexpr size_t kLineCommandMaxPath = 259;
// The turn start setting "Vessel to Swath coverage".
inline constexpr LONG kTurnStartSwathCoverage = 2;
// A heading of this value is none: the course stands for it.
inline constexpr double kNoHeading = -1.0;

// The straight distance between two points of the plane.
inline double PlaneDistance(double x0, double y0, double x1, double y1)
{
    return ArcLength(x0, y0, x1, y1, 0.0);
}

// The steering values of the selected node against the followed line,
// cleared and filled by each ComputeLineValues that finds a line.
struct SteeringValues {
    int32_t ActiveSection = 0;       // 0-based section the position belongs to
    float CrossTrack = 0.0f;         // positive right of the direction of travel
    float AlongSpeed = 0.0f;         // speed over ground along the line bearing
    float CrossSpeed = 0.0f;         // ... across it, positive to the right
    float KpKm = 0.0f;               // KP at the position times 0.001
    float DistanceToWaypoint = 0.0f; // positive to the start before it, negative past the end
};

// One candidate for the start or the end of a turning track.
struct sTurnPoint {
    double x = 0.0; // easting
    double y = 0.0; // northing
    double bearing = 0.0;
    bool valid = false;
};

// The candidates of GetTurnPoints, in this order.
enum : int {
    kTurnVessel = 0,        // the current node result
    kTurnPreviousExit = 1,  // the end of the previous line nearest the vessel
    kTurnMainline = 2,      // the entry point on the mainline
    kTurnSwathLine = 3,     // the entry point on the chosen swath line
    kTurnResume = 4,        // where the aborted mission resumes
    kTurnPointCount = 5,
};

// Thins the line's vertices with Douglas-Peucker at the distance limit and
// rebuilds it from straight sections; the new section count.
int ReduceLineSections(CSurveyLine& line, double limit);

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

    // The position step (DrvOutHelmLinkPosition.cpp): the selected node's
    // newest result as the current node result; 1 when a new one was taken.
    int ProcessNodePosition(LONG& areaState, double& areaValue);
    // False when neither result buffer nor the node selection has changed
    // since the last pass (looked at without the buffers' locks).
    bool NewResultsMayWait();
    // The virtual node of the settings applied to the record.
    void ApplyVirtualNode(const CVirtual& settings, sNodeResult& record, double& predictedDistance);

    // The steering values (DrvOutHelmLinkSteering.cpp): false when the
    // followed line has no section; otherwise the grid bearing of the line
    // at the position.
    bool ComputeLineValues(double& lineBearing);
    // The turning track while it has sections, else the mainline.
    CSurveyLine& FollowedLine();
    static double GetFilteredLineBearing(CSurveyLine& line, int halfWindow);
    static double GetSectionBearing(const CSection& section);

    // Converts position (latitude, longitude, height in degrees and metres on
    // the WGS 84 side; or easting, northing, height on the grid) in place
    // through the chart datum: grid to geographic, or back with toGrid.
    // False, the position unchanged, when the datum refuses; each cause is
    // logged once.
    bool ConvertPosition(double position[3], bool toGrid);

    // The update step's parts (DrvOutHelmLinkUpdate.cpp).
    void SendLineCommand(const CString& path, LONG recordId);
    // The swath sample of this cycle; false while the swath coverage is not built.
    virtual bool CollectSwathSample(sCoverageSample& sample);

    // --- State, for the steps and their tests -------------------------------------------
    IHelmLinkView* GetDialog() const { return m_dialog; }
    int IsInitialised() const { return m_initialised; }
    int GetOutputFormat() const { return m_outputFormat; }
    CIpcBuffer* GetNodeResultBuffer() const { return m_resultBuffer.get(); }
    CIpcBuffer* GetMbeBuffer() const { return m_mbeBuffer.get(); }
    CMbeResult* GetMbeResults() const { return m_mbeResults.get(); }
    const std::array<BYTE, kChartDatumRecordSize>& GetChartDatumRecord() const { return m_chartDatumRecord; }
    // Null before the first settings.
    CChartDatum* GetChartDatum() const { return m_chartDatum.get(); }
    const SteeringValues& GetSteeringValues() const { return m_steering; }
    // The current node result (the framework's record).
    sNodeResult& CurrentResult() { return m_resultRecord; }
    const boost::circular_buffer<int>& StateHistory() const { return m_stateHistory; }
    sNodeResult& AbortRecord() { return m_abortRecord; }
    float GetAbortLineBearing() const { return m_abortLineBearing; }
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
    void SetTrackFilePath(const CString& path) { m_trackFilePath = path; }
    CRemoteCmd& RemoteCommands() { return m_remote; }
    CDriverDefLists& FrameworkLists() { return *m_frameworkLists; }

  private:
    // The parts of the settings intake.
    void TakeFirstSettings(CIpcBuffer& settings);
    std::unique_ptr<CAdjDefList> ReadSetups(CIpcBuffer& settings);
    void TakeSession();
    // The chart datum from the kept record of settings block 9.
    void CreateChartDatum();
    // The node id the history follows for NodeId: -1 the core's, -2 the set-up's.
    LONG SelectedHistoryNode() const;
    void CarryOutAction(LONG code);
    void LogOnce(unsigned cause, const char* text);
    void EnableActionButtons();

    IHelmLinkView* m_dialog;
    CDriverDefLists* m_frameworkLists = nullptr; // owned by the framework
    int m_outputFormat = 0;
    std::array<BYTE, kChartDatumRecordSize> m_chartDatumRecord{};
    std::unique_ptr<CChartDatum> m_chartDatum;
    unsigned m_loggedCauses = 0; // LogOnce's causes already said
    // The position step's area counters: positions while recording, and
    // while stopped.
    int m_activeCount = 0;
    int m_idleCount = 0;
    std::unique_ptr<CIpcBuffer> m_resultBuffer;
    // The change stamps of the two result buffers and the node selection at
    // the last look: a pass that finds all of them unchanged has nothing new
    // to read and takes no cross-process lock.
    struct sSeenResults {
        uint64_t nodeResults = CIpcBuffer::kUnknownStamp;
        uint64_t results1 = CIpcBuffer::kUnknownStamp;
        LONG nodeId = 0;
        LONG adjId = 0;
    };
    sSeenResults m_seenResults;
    std::unique_ptr<CIpcBuffer> m_mbeBuffer;
    std::unique_ptr<CMbeResult> m_mbeResults;
    DWORD m_settingsNodeId = 0;
    DWORD m_resultNodeId = 0;
    SteeringValues m_steering;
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

    // --- Output step ---------------------------------------------------------------------
    // (DrvOutHelmLinkOutput.cpp, AutopilotMessages.cpp)
  public:
    // The fields of an NMEA or TNT sentence of the result, with the
    // cross-track error in the unit (1 metres, 2 feet, else nautical miles).
    void FillAutopilotFields(const sNodeResult& result, int unit, sAutopilotFields& fields);
    // The message of an NMEA format of the output format (4, 5, 6, 8), with
    // RMB and RMC when IncludeRmbRmc is set; empty for any other format.
    CString FormatNmeaSentence();
    // RobNav-AP9 of the grid line bearing, degrees.
    CString FormatRobNavAp9(double lineBearing);
    // GGA, HDT and PRDID of the current node result.
    CString FormatExtraSentences();
    // The message of the output format for the line bearing of the cycle.
    CString FormatOutputMessage(double lineBearing);
    CTCPControl& Connection() { return m_connection; }
    // Tests choose the format without the dialog's action.
    void SetOutputFormat(int format) { m_outputFormat = format; }

  private:
    // Sends the message, connecting first when there is no connection; the
    // status text of the attempt (empty when sent).
    CString SendToAutopilot(const CString& message);
    // The end point of the followed line's active section in latitude and
    // longitude; false, logged once per cause, when it cannot be converted.
    bool DestinationPosition(CSurveyLine& line, double& latitude, double& longitude);

    CTCPControl m_connection; // closed, buffer size 10240
    unsigned m_destinationFailuresLogged = 0;
    // --- End of the output step ----------------------------------------------------------

    // --- Turning track and the driver's line files -------------------------------------
    // (DrvOutHelmLinkTurning.cpp, DrvOutHelmLinkFiles.cpp)
  public:
    // The five candidates for TurnStop; enterAtEnd tells that the mainline's
    // entry is its last point. True when the vessel and one of the mainline,
    // swath-line and resume candidates are valid.
    bool GetTurnPoints(sTurnPoint points[kTurnPointCount], LONG turnStop, bool& enterAtEnd);
    // The chosen swath line as the active mainline of the line file, and the
    // core asked to activate it once the file is saved.
    void StoreActiveMainline(int code);

  protected:
    // The clock text that stamps the turning-track reports.
    virtual CString ReportClockText();

  private:
    // False, said once, when the path lies in no project folder.
    bool HasProjectFolder(const CString& path);
    void ReportFileProblem(const CString& problem);
    // --- End of the turning track ------------------------------------------------------
};
