/*
 * Holds a tree of configuration, vehicles and nodes and moves it through a CArchive.
 * CConfiguration::Serialize handles its own fields, then passes its vehicle list to SerializeList,
 * which calls Serialize on each vehicle; a vehicle does the same with its nodes. Each record of
 * the tree opens with its own version byte, checked before the rest of that record is read. Since
 * look-ups hand out copies, a changed vehicle takes effect only once it is given back through
 * SetVehicle.
 */
#include "datafiles/Configuration.h"

#include "datafiles/RDKArchive.h"

IMPLEMENT_SERIAL(CNodeDefinition, CObject, 1)
IMPLEMENT_SERIAL(CRDKVehicle, CObject, 1)
IMPLEMENT_SERIAL(CConfiguration, CObject, 1)

namespace {

// Stores a 32-bit count and then the elements, calling Serialize on each directly, so no class
// information goes into the stream as it would with the object operators of CArchive.
template <typename Array>
void SerializeList(CArchive& ar, Array& list, UINT nSmallest)
{
    if (ar.IsStoring()) {
        LONG n = static_cast<LONG>(list.GetSize());
        ar << n;
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            list[i].Serialize(ar);
        return;
    }
    // nSmallest is the fewest bytes one stored element can take: 58 for a node, 14 for a vehicle.
    INT_PTR n = RDKArchive::ReadCount32(ar, nSmallest);
    // The elements must exist before the loop fills them in place. A count of 0 empties a list
    // that held something before.
    list.SetSize(n);
    for (INT_PTR i = 0; i < n; ++i)
        list[i].Serialize(ar);
}

// Must be the first read of a record, because Version is the first thing each storing branch
// writes.
void ReadVersionByte(CArchive& ar, LPCSTR label)
{
    BYTE v;
    ar >> v;
    if (v != 1)
        RDKArchive::ThrowBadVersion(ar, label);
}

} // namespace

// --- CNodeDefinition ---------------------------------------------------------

CNodeDefinition::CNodeDefinition()
{
    Reset();
}

// CObject cannot be copied, so the base is default-constructed and the assignment below brings
// over the fields.
CNodeDefinition::CNodeDefinition(const CNodeDefinition& other) : CObject()
{
    *this = other;
}

CNodeDefinition& CNodeDefinition::operator=(const CNodeDefinition& other)
{
    if (this == &other)
        return *this;
    m_nId = other.m_nId;
    m_nNode = other.m_nNode;
    m_strName = other.m_strName;
    for (int i = 0; i < 3; ++i) {
        m_First[i] = other.m_First[i];
        m_Second[i] = other.m_Second[i];
    }
    return *this;
}

void CNodeDefinition::Reset()
{
    m_nId = m_nNode = 0;
    m_strName.Empty();
    SetFirstTriple(0.0, 0.0, 0.0);
    SetSecondTriple(0.0, 0.0, 0.0);
}

void CNodeDefinition::SetFirstTriple(double a, double b, double c)
{
    m_First[0] = a;
    m_First[1] = b;
    m_First[2] = c;
}

void CNodeDefinition::SetSecondTriple(double a, double b, double c)
{
    m_Second[0] = a;
    m_Second[1] = b;
    m_Second[2] = c;
}

void CNodeDefinition::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_nId << m_nNode << m_strName;
    } else {
        ReadVersionByte(ar, "(Configuration)");
        ar >> m_nId >> m_nNode;
        // The name goes through ReadText and not the operator chain, so it has to stay between the
        // two ids and the doubles, where the storing branch puts it.
        RDKArchive::ReadText(ar, m_strName);
    }
    // Both directions share this loop, which fixes the order of the doubles: the three of m_First,
    // then the three of m_Second.
    for (double* v : {m_First, m_Second})
        for (int i = 0; i < 3; ++i) {
            if (ar.IsStoring())
                ar << v[i];
            else
                ar >> v[i];
        }
}

// --- CRDKVehicle ---------------------------------------------------------------

CRDKVehicle::CRDKVehicle() : m_nVehicle(0), m_nId(0) {}

CRDKVehicle::CRDKVehicle(const CRDKVehicle& other) : CObject(), m_nVehicle(0), m_nId(0)
{
    *this = other;
}

CRDKVehicle& CRDKVehicle::operator=(const CRDKVehicle& other)
{
    if (this == &other)
        return *this;
    m_strName = other.m_strName;
    m_nVehicle = other.m_nVehicle;
    m_nId = other.m_nId;
    // CArray has no assignment operator; Copy replaces the whole list, element by element, through
    // the assignment of CNodeDefinition.
    m_Nodes.Copy(other.m_Nodes);
    return *this;
}

void CRDKVehicle::Reset()
{
    m_strName.Empty();
    m_nVehicle = m_nId = 0;
    m_Nodes.RemoveAll();
}

