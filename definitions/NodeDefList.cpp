/*
 * Looks up survey nodes by number, object and position, and builds further node lists from them
 * and from the links held in header records. Look-ups by number or object walk the list from its
 * head, so the first match wins. Ids and numbers are separate keys, and the link records use
 * numbers. The copying collectors add new records, while CollectNodePointersOfObject only borrows.
 * SortByObjects ties the parts together: it sorts a copy with SortByAxis and refills this list
 * from it.
 */
#include "definitions/NodeDefList.h"

#include "definitions/DefPredicates.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "definitions/ObjDefList.h"
#include "platform/imports/UnitLibrary.h"

#include <cmath>
#include <cstring>

namespace {

constexpr LONG kNodeSatellite = 5;
constexpr double kToleranceMetres = 0.001;
constexpr int32_t kHdrNodeLink = 230;
constexpr int32_t kNodeLinkSize = 112;
constexpr int32_t kHdrDredging = 207;
constexpr int32_t kHdrDredgingNodes = 217;
constexpr int32_t kDredgingNodesSize = 200;


// Wraps the axis into 0 to 2, so callers can pass axis + 1 or axis + 2 unreduced. Adding 3 is
// needed because % keeps the sign in C++: -1 gives (-1 + 3) % 3 = 2, which is Z, and 4 gives 1,
// which is Y.
double Coordinate(const sNodeDef& node, int axis)
{
    switch (((axis % 3) + 3) % 3) {
    case 0: return node.dX;
    case 1: return node.dY;
    default: return node.dZ;
    }
}

// Compares the two coordinates other than the axis: axis 2 reads 3 and 4, which wrap to X and Y.
// The bound is strict, so a difference of exactly the tolerance counts as apart, the same split
// SortByAxis makes with >=.
bool Coincident(const sNodeDef& a, const sNodeDef& b, int axis, double tolerance)
{
    return std::fabs(Coordinate(a, axis + 1) - Coordinate(b, axis + 1)) < tolerance &&
           std::fabs(Coordinate(a, axis + 2) - Coordinate(b, axis + 2)) < tolerance;
}

// An id of 0 or less never counts as held, so the collectors that ask here add such nodes without
// a duplicate check.
bool HoldsNode(const CNodeDefList& list, LONG id)
{
    return id > 0 && list.FindById(id) != nullptr;
}

} // namespace

double CNodeDefList::Tolerance()
{
    return MetersToUnits(kToleranceMetres);
}

sNodeDef* CNodeDefList::FindByNumber(LONG number)
{
    return const_cast<sNodeDef*>(static_cast<const CNodeDefList*>(this)->FindByNumber(number));
}

const sNodeDef* CNodeDefList::FindByNumber(LONG number) const
{
    if (number < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* node = GetNextRecord(pos);
        if (node->nNumber == number)
            return node;
    }
    return nullptr;
}

// 10005 is looked up as number 5, while 10000 becomes 0, which FindByNumber rejects, so the result
// is -1.
LONG CNodeDefList::FindIdByNumber(LONG number) const
{
    if (number >= kFirstNodeId)
        number %= kFirstNodeId;
    const sNodeDef* node = FindByNumber(number);
    return node ? node->nId : -1;
}

LONG CNodeDefList::GetObjectIdOfNode(LONG id) const
{
    const sNodeDef* node = FindById(id);
    return node ? node->nObjId : -1;
}

LONG CNodeDefList::CountNodesOfObject(LONG objectId) const
{
    if (objectId < 1)
        return -1;
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;)
        count += GetNextRecord(pos)->nObjId == objectId;
    return count;
}

BOOL CNodeDefList::IsOriginNode(LONG id) const
{
    const sNodeDef* node = FindById(id);
    return node && NodeIsAtOrigin(node) ? TRUE : FALSE;
}

sNodeDef* CNodeDefList::FindOriginNodeOfObject(LONG objectId)
{
    if (objectId < 1)
        return nullptr;
    for (POSITION pos = GetHeadPosition(); pos;) {
        sNodeDef* node = GetNextRecord(pos);
        if (node->nObjId == objectId && NodeIsAtOrigin(node))
            return node;
    }
    return nullptr;
}

