// CSysDefList: the project's system definitions, with the questions the
// suite asks about systems: types, derived systems, the system of a header
// record, and which settings changed between two versions of a record.
#pragma once

#include "definitions/DefList.h"
#include "definitions/records/DefRecords.h"
#include "platform/win32/Types.h"

class CDbFile;
struct sHdrEntry;

// Bits of CSysDefList::GetDifferenceMask and CSysDefList::CopyByMask.
enum eSysDefDifference : LONG {
    SYSDIFF_IDENTITY = 0x001,
    SYSDIFF_DEVICE = 0x002,
    SYSDIFF_PORT = 0x004,
    SYSDIFF_COMMUNICATION = 0x008,
    SYSDIFF_EXTRA12 = 0x010,
    SYSDIFF_PARAM44 = 0x020,
    SYSDIFF_OUTPUT_INTERVAL = 0x040,
    SYSDIFF_NAME = 0x080,
    SYSDIFF_EXTRA3 = 0x100,
    SYSDIFF_FLAGS = 0x200,
};

class CSysDefList : public CDefList<sSysDef>
{
  public:
    using CDefList<sSysDef>::CDefList;

    // The list's database block; every record read passes through
    // UpgradeDeviceCode, then the list through ReplaceRetiredDeviceCodes.
    int ReadFromFile(CDbFile& file);

    // 0 for an id below 1 or none.
    LONG GetSystemType(LONG id) const;
    // Null for a type below 1 or none.
    sSysDef* FindFirstOfType(LONG type);
    BOOL HasSystemOfType(LONG type) const;
    BOOL HasSatelliteNavigationSystem() const;
    // The first system of type 16, 41 or 46 whose key 1 is the id; null for
    // an id below 1 or none.
    sSysDef* FindOffsetSystemOf(LONG id);
    sSysDef* FindComputedAttitudeOf(LONG id);
    sSysDef* FindComputedHeightOf(LONG id);
    // Key 1 of every position navigation system (type 12) that holds the old
    // id becomes the new id.
    void RetargetPositionSystems(LONG oldId, LONG newId);
    // The lowest unused id from 1 to 999999; 0 when all are taken.
    LONG GetFirstFreeId() const;
    // The first system named exactly so; -1 when none.
    LONG FindIdByName(const char* name) const;
    // The id of the first system of the type; -1 when none.
    LONG FindIdOfType(LONG type) const;
    // The system a header record belongs to; -1 for a null entry, a record
    // type outside 65 to 266, or a type without a rule.
    LONG GetSystemIdOfHeaderEntry(const sHdrEntry* entry) const;

    // Key look-ups over the int32 words of a header record's data (the
    // caller's pointer holds at least the words named); each gives the id of
    // the first matching system in list order, -1 when none matches.
    // Keys 1 to 3 against words 0-2, and against words 2-4, of a position
    // navigation system (type 12).
    LONG FindPositionSystemByKeys(const LONG* data) const;
    LONG FindPositionSystemByLaterKeys(const LONG* data) const;
    // Keys 1 and 2 against words 0-1, and against words 1-2, of a USBL
    // system (type 2).
    LONG FindUsblSystemByKeys(const LONG* data) const;
    LONG FindUsblSystemByLaterKeys(const LONG* data) const;
    // Keys 1 and 2 against words 1-2: attitude sensor (type 3), singlebeam
    // echosounder or magnetometer (types 1 and 35), singlebeam only (type 1).
    LONG FindAttitudeSensorByKeys(const LONG* data) const;
    LONG FindSinglebeamOrMagnetometerByKeys(const LONG* data) const;
    LONG FindSinglebeamByKeys(const LONG* data) const;
    // The system of a type whose id equals one data word.
    LONG FindOutputSystemById(const LONG* data) const;        // type 15, word 0
    LONG FindMultibeamById(const LONG* data) const;           // type 20, word 1
    LONG FindMultibeamByFirstWord(const LONG* data) const;    // type 20, word 0
    LONG FindGunControllerById(const LONG* data) const;       // type 21, word 0
    LONG FindOldSidescanById(const LONG* data) const;         // type 25, word 0
    LONG FindAnySystemById(const LONG* data) const;           // any type, word 1
    LONG FindMultiTransducerById(const LONG* data) const;     // type 26, word 1
    LONG FindSidescanById(const LONG* data) const;            // type 27, word 0
    LONG FindAisOrArpaSystemById(const LONG* data) const;     // types 32 and 33, word 0
    LONG FindSoundVelocitySystemById(const LONG* data) const; // type 34, word 0
    LONG FindDredgingSystemById(const LONG* data) const;      // type 29, word 0
    LONG FindCurrentProfilerById(const LONG* data) const;     // type 45, word 1

    static LONG GetDifferenceMask(const sSysDef& a, const sSysDef& b);
    static void CopyByMask(sSysDef& destination, const sSysDef& source, LONG mask);

  private:
    // The id of the first system of one of the two types (type2 0: only
    // type1) whose keys 1 to count equal the words; -1 when none.
    LONG FindByKeys(LONG type1, LONG type2, const LONG* words, int count) const;
    // The id of the first system of one of the two types (type1 -1: any
    // type; type2 0: only type1) whose id equals the word; -1 when none.
    LONG FindIdOfWord(LONG type1, LONG type2, LONG word) const;
};
