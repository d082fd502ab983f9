// CFixData: one numbered position fix of the survey with its time (seconds
// since MJD 0) and the position the file assigns to it.
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/Afx.h"

class CFixData : public CObject {
    DECLARE_SERIAL(CFixData)
public:
    static constexpr BYTE Version = 2;
    static constexpr UINT StoredSizeV1 = 1 + 4 + 8;
    static constexpr UINT StoredSize = StoredSizeV1 + 3 * 8;

    CFixData();
    CFixData(const CFixData& other);
    CFixData& operator=(const CFixData& other);
    ~CFixData() override = default;

    void Reset();
    // An invalid time is stored as 0.0; the position stays.
    void SetFix(LONG nFix, const CHVLTime& time);
    void SetFix(LONG nFix, double dTime);

    // Writes version 2; reads 1 and 2. Any other version: "File %s: (Fix
    // Data)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nFix;
    double m_dTime;
    double m_dX;
    double m_dY;
    double m_dZ;
};

class CFixDataArray : public CArray<CFixData, CFixData&> {};

static_assert(CFixData::StoredSizeV1 == 13 && CFixData::StoredSize == 37);
