// CTransducerData: one position of a transducer, the older single-beam
// form; whole centimetres (metres times 100, truncated toward zero).
#pragma once

#include "platform/mfc/Afx.h"

class CTransducerData : public CObject {
    DECLARE_SERIAL(CTransducerData)
public:
    static constexpr BYTE Version = 2;
    static constexpr UINT StoredSize = 1 + 8 + 1 + 1 + 12;
    static constexpr UINT StoredSizeV1 = 1 + 3 + 16 + 4 + 4 + 3 * 8;

    CTransducerData();
    CTransducerData(const CTransducerData& other) = default;
    CTransducerData& operator=(const CTransducerData& other) = default;
    ~CTransducerData() override = default;

    void SetPosition(double x, double y, double z);
    void Reset();

    // Writes version 2; reads 1 and 2; "File %s: (Transducer data)" otherwise.
    void Serialize(CArchive& ar) override;

    double m_dTime;
    BYTE m_nSystem;
    BYTE m_nTransducer;
    LONG m_Position[3];
};

static_assert(CTransducerData::StoredSize == 23 && CTransducerData::StoredSizeV1 == 52);

// Reads an object of the class written by CArchive::WriteObject.
CArchive& operator>>(CArchive& ar, CTransducerData*& pOb);