LONG CNodeDefList::GetSatelliteNumber(LONG id) const
{
    if (id < 1)
        return 0;
    const sNodeDef* node = FindById(id);
    return node && node->nType == kNodeSatellite ? node->nSatNumber : -1;
}

LONG CNodeDefList::FindSatelliteNodeId(LONG satelliteNumber, LONG observationType) const
{
    if (!((observationType >= 20 && observationType <= 23) || observationType == 33))
        return -1;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* node = GetNextRecord(pos);
        if (node->nType == kNodeSatellite && node->nSatNumber == satelliteNumber)
            return node->nId;
    }
    return -1;
}

// The node itself is excluded by id, and the distance along the axis is not looked at: with axis
// 2, nodes at (1, 2, 0) and (1, 2, 5) on one object coincide.
sNodeDef* CNodeDefList::FindCoincidentNode(LONG id, int axis)
{
    const sNodeDef* node = id >= 1 ? FindById(id) : nullptr;
    if (!node)
        return nullptr;
    const double tolerance = Tolerance();
    for (POSITION pos = GetHeadPosition(); pos;) {
        sNodeDef* other = GetNextRecord(pos);
        if (other->nId != node->nId && other->nObjId == node->nObjId && Coincident(*node, *other, axis, tolerance))
            return other;
    }
    return nullptr;
}

LONG CNodeDefList::CountCoincidentNodes(LONG id, int axis) const
{
    const sNodeDef* node = id >= 1 ? FindById(id) : nullptr;
    if (!node)
        return 0;
    const double tolerance = Tolerance();
    LONG count = 0;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* other = GetNextRecord(pos);
        count += other->nId != node->nId && other->nObjId == node->nObjId &&
                 Coincident(*node, *other, axis, tolerance);
    }
    return count;
}

// Passes over neighbouring pairs until a pass swaps nothing. A swap exchanges the record pointers
// stored at two positions, so node pointers stay valid, but a POSITION kept by a caller may
// afterwards lead to another node.
BOOL CNodeDefList::SortByAxis(int axis, BOOL ascending)
{
    if (GetCount() < 2)
        return FALSE;
    const double tolerance = Tolerance();
    for (bool swapped = true; swapped;) {
        swapped = false;
        POSITION pos = GetHeadPosition();
        POSITION current = pos;
        GetNext(pos);
        while (pos) {
            POSITION next = pos;
            sNodeDef* a = static_cast<sNodeDef*>(GetAt(current));
            sNodeDef* b = static_cast<sNodeDef*>(GetNext(pos));
            // The first axis, starting from the requested one, on which the pair differs by at
            // least the tolerance decides. With axis 0 and metres, X 1.0000 and 1.0004 count as
            // level, so Y 3 against Y 2 makes an ascending sort swap them. If all three are level,
            // the exact values on the requested axis decide.
            int decide = axis;
            for (int k = 0; k < 3; ++k)
                if (std::fabs(Coordinate(*a, axis + k) - Coordinate(*b, axis + k)) >= tolerance) {
                    decide = axis + k;
                    break;
                }
            const double ca = Coordinate(*a, decide);
            const double cb = Coordinate(*b, decide);
            // Strict comparisons leave equal values in place; swapping them would keep swapped
            // true on every pass and the loop would not end.
            if (ascending ? ca > cb : cb > ca) {
                SetAt(current, b);
                SetAt(next, a);
                swapped = true;
            }
            current = next;
        }
    }
    return TRUE;
}

sNodeDef* CNodeDefList::GetReferenceNode(LONG id, const CObjDefList* objects)
{
    if (!objects || objects->GetCount() == 0)
        return nullptr;
    sNodeDef* node = FindById(id);
    if (!node)
        return nullptr;
    if (NodeIsAtOrigin(node))
        return node;
    if (node->nObjId <= 0)
        return nullptr;
    const sObjDef* object = objects->FindById(node->nObjId);
    return object ? FindById(object->nRefNodeId) : nullptr;
}

