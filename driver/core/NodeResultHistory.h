// CNodeResultHistory: the recent results of the nodes the operator follows,
// as the core wrote them into its result buffer, so that the position step
// can look back in time; and the rate of turn computed from them.
//
// Histories are kept per computation key (a set-up id, or -1 for the result
// of the highest-priority computation of the node) and node id, oldest
// first, at most 50 entries each. One critical section guards everything;
// Update holds it together with the buffer's read lock, the buffer's first.
#pragma once

#include "corelink/NodeResult.h"
#include "platform/mfc/Sync.h"
#include "platform/win32/Types.h"

#include <deque>
#include <map>
#include <set>

class CAdjDefList;
class CIpcBuffer;
class CNodeDefList;
class CObjDefList;

// One result with its time in seconds since 1970-01-01 UTC.
struct sHistoryEntry {
    double Time = 0.0;
    sNodeResult Result;
};

class CNodeResultHistory
{
  public:
    static constexpr size_t kMaxEntries = 50;
    // The computation key of the results taken by priority.
    static constexpr LONG kPriorityKey = -1;

    using Queue = std::deque<sHistoryEntry>;

    CNodeResultHistory() = default;
    CNodeResultHistory(const CNodeResultHistory&) = delete;
    CNodeResultHistory& operator=(const CNodeResultHistory&) = delete;

    void Select(LONG nodeId);
    void ClearSelection();
    bool IsSelected(LONG nodeId);
    // The lists are borrowed; the caller keeps them alive until replaced.
    void SetLists(const CAdjDefList* setups, CObjDefList* objects, const CNodeDefList* nodes);
    void Clear();

    // Takes the selected nodes' results of the buffer: false when a list or
    // the buffer is missing or the buffer cannot be locked.
    bool Update(CIpcBuffer* buffer, double window);
    // The same for a caller that holds the buffer's lock, so that these
    // records and what it read under the same hold are one snapshot.
    bool UpdateLocked(CIpcBuffer& buffer, double window);
    // The weighted mean rate of change of the heading, degrees per second,
    // over the entries from end - span; 0.0 without rates.
    double ComputeRateOfTurn(LONG key, LONG nodeId, double end, double span);
    // The entries from the first one not before start; false when there are none.
    bool GetRange(LONG key, LONG nodeId, double start, Queue& entries);
    // The newest entry; true when its status is of class 1 or 2. The entry's
    // status reads -1 when there is none or its class is not 1.
    bool GetLatest(LONG key, LONG nodeId, sHistoryEntry& entry);
    // The first entry not before the time and the entry before it.
    bool GetBracket(LONG key, LONG nodeId, double time, sHistoryEntry& before, sHistoryEntry& after);

    // 1 valid, 2 bits 22 or 23, 3 bits 20 or 29, else 0.
    static int StatusClass(DWORD status);
    // Seconds since 1970 of a buffer time; false for an invalid time.
    static bool TimeOf(const SYSTEMTIME& time, double& seconds);

  private:
    // The time rule; false when the time went back by more than the window
    // and every history was cleared.
    bool Add(LONG key, LONG nodeId, double time, const sNodeResult& result, double window);
    void Trim();
    const Queue* Find(LONG key, LONG nodeId) const;

    CCriticalSection m_lock;
    std::map<LONG, std::map<LONG, Queue>> m_histories;
    std::set<LONG> m_selected;
    const CAdjDefList* m_setups = nullptr;
    CObjDefList* m_objects = nullptr;
    const CNodeDefList* m_nodes = nullptr;
};
