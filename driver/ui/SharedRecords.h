// The records that the worker (the driver core) and the user-interface
// thread (the main dialog) share. The four records with a lock derive from
// the recursive critical section; their fields are touched between Lock and
// Unlock of their own record, and no code path holds two of these locks at
// once. Every field of the virtual-node record is one relaxed atomic; the
// dialog's coverage settings block is handed over whole under a small lock
// of its own.
#pragma once

#include "corelink/NodeResult.h"
#include "driver/ui/RelaxedValue.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

#include <map>
#include <vector>

// A reference to one survey line: its file, its name and its record id in
// that file (0: no line).
struct sLineRef {
    CString FileName;
    CString LineName;
    LONG RecId = 0;

    sLineRef() = default;
    sLineRef(const CString& fileName, const CString& lineName, LONG recId)
        : FileName(fileName), LineName(lineName), RecId(recId)
    {
    }
    sLineRef(const sLineRef& other) = default;
    sLineRef& operator=(const sLineRef& other);

    void Clear();
    bool HasLine() const { return RecId > 0; }
};

// Action codes of CSharedSettings::ActionCode: one pending code at a time.
enum eHelmLinkAction : LONG {
    ACTION_NONE = 0,
    ACTION_APPLY_SETTINGS = 1,
    ACTION_REMOVE = 2,
    ACTION_CALCULATE = 3,
    ACTION_ABORT = 4,
    ACTION_RESUME = 5,
    ACTION_REVERSE = 6,
    ACTION_RESET_OFFSETS = 7,
    ACTION_SELECT_NODE = 8,
    ACTION_FORMAT = 9,
    ACTION_COVERAGE_SETTINGS = 10,
};

// The operator's choices and the one pending action code.
class CSharedSettings : public CCriticalSection
{
  public:
    CSharedSettings();
    CSharedSettings(const CSharedSettings&) = delete;
    CSharedSettings& operator=(const CSharedSettings&) = delete;

    // Back to the defaults; CurrentMainline is left as it is.
    void Reset();
    // A later code replaces one the worker has not taken yet.
    void SetAction(LONG code);
    LONG GetFormat();
    void SetFormat(LONG format);
    BOOL GetSurveyArea(CString& fileName, CString& lineName, LONG& recId);
    void SetSurveyArea(const CString& fileName, const CString& lineName, LONG recId);
    BOOL GetSurveyAreas(std::vector<sLineRef>& areas);
    BOOL GetSystemUse(std::map<LONG, bool>& systemUse);

    LONG ActionCode = 0;
    LONG Format = 0;
    sLineRef SurveyArea;
    std::vector<sLineRef> SurveyAreas;
    std::map<LONG, bool> SystemUse;
    bool SmoothBearingOutput = true;
    sLineRef OriginalMainline;
    sLineRef CurrentMainline;
};

// What the worker produced in its last output cycle.
class CSharedResults : public CCriticalSection
{
  public:
    CSharedResults();
    CSharedResults(const CSharedResults&) = delete;
    CSharedResults& operator=(const CSharedResults&) = delete;

    // The result record all zero (its size field too), the area values 0,
    // the four texts empty.
    void Reset();
    double GetAreaDistance();

    sNodeResult Result;
    LONG AreaState = 0;
    double AreaDistance = 0.0;
    CString Message;
    CString Status;
    CString ExtraSentences;
    CString TurnStatus;
};

// The advanced flags.
class CAdvancedSettings : public CCriticalSection
{
  public:
    CAdvancedSettings() = default;
    // A private copy: locks the copy, not the source.
    CAdvancedSettings(const CAdvancedSettings& other);
    // Locks the target only; self-assignment does nothing.
    CAdvancedSettings& operator=(const CAdvancedSettings& other);

    bool SwathTrackingAlways = true;
    bool DebugLogging = true;
    bool BetaTester = false;
    bool StoreActiveMainline = true;
    LONG KeepHistory = 1;
    CString IconName = "icon_solid_circle";
};

// The options of the mission-action dialogs and the worker states they show.
class CActionSettings : public CCriticalSection
{
  public:
    CActionSettings() = default;
    CActionSettings(const CActionSettings& other);
    // Locks the target only; self-assignment does nothing.
    CActionSettings& operator=(const CActionSettings& other);

    LONG DialogKind = 0;
    LONG RemoveTurningTrack = 1;
    LONG ClearSwathCoverage = 1;
    LONG RestoreMainline = 0;
    LONG CalculateChoice = 0;
    LONG ControllerStatusChoice = 0;
    LONG DisableOutput = 1;
    LONG RememberLocation = 1;
    LONG ChangeControllerStatus = 1;
    LONG ResumeTarget = 1;
    LONG EnableOutput = 1;
    LONG CreateTurningTrack = 1;
    LONG ResumeStartRecording = 0;
    LONG RecordingState = 0; // 0 stopped, 1 recording, 2 paused
    BYTE HasTurningTrack = 0;
    BYTE HasSwathCoverage = 0;
    BYTE AutoRecordingRules = 0;
    double AbortEasting = 0.0;
    double AbortNorthing = 0.0;
};

// The virtual-node settings; no lock.
class CVirtual
{
  public:
    CVirtual() = default;
    CVirtual(const CVirtual&) = default;
    CVirtual& operator=(const CVirtual&) = default;
    virtual ~CVirtual();

    RelaxedValue<LONG> Mode;              // 0 none, 1 extend the baseline, 2 predict
    RelaxedValue<LONG> PredictionTime;    // seconds
    RelaxedValue<LONG> BaselineLength;    // whole metres; negative behind the node
    RelaxedValue<LONG> BaselineDirection; // 0 course, 1 heading
};

// The coverage settings block as the swath-coverage objects keep it.
struct sCoverageSettings {
    LONG TurnSwathOfftrack = 0;
    LONG TurnDampingFactor = 0;
    double TurnExtraOfftrack = 0.0;
    LONG TurnMoveDirection = 0;
    bool MoveToStarboard = true;
    LONG TurnSwathLineType = 0;
    LONG SmoothTrackIterator = 1;
    LONG SmoothHeadingIterator = 1;
    LONG TurnOverlapPercentage = 0;
    LONG SectionReducer = 50;
};

// The dialog's coverage settings block: written on the user-interface thread
// and taken whole by the worker, so each side sees one consistent block.
class CCoverageSettings
{
  public:
    CCoverageSettings() = default;
    CCoverageSettings(const CCoverageSettings&) = delete;
    CCoverageSettings& operator=(const CCoverageSettings&) = delete;

    sCoverageSettings Get() const;
    void Set(const sCoverageSettings& values);

  private:
    mutable CCriticalSection m_lock;
    sCoverageSettings m_values;
};

// A text that one thread replaces while the other reads it: both take a
// small lock of its own and the reader gets a copy.
class CLockedText
{
  public:
    CLockedText() = default;
    explicit CLockedText(const CString& text) : m_text(text) {}
    CLockedText(const CLockedText&) = delete;
    CLockedText& operator=(const CLockedText&) = delete;

    CString Get() const;
    void Set(const CString& text);

  private:
    mutable CCriticalSection m_lock;
    CString m_text;
};
