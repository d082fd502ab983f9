// The operations tools use on a survey data file's content.
#include "datafiles/RDK.h"

#include "geometry/NumericHelpers.h"
#include "platform/ui/WaitCursor.h"

#include <vector>

#include <cfloat>
#include <utility>

CRDK& CRDK::operator=(const CRDK& other)
{
    if (this == &other)
        return *this;
    m_Configuration = other.m_Configuration;
    m_Geodetic = other.m_Geodetic;
    m_SurveyLine = other.m_SurveyLine;
    m_History = other.m_History;
    // The arrays are sized first and then filled element by element, so entries this object held
    // before are overwritten or cut off.
    m_Systems.SetSize(other.m_Systems.GetSize());
    for (INT_PTR i = 0; i < other.m_Systems.GetSize(); ++i)
        m_Systems[i] = other.m_Systems[i];
    m_Nodes.SetSize(other.m_Nodes.GetSize());
    for (INT_PTR i = 0; i < other.m_Nodes.GetSize(); ++i)
        m_Nodes[i] = other.m_Nodes[i];
    m_dKpMin = other.m_dKpMin;
    m_dKpMax = other.m_dKpMax;
    m_dLineKpMin = other.m_dLineKpMin;
    m_dLineKpMax = other.m_dLineKpMax;
    m_ExtentPoints = other.m_ExtentPoints;
    m_bHeaderPresent = other.m_bHeaderPresent;
    m_strPath = other.m_strPath;
    m_bModified = other.m_bModified;
    m_bReleaseAfterWrite = other.m_bReleaseAfterWrite;
    // Transducers point at their system and pings at a node record. Both links can be rebuilt only
    // now, when this object's own systems and nodes are in place.
    LinkTransducersToSystems();
    LinkPingsToNodes();
    return *this;
}

// --- Look-ups ------------------------------------------------------------------------

CSystem* CRDK::GetSystem(int index)
{
    // The pointer goes straight into m_Systems and is stale once that array is resized. An index
    // equal to the count gives null, which ComputeCoverage uses to end its loop over the systems.
    return index < 0 || index >= m_Systems.GetSize() ? nullptr : &m_Systems[index];
}

const CSystem* CRDK::GetSystem(int index) const
{
    return const_cast<CRDK*>(this)->GetSystem(index);
}

CSystem* CRDK::FindSystem(LONG nSystem)
{
    // System numbers are ids, not positions, so this is a linear search; with duplicates the first
    // system wins.
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i)
        if (m_Systems[i].m_nSystem == nSystem)
            return &m_Systems[i];
    return nullptr;
}

const CSystem* CRDK::FindSystem(LONG nSystem) const
{
    return const_cast<CRDK*>(this)->FindSystem(nSystem);
}

CSystem* CRDK::FindFirstSystemOfType3()
{
    for (INT_PTR i = 0; i < m_Systems.GetSize(); ++i)
        if (m_Systems[i].m_nType == 3)
            return &m_Systems[i];
    return nullptr;
}

CRDKNode* CRDK::FindNodeOfTransducer(const CTransducer* t)
{
    if (!t)
        return nullptr;
    // The cast compares the ids as unsigned values, so a node id of -1 would match a transducer
    // that holds 0xFFFFFFFF.
    for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
        if (static_cast<DWORD>(m_Nodes[i].m_nNode) == t->m_nNode)
            return &m_Nodes[i];
    return nullptr;
}

CRDKNode* CRDK::FindNodeOfSystem(const CSystem* s)
{
    if (!s)
        return nullptr;
    // The first transducer that has a node decides, even when later transducers of the system
    // belong to other nodes.
    for (INT_PTR i = 0; i < s->m_Transducers.GetSize(); ++i)
        if (CRDKNode* n = FindNodeOfTransducer(&s->m_Transducers[i]))
            return n;
    return nullptr;
}

namespace {

// A fix stores its time as seconds in a double; converting it here lets both searches compare with
// the operators of CHVLTime.
CHVLTime FixTime(const CFixData& f)
{
    CHVLTime t;
    t.SetTotalSeconds(f.m_dTime);
    return t;
}

} // namespace

