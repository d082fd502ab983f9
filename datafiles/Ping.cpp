/*
 * Keeps one ping as scaled integer positions plus a list of footprints, each stored as an offset
 * from its beam's origin, and turns them into absolute metres on request. The ping's triplets
 * share one unit, held in its flags, so a setter that changes the unit re-expresses the others. A
 * ping linked to a node record holds its positions relative to that record. The beam index and the
 * outer footprints are derived from the footprint list and hold array places, so code that adds or
 * removes footprints must refresh both. Loading accepts versions 1 to 5 and rebuilds these fields
 * in one pass.
 */
#include "datafiles/Ping.h"

#include "datafiles/RDKArchive.h"
#include "geometry/Angles.h"
#include "geometry/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

IMPLEMENT_SERIAL(CPing, CObject, 5)

namespace {

void DecodeLongs(const LONG* v, DWORD nUnit, double& x, double& y, double& z)
{
    DecodeScaledTriplet(v[0], v[1], v[2], nUnit, x, y, z);
}

void RescalePingTriplet(LONG* v, DWORD nOld, DWORD nNew)
{
    RescaleScaledTriplet(v[0], v[1], v[2], nOld, nNew, RDKFlags::PingLimit);
}

// Adds through unsigned arithmetic, where a sum beyond 32 bits wraps instead of being undefined as
// it is for signed integers. A shift that wraps on the way in thus comes off again exactly.
LONG AddWrapped(LONG a, LONG b)
{
    return static_cast<LONG>(static_cast<DWORD>(a) + static_cast<DWORD>(b));
}

// A footprint at (x, y, z) as its offset from a beam origin at (ox, oy, oz);
// which: 1 raw, 2 corrected. Depth-only footprints keep the depth alone.
void SetOffsetFromOrigin(CFootPrint& fp, int which, double x, double y, double z, double ox, double oy, double oz,
                         bool bDepthOnly)
{
    // A depth-only footprint takes its depth in whole centimetres: z = 12.34 over an origin at
    // 2.00 gives 1034. Its x and y are dropped.
    if (bDepthOnly)
        fp.SetDepthOnly(which, RoundToInt((z - oz) * 100.0));
    else
        fp.SetOffset(which, x - ox, y - oy, z - oz);
}

constexpr DWORD kCarriedToFootPrints = 0x0013F000;
// The flags a linked ping takes over from its node record in InheritNodeFlags; NodeAddsFlags tests
// the same set.
constexpr DWORD kInherited = RDKFlags::Rejected1 | RDKFlags::Rejected2 | RDKFlags::OnlineTide;

} // namespace

// --- Beam index -----------------------------------------------------------------

CPing::CBeamIndex::CBeamIndex(const CBeamIndex& other) : m_nCount(other.m_nCount)
{
    // Without an entry array the count says it all: the first m_nCount footprints ascend by beam
    // and serve as their own index. An explicit index gets an array of just its count, without the
    // source's spare room.
    if (other.m_pEntries) {
        m_pEntries = std::make_unique_for_overwrite<Entry[]>(other.m_nCount);
        std::copy_n(other.m_pEntries.get(), other.m_nCount, m_pEntries.get());
        m_nRoom = other.m_nCount;
    }
}

CPing::CBeamIndex::CBeamIndex(CBeamIndex&& other) noexcept
    : m_pEntries(std::move(other.m_pEntries)), m_nCount(std::exchange(other.m_nCount, 0)),
      m_nRoom(std::exchange(other.m_nRoom, 0))
{
}

CPing::CBeamIndex& CPing::CBeamIndex::operator=(const CBeamIndex& other)
{
    // The copy is built as a temporary and then moved in, so a failed allocation leaves this index
    // as it was.
    if (this != &other)
        *this = CBeamIndex(other);
    return *this;
}

CPing::CBeamIndex& CPing::CBeamIndex::operator=(CBeamIndex&& other) noexcept
{
    if (this != &other) {
        m_pEntries = std::move(other.m_pEntries);
        m_nCount = std::exchange(other.m_nCount, 0);
        m_nRoom = std::exchange(other.m_nRoom, 0);
    }
    return *this;
}

namespace {

// Binary search, so the entries must ascend by beam. Gives last when each beam is below nBeam;
// callers must test for that before they look at the result.
template <typename T>
T* FirstNotBelow(T* first, T* last, WORD nBeam)
{
    return std::lower_bound(first, last, nBeam, [](const auto& e, WORD b) { return e.nBeam < b; });
}

// The first footprint of feet[0..n) whose beam is not below nBeam, for
// footprints of ascending beams.
const CFootPrint* FirstFootNotBelow(std::span<const CFootPrint> feet, size_t n, WORD nBeam)
{
    return std::lower_bound(feet.data(), feet.data() + n, nBeam,
                            [](const CFootPrint& f, WORD b) { return f.m_nBeam < b; });
}

// Strictly ascending: two equal neighbours give false, so footprints that share a beam number get
// an explicit index. An empty list or a single footprint gives true.
bool BeamsAscend(std::span<const CFootPrint> feet)
{
    for (size_t i = 1; i < feet.size(); ++i)
        if (feet[i - 1].m_nBeam >= feet[i].m_nBeam)
            return false;
    return true;
}

} // namespace

// Binary search by beam, in the footprints themselves for an implicit index and in the entries for
// an explicit one. rIndex is written only when the beam is found. feet must be the list the index
// was made for.
BOOL CPing::CBeamIndex::Lookup(WORD nBeam, DWORD& rIndex, std::span<const CFootPrint> feet) const
{
    if (IsImplicit()) {
        // Footprints removed since the index was made are not searched.
        const size_t n = std::min<size_t>(m_nCount, feet.size());
        const CFootPrint* it = FirstFootNotBelow(feet, n, nBeam);
        if (it == feet.data() + n || it->m_nBeam != nBeam)
            return FALSE;
        rIndex = static_cast<DWORD>(it - feet.data());
        return TRUE;
    }
    const Entry* first = m_pEntries.get();
    const Entry* last = first + m_nCount;
    const Entry* it = FirstNotBelow(first, last, nBeam);
    if (it == last || it->nBeam != nBeam)
        return FALSE;
    rIndex = it->nIndex;
    return TRUE;
}

