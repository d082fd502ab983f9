// The observation rules of a computation set-up: which observations it takes
// over from the project, which of them it uses, how a used USBL component
// and its offset partner relate, how the height of a system is computed, and
// how time limits follow the set-up's minimum into the position filters.
//
// Walks that change states work over a snapshot of the entries' observations:
// a state change may create entries (a partner without one), and those are
// not walked again, so every walk ends.
#include "definitions/AdjDef.h"

#include "definitions/AdjDefList.h"
#include "definitions/DefPredicates.h"
#include "definitions/DefTypes.h"
#include "definitions/FilterDefList.h"
#include "definitions/tides.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr float kMinLimit = 5.0f;
constexpr float kMaxLimit = 60.0f;
// A filter's second time value is kept at least this many times its first
// (the ratio of the filter's own defaults, 30 s to 5 s).
constexpr double kFilterRatio = 30.0 / 5.0;

bool InLimitRange(float t) { return t >= kMinLimit && t <= kMaxLimit; }

bool IsUsedObservation(const sAdjObsEntry* e) { return e && e->pObs && e->rec.nState == kAdjStateUsed; }

LONG ObjectOf(const CDefList<sNodeDef>& nodes, LONG nodeId)
{
    const sNodeDef* node = nodes.FindById(nodeId);
    return node ? node->nObjId : -1;
}

std::vector<sObsDef*> EntryObservations(const CPtrList& entries)
{
    std::vector<sObsDef*> result;
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
        auto* e = static_cast<sAdjObsEntry*>(entries.GetNext(pos));
        if (e->pObs)
            result.push_back(e->pObs);
    }
    return result;
}

// The observation ids of the object's tide sources of the observation kind:
// the object names its tide strategy in the first word of its tide
// parameters, the strategy its sources by id.
std::vector<LONG> TideObservationIds(const sObjDef& object, const Hvl::Tides::CTideSettings& tides)
{
    using namespace Hvl::Tides;
    std::vector<LONG> ids;
    const LONG strategyId = object.nTideParams[0];
    if (strategyId < 1)
        return ids;
    for (const auto& strategy : tides.GetStrategies()) {
        if (!strategy || strategy->GetId() != static_cast<uint32_t>(strategyId))
            continue;
        const auto* withSources = dynamic_cast<const CTideStrategyWithSources*>(strategy.get());
        if (!withSources)
            break;
        for (uint32_t sourceId : withSources->GetSourceIds())
            for (const auto& source : tides.GetSources())
                if (source && source->GetId() == sourceId && source->GetType() == CTideSourceObservation::type_code)
                    ids.push_back(
                        static_cast<LONG>(static_cast<const CTideSourceObservation&>(*source).GetObservationId()));
        break;
    }
    return ids;
}

} // namespace

// --- Use states ----------------------------------------------------------------

void CAdjustDef::UseObservation(sObsDef* observation)
{
    sAdjObsEntry* entry = EnsureEntry(observation);
    if (!SetState(entry, kAdjStateUsed))
        return;
    RaiseTimeLimit(entry, MinimumTimeLimit());
    UpdateContentFlags();
    Propagate(observation);
    if (m_systems)
        ValidatePrimarySystem(TRUE);
}

void CAdjustDef::SetObservationState1(sObsDef* observation)
{
    if (!SetState(EnsureEntry(observation), kAdjState1))
        return;
    UpdateContentFlags();
    Propagate(observation);
}

void CAdjustDef::ExcludeObservation(sObsDef* observation)
{
    if (!SetState(EnsureEntry(observation), kAdjStateUnused))
        return;
    UpdateContentFlags();
    Propagate(observation);
}

// --- Propagation -----------------------------------------------------------------

sObsDef* CAdjustDef::FindOffsetPartner(const sObsDef& usbl) const
{
    if (!m_observations)
        return nullptr;
    const LONG type = usbl.nType - 6;
    for (POSITION pos = m_observations->GetHeadPosition(); pos;) {
        sObsDef* o = static_cast<sObsDef*>(m_observations->GetNext(pos));
        if (o->nType == type && o->nToNode == usbl.nToNode && ObsIsOffset(o))
            return o;
    }
    return nullptr;
}

