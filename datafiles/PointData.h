// CPointData: one measured point of a system, the older single-beam form
// of soundings; positions in whole centimetres (metres times 100,
// truncated toward zero).
#pragma once

#include "platform/mfc/Afx.h"

class CPointData : public CObject {
    DECLARE_SERIAL(CPointData)
public:
    static constexpr BYTE Version = 2;
    static constexpr UINT StoredSize = 1 + 8 + 1 + 1 + 2 + 12 + 12 + 2 + 4;
    static constexpr UINT StoredSizeV1 = 1 + 3 + 16 + 4 + 4 + 4 + 3 * 8 + 3 * 8 + 3 * 8 + 4;

    CPointData();
    CPointData(const CPointData& other) = default;
    CPointData& operator=(const CPointData& other) = default;
    ~CPointData() override = default;

    // Metres; bit 0 of mask raw, bit 1 corrected.
    void SetPositions(UINT mask, double x, double y, double z);
    void UpdateValidFlag();
    void Reset();

    // Writes version 2; reads 1 and 2. Any other version: "File %s:
    // (Point data)", cause 7. A version-1 time of another layout version
    // raises Hvl::IArchiveException "HvlTime".
    void Serialize(CArchive& ar) override;

    double m_dTime;
    BYTE m_nSystem;
    BYTE m_nTransducer;
    WORD m_nAuxValue;
    LONG m_RawPosition[3];
    LONG m_CorrectedPosition[3];
    short m_nVerticalOffset;
    DWORD m_nFlags;
};

static_assert(CPointData::StoredSize == 43 && CPointData::StoredSizeV1 == 108);

// Reads an object of the class written by CArchive::WriteObject.
CArchive& operator>>(CArchive& ar, CPointData*& pOb);
