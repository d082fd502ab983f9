/*
 * Stores one timed transducer position in an archive and reads it back, converting coordinates to
 * whole centimetres when they are set. Loading picks the layout by the leading version byte, and
 * both layouts fill the same fields.
 */
#include "datafiles/TransducerData.h"

#include "datafiles/OldRecordFields.h"
#include "datafiles/RDKArchive.h"

#include <cstring>

IMPLEMENT_SERIAL(CTransducerData, CObject, 2)

CTransducerData::CTransducerData()
{
    Reset();
}

void CTransducerData::Reset()
{
    m_dTime = 0.0;
    m_nSystem = m_nTransducer = 0;
    std::memset(m_Position, 0, sizeof m_Position);
}

void CTransducerData::SetPosition(double x, double y, double z)
{
    // For example, 12.349 m is kept as 1234.
    m_Position[0] = OldRecordFields::Centimetres(x);
    m_Position[1] = OldRecordFields::Centimetres(y);
    m_Position[2] = OldRecordFields::Centimetres(z);
}

void CTransducerData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_dTime << m_nSystem << m_nTransducer;
        for (LONG v : m_Position)
            ar << v;
        return;
    }
    BYTE nVersion;
    ar >> nVersion;
    // Reads in the order the storing branch writes. Version 1 is a different, longer layout (52
    // bytes against 23), so its head and position go through OldRecordFields.
    if (nVersion == 2) {
        ar >> m_dTime >> m_nSystem >> m_nTransducer;
        for (LONG& v : m_Position)
            ar >> v;
    } else if (nVersion == 1) {
        OldRecordFields::ReadVersion1Head(ar, m_dTime, m_nSystem, m_nTransducer);
        OldRecordFields::ReadCentimetres(ar, m_Position);
    } else {
        RDKArchive::ThrowBadVersion(ar, "(Transducer data)");
    }
}

CArchive& operator>>(CArchive& ar, CTransducerData*& pOb)
{
    pOb = static_cast<CTransducerData*>(ar.ReadObject(RUNTIME_CLASS(CTransducerData)));
    return ar;
}