void CPing::CBeamIndex::SetAt(WORD nBeam, DWORD nIndex, std::span<const CFootPrint> feet)
{
    // The footprint must already be in feet for this path. With beams 1, 2, 5 indexed, beam 7 at
    // place 3 just raises the count to 4, while beam 4 at place 3 breaks the order and forces the
    // entries to be written out.
    if (!m_pEntries && nIndex == m_nCount && nIndex < feet.size() && feet[nIndex].m_nBeam == nBeam &&
        (m_nCount == 0 || feet[m_nCount - 1].m_nBeam < nBeam) && m_nCount < 0xFFFFFFFFu) {
        // The next footprint, of a beam above the others: still their own index.
        ++m_nCount;
        return;
    }
    if (IsImplicit())
        MakeExplicit(feet);
    Entry* first = m_pEntries.get();
    Entry* last = first + m_nCount;
    Entry* it = FirstNotBelow(first, last, nBeam);
    // One entry per beam: a beam that is already filed is pointed at the new place.
    if (it != last && it->nBeam == nBeam) {
        it->nIndex = nIndex;
        return;
    }
    // The place is kept as an offset because Reserve may replace the array, which would leave the
    // pointer it dangling.
    const size_t at = static_cast<size_t>(it - first);
    Reserve(m_nCount + 1);
    first = m_pEntries.get();
    // The ranges overlap by all but one entry, so the tail is moved from its end; copying forward
    // would overwrite entries before they are moved.
    std::copy_backward(first + at, first + m_nCount, first + m_nCount + 1);
    first[at] = Entry{nBeam, nIndex};
    ++m_nCount;
}

void CPing::CBeamIndex::RemoveAll()
{
    m_pEntries.reset();
    m_nCount = 0;
    m_nRoom = 0;
}

void CPing::CBeamIndex::Reserve(UINT n)
{
    // With no array yet, even n = 0 goes on to allocate, so m_pEntries is set after each call and
    // the index counts as explicit. Room starts at 4 and doubles: the fifth entry makes it 8.
    if (m_pEntries && n <= m_nRoom)
        return;
    // Beams are 16-bit: no index holds more entries than 65,536.
    const UINT room = std::max<UINT>(n, std::min<UINT>(std::max<UINT>(m_nRoom * 2, 4), 65536));
    auto entries = std::make_unique_for_overwrite<Entry[]>(room);
    if (m_pEntries)
        std::copy_n(m_pEntries.get(), m_nCount, entries.get());
    m_pEntries = std::move(entries);
    m_nRoom = room;
}

void CPing::CBeamIndex::MakeExplicit(std::span<const CFootPrint> feet)
{
    // Writes out the entries that the implicit form stood for. The footprints ascend by beam, so
    // the entries come out sorted without a sort.
    const auto n = static_cast<UINT>(std::min<size_t>(m_nCount, feet.size()));
    m_nCount = 0;
    Reserve(n);
    for (UINT i = 0; i < n; ++i)
        m_pEntries[i] = Entry{feet[i].m_nBeam, i};
    m_nCount = n;
}

void CPing::CBeamIndex::Assign(std::span<const CFootPrint> feet)
{
    Assign(feet, BeamsAscend(feet));
}

// The caller answers for bAscending. If it were true for unsorted footprints, the binary search in
// Lookup would miss beams that are there. Load works it out in its own pass, which saves a second
// walk.
void CPing::CBeamIndex::Assign(std::span<const CFootPrint> feet, bool bAscending)
{
    RemoveAll();
    if (feet.size() > 0xFFFFFFFFu)
        AfxThrowInvalidArgException();
    if (bAscending) {
        m_nCount = static_cast<UINT>(feet.size());
        return;
    }
    // Sorted by beam, the later index of a beam first, the rest of its
    // entries then dropped.
    std::vector<Entry> entries(feet.size());
    for (size_t i = 0; i < feet.size(); ++i)
        entries[i] = Entry{feet[i].m_nBeam, static_cast<DWORD>(i)};
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.nBeam != b.nBeam ? a.nBeam < b.nBeam : a.nIndex > b.nIndex; });
    // For beams 3, 1, 3 the sort gives (1, 1), (3, 2), (3, 0), as beam and place, and this step
    // keeps (1, 1), (3, 2). The later footprint of a beam wins, as it does when SetAt files one
    // beam twice.
    auto end = std::unique(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.nBeam == b.nBeam; });
    const auto n = static_cast<UINT>(end - entries.begin());
    Reserve(n);
    std::copy(entries.begin(), end, m_pEntries.get());
    m_nCount = n;
}

// --- Ping --------------------------------------------------------------------------

CPing::CPing(const CPing& other) : CObject()
{
    CopyFrom(other);
}

// The containers are taken over and the plain fields copied, so the source keeps its time,
// positions, flags and node pointer. The node record itself is shared, not handed over.
CPing::CPing(CPing&& other) noexcept
    : CObject(), m_dTime(other.m_dTime), m_nFlags(other.m_nFlags), m_nVerticalOffset(other.m_nVerticalOffset),
      m_wAux1(other.m_wAux1), m_wAux2(other.m_wAux2), m_nPingNumber(other.m_nPingNumber), m_fAux1(other.m_fAux1),
      m_fAux2(other.m_fAux2), m_nFirstOuter(other.m_nFirstOuter), m_nLastOuter(other.m_nLastOuter),
      m_FootPrints(std::move(other.m_FootPrints)), m_BeamOrigins(std::move(other.m_BeamOrigins)),
      m_BeamIndex(std::move(other.m_BeamIndex)), m_pNodeData(other.m_pNodeData),
      m_SourceInfo(std::move(other.m_SourceInfo))
{
    std::memcpy(m_RawPosition, other.m_RawPosition, sizeof m_RawPosition);
    std::memcpy(m_CorrectedPosition, other.m_CorrectedPosition, sizeof m_CorrectedPosition);
    std::memcpy(m_Shift, other.m_Shift, sizeof m_Shift);
    std::memcpy(m_AuxBlock, other.m_AuxBlock, sizeof m_AuxBlock);
}

