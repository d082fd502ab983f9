// CMapPtrToPtr: a map from untyped pointer keys to untyped pointer values.
// Iteration runs over GetStartPosition and GetNextAssoc in an order of the
// map's own (by key address here); removing an entry during an iteration
// invalidates the iteration.
#pragma once

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Lists.h"
#include "platform/mfc/Object.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class CMapPtrToPtr : public CObject {
public:
    // The hash block size of the framework; kept for the callers' sake.
    explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMapPtrToPtr(const CMapPtrToPtr&) = delete;
    CMapPtrToPtr& operator=(const CMapPtrToPtr&) = delete;

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }

    // TRUE and the value when the key is present; rValue is untouched otherwise.
    BOOL Lookup(void* key, void*& rValue) const
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return FALSE;
        rValue = it->second;
        return TRUE;
    }
    // The value for key, a new null entry when there was none.
    void*& operator[](void* key) { return m_map[key]; }
    void SetAt(void* key, void* newValue) { m_map[key] = newValue; }
    BOOL RemoveKey(void* key) { return m_map.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_map.clear(); }

    // Null for an empty map.
    POSITION GetStartPosition() const { return m_map.empty() ? nullptr : ToPos(&*m_map.begin()); }
    // Gives the entry at rNextPosition and moves it on (null after the last).
    void GetNextAssoc(POSITION& rNextPosition, void*& rKey, void*& rValue) const
    {
        if (!rNextPosition)
            AfxThrowInvalidArgException();
        const auto* entry = reinterpret_cast<const Entry*>(rNextPosition);
        rKey = entry->first;
        rValue = entry->second;
        auto next = m_map.upper_bound(entry->first);
        rNextPosition = next == m_map.end() ? nullptr : ToPos(&*next);
    }

private:
    using Entry = std::map<void*, void*>::value_type;
    static POSITION ToPos(const Entry* e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(e)); }

    std::map<void*, void*> m_map;
};

// CMap: a typed map, held as a vector sorted by key (operator<): keys that
// come in ascending order, as beam, ping and time indexes do, are appended,
// and a lookup is a binary search; nothing is allocated per entry. Callers
// rely on no order. Adding or removing an entry invalidates an iteration.
// Copies copy every entry; moves cannot throw. The entries' allocator is a
// fifth, optional argument.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE,
          class ALLOC = std::allocator<std::pair<KEY, VALUE>>>
class CMap : public CObject {
public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMap(const CMap& other) : CObject(), m_entries(other.m_entries) {}
    CMap(CMap&& other) noexcept : CObject(), m_entries(std::move(other.m_entries)) {}
    CMap& operator=(const CMap& other)
    {
        if (this != &other)
            m_entries = other.m_entries;
        return *this;
    }
    CMap& operator=(CMap&& other) noexcept
    {
        m_entries.swap(other.m_entries);
        other.m_entries.clear();
        return *this;
    }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_entries.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_entries.empty(); }

    // TRUE and the value when the key is present; rValue is untouched otherwise.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        auto it = Find(key);
        if (it == m_entries.end() || key < it->first)
            return FALSE;
        rValue = it->second;
        return TRUE;
    }
    // The value for key, a new default entry when there was none.
    VALUE& operator[](ARG_KEY key)
    {
        if (m_entries.empty() || m_entries.back().first < key) {
            m_entries.emplace_back(key, VALUE());
            return m_entries.back().second;
        }
        auto it = Find(key);
        if (it == m_entries.end() || key < it->first)
            it = m_entries.insert(it, Entry(key, VALUE()));
        return it->second;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = Find(key);
        if (it == m_entries.end() || key < it->first)
            return FALSE;
        m_entries.erase(it);
        return TRUE;
    }
    void RemoveAll() { m_entries.clear(); }
    // Room for about nHashSize entries, so that filling the map allocates once.
    void InitHashTable(UINT nHashSize, BOOL bAllocNow = TRUE)
    {
        (void)bAllocNow;
        m_entries.reserve(nHashSize);
    }

    // Null for an empty map.
    POSITION GetStartPosition() const { return m_entries.empty() ? nullptr : ToPos(m_entries.data()); }
    // Gives the entry at rNextPosition and moves it on (null after the last).
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        if (!rNextPosition)
            AfxThrowInvalidArgException();
        const Entry* entry = reinterpret_cast<const Entry*>(rNextPosition);
        size_t i = static_cast<size_t>(entry - m_entries.data());
        if (i >= m_entries.size())
            AfxThrowInvalidArgException();
        rKey = entry->first;
        rValue = entry->second;
        rNextPosition = i + 1 < m_entries.size() ? ToPos(entry + 1) : nullptr;
    }

private:
    using Entry = std::pair<KEY, VALUE>;
    using Entries = std::vector<Entry, ALLOC>;
    static POSITION ToPos(const Entry* e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(e)); }
    typename Entries::const_iterator Find(const KEY& key) const
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const Entry& e, const KEY& k) { return e.first < k; });
    }
    typename Entries::iterator Find(const KEY& key)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const Entry& e, const KEY& k) { return e.first < k; });
    }

    Entries m_entries;
};
