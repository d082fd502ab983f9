// CAdjustDef: one computation set-up of the core's position computation. It
// holds a fixed-size settings record and the set-up's observation entries,
// one per observation definition it knows, each with a use state, weight and
// mode bits and time limits. The set-up owns its entries; the definition
// lists it refers to (its context) are borrowed and must outlive their use.
#pragma once

#include "definitions/DefList.h"
#include "definitions/records/DefRecords.h"
#include "platform/mfc/Lists.h"
#include "platform/mfc/Object.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <type_traits>

class CAdjDefList;
class CFiltDefList;
class CHdrList;
class NodeLinkFilter;
struct sFiltDef;
namespace Hvl::Tides {
class CTideSettings;
}

// The settings record of a set-up, 176 bytes (little-endian, 4-byte packing).
#pragma pack(push, 4)
struct sAdjustDef {
    static constexpr int kNameLength = 50;
    static constexpr int kTextLength = 21;

    char szName[kNameLength]; // at most 49 characters
    BYTE reserved50[2];
    LONG nId;            // 1 and up; -1 for the generated fixed-nodes set-up
    LONG nPrimarySystem; // a system id; -1 = none
    LONG nLevel;         // 0 = in the priority list; 1 and 2 = outside it
    DWORD dwContent;     // derived from the used entries
    DWORD dwOptions;
    LONG nSetting72;
    LONG nSetting76;
    float fSetting80;
    float fSetting84;
    float fMinTimeLimit; // seconds: 0 = none, otherwise 5 to 60
    float fSecondLimit;  // seconds: 0 or 5 to 60
    LONG nSetting96;     // below 1 is replaced by 10000
    LONG nSetting100;
    LONG nSetting104;
    char szText[kTextLength];
    BYTE byRefSet;  // 1 once a reference has been given
    BYTE byRefCode; // 25 with the flag; 0 for an earth-centred point
    BYTE byRefKind; // 0 latitude/longitude in degrees, 2 earth-centred X, Y, Z
    BYTE reserved132[4];
    LONG nSetting136;
    LONG nRefId; // -1 = none
    double dRef[3];
    LONG nPriority; // 0 and up = place in the priority list; negative = outside
    BYTE bySetting172;
    BYTE reserved173[3];
};

// The stored form of an observation entry, 80 bytes. In buffers and files the
// words at 32, 36 and 40 carry the observation id and the two node ids; in
// memory the entry refers to the definition records instead (sAdjObsEntry).
struct sAdjObsRecord {
    LONG nState;     // 0 used, 1 the second use state, 2 not used
    DWORD dwOptions; // new entry: 7
    float fValue8;   // 1.0
    float fValue12;  // 5.0
    BYTE reserved16[8];
    DWORD dwWeightMode; // bits 4-7 weight class (16, 32, 64, 128), bits 0-3 mode (0, 1, 2, 4)
    float fValue;       // "Height Aiding": 0 = no value
    LONG nObsId;
    LONG nFromNodeId;
    LONG nToNodeId;
    float fTimeLimit;   // seconds; 0 or less = none
    float fSecondLimit; // seconds; 0 = none
    float fValue52;
    float fValue56;
    float fValues60[2];
    BYTE reserved68[8];
    LONG nSetting76; // -1
};
#pragma pack(pop)