int CRDK::FindFixAtOrBefore(const CHVLTime& t, int start) const
{
    INT_PTR n = m_Fixes.GetSize();
    if (n == 0 || start < -1)
        return -1;
    // A start of -1 means the last fix, and a start past the end is pulled back to it. The scan
    // takes the first hit going down, which is the latest such fix only if the fixes are in time
    // order. With times 10, 20, 30 and t = 25 it rejects 30 and returns index 1.
    INT_PTR i = start == -1 ? n - 1 : start;
    if (i >= n)
        i = n - 1;
    for (; i >= 0; --i)
        if (FixTime(m_Fixes[i]) <= t)
            return static_cast<int>(i);
    return -1;
}

int CRDK::FindFixAtOrAfter(const CHVLTime& t, int start) const
{
    INT_PTR n = m_Fixes.GetSize();
    // Here -1 means the first fix, and a start past the end finds nothing instead of being
    // clamped. With times 10, 20, 30 and t = 25 the scan upwards returns index 2.
    INT_PTR i = start == -1 ? 0 : start;
    if (n == 0 || i < 0 || i >= n)
        return -1;
    for (; i < n; ++i)
        if (t <= FixTime(m_Fixes[i]))
            return static_cast<int>(i);
    return -1;
}

int CRDK::GetPingCount() const
{
    INT_PTR n = 0;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t)
            n += m_Systems[s].m_Transducers[t].m_Pings.GetSize();
    return static_cast<int>(n);
}

int CRDK::GetMaxPingCount() const
{
    // The largest count of a single transducer, not of a system: transducers with 3 and 5 pings
    // give 5 here and 8 in GetPingCount.
    INT_PTR n = 0;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t)
            n = std::max(n, m_Systems[s].m_Transducers[t].m_Pings.GetSize());
    return static_cast<int>(n);
}

int CRDK::GetFootprintCount() const
{
    LONG n = 0;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        n += m_Systems[s].GetFootprintCount();
    return n;
}

// --- Changes ----------------------------------------------------------------------------

void CRDK::AddTransducer(const CTransducer& t)
{
    // A transducer whose system number is not in the file is dropped without an error, and the
    // document is then not marked as modified. AddPointData and AddTransducerData treat their
    // records the same way.
    if (CSystem* s = FindSystem(static_cast<LONG>(t.m_nSystem))) {
        CTransducer copy(t);
        s->AddTransducer(copy);
        m_bModified = TRUE;
    }
}

void CRDK::AddPointData(const CPointData& rec)
{
    if (CSystem* s = FindSystem(rec.m_nSystem)) {
        // The array's Add takes a non-const reference, so the const record has to be copied first.
        CPointData copy(rec);
        s->m_PointData.Add(copy);
        m_bModified = TRUE;
    }
}

void CRDK::AddTransducerData(const CTransducerData& rec)
{
    if (CSystem* s = FindSystem(rec.m_nSystem)) {
        CTransducerData copy(rec);
        s->m_TransducerData.Add(copy);
        m_bModified = TRUE;
    }
}

CSystem* CRDK::GrowPointData(int n, const CPointData& rec)
{
    // Only the system number of rec is used; its data is not stored. The returned system can be
    // handed to SetPointDataAt, which then needs no search for each record. Null means that no
    // system has this number.
    CSystem* s = FindSystem(rec.m_nSystem);
    if (s)
        s->GrowPointData(n);
    return s;
}

CSystem* CRDK::GrowTransducerData(int n, const CTransducerData& rec)
{
    CSystem* s = FindSystem(rec.m_nSystem);
    if (s)
        s->GrowTransducerData(n);
    return s;
}

void CRDK::SetPointDataAt(CSystem& s, int i, const CPointData& rec)
{
    // Writing never extends the array: the slot must exist already, and an index outside it raises
    // the invalid-argument exception.
    if (i < 0 || i >= s.m_PointData.GetSize())
        AfxThrowInvalidArgException();
    s.m_PointData[i] = rec;
}