BOOL CNodeDefList::SortByObjects(const CObjDefList* objects, int axis, BOOL ascending)
{
    if (!objects || objects->GetCount() < 2 || GetCount() < 2)
        return FALSE;
    // The copy must exist before DeleteAll empties this list, because the nodes are put back from
    // it. The records are new ones afterwards, so node pointers taken before the call must not be
    // used again.
    CNodeDefList sorted(this);
    sorted.SortByAxis(axis, ascending);
    DeleteAll();
    for (POSITION pos = objects->GetHeadPosition(); pos;)
        AppendNodesOfObject(objects->GetNextRecord(pos)->nId, sorted, TRUE);
    // Nodes with a positive id that came in with their object are skipped here by the id check in
    // AppendWhere.
    for (LONG type : {2, 1, 5, 0})
        AppendNodesOfType(type, sorted, TRUE);
    sorted.DeleteAll();
    return TRUE;
}

namespace {

// Copies the matching source nodes to the tail in source order. With append 0 the list is emptied
// first, so the source must then be another list. The id check also sees nodes added a moment ago,
// so a positive id that occurs twice in the source is copied once.
BOOL AppendWhere(CNodeDefList& list, const CNodeDefList& source, BOOL append, auto pred)
{
    if (!append)
        list.DeleteAll();
    BOOL added = FALSE;
    for (POSITION pos = source.GetHeadPosition(); pos;) {
        const sNodeDef* node = source.GetNextRecord(pos);
        if (!pred(*node) || HoldsNode(list, node->nId))
            continue;
        list.AddTail(new sNodeDef(*node));
        added = TRUE;
    }
    return added;
}

} // namespace

BOOL CNodeDefList::AppendNodesOfType(LONG type, const CNodeDefList& source, BOOL append)
{
    return AppendWhere(*this, source, append, [type](const sNodeDef& n) { return n.nType == type; });
}

BOOL CNodeDefList::AppendNodesOfObject(LONG objectId, const CNodeDefList& source, BOOL append)
{
    return AppendWhere(*this, source, append, [objectId](const sNodeDef& n) { return n.nObjId == objectId; });
}

// The nodes still belong to the source, so starting afresh drops the pointers with RemoveAll. The
// result is TRUE even when every matching pointer was already held.
BOOL CNodeDefList::CollectNodePointersOfObject(LONG objectId, CNodeDefList& source, BOOL append)
{
    if (!append)
        RemoveAll();
    BOOL any = FALSE;
    for (POSITION pos = source.GetHeadPosition(); pos;) {
        sNodeDef* node = source.GetNextRecord(pos);
        if (node->nObjId != objectId)
            continue;
        any = TRUE;
        if (!HoldsNode(*this, node->nId))
            AddTail(node);
    }
    return any;
}

namespace {

// The node of the object at one end of a link whose ends lie on different
// objects; null when the link does not join the object to another one.
const sNodeDef* LinkedNodeOf(const CNodeDefList& list, const BYTE* block, LONG objectId)
{
    const LONG a = HdrBlockWord(block, 0);
    const LONG b = HdrBlockWord(block, 1);
    const sNodeDef* nodeA = a > 0 ? list.FindByNumber(a) : nullptr;
    const sNodeDef* nodeB = b >= 1 ? list.FindByNumber(b) : nullptr;
    if (!nodeA || !nodeB || nodeA->nObjId == nodeB->nObjId)
        return nullptr;
    if (nodeA->nObjId == objectId)
        return nodeA;
    if (nodeB->nObjId == objectId)
        return nodeB;
    return nullptr;
}

} // namespace

LONG CNodeDefList::FindLinkedNodeId(LONG objectId, const CHdrList& headers) const
{
    CHdrSubList links(kHdrNodeLink, headers, kNodeLinkSize);
    if (links.GetCount() == 0)
        return -1;
    for (int k = 1; k <= links.GetCount(); ++k)
        if (const sNodeDef* node = LinkedNodeOf(*this, links.GetBlock(k), objectId))
            return node->nId;
    return 0;
}

