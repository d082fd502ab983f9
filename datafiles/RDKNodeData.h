// CRDKNodeData: one time-stamped state of a node of a survey data file:
// raw and corrected positions and the accumulated shift (scaled triplets
// sharing the unit code of the flags word), vertical offset, heading, three
// further values, status and flags.
#pragma once

#include "datafiles/ScaledTriplet.h"
#include "platform/mfc/Afx.h"

class CRDKNodeData : public CObject {
    DECLARE_SERIAL(CRDKNodeData)
public:
    static constexpr BYTE Version = 3;
    static constexpr UINT StoredSizeV1 = 1 + 8 + 12 + 12 + 12 + 2 + 4 * 4 + 4;
    static constexpr UINT StoredSizeV2 = StoredSizeV1 + 4;
    static constexpr UINT StoredSize = StoredSizeV2 + 4;

    CRDKNodeData();
    CRDKNodeData(const CRDKNodeData& other);
    CRDKNodeData& operator=(const CRDKNodeData& other);
    ~CRDKNodeData() override = default;

    DWORD GetUnit() const { return m_nFlags & RDKFlags::UnitMask; }

    // Metres; mask bit 0 raw, bit 1 corrected. A coarsened unit re-expresses
    // the triplets not written; a NaN or an infinity changes nothing, and so
    // does a corrected position whose shift could not be removed in 32 bits
    // (a record no reader would take back).
    void SetPosition(UINT mask, double x, double y, double z);
    void DecodePosition(LONG a, LONG b, LONG c, double& x, double& y, double& z) const;
    // Moves the corrected position by metres and adds the change to the shift;
    // a move whose total shift (or the position before it) would not fit 32
    // bits changes nothing, as a NaN does.
    void ShiftPosition(double dx, double dy, double dz);
    // The corrected position less the shift, worked in 64 bits.
    void RemoveShift();
    void UpdateValidFlag();
    CString GetStatusText() const;
    void Reset();

    // The state at t between a and b. Headings go the short way round and
    // land in [0, 360); records of two metric units meet in the coarser one.
    static CRDKNodeData Interpolate(double t, const CRDKNodeData& a, const CRDKNodeData& b);

    // Whether the shift can be removed from the corrected position in 32
    // bits: what Serialize writes and reads back.
    bool IsStorable() const;

    // Writes version 3; reads 1 to 3. Any other version: "File %s:
    // (RDKNodeData)", cause 7, with m_nAuxValue already 0. A shift whose
    // removal would put a corrected coordinate outside 32 bits is refused
    // both ways as a record of bad format (cause 5, the same name): storing
    // writes nothing of the record then.
    void Serialize(CArchive& ar) override;

    double m_dTime;
    LONG m_RawPosition[3];
    LONG m_CorrectedPosition[3];
    LONG m_Shift[3];
    short m_nVerticalOffset;
    DWORD m_nStatus;
    DWORD m_nFlags;
    DWORD m_nAuxValue;
    float m_fHeading;
    float m_fAux1;
    float m_fAux2;
    float m_fAux3;

private:
    static bool IsStorable(const LONG* corrected, const LONG* shift);
};

static_assert(CRDKNodeData::StoredSizeV1 == 67 && CRDKNodeData::StoredSizeV2 == 71 &&
              CRDKNodeData::StoredSize == 75);

// Reads an object of the class written by CArchive::WriteObject.
CArchive& operator>>(CArchive& ar, CRDKNodeData*& pOb);
