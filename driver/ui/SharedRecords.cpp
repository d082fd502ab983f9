#include "driver/ui/SharedRecords.h"

#include <cstring>

sLineRef& sLineRef::operator=(const sLineRef& other)
{
    if (this != &other) {
        FileName = other.FileName;
        LineName = other.LineName;
        RecId = other.RecId;
    }
    return *this;
}

void sLineRef::Clear()
{
    FileName.Empty();
    LineName.Empty();
    RecId = 0;
}

// --- CSharedSettings ---------------------------------------------------------------

CSharedSettings::CSharedSettings()
{
    Reset();
}

void CSharedSettings::Reset()
{
    CSingleLock lock(this, TRUE);
    ActionCode = ACTION_NONE;
    Format = 0;
    SurveyArea.Clear();
    OriginalMainline.Clear();
    SurveyAreas.clear();
    SystemUse.clear();
    SmoothBearingOutput = true;
}

void CSharedSettings::SetAction(LONG code)
{
    CSingleLock lock(this, TRUE);
    ActionCode = code;
}

LONG CSharedSettings::GetFormat()
{
    CSingleLock lock(this, TRUE);
    return Format;
}

void CSharedSettings::SetFormat(LONG format)
{
    CSingleLock lock(this, TRUE);
    Format = format;
}

BOOL CSharedSettings::GetSurveyArea(CString& fileName, CString& lineName, LONG& recId)
{
    CSingleLock lock(this, TRUE);
    fileName = SurveyArea.FileName;
    lineName = SurveyArea.LineName;
    recId = SurveyArea.RecId;
    return TRUE;
}

void CSharedSettings::SetSurveyArea(const CString& fileName, const CString& lineName, LONG recId)
{
    CSingleLock lock(this, TRUE);
    SurveyArea = sLineRef(fileName, lineName, recId);
}

BOOL CSharedSettings::GetSurveyAreas(std::vector<sLineRef>& areas)
{
    CSingleLock lock(this, TRUE);
    areas = SurveyAreas;
    return TRUE;
}

BOOL CSharedSettings::GetSystemUse(std::map<LONG, bool>& systemUse)
{
    CSingleLock lock(this, TRUE);
    systemUse = SystemUse;
    return TRUE;
}

// --- CSharedResults ----------------------------------------------------------------

CSharedResults::CSharedResults()
{
    Reset();
}

void CSharedResults::Reset()
{
    CSingleLock lock(this, TRUE);
    // The record shows nothing until the first output cycle: not even its size.
    std::memset(static_cast<void*>(&Result), 0, sizeof Result);
    AreaState = 0;
    AreaDistance = 0.0;
    Message.Empty();
    Status.Empty();
    ExtraSentences.Empty();
    TurnStatus.Empty();
}

double CSharedResults::GetAreaDistance()
{
    CSingleLock lock(this, TRUE);
    return AreaDistance;
}

// --- CAdvancedSettings -------------------------------------------------------------

CAdvancedSettings::CAdvancedSettings(const CAdvancedSettings& other) : CCriticalSection()
{
    *this = other;
}

CAdvancedSettings& CAdvancedSettings::operator=(const CAdvancedSettings& other)
{
    if (this == &other)
        return *this;
    CSingleLock lock(this, TRUE);
    SwathTrackingAlways = other.SwathTrackingAlways;
    DebugLogging = other.DebugLogging;
    BetaTester = other.BetaTester;
    StoreActiveMainline = other.StoreActiveMainline;
    KeepHistory = other.KeepHistory;
    IconName = other.IconName;
    return *this;
}

// --- CActionSettings ---------------------------------------------------------------

CActionSettings::CActionSettings(const CActionSettings& other) : CCriticalSection()
{
    *this = other;
}

CActionSettings& CActionSettings::operator=(const CActionSettings& other)
{
    if (this == &other)
        return *this;
    CSingleLock lock(this, TRUE);
    DialogKind = other.DialogKind;
    RemoveTurningTrack = other.RemoveTurningTrack;
    ClearSwathCoverage = other.ClearSwathCoverage;
    RestoreMainline = other.RestoreMainline;
    CalculateChoice = other.CalculateChoice;
    ControllerStatusChoice = other.ControllerStatusChoice;
    DisableOutput = other.DisableOutput;
    RememberLocation = other.RememberLocation;
    ChangeControllerStatus = other.ChangeControllerStatus;
    ResumeTarget = other.ResumeTarget;
    EnableOutput = other.EnableOutput;
    CreateTurningTrack = other.CreateTurningTrack;
    ResumeStartRecording = other.ResumeStartRecording;
    RecordingState = other.RecordingState;
    HasTurningTrack = other.HasTurningTrack;
    HasSwathCoverage = other.HasSwathCoverage;
    AutoRecordingRules = other.AutoRecordingRules;
    AbortEasting = other.AbortEasting;
    AbortNorthing = other.AbortNorthing;
    return *this;
}

// --- CVirtual ----------------------------------------------------------------------

CVirtual::~CVirtual()
{
    Mode = 0;
    PredictionTime = 0;
    BaselineLength = 0;
    BaselineDirection = 0;
}

// --- CCoverageSettings -------------------------------------------------------------

sCoverageSettings CCoverageSettings::Get() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_values;
}

void CCoverageSettings::Set(const sCoverageSettings& values)
{
    CSingleLock lock(&m_lock, TRUE);
    m_values = values;
}

// --- CLockedText -------------------------------------------------------------------

CString CLockedText::Get() const
{
    CSingleLock lock(&m_lock, TRUE);
    return m_text;
}

void CLockedText::Set(const CString& text)
{
    CSingleLock lock(&m_lock, TRUE);
    m_text = text;
}
