/*
 * Answers questions about the observations in m_entries: which nodes, objects and systems they
 * touch, whether an object's height is determined, and which objects hang together. The usage
 * queries scan the entries and stop once the answer is settled; the height and link parts build on
 * them. Link queries put their choices into a WalkOptions and hand over to Walk, which runs
 * WalkStep for the start object and, when asked, for the objects found as well. The height search
 * tries the object itself, then height-link observations, then objects joined by "Node Link"
 * records. The methods are const and leave the entries unchanged.
 */
#include "definitions/AdjDefLinks.h"

#include "definitions/DefPredicates.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"

#include <cstring>

namespace {

using Entry = sAdjObsEntry;

// Entries without an observation are skipped here, so f may dereference e.pObs without a test of
// its own. An empty list gives false.
template <class F> bool AnyEntry(const CPtrList& entries, F&& f)
{
    for (POSITION pos = entries.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const Entry*>(entries.GetNext(pos));
        if (entry->pObs && f(*entry))
            return true;
    }
    return false;
}

bool IsUsed(const Entry& e) { return e.rec.nState == kAdjStateUsed; }

LONG TypeOf(const Entry& e) { return e.pObs->nType; }

// A "Node Link" key names the node whose station number equals it.
const sNodeDef* FindNodeByKey(const CDefList<sNodeDef>& nodes, LONG key)
{
    // The match is on nNumber, while observations name their nodes by nId. If two nodes share a
    // number, the first in the list wins.
    for (POSITION pos = nodes.GetHeadPosition(); pos;) {
        const sNodeDef* node = nodes.GetNextRecord(pos);
        if (node->nNumber == key)
            return node;
    }
    return nullptr;
}

struct NodeLink {
    LONG first;
    LONG second;
};

// The block is raw bytes with no promised alignment for LONG, so the two keys are copied out
// rather than read through a cast pointer. They sit at offsets 0 and 4, so a block must hold at
// least 8 bytes.
NodeLink LinkAt(const BYTE* block)
{
    NodeLink link;
    std::memcpy(&link.first, block, 4);
    std::memcpy(&link.second, block + 4, 4);
    return link;
}

LONG ObjectOfNode(const CDefList<sNodeDef>& nodes, LONG nodeId)
{
    // An unknown node gives -1, which can't match a real object because the callers take only
    // object ids from 1 up.
    const sNodeDef* node = nodes.FindById(nodeId);
    return node ? node->nObjId : -1;
}

bool IsLinkable(const CDefList<sObjDef>& objects, LONG objectId, bool acceptAll)
{
    // acceptAll waives only the test of the object's kind; an id missing from objects is refused
    // either way.
    const sObjDef* object = objects.FindById(objectId);
    return object && (acceptAll || ObjIsNotStreamerOrBundle(object));
}

} // namespace

// Switches for one call of Walk. The defaults describe a single step along node links in both
// directions, and each link query changes only what differs from that.
struct CAdjustDef::WalkOptions {
    bool links = true;
    bool observations = false;
    bool walkOn = false;
    // Direction is seen from the object the current step stands on: fromStart admits links and
    // observations whose first node is on it, toStart those whose second node is. In a sub-walk
    // that object is the found one, not the original start.
    bool fromStart = true;
    bool toStart = true;
    bool acceptAll = false;
    // Node links count only between moving nodes (the walks with observations).
    bool movingOnly = false;
    // What the sub-walks of the walk-on step follow.
    bool subLinks = true;
    bool subObservations = false;
};

// --- Usage queries -------------------------------------------------------------

BOOL CAdjustDef::IsTakenKind(const sObsDef* observation) const
{
    if (!observation)
        return FALSE;
    return ObsIsPositioning(observation) || ObsIsPipeBundleObservation(observation, m_nodes, m_objects, m_systems);
}

// Entries count in any state here; UsesNodeChecked is the form that demands a used one.
// Observations that pass ObsIsOffset count only with includeOffsets.
BOOL CAdjustDef::UsesNode(LONG nodeId, BOOL includeOffsets) const
{
    if (nodeId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        if (!includeOffsets && ObsIsOffset(e.pObs))
            return false;
        return e.pObs->nFromNode == nodeId || e.pObs->nToNode == nodeId;
    });
}

