/*
 * Holds a node's records in an array, with a map from time to array position that lets adding and
 * reading drop repeated times without searching the array. Whatever moves records must also
 * rewrite their positions in the map. Adding only appends, while the lookup by time is a binary
 * search, so SortByTime has to run in between when records arrive out of order; reading an archive
 * ends with that sort.
 */
#include "datafiles/RDKNode.h"

#include "datafiles/RDKArchive.h"

#include <algorithm>

IMPLEMENT_SERIAL(CRDKNode, CObject, 1)

CRDKNode::CRDKNode() : m_nId(0), m_nNode(0) {}

CRDKNode::CRDKNode(const CRDKNode& other) : CObject(), m_nId(0), m_nNode(0)
{
    *this = other;
}

CRDKNode& CRDKNode::operator=(const CRDKNode& other)
{
    if (this == &other)
        return *this;
    m_nId = other.m_nId;
    m_nNode = other.m_nNode;
    m_Data.Copy(other.m_Data);
    // The index names positions in the data just replaced: entries of the
    // old data would point at the wrong records and refuse their times.
    m_TimeIndex.RemoveAll();
    POSITION pos = other.m_TimeIndex.GetStartPosition();
    while (pos) {
        double t;
        int p;
        other.m_TimeIndex.GetNextAssoc(pos, t, p);
        m_TimeIndex.SetAt(t, p);
    }
    return *this;
}

void CRDKNode::Reset()
{
    m_nId = m_nNode = 0;
    m_Data.RemoveAll();
    m_TimeIndex.RemoveAll();
}

void CRDKNode::AddNodeData(const CRDKNodeData& d)
{
    int p;
    if (m_TimeIndex.Lookup(d.m_dTime, p))
        return;
    // The array's argument type is a non-const reference, which a const record cannot bind to.
    CRDKNodeData copy(d);
    m_TimeIndex.SetAt(d.m_dTime, static_cast<int>(m_Data.Add(copy)));
}

void CRDKNode::AddNodeData(const CNodeDataArray& list)
{
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        AddNodeData(list[i]);
}

void CRDKNode::SortByTime()
{
    INT_PTR n = m_Data.GetSize();
    if (n < 2)
        return;
    CRDKNodeData* first = m_Data.GetData();
    auto earlier = [](const CRDKNodeData& a, const CRDKNodeData& b) { return a.m_dTime < b.m_dTime; };
    // Records already in order do not move, so their index positions still hold.
    if (std::is_sorted(first, first + n, earlier))
        return;
    // A stable sort is what exchanging neighbours with a strictly earlier
    // time gives, without its quadratic time.
    std::stable_sort(first, first + n, earlier);
    for (INT_PTR p = 0; p < n; ++p)
        m_TimeIndex.SetAt(m_Data[p].m_dTime, static_cast<int>(p));
}

CRDKNodeData CRDKNode::GetNodeDataAt(double t) const
{
    INT_PTR n = m_Data.GetSize();
    if (n == 0)
        AfxThrowInvalidArgException();
    if (t < m_Data[0].m_dTime)
        return m_Data[0];
    if (t > m_Data[n - 1].m_dTime)
        return m_Data[n - 1];
    // Narrows to neighbours around t. With times 0, 10, 20, 30 and t = 15, lo goes to 1 and hi to
    // 2, and the result is halfway between those records.
    INT_PTR lo = 0, hi = n - 1;
    do {
        INT_PTR mid = lo + (hi - lo) / 2;
        if (t > m_Data[mid].m_dTime) {
            lo = mid;
        } else {
            hi = mid;
            // An exact hit closes the range on one record: t = 20 above gives lo = hi = 2, which
            // Interpolate returns unchanged.
            if (!(m_Data[mid].m_dTime > t))
                lo = mid;
        }
    } while (hi - lo > 1);
    return CRDKNodeData::Interpolate(t, m_Data[lo], m_Data[hi]);
}

void CRDKNode::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        LONG n = static_cast<LONG>(m_Data.GetSize());
        // The time index is not written; reading builds it anew.
        ar << Version << m_nId << m_nNode << n;
        for (INT_PTR i = 0; i < m_Data.GetSize(); ++i)
            m_Data[i].Serialize(ar);
        return;
    }
    BYTE v;
    ar >> v;
    if (v != Version)
        RDKArchive::ThrowBadVersion(ar, "(RDKNode)");
    ar >> m_nId >> m_nNode;
    LONG n = RDKArchive::ReadCount32(ar, CRDKNodeData::StoredSizeV1);
    m_Data.SetSize(n);
    m_TimeIndex.InitHashTable(static_cast<UINT>(n));
    // Next position to fill: times 5, 5, 7 land at 0 and 1, the second 5 being read but skipped.
    INT_PTR kept = 0;
    for (LONG i = 0; i < n; ++i) {
        CRDKNodeData d;
        d.Serialize(ar);
        int p;
        if (m_TimeIndex.Lookup(d.m_dTime, p))
            continue;
        m_Data[kept] = d;
        m_TimeIndex.SetAt(d.m_dTime, static_cast<int>(kept));
        ++kept;
    }
    // Cut before sorting: the unused tail holds default records of time 0, which would otherwise
    // be sorted in among the real ones and indexed.
    m_Data.SetSize(kept);
    SortByTime();
}
