/*
 * Holds one numbered fix and stores it as a version byte followed by its fields: 37 bytes in the
 * current version, 13 in version 1, which has no position.
 */
#include "datafiles/FixData.h"

#include "datafiles/RDKArchive.h"

IMPLEMENT_SERIAL(CFixData, CObject, 2)

CFixData::CFixData()
{
    Reset();
}

CFixData::CFixData(const CFixData& other) : CObject()
{
    *this = other;
}

CFixData& CFixData::operator=(const CFixData& other)
{
    m_nFix = other.m_nFix;
    m_dTime = other.m_dTime;
    m_dX = other.m_dX;
    m_dY = other.m_dY;
    m_dZ = other.m_dZ;
    return *this;
}

void CFixData::Reset()
{
    m_nFix = 0;
    m_dTime = m_dX = m_dY = m_dZ = 0.0;
}

void CFixData::SetFix(LONG nFix, const CHVLTime& time)
{
    SetFix(nFix, time.IsValid() ? time.GetTotalSeconds() : 0.0);
}

void CFixData::SetFix(LONG nFix, double dTime)
{
    m_nFix = nFix;
    m_dTime = dTime;
}

void CFixData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_nFix << m_dTime << m_dX << m_dY << m_dZ;
        return;
    }
    BYTE v;
    ar >> v;
    if (v != 1 && v != 2)
        RDKArchive::ThrowBadVersion(ar, "(Fix Data)");
    ar >> m_nFix >> m_dTime;
    // A version 1 record ends after the time, so the position keeps whatever the object held
    // before; it is zero only after construction or Reset.
    if (v == 2)
        ar >> m_dX >> m_dY >> m_dZ;
}
