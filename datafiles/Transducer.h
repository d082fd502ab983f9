// CTransducer: one transducer of a system with all its pings, and the
// indexes derived from them (ping number to ping, beam number to beam-table
// entry, the ordered set of beam numbers in use).
#pragma once

#include "datafiles/Ping.h"
#include "datafiles/RecordArena.h"
#include "platform/mfc/Afx.h"

#include <array>
#include <cstdint>
#include <set>

class CSystem;

struct sXYZ {
    double x;
    double y;
    double z;
};

// A transducer's pings: a CArray of them, which a reader fills in one pass,
// each ping built where it stays. Large storage is kept for the next
// document when the array lets it go (RecordStorage::KeptAllocator).
class CPingArray : public CArray<CPing, CPing&, RecordStorage::KeptAllocator<CPing>> {
public:
    // Empties the array and makes room for n pings.
    void ClearForReading(size_t n);
    // Appends a ping of the state Reset gives, within the room made.
    CPing& AddForReading() { return m_data.emplace_back(); }
    // Pings of that state appended or the last ones removed up to n.
    void SetCount(size_t n) { m_data.resize(n); }
};

class CTransducer;

// What a reader of a file does with each ping it reads, while the ping is
// fresh in the cache.
class CPingReadHook {
public:
    virtual ~CPingReadHook() = default;
    // The transducer's fields before its pings are read; its pings follow.
    virtual void BeginTransducer(const CTransducer& t) = 0;
    virtual void PingRead(CPing& ping) = 0;
};

class CTransducer : public CObject {
    DECLARE_SERIAL(CTransducer)
public:
    static constexpr BYTE Version = 5;
    // Heads before the ping count by version, and the smallest stored form.
    static constexpr UINT HeadSizeV1 = 1 + 1 + 1 + 4;
    static constexpr UINT HeadSizeV2 = HeadSizeV1 + 24;
    static constexpr UINT HeadSizeV3 = HeadSizeV2 + 24;
    static constexpr UINT HeadSizeV4 = HeadSizeV3 + 4;
    static constexpr UINT HeadSize = 1 + 12 + 48 + 4 + 4;
    static constexpr UINT SmallestStoredSize = HeadSizeV1;

    struct sBeamParam {
        unsigned short nBeam;
        BYTE nFlag;
    };

    CTransducer();
    // Copy construction is the assignment below (the beam flags start at 0
    // again); moves keep every field, the beam flags and the system link
    // included, and cannot throw.
    CTransducer(const CTransducer& other);
    CTransducer(CTransducer&& other) noexcept;
    CTransducer& operator=(const CTransducer& other);
    CTransducer& operator=(CTransducer&& other) noexcept;
    ~CTransducer() override = default;

    void Reset();

    void NumberPings();
    void RebuildIndex();
    void AddBeamsOfPing(const CPing* pPing);
    void MergeBeamParams(const CArray<sBeamParam, sBeamParam>& other);
    void SetBeamFlag(unsigned short nBeam, BYTE nFlag);

    // Stored as (b, a, c); read back in the setter's order. 1 when any value
    // is not 0.0.
    void SetTriple1(double a, double b, double c);
    void SetTriple2(double a, double b, double c);
    int GetTriple1(double& a, double& b, double& c) const;
    int GetTriple2(double& a, double& b, double& c) const;
    void ResetPingMarks();

    int CountValidPings(INT_PTR nFirst, INT_PTR nLast) const;
    INT_PTR GetFootprintCount() const;
    INT_PTR GetValidFootprintCount() const;

    CPing* GetFirstPing(BOOL bValidOnly);
    CPing* GetLastPing(BOOL bValidOnly);
    INT_PTR FindPingAtOrBefore(const CHVLTime& t, INT_PTR nStart) const;
    INT_PTR FindPingAtOrAfter(const CHVLTime& t, INT_PTR nStart) const;

    void SetPingsFlag();
    void ClearPingsFlag();

    // Bearings in degrees, newest first, of the course made good at ping nIndex.
    void GetCourses(CArray<double, double>& out, INT_PTR nIndex, int nCount) const;

    // Writes version 5; reads 1 to 5, then numbers the pings and rebuilds
    // the indexes. Any other version: "File %s: (Transducer)", cause 7.
    void Serialize(CArchive& ar) override;
    // Reads as Serialize does, each ping handed to the hook once read.
    void Read(CArchive& ar, CPingReadHook& hook);

    DWORD m_nSystem;
    DWORD m_nTransducer;
    DWORD m_nNode;
    CPingArray m_Pings;
    CArray<sBeamParam, sBeamParam> m_BeamParams;
    CMap<unsigned short, unsigned short, unsigned short, unsigned short> m_BeamIndex;
    // Ping number to the ping's position in m_Pings, both of the ping
    // number's width: a line holds more than 65,535 pings within an hour.
    // Its storage, megabytes for a long line, waits for the next document
    // as the pings' does.
    CMap<DWORD, DWORD, DWORD, DWORD, RecordStorage::KeptAllocator<std::pair<DWORD, DWORD>>> m_PingIndex;
    double m_Triple1[3];
    double m_Triple2[3];
    float m_fAuxValue;
    CMap<int, int, int, int> m_Maps[6];
    CSystem* m_pSystem;
    std::set<int> m_BeamSet;

private:
    // A bit for each beam number, in 64-bit words so that the table is
    // built from the words that hold a beam, not from every number.
    struct BeamMarks {
        static constexpr size_t Words = 65536 / 64;
        std::array<uint64_t, Words> words{};
        bool test(WORD beam) const { return (words[beam >> 6] >> (beam & 63)) & 1; }
        void set(WORD beam) { words[beam >> 6] |= uint64_t{1} << (beam & 63); }
    };
    void MoveFrom(CTransducer& other) noexcept;
    void Load(CArchive& ar, CPingReadHook* pHook);
    static void MarkBeams(const CPing& ping, BeamMarks& seen);
    void RebuildPingIndex();
    // The beam table from beams already marked.
    void RebuildBeamTable(const BeamMarks& seen);
};

static_assert(sizeof(CTransducer::sBeamParam) == 4);
static_assert(CTransducer::HeadSizeV1 == 7 && CTransducer::HeadSizeV2 == 31 && CTransducer::HeadSizeV3 == 55 &&
              CTransducer::HeadSizeV4 == 59 && CTransducer::HeadSize == 69);

// Reads an object of the class written by CArchive::WriteObject.
CArchive& operator>>(CArchive& ar, CTransducer*& pOb);
