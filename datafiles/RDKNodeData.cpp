#include "datafiles/RDKNodeData.h"

#include "datafiles/RDKArchive.h"
#include "geometry/Angles.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

IMPLEMENT_SERIAL(CRDKNodeData, CObject, 3)

namespace {

void RescaleLongs(LONG* v, DWORD nOld, DWORD nNew)
{
    RescaleScaledTriplet(v[0], v[1], v[2], nOld, nNew, RDKFlags::PingLimit);
}

LONG RoundToIntClamped(double v)
{
    if (v > RDKFlags::PingLimit)
        v = RDKFlags::PingLimit;
    if (v < -RDKFlags::PingLimit)
        v = -RDKFlags::PingLimit;
    return RoundToInt(v);
}

// The weights are finite and add up to 1 (Interpolate sees to it), so the
// mix of two 32-bit values stays inside their range.
LONG Mix(LONG a, LONG b, double w, double f)
{
    return static_cast<LONG>(std::trunc(a * w + b * f));
}

// Shift arithmetic is done in 64 bits: a sum or difference of two 32-bit
// integers cannot wrap there, and whether it fits a record is then a plain
// comparison.
bool FitsLong(int64_t v)
{
    return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max();
}

LONG SaturatedLong(int64_t v)
{
    if (v < std::numeric_limits<LONG>::min())
        return std::numeric_limits<LONG>::min();
    if (v > std::numeric_limits<LONG>::max())
        return std::numeric_limits<LONG>::max();
    return static_cast<LONG>(v);
}

// The corrected position before its shift, component i.
int64_t Unshifted(const LONG* corrected, const LONG* shift, int i)
{
    return static_cast<int64_t>(corrected[i]) - shift[i];
}

} // namespace

bool CRDKNodeData::IsStorable(const LONG* corrected, const LONG* shift)
{
    for (int i = 0; i < 3; ++i)
        if (!FitsLong(Unshifted(corrected, shift, i)))
            return false;
    return true;
}

bool CRDKNodeData::IsStorable() const
{
    return IsStorable(m_CorrectedPosition, m_Shift);
}

CRDKNodeData::CRDKNodeData()
{
    Reset();
}

CRDKNodeData::CRDKNodeData(const CRDKNodeData& other) : CObject()
{
    *this = other;
}

CRDKNodeData& CRDKNodeData::operator=(const CRDKNodeData& other)
{
    if (this == &other)
        return *this;
    m_dTime = other.m_dTime;
    std::memcpy(m_RawPosition, other.m_RawPosition, sizeof m_RawPosition);
    std::memcpy(m_CorrectedPosition, other.m_CorrectedPosition, sizeof m_CorrectedPosition);
    std::memcpy(m_Shift, other.m_Shift, sizeof m_Shift);
    m_nVerticalOffset = other.m_nVerticalOffset;
    m_nStatus = other.m_nStatus;
    m_nFlags = other.m_nFlags;
    m_nAuxValue = other.m_nAuxValue;
    m_fHeading = other.m_fHeading;
    m_fAux1 = other.m_fAux1;
    m_fAux2 = other.m_fAux2;
    m_fAux3 = other.m_fAux3;
    return *this;
}

void CRDKNodeData::Reset()
{
    m_dTime = 0.0;
    std::memset(m_RawPosition, 0, sizeof m_RawPosition);
    std::memset(m_CorrectedPosition, 0, sizeof m_CorrectedPosition);
    std::memset(m_Shift, 0, sizeof m_Shift);
    m_nVerticalOffset = 0;
    m_nStatus = 0;
    m_nFlags = 0;
    m_nAuxValue = 0;
    m_fHeading = m_fAux1 = m_fAux2 = m_fAux3 = 0.0f;
}

