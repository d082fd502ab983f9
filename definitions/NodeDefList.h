// CNodeDefList: the project's node definitions, with look-ups by number and
// object, coincident nodes and ordering by position within a tolerance of
// 0.001 m in the current survey unit.
#pragma once

#include "definitions/DefList.h"
#include "definitions/records/DefRecords.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/win32/Types.h"

class CHdrList;
class CObjDefList;

class CNodeDefList : public CDefList<sNodeDef> {
public:
    using CDefList<sNodeDef>::CDefList;

    // Arguments that may carry either: below this a node number, from it on
    // a node id.
    static constexpr LONG kFirstNodeId = 10000;

    // Null for a number below 1 or none.
    sNodeDef* FindByNumber(LONG number);
    const sNodeDef* FindByNumber(LONG number) const;
    // A value of 10000 or more is reduced modulo 10000 first; -1 when none.
    LONG FindIdByNumber(LONG number) const;
    // -1 for an id below 1 or none.
    LONG GetObjectIdOfNode(LONG id) const;
    // -1 for an object id below 1.
    LONG CountNodesOfObject(LONG objectId) const;
    BOOL IsOriginNode(LONG id) const;
    sNodeDef* FindOriginNodeOfObject(LONG objectId);
    // The satellite number of a satellite node (type 5); 0 for an id below
    // 1; -1 otherwise.
    LONG GetSatelliteNumber(LONG id) const;
    // For GPS observation types (20 to 23) and differential corrections (33)
    // only: the id of the satellite node of that number; -1 otherwise.
    LONG FindSatelliteNodeId(LONG satelliteNumber, LONG observationType) const;

    // The node itself when it lies at its object's origin; otherwise the
    // reference node (offset 48) of its object. Null without objects, for a
    // node not in the list, or when there is none.
    sNodeDef* GetReferenceNode(LONG id, const CObjDefList* objects);

    // The first other node of the same object whose two coordinates other
    // than the axis (0 X, 1 Y, 2 Z) each lie within the tolerance.
    sNodeDef* FindCoincidentNode(LONG id, int axis);
    LONG CountCoincidentNodes(LONG id, int axis) const;
    // Bubble sort by the axis, the next axis deciding where two nodes lie
    // within the tolerance; 0 for fewer than 2 nodes.
    BOOL SortByAxis(int axis, BOOL ascending);

    // Rebuilds the list: the nodes of each object in the object list's order,
    // each object's nodes sorted by SortByAxis, then the remaining nodes of
    // types 2, 1, 5 and 0; nodes of types 3 and 4 of no listed object are
    // dropped. 0, the list unchanged, without 2 objects and 2 nodes.
    BOOL SortByObjects(const CObjDefList* objects, int axis, BOOL ascending);

    // Copies from another list (append 0 empties this list first), skipping
    // positive ids already present; 1 when any node was added.
    BOOL AppendNodesOfType(LONG type, const CNodeDefList& source, BOOL append);
    BOOL AppendNodesOfObject(LONG objectId, const CNodeDefList& source, BOOL append);
    // Borrowed pointers of the source's nodes of the object; such a list is
    // emptied with RemoveAll, never with DeleteAll. 1 when the source has
    // any node of the object.
    BOOL CollectNodePointersOfObject(LONG objectId, CNodeDefList& source, BOOL append);

    // Nodes joined by "Node Link" header records (type 230; words 0 and 1
    // of each 112-byte block are the node numbers of the two ends).
    // FindLinkedNodeId: -1 without links, 0 when no node of another object
    // is linked to the object, else the id of the first linked node of the
    // object.
    LONG FindLinkedNodeId(LONG objectId, const CHdrList& headers) const;
    sNodeDef* FindLinkedNode(LONG objectId, const CHdrList& headers);
    LONG CountLinksOfObject(LONG objectId, const CHdrList& headers) const;
    // Copies of the source's nodes linked to the given node (a number below
    // 10000, else an id); 0 when the node is not in the source.
    BOOL CollectLinkedNodes(LONG node, const CNodeDefList& source, const CHdrList& headers, BOOL append);
    // Copies of the nodes the "Dredging" records (207, 217) name for the
    // system (-1 the first record); the destination's record count.
    LONG CollectDredgingNodes(CNodeDefList& destination, LONG systemId, const CHdrList& headers) const;

    void GetNamesOfObject(LONG objectId, CStringArray& names, CDWordArray& ids) const;
    // The names of the object's nodes (all nodes for an object id of 0 or
    // less), ids as item data, the selected id's node selected; the count.
    LONG FillComboBox(CComboBox& combo, LONG selectedId, LONG objectId) const;
    // A tree item (the record as item data) for every node of the object.
    void InsertNodesOfObject(CTreeCtrl& tree, HTREEITEM parent, LONG objectId, int imageBase);

    // The position tolerance, 0.001 m, in the current survey unit.
    static double Tolerance();
};
