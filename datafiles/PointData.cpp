/*
 * Keeps one point record and moves it to and from an archive. Storing writes the current layout
 * behind a version byte; loading branches on that byte and narrows the older layout's wider fields
 * into the same members. Positions from callers are converted to centimetres on entry, so both
 * routes leave the same integer units.
 */
#include "datafiles/PointData.h"

#include "datafiles/OldRecordFields.h"
#include "datafiles/RDKArchive.h"
#include "datafiles/ScaledTriplet.h"

#include <cmath>
#include <cstring>

IMPLEMENT_SERIAL(CPointData, CObject, 2)

CPointData::CPointData()
{
    Reset();
}

void CPointData::Reset()
{
    m_dTime = 0.0;
    m_nSystem = m_nTransducer = 0;
    m_nAuxValue = 0;
    std::memset(m_RawPosition, 0, sizeof m_RawPosition);
    std::memset(m_CorrectedPosition, 0, sizeof m_CorrectedPosition);
    m_nVerticalOffset = 0;
    m_nFlags = 0;
}

void CPointData::SetPositions(UINT mask, double x, double y, double z)
{
    LONG v[3] = {OldRecordFields::Centimetres(x), OldRecordFields::Centimetres(y), OldRecordFields::Centimetres(z)};
    if (mask & 1)
        std::memcpy(m_RawPosition, v, sizeof v);
    // Tested apart from bit 0: a mask of 3 writes the triplet to both arrays, and 0 changes
    // neither.
    if (mask & 2)
        std::memcpy(m_CorrectedPosition, v, sizeof v);
}

void CPointData::UpdateValidFlag()
{
    // Neither SetPositions nor Serialize does this, so a caller that changes the flags has to call
    // it.
    m_nFlags = RDKFlags::WithValidBit(m_nFlags);
}

void CPointData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_dTime << m_nSystem << m_nTransducer << m_nAuxValue;
        for (LONG v : m_RawPosition)
            ar << v;
        for (LONG v : m_CorrectedPosition)
            ar << v;
        ar << m_nVerticalOffset << m_nFlags;
        return;
    }
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion == 2) {
        ar >> m_dTime >> m_nSystem >> m_nTransducer >> m_nAuxValue;
        for (LONG& v : m_RawPosition)
            ar >> v;
        for (LONG& v : m_CorrectedPosition)
            ar >> v;
        ar >> m_nVerticalOffset >> m_nFlags;
    } else if (nVersion == 1) {
        OldRecordFields::ReadVersion1Head(ar, m_dTime, m_nSystem, m_nTransducer);
        DWORD aux;
        ar >> aux;
        // Version 1 holds 32 bits here and the low 16 are kept: 65537 becomes 1.
        m_nAuxValue = static_cast<WORD>(aux);
        OldRecordFields::ReadCentimetres(ar, m_RawPosition);
        OldRecordFields::ReadCentimetres(ar, m_CorrectedPosition);
        LONG offset[3];
        OldRecordFields::ReadCentimetres(ar, offset); // only the vertical one is kept
        m_nVerticalOffset = static_cast<short>(offset[2]);
        ar >> m_nFlags;
    } else {
        RDKArchive::ThrowBadVersion(ar, "(Point data)");
    }
}


CArchive& operator>>(CArchive& ar, CPointData*& pOb)
{
    // ReadObject is told which class to expect, which is what the static_cast relies on.
    pOb = static_cast<CPointData*>(ar.ReadObject(RUNTIME_CLASS(CPointData)));
    return ar;
}