void CAdjustDef::Propagate(sObsDef* o)
{
    if (!o || !m_objects || !m_nodes || !m_observations)
        return;
    const bool used = IsObservationUsed(o) != FALSE;
    if (!ObsIsOffset(o) && used) {
        const sNodeDef* from = m_nodes->FindById(o->nFromNode);
        const sNodeDef* to = m_nodes->FindById(o->nToNode);
        if (from)
            ReenableObjectOffsets(m_objects->FindById(from->nObjId));
        if (to && (!from || to->nObjId != from->nObjId))
            ReenableObjectOffsets(m_objects->FindById(to->nObjId));
    }
    if (!ObsIsUsbl(o))
        return;
    const sNodeDef* from = m_nodes->FindById(o->nFromNode);
    const sNodeDef* to = m_nodes->FindById(o->nToNode);
    if (!from || !to || from->nObjId != to->nObjId)
        return;
    sObsDef* partner = FindOffsetPartner(*o);
    if (!partner)
        return;
    if (!used) {
        if (!IsObservationUsed(partner))
            UseObservation(partner);
        return;
    }
    // The partner is an offset: its own propagation ends after step one.
    if (IsObservationUsed(partner))
        SetObservationState1(partner);
}

void CAdjustDef::PropagateAll()
{
    if (!m_observations)
        return;
    for (POSITION pos = m_observations->GetHeadPosition(); pos;)
        Propagate(static_cast<sObsDef*>(m_observations->GetNext(pos)));
}

void CAdjustDef::ReenableOffsets(LONG objectId, CDefList<sObsDef>& observations,
                                 const CDefList<sNodeDef>& nodes)
{
    if (objectId < 1)
        return;
    for (POSITION pos = observations.GetHeadPosition(); pos;) {
        sObsDef* o = observations.GetNextRecord(pos);
        if (!ObsIsOffset(o) || !IsObservationExcluded(o) || ObjectOf(nodes, o->nFromNode) != objectId)
            continue;
        UseObservation(o);
    }
}

void CAdjustDef::ReenableObjectOffsets(const sObjDef* object)
{
    if (object && m_observations && m_nodes)
        ReenableOffsets(object->nId, *m_observations, *m_nodes);
}

void CAdjustDef::ReenableUsedObjectOffsets(const CDefList<sObjDef>* objects, CDefList<sObsDef>* observations,
                                           const CDefList<sNodeDef>* nodes)
{
    if (!objects || !observations || !nodes)
        return;
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
        const sObjDef* object = objects->GetNextRecord(pos);
        if (UsesObjectChecked(object->nId, nodes, FALSE))
            ReenableOffsets(object->nId, *observations, *nodes);
    }
}

// --- Taking over the observation list --------------------------------------------

void CAdjustDef::Synchronise(const CAdjDefList* others)
{
    if (!m_observations)
        return;
    for (POSITION pos = m_observations->GetHeadPosition(); pos;) {
        sObsDef* o = static_cast<sObsDef*>(m_observations->GetNext(pos));
        if (IsTakenKind(o)) {
            AddObservationRecord(o, nullptr);
        } else if (ObsIsAttitudeComponent(o)) {
            const sAdjObsEntry* templ = nullptr;
            for (POSITION at = others ? others->GetHeadPosition() : nullptr; at && !templ;) {
                const CAdjustDef* other = others->GetNextSetup(at);
                if (other && other != this)
                    templ = other->FindEntry(o->nId);
            }
            AddObservationRecord(o, templ);
            // A "ROV Depth" stays as it is while its system has a used entry.
            if (o->nType != 51 || !UsesSystemObjectChecked(o->nSysId, 0, FALSE))
                ExcludeObservation(o);
        } else if (ObsIsLinkedWithoutNode(o) || ObsIsTideOrDraft(o)) {
            AddObservationRecord(o, nullptr);
        }
        // The components of a group follow the first by id; an id at the top
        // of the range has no followers.
        const int components = ObsGroupComponentCount(o);
        if (components > 0 && IsObservationExcluded(o)) {
            for (int k = 0; k < components && o->nId <= std::numeric_limits<LONG>::max() - k; ++k)
                ExcludeObservation(m_observations->FindById(o->nId + k));
        }
    }
}

// --- Excluding objects and systems --------------------------------------------------