BOOL CAdjustDef::UsesNodeChecked(LONG nodeId, BOOL includeOffsets, BOOL check) const
{
    if (nodeId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        // The state is tested first, so the costlier IsTakenKind runs only for used entries, and
        // only when check is set.
        if (!IsUsed(e) || (!includeOffsets && ObsIsOffset(e.pObs)) || (check && !IsTakenKind(e.pObs)))
            return false;
        return e.pObs->nFromNode == nodeId || e.pObs->nToNode == nodeId;
    });
}

namespace {
// The two ends follow different rules: the from node counts unless it is of the fixed kind, the to
// node only if it is of the movable kind. The from node must be in the list, whereas a missing to
// node matters only when the from node did not already match.
bool EntryTouchesObject(const Entry& e, LONG objectId, const CDefList<sNodeDef>& nodes)
{
    const sNodeDef* from = nodes.FindById(e.pObs->nFromNode);
    if (!from)
        return false;
    if (!NodeIsFixedKind(from) && from->nObjId == objectId)
        return true;
    const sNodeDef* to = nodes.FindById(e.pObs->nToNode);
    return to && NodeIsMovableKind(to) && to->nObjId == objectId;
}
} // namespace

BOOL CAdjustDef::UsesObject(LONG objectId, const CDefList<sNodeDef>* nodes) const
{
    if (objectId < 1 || !nodes)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) { return EntryTouchesObject(e, objectId, *nodes); });
}

BOOL CAdjustDef::UsesObjectChecked(LONG objectId, const CDefList<sNodeDef>* nodes, BOOL check) const
{
    if (objectId < 1 || !nodes)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        return IsUsed(e) && (!check || IsTakenKind(e.pObs)) && EntryTouchesObject(e, objectId, *nodes);
    });
}

BOOL CAdjustDef::UsesObjectOfNode(LONG nodeId, const CDefList<sObjDef>* objects,
                                  const CDefList<sNodeDef>* nodes) const
{
    if (nodeId < 1 || !objects || !nodes)
        return FALSE;
    // A node missing from the list becomes object -1 here, which UsesObject turns into FALSE.
    return UsesObject(ObjectOfNode(*nodes, nodeId), nodes);
}

BOOL CAdjustDef::UsesObjectOfNode(LONG nodeId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                                  BOOL check) const
{
    if (nodeId < 1 || !objects || !nodes)
        return FALSE;
    return UsesObjectChecked(ObjectOfNode(*nodes, nodeId), nodes, check);
}

BOOL CAdjustDef::UsesObjectOrLinked(LONG objectId, const CDefList<sObjDef>* objects,
                                    const CDefList<sNodeDef>* nodes, const CHdrList* headers) const
{
    // The direct question needs one scan of the entries. The walk reads the link records and scans
    // again for the objects it meets, so it runs only when the direct question fails.
    if (UsesObject(objectId, nodes))
        return TRUE;
    LevelMap map;
    if (!LinkedObjects(map, objectId, objects, nodes, headers, TRUE, TRUE))
        return FALSE;
    // Only the ids matter here, not the levels. The start object is not in the map; it was tested
    // above.
    for (const auto& [id, level] : map)
        if (UsesObject(id, nodes))
            return TRUE;
    return FALSE;
}

BOOL CAdjustDef::UsesObjectOrLinked(LONG objectId, const CDefList<sObjDef>* objects,
                                    const CDefList<sNodeDef>* nodes, const CHdrList* headers, BOOL check) const
{
    if (UsesObjectChecked(objectId, nodes, check))
        return TRUE;
    LevelMap map;
    // check governs the tests in this method, not the walk. WalkStep asks for a used entry of a
    // taken kind in any case, so a linked object used only through other kinds stays out of the
    // map even when check is FALSE.
    if (!LinkedObjects(map, objectId, objects, nodes, headers, TRUE, TRUE))
        return FALSE;
    for (const auto& [id, level] : map)
        if (UsesObjectChecked(id, nodes, check))
            return TRUE;
    return FALSE;
}

