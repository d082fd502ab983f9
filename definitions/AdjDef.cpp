/*
 * Builds, edits, checks and compares computation set-ups, each a settings record plus a list of
 * heap-allocated observation entries. A new entry runs from AddObservationRecord, which builds it,
 * into AddObservation, which refuses duplicates, normalises its bits, raises its time limit and
 * refreshes the content flags. Lookups and removals match entries by the id read through pObs, so
 * the borrowed observation records must still be alive when they run. The flags in dwContent are
 * derived data: adding and removing entries recomputes the GPS and correction bits, while the
 * static state changes leave them as they were, and the height bits change only through
 * UpdateHeightFlags.
 */
#include "definitions/AdjDef.h"

#include "definitions/DefPredicates.h"
#include "platform/mfc/Exceptions.h"

#include <cmath>
#include <cstring>

namespace {

constexpr DWORD kWeightMask = 0xF0;
constexpr DWORD kModeMask = 0x0F;
constexpr double kEarthRadius = 6371000.0;
// With kEarthRadius this accepts distances from the origin strictly between 5371000 and 7371000 as
// earth-centred points.
constexpr double kEarthCentredTolerance = 1000000.0;

// Offsets inside the 72-byte reference part (record bytes 96 to 167).
constexpr size_t kPartStart = 96;
// Ends at byte 168, just after dRef and just before nPriority, so the reference rules cannot touch
// the priority.
constexpr size_t kPartSize = 72;
constexpr size_t kPartRefSet = 129 - kPartStart;
constexpr size_t kPartRefCode = 130 - kPartStart;
constexpr size_t kPartRefKind = 131 - kPartStart;
constexpr size_t kPartSetting136 = 136 - kPartStart;
constexpr size_t kPartPoint = 144 - kPartStart;

// Copies through memcpy because the part is a plain byte buffer with no alignment guarantee for
// LONG or double.
template <class T> T ReadAt(const BYTE* p, size_t offset)
{
    T value;
    std::memcpy(&value, p + offset, sizeof value);
    return value;
}

template <class T> void WriteAt(BYTE* p, size_t offset, T value) { std::memcpy(p + offset, &value, sizeof value); }

// Reduces memcmp's result to -1, 0 or 1, so a byte difference can never look like one of the
// comparison codes 888 and 999.
int CompareBytes(const void* a, const void* b, size_t size)
{
    const int r = std::memcmp(a, b, size);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

sAdjObsEntry::sAdjObsEntry()
{
    // Zeroing first leaves both time limits at 0, meaning none, and gives the reserved bytes a
    // fixed value, which matters because CompareEntries compares raw bytes.
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.nState = kAdjStateUnused;
    rec.dwOptions = 7;
    rec.fValue8 = 1.0f;
    rec.fValue12 = 5.0f;
    // Weight class 32 with mode 0, a combination NormaliseEntry accepts unchanged unless the
    // observation type asks for mode 1.
    rec.dwWeightMode = 32;
    rec.nSetting76 = -1;
}

CAdjustDef::CAdjustDef() { InitRecord(m_def, 0, ""); }

CAdjustDef::CAdjustDef(const char* name) { InitRecord(m_def, 0, name); }

CAdjustDef::CAdjustDef(LONG id, const char* name) { InitRecord(m_def, id, name); }

// Freeing the entries does not read the definition records they point to, so a set-up may be
// destroyed after its context lists.
CAdjustDef::~CAdjustDef() { Reset(); }

CAdjustDef& CAdjustDef::operator=(const CAdjustDef& other)
{
    if (this == &other)
        return *this;
    // Frees the old entries and also drops the context, which is not copied: the target needs its
    // own SetContext call before it can use the lists.
    Reset();
    m_def = other.m_def;
    // Each entry is duplicated so that both set-ups can delete their own, but the copies still
    // point to the same observation and node records.
    for (POSITION pos = other.m_entries.GetHeadPosition(); pos;)
        m_entries.AddTail(new sAdjObsEntry(*static_cast<const sAdjObsEntry*>(other.m_entries.GetNext(pos))));
    return *this;
}

void CAdjustDef::InitRecord(sAdjustDef& record, LONG id, const char* name)
{
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    // Copies at most 49 characters; the last byte stays 0 from the memset, so a longer name is cut
    // but still terminated. A null name gives an empty one.
    if (name)
        std::strncpy(record.szName, name, sAdjustDef::kNameLength - 1);
    record.nId = id;
    record.nPrimarySystem = -1;
    record.nLevel = 2;
    record.dwOptions = 0x11;
    record.nSetting72 = 10;
    record.nSetting76 = 1;
    record.fSetting80 = 80.0f;
    record.fSetting84 = 1.0f;
    // Negative priority goes with level 2 above: a new set-up starts outside the priority list.
    record.nPriority = -1;
    record.bySetting172 = 10;
}

void CAdjustDef::FreeEntries()
{
    while (!m_entries.IsEmpty())
        delete static_cast<sAdjObsEntry*>(m_entries.RemoveHead());
}

void CAdjustDef::Reset()
{
    SetContext(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    FreeEntries();
    // Leaves zeros rather than the InitRecord defaults, for example nPrimarySystem 0 instead of
    // -1; SetRecord restores the defaults for reuse.
    std::memset(static_cast<void*>(&m_def), 0, sizeof m_def);
}

void CAdjustDef::SetContext(CDefList<sObjDef>* objects, CDefList<sSysDef>* systems, CDefList<sObsDef>* observations,
                            CDefList<sNodeDef>* nodes, CFiltDefList* filters, void* sixth)
{
    m_objects = objects;
    m_systems = systems;
    m_observations = observations;
    m_nodes = nodes;
    m_filters = filters;
    m_sixth = sixth;
}

// --- Entries ----------------------------------------------------------------

void CAdjustDef::NormaliseEntry(sAdjObsEntry* entry, const sObsDef* observation)
{
    if (!entry)
        return;
    // A reference, so the changes below go straight into the entry.
    DWORD& word = entry->rec.dwWeightMode;
    const DWORD weight = word & kWeightMask;
    // The weight must be exactly one of the four class bits. Otherwise bits 4, 6 and 7 are cleared
    // and bit 5 is set, giving class 32: 0x51 becomes 0x21. The mode bits and everything above bit
    // 7 are kept.
    if (weight != 16 && weight != 32 && weight != 64 && weight != 128)
        word = (word & ~DWORD{0xD0}) | 0x20;
    const DWORD mode = word & kModeMask;
    // Modes such as 3 or 5 combine several bits and fall back to 0, which the type rules below may
    // then turn into 1.
    if (mode != 0 && mode != 1 && mode != 2 && mode != 4)
        word &= ~kModeMask;
    // Without an observation only the general repairs above apply, since the remaining rules
    // depend on its type.
    if (!observation)
        return;
    const LONG type = observation->nType;
    if (type < 30 || type > 69)
        return;
    bool toOne = false;
    // Read again because the mode may just have been reset to 0.
    const DWORD m = word & kModeMask;
    if (type == 30 || type == 31 || type == 32 || type == 68 || type == 69)
        toOne = m == 0;
    else if (type == 40)
        toOne = (m == 0 && entry->rec.fValue == 0.0f) || m == 4;
    if (toOne)
        word = (word & ~kModeMask) | 1;
}

int CAdjustDef::AddObservation(sAdjObsEntry* entry)
{
    if (!entry)
        return 0;
    // At most one entry per observation id is accepted here. An entry without an observation skips
    // this check and is added.
    if (entry->pObs && FindEntry(entry->pObs->nId))
        return 0;
    m_entries.AddTail(entry);
    NormaliseEntry(entry, entry->pObs);
    // A set-up without a minimum passes 0, which never exceeds a positive limit, so the entry
    // keeps its own.
    RaiseTimeLimit(entry, MinimumTimeLimit());
    UpdateContentFlags();
    return 1;
}

int CAdjustDef::AddObservationRecord(sObsDef* observation, const sAdjObsEntry* templ)
{
    if (!observation || FindEntry(observation->nId))
        return 0;
    auto* entry = new sAdjObsEntry;
    if (templ) {
        *entry = *templ;
        // The template supplies settings, not its use state: the new entry starts unused until a
        // state change asks for it.
        entry->rec.nState = kAdjStateUnused;
    } else {
        entry->rec.fValue = observation->fValueA;
        entry->rec.fTimeLimit = observation->fValueB;
        entry->rec.fSecondLimit = 0.0f;
    }
    // The new entry is for this observation, also when built from another's template.
    entry->pObs = observation;
    if (AddObservation(entry))
        return 1;
    // A refused entry was never put in the list, so it is still owned here and must be freed.
    delete entry;
    return 0;
}

// Linear search that returns the first match; entries without an observation are passed over and
// cannot be found by id.
sAdjObsEntry* CAdjustDef::FindEntry(LONG observationId) const
{
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        auto* entry = static_cast<sAdjObsEntry*>(m_entries.GetNext(pos));
        if (entry->pObs && entry->pObs->nId == observationId)
            return entry;
    }
    return nullptr;
}

sAdjObsEntry* CAdjustDef::FindEntry(const sObsDef* observation) const
{
    return observation ? FindEntry(observation->nId) : nullptr;
}

BOOL CAdjustDef::HasObservation(const sObsDef* observation) const { return FindEntry(observation) != nullptr; }

BOOL CAdjustDef::HasObservationId(LONG observationId) const { return FindEntry(observationId) != nullptr; }

void CAdjustDef::RemoveAllObservations()
{
    FreeEntries();
    UpdateContentFlags();
}

void CAdjustDef::RemoveAt(POSITION position)
{
    // A null position is a caller error and throws, unlike the removals by observation, which
    // ignore null. The position must belong to this set-up's list.
    if (!position)
        AfxThrowInvalidArgException();
    delete static_cast<sAdjObsEntry*>(m_entries.GetAt(position));
    m_entries.RemoveAt(position);
    UpdateContentFlags();
}

void CAdjustDef::RemoveObservation(const sObsDef* observation)
{
    if (!observation || !FindEntry(observation->nId))
        return;
    // The id is held in a local, and the loop runs to the end of the list, so every entry with
    // that id goes.
    const LONG id = observation->nId;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const POSITION current = pos;
        // GetNext moves pos on before the current node is removed, so the walk never continues
        // from a freed node.
        auto* entry = static_cast<sAdjObsEntry*>(m_entries.GetNext(pos));
        if (entry->pObs && entry->pObs->nId == id) {
            delete entry;
            m_entries.RemoveAt(current);
            UpdateContentFlags();
        }
    }
}

// Works through the observation id, so the entry passed in may be one from another set-up; an
// entry without an observation removes nothing. If it is this set-up's own entry, the pointer is
// dangling afterwards.
void CAdjustDef::RemoveObservation(const sAdjObsEntry* entry)
{
    if (entry)
        RemoveObservation(entry->pObs);
}

// --- Use states --------------------------------------------------------------

int CAdjustDef::SetState(sAdjObsEntry* entry, LONG state)
{
    // Returns 0 both for a null entry and for a state already set, so 1 means a real change.
    if (!entry || entry->rec.nState == state)
        return 0;
    entry->rec.nState = state;
    return 1;
}

int CAdjustDef::UseObservation(sAdjObsEntry* entry) { return SetState(entry, kAdjStateUsed); }
int CAdjustDef::SetObservationState1(sAdjObsEntry* entry) { return SetState(entry, kAdjState1); }
int CAdjustDef::ExcludeObservation(sAdjObsEntry* entry) { return SetState(entry, kAdjStateUnused); }

sAdjObsEntry* CAdjustDef::EnsureEntry(sObsDef* observation)
{
    if (!observation)
        return nullptr;
    // A created entry starts unused, with its value and time limit taken from the observation. The
    // second lookup is needed because AddObservationRecord reports only success, not the entry.
    if (!FindEntry(observation->nId))
        AddObservationRecord(observation, nullptr);
    return FindEntry(observation->nId);
}

// The set-up forms of the state changes, with their rules, are in
// AdjDefRules.cpp.

BOOL CAdjustDef::RaiseTimeLimit(sAdjObsEntry* entry, float m)
{
    // An entry without a positive limit stays unlimited. Written as negated comparisons, the test
    // also returns FALSE for NaN.
    if (!entry || !(entry->rec.fTimeLimit > 0.0f) || !(m > entry->rec.fTimeLimit))
        return FALSE;
    entry->rec.fTimeLimit = m;
    // With m = 30, limits of 10 and 20 both become 30, while a second limit of 0 stays off. A
    // first limit of 40 leaves both untouched.
    if (entry->rec.fSecondLimit > 0.0f)
        entry->rec.fSecondLimit = m;
    return TRUE;
}

BOOL CAdjustDef::IsObservationUsed(const sAdjObsEntry* entry)
{
    return entry && entry->pObs && entry->rec.nState == kAdjStateUsed;
}
BOOL CAdjustDef::IsObservationState1(const sAdjObsEntry* entry)
{
    return entry && entry->pObs && entry->rec.nState == kAdjState1;
}
BOOL CAdjustDef::IsObservationExcluded(const sAdjObsEntry* entry)
{
    return entry && entry->pObs && entry->rec.nState == kAdjStateUnused;
}

// A missing entry gives FALSE for every state, so an observation that is not used is not
// necessarily excluded: it may have no entry at all.
BOOL CAdjustDef::StateOf(LONG observationId, LONG state) const
{
    const sAdjObsEntry* entry = FindEntry(observationId);
    return entry && entry->pObs && entry->rec.nState == state;
}

BOOL CAdjustDef::IsObservationUsed(LONG id) const { return StateOf(id, kAdjStateUsed); }
BOOL CAdjustDef::IsObservationState1(LONG id) const { return StateOf(id, kAdjState1); }
BOOL CAdjustDef::IsObservationExcluded(LONG id) const { return StateOf(id, kAdjStateUnused); }
BOOL CAdjustDef::IsObservationUsed(const sObsDef* o) const { return o && StateOf(o->nId, kAdjStateUsed); }
BOOL CAdjustDef::IsObservationState1(const sObsDef* o) const { return o && StateOf(o->nId, kAdjState1); }
BOOL CAdjustDef::IsObservationExcluded(const sObsDef* o) const { return o && StateOf(o->nId, kAdjStateUnused); }

// --- Record and reference ----------------------------------------------------

void CAdjustDef::ValidateReferencePart(BYTE* part)
{
    if (!part)
        return;
    // Only the three descriptive bytes get defaults; the coordinates are left alone.
    if (part[kPartRefSet] == 0) {
        part[kPartRefSet] = 1;
        part[kPartRefCode] = 25;
        part[kPartRefKind] = 2;
    }
    // The two settings are reset together: a stored 0 becomes 10000 and setting 136 becomes -2,
    // whereas any value from 1 up leaves both as they are.
    if (ReadAt<LONG>(part, 0) < 1) {
        WriteAt<LONG>(part, 0, 10000);
        WriteAt<LONG>(part, kPartSetting136, -2);
    }
    // Only earth-centred points with a non-zero code are tested. A point at (6371000, 0, 0) gets
    // code 0; an all-zero point lies 6371000 from the expected radius and keeps its code.
    if (part[kPartRefKind] == 2 && part[kPartRefCode] != 0) {
        const double x = ReadAt<double>(part, kPartPoint);
        const double y = ReadAt<double>(part, kPartPoint + 8);
        const double z = ReadAt<double>(part, kPartPoint + 16);
        if (std::fabs(std::sqrt(x * x + y * y + z * z) - kEarthRadius) < kEarthCentredTolerance)
            part[kPartRefCode] = 0;
    }
}

void CAdjustDef::ValidateRecord(sAdjustDef& record)
{
    // Values outside 5 to 60 are switched off rather than clamped: 3 and 61 both become 0, while 5
    // and 60 are kept.
    for (float* limit : {&record.fMinTimeLimit, &record.fSecondLimit})
        if (*limit < 5.0f || *limit > 60.0f)
            *limit = 0.0f;
    // Level follows priority: a place in the list forces level 0, and a set-up outside it may not
    // keep 0 and gets 1. Levels 1 and 2 survive outside the list.
    if (record.nPriority >= 0)
        record.nLevel = 0;
    else if (record.nLevel == 0)
        record.nLevel = 1;
    // Works on a copy of the 72 bytes, which must be written back for the repairs to take effect.
    BYTE part[kPartSize];
    std::memcpy(part, reinterpret_cast<const BYTE*>(&record) + kPartStart, kPartSize);
    ValidateReferencePart(part);
    std::memcpy(reinterpret_cast<BYTE*>(&record) + kPartStart, part, kPartSize);
}

void CAdjustDef::GetReference(double point[3], LONG& referenceId, BYTE& kind, BYTE& code)
{
    // Not a pure getter: the first call on a record without a reference stores the defaults in it,
    // so later comparisons and saves see them.
    if (m_def.byRefSet == 0) {
        m_def.byRefSet = 1;
        m_def.byRefCode = 25;
        m_def.byRefKind = 2;
    }
    for (int i = 0; i < 3; ++i)
        point[i] = m_def.dRef[i];
    referenceId = m_def.nRefId;
    kind = m_def.byRefKind;
    code = m_def.byRefCode;
}

void CAdjustDef::UpdateContentFlags()
{
    // Clears only the two bits derived here; the height bits and any others survive.
    m_def.dwContent &= ~(kAdjContentGps | kAdjContentDiffCorrection);
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(pos));
        if (!IsObservationUsed(entry))
            continue;
        // An observation is tested as a correction only when it is not a GPS observation, so one
        // entry sets at most one bit.
        if (ObsIsGpsObservation(entry->pObs))
            m_def.dwContent |= kAdjContentGps;
        else if (ObsIsDifferentialCorrection(entry->pObs))
            m_def.dwContent |= kAdjContentDiffCorrection;
        const DWORD both = kAdjContentGps | kAdjContentDiffCorrection;
        // Once both bits are set, further entries cannot change the result.
        if ((m_def.dwContent & both) == both)
            break;
    }
}

