/*
 * Keeps one transducer's pings and what is derived from them: the ping index, the beam table with
 * its index, and the ordered beam set. Load serves both Serialize and Read: it marks beams and
 * indexes pings as they arrive, numbers pings that came without numbers, then builds the beam
 * table from the marks. RebuildIndex derives the same data from pings already in memory, and copy
 * assignment relies on it. The searches by time, validity and course scan m_Pings directly, while
 * lookups by ping number or beam depend on indexes that must be rebuilt after the pings change.
 */
#include "datafiles/Transducer.h"

#include "datafiles/RDKArchive.h"
#include "geometry/Angles.h"

#include <bit>
#include <cstring>

// The 5 is the schema number that WriteObject stores with the class; the version byte checked in
// Load is separate from it.
IMPLEMENT_SERIAL(CTransducer, CObject, 5)

namespace {

// Beam numbers order as signed 16-bit values here.
int SignedBeam(unsigned short nBeam)
{
    // 32767 stays 32767, 32768 becomes -32768 and 65535 becomes -1. Keys of m_BeamSet all have
    // this signed form, while sBeamParam and m_BeamIndex keep the unsigned one.
    return static_cast<short>(nBeam);
}

bool IsValidPing(const CPing& p)
{
    return (p.m_nFlags & RDKFlags::Valid) != 0;
}

} // namespace

CTransducer::CTransducer()
{
    Reset();
}

CTransducer::CTransducer(const CTransducer& other) : CObject()
{
    Reset();
    *this = other;
}

CTransducer::CTransducer(CTransducer&& other) noexcept : CObject()
{
    // No Reset is needed first, because MoveFrom assigns every field.
    MoveFrom(other);
}

CTransducer& CTransducer::operator=(CTransducer&& other) noexcept
{
    if (this != &other)
        MoveFrom(other);
    return *this;
}

void CTransducer::MoveFrom(CTransducer& other) noexcept
{
    m_nSystem = other.m_nSystem;
    m_nTransducer = other.m_nTransducer;
    m_nNode = other.m_nNode;
    m_Pings = std::move(other.m_Pings);
    m_BeamParams = std::move(other.m_BeamParams);
    m_BeamIndex = std::move(other.m_BeamIndex);
    m_PingIndex = std::move(other.m_PingIndex);
    std::memcpy(m_Triple1, other.m_Triple1, sizeof m_Triple1);
    std::memcpy(m_Triple2, other.m_Triple2, sizeof m_Triple2);
    m_fAuxValue = other.m_fAuxValue;
    for (int i = 0; i < 6; ++i)
        m_Maps[i] = std::move(other.m_Maps[i]);
    // The pointer is shared, not owned: the destructor leaves the system alone.
    m_pSystem = other.m_pSystem;
    m_BeamSet = std::move(other.m_BeamSet);
}

CTransducer& CTransducer::operator=(const CTransducer& other)
{
    if (this == &other)
        return *this;
    m_nSystem = other.m_nSystem;
    m_nTransducer = other.m_nTransducer;
    m_nNode = other.m_nNode;
    std::memcpy(m_Triple1, other.m_Triple1, sizeof m_Triple1);
    std::memcpy(m_Triple2, other.m_Triple2, sizeof m_Triple2);
    m_fAuxValue = other.m_fAuxValue;
    m_Pings.SetSize(other.m_Pings.GetSize());
    for (INT_PTR i = 0; i < other.m_Pings.GetSize(); ++i)
        m_Pings[i] = other.m_Pings[i];
    m_BeamParams.Copy(other.m_BeamParams);
    m_BeamSet = other.m_BeamSet;
    // Derives the indexes from the copied pings. This refills the beam table with flags of 0, and
    // beams that no footprint names drop out of it.
    RebuildIndex();
    for (int m = 0; m < 6; ++m) {
        for (POSITION pos = other.m_Maps[m].GetStartPosition(); pos;) {
            int key, value;
            other.m_Maps[m].GetNextAssoc(pos, key, value);
            m_Maps[m].SetAt(key, value);
        }
    }
    m_pSystem = other.m_pSystem;
    return *this;
}