namespace {
bool EntryOfSystemObject(const Entry& e, LONG systemId, LONG objectId)
{
    if (e.pObs->nSysId != systemId)
        return false;
    // An object id below 1 means any object, so the system alone decides. Otherwise the entry's
    // own node pointers are read, and either of them may be null.
    if (objectId < 1)
        return true;
    return (e.pFromNode && e.pFromNode->nObjId == objectId) || (e.pToNode && e.pToNode->nObjId == objectId);
}
} // namespace

BOOL CAdjustDef::UsesSystemObject(LONG systemId, LONG objectId) const
{
    if (systemId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) { return EntryOfSystemObject(e, systemId, objectId); });
}

BOOL CAdjustDef::UsesSystemObjectChecked(LONG systemId, LONG objectId, BOOL check) const
{
    if (systemId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        return IsUsed(e) && (!check || IsTakenKind(e.pObs)) && EntryOfSystemObject(e, systemId, objectId);
    });
}

BOOL CAdjustDef::HasObservationOfSystem(const sSysDef* system, LONG objectId, BOOL check) const
{
    return system && UsesSystemObjectChecked(system->nId, objectId, check);
}

BOOL CAdjustDef::HasObservationOfSystemAndType(LONG systemId, LONG type) const
{
    if (systemId < 1)
        return FALSE;
    return AnyEntry(m_entries,
                    [&](const Entry& e) { return e.pObs->nSysId == systemId && TypeOf(e) == type; });
}

BOOL CAdjustDef::HasUsedObservationOfSystemAndType(LONG systemId, LONG type) const
{
    if (systemId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        return IsUsed(e) && e.pObs->nSysId == systemId && TypeOf(e) == type;
    });
}

BOOL CAdjustDef::HasState1Observation(const sSysDef* system, BOOL check) const
{
    if (!system || system->nId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        return e.rec.nState == kAdjState1 && e.pObs->nSysId == system->nId && (!check || IsTakenKind(e.pObs));
    });
}

BOOL CAdjustDef::HasState2Observation(const sSysDef* system, BOOL check) const
{
    if (!system || system->nId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        // What the method's name calls state 2 is tested as kAdjStateUnused, so observations in
        // the used state do not count.
        return e.rec.nState == kAdjStateUnused && e.pObs->nSysId == system->nId &&
               (!check || IsTakenKind(e.pObs));
    });
}

BOOL CAdjustDef::ObservesObjectPosition(LONG objectId) const
{
    if (objectId < 1)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        if (!IsUsed(e))
            return false;
        // The observation type decides which end is looked at: 20 to 23, 30 to 32, 68 and 69 take
        // the from node, 43 to 45 the to node. A type 44 observation from object 3 to object 7
        // answers TRUE for 7 but not for 3, and a type outside these ranges, say 40, does not
        // count.
        const LONG t = TypeOf(e);
        const bool firstNodeKind = (t >= 20 && t <= 23) || t == 30 || t == 31 || t == 32 || t == 68 || t == 69;
        if (firstNodeKind)
            return e.pFromNode && e.pFromNode->nObjId == objectId;
        if (t >= 43 && t <= 45)
            return e.pToNode && e.pToNode->nObjId == objectId;
        return false;
    });
}

BOOL CAdjustDef::HasFixedNodeOrHeight(const CDefList<sNodeDef>* nodes) const
{
    if (!nodes)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) {
        if (!IsUsed(e))
            return false;
        // The kind is tested before the nodes, so such an observation counts even if its nodes are
        // not in the list. Otherwise one end of node type 2 is enough.
        if (ObsIsPseudoRangeHeightOrAiding(e.pObs))
            return true;
        const sNodeDef* from = nodes->FindById(e.pObs->nFromNode);
        const sNodeDef* to = nodes->FindById(e.pObs->nToNode);
        return (from && from->nType == 2) || (to && to->nType == 2);
    });
}

