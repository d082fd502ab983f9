// CGeodetic: the geodetic record of a survey data file. Nothing here reads
// its names and numbers; they are held, copied and stored as they stand.
#pragma once

#include "platform/mfc/Afx.h"

class CGeodetic : public CObject {
    DECLARE_SERIAL(CGeodetic)
public:
    static constexpr LONG Version = 2;

    CGeodetic();
    CGeodetic(const CGeodetic& other);
    CGeodetic& operator=(const CGeodetic& other);
    ~CGeodetic() override = default;

    // Empties the names and the parameter list, unit back to metres; the
    // version stays.
    void Reset();

    // Writes version 2; reads 1 and 2. Any other version: "File %s:
    // (Geodetic)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nVersion;
    CString m_strName1;
    CString m_strName2;
    double m_dParameter1;
    double m_dParameter2;
    LONG m_nParameter;
    double m_dUnitFactor;
    CString m_strUnitName;
    CArray<double, double> m_Parameters;
};
