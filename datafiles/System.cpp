/*
 * Keeps the transducers of one sounding system, merges incoming ones by id, and reads and writes
 * the system's own record. Transducers point back at their system, so copying or moving a system
 * has to set those links again. Older point and transducer records wait in two arrays until
 * ConvertLegacyData matches them by time into the pings of one new transducer and empties both
 * arrays. The footprint and ping counts therefore see that data only after the conversion, and the
 * point statistics only before it. Serialize covers neither the transducers nor the older records.
 */
#include "datafiles/System.h"

#include "datafiles/RDKArchive.h"

#include <cfloat>
#include <cstring>
#include <utility>

// The 6 is MFC's schema number; Serialize keeps a version of its own inside the record.
IMPLEMENT_SERIAL(CSystem, CObject, 6)

CSystem::CSystem() : m_nVersion(Version)
{
    // Reset leaves the parameter block alone, so a new object has to zero it here.
    std::memset(m_Parameters, 0, sizeof m_Parameters);
    Reset();
}

CSystem::CSystem(const CSystem& other) : CSystem()
{
    *this = other;
}

CSystem::CSystem(CSystem&& other) noexcept
    : CObject(), m_nVersion(other.m_nVersion), m_strName(std::move(other.m_strName)), m_nSystem(other.m_nSystem),
      m_nType(other.m_nType), m_nEmpty(other.m_nEmpty), m_TransducerData(std::move(other.m_TransducerData)),
      m_PointData(std::move(other.m_PointData)), m_Transducers(std::move(other.m_Transducers)),
      m_Values(std::move(other.m_Values))
{
    std::memcpy(m_Parameters, other.m_Parameters, sizeof m_Parameters);
    // The error model starts afresh instead of being taken from the source.
    m_Error.Reset();
    LinkTransducers();
}

CSystem& CSystem::operator=(CSystem&& other) noexcept
{
    if (this == &other)
        return *this;
    m_nVersion = other.m_nVersion;
    // The swap leaves the source holding this system's former name.
    std::swap(m_strName, other.m_strName);
    m_nSystem = other.m_nSystem;
    m_nType = other.m_nType;
    m_nEmpty = other.m_nEmpty;
    m_TransducerData = std::move(other.m_TransducerData);
    m_PointData = std::move(other.m_PointData);
    m_Transducers = std::move(other.m_Transducers);
    m_Values = std::move(other.m_Values);
    std::memcpy(m_Parameters, other.m_Parameters, sizeof m_Parameters);
    LinkTransducers();
    return *this;
}

// m_nVersion, m_nEmpty and m_Error are not assigned, so an existing target keeps its own.
CSystem& CSystem::operator=(const CSystem& other)
{
    if (this == &other)
        return *this;
    m_strName = other.m_strName;
    m_nSystem = other.m_nSystem;
    m_nType = other.m_nType;
    std::memcpy(m_Parameters, other.m_Parameters, sizeof m_Parameters);
    m_Values.Copy(other.m_Values);
    m_Transducers.SetSize(other.m_Transducers.GetSize());
    for (INT_PTR i = 0; i < other.m_Transducers.GetSize(); ++i)
        m_Transducers[i] = other.m_Transducers[i];
    // Has to follow the element copies, since an assigned transducer may carry the link of the
    // system it came from.
    LinkTransducers();
    m_TransducerData.Copy(other.m_TransducerData);
    m_PointData.Copy(other.m_PointData);
    return *this;
}

// The links hold this object's address, so they must be renewed whenever the array has been filled
// from another system. Left alone, they could point at a system that no longer exists.
void CSystem::LinkTransducers()
{
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        m_Transducers.GetData()[i].m_pSystem = this;
}

// Empties the contents for reuse but keeps m_nVersion and m_Parameters as they are.
void CSystem::Reset()
{
    m_strName.Empty();
    m_nSystem = m_nType = m_nEmpty = 0;
    m_Values.RemoveAll();
    m_Transducers.RemoveAll();
    m_TransducerData.RemoveAll();
    m_PointData.RemoveAll();
    m_Error.Reset();
}

// Linear search that returns the first match, or null when the id is unknown. The pointer leads
// into the array's storage, so adding a transducer can make it invalid.
CTransducer* CSystem::FindTransducer(DWORD nTransducer)
{
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        if (m_Transducers[i].m_nTransducer == nTransducer)
            return &m_Transducers[i];
    return nullptr;
}

