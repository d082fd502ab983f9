// FootPrintInfo: where a ping's footprints came from, as lists of
// (value, mark) pairs filed under four ordered keys, and a walk over them.
#pragma once

#include "datafiles/RecordArena.h"
#include "platform/mfc/Afx.h"

#include <span>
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

// One pair filed under its four keys, or (bEmpty) the mark of a key
// quadruple that holds an empty list. Items are kept in key order (levels
// 1 to 3 signed, level 4 unsigned), the pairs of one list together in
// their list order, so that a whole container is a single array.
struct Item {
    signed char Key1;
    bool bEmpty;
    WORD Value;
    LONG Key2;
    LONG Key3;
    DWORD Key4;
    BYTE Mark;
};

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

    void Clear() { m_Items.RemoveAll(); }
    BOOL IsEmpty() const { return m_Items.empty(); }
    void Add(const Entry& entry, BYTE mark);
    // Files a copy of list under the keys unless key4 already holds a list.
    void Insert(signed char key1, LONG key2, LONG key3, DWORD key4, const PairList& list);

    // Writes version 1 in key order; reading clears first. Any other version:
    // "File %s: (PipeMarker::SourceInfo)", cause 7.
    void Serialize(CArchive& ar) override;
    // Reads as Serialize does, the items placed in the arena's blocks.
    void Read(CArchive& ar, CRecordArena& arena);

    std::span<const Item> GetItems() const { return m_Items; }

private:
    // Where a list under these keys starts (or would go), and whether one is there.
    size_t FindList(signed char key1, LONG key2, LONG key3, DWORD key4, bool& bFound) const;
    void Load(CArchive& ar);
    // The usual forms, no list or a single one, decoded where they stand in
    // the loading archive's buffer, the items in the arena's storage when
    // one is given; false, with nothing read, for any other case.
    bool LoadUsualInPlace(CArchive& ar, CRecordArena* pArena);

    CRecordArray<Item> m_Items;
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
    const Container* m_pContainer;
    size_t m_nItem = 0;
};

} // namespace FootPrintInfo
