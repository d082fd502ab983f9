/*
 * Keeps the last record set for each id in three maps, plus one result time and one plan extent,
 * all behind a single critical section. The set, get and find methods hold that lock for their
 * whole body through CHold and pass data by copy, so a caller never holds a reference into the
 * maps. Get and find clear the output record before they search, so a miss returns false with a
 * cleared record, not with old content.
 */
#include "corelink/MbeResult.h"

#include <algorithm>
#include <cstring>

namespace
{

// Ids above 0x7FFFFFFF become negative keys and so sort before the small ones: 0xFFFFFFFF is kept
// under -1.
int Key(DWORD id)
{
    return static_cast<int>(id);
}

// Unlocks on each way out of a scope, early returns included. A critical section is re-entrant, so
// this also works while the caller already holds Lock().
class CHold
{
  public:
    explicit CHold(CCriticalSection& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CHold() { m_lock.Unlock(); }
    CHold(const CHold&) = delete;
    CHold& operator=(const CHold&) = delete;

  private:
    CCriticalSection& m_lock;
};

} // namespace

CMbeResultEntry::CMbeResultEntry(DWORD id, double v1, double v2, double v3, double v4, double v5,
                                 const CHVLTime& time)
    : m_nId(id), m_dValues{v1, v2, v3, v4, v5}, m_Time(time)
{
}

void CMbeResultEntry::Reset()
{
    *this = CMbeResultEntry();
}

CSbeResultEntry::CSbeResultEntry(DWORD id, DWORD id2, const double (&values)[kValueCount],
                                 const double (&extra)[kExtraCount], double last, const CHVLTime& time)
    : m_nId(id), m_nId2(id2), m_dLast(last), m_Time(time)
{
    std::copy(std::begin(values), std::end(values), m_dValues);
    std::copy(std::begin(extra), std::end(extra), m_dExtra);
}

void CSbeResultEntry::Reset()
{
    *this = CSbeResultEntry();
}

void CSbeResultEntry::ZeroFill()
{
    Reset();
    // Reset leaves the time invalid; day 0 with seconds 0.0 replaces it.
    m_Time = sHVLTime(0, 0.0);
}

CMbeResult::CMbeResult()
{
    Reset();
}

void CMbeResult::Reset()
{
    CHold hold(m_Lock);
    m_Entries.clear();
    m_Time = CHVLTime();
    std::fill(std::begin(m_dExtent), std::end(m_dExtent), 0.0);
}

void CMbeResult::SetEntry(const CMbeResultEntry& entry)
{
    CHold hold(m_Lock);
    // Overwrites whatever was stored under this id, whichever of the two has the later time.
    m_Entries.insert_or_assign(Key(entry.m_nId), entry);
}

bool CMbeResult::GetEntry(CMbeResultEntry& entry, DWORD id)
{
    CHold hold(m_Lock);
    entry.Reset();
    const auto it = m_Entries.find(Key(id));
    if (it == m_Entries.end())
        return false;
    entry = it->second;
    return true;
}

CHVLTime CMbeResult::GetEntryTime(DWORD id)
{
    CHold hold(m_Lock);
    const auto it = m_Entries.find(Key(id));
    // An unknown id gives an invalid time, just as a stored entry without a valid time does.
    return it == m_Entries.end() ? CHVLTime() : it->second.m_Time;
}

void CMbeResult::SetTime(const CHVLTime& time)
{
    CHold hold(m_Lock);
    m_Time = time;
}

CHVLTime CMbeResult::GetTime()
{
    CHold hold(m_Lock);
    return m_Time;
}

void CMbeResult::SetSbeEntry(const CSbeResultEntry& entry)
{
    CHold hold(m_Lock);
    m_SbeEntries.insert_or_assign(Key(entry.m_nId), entry);
}

bool CMbeResult::GetSbeEntry(CSbeResultEntry& entry, DWORD id)
{
    CHold hold(m_Lock);
    entry.ZeroFill();
    const auto it = m_SbeEntries.find(Key(id));
    if (it == m_SbeEntries.end())
        return false;
    entry = it->second;
    return true;
}

bool CMbeResult::FindSbeEntry(CSbeResultEntry& entry, DWORD id2)
{
    CHold hold(m_Lock);
    entry.ZeroFill();
    // A linear walk, because m_nId2 is not a key and several entries may share it.
    for (const auto& [key, stored] : m_SbeEntries) {
        if (stored.m_nId2 == id2) {
            entry = stored;
            return true;
        }
    }
    return false;
}

void CMbeResult::SetDredgingResult(const sDredgingResult& record)
{
    CHold hold(m_Lock);
    m_Dredging.insert_or_assign(Key(record.nKey), record);
}

bool CMbeResult::GetDredgingResult(sDredgingResult& record, DWORD key)
{
    CHold hold(m_Lock);
    record = sDredgingResult();
    const auto it = m_Dredging.find(Key(key));
    if (it == m_Dredging.end())
        return false;
    record = it->second;
    return true;
}

bool CMbeResult::FindDredgingResult(sDredgingResult& record, DWORD value)
{
    CHold hold(m_Lock);
    record = sDredgingResult();
    for (const auto& [key, stored] : m_Dredging) {
        if (stored.nValue == value) {
            record = stored;
            return true;
        }
    }
    return false;
}

void CMbeResult::ExtendExtent(double r1, double r2, double r3, double r4)
{
    CHold hold(m_Lock);
    double* e = m_dExtent;
    // Four zeros mean that the extent is empty. From there (1, 2, 3, 4) is stored as {1, 4, 3, 2};
    // a following (0, 5, 6, 1) widens it to {0, 4, 6, 2}.
    if (e[0] == 0.0 && e[1] == 0.0 && e[2] == 0.0 && e[3] == 0.0) {
        e[0] = r1;
        e[1] = r4;
        e[2] = r3;
        e[3] = r2;
        return;
    }
    e[0] = std::min(e[0], r1);
    e[1] = std::max(e[1], r4);
    e[2] = std::max(e[2], r3);
    e[3] = std::min(e[3], r2);
}

void CMbeResult::ClearExtent()
{
    CHold hold(m_Lock);
    std::fill(std::begin(m_dExtent), std::end(m_dExtent), 0.0);
}

void CMbeResult::GetExtent(double& e1, double& e2, double& e3, double& e4)
{
    CHold hold(m_Lock);
    e1 = m_dExtent[0];
    e2 = m_dExtent[1];
    e3 = m_dExtent[2];
    e4 = m_dExtent[3];
}

// Lets a caller read several items as one consistent set. Each call needs its own Unlock on the
// same thread.
void CMbeResult::Lock()
{
    m_Lock.Lock();
}

void CMbeResult::Unlock()
{
    m_Lock.Unlock();
}