void CTransducer::Reset()
{
    m_nSystem = m_nTransducer = m_nNode = 0;
    m_Pings.RemoveAll();
    m_BeamParams.RemoveAll();
    m_BeamIndex.RemoveAll();
    m_PingIndex.RemoveAll();
    std::memset(m_Triple1, 0, sizeof m_Triple1);
    std::memset(m_Triple2, 0, sizeof m_Triple2);
    m_fAuxValue = 0.0f;
    for (auto& m : m_Maps)
        m.RemoveAll();
    m_pSystem = nullptr;
    m_BeamSet.clear();
}

void CTransducer::NumberPings()
{
    INT_PTR n = m_Pings.GetSize();
    // Numbers are given only when both the first and the last ping carry 0, taken as a line that
    // was never numbered. A numbered line that merely starts at 0 ends with another number and is
    // left alone.
    if (n == 0 || m_Pings[0].m_nPingNumber != 0 || m_Pings[n - 1].m_nPingNumber != 0)
        return;
    for (INT_PTR i = 0; i < n; ++i)
        m_Pings[i].m_nPingNumber = static_cast<DWORD>(i);
}

void CTransducer::MarkBeams(const CPing& ping, BeamMarks& seen)
{
    // Tested before set: after the first pings every beam is known, and a
    // store per footprint into the same word would chain them all.
    for (const CFootPrint& fp : ping.m_FootPrints)
        if (!seen.test(fp.m_nBeam))
            seen.set(fp.m_nBeam);
}

void CTransducer::RebuildIndex()
{
    // Every footprint of every ping names a beam: mark them in a bit per
    // beam number first, then fill the ordered set once, in its own order.
    BeamMarks seen;
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        MarkBeams(m_Pings[i], seen);
    RebuildPingIndex();
    RebuildBeamTable(seen);
}

void CTransducer::RebuildPingIndex()
{
    m_PingIndex.RemoveAll();
    // Where two pings share a number, the later one replaces the earlier in the index.
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        m_PingIndex.SetAt(m_Pings[i].m_nPingNumber, static_cast<DWORD>(i));
}

void CTransducer::RebuildBeamTable(const BeamMarks& seen)
{
    m_BeamSet.clear();
    // In the order of signed beam numbers: those of 32768 and up (negative)
    // first, each word's bits from the lowest.
    for (size_t n = 0; n < BeamMarks::Words; ++n) {
        // Starts halfway through the words: n = 0 gives word 512, whose lowest bit is beam 32768
        // (-32768). Word 1023 ends with beam 65535 (-1), and n = 512 wraps to word 0 and beam 0.
        const size_t w = (n + BeamMarks::Words / 2) % BeamMarks::Words;
        // Clearing the lowest set bit on each turn visits just the beams present; a word of 0
        // costs a single test.
        for (uint64_t bits = seen.words[w]; bits != 0; bits &= bits - 1) {
            const auto beam = static_cast<unsigned short>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
            // Beams arrive in ascending signed order, so the end is the right hint and each
            // insertion avoids a search of the tree.
            m_BeamSet.insert(m_BeamSet.end(), static_cast<short>(beam));
        }
    }
    m_BeamParams.RemoveAll();
    m_BeamIndex.RemoveAll();
    m_BeamParams.SetSize(static_cast<INT_PTR>(m_BeamSet.size()));
    INT_PTR k = 0;
    for (int beam : m_BeamSet) {
        sBeamParam& e = m_BeamParams[k];
        e.nBeam = static_cast<unsigned short>(beam);
        e.nFlag = 0;
        // Positions fit the index's 16 bits: even with all 65,536 beams in use the last k is
        // 65535.
        m_BeamIndex.SetAt(e.nBeam, static_cast<unsigned short>(k));
        ++k;
    }
}

void CTransducer::AddBeamsOfPing(const CPing* pPing)
{
    if (!pPing)
        return;
    for (INT_PTR f = 0; f < pPing->m_FootPrints.GetSize(); ++f) {
        unsigned short beam = pPing->m_FootPrints[f].m_nBeam;
        bool known = false;
        // Searches the table as it grows, so a beam named by two footprints of this ping is added
        // once. New beams go to the end, not into signed order.
        for (INT_PTR k = 0; k < m_BeamParams.GetSize() && !known; ++k)
            known = m_BeamParams[k].nBeam == beam;
        if (!known) {
            m_BeamParams.Add(sBeamParam{beam, 0});
            m_BeamSet.insert(SignedBeam(beam));
        }
    }
}