static_assert(std::is_trivially_copyable_v<sAdjustDef> && std::is_standard_layout_v<sAdjustDef>);
static_assert(sizeof(sAdjustDef) == 176);
static_assert(offsetof(sAdjustDef, nId) == 52);
static_assert(offsetof(sAdjustDef, nPrimarySystem) == 56);
static_assert(offsetof(sAdjustDef, nLevel) == 60);
static_assert(offsetof(sAdjustDef, dwContent) == 64);
static_assert(offsetof(sAdjustDef, dwOptions) == 68);
static_assert(offsetof(sAdjustDef, nSetting72) == 72);
static_assert(offsetof(sAdjustDef, fSetting80) == 80);
static_assert(offsetof(sAdjustDef, fMinTimeLimit) == 88);
static_assert(offsetof(sAdjustDef, fSecondLimit) == 92);
static_assert(offsetof(sAdjustDef, nSetting96) == 96);
static_assert(offsetof(sAdjustDef, nSetting104) == 104);
static_assert(offsetof(sAdjustDef, szText) == 108);
static_assert(offsetof(sAdjustDef, byRefSet) == 129);
static_assert(offsetof(sAdjustDef, byRefCode) == 130);
static_assert(offsetof(sAdjustDef, byRefKind) == 131);
static_assert(offsetof(sAdjustDef, nSetting136) == 136);
static_assert(offsetof(sAdjustDef, nRefId) == 140);
static_assert(offsetof(sAdjustDef, dRef) == 144);
static_assert(offsetof(sAdjustDef, nPriority) == 168);
static_assert(offsetof(sAdjustDef, bySetting172) == 172);

static_assert(std::is_trivially_copyable_v<sAdjObsRecord> && std::is_standard_layout_v<sAdjObsRecord>);
static_assert(sizeof(sAdjObsRecord) == 80);
static_assert(offsetof(sAdjObsRecord, dwOptions) == 4);
static_assert(offsetof(sAdjObsRecord, fValue8) == 8);
static_assert(offsetof(sAdjObsRecord, dwWeightMode) == 24);
static_assert(offsetof(sAdjObsRecord, fValue) == 28);
static_assert(offsetof(sAdjObsRecord, nObsId) == 32);
static_assert(offsetof(sAdjObsRecord, nFromNodeId) == 36);
static_assert(offsetof(sAdjObsRecord, nToNodeId) == 40);
static_assert(offsetof(sAdjObsRecord, fTimeLimit) == 44);
static_assert(offsetof(sAdjObsRecord, fSecondLimit) == 48);
static_assert(offsetof(sAdjObsRecord, fValues60) == 60);
static_assert(offsetof(sAdjObsRecord, nSetting76) == 76);

// Content flag bits of sAdjustDef::dwContent.
inline constexpr DWORD kAdjContentGps = 0x01;
inline constexpr DWORD kAdjContentDiffCorrection = 0x02;
inline constexpr DWORD kAdjContentVesselHeight = 0x10;
inline constexpr DWORD kAdjContentAiding = 0x20;

// Entry use states.
inline constexpr LONG kAdjStateUsed = 0;
inline constexpr LONG kAdjState1 = 1;
inline constexpr LONG kAdjStateUnused = 2;

// Comparison codes.
inline constexpr int kAdjCompareSettings = 999;
inline constexpr int kAdjCompareReference = 888;

// An observation entry in memory: the stored fields and the definition
// records it refers to (borrowed from the context lists).
struct sAdjObsEntry {
    sAdjObsRecord rec;
    sObsDef* pObs = nullptr;
    sNodeDef* pFromNode = nullptr;
    sNodeDef* pToNode = nullptr;

    sAdjObsEntry();
};

class CAdjustDef : public CObject {
public:
    CAdjustDef();
    explicit CAdjustDef(const char* name);
    CAdjustDef(LONG id, const char* name);
    CAdjustDef(const CAdjustDef&) = delete;
    ~CAdjustDef() override;

    CAdjustDef& operator=(const CAdjustDef& other);

    static void InitRecord(sAdjustDef& record, LONG id, const char* name);
    void SetRecord(LONG id, const char* name) { InitRecord(m_def, id, name); }
    // Clears the context, frees every entry and zeroes the whole record.
    void Reset();
    void SetContext(CDefList<sObjDef>* objects, CDefList<sSysDef>* systems, CDefList<sObsDef>* observations,
                    CDefList<sNodeDef>* nodes, CFiltDefList* filters, void* sixth);

    sAdjustDef& GetDef() { return m_def; }
    const sAdjustDef& GetDef() const { return m_def; }
    CPtrList& GetEntries() { return m_entries; }
    const CPtrList& GetEntries() const { return m_entries; }
    INT_PTR GetEntryCount() const { return m_entries.GetCount(); }