void CAdjustDef::ExcludeSystem(const sSysDef* system)
{
    if (!system)
        return;
    if (!SysIsComputedOrOffset(system)) {
        for (sObsDef* o : EntryObservations(m_entries))
            if (o->nSysId == system->nId)
                ExcludeObservation(o);
    }
    UpdateContentFlags();
    if (system->nSystemType == 2)
        PropagateAll();
}

void CAdjustDef::ExcludeObject(const sObjDef* object)
{
    if (!object || !m_systems || !m_nodes)
        return;
    for (sObsDef* o : EntryObservations(m_entries)) {
        if (!IsTakenKind(o))
            continue;
        const sSysDef* system = m_systems->FindById(o->nSysId);
        if (!system)
            continue;
        if (ObjectOf(*m_nodes, o->nFromNode) == object->nId) {
            ExcludeObservation(o);
            if (!SysIsComputedOrOffset(system))
                ExcludeSystem(system);
        } else if (ObjectOf(*m_nodes, o->nToNode) == object->nId) {
            ExcludeObservation(o);
        }
    }
    UpdateContentFlags();
}

// --- Systems and height ----------------------------------------------------------------

void CAdjustDef::SyncSystem(const sSysDef* system) { SyncSystem(system, nullptr, FALSE); }

void CAdjustDef::SyncSystem(const sSysDef* system, BOOL check) { SyncSystem(system, nullptr, check); }

void CAdjustDef::SyncSystem(const sSysDef* system, const CHdrList* headers, BOOL check)
{
    if (!system || !m_observations || !m_nodes)
        return;
    const LONG s = system->nId;
    const LONG m = HeightModeOf(s);
    auto useWhen = [this](sObsDef* o, bool use) {
        if (use)
            UseObservation(o);
        else
            ExcludeObservation(o);
    };
    for (POSITION pos = m_observations->GetHeadPosition(); pos;) {
        sObsDef* o = static_cast<sObsDef*>(m_observations->GetNext(pos));
        if (o->nSysId != s)
            continue;
        if (!ObsIsComputationInput(o)) {
            ExcludeObservation(o);
            continue;
        }
        switch (o->nType) {
        case 32:
        case 40: {
            const bool elsewhere =
                check && IsHeightDeterminedElsewhere(ObjectOf(*m_nodes, o->nFromNode), m_objects, m_nodes,
                                                     headers, s, -1, nullptr, nullptr);
            if (elsewhere)
                ExcludeObservation(o);
            else
                useWhen(o, o->nType == 32 ? m == 0 : m != 0);
            break;
        }
        case 45: {
            const sNodeDef* from = m_nodes->FindById(o->nFromNode);
            const sNodeDef* to = m_nodes->FindById(o->nToNode);
            if (from && to && from->nObjId == to->nObjId)
                UseObservation(o);
            else if (check && IsHeightDetermined(ObjectOf(*m_nodes, o->nToNode), m_nodes, s, nullptr, nullptr))
                ExcludeObservation(o);
            else
                useWhen(o, m == 0);
            break;
        }
        default: // "ROV Depth" and every other includable observation
            UseObservation(o);
            break;
        }
    }
}

BOOL CAdjustDef::ValidatePrimarySystem(BOOL pick)
{
    if (!m_systems)
        return FALSE;
    // A system counts when it has a used entry: entries in state 2 alone do
    // not make a system the one the computation is based on.
    const sSysDef* primary = m_systems->FindById(m_def.nPrimarySystem);
    if (primary && UsesSystemObjectChecked(primary->nId, 0, FALSE))
        return TRUE;
    if (!pick)
        return FALSE;
    for (POSITION pos = m_systems->GetHeadPosition(); pos;) {
        const sSysDef* system = m_systems->GetNextRecord(pos);
        if (IsPrimaryCandidate(system) && UsesSystemObjectChecked(system->nId, 0, FALSE)) {
            m_def.nPrimarySystem = system->nId;
            return TRUE;
        }
    }
    return FALSE;
}

void CAdjustDef::SetHeightMode(LONG systemId, LONG mode)
{
    if (systemId < 1 || !UsesSystemObject(systemId, 0))
        return;
    for (sObsDef* o : EntryObservations(m_entries)) {
        if (o->nSysId != systemId)
            continue;
        if (o->nType == 32) {
            if (mode == 0)
                UseObservation(o);
            else
                ExcludeObservation(o);
        } else if (o->nType == 40) {
            if (mode == 1)
                UseObservation(o);
            else
                ExcludeObservation(o);
        }
    }
}