CPing& CPing::operator=(const CPing& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CPing& CPing::operator=(CPing&& other) noexcept
{
    if (this == &other)
        return *this;
    m_dTime = other.m_dTime;
    std::memcpy(m_RawPosition, other.m_RawPosition, sizeof m_RawPosition);
    std::memcpy(m_CorrectedPosition, other.m_CorrectedPosition, sizeof m_CorrectedPosition);
    m_nFlags = other.m_nFlags;
    m_nVerticalOffset = other.m_nVerticalOffset;
    m_FootPrints = std::move(other.m_FootPrints);
    std::memcpy(m_Shift, other.m_Shift, sizeof m_Shift);
    m_nPingNumber = other.m_nPingNumber;
    m_BeamOrigins = std::move(other.m_BeamOrigins);
    m_wAux1 = other.m_wAux1;
    m_wAux2 = other.m_wAux2;
    m_fAux1 = other.m_fAux1;
    m_fAux2 = other.m_fAux2;
    m_nFirstOuter = other.m_nFirstOuter;
    m_nLastOuter = other.m_nLastOuter;
    m_BeamIndex = std::move(other.m_BeamIndex);
    std::memcpy(m_AuxBlock, other.m_AuxBlock, sizeof m_AuxBlock);
    m_pNodeData = other.m_pNodeData;
    m_SourceInfo = std::move(other.m_SourceInfo);
    return *this;
}

void CPing::CopyFrom(const CPing& other)
{
    // The parts that can fail are copied first; the rest cannot.
    CPing copy;
    copy.m_FootPrints = other.m_FootPrints;
    copy.m_BeamOrigins = other.m_BeamOrigins;
    copy.m_BeamIndex = other.m_BeamIndex;
    copy.m_SourceInfo = other.m_SourceInfo;
    m_FootPrints = std::move(copy.m_FootPrints);
    m_BeamOrigins = std::move(copy.m_BeamOrigins);
    m_BeamIndex = std::move(copy.m_BeamIndex);
    m_SourceInfo = std::move(copy.m_SourceInfo);
    m_dTime = other.m_dTime;
    std::memcpy(m_RawPosition, other.m_RawPosition, sizeof m_RawPosition);
    std::memcpy(m_CorrectedPosition, other.m_CorrectedPosition, sizeof m_CorrectedPosition);
    m_nFlags = other.m_nFlags;
    m_nVerticalOffset = other.m_nVerticalOffset;
    std::memcpy(m_Shift, other.m_Shift, sizeof m_Shift);
    m_nPingNumber = other.m_nPingNumber;
    m_wAux1 = other.m_wAux1;
    m_wAux2 = other.m_wAux2;
    m_fAux1 = other.m_fAux1;
    m_fAux2 = other.m_fAux2;
    m_nFirstOuter = other.m_nFirstOuter;
    m_nLastOuter = other.m_nLastOuter;
    std::memcpy(m_AuxBlock, other.m_AuxBlock, sizeof m_AuxBlock);
    // Just the pointer is copied: both pings then refer to one node record, which must outlive
    // them both.
    m_pNodeData = other.m_pNodeData;
}

void CPing::Reset()
{
    m_dTime = 0.0;
    std::memset(m_RawPosition, 0, sizeof m_RawPosition);
    std::memset(m_CorrectedPosition, 0, sizeof m_CorrectedPosition);
    m_nFlags = 0;
    m_nVerticalOffset = 0;
    m_FootPrints.RemoveAll();
    std::memset(m_Shift, 0, sizeof m_Shift);
    m_nPingNumber = 0;
    m_BeamOrigins.RemoveAll();
    m_wAux1 = m_wAux2 = 0;
    m_fAux1 = m_fAux2 = 0.0f;
    // -1 stands for no outer footprint; GetOuterFootPrints then returns 0.
    m_nFirstOuter = m_nLastOuter = -1;
    m_BeamIndex.RemoveAll();
    std::memset(m_AuxBlock, 0, sizeof m_AuxBlock);
    m_pNodeData = nullptr;
    m_SourceInfo.Clear();
}

// --- Positions ---------------------------------------------------------------

namespace {

// A triplet of the ping plus, for a linked ping, the same triplet of its node record.
void DecodeWithReference(const LONG* own, DWORD nUnit, const LONG* ref, const CRDKNodeData* pRef, double& x,
                         double& y, double& z)
{
    // Ping and node record may be held in different units, so each is decoded with its own and the
    // sum is made in metres: 150 in Centimetres plus 1000 in Metres gives 1001.5. ref is read only
    // when pRef is set, so both may be null together.
    DecodeLongs(own, nUnit, x, y, z);
    if (pRef) {
        double rx, ry, rz;
        DecodeLongs(ref, pRef->GetUnit(), rx, ry, rz);
        x += rx;
        y += ry;
        z += rz;
    }
}

// Beam i's origin offset (hundredths of a metre) added, when the ping has offsets.
void AddBeamOrigin(const CRecordArray<CPing::sDeltaTd>& origins, INT_PTR i, double& x, double& y, double& z)
{
    // i is the footprint's place in the array, not its beam number. A dx of 250 adds 2.5 m.
    // Without offsets the ping's position serves as origin for each beam.
    if (!origins.IsEmpty()) {
        const CPing::sDeltaTd& d = origins.GetAt(i);
        x += d.dx * 0.01;
        y += d.dy * 0.01;
        z += d.dz * 0.01;
    }
}

} // namespace

void CPing::GetRawPosition(double& x, double& y, double& z) const
{
    DecodeWithReference(m_RawPosition, GetUnit(), m_pNodeData ? m_pNodeData->m_RawPosition : nullptr, m_pNodeData,
                        x, y, z);
}

void CPing::GetCorrectedPosition(double& x, double& y, double& z) const
{
    DecodeWithReference(m_CorrectedPosition, GetUnit(), m_pNodeData ? m_pNodeData->m_CorrectedPosition : nullptr,
                        m_pNodeData, x, y, z);
}

void CPing::GetRawBeamOrigin(INT_PTR i, double& x, double& y, double& z) const
{
    GetRawPosition(x, y, z);
    AddBeamOrigin(m_BeamOrigins, i, x, y, z);
}

void CPing::GetCorrectedBeamOrigin(INT_PTR i, double& x, double& y, double& z) const
{
    GetCorrectedPosition(x, y, z);
    AddBeamOrigin(m_BeamOrigins, i, x, y, z);
}

// written is a mask of the triplets the caller is about to overwrite: 1 raw, 2 corrected, 4 shift.
// The others must follow the unit change, because one unit in the flags serves all three: 150
// stored as centimetres would otherwise be read as 150 m once the unit is Metres.
void CPing::RescaleOthers(int written, DWORD nOld, DWORD nNew)
{
    if (nOld == nNew)
        return;
    if (!(written & 1))
        RescalePingTriplet(m_RawPosition, nOld, nNew);
    if (!(written & 2))
        RescalePingTriplet(m_CorrectedPosition, nOld, nNew);
    if (!(written & 4))
        RescalePingTriplet(m_Shift, nOld, nNew);
}

void CPing::SetPosition(int which, double x, double y, double z)
{
    // A NaN or infinite coordinate leaves the ping unchanged.
    if (!IsFiniteTriplet(x, y, z))
        return;
    // A linked ping stores the difference from its node record, which the getters add back, so
    // callers pass absolute positions in either case.
    if (m_pNodeData) {
        double rx, ry, rz;
        const LONG* ref = which == 1 ? m_pNodeData->m_RawPosition : m_pNodeData->m_CorrectedPosition;
        DecodeLongs(ref, m_pNodeData->GetUnit(), rx, ry, rz);
        x -= rx;
        y -= ry;
        z -= rz;
    }
    DWORD nOld = GetUnit();
    LONG v[3];
    // The encoder is given the present unit and returns the one the new integers are in. The order
    // below matters: the triplets that stay are rescaled from nOld while it is still known, then
    // the flags take nNew, then the new integers go in.
    DWORD nNew = EncodeScaledTriplet(x, y, z, nOld, RDKFlags::PingLimit, v[0], v[1], v[2]);
    RescaleOthers(which & 3, nOld, nNew);
    m_nFlags = RDKFlags::WithUnit(m_nFlags, nNew);
    if (which & 1)
        std::memcpy(m_RawPosition, v, sizeof v);
    if (which & 2)
        std::memcpy(m_CorrectedPosition, v, sizeof v);
}

// Adds the same integers to the shift and to the corrected position; the raw position is not
// moved. Shifts add up: 100 and then 50 in one unit leave 150 in m_Shift, which RemoveShift takes
// off in one go.
void CPing::ApplyShift(double dx, double dy, double dz)
{
    if (!IsFiniteTriplet(dx, dy, dz))
        return;
    DWORD nOld = GetUnit();
    LONG v[3];
    DWORD nNew = EncodeScaledTriplet(dx, dy, dz, nOld, RDKFlags::PingLimit, v[0], v[1], v[2]);
    // What is held already is re-expressed before the new integers are added.
    RescaleOthers(0, nOld, nNew);
    m_nFlags = RDKFlags::WithUnit(m_nFlags, nNew);
    for (int i = 0; i < 3; ++i) {
        m_Shift[i] = AddWrapped(m_Shift[i], v[i]);
        m_CorrectedPosition[i] = AddWrapped(m_CorrectedPosition[i], v[i]);
    }
}

// Undoes the sum of the shifts applied so far. The shift is zeroed with it, so a second call
// changes nothing.
void CPing::RemoveShift()
{
    for (int i = 0; i < 3; ++i) {
        m_CorrectedPosition[i] = AddWrapped(m_CorrectedPosition[i], -static_cast<LONG>(static_cast<DWORD>(m_Shift[i])));
        m_Shift[i] = 0;
    }
}

CHVLTime CPing::GetTime() const
{
    CHVLTime t;
    t.SetTotalSeconds(m_dTime);
    return t;
}

// --- Footprints by index ------------------------------------------------------

const CFootPrint& CPing::FootPrintAt(INT_PTR i) const
{
    return m_FootPrints.GetAt(i);
}

void CPing::GetFootPrintRawOffset(INT_PTR i, double& x, double& y, double& z) const
{
    FootPrintAt(i).GetRawOffset(x, y, z);
}

void CPing::GetFootPrintCorrectedOffset(INT_PTR i, double& x, double& y, double& z) const
{
    FootPrintAt(i).GetCorrectedOffset(x, y, z);
}

// The result is the sum of up to four parts: node record, ping position, beam origin and the
// footprint's own offset.
void CPing::GetFootPrintRawPosition(INT_PTR i, double& x, double& y, double& z) const
{
    double dx, dy, dz;
    FootPrintAt(i).GetRawOffset(dx, dy, dz);
    GetRawBeamOrigin(i, x, y, z);
    x += dx;
    y += dy;
    z += dz;
}

void CPing::GetFootPrintCorrectedPosition(INT_PTR i, double& x, double& y, double& z) const
{
    double dx, dy, dz;
    FootPrintAt(i).GetCorrectedOffset(dx, dy, dz);
    GetCorrectedBeamOrigin(i, x, y, z);
    x += dx;
    y += dy;
    z += dz;
}

void CPing::SetFootPrintAt(int which, INT_PTR i, double x, double y, double z, BOOL bDepthOnly)
{
    // which: 1 the raw offset from the raw beam origin, 2 the corrected one.
    CFootPrint& fp = m_FootPrints.ElementAt(i);
    // The origin subtracted here is the one that the position getters add back, raw with raw and
    // corrected with corrected. Mixing them would move the footprint by the difference between the
    // two ping positions.
    double ox, oy, oz;
    if (which == 1)
        GetRawBeamOrigin(i, ox, oy, oz);
    else
        GetCorrectedBeamOrigin(i, ox, oy, oz);
    SetOffsetFromOrigin(fp, which, x, y, z, ox, oy, oz, bDepthOnly);
}

void CPing::SetFootPrintRaw(INT_PTR i, double x, double y, double z, BOOL bDepthOnly)
{
    SetFootPrintAt(1, i, x, y, z, bDepthOnly);
}

void CPing::SetFootPrintCorrected(INT_PTR i, double x, double y, double z, BOOL bDepthOnly)
{
    SetFootPrintAt(2, i, x, y, z, bDepthOnly);
}

// Takes an offset from the beam origin, not a position, so neither the ping position nor the beam
// origin enters.
void CPing::SetFootPrintCorrectedOffset(INT_PTR i, double dx, double dy, double dz, BOOL bDepthOnly)
{
    CFootPrint& fp = m_FootPrints.ElementAt(i);
    if (bDepthOnly)
        fp.SetDepthOnly(2, RoundToInt(dz * 100.0));
    else
        fp.SetOffset(2, dx, dy, dz);
}

DWORD CPing::GetFootPrintFlagsAt(INT_PTR i) const
{
    return FootPrintAt(i).m_nFlags;
}

int CPing::RemoveFootPrintAt(INT_PTR i)
{
    m_FootPrints.ElementAt(i).Clear();
    m_FootPrints.RemoveAt(i);
    // Origins belong to footprints by place. Left in, the origin at i would pass to the next
    // footprint, and so on down the list.
    if (!m_BeamOrigins.IsEmpty())
        m_BeamOrigins.RemoveAt(i);
    // Later footprints have moved down by one, so the places held by the index and by the outer
    // pair are out of date. A caller walking the list finds the next footprint at i again.
    RebuildBeamIndex();
    FindOuterFootPrints();
    return 1;
}

// --- Footprints by beam number ------------------------------------------------

bool CPing::IndexOfBeam(WORD nBeam, INT_PTR& i) const
{
    DWORD index;
    if (!LookupBeam(nBeam, index))
        return false;
    i = index;
    return true;
}

// Returns 0 and leaves x, y and z untouched when the ping has no footprint of this beam, else 1.
// The other calls by beam number that return an int status use the same 0 and 1.
int CPing::GetFootPrintRawPositionByBeam(WORD nBeam, double& x, double& y, double& z) const
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    GetFootPrintRawPosition(i, x, y, z);
    return 1;
}