    // Entries. AddObservation takes ownership only when it returns 1.
    int AddObservation(sAdjObsEntry* entry);
    int AddObservationRecord(sObsDef* observation, const sAdjObsEntry* templ);
    sAdjObsEntry* FindEntry(LONG observationId) const;
    sAdjObsEntry* FindEntry(const sObsDef* observation) const;
    BOOL HasObservation(const sObsDef* observation) const;
    BOOL HasObservationId(LONG observationId) const;
    void RemoveAllObservations();
    void RemoveAt(POSITION position);
    void RemoveObservation(const sObsDef* observation);
    void RemoveObservation(const sAdjObsEntry* entry);

    // Use states. The set-up forms (AdjDefRules.cpp) create a missing entry
    // first, do nothing when the state is already the wanted one, and then
    // keep the other entries consistent (Propagate). The static forms only
    // set the state of a bare entry: 1 when it changed.
    void UseObservation(sObsDef* observation);
    void SetObservationState1(sObsDef* observation);
    void ExcludeObservation(sObsDef* observation);
    static int UseObservation(sAdjObsEntry* entry);
    static int SetObservationState1(sAdjObsEntry* entry);
    static int ExcludeObservation(sAdjObsEntry* entry);
    BOOL IsObservationUsed(const sObsDef* observation) const;
    BOOL IsObservationUsed(LONG observationId) const;
    BOOL IsObservationState1(const sObsDef* observation) const;
    BOOL IsObservationState1(LONG observationId) const;
    BOOL IsObservationExcluded(const sObsDef* observation) const;
    BOOL IsObservationExcluded(LONG observationId) const;
    static BOOL IsObservationUsed(const sAdjObsEntry* entry);
    static BOOL IsObservationState1(const sAdjObsEntry* entry);
    static BOOL IsObservationExcluded(const sAdjObsEntry* entry);

    // Weight and mode normalisation of an entry in place.
    static void NormaliseEntry(sAdjObsEntry* entry, const sObsDef* observation);

    // Record and reference.
    static void ValidateRecord(sAdjustDef& record);
    // The reference rules on the 72-byte part that starts at byte 96.
    static void ValidateReferencePart(BYTE* part);
    void GetReference(double point[3], LONG& referenceId, BYTE& kind, BYTE& code);
    void UpdateContentFlags();
    void UpdateHeightFlags(const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes);

    // Primary system.
    BOOL IsPrimarySystem(const sSysDef* system) const;
    static BOOL IsPrimaryCandidate(const sSysDef* system);

    // Comparison: 0 when equal.
    int CompareObservations(const CAdjustDef& other) const;
    static int CompareEntries(const sAdjObsEntry* a, const sAdjObsEntry* b);
    int Compare(const CAdjustDef& other) const;
    int CompareSettings(const CAdjustDef& other) const;
    int ScaleUnits(const CDefList<sObsDef>* observations); // AdjDefListExchange.cpp

    // --- Coverage and object links (AdjDefLinks.cpp) ---------------------------
    BOOL UsesNode(LONG nodeId, BOOL includeOffsets) const;
    BOOL UsesNodeChecked(LONG nodeId, BOOL includeOffsets, BOOL check) const;
    BOOL UsesObject(LONG objectId, const CDefList<sNodeDef>* nodes) const;
    BOOL UsesObjectChecked(LONG objectId, const CDefList<sNodeDef>* nodes, BOOL check) const;
    BOOL UsesObjectOfNode(LONG nodeId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes) const;
    BOOL UsesObjectOfNode(LONG nodeId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                          BOOL check) const;
    BOOL UsesObjectOrLinked(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                            const CHdrList* headers) const;
    BOOL UsesObjectOrLinked(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                            const CHdrList* headers, BOOL check) const;
    BOOL UsesSystemObject(LONG systemId, LONG objectId) const;
    BOOL UsesSystemObjectChecked(LONG systemId, LONG objectId, BOOL check) const;
    BOOL HasObservationOfSystem(const sSysDef* system, LONG objectId, BOOL check) const;
    BOOL HasObservationOfSystemAndType(LONG systemId, LONG type) const;
    BOOL HasUsedObservationOfSystemAndType(LONG systemId, LONG type) const;
    BOOL HasState1Observation(const sSysDef* system, BOOL check) const;
    BOOL HasState2Observation(const sSysDef* system, BOOL check) const;
    BOOL ObservesObjectPosition(LONG objectId) const;
    BOOL HasFixedNodeOrHeight(const CDefList<sNodeDef>* nodes) const;
    BOOL UsesAidingKind(const void* list) const;
    // The first record (id 1 and up) of the list that has an entry.
    const sObsDef* FindFirstRecordInSetup(const CDefList<sObsDef>* records) const;
    const sNodeDef* FindFirstMovingNode(const CDefList<sNodeDef>* nodes) const;
    BOOL IsTakenKind(const sObsDef* observation) const;
    // 1 for a used aiding-kind entry of the system, else 0 for a used
    // height-kind entry, else -1.
    LONG HeightModeOf(LONG systemId) const;