void CRDKNodeData::SetPosition(UINT mask, double x, double y, double z)
{
    if (!IsFiniteTriplet(x, y, z))
        return;
    DWORD nOld = GetUnit();
    LONG v[3];
    DWORD nNew = EncodeScaledTriplet(x, y, z, nOld, RDKFlags::PingLimit, v[0], v[1], v[2]);
    // Worked on copies: a corrected position whose shift could not be
    // removed in 32 bits is one no reader takes back, so it changes nothing.
    LONG raw[3], corrected[3], shift[3];
    std::memcpy(raw, m_RawPosition, sizeof raw);
    std::memcpy(corrected, m_CorrectedPosition, sizeof corrected);
    std::memcpy(shift, m_Shift, sizeof shift);
    if (nNew != nOld) {
        RescaleLongs(raw, nOld, nNew);
        RescaleLongs(corrected, nOld, nNew);
        RescaleLongs(shift, nOld, nNew);
    }
    if (mask & 1)
        std::memcpy(raw, v, sizeof v);
    if (mask & 2)
        std::memcpy(corrected, v, sizeof v);
    if (!IsStorable(corrected, shift))
        return;
    m_nFlags = RDKFlags::WithUnit(m_nFlags, nNew);
    std::memcpy(m_RawPosition, raw, sizeof raw);
    std::memcpy(m_CorrectedPosition, corrected, sizeof corrected);
    std::memcpy(m_Shift, shift, sizeof shift);
}

void CRDKNodeData::DecodePosition(LONG a, LONG b, LONG c, double& x, double& y, double& z) const
{
    DecodeScaledTriplet(a, b, c, GetUnit(), x, y, z);
}

void CRDKNodeData::ShiftPosition(double dx, double dy, double dz)
{
    double x, y, z;
    DecodePosition(m_CorrectedPosition[0], m_CorrectedPosition[1], m_CorrectedPosition[2], x, y, z);
    x += dx;
    y += dy;
    z += dz;
    if (!IsFiniteTriplet(x, y, z))
        return;
    DWORD nOld = GetUnit();
    LONG v[3];
    DWORD nNew = EncodeScaledTriplet(x, y, z, nOld, RDKFlags::PingLimit, v[0], v[1], v[2]);
    // The change is taken against the old integers re-expressed in the new
    // unit. Worked on copies: a total shift no record can hold changes nothing.
    LONG raw[3], old[3], shift[3];
    std::memcpy(raw, m_RawPosition, sizeof raw);
    std::memcpy(old, m_CorrectedPosition, sizeof old);
    std::memcpy(shift, m_Shift, sizeof shift);
    if (nNew != nOld) {
        RescaleLongs(raw, nOld, nNew);
        RescaleLongs(old, nOld, nNew);
        RescaleLongs(shift, nOld, nNew);
    }
    int64_t total[3];
    for (int i = 0; i < 3; ++i) {
        total[i] = static_cast<int64_t>(shift[i]) + v[i] - old[i];
        if (!FitsLong(total[i]) || !FitsLong(Unshifted(old, shift, i)))
            return;
    }
    m_nFlags = RDKFlags::WithUnit(m_nFlags, nNew);
    std::memcpy(m_RawPosition, raw, sizeof raw);
    for (int i = 0; i < 3; ++i) {
        m_Shift[i] = static_cast<LONG>(total[i]);
        m_CorrectedPosition[i] = v[i];
    }
}

void CRDKNodeData::RemoveShift()
{
    // A record read from a file always holds its unshifted position (Serialize
    // refuses one that does not); one set up field by field keeps the
    // nearest position it can hold.
    for (int i = 0; i < 3; ++i) {
        m_CorrectedPosition[i] = SaturatedLong(Unshifted(m_CorrectedPosition, m_Shift, i));
        m_Shift[i] = 0;
    }
}

void CRDKNodeData::UpdateValidFlag()
{
    m_nFlags = RDKFlags::WithValidBit(m_nFlags);
}

CString CRDKNodeData::GetStatusText() const
{
    switch (m_nStatus) {
    case 0: return "Ok";
    case 1: return "Bad Data";
    case 0x00010000: return "Old Data";
    case 0x00020000: return "No Data";
    case 0x00100000: return "Bad Geoid";
    case 0x00200000: return "No Rotation";
    case 0x10000000: return "Predicted";
    case 0x20000000: return "Too Old";
    default: return "Unhandeled Status";
    }
}