namespace {

// A transducer of the same id takes the other's pings and beam parameters
// (moved when bMove); TRUE when there was one.
BOOL MergeIntoExisting(CSystem& s, CTransducer& t, bool bMove)
{
    CTransducer* e = s.FindTransducer(t.m_nTransducer);
    if (!e)
        return FALSE;
    // The old count is taken before the array grows, so the incoming pings land behind those
    // already held: with 3 held and 2 incoming, they fill slots 3 and 4. They are not sorted by
    // time.
    INT_PTR first = e->m_Pings.GetSize();
    e->m_Pings.SetSize(first + t.m_Pings.GetSize());
    for (INT_PTR i = 0; i < t.m_Pings.GetSize(); ++i) {
        if (bMove)
            e->m_Pings[first + i] = std::move(t.m_Pings[i]);
        else
            e->m_Pings[first + i] = t.m_Pings[i];
    }
    e->MergeBeamParams(t.m_BeamParams);
    return TRUE;
}

} // namespace

void CSystem::AddTransducer(CTransducer& t)
{
    if (MergeIntoExisting(*this, t, false))
        return;
    // This sets the link in the caller's object too, which is why t is not const. After a merge t
    // is left unlinked, as only its pings and beam parameters were wanted.
    t.m_pSystem = this;
    m_Transducers.Add(t);
}

void CSystem::AddTransducer(CTransducer&& t)
{
    // A moved transducer keeps every field; the copy above makes its beam
    // table and indexes again from the pings (the beam flags 0), and so
    // does this.
    AddMoved(std::move(t), true);
}

void CSystem::AddLoadedTransducer(CTransducer&& t)
{
    AddMoved(std::move(t), false);
}

// Shared path of the two moving adds; bRebuildIndex matters only when the id is new, because a
// merge returns first.
void CSystem::AddMoved(CTransducer&& t, bool bRebuildIndex)
{
    if (MergeIntoExisting(*this, t, true))
        return;
    INT_PTR n = m_Transducers.GetSize();
    // Growing by an empty element and assigning into it allows a move, where CArray's Add would
    // copy the transducer with all its pings.
    m_Transducers.SetSize(n + 1);
    CTransducer& added = m_Transducers[n];
    added = std::move(t);
    if (bRebuildIndex)
        added.RebuildIndex();
    // Set after the move, because the assignment can bring along the link of the source.
    added.m_pSystem = this;
}

// Appends n records for the caller to fill and keeps those already there; n is an increment, not
// the new size.
void CSystem::GrowTransducerData(INT_PTR n)
{
    m_TransducerData.SetSize(m_TransducerData.GetSize() + n);
}

void CSystem::GrowPointData(INT_PTR n)
{
    m_PointData.SetSize(m_PointData.GetSize() + n);
}

void CSystem::ClearTransducerData()
{
    m_TransducerData.RemoveAll();
    m_TransducerData.FreeExtra();
}

void CSystem::ClearPointData()
{
    m_PointData.RemoveAll();
    m_PointData.FreeExtra();
}

void CSystem::SetFlag200000()
{
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        m_Transducers[i].SetPingsFlag();
}

void CSystem::ClearFlag200000()
{
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        m_Transducers[i].ClearPingsFlag();
}

// Sums over the transducers, so older point records count only once they have been converted.
LONG CSystem::GetFootprintCount() const
{
    LONG n = 0;
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        n += static_cast<LONG>(m_Transducers[i].GetFootprintCount());
    return n;
}

LONG CSystem::GetValidFootprintCount() const
{
    LONG n = 0;
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        n += static_cast<LONG>(m_Transducers[i].GetValidFootprintCount());
    return n;
}

// Derived as the difference, so valid and invalid add up to the total; it walks the transducers
// twice.
LONG CSystem::GetInvalidFootprintCount() const
{
    return GetFootprintCount() - GetValidFootprintCount();
}

LONG CSystem::GetPingCount() const
{
    LONG n = 0;
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        n += static_cast<LONG>(m_Transducers[i].m_Pings.GetSize());
    return n;
}

LONG CSystem::GetValidPingCount() const
{
    LONG n = 0;
    for (INT_PTR i = 0; i < m_Transducers.GetSize(); ++i)
        n += m_Transducers[i].CountValidPings(-1, -1);
    return n;
}

