/*
 * Holds one geodetic record and moves it to and from an archive. Loading reads the version first,
 * because it decides which fields follow: version 1 has no unit factor and no unit name. Storing
 * puts the current version into the object before writing.
 */
#include "datafiles/Geodetic.h"

#include "datafiles/RDKArchive.h"

IMPLEMENT_SERIAL(CGeodetic, CObject, 2)

CGeodetic::CGeodetic() : m_nVersion(Version)
{
    Reset();
    // Reset has just emptied the list, so a new record starts with eight zeros, while one that is
    // Reset later has an empty list.
    m_Parameters.SetSize(8);
    for (INT_PTR i = 0; i < 8; ++i)
        m_Parameters[i] = 0.0;
}

CGeodetic::CGeodetic(const CGeodetic& other) : CObject(), m_nVersion(Version)
{
    *this = other;
}

CGeodetic& CGeodetic::operator=(const CGeodetic& other)
{
    if (this == &other)
        return *this;
    // m_nVersion is left out: the target keeps its own, and storing sets it anyway.
    m_strName1 = other.m_strName1;
    m_strName2 = other.m_strName2;
    m_dParameter1 = other.m_dParameter1;
    m_dParameter2 = other.m_dParameter2;
    m_nParameter = other.m_nParameter;
    m_dUnitFactor = other.m_dUnitFactor;
    m_strUnitName = other.m_strUnitName;
    m_Parameters.Copy(other.m_Parameters);
    return *this;
}

void CGeodetic::Reset()
{
    m_strName1.Empty();
    m_strName2.Empty();
    m_dParameter1 = m_dParameter2 = 0.0;
    m_nParameter = 0;
    m_dUnitFactor = 1.0;
    m_strUnitName = "Meters";
    m_Parameters.RemoveAll();
}

void CGeodetic::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        m_nVersion = Version;
        ar << m_nVersion << m_strName1 << m_strName2 << m_dParameter1 << m_dParameter2 << m_dUnitFactor
           << m_strUnitName << m_nParameter;
        m_Parameters.Serialize(ar);
        return;
    }
    ar >> m_nVersion;
    if (m_nVersion != 1 && m_nVersion != 2)
        RDKArchive::ThrowBadVersion(ar, "(Geodetic)");
    RDKArchive::ReadText(ar, m_strName1);
    RDKArchive::ReadText(ar, m_strName2);
    ar >> m_dParameter1 >> m_dParameter2;
    if (m_nVersion == 2) {
        ar >> m_dUnitFactor;
        RDKArchive::ReadText(ar, m_strUnitName);
    }
    // This field follows the unit in both directions; moving it would misread stored records.
    ar >> m_nParameter;
    m_Parameters.Serialize(ar);
}
