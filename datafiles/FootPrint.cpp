/*
 * Keeps the two offsets of a footprint as 16-bit counts that share one unit code in the flags, so
 * writing one offset in a new unit means rescaling the other. SetOffset encodes metres into
 * counts, and the two getters decode them with the current unit. Serialize handles a record as one
 * run of bytes: a whole record of the current version goes through DecodeCurrent, while older or
 * shortened ones are decoded field by field.
 */
#include "datafiles/FootPrint.h"

#include "datafiles/RDKArchive.h"
#include "geometry/NumericHelpers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

IMPLEMENT_SERIAL(CFootPrint, CObject, 4)

namespace {

// The casts do not check the range; the three values must already fit in 16 bits.
void StoreTriplet(short* dst, LONG a, LONG b, LONG c)
{
    dst[0] = static_cast<short>(a);
    dst[1] = static_cast<short>(b);
    dst[2] = static_cast<short>(c);
}

// Works on LONG copies because RescaleScaledTriplet changes its arguments by reference.
void RescaleShort(short* v, DWORD nOld, DWORD nNew)
{
    LONG a = v[0], b = v[1], c = v[2];
    RescaleScaledTriplet(a, b, c, nOld, nNew, RDKFlags::FootPrintLimit);
    StoreTriplet(v, a, b, c);
}

} // namespace

CFootPrint::CFootPrint(const CFootPrint& other) : CObject()
{
    Clear();
    *this = other;
}

CFootPrint::CFootPrint(CFootPrint&& other) noexcept : CObject()
{
    Clear();
    *this = other;
}

CFootPrint& CFootPrint::operator=(const CFootPrint& other)
{
    if (this == &other)
        return *this;
    m_nBeam = other.m_nBeam;
    std::memcpy(m_RawOffset, other.m_RawOffset, sizeof m_RawOffset);
    std::memcpy(m_CorrectedOffset, other.m_CorrectedOffset, sizeof m_CorrectedOffset);
    m_nFlags = other.m_nFlags;
    m_nTag = other.m_nTag;
    m_wAux1 = other.m_wAux1;
    m_wAux2 = other.m_wAux2;
    m_wAux3 = other.m_wAux3;
    m_nAux4 = other.m_nAux4;
    return *this;
}

CFootPrint& CFootPrint::operator=(CFootPrint&& other) noexcept
{
    // No field owns memory, so a move is a plain copy and the source keeps its values.
    return *this = static_cast<const CFootPrint&>(other);
}

void CFootPrint::Clear()
{
    m_nBeam = 0;
    std::memset(m_RawOffset, 0, sizeof m_RawOffset);
    std::memset(m_CorrectedOffset, 0, sizeof m_CorrectedOffset);
    m_nFlags = 0;
    m_nTag = 0;
    m_wAux1 = m_wAux2 = m_wAux3 = 0;
    m_nAux4 = 0;
}

void CFootPrint::SetOffset(int which, double x, double y, double z)
{
    if (!IsFiniteTriplet(x, y, z))
        return;
    DWORD nOld = GetUnit();
    LONG a, b, c;
    // Starts from the present unit and returns the one actually used, which differs when x, y and
    // z do not fit the limit in the old unit.
    DWORD nNew = EncodeScaledTriplet(x, y, z, nOld, RDKFlags::FootPrintLimit, a, b, c);
    // Only an offset that is not being written needs rescaling; with which = 3 both are
    // overwritten below and neither is touched here.
    if (nNew != nOld) {
        if (!(which & 1))
            RescaleShort(m_RawOffset, nOld, nNew);
        if (!(which & 2))
            RescaleShort(m_CorrectedOffset, nOld, nNew);
    }
    m_nFlags = RDKFlags::WithUnit(m_nFlags, nNew);
    if (which & 1)
        StoreTriplet(m_RawOffset, a, b, c);
    if (which & 2)
        StoreTriplet(m_CorrectedOffset, a, b, c);
}

void CFootPrint::SetDepthOnly(int which, LONG v)
{
    m_nFlags = (m_nFlags & ~RDKFlags::Millimetres) | RDKFlags::DepthOnly;
    // Splits v over two counts, since one short cannot hold it. For v = 100000, hi is 3 and lo is
    // 100000 - 98301 = 1699; division truncates towards zero, so -100000 gives -3 and -1699. In
    // both cases hi * 32767 + lo gives v back.
    LONG hi = v / 32767;
    LONG lo = v - hi * 32767;
    if (which & 1)
        StoreTriplet(m_RawOffset, 0, hi, lo);
    if (which & 2)
        StoreTriplet(m_CorrectedOffset, 0, hi, lo);
}

BOOL CFootPrint::HasAnyFlag5000() const
{
    // One set bit of the mask is enough: 0x4000 or 0x1000 here, and 0x80000, 0x8000 or 0x2000 in
    // the method below.
    return (m_nFlags & 0x00005000) != 0;
}

BOOL CFootPrint::HasAnyFlag8A000() const
{
    return (m_nFlags & 0x0008A000) != 0;
}