int CPing::GetFootPrintCorrectedPositionByBeam(WORD nBeam, double& x, double& y, double& z) const
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    GetFootPrintCorrectedPosition(i, x, y, z);
    return 1;
}

int CPing::SetFootPrintCorrectedByBeam(WORD nBeam, double x, double y, double z, BOOL bDepthOnly)
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    SetFootPrintCorrected(i, x, y, z, bDepthOnly);
    return 1;
}

int CPing::SetFootPrintFlags(WORD nBeam, DWORD nFlags)
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    CFootPrint& fp = m_FootPrints.ElementAt(i);
    // Replaces the whole flag word. The valid bit is then worked out afresh, so the one the caller
    // passes does not count.
    fp.m_nFlags = nFlags;
    fp.UpdateValidFlag();
    return 1;
}

DWORD CPing::GetFootPrintFlags(WORD nBeam) const
{
    INT_PTR i;
    // 0xFFFFFFFF means that there is no such beam; MergeFootPrints also treats a footprint with
    // these flags as not there.
    return IndexOfBeam(nBeam, i) ? FootPrintAt(i).m_nFlags : 0xFFFFFFFF;
}

int CPing::SetFootPrintTag(WORD nBeam, BYTE nTag)
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    m_FootPrints.ElementAt(i).m_nTag = nTag;
    return 1;
}

