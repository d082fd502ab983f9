// The ellipsoid catalogue: the numbered ellipsoids of the older geodesy
// classes, read from the text file "SPHEROID.DAT".
//
// File format: the first line is a header and never a record; "V<n>" gives
// the version n, anything else version 0. Empty lines and lines beginning
// with "#" are skipped. Fields are separated by "*", untrimmed:
//   version >= 1: id*name*a*inverse flattening[*alternative code]
//   version 0:    name*a*inverse flattening[*alternative code] (id = running number)
//   version < 0:  nothing is read; the id is the running number.
// An inverse flattening above 1000 is a sphere (stored as 0). Axes are in the
// file's length unit.
//
// The default catalogue is looked up by name in the geodesy data folders
// (FindGeoDataFile), never in the current directory.
#pragma once

#include "platform/mfc/Lists.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"

inline constexpr char kSpheroidFileName[] = "SPHEROID.DAT";

class CSpheroidInfo : public CObject {
    DECLARE_DYNAMIC(CSpheroidInfo)
public:
    CSpheroidInfo() = default;
    ~CSpheroidInfo() override = default;

    void Reset();
    // Reads one record line; always 1 (missing fields stay empty or 0).
    int ParseLine(const CString& line, int version, int runningNumber);
    // Same axis (after the unit factors) within 1e-10 and inverse flattening
    // within 3e-9, both relative; a not-a-number quotient passes (two spheres).
    bool Matches(double a, double inverseFlattening, double unitFactor) const;

    int m_nId = -1;
    CString m_strName;
    double m_dA = 0.0;
    double m_dB = 0.0;
    double m_dInverseFlattening = 0.0;
    double m_dUnitFactor = 1.0;
    int m_nAlternativeCode = -1;
};

double SpheroidSemiMinorAxis(double a, double inverseFlattening);
double SpheroidInverseFlattening(double a, double b);

// Owns its records.
class CSpheroidList : public CPtrList {
public:
    CSpheroidList() : CPtrList(10) {}
    ~CSpheroidList() override;
    CSpheroidList(const CSpheroidList&) = delete;
    CSpheroidList& operator=(const CSpheroidList&) = delete;

    void RemoveAll();
    // Reads the catalogue at path; false when it cannot be opened or a read
    // fails (the records read so far stay).
    bool Load(const CString& path);
    // The catalogue found in the geodesy data folders; false when none is.
    bool LoadDefault();
    static bool DefaultFileExists();

    CSpheroidInfo* GetNext(POSITION& pos) const { return static_cast<CSpheroidInfo*>(CPtrList::GetNext(pos)); }
    // By id, or by a positive alternative code.
    CSpheroidInfo* FindById(int code) const;
    // Trimmed and without regard to case.
    CSpheroidInfo* FindByName(const CString& name) const;
    CSpheroidInfo* FindByParameters(double a, double inverseFlattening) const;
};

// The version of the last catalogue read; -1 before any.
int GetSpheroidFileVersion();

// The name of a catalogue number in the default catalogue; empty when none.
CString GetSpheroidName(int code);

// The part of a path after its last separator ("\" or "/"); with
// stripExtension without the last "." and what follows it.
CString GetPathTitle(const CString& path, bool stripExtension);
