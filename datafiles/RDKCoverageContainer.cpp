/*
 * Keeps coverage outlines in a map under a text key built from system and part, so setting a pair
 * again replaces its outline. Lookup, update and reading all go through the same key function. The
 * numeric ids are held beside each outline because GetAt and writing take them from the entry
 * instead of parsing the key.
 */
#include "datafiles/RDKCoverageContainer.h"

#include "corelink/mfc_archive_wrapper.h"
#include "datafiles/RDKArchive.h"

#include <cstdio>
#include <iterator>

IMPLEMENT_SERIAL(CRDKCoverageContainer, CObject, 1)

CRDKCoverageContainer::CRDKCoverageContainer(const CRDKCoverageContainer& other)
    : CObject(), m_Entries(other.m_Entries)
{
}

CRDKCoverageContainer& CRDKCoverageContainer::operator=(const CRDKCoverageContainer& other)
{
    if (this != &other)
        m_Entries = other.m_Entries;
    return *this;
}

std::string CRDKCoverageContainer::Key(int nSystem, int nPart)
{
    // Two 32-bit ints take at most 11 characters each, so with the dash and the terminator 24
    // bytes are enough and nothing is cut off.
    char key[32];
    std::snprintf(key, sizeof key, "%d-%d", nSystem, nPart);
    return key;
}

CRealPolygon CRDKCoverageContainer::GetCoverage(int nSystem, int nPart) const
{
    auto it = m_Entries.find(Key(nSystem, nPart));
    return it == m_Entries.end() ? CRealPolygon() : it->second.m_Polygon;
}

void CRDKCoverageContainer::SetCoverage(int nSystem, int nPart, const CRealPolygon& polygon)
{
    // The lookup adds a missing entry with ids 0 and 0, so the ids are set here as well as the
    // outline.
    sCoverageEntry& e = m_Entries[Key(nSystem, nPart)];
    e.m_nSystem = nSystem;
    e.m_nPart = nPart;
    e.m_Polygon = polygon;
}

void CRDKCoverageContainer::GetAt(INT_PTR index, CRealPolygon& polygon, int& nSystem, int& nPart) const
{
    polygon.Clear();
    if (index < 0 || index >= GetCount())
        return;
    // Map iterators move one step at a time, so a call costs index steps and a loop over all
    // positions takes quadratic time.
    const sCoverageEntry& e = std::next(m_Entries.begin(), index)->second;
    polygon = e.m_Polygon;
    nSystem = e.m_nSystem;
    nPart = e.m_nPart;
}

void CRDKCoverageContainer::Serialize(CArchive& ar)
{
    Hvl::MFCArchiveWrapper wrapper(ar);
    if (ar.IsStoring()) {
        LONG n = static_cast<LONG>(m_Entries.size());
        ar << Version << n;
        for (const auto& [key, e] : m_Entries) {
            ar << static_cast<LONG>(e.m_nSystem) << static_cast<LONG>(e.m_nPart);
            e.m_Polygon.serialize_to(wrapper);
        }
        return;
    }
    RemoveAll();
    LONG v, n;
    ar >> v;
    if (v != Version)
        RDKArchive::ThrowBadVersion(ar, "(Coverage Data)");
    ar >> n;
    // A negative count must not reach the cast below, where -1 would become the largest 64-bit
    // value.
    if (n <= 0)
        return;
    RDKArchive::CheckCount(ar, static_cast<ULONGLONG>(n), SmallestEntrySize);
    for (LONG i = 0; i < n; ++i) {
        sCoverageEntry e;
        LONG s, p;
        ar >> s >> p;
        e.m_nSystem = s;
        e.m_nPart = p;
        e.m_Polygon.serialize_from(wrapper);
        // The key is not stored but rebuilt from the ids; if a pair occurs twice, the later
        // outline stays.
        m_Entries[Key(s, p)] = std::move(e);
    }
}

CArchive& operator>>(CArchive& ar, CRDKCoverageContainer*& pOb)
{
    pOb = static_cast<CRDKCoverageContainer*>(ar.ReadObject(RUNTIME_CLASS(CRDKCoverageContainer)));
    return ar;
}
