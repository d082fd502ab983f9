// CPing: one transmission of a transducer: its time, raw and corrected
// positions (32-bit scaled triplets sharing the flags word's unit code),
// the shift applied to the corrected one, and the footprints its beams
// measured. A ping linked to a node data record (its reference) stores its
// positions relative to the record's.
#pragma once

#include "datafiles/FootPrint.h"
#include "datafiles/FootPrintInfo.h"
#include "datafiles/RDKNodeData.h"
#include "datafiles/RecordArena.h"
#include "foundation/HVLTime.h"
#include "platform/mfc/Afx.h"

#include <memory>
#include <span>

class CPing : public CObject {
    DECLARE_SERIAL(CPing)
public:
    static constexpr BYTE Version = 5;

    // The offset of one beam's origin from the transducer, hundredths of a
    // metre, stored as its 10 bytes.
    struct sDeltaTd {
        short dx;
        short dy;
        short dz;
        WORD aux1;
        WORD aux2;
    };

    // The fixed part of a version-5 ping before the offsets, then the
    // smallest tail (empty source info, aux block, footprint count).
    static constexpr UINT StoredHeadSize = 1 + 8 + 12 * 3 + 2 + 4 + 4 + 2 + 2 + 4 + 4 + 4;
    static constexpr UINT SmallestStoredSize = StoredHeadSize + 5 + 16 + 4;
    static constexpr UINT SmallestStoredSizeAnyVersion = 1 + 8 + 12 + 12 + 2 + 4 + 4;

    // Beam number to footprint index. Footprints whose beam numbers ascend,
    // as a ping's usually do, are their own index: it holds their count
    // alone, a look-up searches the footprints, and reading such a ping
    // allocates nothing for it. Any other order, or an entry set by hand,
    // takes an array of entries sorted by beam number. Indexes are 32-bit,
    // as the stored footprint count is.
    class CBeamIndex {
    public:
        CBeamIndex() = default;
        CBeamIndex(const CBeamIndex& other);
        CBeamIndex(CBeamIndex&& other) noexcept;
        CBeamIndex& operator=(const CBeamIndex& other);
        CBeamIndex& operator=(CBeamIndex&& other) noexcept;
        ~CBeamIndex() = default;

        INT_PTR GetCount() const { return static_cast<INT_PTR>(m_nCount); }
        // TRUE and the index when the beam is present; rIndex is untouched
        // otherwise. feet: the footprints the index was made from.
        BOOL Lookup(WORD nBeam, DWORD& rIndex, std::span<const CFootPrint> feet) const;
        // Files or replaces the index of a beam.
        void SetAt(WORD nBeam, DWORD nIndex, std::span<const CFootPrint> feet);
        void RemoveAll();
        // Every footprint's beam with its index in array order; a repeated
        // beam number ends up with its last index.
        void Assign(std::span<const CFootPrint> feet);
        // The same for footprints known to be of ascending beams or not.
        void Assign(std::span<const CFootPrint> feet, bool bAscending);

    private:
        struct Entry {
            WORD nBeam;
            DWORD nIndex;
        };
        bool IsImplicit() const { return !m_pEntries && m_nCount > 0; }
        // The entries that the footprints stood for, written out.
        void MakeExplicit(std::span<const CFootPrint> feet);
        void Reserve(UINT n);

        std::unique_ptr<Entry[]> m_pEntries; // null while the footprints are their own index
        UINT m_nCount = 0;
        UINT m_nRoom = 0;
    };

    CPing() = default; // the state Reset gives
    // Copy construction is the assignment; moves keep every field and
    // cannot throw, so that the transducer's array moves its pings.
    CPing(const CPing& other);
    CPing(CPing&& other) noexcept;
    CPing& operator=(const CPing& other);
    CPing& operator=(CPing&& other) noexcept;
    ~CPing() override = default;

    void Reset();
    DWORD GetUnit() const { return m_nFlags & RDKFlags::UnitMask; }
    static BYTE GetVersion() { return Version; }

    // Positions in metres.
    void GetRawPosition(double& x, double& y, double& z) const;
    void GetCorrectedPosition(double& x, double& y, double& z) const;
    void GetRawBeamOrigin(INT_PTR i, double& x, double& y, double& z) const;
    void GetCorrectedBeamOrigin(INT_PTR i, double& x, double& y, double& z) const;
    // which: 1 raw, 2 corrected, 3 both. A coarsened unit re-expresses the
    // other triplets; a NaN or an infinity changes nothing.
    void SetPosition(int which, double x, double y, double z);
    void ApplyShift(double dx, double dy, double dz);
    void RemoveShift();
    CHVLTime GetTime() const;

    // Footprints by index; an index outside the array raises CInvalidArgException.
    void GetFootPrintRawOffset(INT_PTR i, double& x, double& y, double& z) const;
    void GetFootPrintCorrectedOffset(INT_PTR i, double& x, double& y, double& z) const;
    void GetFootPrintRawPosition(INT_PTR i, double& x, double& y, double& z) const;
    void GetFootPrintCorrectedPosition(INT_PTR i, double& x, double& y, double& z) const;
    void SetFootPrintRaw(INT_PTR i, double x, double y, double z, BOOL bDepthOnly);
    void SetFootPrintCorrected(INT_PTR i, double x, double y, double z, BOOL bDepthOnly);
    void SetFootPrintCorrectedOffset(INT_PTR i, double dx, double dy, double dz, BOOL bDepthOnly);
    DWORD GetFootPrintFlagsAt(INT_PTR i) const;
    int RemoveFootPrintAt(INT_PTR i);