void CRDKVehicle::AddNodeDefinition(const CNodeDefinition& d)
{
    // The array takes its elements by non-const reference, which a const argument cannot bind to.
    // The local copy also allows d to be an element of m_Nodes itself.
    CNodeDefinition copy(d);
    m_Nodes.Add(copy);
}

// Matches m_nNode, not m_nId. A miss gives a definition with both ids 0, for which IsValid is
// false.
CNodeDefinition CRDKVehicle::GetNodeDefinition(LONG nNode) const
{
    for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
        if (m_Nodes[i].m_nNode == nNode)
            return m_Nodes[i];
    return CNodeDefinition();
}

void CRDKVehicle::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_strName << m_nVehicle << m_nId;
    } else {
        ReadVersionByte(ar, "(RDK VEHICLE)");
        RDKArchive::ReadText(ar, m_strName);
        ar >> m_nVehicle >> m_nId;
    }
    SerializeList(ar, m_Nodes, CNodeDefinition::SmallestStoredSize);
}

// --- CConfiguration ---------------------------------------------------------------

CConfiguration::CConfiguration() : m_nValue(0) {}

CConfiguration::CConfiguration(const CConfiguration& other) : CObject(), m_nValue(0)
{
    *this = other;
}

CConfiguration& CConfiguration::operator=(const CConfiguration& other)
{
    if (this == &other)
        return *this;
    m_Vehicles.Copy(other.m_Vehicles);
    m_strText1 = other.m_strText1;
    m_strText2 = other.m_strText2;
    m_nValue = other.m_nValue;
    return *this;
}

void CConfiguration::Reset()
{
    m_Vehicles.RemoveAll();
    m_strText1.Empty();
    m_strText2.Empty();
    m_nValue = 0;
}

CRDKVehicle CConfiguration::GetVehicle(LONG nVehicle) const
{
    for (INT_PTR i = 0; i < m_Vehicles.GetSize(); ++i)
        if (m_Vehicles[i].m_nVehicle == nVehicle)
            return m_Vehicles[i];
    return CRDKVehicle();
}

// Returns the whole vehicle, not the node: the first in list order that has the node on it. A miss
// gives a vehicle with both ids 0.
CRDKVehicle CConfiguration::GetVehicleOfNode(LONG nNode) const
{
    for (INT_PTR i = 0; i < m_Vehicles.GetSize(); ++i)
        for (INT_PTR k = 0; k < m_Vehicles[i].m_Nodes.GetSize(); ++k)
            if (m_Vehicles[i].m_Nodes[k].m_nNode == nNode)
                return m_Vehicles[i];
    return CRDKVehicle();
}

CRDKVehicleArray CConfiguration::GetVehicles() const
{
    CRDKVehicleArray out;
    out.Copy(m_Vehicles);
    return out;
}

// Flattens the tree in vehicle order, then node order. Nodes that occur on several vehicles are
// repeated, and the result no longer tells which vehicle each came from.
CNodeDefinitionArray CConfiguration::GetNodeDefinitions() const
{
    CNodeDefinitionArray out;
    for (INT_PTR i = 0; i < m_Vehicles.GetSize(); ++i)
        out.Append(m_Vehicles[i].m_Nodes);
    return out;
}

void CConfiguration::SetVehicle(const CRDKVehicle& v)
{
    for (INT_PTR i = 0; i < m_Vehicles.GetSize(); ++i)
        if (m_Vehicles[i].m_nVehicle == v.m_nVehicle) {
            // Replaces the nodes too, but keeps the vehicle's place in the list, so the first
            // vehicle, the one SetVehicleName works on, stays first.
            m_Vehicles[i] = v;
            return;
        }
    CRDKVehicle copy(v);
    m_Vehicles.Add(copy);
}

// Both ids are 1, the smallest values IsValid accepts.
void CConfiguration::AddDefaultVehicle(LPCSTR name)
{
    CRDKVehicle v;
    v.m_strName = name;
    v.m_nVehicle = 1;
    v.m_nId = 1;
    m_Vehicles.Add(v);
}

void CConfiguration::SetVehicleName(LPCSTR name)
{
    if (m_Vehicles.IsEmpty())
        AddDefaultVehicle(name);
    else
        m_Vehicles[0].m_strName = name;
}

void CConfiguration::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Version << m_strText1 << m_strText2 << m_nValue;
    } else {
        ReadVersionByte(ar, "(RDK CONFIGURATION)");
        RDKArchive::ReadText(ar, m_strText1);
        RDKArchive::ReadText(ar, m_strText2);
        ar >> m_nValue;
    }
    // The vehicles come last in either direction. With empty texts and no vehicles the record
    // takes 1 + 1 + 1 + 4 + 4 = 11 bytes.
    SerializeList(ar, m_Vehicles, CRDKVehicle::SmallestStoredSize);
}
