// CObsDefList: the project's observation definitions, with selection by
// system, type and nodes, paired observations, labels, and the calibration
// of raw values.
#pragma once

#include "definitions/DefList.h"
#include "definitions/records/DefRecords.h"
#include "platform/mfc/Collections.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/win32/Types.h"

class CNodeDefList;

class CObsDefList : public CDefList<sObsDef> {
public:
    using CDefList<sObsDef>::CDefList;

    // Lookups: the first match in list order, or null. A type of 0 or less,
    // a from-node of 0 or less and a to-node below 1 switch that filter off.
    sObsDef* FindByLinkNumber(LONG link);
    // n counts from 1.
    sObsDef* FindNthOfSystem(LONG systemId, LONG type, int n);
    sObsDef* FindNthOfType(LONG type, int n);
    sObsDef* FindBySystemAndNodes(LONG systemId, LONG type, LONG fromNode, LONG toNode);
    sObsDef* FindByTypeAndNodes(LONG type, LONG fromNode, LONG toNode);
    sObsDef* FindNegativeLinkBySystemAndNodes(LONG systemId, LONG type, LONG fromNode, LONG toNode);
    sObsDef* FindNegativeLinkByTypeAndNodes(LONG type, LONG fromNode, LONG toNode);
    sObsDef* FindAtNode(const sNodeDef* node, BOOL matchFrom, BOOL matchTo);
    // The observation whose link number is the negated one of the given.
    sObsDef* FindPartner(const sObsDef* observation);
    // The depth, draft or bearing partner of a pressure observation, the
    // bearing partner of a layback observation.
    sObsDef* FindSensorPartner(const sObsDef* observation);
    sObsDef* FindNthSensorObservation(LONG systemId, int n);

    // Counts; -1 for an argument out of range.
    LONG CountOfType(LONG type) const;
    LONG CountOfSystem(LONG systemId) const;
    LONG CountFromNode(LONG fromNode, LONG toNode) const;

    // Subsets of copies: the destination is emptied with DeleteAll first.
    void CopyOfSystem(CObsDefList& destination, LONG systemId) const;
    void CopyOfType(CObsDefList& destination, LONG type) const;
    void CopyOfTypeOnObject(CObsDefList& destination, const CNodeDefList& nodes, LONG type, LONG objectId) const;
    void CopyBetweenObjectsFrom(CObsDefList& destination, const CNodeDefList& nodes, LONG objectId) const;
    void CopyBetweenObjectsTo(CObsDefList& destination, const CNodeDefList& nodes, LONG objectId) const;
    void CopyWithThirdLabel(CObsDefList& destination, const char* text) const;
    // Subsets of borrowed pointers: the destination is emptied with
    // RemoveAll and must not outlive this list's records.
    void CollectBetween(CObsDefList& destination, const sNodeDef* from, const sNodeDef* to);
    void CollectAtNode(CObsDefList& destination, const sNodeDef* node, BOOL matchFrom, BOOL matchTo);
    // Appends the system ids the array does not hold yet.
    void CollectSystemIds(CArray<UINT, UINT>& ids) const;

    // Labels, compared ignoring case.
    LONG CountLabelUses(LONG systemId, const char* text, LONG id1, LONG id2, LONG id3) const;
    void ClearLabel(LONG systemId, const char* text);

    // Calibration: (r + C1 + C2) x S + Q x r x r, or r + C1 + C2 when S is 0.
    double GetCorrectedValue(double raw, LONG observationId) const;
    static double CorrectValue(double raw, const sObsDef* observation);
    static double CorrectValue(double raw, double correction, double scale, double quad);
    // The raw value of a corrected one: on the branch where the correction
    // rises with the raw value as the scale factor does; NaN when the
    // corrected value has no raw value.
    static double UncorrectValue(double corrected, const sObsDef* observation);
    static double UncorrectValue(double corrected, double correction, double scale, double quad);
    double GetScaledValue(double raw, LONG observationId) const;
    static double ScaleValue(double raw, const sObsDef* observation);
    static double ScaleValue(double raw, double scale);
    static double ApplyRatioBA(double value, const sObsDef* observation);
    static double ApplyRatioAB(double value, const sObsDef* observation);

    // Tree items (the records as item data) under the parent, in list order.
    // From the node: every observation made there except differential
    // corrections (type 33).
    void InsertObservationsFromNode(CTreeCtrl& tree, HTREEITEM parent, LONG nodeId, int imageBase);
    // A differential correction shows its from-node instead, each node once.
    void InsertObservationsOfSystem(CTreeCtrl& tree, HTREEITEM parent, LONG systemId, int imageBase,
                                    CNodeDefList& nodes, int nodeImageBase);
    void InsertAllOfSystem(CTreeCtrl& tree, HTREEITEM parent, LONG systemId, int imageBase);
};
