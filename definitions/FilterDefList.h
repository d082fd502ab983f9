// The filter definition lists: position filter definitions (one per pair of
// computation set-up and object) and observation filter definitions (keyed by
// two ids). Both live in blocks of the project database file and travel
// through blocks of a shared-memory buffer.
//
// Like the other definition lists a list owns its heap records, but its
// destructor frees only the list nodes: owners call DeleteAll first. Errors
// of the buffer pass to the caller.
#pragma once

#include "definitions/DefList.h"
#include "platform/mfc/Lists.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstring>

class CIpcBuffer;
class CDbFile;

// Position filter definition, 264 bytes, the same in the database file and
// in shared memory. Lengths marked (u) are in the project's survey unit.
struct sFiltDef {
    static constexpr DWORD kSize = 264;
    static constexpr BYTE kVersion = 3;
    static constexpr BYTE kSubVersion = 1;

    DWORD nSize;
    BYTE byVersion;
    BYTE bySubVersion;
    BYTE reserved6[2];
    LONG nAdjustId; // key 1: computation set-up
    LONG nObjId;    // key 2: object
    DWORD nMode;    // 0-15
    // Bits 0-4 enable the five limits; bits 8-11 and 12-15 are selectors.
    DWORD nOptions;
    double dDistance24; // (u)
    double dReal32;
    LONG nInt40;
    LONG nCount44;
    double dLimit[5]; // limits 3-5 (u)
    double dFactor88;
    double dDistance96; // (u)
    double dFactor104;
    double dDistance112; // (u)
    LONG nReference[3];
    LONG nSecondMode; // 0-15
    double dDistance136; // (u)
    double dDistance144; // (u)
    double dDistance152; // (u)
    double dAngle160;    // degrees
    double dValue168;
    double dValue176;
    LONG nIds[3];
    LONG nCount196;
    double dDistance200; // (u)
    double dFactor208;
    LONG nCount216;
    DWORD nOptions2; // selectors at bits 8-11 and 12-15
    double dTime224;
    double dTime232;
    double dFactor240;
    LONG nInt248;
    LONG nInt252;
    LONG nInt256;
    LONG nScaleMarker; // 10 once the limits are in their current scale

    sFiltDef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};
static_assert(sizeof(sFiltDef) == 264);
static_assert(offsetof(sFiltDef, nOptions) == 20);
static_assert(offsetof(sFiltDef, dLimit) == 48);
static_assert(offsetof(sFiltDef, nReference) == 120);
static_assert(offsetof(sFiltDef, dDistance136) == 136);
static_assert(offsetof(sFiltDef, nIds) == 184);
static_assert(offsetof(sFiltDef, nOptions2) == 220);
static_assert(offsetof(sFiltDef, nScaleMarker) == 260);

// Observation filter definition, 72 bytes; besides its keys and the flag bit
// the bytes are carried unchanged.
struct sObsFiltDef {
    static constexpr DWORD kSize = 72;

    LONG nFirstId;
    LONG nSecondId;
    BYTE reserved8[4];
    DWORD nFlags; // bit 0: see SetFlagForSecondId
    BYTE data[56];

    sObsFiltDef() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
};
static_assert(sizeof(sObsFiltDef) == 72);
static_assert(offsetof(sObsFiltDef, nFlags) == 12);

inline constexpr LONG kDbBlockPositionFilters = 32;
inline constexpr LONG kDbBlockObservationFilters = 19;

// --- Record operations ---------------------------------------------------------

// Defaults (lengths from metres into the survey unit), then normalised.
void InitFiltDef(sFiltDef* def);
// Clamps every setting into its allowed range and sets size and version.
void NormaliseFiltDef(sFiltDef* def);
// Size 264, major version 3 and both keys 1 or more.
bool IsValidFiltDef(const sFiltDef* def);
// Masks 2, 4, 8 clear one reference, 14 all three; other masks do nothing.
void ClearReferences(sFiltDef* def, int mask);
void ClearIds(sFiltDef* def, int mask);

// Mode tests; false for a null record.
bool IsModeSet(const sFiltDef* def);
bool IsModeAbove1(const sFiltDef* def);
bool IsModeGroupA(const sFiltDef* def);
bool IsModeGroupB(const sFiltDef* def);
bool IsSecondModeSet(const sFiltDef* def);
bool IsAnyModeHigh(const sFiltDef* def);

// --- Lists ----------------------------------------------------------------------

class CFiltDefList : public CPtrList {
public:
    CFiltDefList() = default;
    // A deep copy; empty for null.
    explicit CFiltDefList(const CFiltDefList* other);
    ~CFiltDefList() override = default; // frees no record (see above)
    CFiltDefList(const CFiltDefList&) = delete;
    CFiltDefList& operator=(const CFiltDefList&) = delete;

    void DeleteAll();
    // Nothing for null; else DeleteAll and a deep copy.
    void CopyFrom(const CFiltDefList* other);

    // Null when either id is below 1.
    sFiltDef* FindByKeys(LONG adjustId, LONG objId) const;
    // By the node's object; null when either id is below 1 or no node has it.
    sFiltDef* FindForNode(LONG adjustId, LONG nodeId, const CDefList<sNodeDef>& nodes) const;
    // Removes and frees that very record; a stranger changes nothing.
    void RemoveRecord(sFiltDef* def);

    // 0 when equal; else the count difference, 999 for a record without
    // usable keys or partner, or -1 / 1 by the first differing byte.
    int Compare(const CFiltDefList& other) const;

    // Records 1, 2, ... of the 1-based block, appended unchanged. Returns 1.
    int ReadFromIpcBuffer(CIpcBuffer& buffer, int block);
    // Writes records 1, 2, ... and the block's record count. Returns 1.
    int WriteToIpcBuffer(CIpcBuffer& buffer, int block);
    // One block of type 32 at the current position. Returns 1.
    int WriteToFile(CDbFile& file);
    // Reads the block at the current position, converting older record
    // layouts; without the versioned flag every record is of the oldest.
    // 0 (records read so far kept) for an unknown version or a block that
    // ends inside a record.
    int ReadFromFile(CDbFile& file, bool versioned);
};

class CObsFiltDefList : public CPtrList {
public:
    CObsFiltDefList() = default;
    explicit CObsFiltDefList(const CObsFiltDefList* other);
    ~CObsFiltDefList() override = default;
    CObsFiltDefList(const CObsFiltDefList&) = delete;
    CObsFiltDefList& operator=(const CObsFiltDefList&) = delete;

    void DeleteAll();
    void CopyFrom(const CObsFiltDefList* other);

    sObsFiltDef* FindByKeys(LONG firstId, LONG secondId) const;
    sObsFiltDef* FindBySecondId(LONG secondId) const;
    // Sets or clears flag bit 0 of every record with that second id.
    void SetFlagForSecondId(LONG secondId, bool on);

    int Compare(const CObsFiltDefList& other) const;

    int ReadFromIpcBuffer(CIpcBuffer& buffer, int block);
    int WriteToIpcBuffer(CIpcBuffer& buffer, int block);
    // One block of type 19. Returns 1.
    int WriteToFile(CDbFile& file);
    // 0 (records read so far kept) for a block that ends inside a record.
    int ReadFromFile(CDbFile& file);
};