LONG CSystem::GetInvalidPingCount() const
{
    return GetPingCount() - GetValidPingCount();
}

namespace {

// Calls fn for each point whose valid bit is set and returns how many there were, which lets
// callers tell an empty result from a real one.
template <typename Fn>
int ForValidPoints(const CArray<CPointData, CPointData&>& points, Fn fn)
{
    int n = 0;
    for (INT_PTR i = 0; i < points.GetSize(); ++i) {
        if (points[i].m_nFlags & RDKFlags::Valid) {
            fn(points[i]);
            ++n;
        }
    }
    return n;
}

// Positions are stored in hundredths: 1234 gives 12.34.
double PointZ(const CPointData& p)
{
    return p.m_CorrectedPosition[2] / 100.0;
}

} // namespace

// Without a valid point the result is DBL_MAX, and GetPointMaximumZ gives -DBL_MAX, so callers
// must be ready for these values.
double CSystem::GetPointMinimumZ() const
{
    double z = DBL_MAX;
    ForValidPoints(m_PointData, [&](const CPointData& p) { z = PointZ(p) < z ? PointZ(p) : z; });
    return z;
}

double CSystem::GetPointMaximumZ() const
{
    double z = -DBL_MAX;
    ForValidPoints(m_PointData, [&](const CPointData& p) { z = PointZ(p) > z ? PointZ(p) : z; });
    return z;
}

double CSystem::GetPointMeanZ() const
{
    double sum = 0.0;
    int n = ForValidPoints(m_PointData, [&](const CPointData& p) { sum += PointZ(p); });
    // The check avoids dividing by zero; a mean of 0.0 can thus also mean that there was no valid
    // point.
    return n ? sum / n : 0.0;
}

// When it returns false the range is inverted, dMin being DBL_MAX and dMax -DBL_MAX, and must not
// be used as times.
bool CSystem::GetPointTimeRange(double& dMin, double& dMax) const
{
    dMin = DBL_MAX;
    dMax = -DBL_MAX;
    int n = ForValidPoints(m_PointData, [&](const CPointData& p) {
        dMin = p.m_dTime < dMin ? p.m_dTime : dMin;
        dMax = p.m_dTime > dMax ? p.m_dTime : dMax;
    });
    return n > 0;
}