BOOL CAdjustDef::UsesAidingKind(const void* list) const
{
    if (!list)
        return FALSE;
    return AnyEntry(m_entries, [&](const Entry& e) { return IsUsed(e) && ObsIsHeightAidingOrSquat(e.pObs); });
}

const sObsDef* CAdjustDef::FindFirstRecordInSetup(const CDefList<sObsDef>* records) const
{
    if (!records)
        return nullptr;
    // The order of records decides which one is returned, not the order of the entries. The result
    // points into the caller's list and lives no longer than that.
    for (POSITION pos = records->GetHeadPosition(); pos;) {
        const sObsDef* record = records->GetNextRecord(pos);
        if (record->nId >= 1 && FindEntry(record->nId))
            return record;
    }
    return nullptr;
}

const sNodeDef* CAdjustDef::FindFirstMovingNode(const CDefList<sNodeDef>* nodes) const
{
    if (!nodes)
        return nullptr;
    for (POSITION pos = nodes->GetHeadPosition(); pos;) {
        const sNodeDef* node = nodes->GetNextRecord(pos);
        if (node->nId < 1 || !NodeIsMovableKind(node))
            continue;
        // Each candidate node costs a scan of the entries. The state is not looked at, so an entry
        // that is not used is enough.
        if (AnyEntry(m_entries,
                     [&](const Entry& e) { return e.pObs->nFromNode == node->nId || e.pObs->nToNode == node->nId; }))
            return node;
    }
    return nullptr;
}

// Gives 1 if a used entry of the system passes ObsIsHeightAidingOrSquat, 0 if entries pass only
// ObsIsPseudoRangeHeightOrAiding, and -1 if neither occurs.
LONG CAdjustDef::HeightModeOf(LONG systemId) const
{
    bool height = false;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const Entry*>(m_entries.GetNext(pos));
        if (!e->pObs || !IsUsed(*e) || e->pObs->nSysId != systemId)
            continue;
        if (ObsIsHeightAidingOrSquat(e->pObs))
            return 1;
        // The scan must go on after this, because a later entry may still turn the answer from 0
        // into 1.
        if (ObsIsPseudoRangeHeightOrAiding(e->pObs))
            height = true;
    }
    return height ? 0 : -1;
}

// --- Height determination --------------------------------------------------------

BOOL CAdjustDef::CountHeightAiding(LONG objectId, const CDefList<sNodeDef>* nodes, LONG skipSystem, LONG* count,
                                   LONG* observationId) const
{
    // Counts the used type 40 observations whose from node lies on the object, leaving out those
    // of skipSystem. The id reported is that of the first match in entry order.
    LONG n = 0;
    LONG first = -1;
    if (objectId >= 1 && nodes) {
        for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const Entry*>(m_entries.GetNext(pos));
            if (!e->pObs || !IsUsed(*e) || e->pObs->nSysId == skipSystem || TypeOf(*e) != 40)
                continue;
            if (ObjectOfNode(*nodes, e->pObs->nFromNode) != objectId)
                continue;
            if (n++ == 0)
                first = e->pObs->nId;
        }
    }
    // Both outputs are optional. They are written even when the input was refused, as 0 and -1, so
    // the caller does not keep stale values.
    if (count)
        *count = n;
    if (observationId)
        *observationId = first;
    return n >= 1;
}

