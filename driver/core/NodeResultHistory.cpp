/*
 * Collects results from the core's buffer into one bounded queue per computation key and node, and
 * answers questions about them: the newest entry, a time range, the two entries around a moment,
 * or a rate of turn. An update walks the buffer's pairs of header and result blocks, then asks for
 * each selected node's result by priority; both steps store through Add, which applies the time
 * rule. SetLists and Select have to come first, or an update stores nothing. Readers get copies
 * made under the lock.
 */
#include "driver/core/NodeResultHistory.h"

#include "corelink/IpcBuffer.h"
#include "definitions/AdjDefList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObjDefList.h"
#include "foundation/HVLTime.h"
#include "foundation/Rounding.h"
#include "foundation/TimeUtils.h"
#include "geometry/Angles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

constexpr size_t kHeadingOffset = 376;
// The heading of a result that has none.
constexpr float kHistoryNoHeading = -1.0f;

SYSTEMTIME HeaderTime(const sNodeResultHeader& header)
{
    SYSTEMTIME time{};
    static_assert(sizeof time <= sizeof header.byCore);
    std::memcpy(&time, header.byCore, sizeof time);
    return time;
}

} // namespace

bool CNodeResultHistory::TimeOf(const SYSTEMTIME& time, double& seconds)
{
    const sHVLTime t = SystemTimeToHVLTime(time);
    // The negated comparison refuses a NaN as well as -1.0 and below; seconds is then left
    // untouched.
    if (!(t.seconds > -1.0))
        return false;
    seconds = (static_cast<double>(t.day) - CHVLTime::UnixEpochDay) * CHVLTime::SecondsPerDay + t.seconds;
    return true;
}

int CNodeResultHistory::StatusClass(DWORD status)
{
    // The order decides when several bits are set: a status that is not valid but has bits 22 and
    // 20 is 2, not 3.
    if (IsResultValid(status))
        return 1;
    if (status & ((1u << 22) | (1u << 23)))
        return 2;
    if (status & ((1u << 20) | (1u << 29)))
        return 3;
    return 0;
}

void CNodeResultHistory::Select(LONG nodeId)
{
    CSingleLock lock(&m_lock, TRUE);
    m_selected.insert(nodeId);
}

void CNodeResultHistory::ClearSelection()
{
    CSingleLock lock(&m_lock, TRUE);
    m_selected.clear();
}

bool CNodeResultHistory::IsSelected(LONG nodeId)
{
    CSingleLock lock(&m_lock, TRUE);
    return m_selected.count(nodeId) != 0;
}

void CNodeResultHistory::SetLists(const CAdjDefList* setups, CObjDefList* objects, const CNodeDefList* nodes)
{
    CSingleLock lock(&m_lock, TRUE);
    m_setups = setups;
    m_objects = objects;
    m_nodes = nodes;
}

void CNodeResultHistory::Clear()
{
    CSingleLock lock(&m_lock, TRUE);
    m_histories.clear();
}

// Expects m_lock to be held. The new time is compared with the newest entry alone: with a window
// of 0 and a newest time of 100, 101 is appended, 100 again is dropped and 99 clears everything.
bool CNodeResultHistory::Add(LONG key, LONG nodeId, double time, const sNodeResult& result, double window)
{
    Queue& queue = m_histories[key][nodeId];
    if (!queue.empty()) {
        const double limit = queue.back().Time - window;
        if (time < limit) {
            // The clock went back by more than the window: nothing kept is
            // comparable with what comes now.
            m_histories.clear();
            // The clear also destroyed the queue that the reference above names, so nothing may
            // touch it from here on.
            return false;
        }
        if (time == limit)
            return true;
    }
    queue.push_back(sHistoryEntry{time, result});
    return true;
}

void CNodeResultHistory::Trim()
{
    for (auto& [key, nodes] : m_histories)
        for (auto& [node, queue] : nodes)
            while (queue.size() > kMaxEntries)
                queue.pop_front();
}

bool CNodeResultHistory::Update(CIpcBuffer* buffer, double window)
{
    {
        // This early test gives its lock back before the buffer is locked, which keeps the
        // buffer's lock the first of the two. The lists can change in between, so UpdateLocked
        // tests them again.
        CSingleLock lock(&m_lock, TRUE);
        if (!m_setups || !m_objects || !m_nodes || !buffer)
            return false;
    }
    if (!buffer->Lock())
        return false;
    const bool updated = UpdateLocked(*buffer, window);
    buffer->Unlock();
    return updated;
}