    BOOL CountHeightAiding(LONG objectId, const CDefList<sNodeDef>* nodes, LONG skipSystem, LONG* count,
                           LONG* observationId) const;
    BOOL IsHeightDetermined(LONG objectId, const CDefList<sNodeDef>* nodes, LONG skipSystem, LONG* count,
                            LONG* observationId) const;
    BOOL IsHeightDeterminedElsewhere(LONG objectId, const CDefList<sObjDef>* objects,
                                     const CDefList<sNodeDef>* nodes, const CHdrList* headers, LONG skipSystem,
                                     LONG previous, LONG* count, LONG* observationId) const;
    BOOL IsHeightAidedElsewhere(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                                const CHdrList* headers, LONG skipSystem, LONG previous, LONG* count,
                                LONG* observationId) const;

    // Object links: object id -> signed level; true when the map holds an
    // object besides the start.
    using LevelMap = std::map<int, int>;
    BOOL LinkedObjects(LevelMap& map, LONG start, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                       const CHdrList* headers, BOOL walkOn, BOOL acceptAll) const;
    BOOL LinkedObjectsFiltered(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                               const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                               const NodeLinkFilter& filter) const;
    BOOL LinkedObjectsWithObservations(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                                       const CDefList<sNodeDef>* nodes, const CHdrList* headers, BOOL walkOn,
                                       BOOL acceptAll) const;
    BOOL LinkedObjectsWithObservationsFiltered(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                                               const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                                               const NodeLinkFilter& filter) const;
    BOOL IsLinkedFromUsedObject(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                                const CHdrList* headers) const;
    BOOL IsLinkedToUsedObject(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                              const CHdrList* headers) const;

    // --- Observation rules (AdjDefRules.cpp) ------------------------------------
    // They work through the context lists and do nothing while a list they
    // need is null. Other set-ups come as the project's set-up list (this
    // set-up itself is skipped where it is in it).

    // Re-enables the offsets of the objects a used observation touches, and
    // relates a USBL component to its offset partner (same to-node, type - 6).
    void Propagate(sObsDef* observation);
    void PropagateAll();
    // Uses again every excluded offset observation from a node of the object.
    void ReenableObjectOffsets(const sObjDef* object);
    void ReenableUsedObjectOffsets(const CDefList<sObjDef>* objects, CDefList<sObsDef>* observations,
                                   const CDefList<sNodeDef>* nodes);
    // Takes over the observation list; templates come from the other set-ups.
    void Synchronise(const CAdjDefList* others = nullptr);
    void ExcludeObject(const sObjDef* object);
    void ExcludeSystem(const sSysDef* system);
    void SyncSystem(const sSysDef* system, const CHdrList* headers, BOOL check);
    void SyncSystem(const sSysDef* system, BOOL check);
    // No header list and no check.
    void SyncSystem(const sSysDef* system);
    // TRUE when the primary system exists and has a used entry; otherwise,
    // with pick, the first candidate system with a used entry becomes primary.
    BOOL ValidatePrimarySystem(BOOL pick);
    // 0 = height from "Height", 1 = from "Height Aiding", other = neither.
    void SetHeightMode(LONG systemId, LONG mode);