BOOL CAdjustDef::IsHeightDetermined(LONG objectId, const CDefList<sNodeDef>* nodes, LONG skipSystem, LONG* count,
                                    LONG* observationId) const
{
    // n counts what settles the height alone, while g counts type 20 observations, which settle it
    // only together.
    LONG n = 0;
    LONG g = 0;
    LONG firstHeight = -1;
    LONG firstRange = -1;
    if (objectId >= 1 && nodes) {
        for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const Entry*>(m_entries.GetNext(pos));
            if (!e->pObs || !IsUsed(*e) || e->pObs->nSysId == skipSystem)
                continue;
            const sNodeDef* from = nodes->FindById(e->pObs->nFromNode);
            if (!from || from->nObjId != objectId)
                continue;
            // This adds to n without recording an observation, and the entry is still examined
            // further: a type 40 observation from a node of type 2 raises n by 2.
            if (from->nType == 2)
                ++n;
            const LONG t = TypeOf(*e);
            if (t == 32 || t == 40) {
                ++n;
                if (firstHeight < 0)
                    firstHeight = e->pObs->nId;
            } else if (t == 20 && HeightModeOf(e->pObs->nSysId) != 1) {
                // Observations of a system whose HeightModeOf is 1 do not get here. That test
                // scans the entries again for each type 20 observation, so the cost grows with the
                // square of the list.
                ++g;
                if (firstRange < 0)
                    firstRange = e->pObs->nId;
            }
        }
    }
    // Four or more type 20 observations add one in total, fewer add nothing. Three alone give 0
    // and FALSE, four give 1, and one type 40 with five type 20 gives 2.
    const LONG total = n + (g >= 4 ? 1 : 0);
    if (count)
        *count = total;
    // The id is not tied to the result. Three type 20 observations leave the id of the first one
    // together with FALSE, and a node of type 2 under some other observation type gives TRUE with
    // -1.
    if (observationId)
        *observationId = firstHeight >= 0 ? firstHeight : firstRange;
    return total >= 1;
}

// One object of the walk through height-link observations. The visited set
// makes the walk end on rings of objects none of which is determined.
BOOL CAdjustDef::ElsewhereStep(LONG objectId, LONG previous, const CDefList<sNodeDef>* nodes, bool aided,
                               std::map<int, bool>& visited, LONG* count, LONG* observationId) const
{
    // Marked before the scan, so deeper steps can't come back here. Marks are not taken back,
    // since an object once entered needs no second search.
    visited[objectId] = true;
    for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const Entry*>(m_entries.GetNext(pos));
        if (!e->pObs || !IsUsed(*e) || !ObsIsUsblDzVerticalAngleOrLayback(e->pObs))
            continue;
        const sNodeDef* from = nodes->FindById(e->pObs->nFromNode);
        const sNodeDef* to = nodes->FindById(e->pObs->nToNode);
        // Both ends must be known and lie on different objects. An observation touching the object
        // the walk came from is passed over, so the walk does not turn straight back.
        if (!from || !to || from->nObjId == to->nObjId || from->nObjId == previous || to->nObjId == previous)
            continue;
        const sNodeDef* other = nullptr;
        if (from->nObjId == objectId)
            other = to;
        else if (to->nObjId == objectId)
            other = from;
        else
            continue;
        const LONG q = other->nObjId;
        if (visited.count(q))
            continue;
        // Only the plain height question can be settled by the far node itself. The id reported is
        // then that of the linking observation, and the count is 1.
        if (!aided && other->nType == 2) {
            if (observationId)
                *observationId = e->pObs->nId;
            if (count)
                *count = 1;
            return TRUE;
        }
        // The neighbour is tested directly before the walk goes on from it, so one branch is
        // followed to its end before the next entry is tried. The caller's skipSystem is not
        // carried along; -1 is passed instead, so the system left out for the start object can
        // count for its neighbours.
        const BOOL direct = aided ? CountHeightAiding(q, nodes, -1, count, observationId)
                                  : IsHeightDetermined(q, nodes, -1, count, observationId);
        if (direct || ElsewhereStep(q, objectId, nodes, aided, visited, count, observationId))
            return TRUE;
    }
    return FALSE;
}

