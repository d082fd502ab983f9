// CAutoSurvey: the automatic-survey settings of a survey session: by which
// rule recording starts and stops (fix numbers, distances before the start
// and beyond the end of the line, MP values, calendar times or area rules),
// how the next line is chosen, the off-track window and heading check, when
// storage files are split, and the automatic data transfer (a CBackup).
//
// The decision operations are pure functions of the settings and the values
// handed in; the caller acts on them. Start and stop times are local
// calendar times, in the archive and the registry alike.
#pragma once

#include "corelink/Backup.h"
#include "geometry/RealPolygon.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <vector>

class CArchive;
class CHVLRegistry;

// A candidate area: a line of a line file, found again by its record number.
// Only file, line and id are stored; the polygon is filled by the session
// from the matching route.
struct sAreaLocation {
    CString File;
    CString Line;
    int Id = 0;
    CRealPolygon Polygon;
};

// One area rule. The codes are the business of the rules' users; this class
// only keeps them.
struct sAreaRule {
    int What = 1;
    int When = 0;
    sAreaLocation Where;
    int Else = 3;
    int Parameter = 0;  // not in the registry
    double Value = 0.0; // not in the registry
};

class CAreaRuleList {
public:
    enum : uint32_t { FlagInForce = 1 };

    // Appends a copy; its index.
    int Add(const sAreaRule& rule);
    int GetCount() const { return static_cast<int>(Rules.size()); }
    // False when i is not a rule's index.
    bool GetAt(int i, sAreaRule& out) const;

    uint32_t Flags = 0; // bit 0: the area rules are in force
    std::vector<sAreaRule> Rules;
    std::vector<sAreaLocation> Locations; // copied with the object, never stored
};

class CAutoSurvey : public CObject {
    DECLARE_SERIAL(CAutoSurvey)
public:
    // Rule types (Type); any other value means disabled.
    enum { TypeFix = 1, TypeDistance = 2, TypeMP = 3, TypeTime = 4, TypeArea = 5 };
    // Split modes (AutoSplitMode).
    enum { SplitManual = 0, SplitTime = 1, SplitDbSize = 2, SplitDtmSize = 3 };
    // Results of CheckFix, CheckDistance, CheckMP and CheckTime.
    enum { BeforeStart = 0, Record = 1, PastStop = 2 };

    CAutoSurvey();
    ~CAutoSurvey() override;
    // Start and stop times become the current local time; LastSplitTime and
    // the area locations stay.
    void SetDefaults();

    // Every stored member, both rule vectors and the backup; not LastSplitTime.
    // A copy is made as by assignment.
    CAutoSurvey(const CAutoSurvey& other);
    CAutoSurvey& operator=(const CAutoSurvey& other);

    // Writes version 4; reads versions 1 to 4. Another version raises
    // CArchiveException badSchema with "File <name>: (CAutoSurvey class)".
    void Serialize(CArchive& ar) override;
    // Returns 1.
    int ReadRegistry(const CHVLRegistry& parent);
    void WriteRegistry(const CHVLRegistry& parent);

    // Decisions: BeforeStart, Record or PastStop.
    int CheckFix(int fix, BOOL ascending) const;
    // fromStart: signed distance from the start of the line (negative before
    // it); toEnd: signed distance to its end (negative beyond it).
    int CheckDistance(double fromStart, double toEnd) const;
    int CheckMP(double mp, BOOL ascending) const;
    // A start or stop time that is no valid local calendar time counts as
    // not set: it neither holds recording back nor stops it.
    int CheckTime() const;
    // 1 when the test passes or does not apply, 0 when it fails.
    int CheckOfftrack(double crossTrack) const;
    int CheckHeading(double heading, double lineBearing) const;

    // A start time before now becomes now (local); a stop time not later
    // than the start becomes the start. A time that is not set counts as
    // elapsed.
    void AdjustTimes();
    // Stop minus start in whole seconds (low 32 bits); 0 when either time is
    // not set.
    int GetRecordingPeriod() const;

    bool IsTimeToSplit();
    void ResetSplitTimer();

    // Texts; -1 takes the own setting.
    CString GetTypeText(int type = -1) const;
    CString GetSplitModeName(int mode = -1) const;
    CString GetSplitText(int mode = -1) const;
    // 0 "Disabled", 1 "Planning", 2 "Dynamic"; -1 takes NextLineSelType (how
    // the next line is chosen). Empty text for other values.
    CString GetSelectionName(int value = -1) const;

    int Version;
    int Type;
    int LineBearingType;
    int NextLineSelType;
    int StartRecording;
    int StopRecording;
    int StartFix;
    int StopFix;
    int StartDSOL;
    int StopDEOL;
    int StartMP;
    int StopMP;
    SYSTEMTIME StartTime; // local calendar time
    SYSTEMTIME StopTime;  // local calendar time
    int UseOfftrackWindow;
    int OfftrackWindow;
    int SelectNextLine;
    int WaitSeconds;
    int HeadingCheck;
    CAreaRuleList AreaRules;
    int AutoSplitMode;
    uint32_t MaxSizeDb;
    uint32_t MaxSizeDTM;
    int MaxPeriodMin;
    int64_t LastSplitTime; // C time value of the last split mark; run-time state
    int SpareValue;
    CBackup Backup;
};