void CRDK::SetTransducerDataAt(CSystem& s, int i, const CTransducerData& rec)
{
    if (i < 0 || i >= s.m_TransducerData.GetSize())
        AfxThrowInvalidArgException();
    s.m_TransducerData[i] = rec;
}

void CRDK::AddFix(const CFixData& fix)
{
    CFixData copy(fix);
    m_Fixes.Add(copy);
    // -1 stands for a range that has no fix yet, so the first fix sets both ends. Fix 12 followed
    // by fix 9 gives 12 to 12 and then 9 to 12.
    if (m_nMinFix == -1 || m_nMinFix > fix.m_nFix)
        m_nMinFix = fix.m_nFix;
    if (m_nMaxFix == -1 || m_nMaxFix < fix.m_nFix)
        m_nMaxFix = fix.m_nFix;
    m_bModified = TRUE;
}

// The node comes by value so that the append can move it in, while AddNode pays for one copy. When
// the id is already present only the records are taken over, and the other fields of the stored
// node stay as they were.
void CRDK::MergeNode(CRDKNode node)
{
    for (INT_PTR k = 0; k < m_Nodes.GetSize(); ++k)
        if (m_Nodes[k].m_nNode == node.m_nNode) {
            m_Nodes[k].AddNodeData(node.m_Data);
            m_bModified = TRUE;
            return;
        }
    const INT_PTR n = m_Nodes.GetSize();
    m_Nodes.SetSize(n + 1);
    m_Nodes[n] = std::move(node);
}

void CRDK::AddNode(const CRDKNode& node)
{
    MergeNode(node);
    // Either way node records that pings name may have moved.
    LinkPingsToNodes();
}

void CRDK::SetNodeDataFlags(CRDKNodeData* rec, unsigned int flags)
{
    if (!rec)
        return;
    rec->m_nFlags = flags;
    // The record's flags must be final before the loop below, because the pings take theirs from
    // it.
    rec->UpdateValidFlag();
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            CTransducer& tr = m_Systems[s].m_Transducers[t];
            for (INT_PTR p = 0; p < tr.m_Pings.GetSize(); ++p)
                if (tr.m_Pings[p].m_pNodeData == rec) {
                    tr.m_Pings[p].InheritNodeFlags();
                    // The search ends at the first ping of this transducer that names the record,
                    // but goes on with the other transducers, since several can share one node.
                    break;
                }
        }
}

void CRDK::SetCoverage(const CRDKCoverageContainer& coverage)
{
    m_Coverage = coverage;
    m_bModified = TRUE;
}

void CRDK::UpdateHistory(CHVLTime t, int kind, int mode)
{
    if (mode == 1) {
        CHistoryItem item;
        item.m_nKind = kind;
        item.m_Start = t;
        m_History.AddItem(item);
    } else if (mode == 2) {
        // Without an item of this kind there is nothing to end, and no item is created.
        if (CHistoryItem* item = m_History.FindItem(kind, -1))
            item->m_End = t;
    }
    m_bModified = TRUE;
}

void CRDK::MarkEmptySystems()
{
    // The mark is only set here; a system that has footprints keeps whatever value it had.
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        if (m_Systems[s].GetFootprintCount() == 0)
            m_Systems[s].m_nEmpty = 1;
}

void CRDK::LinkTransducersToSystems()
{
    // The links are addresses of elements of m_Systems, so they have to be set again after
    // anything that moves or copies the systems.
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t)
            m_Systems[s].m_Transducers[t].m_pSystem = &m_Systems[s];
}

// --- Computations --------------------------------------------------------------------------

