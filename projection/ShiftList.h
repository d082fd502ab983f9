// Datum-shift definitions by id (CShiftInfo) and the list that answers for
// them (CShiftList).
//
// A list takes its entries from one of two sources, a process-wide choice:
//   1 (the default) the built-in table and the prime meridians, filled on
//     demand, and for every other id the geo2 store of predefined shift
//     models (started for the older classes on first use); a store that
//     cannot be read answers as one without models;
//   0 the text file "SHIFTS.DAT", looked up by name in the geodesy data
//     folders (never in the current directory).
// SHIFTS.DAT: lines beginning with "#" before the header are skipped; the
// header "V<n>" gives the version (otherwise 0) and is never a record;
// after it, empty and "#" lines are skipped. Fields separated by ",":
//   id,type (A/F),method,ellipsoid 1,ellipsoid 2 or projection type,grid file,name,accuracy
// (version 0 without the method). For a prime-meridian id (8901 to 8920)
// the accuracy field is the longitude east of Greenwich as packed DD.MMSS.
#pragma once

#include "platform/mfc/Lists.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

#include <cstdint>

namespace Hvl::geo2 {
class datum_ellipsoid;
class grid_model_parameters;
} // namespace Hvl::geo2

inline constexpr char kShiftFileName[] = "SHIFTS.DAT";

class CShiftInfo : public CObject {
public:
    CShiftInfo() = default;
    CShiftInfo(const CShiftInfo&) = default;
    CShiftInfo& operator=(const CShiftInfo& other);
    ~CShiftInfo() override = default;

    void Reset();
    // Reads one SHIFTS.DAT record line; always 1 (missing fields give 0 or
    // empty texts).
    int ParseLine(const CString& line, int version);
    // Both stored ellipsoid ids among {a, b}, and the id equal.
    bool Matches(int ellipsoidA, int ellipsoidB, int id) const;

    // The built-in row, the prime meridian of an id 8901 to 8920, else the
    // not-set entry.
    static CShiftInfo GetPredefined(int id);
    static CShiftInfo FromPrimeMeridian(int id);
    // Fills the entry from a geo2 shift model's parameter set; a built-in
    // or prime-meridian id gives that entry instead.
    void SetFromShiftModel(Hvl::geo2::grid_model_parameters model);

    int m_nId = -1;
    int m_nMethod = -1;
    int m_nType = -1; // 1 "A", 2 "F", 0 other
    int m_nParameterCount = 0;
    int m_nEllipsoid1 = -1;
    int m_nEllipsoid2 = -1;      // 23 WGS 84, 24 GRS 1980; 0 for method 15
    int m_nProjectionType = -1;  // method 15: the projection the grid corrects; else 0
    CString m_strGridFile;
    CString m_strName;
    double m_dAccuracy = 0.0;    // metres; the longitude in degrees for a prime meridian
};

bool IsBuiltInShift(int id);
bool IsPrimeMeridianCode(int id); // 8901 <= id < 8921

// The ellipsoid catalogue's number of a geo2 ellipsoid: by its EPSG code,
// else by axis and inverse flattening; -1 when the catalogue has neither.
int EllipsoidIdOf(const Hvl::geo2::datum_ellipsoid& ellipsoid);

// The process-wide source of the shift lists: 1 at start, 0 SHIFTS.DAT.
int GetShiftListSource();
void SetShiftListSource(int source);

// Owns its entries.
class CShiftList : public CPtrList {
public:
    CShiftList() : CPtrList(10) {}
    ~CShiftList() override;
    CShiftList(const CShiftList&) = delete;
    CShiftList& operator=(const CShiftList&) = delete;

    void RemoveAll();
    CShiftInfo* GetNext(POSITION& pos) const { return static_cast<CShiftInfo*>(CPtrList::GetNext(pos)); }

    bool SourceExists() const;
    bool Load();
    // Reads SHIFTS.DAT from the data folders; false when it is found nowhere
    // or a read fails (the entries read so far stay).
    bool LoadFile();
    // The entry of the id; with source 1 made on demand. Owned by the list.
    CShiftInfo* FindById(int id);
    CShiftInfo* LoadPredefined(int id);

    int GetIdAndMethod(int id, int& outId, int& method);
    int GetShiftCodes(int id, int& outId, int& method, int& type, int& parameterCount);
    int GetIdAndMethod16(int id, uint16_t& outId, uint16_t& method);
    int GetShiftCodes16(int id, uint16_t& outId, int16_t& method, uint16_t& type, uint16_t& parameterCount);
};