// --- Time limits -------------------------------------------------------------------------

void CAdjustDef::ClampFilterTimeLimit(sFiltDef* filter, float seconds) const
{
    if (!filter)
        return;
    const double m = seconds != 0.0f ? seconds : MinimumTimeLimit();
    bool raised = false;
    if (m > filter->dTime224) {
        filter->dTime224 = m;
        raised = true;
    }
    // A raised first value takes the second along; an unchanged one only
    // when it exceeds the second.
    const double floor = filter->dTime224 * kFilterRatio;
    if ((raised || filter->dTime224 > filter->dTime232) && floor > filter->dTime232)
        filter->dTime232 = floor;
}

void CAdjustDef::ApplyMinimumTimeLimit(float seconds)
{
    if (!InLimitRange(seconds))
        return;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        auto* e = static_cast<sAdjObsEntry*>(m_entries.GetNext(pos));
        if (IsUsedObservation(e) && IsTakenKind(e->pObs))
            RaiseTimeLimit(e, seconds);
    }
    if (!m_objects || !m_nodes || !m_filters)
        return;
    for (POSITION pos = m_objects->GetHeadPosition(); pos;) {
        const sObjDef* object = m_objects->GetNextRecord(pos);
        if (!UsesObjectChecked(object->nId, m_nodes, FALSE))
            continue;
        ClampFilterTimeLimit(m_filters->FindByKeys(m_def.nId, object->nId), seconds);
    }
}

void CAdjustDef::RaiseObservationLimit(LONG observationId, float m)
{
    if (observationId < 1)
        return;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        auto* e = static_cast<sAdjObsEntry*>(m_entries.GetNext(pos));
        if (e->pObs && e->pObs->nId == observationId)
            RaiseTimeLimit(e, m);
    }
}

void CAdjustDef::ApplyTimeLimitToObject(const sObjDef* object, float seconds, const Hvl::Tides::CTideSettings* tides)
{
    if (!object)
        return;
    const float m = seconds != 0.0f ? seconds : MinimumTimeLimit();
    for (const LONG* group : {object->nParams1, object->nParams2, object->nParams3})
        for (int i = 0; i < 10; ++i)
            RaiseObservationLimit(group[i], m);
    if (tides)
        for (LONG id : TideObservationIds(*object, *tides))
            RaiseObservationLimit(id, m);
    LONG ids268[10];
    static_assert(sizeof ids268 == sizeof object->byParams268);
    std::memcpy(ids268, object->byParams268, sizeof ids268);
    for (LONG id : ids268)
        RaiseObservationLimit(id, m);
}

void CAdjustDef::ApplyTimeLimitToObject(const sSysDef* system, float seconds, const Hvl::Tides::CTideSettings* tides)
{
    if (!system || !m_objects || !m_observations || !m_nodes)
        return;
    for (POSITION pos = m_observations->GetHeadPosition(); pos;) {
        const sObsDef* o = m_observations->GetNextRecord(pos);
        if (o->nSysId != system->nId)
            continue;
        const sNodeDef* node = m_nodes->FindById(o->nFromNode);
        const sObjDef* object = node ? m_objects->FindById(node->nObjId) : nullptr;
        if (object) {
            ApplyTimeLimitToObject(object, seconds, tides);
            return;
        }
    }
}

void CAdjustDef::ApplyTimeLimitToList(const CAdjDefList* setups, float seconds,
                                      const Hvl::Tides::CTideSettings* tides)
{
    const float t = seconds != 0.0f ? seconds : MinimumTimeLimit();
    if (!setups || !InLimitRange(t) || !m_objects || !m_nodes)
        return;
    for (POSITION pos = m_objects->GetHeadPosition(); pos;) {
        const sObjDef* object = m_objects->GetNextRecord(pos);
        if (!UsesObject(object->nId, m_nodes))
            continue;
        for (POSITION at = setups->GetHeadPosition(); at;)
            if (CAdjustDef* setup = setups->GetNextSetup(at))
                setup->ApplyTimeLimitToObject(object, t, tides);
    }
}

void CAdjustDef::ClampEntryTimeLimit(const sObsDef* observation)
{
    if (observation)
        RaiseTimeLimit(FindEntry(observation->nId), MinimumTimeLimit());
}