void CAdjustDef::UpdateHeightFlags(const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes)
{
    m_def.dwContent &= ~(kAdjContentVesselHeight | kAdjContentAiding);
    const DWORD both = kAdjContentVesselHeight | kAdjContentAiding;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(m_entries.GetNext(pos));
        if (!IsObservationUsed(entry))
            continue;
        if (ObsIsHeightAidingOrSquat(entry->pObs)) {
            m_def.dwContent |= kAdjContentAiding;
        } else if (ObsIsPseudoRangeHeightOrAiding(entry->pObs) && objects && nodes) {
            // The vessel bit needs the chain from the observation's from-node to its object. If a
            // list is null or a lookup fails, this entry leaves the bit unset.
            const sNodeDef* node = nodes->FindById(entry->pObs->nFromNode);
            const sObjDef* object = node ? objects->FindById(node->nObjId) : nullptr;
            if (object && ObjIsVesselOrTowedObject(object))
                m_def.dwContent |= kAdjContentVesselHeight;
        }
        if ((m_def.dwContent & both) == both)
            break;
    }
}

BOOL CAdjustDef::IsPrimarySystem(const sSysDef* system) const
{
    // The id -1 in the record means no primary system is chosen.
    return system && system->nId == m_def.nPrimarySystem;
}

BOOL CAdjustDef::IsPrimaryCandidate(const sSysDef* system)
{
    if (!system)
        return FALSE;
    const LONG t = system->nSystemType;
    return t == 2 || t == 10 || t == 11 || t == 12;
}

