// CRDKCoverageContainer: the swath coverage of a survey data file, one
// outline per system and part, ordered by the byte order of the key text
// "<system>-<part>" (so 3-10 comes before 3-2).
#pragma once

#include "geometry/RealPolygon.h"
#include "platform/mfc/Afx.h"

#include <map>
#include <string>

class CRDKCoverageContainer : public CObject {
    DECLARE_SERIAL(CRDKCoverageContainer)
public:
    static constexpr LONG Version = 1;
    // system, part, an empty polygon (version and a 16-bit count).
    static constexpr UINT SmallestEntrySize = 4 + 4 + 4 + 2;

    struct sCoverageEntry {
        int m_nSystem = 0;
        int m_nPart = 0;
        CRealPolygon m_Polygon;
    };

    CRDKCoverageContainer() = default;
    CRDKCoverageContainer(const CRDKCoverageContainer& other);
    CRDKCoverageContainer& operator=(const CRDKCoverageContainer& other);
    ~CRDKCoverageContainer() override = default;

    void RemoveAll() { m_Entries.clear(); }
    BOOL IsEmpty() const { return m_Entries.empty(); }
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_Entries.size()); }
    // An empty polygon when there is no such entry.
    CRealPolygon GetCoverage(int nSystem, int nPart) const;
    void SetCoverage(int nSystem, int nPart, const CRealPolygon& polygon);
    // The entry at that position in key order; outside, an empty polygon and
    // the ids untouched.
    void GetAt(INT_PTR index, CRealPolygon& polygon, int& nSystem, int& nPart) const;

    // Writes version 1; reading empties the container first. Any other
    // version: "File %s: (Coverage Data)", cause 7.
    void Serialize(CArchive& ar) override;

private:
    static std::string Key(int nSystem, int nPart);
    std::map<std::string, sCoverageEntry> m_Entries;
};

static_assert(CRDKCoverageContainer::SmallestEntrySize == 14);

// Reads an object of the class written by CArchive::WriteObject.
CArchive& operator>>(CArchive& ar, CRDKCoverageContainer*& pOb);