int CPing::GetFootPrintTag(WORD nBeam) const
{
    INT_PTR i;
    // -1 lies outside the 0 to 255 of a tag, so it can stand for a missing beam.
    return IndexOfBeam(nBeam, i) ? FootPrintAt(i).m_nTag : -1;
}

int CPing::RemoveFootPrint(WORD nBeam)
{
    INT_PTR i;
    if (!IndexOfBeam(nBeam, i))
        return 0;
    return RemoveFootPrintAt(i);
}

// --- Derived fields -----------------------------------------------------------

void CPing::RebuildBeamIndex()
{
    m_BeamIndex.Assign(m_FootPrints);
}

void CPing::SetBeamIndex(DWORD nIndex, WORD nBeam)
{
    // The footprint must be in m_FootPrints before this call, because SetAt looks at it to see
    // whether the list can stay its own index.
    m_BeamIndex.SetAt(nBeam, nIndex, m_FootPrints);
}

namespace {

// Other units, such as DepthOnly, send PickOuterFootPrints to the slower scan over decoded
// offsets.
bool IsMetricUnit(DWORD nUnit)
{
    return nUnit == RDKFlags::Centimetres || nUnit == RDKFlags::Decimetres || nUnit == RDKFlags::Metres ||
           nUnit == RDKFlags::Millimetres;
}

// The footprints at the smallest and the largest corrected offset along one
// axis: the first of the smallest, the last of the largest. offset(i) gives
// a value whose order is that of the offsets in metres.
template <typename Offset>
void OuterAlongAxis(INT_PTR nFoot, Offset offset, int& first, int& last)
{
    double dMin = 2147483647.0, dMax = -2147483647.0;
    first = last = -1;
    for (INT_PTR i = 0; i < nFoot; ++i) {
        double v = offset(i);
        // The strict test keeps the first of equal minima, and the one below keeps the last of
        // equal maxima: offsets -3, -3, 5, 5 give places 0 and 3. With no footprints both stay -1.
        if (dMin > v) {
            dMin = v;
            first = static_cast<int>(i);
        }
        if (v >= dMax) {
            dMax = v;
            last = static_cast<int>(i);
        }
    }
}

// The outer footprints along both axes at once, from the stored integers,
// as footprints are added in array order. Footprints of one metric unit
// are ordered by those integers: the decoding scales them all alike.
class COuterScan {
public:
    void Add(int i, const CFootPrint& fp)
    {
        // Place 0 starts the scan afresh, so the calls must begin with it. Its offsets seed
        // minimum and maximum, so no sentinel values are needed.
        if (i == 0) {
            m_nUnit = fp.GetUnit();
            m_bOneUnit = IsMetricUnit(m_nUnit);
            for (int axis = 0; axis < 2; ++axis) {
                m_Min[axis] = m_Max[axis] = fp.m_CorrectedOffset[axis];
                m_First[axis] = m_Last[axis] = 0;
            }
            return;
        }
        // One footprint in another unit settles it for the whole scan, as the integers can no
        // longer be compared: 5 in Decimetres is more than 40 in Centimetres.
        m_bOneUnit = m_bOneUnit && fp.GetUnit() == m_nUnit;
        for (int axis = 0; axis < 2; ++axis) {
            const short v = fp.m_CorrectedOffset[axis];
            // Ties go the same way as in OuterAlongAxis, so both scans pick the same pair.
            if (v < m_Min[axis]) {
                m_Min[axis] = v;
                m_First[axis] = i;
            }
            if (v >= m_Max[axis]) {
                m_Max[axis] = v;
                m_Last[axis] = i;
            }
        }
    }
    // The first axis along which the two differ, else the second; false
    // when the footprints are none or not all of one metric unit.
    bool Get(int& first, int& last) const
    {
        if (!m_bOneUnit)
            return false;
        // Two or more footprints already differ on the first axis: equal offsets give the first
        // and the last place, unequal ones two separate places. A single footprint falls through
        // to the second axis and gives 0 and 0.
        const int axis = m_First[0] != m_Last[0] ? 0 : 1;
        first = m_First[axis];
        last = m_Last[axis];
        return true;
    }

private:
    DWORD m_nUnit = 0;
    bool m_bOneUnit = false;
    short m_Min[2] = {};
    short m_Max[2] = {};
    int m_First[2] = {};
    int m_Last[2] = {};
};

// The outer footprints of the scanned footprints. A ping of 1 to 49 beam
// origins takes its first and last footprints.
void PickOuterFootPrints(const COuterScan& scan, std::span<const CFootPrint> feet, INT_PTR nOrigins, int& first,
                         int& last)
{
    const auto nFoot = static_cast<INT_PTR>(feet.size());
    // With 5 origins, 8 footprints give places 0 and 4, and 3 footprints give 0 and 2. With no
    // footprints last becomes -1, which GetOuterFootPrints takes as none.
    if (nOrigins >= 1 && nOrigins <= 49) {
        first = 0;
        last = static_cast<int>(nFoot - 1 < nOrigins - 1 ? nFoot - 1 : nOrigins - 1);
        return;
    }
    if (scan.Get(first, last))
        return;
    // Reached when units are mixed or not metric, or the list is empty. Offsets are decoded to
    // metres before they are compared, and the second axis is tried when the first yields one and
    // the same place.
    for (int axis = 0; axis < 2; ++axis) {
        OuterAlongAxis(
            nFoot,
            [&](INT_PTR i) {
                double v[3];
                feet[static_cast<size_t>(i)].GetCorrectedOffset(v[0], v[1], v[2]);
                return v[axis];
            },
            first, last);
        if (first != last)
            return;
    }
}

// A ping's flags carried to one of its footprints, whose valid bit then
// follows its own rejection bits.
void CarryPingFlags(CFootPrint& fp, DWORD nPingFlags)
{
    // OnlineTide is made equal to the ping's, while the kCarriedToFootPrints bits are just added:
    // clearing one of those on the ping and calling again leaves it set on the footprint.
    fp.m_nFlags = (fp.m_nFlags & ~RDKFlags::OnlineTide) | (nPingFlags & (RDKFlags::OnlineTide | kCarriedToFootPrints));
    fp.UpdateValidFlag();
}

} // namespace

