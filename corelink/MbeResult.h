// The latest sounding results a driver has taken from the core's buffers,
// shared between the driver's threads: one entry per multibeam system, one per
// single-beam system, one dredging result per key, a result time and a plan
// extent. The store reads no buffer itself and does not interpret the values.
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <map>
#include <type_traits>

// One multibeam result.
class CMbeResultEntry
{
  public:
    static constexpr int kValueCount = 5;

    CMbeResultEntry() = default;
    CMbeResultEntry(DWORD id, double v1, double v2, double v3, double v4, double v5, const CHVLTime& time);
    CMbeResultEntry(const CMbeResultEntry&) = default;
    CMbeResultEntry& operator=(const CMbeResultEntry&) = default;
    virtual ~CMbeResultEntry() = default;

    // Back to the default: id 0, values 0.0, time invalid.
    void Reset();

    DWORD m_nId = 0; // the multibeam system's id, the key in the store
    double m_dValues[kValueCount] = {};
    CHVLTime m_Time;
};

// One single-beam result.
class CSbeResultEntry
{
  public:
    static constexpr int kValueCount = 8;
    static constexpr int kExtraCount = 4;

    CSbeResultEntry() = default;
    CSbeResultEntry(DWORD id, DWORD id2, const double (&values)[kValueCount],
                    const double (&extra)[kExtraCount], double last, const CHVLTime& time);
    CSbeResultEntry(const CSbeResultEntry&) = default;
    CSbeResultEntry& operator=(const CSbeResultEntry&) = default;
    virtual ~CSbeResultEntry() = default;

    // Back to the default: ids 0, values 0.0, time invalid.
    void Reset();
    // All fields zero, the time as well (day 0, seconds 0.0).
    void ZeroFill();

    DWORD m_nId = 0;  // the key in the store
    DWORD m_nId2 = 0; // searched by CMbeResult::FindSbeEntry
    double m_dValues[kValueCount] = {};
    double m_dExtra[kExtraCount] = {};
    double m_dLast = 0.0;
    CHVLTime m_Time;
};

// One dredging result, carried unchanged.
struct sDredgingResult {
    static constexpr DWORD kSize = 3312;

    DWORD nValue; // searched by CMbeResult::FindDredgingResult
    DWORD nKey;   // the key in the store
    BYTE byData[3304];

    sDredgingResult() : nValue(0), nKey(0), byData{} {}
};
static_assert(std::is_trivially_copyable_v<sDredgingResult>);
static_assert(sizeof(sDredgingResult) == 3312);
static_assert(offsetof(sDredgingResult, nKey) == 4);

class CMbeResult
{
  public:
    CMbeResult();
    CMbeResult(const CMbeResult&) = delete;
    CMbeResult& operator=(const CMbeResult&) = delete;
    virtual ~CMbeResult() = default;

    // Empties the multibeam entries, makes the result time invalid and zeroes
    // the extent; single-beam entries and dredging results stay.
    void Reset();

    void SetEntry(const CMbeResultEntry& entry);
    bool GetEntry(CMbeResultEntry& entry, DWORD id);
    CHVLTime GetEntryTime(DWORD id);

    void SetTime(const CHVLTime& time);
    CHVLTime GetTime();

    void SetSbeEntry(const CSbeResultEntry& entry);
    bool GetSbeEntry(CSbeResultEntry& entry, DWORD id);
    bool FindSbeEntry(CSbeResultEntry& entry, DWORD id2);

    void SetDredgingResult(const sDredgingResult& record);
    bool GetDredgingResult(sDredgingResult& record, DWORD key);
    bool FindDredgingResult(sDredgingResult& record, DWORD value);

    // The extent takes the first rectangle whole (e1 = r1, e2 = r4, e3 = r3,
    // e4 = r2) while it is all zero; later rectangles widen it: e1 and e4 by
    // minimum, e2 and e3 by maximum.
    void ExtendExtent(double r1, double r2, double r3, double r4);
    void ClearExtent();
    void GetExtent(double& e1, double& e2, double& e3, double& e4);

    // Holds the store across several calls; re-entrant for its owner thread.
    void Lock();
    void Unlock();

  private:
    // Keyed as the suite keys them, by the id as a signed int. Searches walk
    // in ascending key order, so of several matches the one with the lowest
    // key is found.
    std::map<int, CMbeResultEntry> m_Entries;
    std::map<int, sDredgingResult> m_Dredging;
    std::map<int, CSbeResultEntry> m_SbeEntries;
    CHVLTime m_Time;
    double m_dExtent[4] = {};
    CCriticalSection m_Lock;
};
