// CFootPrint: the spot one beam of a ping measured, as offsets from that
// beam's origin (raw and corrected, 16-bit scaled triplets) and a flags word
// whose unit code scales both.
#pragma once

#include "datafiles/RDKArchive.h"
#include "datafiles/ScaledTriplet.h"
#include "platform/mfc/Afx.h"

class CFootPrint : public CObject {
    DECLARE_SERIAL(CFootPrint)
public:
    static constexpr BYTE Version = 4;
    // Stored sizes by version: 1; 2 and 3; 4.
    static constexpr UINT StoredSizeV1 = 1 + 2 + 6 + 6 + 4;
    static constexpr UINT StoredSizeV2 = StoredSizeV1 + 1;
    static constexpr UINT StoredSize = StoredSizeV2 + 2 + 2 + 2 + 4;

    CFootPrint() = default; // every field 0, as Clear leaves them
    // Copying is the assignment below; moving keeps every field and cannot
    // throw, so the arrays that hold footprints move them when they grow.
    CFootPrint(const CFootPrint& other);
    CFootPrint(CFootPrint&& other) noexcept;
    CFootPrint& operator=(const CFootPrint& other);
    CFootPrint& operator=(CFootPrint&& other) noexcept;
    ~CFootPrint() override = default;

    void Clear();
    DWORD GetUnit() const { return m_nFlags & RDKFlags::UnitMask; }

    // which: bit 1 raw, bit 2 corrected. Metres, encoded with the limit
    // 32767; a coarsened unit re-expresses the offset not written. A NaN or
    // an infinity leaves the footprint as it was.
    void SetOffset(int which, double x, double y, double z);
    // Vertical value v in hundredths of a metre as (0, v / 32767, v % 32767).
    void SetDepthOnly(int which, LONG v);
    void UpdateValidFlag() { m_nFlags = RDKFlags::WithValidBit(m_nFlags); }
    BOOL HasAnyFlag5000() const;
    BOOL HasAnyFlag8A000() const;
    // Between a (at x0) and b (at x1); FALSE when their flags or beams differ.
    BOOL Interpolate(const CFootPrint& a, const CFootPrint& b, double x0, double x1, double x);

    void GetRawOffset(double& x, double& y, double& z) const;
    void GetCorrectedOffset(double& x, double& y, double& z) const;

    // Writes version 4; reads versions 1 to 4, the fields a version lacks
    // keep their values. Any other version: "File %s: (Foot Print)", cause 7.
    void Serialize(CArchive& ar) override;
    // Reads a record of the current version where it stands in the loading
    // archive's buffer; FALSE, with nothing read, for any other case (an
    // older version, a record not wholly buffered), which Serialize serves.
    BOOL LoadCurrentInPlace(CArchive& ar) { return LoadCurrentInPlace(ar, this, 1) == 1; }
    // The same for the next n records into feet[0..n): all of them when
    // they are wholly buffered, else none; the records read, which stop at
    // the first of an older version. Serialize serves the rest.
    static INT_PTR LoadCurrentInPlace(CArchive& ar, CFootPrint* feet, INT_PTR n)
    {
        const ULONGLONG nBytes = static_cast<ULONGLONG>(n) * StoredSize;
        const BYTE* p = nBytes <= 0xFFFFFFFFu ? ar.GetBuffered(static_cast<UINT>(nBytes)) : nullptr;
        if (!p)
            return 0;
        INT_PTR i = 0;
        for (; i < n && p[0] == Version; ++i, p += StoredSize)
            feet[i].DecodeCurrent(p + 1);
        ar.TakeBuffered(static_cast<UINT>(i) * StoredSize);
        return i;
    }

    WORD m_nBeam = 0;
    short m_RawOffset[3] = {};
    short m_CorrectedOffset[3] = {};
    DWORD m_nFlags = 0;
    BYTE m_nTag = 0;
    WORD m_wAux1 = 0;
    WORD m_wAux2 = 0;
    WORD m_wAux3 = 0;
    DWORD m_nAux4 = 0;

private:
    // The fields of a whole current-version record after its version byte.
    void DecodeCurrent(const BYTE* p)
    {
        using RDKArchive::LoadLE;
        m_nBeam = LoadLE<WORD>(p);
        for (short& v : m_RawOffset)
            v = static_cast<short>(LoadLE<WORD>(p));
        for (short& v : m_CorrectedOffset)
            v = static_cast<short>(LoadLE<WORD>(p));
        m_nFlags = LoadLE<DWORD>(p);
        m_nTag = LoadLE<BYTE>(p);
        m_wAux1 = LoadLE<WORD>(p);
        m_wAux2 = LoadLE<WORD>(p);
        m_wAux3 = LoadLE<WORD>(p);
        m_nAux4 = LoadLE<DWORD>(p);
    }
};

static_assert(CFootPrint::StoredSizeV1 == 19 && CFootPrint::StoredSizeV2 == 20 && CFootPrint::StoredSize == 30);