BOOL CAdjustDef::Elsewhere(LONG objectId, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                           const CHdrList* headers, LONG skipSystem, LONG previous, LONG* count,
                           LONG* observationId, bool aided) const
{
    // Set first, so an early FALSE leaves defined values. The tests below overwrite them, and a
    // failed one may leave an id behind, so the id has a meaning only after TRUE.
    if (count)
        *count = 0;
    if (observationId)
        *observationId = -1;
    if (objectId < 1 || !nodes)
        return FALSE;
    if (aided ? CountHeightAiding(objectId, nodes, skipSystem, count, observationId)
              : IsHeightDetermined(objectId, nodes, skipSystem, count, observationId))
        return TRUE;
    std::map<int, bool> visited;
    // The first step compares against previous by itself. The mark also keeps deeper steps from
    // reaching that object by another route.
    if (previous >= 1)
        visited[previous] = true;
    if (ElsewhereStep(objectId, previous, nodes, aided, visited, count, observationId))
        return TRUE;
    if (!headers || !objects)
        return FALSE;
    LevelMap map;
    // The result can be ignored, because an empty map skips the loop. Objects found this way are
    // only tested directly; no height-link observations are followed from them.
    LinkedObjects(map, objectId, objects, nodes, headers, TRUE, TRUE);
    for (const auto& [q, level] : map) {
        if (q == previous || q < 1 || !UsesObjectChecked(q, nodes, TRUE))
            continue;
        if (aided ? CountHeightAiding(q, nodes, -1, count, observationId)
                  : IsHeightDetermined(q, nodes, -1, count, observationId))
            return TRUE;
    }
    return FALSE;
}

BOOL CAdjustDef::IsHeightDeterminedElsewhere(LONG objectId, const CDefList<sObjDef>* objects,
                                             const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                                             LONG skipSystem, LONG previous, LONG* count, LONG* observationId) const
{
    return Elsewhere(objectId, objects, nodes, headers, skipSystem, previous, count, observationId, false);
}

BOOL CAdjustDef::IsHeightAidedElsewhere(LONG objectId, const CDefList<sObjDef>* objects,
                                        const CDefList<sNodeDef>* nodes, const CHdrList* headers, LONG skipSystem,
                                        LONG previous, LONG* count, LONG* observationId) const
{
    // The aided form accepts only type 40 observations, so neither a node of type 2 nor four type
    // 20 observations satisfy it.
    return Elsewhere(objectId, objects, nodes, headers, skipSystem, previous, count, observationId, true);
}

// --- Object links ---------------------------------------------------------------

void CAdjustDef::WalkStep(LevelMap& map, LONG a, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                          const CHdrList* headers, const WalkOptions& options) const
{
    // The object on the first node decides. For a link from object 5 to object 8, a step at 5
    // needs fromStart and a step at 8 needs toStart.
    auto direction = [&](LONG firstObject) { return firstObject == a ? options.fromStart : options.toStart; };
    if (options.links && headers) {
        CHdrSubList links(kNodeLinkRecordType, *headers, kNodeLinkRecordSize);
        // Block numbers start at 1, and a null block ends the loop.
        for (int k = 1; const BYTE* block = links.GetBlock(k); ++k) {
            const NodeLink link = LinkAt(block);
            const sNodeDef* first = FindNodeByKey(*nodes, link.first);
            const sNodeDef* second = FindNodeByKey(*nodes, link.second);
            if (!first || !second || first->nObjId == second->nObjId)
                continue;
            if (first->nObjId != a && second->nObjId != a)
                continue;
            if (options.movingOnly && (!NodeIsMovableKind(first) || !NodeIsMovableKind(second)))
                continue;
            if (!direction(first->nObjId))
                continue;
            const LONG b = first->nObjId == a ? second->nObjId : first->nObjId;
            if (!IsLinkable(*objects, b, options.acceptAll))
                continue;
            // An object enters the map here only with a used entry of a taken kind. The sign
            // carries progress: 1 marks a as done, -1 marks b as found but not yet walked from.
            if (a >= 1 && UsesObjectChecked(a, nodes, TRUE))
                map[a] = 1;
            if (b >= 1 && UsesObjectChecked(b, nodes, TRUE))
                map[b] = -1;
        }
    }
    // Runs after the links, so an object reached both ways ends with the observation level, -2
    // replacing -1.
    if (options.observations) {
        for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const Entry*>(m_entries.GetNext(pos));
            if (!e->pObs || !IsUsed(*e) || e->pObs->nToNode <= 0)
                continue;
            const sNodeDef* from = nodes->FindById(e->pObs->nFromNode);
            const sNodeDef* to = nodes->FindById(e->pObs->nToNode);
            if (!from || !to || !NodeIsMovableKind(from) || !NodeIsMovableKind(to) || from->nObjId == to->nObjId)
                continue;
            if (from->nObjId != a && to->nObjId != a)
                continue;
            if (!direction(from->nObjId))
                continue;
            const LONG b = from->nObjId == a ? to->nObjId : from->nObjId;
            // With acceptAll, b is not looked up in objects here, while the link branch above
            // demands that it exists. No usage test follows, since the entry at hand is itself a
            // used one.
            if (!options.acceptAll && !IsLinkable(*objects, b, false))
                continue;
            map[a] = 2;
            map[b] = -2;
        }
    }
}

