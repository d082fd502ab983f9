// CReplayDef: what part of a survey database is replayed: all of it, a fix
// range or a time span, with optional start and end limits, checked against
// the fix and time range of the database. It travels in the session's
// archive stream and is kept in the registry below the session's key
// ("ReplayDef").
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/ui/ControlsFwd.h"

class CArchive;
class CHVLRegistry;

class CReplayDef : public CObject {
    DECLARE_SERIAL(CReplayDef)
public:
    enum { ModeEntire = 0, ModeFixRange = 1, ModeTimeSpan = 2 };

    // The database range starts as fixes 0 to 0 and two invalid times.
    CReplayDef();
    ~CReplayDef() override;
    // Leaves the database range alone.
    void SetDefaults();

    // Copies the database range as well.
    // A copy is made as by assignment.
    CReplayDef(const CReplayDef& other);
    CReplayDef& operator=(const CReplayDef& other);
    bool operator!=(const CReplayDef& other) const;

    // Version 1 only; another version raises CArchiveException badSchema
    // with "File <name>: (CReplayDef class)". The database range is not stored.
    void Serialize(CArchive& ar) override;
    // A missing value leaves the member as it was after the defaults. Returns 1.
    int ReadRegistry(const CHVLRegistry& parent);
    // Writes only the values of the current mode; values of other modes
    // written earlier stay in the key.
    void WriteRegistry(const CHVLRegistry& parent);

    // Stores the range, then Validate(true).
    void SetDatabaseRange(int firstFix, int lastFix, const CHVLTime& firstTime, const CHVLTime& lastTime);
    // Brings the limits inside the database range (either fix direction);
    // with resetMode, a mode whose limits had to move falls back to the
    // entire database.
    void Validate(bool resetMode);
    bool IsRangeValid(int mode) const;

    CHVLTime GetFromTime() const { return FromTime; }
    CHVLTime GetToTime() const { return ToTime; }
    CHVLTime GetFirstTime() const { return FirstTime; }
    CHVLTime GetLastTime() const { return LastTime; }

    // -1: the own Mode. Empty text outside 0..2.
    CString GetModeName(int mode = -1) const;
    // Empties the combo box, adds the three mode names with item data 0 to 2; the item count.
    static int FillModeCombo(CComboBox& combo);
    // -1: the own Mode.
    CString GetDescription(int mode = -1) const;

    int Version;
    int Mode;
    int From; // a start limit is set
    int To;   // an end limit is set
    int FromFix;
    int ToFix;
    CHVLTime FromTime;
    CHVLTime ToTime;
    int Flags; // kept and stored, not interpreted here
    // Range of the database; neither stored nor read.
    int FirstFix;
    int LastFix;
    CHVLTime FirstTime;
    CHVLTime LastTime;
};