sNodeDef* CNodeDefList::FindLinkedNode(LONG objectId, const CHdrList& headers)
{
    CHdrSubList links(kHdrNodeLink, headers, kNodeLinkSize);
    for (int k = 1; k <= links.GetCount(); ++k)
        if (const sNodeDef* node = LinkedNodeOf(*this, links.GetBlock(k), objectId))
            return const_cast<sNodeDef*>(node);
    return nullptr;
}

// Counts links, not partners: two links to the same other object give 2.
LONG CNodeDefList::CountLinksOfObject(LONG objectId, const CHdrList& headers) const
{
    CHdrSubList links(kHdrNodeLink, headers, kNodeLinkSize);
    LONG count = 0;
    for (int k = 1; k <= links.GetCount(); ++k)
        count += LinkedNodeOf(*this, links.GetBlock(k), objectId) != nullptr;
    return count;
}

// The node may be given by number or id, but links are matched by its number. Unlike the object
// searches above, this accepts links between two nodes of one object. FALSE can also mean that
// every partner was already present.
BOOL CNodeDefList::CollectLinkedNodes(LONG node, const CNodeDefList& source, const CHdrList& headers, BOOL append)
{
    if (!append)
        DeleteAll();
    const sNodeDef* given = node < kFirstNodeId ? source.FindByNumber(node) : source.FindById(node);
    if (!given)
        return FALSE;
    CHdrSubList links(kHdrNodeLink, headers, kNodeLinkSize);
    BOOL added = FALSE;
    for (int k = 1; k <= links.GetCount(); ++k) {
        const BYTE* block = links.GetBlock(k);
        const LONG a = HdrBlockWord(block, 0);
        const LONG b = HdrBlockWord(block, 1);
        const sNodeDef* partner = nullptr;
        if (a == given->nNumber)
            partner = b >= 1 ? source.FindByNumber(b) : nullptr;
        else if (b == given->nNumber)
            partner = source.FindByNumber(a);
        if (!partner || HoldsNode(*this, partner->nId))
            continue;
        AddTail(new sNodeDef(*partner));
        added = TRUE;
    }
    return added;
}

// Takes the first record that matches the system and copies the nodes named by its words 2 and 3,
// plus those in word 3 of the type 217 blocks when its word 11 is at least 1. A node named twice
// is copied twice. The destination is emptied first, so it must not be this list.
LONG CNodeDefList::CollectDredgingNodes(CNodeDefList& destination, LONG systemId, const CHdrList& headers) const
{
    destination.DeleteAll();
    const int records = headers.CountEntries(kHdrDredging);
    if (records == 0)
        return 0;
    const sHdrEntry* chosen = nullptr;
    for (int n = 1; n <= records && !chosen; ++n) {
        const sHdrEntry* entry = headers.GetEntry(kHdrDredging, n);
        if (entry && (systemId == -1 || HdrEntryWordOr0(*entry, 0) == systemId))
            chosen = entry;
    }
    if (!chosen)
        return static_cast<LONG>(destination.GetCount());
    auto appendNumber = [&](LONG number) {
        if (const sNodeDef* node = FindByNumber(number))
            destination.AddTail(new sNodeDef(*node));
    };
    appendNumber(HdrEntryWordOr0(*chosen, 2));
    appendNumber(HdrEntryWordOr0(*chosen, 3));
    if (HdrEntryWordOr0(*chosen, 11) >= 1) {
        CHdrSubList nodes(kHdrDredgingNodes, headers, kDredgingNodesSize);
        for (int k = 1; k <= nodes.GetCount(); ++k) {
            const LONG number = HdrBlockWord(nodes.GetBlock(k), 3);
            if (number > 0)
                appendNumber(number);
        }
    }
    return static_cast<LONG>(destination.GetCount());
}

// Both arrays are filled in step, so the name and the id of a node share one index.
void CNodeDefList::GetNamesOfObject(LONG objectId, CStringArray& names, CDWordArray& ids) const
{
    names.RemoveAll();
    ids.RemoveAll();
    for (POSITION pos = GetHeadPosition(); pos;) {
        const sNodeDef* node = GetNextRecord(pos);
        if (node->nObjId != objectId)
            continue;
        names.Add(node->GetName().c_str());
        ids.Add(static_cast<DWORD>(node->nId));
    }
}