BOOL CAdjustDef::Walk(LevelMap& map, LONG a, const CDefList<sObjDef>* objects, const CDefList<sNodeDef>* nodes,
                      const CHdrList* headers, const WalkOptions& options) const
{
    // Cleared before the checks, so a refused start leaves an empty map rather than the caller's
    // old content.
    map.clear();
    if (a == -1 || a == -2 || !objects || !nodes)
        return FALSE;
    if (!objects->FindById(a) || !IsLinkable(*objects, a, options.acceptAll))
        return FALSE;
    WalkStep(map, a, objects, nodes, headers, options);
    if (options.walkOn) {
        WalkOptions sub = options;
        // Switching walkOn off keeps the recursion one level deep; the loop below does the
        // repeating. Directions, movingOnly and acceptAll carry over to the sub-walks.
        sub.walkOn = false;
        sub.links = options.subLinks;
        sub.observations = options.subObservations;
        for (;;) {
            // Each pass takes one object with a negative level, makes the level positive and adds
            // its unseen neighbours as negative. Ids are added only once, so the loop ends when no
            // negative level is left.
            auto k = map.begin();
            while (k != map.end() && k->second >= 1)
                ++k;
            if (k == map.end())
                break;
            const int reached = k->second < 0 ? -k->second : k->second;
            k->second = reached;
            LevelMap found;
            Walk(found, k->first, objects, nodes, headers, sub);
            for (const auto& [id, level] : found) {
                if (map.count(id))
                    continue;
                // A step by observation raises the level by one, a step by node link keeps it. If
                // 5 is linked to 7 and an observation joins 7 and 9, the walk from 5 gives 7 level
                // -1. The sub-walk from 7 reports 9 with -2, so 9 is stored as -(1 + 1) = -2 and
                // ends as 2.
                const bool byObservation = level == -2 || level == 2;
                map[id] = -(reached + (byObservation ? 1 : 0));
            }
        }
    }
    // The start object was kept only so that sub-walks would not add it again. Without walkOn the
    // remaining levels are still negative.
    map.erase(a);
    return map.empty() ? FALSE : TRUE;
}

BOOL CAdjustDef::LinkedObjects(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                               const CDefList<sNodeDef>* nodes, const CHdrList* headers, BOOL walkOn,
                               BOOL acceptAll) const
{
    WalkOptions options;
    options.walkOn = walkOn;
    options.acceptAll = acceptAll;
    // This form follows node links only, so without headers there is nothing to walk. The map is
    // cleared here because Walk is not reached.
    if (!headers) {
        map.clear();
        return FALSE;
    }
    return Walk(map, start, objects, nodes, headers, options);
}

BOOL CAdjustDef::LinkedObjectsFiltered(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                                       const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                                       const NodeLinkFilter& filter) const
{
    WalkOptions options;
    options.links = filter.FollowLinks();
    // As the sub-walks find nothing in this form, walking on only turns the levels from -1 into 1.
    options.walkOn = filter.WalkOnFromFound();
    options.fromStart = filter.HasDirection(NodeLinkFilter::kFromStart);
    options.toStart = filter.HasDirection(NodeLinkFilter::kToStart);
    options.acceptAll = filter.AcceptAllObjects();
    // Its sub-walks follow observations only, which this form has not: they add nothing.
    options.subLinks = false;
    options.subObservations = false;
    if (!headers) {
        map.clear();
        return FALSE;
    }
    return Walk(map, start, objects, nodes, headers, options);
}

