// CRDKNode: one node's time series of node data records, unique by time
// and, once sorted, in time order; its state at any time by interpolation.
#pragma once

#include "datafiles/RDKNodeData.h"
#include "datafiles/RecordArena.h"
#include "platform/mfc/Afx.h"

// A node's records, by the hundred thousand in a long line: their storage
// waits for the next document as a transducer's pings' does.
using CNodeDataArray = CArray<CRDKNodeData, CRDKNodeData&, RecordStorage::KeptAllocator<CRDKNodeData>>;

class CRDKNode : public CObject {
    DECLARE_SERIAL(CRDKNode)
public:
    static constexpr BYTE Version = 1;
    static constexpr UINT EmptyStoredSize = 1 + 4 + 4 + 4;

    CRDKNode();
    CRDKNode(const CRDKNode& other);
    CRDKNode& operator=(const CRDKNode& other);
    // Moving keeps the records and their index together.
    CRDKNode(CRDKNode&& other) noexcept = default;
    CRDKNode& operator=(CRDKNode&& other) noexcept = default;
    ~CRDKNode() override = default;

    void Reset();
    // Appends a copy unless a record of that exact time is held already.
    void AddNodeData(const CRDKNodeData& d);
    void AddNodeData(const CNodeDataArray& list);
    // Ascending time, equal times in their order; the index follows.
    void SortByTime();
    // The state at t between the records around it (the list must be
    // sorted); before the first or after the last, a copy of that one.
    // An empty node: invalid argument.
    CRDKNodeData GetNodeDataAt(double t) const;

    // Writes version 1. Reading keeps the first record of each time and
    // sorts. Any other version: "File %s: (RDKNode)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nId;
    LONG m_nNode;
    CNodeDataArray m_Data;
    CMap<double, double, int, int> m_TimeIndex;
};

class CRDKNodeArray : public CArray<CRDKNode, CRDKNode&> {};

static_assert(CRDKNode::EmptyStoredSize == 13);