CRDKNodeData CRDKNodeData::Interpolate(double t, const CRDKNodeData& a, const CRDKNodeData& b)
{
    if (a.m_dTime >= t)
        return a;
    if (t >= b.m_dTime)
        return b;
    double f = (t - a.m_dTime) / (b.m_dTime - a.m_dTime);
    // Times that are not finite (read from a damaged file) give no weight.
    if (!std::isfinite(f))
        return a;
    double w = 1.0 - f;
    CRDKNodeData r;
    r.m_dTime = t;
    DWORD ua = a.GetUnit(), ub = b.GetUnit();
    const LONG* pa[3] = {a.m_RawPosition, a.m_CorrectedPosition, a.m_Shift};
    const LONG* pb[3] = {b.m_RawPosition, b.m_CorrectedPosition, b.m_Shift};
    LONG* pr[3] = {r.m_RawPosition, r.m_CorrectedPosition, r.m_Shift};
    DWORD nUnit = ua & ub;
    if (ua != ub && MetricUnitStep(ua) >= 0 && MetricUnitStep(ub) >= 0) {
        // Integers of two units do not mix: meet in metres, store in the coarser.
        nUnit = MetricUnitStep(ua) > MetricUnitStep(ub) ? ua : ub;
        double scale = UnitsPerMetre(nUnit);
        for (int k = 0; k < 3; ++k) {
            double xa[3], xb[3];
            DecodeScaledTriplet(pa[k][0], pa[k][1], pa[k][2], ua, xa[0], xa[1], xa[2]);
            DecodeScaledTriplet(pb[k][0], pb[k][1], pb[k][2], ub, xb[0], xb[1], xb[2]);
            for (int i = 0; i < 3; ++i)
                pr[k][i] = RoundToIntClamped((xa[i] * w + xb[i] * f) * scale);
        }
    } else {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i)
                pr[k][i] = Mix(pa[k][i], pb[k][i], w, f);
    }
    r.m_nVerticalOffset = static_cast<short>(Mix(a.m_nVerticalOffset, b.m_nVerticalOffset, w, f));
    // Headings go the shorter way round.
    double ha = a.m_fHeading, hb = b.m_fHeading;
    double d = std::remainder(hb - ha, 360.0);
    double h = std::fmod(ha + d * f, 360.0);
    if (h < 0.0)
        h += 360.0;
    float fh = static_cast<float>(h);
    r.m_fHeading = fh >= 360.0f ? 0.0f : fh;
    r.m_fAux1 = static_cast<float>(a.m_fAux1 * w + b.m_fAux1 * f);
    r.m_fAux2 = static_cast<float>(a.m_fAux2 * w + b.m_fAux2 * f);
    r.m_fAux3 = static_cast<float>(a.m_fAux3 * w + b.m_fAux3 * f);
    r.m_nFlags = RDKFlags::WithUnit(a.m_nFlags & b.m_nFlags, nUnit);
    r.m_nStatus = a.m_nStatus & b.m_nStatus;
    r.m_nAuxValue = a.m_nAuxValue;
    return r;
}

void CRDKNodeData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Refused here rather than by the reader: a file that holds it could
        // not be opened again.
        if (!IsStorable())
            RDKArchive::ThrowBadRecord(ar, "(RDKNodeData)");
        ar << Version << m_dTime;
        for (LONG v : m_RawPosition)
            ar << v;
        for (LONG v : m_CorrectedPosition)
            ar << v;
        for (LONG v : m_Shift)
            ar << v;
        ar << m_nVerticalOffset << m_fHeading << m_fAux2 << m_fAux1 << m_fAux3;
        ar << m_nFlags << m_nStatus << m_nAuxValue;
        return;
    }
    m_nAuxValue = 0;
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion < 1 || nVersion > Version)
        RDKArchive::ThrowBadVersion(ar, "(RDKNodeData)");
    ar >> m_dTime;
    for (LONG& v : m_RawPosition)
        ar >> v;
    for (LONG& v : m_CorrectedPosition)
        ar >> v;
    for (LONG& v : m_Shift)
        ar >> v;
    // A shift that puts the unshifted position outside 32 bits is damage:
    // removing it could only give a wrong position.
    if (!IsStorable())
        RDKArchive::ThrowBadRecord(ar, "(RDKNodeData)");
    ar >> m_nVerticalOffset >> m_fHeading >> m_fAux2 >> m_fAux1 >> m_fAux3;
    ar >> m_nFlags;
    if (nVersion >= 2)
        ar >> m_nStatus;
    if (nVersion >= 3)
        ar >> m_nAuxValue;
    UpdateValidFlag();
}

CArchive& operator>>(CArchive& ar, CRDKNodeData*& pOb)
{
    pOb = static_cast<CRDKNodeData*>(ar.ReadObject(RUNTIME_CLASS(CRDKNodeData)));
    return ar;
}