BOOL CAdjustDef::LinkedObjectsWithObservations(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                                               const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                                               BOOL walkOn, BOOL acceptAll) const
{
    WalkOptions options;
    options.observations = true;
    options.movingOnly = true;
    options.walkOn = walkOn;
    options.acceptAll = acceptAll;
    options.subObservations = true;
    // headers may be null here: WalkStep then leaves out the node links and still follows the
    // observations. Sub-walks follow both, as subLinks keeps its default.
    return Walk(map, start, objects, nodes, headers, options);
}

BOOL CAdjustDef::LinkedObjectsWithObservationsFiltered(LevelMap& map, LONG start, const CDefList<sObjDef>* objects,
                                                       const CDefList<sNodeDef>* nodes, const CHdrList* headers,
                                                       const NodeLinkFilter& filter) const
{
    WalkOptions options;
    options.links = filter.FollowLinks();
    options.observations = filter.FollowObservations();
    options.movingOnly = true;
    options.walkOn = filter.WalkOnFromFound();
    options.fromStart = filter.HasDirection(NodeLinkFilter::kFromStart);
    options.toStart = filter.HasDirection(NodeLinkFilter::kToStart);
    options.acceptAll = filter.AcceptAllObjects();
    // Node links are followed from the start object only. From found objects the walk goes on
    // along observations, whatever the filter says about them for the first step.
    options.subLinks = false;
    options.subObservations = true;
    return Walk(map, start, objects, nodes, headers, options);
}

namespace {
// A "Node Link" record with o on its second node (oIsSecond) or its first,
// and a used other object on the other node.
template <class Uses>
bool LinkedWithUsed(LONG o, const CDefList<sNodeDef>& nodes, const CHdrList& headers, bool oIsSecond, Uses&& uses)
{
    CHdrSubList links(kNodeLinkRecordType, headers, kNodeLinkRecordSize);
    for (int k = 1; const BYTE* block = links.GetBlock(k); ++k) {
        const NodeLink link = LinkAt(block);
        const sNodeDef* first = FindNodeByKey(nodes, link.first);
        const sNodeDef* second = FindNodeByKey(nodes, link.second);
        if (!first || !second)
            continue;
        const sNodeDef* own = oIsSecond ? second : first;
        const sNodeDef* other = oIsSecond ? first : second;
        // The usage test stands last because it scans the entries, so it runs only for records
        // that really join o to another object. Unlike in WalkStep, the kind of the objects is not
        // tested.
        if (own->nObjId == o && other->nObjId != o && other->nObjId >= 1 && uses(other->nObjId))
            return true;
    }
    return false;
}
} // namespace

BOOL CAdjustDef::IsLinkedFromUsedObject(LONG objectId, const CDefList<sObjDef>* objects,
                                        const CDefList<sNodeDef>* nodes, const CHdrList* headers) const
{
    if (objectId < 1 || !objects || !nodes || !headers)
        return FALSE;
    // The object asked about must be on the second node. For a record from object 5 to object 8,
    // the answer for 8 is TRUE if 5 is used.
    return LinkedWithUsed(objectId, *nodes, *headers, true,
                          [&](LONG id) { return UsesObjectChecked(id, nodes, TRUE) != FALSE; });
}

BOOL CAdjustDef::IsLinkedToUsedObject(LONG objectId, const CDefList<sObjDef>* objects,
                                      const CDefList<sNodeDef>* nodes, const CHdrList* headers) const
{
    if (objectId < 1 || !objects || !nodes || !headers)
        return FALSE;
    // The mirror case, with the object asked about on the first node: for the same record from 5
    // to 8, the answer for 5 is TRUE if 8 is used.
    return LinkedWithUsed(objectId, *nodes, *headers, false,
                          [&](LONG id) { return UsesObjectChecked(id, nodes, TRUE) != FALSE; });
}