// --- Comparison ----------------------------------------------------------------

int CAdjustDef::CompareEntries(const sAdjObsEntry* a, const sAdjObsEntry* b)
{
    if (!a || !b)
        return 0;
    const BYTE* ra = reinterpret_cast<const BYTE*>(&a->rec);
    const BYTE* rb = reinterpret_cast<const BYTE*>(&b->rec);
    // Covers state, options, weight, mode and value, and stops before the three id words at 32 to
    // 43, which the definition records stand in for in memory.
    if (int r = CompareBytes(ra, rb, 32))
        return r;
    // A record missing on one side only ends the comparison as equal.
    const void* pairs[3][2] = {{a->pObs, b->pObs}, {a->pFromNode, b->pFromNode}, {a->pToNode, b->pToNode}};
    const size_t sizes[3] = {sizeof(sObsDef), sizeof(sNodeDef), sizeof(sNodeDef)};
    for (int i = 0; i < 3; ++i) {
        if (!pairs[i][0] && !pairs[i][1])
            continue;
        if (!pairs[i][0] || !pairs[i][1])
            return 0;
        if (int r = CompareBytes(pairs[i][0], pairs[i][1], sizes[i]))
            return r;
    }
    // Resumes at byte 44 with the time limits and runs to the end of the 80-byte record.
    return CompareBytes(ra + 44, rb + 44, 36);
}