BOOL CRDK::ComputeKpRange(CSurveyLine* line, BOOL validOnly)
{
    CSurveyLine& l = line ? *line : m_SurveyLine;
    double lo = DBL_MAX, hi = -DBL_MAX;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            const CTransducer& tr = m_Systems[s].m_Transducers[t];
            for (INT_PTR p = 0; p < tr.m_Pings.GetSize(); ++p) {
                const CPing& ping = tr.m_Pings[p];
                // Bit 0x40000 marks a valid ping; InterpolateFixPositions tests the same bit.
                if (validOnly && !(ping.m_nFlags & 0x40000))
                    continue;
                double x, y, z;
                ping.GetCorrectedPosition(x, y, z);
                double kp = l.GetKpAt(x, y);
                lo = std::min(lo, kp);
                hi = std::max(hi, kp);
            }
        }
    // The limits still hold their start values when no ping was taken, and the stored ranges are
    // then left alone. FALSE can therefore mean no ping at all, or pings that share one KP, in
    // which case that KP has been stored.
    if (lo == DBL_MAX || hi == -DBL_MAX)
        return FALSE;
    // Only the range along the own line replaces m_dKpMin and m_dKpMax and marks the document as
    // modified. A range along a caller's line goes into the separate m_dLineKp fields.
    if (!line) {
        m_dKpMin = lo;
        m_dKpMax = hi;
        m_bModified = TRUE;
    } else {
        m_dLineKpMin = lo;
        m_dLineKpMax = hi;
    }
    return lo != hi;
}

BOOL CRDK::ComputeKpRangeFromPoints()
{
    double lo = DBL_MAX, hi = -DBL_MAX;
    bool any = false;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s) {
        const auto& pts = m_Systems[s].m_PointData;
        if (pts.IsEmpty())
            continue;
        any = true;
        // Only the first and last point of each system are looked at, which gives the true range
        // only if no point between them lies outside their KPs, as after SortPointDataByKp. A list
        // of one point is simply measured twice.
        for (const CPointData* p : {&pts[0], &pts[pts.GetSize() - 1]}) {
            // Point positions are stored in hundredths, so 12345 becomes 123.45 before it meets
            // the line.
            double kp = m_SurveyLine.GetKpAt(p->m_CorrectedPosition[0] / 100.0, p->m_CorrectedPosition[1] / 100.0);
            lo = std::min(lo, kp);
            hi = std::max(hi, kp);
        }
    }
    if (any) {
        m_dKpMin = lo;
        m_dKpMax = hi;
        m_bModified = TRUE;
    }
    // With no points in any system the old range stays, and the answer describes that one.
    return m_dKpMin != m_dKpMax;
}

BOOL CRDK::ComputeExtentPoints()
{
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            const CTransducer& tr = m_Systems[s].m_Transducers[t];
            for (INT_PTR p = 0; p < tr.m_Pings.GetSize(); ++p) {
                double x1, y1, z1, x2, y2, z2;
                // Pings that yield no outer footprints are skipped. The points join those already
                // in the list, with their height replaced by 0.
                if (tr.m_Pings[p].GetOuterFootPrints(x1, y1, z1, x2, y2, z2)) {
                    m_ExtentPoints.AddPoint(x1, y1, 0);
                    m_ExtentPoints.AddPoint(x2, y2, 0);
                }
            }
        }
    return TRUE;
}

void CRDK::ComputeFixPositionsFromNode()
{
    if (m_Nodes.IsEmpty())
        return;
    CRDKNode& node = m_Nodes[0];
    // The sort puts the records in time order before the node is asked for its state at each fix
    // time. The relinking has to follow directly, ahead of the early return and of any use of the
    // pings.
    node.SortByTime();
    // The sort may move records that pings name.
    LinkPingsToNodes();
    if (node.m_Data.IsEmpty())
        return;
    for (INT_PTR i = 0; i < m_Fixes.GetSize(); ++i) {
        // The state is a local copy, so decoding its scaled position with its own unit changes the
        // fix but not the node.
        CRDKNodeData d = node.GetNodeDataAt(m_Fixes[i].m_dTime);
        DecodeScaledTriplet(d.m_CorrectedPosition[0], d.m_CorrectedPosition[1], d.m_CorrectedPosition[2],
                            d.GetUnit(), m_Fixes[i].m_dX, m_Fixes[i].m_dY, m_Fixes[i].m_dZ);
    }
}