BOOL CFootPrint::Interpolate(const CFootPrint& a, const CFootPrint& b, double x0, double x1, double x)
{
    // Equal flags imply equal units, which is what allows the stored counts to be interpolated
    // below without decoding them.
    if (a.m_nFlags != b.m_nFlags)
        return FALSE;
    m_nFlags = RDKFlags::WithValidBit(a.m_nFlags);
    if (a.m_nBeam != b.m_nBeam)
        return FALSE;
    m_nBeam = a.m_nBeam;
    // Results are gathered here first, so that a or b may be this object without its counts
    // changing while they are still being read.
    short v[3];
    for (int i = 0; i < 3; ++i) {
        double r = InterpolateLinear(x0, x1, a.m_CorrectedOffset[i], b.m_CorrectedOffset[i], x, true);
        // Drops the fraction towards zero: 152.5 becomes 152 and -152.5 becomes -152.
        v[i] = static_cast<short>(static_cast<LONG>(std::trunc(r)));
    }
    std::memcpy(m_CorrectedOffset, v, sizeof v);
    // Only corrected offsets are interpolated, and the result serves as raw offset too; the raw
    // offsets of a and b are not used.
    std::memcpy(m_RawOffset, v, sizeof v);
    return TRUE;
}

void CFootPrint::GetRawOffset(double& x, double& y, double& z) const
{
    DecodeScaledTriplet(m_RawOffset[0], m_RawOffset[1], m_RawOffset[2], GetUnit(), x, y, z);
}

void CFootPrint::GetCorrectedOffset(double& x, double& y, double& z) const
{
    DecodeScaledTriplet(m_CorrectedOffset[0], m_CorrectedOffset[1], m_CorrectedOffset[2], GetUnit(), x, y, z);
}

namespace {

// The stored fields after the version byte, little-endian, as one run: a
// footprint is the most frequent record of a file, and one Read or Write
// for it costs far less than eleven.
template <typename T>
void PutLE(BYTE*& p, T v)
{
    // Writes the low byte first whatever the byte order of the machine and moves the caller's
    // pointer on: the WORD 0x1234 becomes 34 12. Values pass through 32 bits, so T may be at most
    // four bytes wide.
    for (size_t i = 0; i < sizeof(T); ++i)
        *p++ = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
}

} // namespace

void CFootPrint::Serialize(CArchive& ar)
{
    using RDKArchive::LoadLE;
    // StoredSize is the largest of the stored sizes, so records of older versions fit as well.
    BYTE run[StoredSize];
    if (ar.IsStoring()) {
        BYTE* p = run;
        PutLE<BYTE>(p, Version);
        PutLE<WORD>(p, m_nBeam);
        for (short v : m_RawOffset)
            PutLE<WORD>(p, static_cast<WORD>(v));
        for (short v : m_CorrectedOffset)
            PutLE<WORD>(p, static_cast<WORD>(v));
        PutLE<DWORD>(p, m_nFlags);
        PutLE<BYTE>(p, m_nTag);
        PutLE<WORD>(p, m_wAux1);
        PutLE<WORD>(p, m_wAux2);
        PutLE<WORD>(p, m_wAux3);
        PutLE<DWORD>(p, m_nAux4);
        ar.Write(run, StoredSize);
        return;
    }
    // Read on its own, because the version decides how many bytes follow.
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion < 1 || nVersion > Version)
        RDKArchive::ThrowBadVersion(ar, "(Foot Print)");
    // n includes the version byte already read, hence the n - 1 below: 18 more bytes for version
    // 1, 19 for versions 2 and 3, 29 for version 4.
    UINT n = nVersion == 1 ? StoredSizeV1 : (nVersion < 4 ? StoredSizeV2 : StoredSize);
    // The current version's size as a constant lets the copy be inlined.
    UINT got = n == StoredSize ? ar.Read(run + 1, StoredSize - 1) : ar.Read(run + 1, n - 1);
    if (nVersion == Version && got == n - 1) {
        DecodeCurrent(run + 1);
        return;
    }
    const BYTE* p = run + 1;
    // Marks the end of what actually arrived, not of what the version calls for.
    const BYTE* end = run + 1 + got;
    // What was read is kept even when the record is cut short; a whole
    // record needs no check per field.
    auto decode = [&](auto have) {
        if (have(2))
            m_nBeam = LoadLE<WORD>(p);
        for (short& v : m_RawOffset)
            if (have(2))
                v = static_cast<short>(LoadLE<WORD>(p));
        for (short& v : m_CorrectedOffset)
            if (have(2))
                v = static_cast<short>(LoadLE<WORD>(p));
        if (have(4))
            m_nFlags = LoadLE<DWORD>(p);
        if (nVersion >= 2 && have(1))
            m_nTag = LoadLE<BYTE>(p);
        if (nVersion >= 4) {
            if (have(2))
                m_wAux1 = LoadLE<WORD>(p);
            if (have(2))
                m_wAux2 = LoadLE<WORD>(p);
            if (have(2))
                m_wAux3 = LoadLE<WORD>(p);
            if (have(4))
                m_nAux4 = LoadLE<DWORD>(p);
        }
    };
    if (got == n - 1)
        decode([](size_t) { return true; });
    else
        decode([&](size_t k) { return static_cast<size_t>(end - p) >= k; });
    // Thrown only after decoding, so the caller gets the exception with the fields that did arrive
    // already in place.
    if (got < n - 1)
        ar.ThrowArchive(CArchiveException::endOfFile);
}