int CAdjustDef::CompareObservations(const CAdjustDef& other) const
{
    // Different sizes return the difference at once, so 5 entries against 3 give 2. With equal
    // counts, each entry is paired by observation id, so list order does not matter.
    const INT_PTR difference = m_entries.GetCount() - other.m_entries.GetCount();
    if (difference)
        return static_cast<int>(difference);
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* own = static_cast<const sAdjObsEntry*>(m_entries.GetNext(pos));
        const sAdjObsEntry* partner = own->pObs ? other.FindEntry(own->pObs->nId) : nullptr;
        // An entry without an observation has no id to pair by and counts as a difference too.
        if (!partner)
            return kAdjCompareSettings;
        if (int r = CompareEntries(own, partner))
            return r;
    }
    return 0;
}

int CAdjustDef::CompareSettingsPart(const CAdjustDef& other) const
{
    const sAdjustDef& a = m_def;
    const sAdjustDef& b = other.m_def;
    // Names come first and return strncmp's own result, so callers should test for non-zero and
    // not expect only the two fixed codes.
    if (int r = std::strncmp(a.szName, b.szName, sAdjustDef::kNameLength))
        return r;
    // Floats compare with !=, so a NaN never counts as equal.
    if (a.nId != b.nId || a.nPrimarySystem != b.nPrimarySystem || a.nLevel != b.nLevel ||
        a.dwContent != b.dwContent || a.dwOptions != b.dwOptions || a.nSetting72 != b.nSetting72 ||
        a.nSetting76 != b.nSetting76 || a.fSetting80 != b.fSetting80 || a.fSetting84 != b.fSetting84 ||
        a.fMinTimeLimit != b.fMinTimeLimit || a.fSecondLimit != b.fSecondLimit || a.nPriority != b.nPriority ||
        std::memcmp(&a.bySetting172, &b.bySetting172, 4) != 0)
        return kAdjCompareSettings;
    if (int r = std::strncmp(a.szText, b.szText, sAdjustDef::kTextLength))
        return r;
    // Reached only when all settings and the text match, so 888 tells the caller that the
    // difference lies in this last group.
    if (a.nSetting96 != b.nSetting96 || a.nSetting100 != b.nSetting100 || a.nSetting104 != b.nSetting104 ||
        a.nSetting136 != b.nSetting136 || a.dRef[0] != b.dRef[0] || a.dRef[1] != b.dRef[1] ||
        a.dRef[2] != b.dRef[2])
        return kAdjCompareReference;
    return 0;
}

int CAdjustDef::Compare(const CAdjustDef& other) const
{
    // Entry differences take precedence; the settings are looked at only when the observations
    // compare equal.
    if (int r = CompareObservations(other))
        return r;
    return CompareSettingsPart(other);
}

int CAdjustDef::CompareSettings(const CAdjustDef& other) const { return CompareSettingsPart(other); }