BOOL CRDK::InterpolateFixPositions(int systemIndex, int transducerIndex)
{
    CSystem* s = GetSystem(systemIndex);
    if (!s)
        return FALSE;
    // An unknown system is an ordinary FALSE, but a transducer index outside the system raises an
    // exception.
    if (transducerIndex < 0 || transducerIndex >= s->m_Transducers.GetSize())
        AfxThrowInvalidArgException();
    const CTransducer& tr = s->m_Transducers[transducerIndex];
    INT_PTR n = tr.m_Pings.GetSize();
    if (n < 2)
        return FALSE;
    // The ping index is carried from one fix to the next and never goes back, which makes this a
    // single pass over both lists. It relies on fixes and pings both being in ascending time.
    INT_PTR p = 0;
    for (INT_PTR f = 0; f < m_Fixes.GetSize(); ++f) {
        CFixData& fix = m_Fixes[f];
        double T = fix.m_dTime;
        bool past = false;
        while (!(tr.m_Pings[p].m_nFlags & 0x40000) || tr.m_Pings[p].m_dTime < T) {
            // A fix later than the last usable ping keeps the position it had. The index stays at
            // the last ping.
            if (p + 1 >= n) {
                past = true;
                break;
            }
            ++p;
        }
        if (past)
            continue;
        INT_PTR a = p, b = p;
        // With valid pings at 10 and 20, a fix at 15 stops at ping 1 and uses pings 0 and 1,
        // halfway between them. A fix at 20 meets ping 1 exactly and takes its position. A fix at
        // 5 stops at ping 0 and also uses pings 0 and 1; the check for two pings guarantees that
        // ping 1 exists.
        if (tr.m_Pings[p].m_dTime != T) {
            a = p == 0 ? 0 : p - 1;
            b = p == 0 ? 1 : p;
        }
        double xa, ya, za, xb, yb, zb;
        tr.m_Pings[a].GetCorrectedPosition(xa, ya, za);
        tr.m_Pings[b].GetCorrectedPosition(xb, yb, zb);
        double ta = tr.m_Pings[a].m_dTime, tb = tr.m_Pings[b].m_dTime;
        // Two pings with the same time leave no interval to interpolate over, so the first one's
        // position is taken.
        if (a == b || ta == tb) {
            fix.m_dX = xa;
            fix.m_dY = ya;
            fix.m_dZ = za;
        } else {
            fix.m_dX = InterpolateLinear(ta, tb, xa, xb, T, true);
            fix.m_dY = InterpolateLinear(ta, tb, ya, yb, T, true);
            fix.m_dZ = InterpolateLinear(ta, tb, za, zb, T, true);
        }
    }
    return TRUE;
}

BOOL CRDK::UpdateSurveyPeriod()
{
    CHVLTime start, end;
    bool marker = false;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            const CTransducer& tr = m_Systems[s].m_Transducers[t];
            for (INT_PTR p = 0; p < tr.m_Pings.GetSize(); ++p) {
                const CPing& ping = tr.m_Pings[p];
                // Only the first ping of each transducer is asked for this flag, and one hit in
                // any transducer is enough.
                if (!marker && p == 0 && (ping.m_nFlags & 0x80000))
                    marker = true;
                CHVLTime at = ping.GetTime();
                if (start.IsValid() && end.IsValid()) {
                    if (at < start)
                        start = at;
                    if (end < at)
                        end = at;
                } else {
                    // Until both ends are valid, a ping sets the two together; later pings can
                    // only widen the period.
                    start = end = at;
                }
            }
        }
    if (!start.IsValid() || !end.IsValid())
        return FALSE;
    // An existing recording item gets new times but keeps its remark. The tide remark is written
    // only when the item is created here.
    if (CHistoryItem* item = m_History.FindItem(CHistoryItem::KindRecording, -1)) {
        item->m_Start = start;
        item->m_End = end;
    } else {
        CHistoryItem rec;
        rec.m_nKind = CHistoryItem::KindRecording;
        rec.m_Start = start;
        rec.m_End = end;
        if (marker)
            rec.m_strRemark = "Online Tide Applied";
        m_History.AddItem(rec);
    }
    m_bModified = TRUE;
    return TRUE;
}