void CTransducer::MergeBeamParams(const CArray<sBeamParam, sBeamParam>& other)
{
    for (INT_PTR i = 0; i < other.GetSize(); ++i) {
        const sBeamParam& e = other[i];
        // The insertion succeeds only for a beam not yet in the set. A beam already here keeps its
        // own flag; a new one brings the flag it had in the other table.
        if (m_BeamSet.insert(SignedBeam(e.nBeam)).second)
            m_BeamParams.Add(e);
    }
    m_BeamIndex.RemoveAll();
    for (INT_PTR k = 0; k < m_BeamParams.GetSize(); ++k)
        m_BeamIndex.SetAt(m_BeamParams[k].nBeam, static_cast<unsigned short>(k));
}

void CTransducer::SetBeamFlag(unsigned short nBeam, BYTE nFlag)
{
    unsigned short k;
    // A beam missing from the index is ignored, not added.
    if (m_BeamIndex.Lookup(nBeam, k) && k < m_BeamParams.GetSize())
        m_BeamParams[k].nFlag = nFlag;
}

namespace {

void StoreTriple(double* t, double a, double b, double c)
{
    t[0] = b;
    t[1] = a;
    t[2] = c;
}

int ReadTriple(const double* t, double& a, double& b, double& c)
{
    b = t[0];
    a = t[1];
    c = t[2];
    // After SetTriple1(1, 2, 3) the array holds 2, 1, 3 and reading gives 1, 2, 3 again. Three
    // zeros return 0, just as after Reset, so they cannot be told from a triple never set.
    return (t[0] != 0.0 || t[1] != 0.0 || t[2] != 0.0) ? 1 : 0;
}

} // namespace

void CTransducer::SetTriple1(double a, double b, double c) { StoreTriple(m_Triple1, a, b, c); }
void CTransducer::SetTriple2(double a, double b, double c) { StoreTriple(m_Triple2, a, b, c); }
int CTransducer::GetTriple1(double& a, double& b, double& c) const { return ReadTriple(m_Triple1, a, b, c); }
int CTransducer::GetTriple2(double& a, double& b, double& c) const { return ReadTriple(m_Triple2, a, b, c); }

void CTransducer::ResetPingMarks()
{
    m_Triple1[0] = m_Triple1[1] = m_Triple1[2] = 0.0;
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i) {
        // The bit is cleared before UpdateFootPrintFlags, so that call works from the ping's new
        // flags. Only the first triple is zeroed above; the second stays.
        m_Pings[i].m_nFlags &= ~0x02000000u;
        m_Pings[i].UpdateFootPrintFlags();
    }
}

int CTransducer::CountValidPings(INT_PTR nFirst, INT_PTR nLast) const
{
    INT_PTR n = m_Pings.GetSize();
    if (nFirst == -1 || nFirst < 0)
        nFirst = 0;
    // Both ends are inclusive and -1 leaves an end open. With 10 pings, (8, 50) counts among pings
    // 8 and 9; with none, nLast becomes -1 and the result is 0.
    if (nLast == -1 || nLast > n - 1)
        nLast = n - 1;
    if (nFirst > nLast)
        return 0;
    int count = 0;
    for (INT_PTR i = nFirst; i <= nLast; ++i)
        if (IsValidPing(m_Pings[i]))
            ++count;
    return count;
}

INT_PTR CTransducer::GetFootprintCount() const
{
    INT_PTR n = 0;
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        n += m_Pings[i].m_FootPrints.GetSize();
    return n;
}

INT_PTR CTransducer::GetValidFootprintCount() const
{
    INT_PTR n = 0;
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        n += m_Pings[i].GetValidFootPrintCount();
    return n;
}

namespace {

bool IsUsablePing(const CPing& p)
{
    // Flags with all bits set would pass the Valid test too, so that value is ruled out first.
    return p.m_nFlags != 0xFFFFFFFF && IsValidPing(p) && p.GetValidFootPrintCount() > 0;
}

} // namespace