// Must run after each change to the footprints, their corrected offsets or the number of beam
// origins, since the result is kept as two array places.
void CPing::FindOuterFootPrints()
{
    COuterScan scan;
    const CFootPrint* feet = m_FootPrints.GetData();
    for (INT_PTR i = 0; i < m_FootPrints.GetSize(); ++i)
        scan.Add(static_cast<int>(i), feet[i]);
    PickOuterFootPrints(scan, m_FootPrints, m_BeamOrigins.GetSize(), m_nFirstOuter, m_nLastOuter);
}

int CPing::GetOuterFootPrints(double& x1, double& y1, double& z1, double& x2, double& y2, double& z2,
                              DWORD* pFlags1, DWORD* pFlags2) const
{
    // The coordinates and flags are left untouched when 0 is returned, which is also the answer
    // for a ping whose valid bit is clear.
    if (m_nFirstOuter == -1 || m_nLastOuter == -1 || m_FootPrints.IsEmpty() || !(m_nFlags & RDKFlags::Valid))
        return 0;
    GetFootPrintCorrectedPosition(m_nFirstOuter, x1, y1, z1);
    GetFootPrintCorrectedPosition(m_nLastOuter, x2, y2, z2);
    if (pFlags1)
        *pFlags1 = m_FootPrints[m_nFirstOuter].m_nFlags;
    if (pFlags2)
        *pFlags2 = m_FootPrints[m_nLastOuter].m_nFlags;
    return 1;
}

int CPing::GetValidFootPrintCount() const
{
    int n = 0;
    for (INT_PTR i = 0; i < m_FootPrints.GetSize(); ++i)
        if (m_FootPrints[i].m_nFlags & RDKFlags::Valid)
            ++n;
    return n;
}

double CPing::GetMeanFootPrintZ() const
{
    // Rejected footprints count as well, since no flag is tested. An empty ping gives 0.0, which a
    // caller cannot tell from a true mean of zero.
    INT_PTR n = m_FootPrints.GetSize();
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (INT_PTR i = 0; i < n; ++i) {
        double x, y, z;
        GetFootPrintCorrectedPosition(i, x, y, z);
        sum += z;
    }
    return sum / static_cast<double>(n);
}

// Takes the footprint with the least horizontal distance from its beam origin. Here which is 0 for
// raw and anything else for corrected, unlike the 1 and 2 of SetPosition.
double CPing::GetNadirZ(int which) const
{
    INT_PTR n = m_FootPrints.GetSize();
    if (n == 0)
        return 0.0;
    INT_PTR best = 0;
    double bestR = 0.0, bestZ = 0.0;
    for (INT_PTR i = 0; i < n; ++i) {
        double x, y, z;
        if (which == 0)
            m_FootPrints[i].GetRawOffset(x, y, z);
        else
            m_FootPrints[i].GetCorrectedOffset(x, y, z);
        // The squared distance gives the same order as the distance and saves the root. On a tie
        // the earlier footprint stays.
        double r = x * x + y * y;
        if (i == 0 || r < bestR) {
            best = i;
            bestR = r;
            bestZ = z;
        }
    }
    (void)best;
    double px, py, pz;
    if (which == 0)
        GetRawPosition(px, py, pz);
    else
        GetCorrectedPosition(px, py, pz);
    return bestZ + pz;
}

void CPing::UpdateFootPrintFlags()
{
    m_nFlags = RDKFlags::WithValidBit(m_nFlags);
    for (CFootPrint& fp : m_FootPrints)
        CarryPingFlags(fp, m_nFlags);
}

// Tells whether InheritNodeFlags would set a new bit: one in kInherited that the node record has
// and the ping lacks. After InheritNodeFlags it is false until one of the two flag words changes.
bool CPing::NodeAddsFlags() const
{
    return m_pNodeData && (m_pNodeData->m_nFlags & kInherited & ~m_nFlags) != 0;
}

void CPing::InheritNodeFlags()
{
    if (!m_pNodeData)
        return;
    // Bits are added, not copied: clearing one on the node record later does not clear it here.
    // The call below then brings the ping's valid bit and the footprints into line.
    m_nFlags |= m_pNodeData->m_nFlags & kInherited;
    UpdateFootPrintFlags();
}

namespace {

// Changes the one bit on the ping and on each footprint directly; valid bits are not worked out
// again, as UpdateFootPrintFlags would do.
void SetOnAll(CPing& ping, DWORD bit, bool set)
{
    ping.m_nFlags = set ? (ping.m_nFlags | bit) : (ping.m_nFlags & ~bit);
    for (INT_PTR i = 0; i < ping.m_FootPrints.GetSize(); ++i) {
        DWORD& f = ping.m_FootPrints.ElementAt(i).m_nFlags;
        f = set ? (f | bit) : (f & ~bit);
    }
}

} // namespace

void CPing::SetFlag200000() { SetOnAll(*this, 0x00200000, true); }
void CPing::ClearFlag200000() { SetOnAll(*this, 0x00200000, false); }
void CPing::SetFlag400000() { SetOnAll(*this, 0x00400000, true); }
void CPing::ClearFlag400000() { SetOnAll(*this, 0x00400000, false); }

// --- Merging and interpolation ------------------------------------------------