BOOL CRDK::HasValidSurveyPeriod() const
{
    const CHistoryItem* item = m_History.FindItem(CHistoryItem::KindRecording, -1);
    // Equal start and end count as valid, as a recording with a single ping has them. A missing
    // item does not.
    return item && !(item->m_End < item->m_Start);
}

namespace {

// Selection sort of list by the KPs: for each i the first j after it with
// the smallest KP strictly below the KP at i is exchanged with it.
template <typename Record, typename Alloc>
void SortByKps(CArray<Record, Record&, Alloc>& list, std::vector<double>& kp)
{
    INT_PTR n = list.GetSize();
    // For KPs 5, 2, 3 the first pass exchanges 5 and 2, giving 2, 5, 3, and the second exchanges 5
    // and 3, giving 2, 3, 5. Comparisons grow with the square of the count, but records are
    // exchanged at most n - 1 times.
    for (INT_PTR i = 0; i + 1 < n; ++i) {
        INT_PTR best = -1;
        double lowest = kp[static_cast<size_t>(i)];
        for (INT_PTR j = i + 1; j < n; ++j)
            if (kp[static_cast<size_t>(j)] < lowest) {
                lowest = kp[static_cast<size_t>(j)];
                best = j;
            }
        if (best < 0)
            continue;
        Record temp(list[i]);
        list[i] = list[best];
        list[best] = temp;
        // The KPs must move along with the records, or later passes would compare values that
        // belong to other records.
        std::swap(kp[static_cast<size_t>(i)], kp[static_cast<size_t>(best)]);
    }
}

} // namespace

void CRDK::SortPointDataByKp()
{
    CWaitCursor wait;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s) {
        auto& pts = m_Systems[s].m_PointData;
        // Each KP is computed once up front, so the many comparisons of the sort never go back to
        // the survey line.
        std::vector<double> kp(static_cast<size_t>(pts.GetSize()));
        for (INT_PTR i = 0; i < pts.GetSize(); ++i)
            kp[static_cast<size_t>(i)] =
                m_SurveyLine.GetKpAt(pts[i].m_CorrectedPosition[0] / 100.0, pts[i].m_CorrectedPosition[1] / 100.0);
        SortByKps(pts, kp);
    }
}

void CRDK::SortPingsByKp()
{
    CWaitCursor wait;
    if (m_SurveyLine.GetSectionCount() == 0)
        return;
    // Afterwards the pings need no longer be in time order, which InterpolateFixPositions and the
    // gap search of CRDKCoverage count on.
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s)
        for (INT_PTR t = 0; t < m_Systems[s].m_Transducers.GetSize(); ++t) {
            auto& pings = m_Systems[s].m_Transducers[t].m_Pings;
            std::vector<double> kp(static_cast<size_t>(pings.GetSize()));
            for (INT_PTR i = 0; i < pings.GetSize(); ++i) {
                double x, y, z;
                pings[i].GetCorrectedPosition(x, y, z);
                kp[static_cast<size_t>(i)] = m_SurveyLine.GetKpAt(x, y);
            }
            SortByKps(pings, kp);
        }
}

BOOL CRDK::FillSystemCombo(CComboBox& combo, const CSystem* selected)
{
    combo.ResetContent();
    bool chosen = false;
    for (INT_PTR s = 0; s < m_Systems.GetSize(); ++s) {
        CSystem& sys = m_Systems[s];
        if (sys.GetFootprintCount() == 0)
            continue;
        int at = combo.AddString(sys.m_strName);
        // The item data points into m_Systems, so the combo has to be filled again after the
        // systems are resized or replaced.
        combo.SetItemDataPtr(at, &sys);
        // The match is by system number and not by address, so selected may also come from another
        // copy of the document.
        if (selected && selected->m_nSystem == sys.m_nSystem) {
            combo.SetCurSel(at);
            chosen = true;
        }
    }
    // When no system has footprints the combo stays empty and nothing is selected.
    if (!chosen && combo.GetCount() > 0)
        combo.SetCurSel(0);
    return TRUE;
}