CPing* CTransducer::GetFirstPing(BOOL bValidOnly)
{
    INT_PTR n = m_Pings.GetSize();
    for (INT_PTR i = 0; i < n; ++i)
        if (!bValidOnly || IsUsablePing(m_Pings[i]))
            return &m_Pings[i];
    // Null means no ping qualified. A pointer returned above points into m_Pings and lasts only
    // until that array is resized or refilled.
    return nullptr;
}

CPing* CTransducer::GetLastPing(BOOL bValidOnly)
{
    for (INT_PTR i = m_Pings.GetSize() - 1; i >= 0; --i)
        if (!bValidOnly || IsUsablePing(m_Pings[i]))
            return &m_Pings[i];
    return nullptr;
}

INT_PTR CTransducer::FindPingAtOrBefore(const CHVLTime& t, INT_PTR nStart) const
{
    INT_PTR n = m_Pings.GetSize();
    if (nStart == -1)
        nStart = n - 1;
    // A start past the end throws here, whereas FindPingAtOrAfter returns -1 for it. In an empty
    // array, -1 as the start returns -1 but 0 throws.
    if (nStart >= n)
        AfxThrowInvalidArgException();
    // Stops at the first match going backwards, so the result is the latest such ping only if
    // times ascend with the index.
    for (INT_PTR i = nStart; i >= 0; --i)
        if (m_Pings[i].GetTime() <= t)
            return i;
    return -1;
}

INT_PTR CTransducer::FindPingAtOrAfter(const CHVLTime& t, INT_PTR nStart) const
{
    INT_PTR n = m_Pings.GetSize();
    if (nStart == -1)
        nStart = 0;
    if (n == 0 || nStart >= n || nStart < 0)
        return -1;
    for (INT_PTR i = nStart; i < n; ++i)
        if (m_Pings[i].GetTime() >= t)
            return i;
    return -1;
}

void CTransducer::SetPingsFlag()
{
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        m_Pings[i].SetFlag200000();
}

void CTransducer::ClearPingsFlag()
{
    for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
        m_Pings[i].ClearFlag200000();
}

void CTransducer::GetCourses(CArray<double, double>& out, INT_PTR nIndex, int nCount) const
{
    if (nCount < 2)
        nCount = 2;
    INT_PTR n = m_Pings.GetSize();
    out.RemoveAll();
    // The line must hold at least nCount pings in all, valid or not; otherwise the result stays
    // empty.
    if (n < nCount || nIndex < 0 || nIndex >= n)
        return;
    CArray<sXYZ, sXYZ> pos;
    sXYZ p0;
    // The position at nIndex is used whether or not that ping is valid; only the others are
    // tested.
    m_Pings[nIndex].GetCorrectedPosition(p0.x, p0.y, p0.z);
    pos.Add(p0);
    bool validBefore = false;
    for (INT_PTR i = 0; i < nIndex && !validBefore; ++i)
        validBefore = IsValidPing(m_Pings[i]);
    if (nIndex > 0 && validBefore) {
        // Collects valid positions backwards until there are nCount. For nIndex 5 and nCount 3
        // with all pings valid these are pings 5, 4 and 3, giving the bearings 4 to 5, then 3 to
        // 4.
        for (INT_PTR i = nIndex - 1; i >= 0 && pos.GetSize() < nCount; --i) {
            if (!IsValidPing(m_Pings[i]))
                continue;
            sXYZ p;
            m_Pings[i].GetCorrectedPosition(p.x, p.y, p.z);
            pos.Add(p);
        }
        for (INT_PTR j = 0; j + 1 < pos.GetSize(); ++j)
            out.Add(TangentBearing(pos[j + 1].x, pos[j + 1].y, pos[j].x, pos[j].y, 0.0));
        return;
    }
    // With no valid ping before nIndex, the course is the single bearing to the next valid ping,
    // whatever nCount asks; if there is none, out stays empty.
    for (INT_PTR i = nIndex + 1; i < n; ++i) {
        if (!IsValidPing(m_Pings[i]))
            continue;
        sXYZ p;
        m_Pings[i].GetCorrectedPosition(p.x, p.y, p.z);
        out.Add(TangentBearing(p0.x, p0.y, p.x, p.y, 0.0));
        return;
    }
}

