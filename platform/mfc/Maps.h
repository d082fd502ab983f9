// CMapPtrToPtr: a map from untyped pointer keys to untyped pointer values.
// Iteration runs over GetStartPosition and GetNextAssoc in an order of the
// map's own (by key address here); removing an entry during an iteration
// invalidates the iteration.
#pragma once

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Lists.h"
#include "platform/mfc/Object.h"

#include <map>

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

// CMap: a typed map. Keys are ordered by operator< here (the framework hashed
// them); callers rely on no order. Copies copy every entry; moves cannot throw.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
public:
    explicit CMap(INT_PTR nBlockSize = 10) { (void)nBlockSize; }
    CMap(const CMap& other) : CObject(), m_map(other.m_map) {}
    CMap(CMap&& other) noexcept : CObject(), m_map(std::move(other.m_map)) {}
    CMap& operator=(const CMap& other)
    {
        if (this != &other)
            m_map = other.m_map;
        return *this;
    }
    CMap& operator=(CMap&& other) noexcept
    {
        m_map.swap(other.m_map);
        other.m_map.clear();
        return *this;
    }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_map.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_map.empty(); }

    // TRUE and the value when the key is present; rValue is untouched otherwise.
    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        auto it = m_map.find(key);
        if (it == m_map.end())
            return FALSE;
        rValue = it->second;
        return TRUE;
    }
    // The value for key, a new default entry when there was none.
    VALUE& operator[](ARG_KEY key) { return m_map[key]; }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { m_map[key] = newValue; }
    BOOL RemoveKey(ARG_KEY key) { return m_map.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_map.clear(); }

    // Null for an empty map.
    POSITION GetStartPosition() const { return m_map.empty() ? nullptr : ToPos(&*m_map.begin()); }
    // Gives the entry at rNextPosition and moves it on (null after the last).
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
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
    using Entry = typename std::map<KEY, VALUE>::value_type;
    static POSITION ToPos(const Entry* e) { return reinterpret_cast<POSITION>(const_cast<Entry*>(e)); }

    std::map<KEY, VALUE> m_map;
};
