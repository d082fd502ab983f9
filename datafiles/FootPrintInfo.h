// FootPrintInfo: where a ping's footprints came from, as lists of
// (value, mark) pairs filed under four ordered keys, and a walk over them.
#pragma once

#include "platform/mfc/Afx.h"

#include <map>
#include <vector>

namespace FootPrintInfo {

struct Entry {
    signed char Key1 = 0;
    LONG Key2 = 0;
    LONG Key3 = 0;
    DWORD Key4 = 0;
    WORD Value = 0;
};

struct Pair {
    WORD Value;
    BYTE Mark;
};

using PairList = std::vector<Pair>;
using Level4 = std::map<DWORD, PairList>; // unsigned order
using Level3 = std::map<LONG, Level4>;
using Level2 = std::map<LONG, Level3>;
using Level1 = std::map<signed char, Level2>;

class Container : public CObject {
    DECLARE_SERIAL(Container)
public:
    static constexpr BYTE Version = 1;
    static constexpr UINT SmallestLevelEntry = 8; // key and count
    static constexpr UINT SmallestPair = 3;

    Container() = default;
    // Copying is the assignment below (a deep copy); moving cannot throw.
    Container(const Container& other);
    Container(Container&& other) noexcept;
    Container& operator=(const Container& other);
    Container& operator=(Container&& other) noexcept;
    ~Container() override = default;

    void Clear() { m_Map.clear(); }
    BOOL IsEmpty() const { return m_Map.empty(); }
    void Add(const Entry& entry, BYTE mark);
    // Files a copy of list under the keys unless key4 already holds a list.
    void Insert(signed char key1, LONG key2, LONG key3, DWORD key4, const PairList& list);

    // Writes version 1 in key order; reading clears first. Any other version:
    // "File %s: (PipeMarker::SourceInfo)", cause 7.
    void Serialize(CArchive& ar) override;

    const Level1& GetMap() const { return m_Map; }

private:
    Level1 m_Map;
};

class ContainerIterator {
public:
    explicit ContainerIterator(const Container& container);
    virtual ~ContainerIterator() = default;

    bool First();
    bool IsValid() const;
    bool Advance();
    // False at the end; else the current pair's keys, value and mark, then a step.
    bool Next(Entry& entry, BYTE& mark);

private:
    // Takes the first entry of every level below the one reached.
    bool Descend(int fromLevel);

    bool m_bAtEnd = true;
    const Container* m_pContainer;
    size_t m_nPair = 0;
    Level4::const_iterator m_it4;
    Level3::const_iterator m_it3;
    Level2::const_iterator m_it2;
    Level1::const_iterator m_it1;
};

} // namespace FootPrintInfo