void CTransducer::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The order must match the version 5 path in Load. Beam flags, m_Maps and m_pSystem are
        // not stored.
        ar << Version << m_nSystem << m_nTransducer << m_nNode;
        for (double v : m_Triple1)
            ar << v;
        for (double v : m_Triple2)
            ar << v;
        ar << m_fAuxValue << static_cast<DWORD>(m_Pings.GetSize());
        for (INT_PTR i = 0; i < m_Pings.GetSize(); ++i)
            m_Pings[i].Serialize(ar);
        return;
    }
    Load(ar, nullptr);
}

void CTransducer::Read(CArchive& ar, CPingReadHook& hook)
{
    Load(ar, &hook);
}

void CTransducer::Load(CArchive& ar, CPingReadHook* pHook)
{
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion < 1 || nVersion > Version)
        RDKArchive::ThrowBadVersion(ar, "(Transducer)");
    if (nVersion < 5) {
        // Versions 1 to 4 hold system and transducer as single bytes, and only version 4 adds the
        // node. Fields a version lacks keep the values the object already had.
        BYTE system, transducer;
        ar >> system >> transducer;
        m_nSystem = system;
        m_nTransducer = transducer;
        if (nVersion == 4)
            ar >> m_nNode;
    } else {
        ar >> m_nSystem >> m_nTransducer >> m_nNode;
    }
    if (nVersion >= 2)
        for (double& v : m_Triple1)
            ar >> v;
    if (nVersion >= 3)
        for (double& v : m_Triple2)
            ar >> v;
    if (nVersion >= 5)
        ar >> m_fAuxValue;
    DWORD nPings;
    ar >> nPings;
    // The count comes from the file and sizes the storage reserved below, so it is checked before
    // any of that.
    RDKArchive::CheckCount(ar, nPings, CPing::SmallestStoredSizeAnyVersion);
    // Each ping is read where it stays, its footprints and source info side
    // by side in large blocks; beams are marked and pings indexed while the
    // ping is fresh in the cache, and the index is made again only where
    // NumberPings renumbered.
    m_Pings.ClearForReading(nPings);
    BeamMarks seen;
    m_PingIndex.RemoveAll();
    // Sized once: grown entry by entry, the index of a long line would be
    // copied again at each doubling.
    m_PingIndex.InitHashTable(nPings);
    CRecordArena arena(nPings);
    if (pHook)
        pHook->BeginTransducer(*this);
    try {
        for (DWORD i = 0; i < nPings; ++i) {
            CPing& ping = m_Pings.AddForReading();
            ping.Read(ar, arena);
            MarkBeams(ping, seen);
            m_PingIndex.SetAt(ping.m_nPingNumber, i);
            // The hook runs after marking and indexing, so a beam or ping number it changed would
            // not reach the marks or this index entry.
            if (pHook)
                pHook->PingRead(ping);
        }
    } catch (...) {
        // As many pings as the file gave a count of, those not read as Reset leaves them.
        m_Pings.SetCount(nPings);
        throw;
    }
    // NumberPings acts only when the last number is 0 and then makes it n - 1, so a changed last
    // number shows that it renumbered. A single ping stays 0 and its index entry still holds.
    const DWORD nLastNumber = m_Pings.IsEmpty() ? 0 : m_Pings[m_Pings.GetSize() - 1].m_nPingNumber;
    NumberPings();
    if (!m_Pings.IsEmpty() && m_Pings[m_Pings.GetSize() - 1].m_nPingNumber != nLastNumber)
        RebuildPingIndex();
    RebuildBeamTable(seen);
}

void CPingArray::ClearForReading(size_t n)
{
    // Cleared before reserving, so no old pings are moved if the storage grows.
    m_data.clear();
    m_data.reserve(n);
}

CArchive& operator>>(CArchive& ar, CTransducer*& pOb)
{
    pOb = static_cast<CTransducer*>(ar.ReadObject(RUNTIME_CLASS(CTransducer)));
    return ar;
}