bool CNodeResultHistory::UpdateLocked(CIpcBuffer& buffer, double window)
{
    CSingleLock lock(&m_lock, TRUE);
    if (!m_setups || !m_objects || !m_nodes)
        return false;

    // The exits below trim and report true, also when Add has just cleared the histories: true
    // does not mean that something was stored.
    const auto finish = [&] {
        Trim();
        return true;
    };

    // Phase 1: every result of a selected node in the pair of the set-up that uses it.
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    const int count = static_cast<int>(blocks.GetBlockCount());
    // Odd blocks hold a header, the even ones after them its results. With a count of 5, b is 1
    // and 3; block 5 has no partner and is left out.
    for (int b = 1; b + 1 <= count; b += 2) {
        sNodeResultHeader header;
        if (!buffer.ReadRecord(b, 1, header))
            continue;
        const CAdjustDef* setup = m_setups->FindById(static_cast<LONG>(header.nId));
        double time = 0.0;
        if (!setup || !TimeOf(HeaderTime(header), time))
            continue;
        const uint32_t index = static_cast<uint32_t>(b); // the even block, 0-based
        // The capacity caps the stored count, so a count that is too large cannot lead the loop
        // past the block.
        const uint32_t records = std::min(blocks.GetRecordCount(index), blocks.GetCapacity(index));
        for (uint32_t r = 1; r <= records; ++r) {
            sNodeResult result;
            if (!buffer.ReadRecord(b + 1, static_cast<int>(r), result))
                continue;
            const LONG node = static_cast<LONG>(result.nId);
            if (!m_selected.count(node) || !setup->UsesNode(node, TRUE))
                continue;
            if (!Add(static_cast<LONG>(header.nId), node, time, result, window))
                return finish();
        }
    }

    // Phase 2: the node's result of the highest-priority computation. A node
    // without one in this buffer adds nothing: a placeholder of time 0 would
    // count as time gone back and wipe every history.
    const std::vector<LONG> selected(m_selected.begin(), m_selected.end());
    for (LONG node : selected) {
        if (!m_objects->FindObjectOfNode(node, m_nodes))
            continue;
        sNodeResultHeader header;
        sNodeResult result;
        double time = 0.0;
        if (!m_setups->FindByPriorityWithResult(buffer, node, &header, &result, 0) ||
            !TimeOf(HeaderTime(header), time))
            continue;
        if (!Add(kPriorityKey, node, time, result, window))
            return finish();
    }
    return finish();
}

// Looks up without creating empty queues, as operator[] would. The pointer leads into m_histories,
// so it holds only while the caller keeps m_lock.
const CNodeResultHistory::Queue* CNodeResultHistory::Find(LONG key, LONG nodeId) const
{
    const auto k = m_histories.find(key);
    if (k == m_histories.end())
        return nullptr;
    const auto n = k->second.find(nodeId);
    return n == k->second.end() ? nullptr : &n->second;
}

bool CNodeResultHistory::GetRange(LONG key, LONG nodeId, double start, Queue& entries)
{
    entries.clear();
    CSingleLock lock(&m_lock, TRUE);
    const Queue* queue = Find(key, nodeId);
    if (!queue)
        return false;
    // Everything from the first match on is copied without another test: times 10, 11 and 12 with
    // a start of 10.5 give 11 and 12.
    const auto first = std::find_if(queue->begin(), queue->end(),
                                    [start](const sHistoryEntry& e) { return !(e.Time < start); });
    entries.assign(first, queue->end());
    return !entries.empty();
}

double CNodeResultHistory::ComputeRateOfTurn(LONG key, LONG nodeId, double end, double span)
{
    Queue entries;
    // Works on a copy, so the lock is free again during the arithmetic. end serves only to place
    // the start of the range.
    if (!GetRange(key, nodeId, end - span, entries))
        return 0.0;
    std::vector<double> rates;
    bool havePrevious = false;
    double previousTime = 0.0;
    float previousHeading = 0.0f;
    for (const sHistoryEntry& entry : entries) {
        const float heading = entry.Result.GetField<float>(kHeadingOffset);
        // A result without a heading gives no rate and is no previous entry.
        if (heading == kHistoryNoHeading)
            continue;
        // Gaps that round to 0.000 s are skipped, which keeps the division away from zero. The
        // difference is normalised so that a turn from 359 to 1 within one second counts as 2
        // degrees per second, not -358.
        if (havePrevious && RoundToDecimals(entry.Time - previousTime, 3) > 0.0)
            rates.push_back(NormalizeAngle180(static_cast<double>(heading) - previousHeading) /
                            (entry.Time - previousTime));
        havePrevious = true;
        previousTime = entry.Time;
        previousHeading = heading;
    }
    if (rates.empty())
        return 0.0;
    double sum = rates[0];
    double weights = 1.0;
    // Later rates weigh more: rates 1, 2 and 3 give (1 + 4 + 9) / (1 + 2 + 3), rounded to 2.33.
    for (size_t i = 1; i < rates.size(); ++i) {
        const double weight = static_cast<double>(i + 1);
        sum += RoundToDecimals(weight * rates[i], 2);
        weights += weight;
    }
    return RoundToDecimals(sum / weights, 2);
}

bool CNodeResultHistory::GetLatest(LONG key, LONG nodeId, sHistoryEntry& entry)
{
    CSingleLock lock(&m_lock, TRUE);
    const Queue* queue = Find(key, nodeId);
    if (!queue || queue->empty()) {
        entry = sHistoryEntry{};
        entry.Result.nStatus = static_cast<DWORD>(-1);
        return false;
    }
    entry = queue->back();
    // The class is taken before the status is overwritten in the caller's copy. Class 2 therefore
    // returns true with a status of -1; classes 0 and 3 return false, yet the entry is filled.
    const int cls = StatusClass(entry.Result.nStatus);
    if (cls != 1)
        entry.Result.nStatus = static_cast<DWORD>(-1);
    return cls == 1 || cls == 2;
}

bool CNodeResultHistory::GetBracket(LONG key, LONG nodeId, double time, sHistoryEntry& before,
                                    sHistoryEntry& after)
{
    CSingleLock lock(&m_lock, TRUE);
    const Queue* queue = Find(key, nodeId);
    if (!queue)
        return false;
    const auto at = std::find_if(queue->begin(), queue->end(),
                                 [time](const sHistoryEntry& e) { return !(e.Time < time); });
    // A moment needs a neighbour on both sides. With times 10, 11 and 12, a time of 10.5 gives 10
    // and 11, while 10 and 12.5 give false and leave both entries unchanged.
    if (at == queue->end() || at == queue->begin())
        return false;
    after = *at;
    before = *(at - 1);
    return true;
}