    // Footprints by beam number.
    int GetFootPrintRawPositionByBeam(WORD nBeam, double& x, double& y, double& z) const;
    int GetFootPrintCorrectedPositionByBeam(WORD nBeam, double& x, double& y, double& z) const;
    int SetFootPrintCorrectedByBeam(WORD nBeam, double x, double y, double z, BOOL bDepthOnly);
    int SetFootPrintFlags(WORD nBeam, DWORD nFlags);
    DWORD GetFootPrintFlags(WORD nBeam) const; // 0xFFFFFFFF when not found
    int SetFootPrintTag(WORD nBeam, BYTE nTag);
    int GetFootPrintTag(WORD nBeam) const; // -1 when not found
    int RemoveFootPrint(WORD nBeam);

    void RebuildBeamIndex();
    void SetBeamIndex(DWORD nIndex, WORD nBeam);
    // TRUE and the footprint index of a beam; rIndex is untouched when the beam has none.
    BOOL LookupBeam(WORD nBeam, DWORD& rIndex) const { return m_BeamIndex.Lookup(nBeam, rIndex, m_FootPrints); }
    void FindOuterFootPrints();
    int GetOuterFootPrints(double& x1, double& y1, double& z1, double& x2, double& y2, double& z2,
                           DWORD* pFlags1 = nullptr, DWORD* pFlags2 = nullptr) const;
    int GetValidFootPrintCount() const;
    double GetMeanFootPrintZ() const;
    double GetNadirZ(int which) const;
    void UpdateFootPrintFlags();
    void InheritNodeFlags();
    // Whether the linked node record holds a flag that InheritNodeFlags
    // would add to the ping's.
    bool NodeAddsFlags() const;
    void SetFlag200000();
    void ClearFlag200000();
    void SetFlag400000();
    void ClearFlag400000();
    void MergeFootPrints(const CPing* pOther, BOOL bCopyTime);
    void Interpolate(const CPing& a, const CPing& b, double x0, double x1, double x);
    void SetSourceInfo(const FootPrintInfo::Container& info) { m_SourceInfo = info; }

    // Writes version 5; reads 1 to 5, then rebuilds the beam index, the
    // outer footprints and the footprints' flags. Any other version:
    // "File %s: (Ping)", cause 7. A ping with fewer beam origin offsets
    // than footprints, but not none (no offsets put every beam's origin at
    // the transducer), is refused both ways as a record of bad format
    // (cause 5, the same name): its footprints beyond the offsets have no
    // origin to be placed from.
    void Serialize(CArchive& ar) override;
    // Reads as Serialize does, the footprints and source info placed in the
    // arena's blocks.
    void Read(CArchive& ar, CRecordArena& arena);

    // In an order that leaves little padding: a transducer holds its pings
    // by the million, and the memory they take is most of a read's cost.
    double m_dTime = 0.0;
    LONG m_RawPosition[3] = {};
    LONG m_CorrectedPosition[3] = {};
    DWORD m_nFlags = 0;
    short m_nVerticalOffset = 0;
    WORD m_wAux1 = 0;
    WORD m_wAux2 = 0;
    LONG m_Shift[3] = {};
    DWORD m_nPingNumber = 0;
    float m_fAux1 = 0.0f;
    float m_fAux2 = 0.0f;
    // Footprint indexes, -1 when none.
    int m_nFirstOuter = -1;
    int m_nLastOuter = -1;
    CRecordArray<CFootPrint> m_FootPrints;
    // Stored as a CArray stores its elements' bytes.
    CRecordArray<sDeltaTd> m_BeamOrigins;
    CBeamIndex m_BeamIndex;
    BYTE m_AuxBlock[16] = {};
    CRDKNodeData* m_pNodeData = nullptr;
    FootPrintInfo::Container m_SourceInfo;

    // Whether every one of nFootPrints footprints has its beam origin: the
    // ping has no offsets, or at least one for each.
    bool HasOriginsForEveryFootPrint(DWORD nFootPrints) const
    {
        return m_BeamOrigins.IsEmpty() || static_cast<ULONGLONG>(m_BeamOrigins.GetSize()) >= nFootPrints;
    }

private:
    void CopyFrom(const CPing& other);
    void Load(CArchive& ar, CRecordArena* pArena);
    // The beam origin offsets after their DWORD count, in the arena's storage when one is given.
    void LoadBeamOrigins(CArchive& ar, CRecordArena* pArena);
    // The head of a current-version record up to its offset count, read
    // where it stands in the loading archive's buffer; false, with nothing
    // read, for an older version or a head not wholly buffered.
    bool LoadCurrentHeadInPlace(CArchive& ar, DWORD& nOrigins);
    void RescaleOthers(int written, DWORD nOld, DWORD nNew);
    void SetFootPrintAt(int which, INT_PTR i, double x, double y, double z, BOOL bDepthOnly);
    const CFootPrint& FootPrintAt(INT_PTR i) const;
    bool IndexOfBeam(WORD nBeam, INT_PTR& i) const;
};

static_assert(sizeof(CPing::sDeltaTd) == 10);
static_assert(sizeof(CPing) <= 184, "a ping's size is most of the memory a read takes");
static_assert(CPing::StoredHeadSize == 71 && CPing::SmallestStoredSize == 96);