void CPing::MergeFootPrints(const CPing* pOther, BOOL bCopyTime)
{
    if (!pOther)
        return;
    if (bCopyTime)
        m_dTime = pOther->m_dTime;
    // The ping positions are the same for each footprint, so they are fetched once before the
    // loop. What a footprint needs is the difference between the two pings.
    double orx, ory, orz, trx, try_, trz, ocx, ocy, ocz, tcx, tcy, tcz;
    pOther->GetRawPosition(orx, ory, orz);
    GetRawPosition(trx, try_, trz);
    pOther->GetCorrectedPosition(ocx, ocy, ocz);
    GetCorrectedPosition(tcx, tcy, tcz);
    for (INT_PTR i = 0; i < pOther->m_FootPrints.GetSize(); ++i) {
        CFootPrint f(pOther->m_FootPrints[i]);
        bool depthOnly = f.GetUnit() == RDKFlags::DepthOnly;
        double px, py, pz, ox, oy, oz;
        pOther->GetFootPrintRawPosition(i, px, py, pz);
        // Re-bases the offset onto this ping. With the other ping at 100, this one at 90, no beam
        // origins and an offset of 5, the position 105 becomes 115 and the offset 115 - 100 = 15,
        // and 90 + 15 is 105 again.
        px += orx - trx;
        py += ory - try_;
        pz += orz - trz;
        pOther->GetRawBeamOrigin(i, ox, oy, oz);
        SetOffsetFromOrigin(f, 1, px, py, pz, ox, oy, oz, depthOnly);
        pOther->GetFootPrintCorrectedPosition(i, px, py, pz);
        px += ocx - tcx;
        py += ocy - tcy;
        pz += ocz - tcz;
        pOther->GetCorrectedBeamOrigin(i, ox, oy, oz);
        SetOffsetFromOrigin(f, 2, px, py, pz, ox, oy, oz, depthOnly);
        INT_PTR at;
        // A beam this ping already has is overwritten in place by the other ping's footprint, and
        // the index entry stays right because neither beam nor place changes. The size test covers
        // an index that names a place beyond the list.
        if (IndexOfBeam(f.m_nBeam, at) && at < m_FootPrints.GetSize() && m_FootPrints[at].m_nFlags != 0xFFFFFFFF) {
            m_FootPrints[at] = f;
        } else {
            // Added first and indexed second, because SetAt checks the footprint at that place.
            INT_PTR added = m_FootPrints.Add(f);
            SetBeamIndex(static_cast<DWORD>(added), f.m_nBeam);
        }
    }
    m_SourceInfo = pOther->m_SourceInfo;
    FindOuterFootPrints();
}

// Starts as a copy of a, so what is not blended below, such as flags, shift and node record, comes
// from a. Neither a nor b may be this ping: the copy would overwrite b, and clearing the
// footprints would empty a before the loop reads it.
void CPing::Interpolate(const CPing& a, const CPing& b, double x0, double x1, double x)
{
    *this = a;
    CHVLTime t;
    t.SetTotalSeconds(InterpolateLinear(x0, x1, a.m_dTime, b.m_dTime, x, true));
    m_dTime = t.GetTotalSeconds();

    double pa[3], pb[3], p[3];
    // These are absolute positions with each ping's node record included, so a and b may be linked
    // to different ones. SetPosition then takes off the record inherited from a.
    a.GetCorrectedPosition(pa[0], pa[1], pa[2]);
    b.GetCorrectedPosition(pb[0], pb[1], pb[2]);
    for (int i = 0; i < 3; ++i)
        p[i] = InterpolateLinear(x0, x1, pa[i], pb[i], x, true);
    SetPosition(2, p[0], p[1], p[2]);
    // The raw position gets the blended corrected one too, so both agree in the result.
    SetPosition(1, p[0], p[1], p[2]);

    // A linked ping uses the vertical offset of its node record instead of its own. Values are
    // hundredths: 120 and 140 halfway between give 1.20 and 1.40, then 1.30, stored as 130.
    short va = a.m_pNodeData ? a.m_pNodeData->m_nVerticalOffset : a.m_nVerticalOffset;
    short vb = b.m_pNodeData ? b.m_pNodeData->m_nVerticalOffset : b.m_nVerticalOffset;
    m_nVerticalOffset =
        static_cast<short>(RoundToInt(InterpolateLinear(x0, x1, va * 0.01, vb * 0.01, x, true) * 100.0));

    // A footprint's beam origin is the one of its index: the footprints
    // dropped here take their origins with them, so that each kept one keeps
    // its own.
    const bool origins = !a.m_BeamOrigins.IsEmpty() && a.HasOriginsForEveryFootPrint(
                                                          static_cast<DWORD>(a.m_FootPrints.GetSize()));
    m_FootPrints.RemoveAll();
    for (INT_PTR i = 0; i < a.m_FootPrints.GetSize(); ++i) {
        INT_PTR j;
        // Footprints are paired by beam number, not by place; a beam that one of the two pings
        // lacks is left out.
        if (!b.IndexOfBeam(a.m_FootPrints[i].m_nBeam, j) || j >= b.m_FootPrints.GetSize())
            continue;
        CFootPrint f;
        if (f.Interpolate(a.m_FootPrints[i], b.m_FootPrints[j], x0, x1, x)) {
            // Must come before the Add below, while GetSize is still the place the new footprint
            // will take. If footprints 0 and 2 of three are kept, origin 2 moves to place 1.
            // Reading from a keeps this independent of what has been overwritten here.
            if (origins)
                m_BeamOrigins.SetAt(m_FootPrints.GetSize(), a.m_BeamOrigins[i]);
            m_FootPrints.Add(f);
        }
    }
    // Cuts off the origins left over from the copy of a beyond the last kept footprint.
    if (origins)
        m_BeamOrigins.SetSize(m_FootPrints.GetSize());
    // The index and outer pair copied from a still name places in a's longer list.
    RebuildBeamIndex();
    FindOuterFootPrints();
}

// --- Storage -----------------------------------------------------------------

bool CPing::LoadCurrentHeadInPlace(CArchive& ar, DWORD& nOrigins)
{
    using RDKArchive::LoadLE;
    // Nothing is taken from the archive until TakeBuffered, so after false Load reads the same
    // bytes again field by field. That covers older versions and a head that cannot be had from
    // the buffer in one piece.
    const BYTE* p = ar.GetBuffered(StoredHeadSize);
    if (!p || p[0] != Version)
        return false;
    ++p;
    const ULONGLONG time = LoadLE<ULONGLONG>(p);
    std::memcpy(&m_dTime, &time, sizeof m_dTime);
    // LoadLE moves p on by what it reads, so the order of these statements is the stored layout
    // and must match what Serialize writes.
    for (LONG* triplet : {m_RawPosition, m_CorrectedPosition, m_Shift})
        for (int k = 0; k < 3; ++k)
            triplet[k] = static_cast<LONG>(LoadLE<DWORD>(p));
    m_nVerticalOffset = static_cast<short>(LoadLE<WORD>(p));
    m_nFlags = LoadLE<DWORD>(p);
    m_nPingNumber = LoadLE<DWORD>(p);
    m_wAux1 = LoadLE<WORD>(p);
    m_wAux2 = LoadLE<WORD>(p);
    for (float* f : {&m_fAux1, &m_fAux2}) {
        const DWORD bits = LoadLE<DWORD>(p);
        std::memcpy(f, &bits, sizeof *f);
    }
    nOrigins = LoadLE<DWORD>(p);
    ar.TakeBuffered(StoredHeadSize);
    return true;
}