    // Time limits in seconds. To raise a limit to m: a positive limit below m
    // becomes m, and a positive second limit becomes m as well.
    void ApplyMinimumTimeLimit(float seconds);
    // Every set-up of the list, for each object this set-up uses (the tide
    // settings as for ApplyTimeLimitToObject).
    void ApplyTimeLimitToList(const CAdjDefList* setups, float seconds,
                              const Hvl::Tides::CTideSettings* tides = nullptr);
    // The object's observations: its three parameter groups, the observations
    // of its tide sources (only when the tide settings are given) and its ten
    // ids at byte 268. 0 seconds means the set-up minimum.
    void ApplyTimeLimitToObject(const sObjDef* object, float seconds,
                                const Hvl::Tides::CTideSettings* tides = nullptr);
    void ApplyTimeLimitToObject(const sSysDef* system, float seconds,
                                const Hvl::Tides::CTideSettings* tides = nullptr);
    void ClampEntryTimeLimit(const sObsDef* observation);
    void ClampEntryTimeLimit(sAdjObsEntry* entry, float seconds);
    // The filter's first time value raised to m (seconds, or the set-up
    // minimum for 0); the second kept at least 30/5 times the first.
    void ClampFilterTimeLimit(sFiltDef* filter, float seconds) const;
    // Over the entries of the type (used ones only when asked); with the stop
    // flag an entry without a positive limit gives 0; no entry gives the
    // type's default.
    float GetMaxTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const;
    float GetMinTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const;

    // Position filters (one per set-up and object).
    void SyncPositionFilters(CFiltDefList* filters, const CDefList<sObjDef>* objects,
                             const CDefList<sNodeDef>* nodes);
    void CopyPositionFilters(const CAdjustDef& source, CFiltDefList* filters, const CDefList<sObjDef>* objects,
                             const CDefList<sNodeDef>* nodes);
    double GetFilterTimeLimit(const CFiltDefList* filters, const CDefList<sObjDef>* objects,
                              const CDefList<sNodeDef>* nodes) const;

    // Raises the entry's limits to m (see above); FALSE when nothing changed.
    static BOOL RaiseTimeLimit(sAdjObsEntry* entry, float m);

private:
    void FreeEntries();
    sAdjObsEntry* EnsureEntry(sObsDef* observation);
    static int SetState(sAdjObsEntry* entry, LONG state);
    BOOL StateOf(LONG observationId, LONG state) const;
    int CompareSettingsPart(const CAdjustDef& other) const;
    float MinimumTimeLimit() const { return m_def.fMinTimeLimit > 0.0f ? m_def.fMinTimeLimit : 0.0f; }

    // Rules (AdjDefRules.cpp).
    void ReenableOffsets(LONG objectId, CDefList<sObsDef>& observations, const CDefList<sNodeDef>& nodes);
    sObsDef* FindOffsetPartner(const sObsDef& usbl) const;
    void RaiseObservationLimit(LONG observationId, float m);

    // Link walks (AdjDefLinks.cpp).
    struct WalkOptions;
    BOOL Walk(LevelMap& map, LONG start, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
              const CHdrList* headers, const WalkOptions& options) const;
    void WalkStep(LevelMap& map, LONG start, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                  const CHdrList* headers, const WalkOptions& options) const;
    BOOL ElsewhereStep(LONG objectId, LONG previous, const CDefList<sNodeDef>* nodes, bool aided,
                       std::map<int, bool>& visited, LONG* count, LONG* observationId) const;
    BOOL Elsewhere(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                   const CHdrList* headers, LONG skipSystem, LONG previous, LONG* count, LONG* observationId,
                   bool aided) const;

    CDefList<sObjDef>* m_objects = nullptr;
    CDefList<sSysDef>* m_systems = nullptr;
    CDefList<sObsDef>* m_observations = nullptr;
    CDefList<sNodeDef>* m_nodes = nullptr;
    CFiltDefList* m_filters = nullptr;
    void* m_sixth = nullptr;
    CPtrList m_entries{10};
    sAdjustDef m_def;
};
