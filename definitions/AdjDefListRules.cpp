// The observation rules applied to every set-up of the list, and the
// questions asked of all set-ups at once.
#include "definitions/AdjDefList.h"

#include "definitions/DefPredicates.h"
#include "definitions/DefTypes.h"

namespace
{

enum class EntryTest { HeightKind, AidingKind };

// A used entry of the system of that kind.
bool HasUsedEntryOfSystem(const CAdjustDef* setup, LONG systemId, EntryTest test)
{
    const CPtrList& entries = setup->GetEntries();
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sAdjObsEntry*>(entries.GetNext(pos));
        if (!CAdjustDef::IsObservationUsed(entry) || entry->pObs->nSysId != systemId)
            continue;
        if (test == EntryTest::HeightKind ? ObsIsPseudoRangeHeightOrAiding(entry->pObs)
                                          : ObsIsHeightAidingOrSquat(entry->pObs))
            return true;
    }
    return false;
}

} // namespace

bool CAdjDefList::Considered(const CAdjustDef* setup, LONG skipSetupId, LONG maxLevel)
{
    const sAdjustDef& def = setup->GetDef();
    if (skipSetupId != -1 && def.nId == skipSetupId)
        return false;
    return maxLevel == -1 || def.nLevel <= maxLevel;
}

void CAdjDefList::LowerMinimum(CAdjustDef* setup, float seconds)
{
    float& minimum = setup->GetDef().fMinTimeLimit;
    if (seconds >= 5.0f && seconds <= 60.0f && minimum > seconds)
        minimum = seconds;
}

void CAdjDefList::SetHeightMode(LONG systemId, LONG mode)
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->SetHeightMode(systemId, mode);
}

LONG CAdjDefList::FindHeightMode(LONG systemId, LONG skipSetupId, LONG maxLevel) const
{
    if (AnyUsesAidingKind(systemId, skipSetupId, maxLevel))
        return 1;
    return AnyUsesHeightKind(systemId, skipSetupId, maxLevel) ? 0 : -1;
}

BOOL CAdjDefList::AnyUsesHeightKind(LONG systemId, LONG skipSetupId, LONG maxLevel) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        if (Considered(setup, skipSetupId, maxLevel) &&
            HasUsedEntryOfSystem(setup, systemId, EntryTest::HeightKind))
            return TRUE;
    }
    return FALSE;
}

BOOL CAdjDefList::AnyUsesAidingKind(LONG systemId, LONG skipSetupId, LONG maxLevel) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        if (Considered(setup, skipSetupId, maxLevel) &&
            HasUsedEntryOfSystem(setup, systemId, EntryTest::AidingKind))
            return TRUE;
    }
    return FALSE;
}

BOOL CAdjDefList::AnyHasObservation(LONG observationId, LONG skipSetupId, LONG maxLevel) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        if (Considered(setup, skipSetupId, maxLevel) && setup->HasObservationId(observationId))
            return TRUE;
    }
    return FALSE;
}

BOOL CAdjDefList::AnyHasObservationInState(LONG observationId, LONG state, LONG skipSetupId,
                                           LONG maxLevel) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        const CAdjustDef* setup = GetNextSetup(pos);
        if (!Considered(setup, skipSetupId, maxLevel))
            continue;
        const sAdjObsEntry* entry = setup->FindEntry(observationId);
        if (entry && entry->rec.nState == state)
            return TRUE;
    }
    return FALSE;
}

// --- Time limits ------------------------------------------------------------------------

void CAdjDefList::SetTimeLimits(LONG observationId, float seconds, float factor)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        sAdjObsEntry* entry = setup->FindEntry(observationId);
        if (!entry)
            continue;
        entry->rec.fTimeLimit = seconds;
        entry->rec.fSecondLimit = factor * seconds;
        LowerMinimum(setup, seconds);
    }
}

void CAdjDefList::SetTimeLimit(LONG observationId, float seconds)
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        CAdjustDef* setup = GetNextSetup(pos);
        sAdjObsEntry* entry = setup->FindEntry(observationId);
        if (!entry)
            continue;
        entry->rec.fTimeLimit = seconds;
        if (entry->rec.fSecondLimit > 0.0f)
            entry->rec.fSecondLimit = seconds;
        LowerMinimum(setup, seconds);
    }
}

void CAdjDefList::SetTimeLimitForType(const CDefList<sObsDef>* observations, LONG type, float seconds)
{
    if (!observations)
        return;
    for (POSITION pos = observations->GetHeadPosition(); pos;) {
        const sObsDef* observation = observations->GetNextRecord(pos);
        if (observation->nType == type)
            SetTimeLimit(observation->nId, seconds);
    }
}

float CAdjDefList::GetMaxTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const
{
    if (IsEmpty())
        return GetObsTypeDefaultB(type);
    float best = 0.0f;
    bool found = false;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const float limit = GetNextSetup(pos)->GetMaxTimeLimit(type, stopAtZero, usedOnly);
        if (stopAtZero && limit <= 0.0f)
            return 0.0f;
        if (!found || limit > best)
            best = limit;
        found = true;
    }
    return best;
}

float CAdjDefList::GetMinTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const
{
    float best = 0.0f;
    bool found = false;
    for (POSITION pos = GetHeadPosition(); pos;) {
        // Each set-up's longest limit: the list's answer is the shortest of them.
        const float limit = GetNextSetup(pos)->GetMaxTimeLimit(type, stopAtZero, usedOnly);
        if (stopAtZero && limit <= 0.0f)
            return 0.0f;
        if (limit > 0.0f && (!found || limit < best)) {
            best = limit;
            found = true;
        }
    }
    return found ? best : GetObsTypeDefaultB(type);
}

// --- Applied to every set-up ----------------------------------------------------------------

void CAdjDefList::SyncPositionFilters(CFiltDefList* filters, const CDefList<sObjDef>* objects,
                                      const CDefList<sNodeDef>* nodes)
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->SyncPositionFilters(filters, objects, nodes);
}

void CAdjDefList::PropagateAll()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->PropagateAll();
}

void CAdjDefList::ReenableUsedObjectOffsets(const CDefList<sObjDef>* objects, CDefList<sObsDef>* observations,
                                            const CDefList<sNodeDef>* nodes)
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->ReenableUsedObjectOffsets(objects, observations, nodes);
}

void CAdjDefList::UpdateContentFlags()
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->UpdateContentFlags();
}

void CAdjDefList::UpdateHeightFlags(const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes)
{
    for (POSITION pos = GetHeadPosition(); pos;)
        GetNextSetup(pos)->UpdateHeightFlags(objects, nodes);
}