void CPing::LoadBeamOrigins(CArchive& ar, CRecordArena* pArena)
{
    // The array's own count, then each offset's bytes.
    const DWORD_PTR n = ar.ReadCount();
    // Dividing the bytes left, rather than multiplying the count, cannot overflow however large
    // the count is, and the test comes before memory is asked for.
    if (n > ar.GetBytesLeft() / sizeof(sDeltaTd))
        ar.ThrowArchive(CArchiveException::endOfFile);
    if (pArena)
        m_BeamOrigins.SetSizeIn(*pArena, n);
    else
        m_BeamOrigins.SetSize(static_cast<INT_PTR>(n));
    for (sDeltaTd& d : m_BeamOrigins)
        if (ar.Read(&d, sizeof d) != sizeof d)
            ar.ThrowArchive(CArchiveException::endOfFile);
}

void CPing::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Refused before a byte is written: the reader refuses it too.
        if (!HasOriginsForEveryFootPrint(static_cast<DWORD>(m_FootPrints.GetSize())))
            RDKArchive::ThrowBadRecord(ar, "(Ping)");
        ar << Version << m_dTime;
        for (LONG v : m_RawPosition)
            ar << v;
        for (LONG v : m_CorrectedPosition)
            ar << v;
        for (LONG v : m_Shift)
            ar << v;
        ar << m_nVerticalOffset << m_nFlags << m_nPingNumber << m_wAux1 << m_wAux2 << m_fAux1 << m_fAux2;
        // The number goes out twice: here in each record, and below as the array's own count when
        // there are origins. Load uses the first to decide whether an array follows and the second
        // to size it.
        ar << static_cast<DWORD>(m_BeamOrigins.GetSize());
        if (!m_BeamOrigins.IsEmpty()) {
            ar.WriteCount(static_cast<DWORD_PTR>(m_BeamOrigins.GetSize()));
            for (const sDeltaTd& d : m_BeamOrigins)
                ar.Write(&d, sizeof d);
        }
        m_SourceInfo.Serialize(ar);
        ar.Write(m_AuxBlock, sizeof m_AuxBlock);
        ar << static_cast<DWORD>(m_FootPrints.GetSize());
        for (INT_PTR i = 0; i < m_FootPrints.GetSize(); ++i)
            m_FootPrints.ElementAt(i).Serialize(ar);
        return;
    }
    Load(ar, nullptr);
}

void CPing::Read(CArchive& ar, CRecordArena& arena)
{
    Load(ar, &arena);
}

void CPing::Load(CArchive& ar, CRecordArena* pArena)
{
    BYTE nVersion;
    DWORD nOrigins = 0;
    if (LoadCurrentHeadInPlace(ar, nOrigins)) {
        nVersion = Version;
    } else {
        ar >> nVersion;
        // Each version added fields: 2 the shift, 3 the ping number, 4 the auxiliary block, 5 the
        // other auxiliary values, the beam origins and the source info.
        if (nVersion < 1 || nVersion > Version)
            RDKArchive::ThrowBadVersion(ar, "(Ping)");
        ar >> m_dTime;
        for (LONG& v : m_RawPosition)
            ar >> v;
        for (LONG& v : m_CorrectedPosition)
            ar >> v;
        if (nVersion >= 2)
            for (LONG& v : m_Shift)
                ar >> v;
        ar >> m_nVerticalOffset >> m_nFlags;
        if (nVersion >= 3)
            ar >> m_nPingNumber;
        if (nVersion >= 5)
            ar >> m_wAux1 >> m_wAux2 >> m_fAux1 >> m_fAux2 >> nOrigins;
    }
    if (nVersion >= 5) {
        m_BeamOrigins.RemoveAll();
        RDKArchive::CheckCount(ar, nOrigins, sizeof(sDeltaTd));
        if (nOrigins > 0)
            LoadBeamOrigins(ar, pArena);
        if (pArena)
            m_SourceInfo.Read(ar, *pArena);
        else
            m_SourceInfo.Serialize(ar);
    }
    // The block came with version 4 but stands after the version-5 parts, so this test cannot be
    // moved up among the others.
    if (nVersion >= 4 && ar.Read(m_AuxBlock, sizeof m_AuxBlock) != sizeof m_AuxBlock)
        ar.ThrowArchive(CArchiveException::endOfFile);
    DWORD nFoot;
    ar >> nFoot;
    // Origins are looked up by footprint place, so the two numbers must agree before footprints
    // are read; Serialize applies the same test before it writes.
    if (!HasOriginsForEveryFootPrint(nFoot))
        RDKArchive::ThrowBadRecord(ar, "(Ping)");
    RDKArchive::CheckCount(ar, nFoot, CFootPrint::StoredSizeV1);
    if (pArena)
        m_FootPrints.SetSizeIn(*pArena, nFoot);
    else
        m_FootPrints.SetSize(static_cast<INT_PTR>(nFoot));
    CFootPrint* feet = m_FootPrints.GetData();
    const INT_PTR n = m_FootPrints.GetSize();
    // Three steps, fastest first: the static call loads a run of footprints and returns the place
    // where it stopped, each remaining one is tried in the buffer, and Serialize reads those that
    // cannot be loaded that way.
    for (INT_PTR i = CFootPrint::LoadCurrentInPlace(ar, feet, n); i < n; ++i)
        if (!feet[i].LoadCurrentInPlace(ar))
            feet[i].Serialize(ar);
    // The beam index, the outer footprints and the footprints' flags in one
    // pass over what was just read, while it is in the cache.
    m_nFlags = RDKFlags::WithValidBit(m_nFlags);
    bool bAscending = true;
    COuterScan outer;
    for (INT_PTR i = 0; i < n; ++i) {
        // The same strict test as BeamsAscend, done here so that Assign need not walk the list
        // again.
        bAscending = bAscending && (i == 0 || feet[i - 1].m_nBeam < feet[i].m_nBeam);
        outer.Add(static_cast<int>(i), feet[i]);
        CarryPingFlags(feet[i], m_nFlags);
    }
    m_BeamIndex.Assign(m_FootPrints, bAscending);
    PickOuterFootPrints(outer, m_FootPrints, m_BeamOrigins.GetSize(), m_nFirstOuter, m_nLastOuter);
}