void CAdjustDef::ClampEntryTimeLimit(sAdjObsEntry* entry, float seconds)
{
    RaiseTimeLimit(entry, seconds != 0.0f ? seconds : MinimumTimeLimit());
}

float CAdjustDef::GetMaxTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const
{
    bool found = false;
    float best = 0.0f;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sAdjObsEntry*>(m_entries.GetNext(pos));
        if (!e->pObs || e->pObs->nType != type || (usedOnly && !IsUsedObservation(e)))
            continue;
        const float limit = e->rec.fTimeLimit;
        if (stopAtZero && !(limit > 0.0f))
            return 0.0f;
        if (!found || limit > best)
            best = limit;
        found = true;
    }
    return found ? best : GetObsTypeDefaultB(type);
}

float CAdjustDef::GetMinTimeLimit(LONG type, BOOL stopAtZero, BOOL usedOnly) const
{
    bool found = false;
    float best = 0.0f;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sAdjObsEntry*>(m_entries.GetNext(pos));
        if (!e->pObs || e->pObs->nType != type || (usedOnly && !IsUsedObservation(e)))
            continue;
        found = true;
        const float limit = e->rec.fTimeLimit;
        if (!(limit > 0.0f)) {
            if (stopAtZero)
                return 0.0f;
            continue;
        }
        if (best == 0.0f || limit < best)
            best = limit;
    }
    // Entries that all lack a limit give 0 (no limit), as the entries say.
    return found ? best : GetObsTypeDefaultB(type);
}

// --- Position filters ---------------------------------------------------------------------

void CAdjustDef::SyncPositionFilters(CFiltDefList* filters, const CDefList<sObjDef>* objects,
                                     const CDefList<sNodeDef>* nodes)
{
    // Without an id of its own the set-up has no filters to look up: every
    // pass would append another one.
    if (!filters || !objects || !nodes || m_def.nId < 1)
        return;
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
        const sObjDef* object = objects->GetNextRecord(pos);
        if (object->nId < 1)
            continue;
        if (!UsesObject(object->nId, nodes)) {
            while (sFiltDef* unused = filters->FindByKeys(m_def.nId, object->nId))
                filters->RemoveRecord(unused);
        } else if (!filters->FindByKeys(m_def.nId, object->nId)) {
            auto* filter = new sFiltDef;
            InitFiltDef(filter);
            filter->nAdjustId = m_def.nId;
            filter->nObjId = object->nId;
            ClampFilterTimeLimit(filter, 0.0f);
            filters->AddTail(filter);
        }
    }
}

void CAdjustDef::CopyPositionFilters(const CAdjustDef& source, CFiltDefList* filters,
                                     const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes)
{
    // A set-up sharing the source's id would copy its filters onto themselves.
    if (!filters || !objects || !nodes || m_def.nId < 1 || source.m_def.nId == m_def.nId)
        return;
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
        const sObjDef* object = objects->GetNextRecord(pos);
        const sFiltDef* from = filters->FindByKeys(source.m_def.nId, object->nId);
        if (!from)
            continue;
        const bool used = UsesObject(object->nId, nodes) != FALSE;
        sFiltDef* own = filters->FindByKeys(m_def.nId, object->nId);
        if (own && !used) {
            filters->RemoveRecord(own);
            continue;
        }
        if (!used)
            continue;
        if (!own) {
            own = new sFiltDef;
            filters->AddTail(own);
        }
        std::memcpy(static_cast<void*>(own), from, sizeof(sFiltDef));
        own->nAdjustId = m_def.nId;
        own->nObjId = object->nId;
        ClampFilterTimeLimit(own, 0.0f);
    }
}

double CAdjustDef::GetFilterTimeLimit(const CFiltDefList* filters, const CDefList<sObjDef>* objects,
                                      const CDefList<sNodeDef>* nodes) const
{
    if (m_def.fSecondLimit > 0.0f)
        return m_def.fSecondLimit;
    double result = kMinLimit;
    if (!filters || !objects || !nodes)
        return result;
    for (POSITION pos = objects->GetHeadPosition(); pos;) {
        const sObjDef* object = objects->GetNextRecord(pos);
        if (!UsesObjectChecked(object->nId, nodes, FALSE))
            continue;
        if (const sFiltDef* filter = filters->FindByKeys(m_def.nId, object->nId))
            result = std::min(result, filter->dTime224);
    }
    return result;
}