// Makes one ping from each transducer record and gives it, as footprints, the points of the same
// time. Points must be in ascending time order, because the search for a ping stops at the first
// later point. Both arrays are empty afterwards, so a second call returns 0.
int CSystem::ConvertLegacyData()
{
    INT_PTR nT = m_TransducerData.GetSize();
    INT_PTR nP = m_PointData.GetSize();
    if (nT == 0 && nP == 0)
        return 0;
    // With points alone, each point yields a transducer record at its raw position, so the loop
    // below always has one record per ping and the two counts are equal.
    if (nT == 0) {
        m_nType = TypeFromPoints;
        m_TransducerData.SetSize(nP);
        for (INT_PTR i = 0; i < nP; ++i) {
            const CPointData& p = m_PointData[i];
            CTransducerData& t = m_TransducerData[i];
            t.m_dTime = p.m_dTime;
            t.m_nSystem = p.m_nSystem;
            t.m_nTransducer = p.m_nTransducer;
            t.SetPosition(p.m_RawPosition[0] / 100.0, p.m_RawPosition[1] / 100.0, p.m_RawPosition[2] / 100.0);
        }
        nT = nP;
    }
    CTransducer T;
    T.m_nSystem = m_TransducerData[0].m_nSystem;
    T.m_nTransducer = m_TransducerData[0].m_nTransducer;
    T.m_Pings.SetSize(nT);
    // Marks points already given to a ping, so that a later ping of the same time does not take
    // them again.
    std::vector<bool> consumed(static_cast<size_t>(nP), false);
    INT_PTR s = 0;
    for (INT_PTR i = 0; i < nT; ++i) {
        const CTransducerData& rec = m_TransducerData[i];
        CPing P;
        P.m_dTime = rec.m_dTime;
        double x = rec.m_Position[0] / 100.0, y = rec.m_Position[1] / 100.0, z = rec.m_Position[2] / 100.0;
        P.SetPosition(3, x, y, z);
        int k = 0;
        bool tide = false;
        // With equal counts, record i starts its search at point i and takes at most one match;
        // otherwise s stays 0 and each search runs from the first point, passing over the consumed
        // ones.
        if (m_nType == TypeFromPoints || nT == nP)
            s = i;
        // Reached when there are no points at all, or when a system marked TypeFromPoints has more
        // records than points. The ping is still kept, without footprints.
        if (s >= nP) {
            m_nType = TypeNoFootPrints;
        } else {
            CHVLTime pingTime = P.GetTime();
            bool depthOnly = m_nType == TypeDepthOnly;
            for (INT_PTR j = s; j < nP; ++j) {
                if (consumed[static_cast<size_t>(j)])
                    continue;
                const CPointData& pt = m_PointData[j];
                CHVLTime t;
                t.SetTotalSeconds(pt.m_dTime);
                if (t > pingTime)
                    break;
                if (t != pingTime)
                    continue;
                consumed[static_cast<size_t>(j)] = true;
                P.m_nVerticalOffset = pt.m_nVerticalOffset;
                if (pt.m_nFlags & RDKFlags::OnlineTide)
                    tide = true;
                CFootPrint f;
                f.m_nBeam = static_cast<WORD>(k);
                f.m_nFlags = pt.m_nFlags;
                f.UpdateValidFlag();
                // The footprint must be in the array before the two setters below address it by k,
                // which is both its index and its beam number.
                P.m_FootPrints.Add(f);
                P.SetFootPrintRaw(k, pt.m_RawPosition[0] / 100.0, pt.m_RawPosition[1] / 100.0,
                                  pt.m_RawPosition[2] / 100.0, depthOnly);
                double cz = pt.m_CorrectedPosition[2] / 100.0;
                // The offset, in hundredths, is taken out of the corrected depth here and added to
                // the ping's position 2 below. With an offset of 50, a depth of 20.00 becomes
                // 19.50 and a ping z of 10.00 becomes 10.50.
                if (tide)
                    cz -= pt.m_nVerticalOffset / 100.0;
                P.SetFootPrintCorrected(k, pt.m_CorrectedPosition[0] / 100.0, pt.m_CorrectedPosition[1] / 100.0, cz,
                                        depthOnly);
                ++k;
                if (nT == nP)
                    break;
            }
            if (k == 0)
                m_nType = TypeNoFootPrints;
            else if (k == 1) {
                if (m_nType != TypeFromPoints)
                    m_nType = TypeOneFootPrint;
            } else
                m_nType = TypeSeveralFootPrints;
            if (tide) {
                P.m_nFlags |= RDKFlags::OnlineTide;
                P.UpdateFootPrintFlags();
                P.SetPosition(2, x, y, z + P.m_nVerticalOffset / 100.0);
            }
        }
        // Made once the footprints are complete and before P is moved into its slot.
        P.RebuildBeamIndex();
        T.m_Pings[i] = std::move(P);
    }
    // The records can go only now, as rec and pt referred into these arrays throughout the loop.
    ClearTransducerData();
    ClearPointData();
    T.RebuildIndex();
    m_Transducers.Add(T);
    return 1;
}

void CSystem::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Storing always uses the newest layout, so an object read from an older record counts as
        // version 6 from here on.
        m_nVersion = Version;
        ar << m_nVersion << m_strName << m_nSystem << m_nType;
        ar.Write(m_Parameters, sizeof m_Parameters);
        m_Values.Serialize(ar);
        return;
    }
    ar >> m_nVersion;
    // Checked before anything else is read, because the version decides which fields follow.
    if (m_nVersion < 1 || m_nVersion > Version)
        RDKArchive::ThrowBadVersion(ar, "(System info)");
    RDKArchive::ReadText(ar, m_strName);
    ar >> m_nSystem;
    // A version 1 record has no type, and m_nType keeps the value it had before the read.
    if (m_nVersion >= 2)
        ar >> m_nType;
    // Version 3 alone holds a single integer in place of the list; it becomes the first value, and
    // room is made for it when the list is empty.
    if (m_nVersion == 3) {
        LONG v;
        ar >> v;
        if (m_Values.IsEmpty())
            m_Values.SetSize(1);
        m_Values[0] = v;
    }
    if (m_nVersion >= 5)
        ar.Read(m_Parameters, sizeof m_Parameters); // a short block ends at the value list
    // The list comes after the parameter block, in the order of writing; a version 4 record goes
    // straight from the type to the list.
    if (m_nVersion >= 4)
        m_Values.Serialize(ar);
}
