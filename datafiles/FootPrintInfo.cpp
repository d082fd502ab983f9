/*
 * Keeps lists of value and mark pairs under four-level keys in one flat array sorted by key, where
 * neighbouring items with equal keys form a list. The nested levels exist only in the archive:
 * storing derives them from runs of equal keys, and loading flattens them again. LoadUsualInPlace
 * takes the simple shapes straight from the archive's buffer, and Load reads the rest. The binary
 * search and the stored layout both depend on the order, so changes to the array must keep it
 * sorted.
 */
#include "datafiles/FootPrintInfo.h"

#include "datafiles/RDKArchive.h"

#include <algorithm>

namespace FootPrintInfo {

IMPLEMENT_SERIAL(Container, CObject, 1)

Container::Container(const Container& other) : CObject()
{
    *this = other;
}

Container::Container(Container&& other) noexcept : CObject(), m_Items(std::move(other.m_Items)) {}

Container& Container::operator=(const Container& other)
{
    if (this != &other)
        m_Items = other.m_Items;
    return *this;
}

Container& Container::operator=(Container&& other) noexcept
{
    if (this != &other)
        m_Items = std::move(other.m_Items);
    return *this;
}

namespace {

// Key order: levels 1 to 3 signed, level 4 unsigned.
int CompareKeys(const Item& item, signed char key1, LONG key2, LONG key3, DWORD key4)
{
    // The sign tells where the item stands relative to the given keys: negative when it comes
    // before them. Key 4 being unsigned, 0xFFFFFFFF sorts last there, whereas the same bits would
    // sort before 0 at level 2 or 3.
    if (item.Key1 != key1)
        return item.Key1 < key1 ? -1 : 1;
    if (item.Key2 != key2)
        return item.Key2 < key2 ? -1 : 1;
    if (item.Key3 != key3)
        return item.Key3 < key3 ? -1 : 1;
    if (item.Key4 != key4)
        return item.Key4 < key4 ? -1 : 1;
    return 0;
}

bool SameKeys(const Item& a, const Item& b, int nLevels)
{
    return a.Key1 == b.Key1 && (nLevels < 2 || a.Key2 == b.Key2) && (nLevels < 3 || a.Key3 == b.Key3) &&
           (nLevels < 4 || a.Key4 == b.Key4);
}

// The end of the run of items from first that share the first nLevels keys.
size_t RunEnd(std::span<const Item> items, size_t first, size_t end, int nLevels)
{
    // Expects first < end. The result is at least first + 1, so loops that step from run to run
    // always move forward.
    size_t i = first + 1;
    while (i < end && SameKeys(items[first], items[i], nLevels))
        ++i;
    return i;
}

// For items whose first keys are 1, 1 and 2, the count at level 1 is 2. An empty range gives 0.
DWORD CountRuns(std::span<const Item> items, size_t first, size_t end, int nLevels)
{
    DWORD n = 0;
    for (size_t i = first; i < end; i = RunEnd(items, i, end, nLevels))
        ++n;
    return n;
}

} // namespace

// Returns the index of the list's first item or, when bFound is false, the index at which it has
// to be inserted to keep the order.
size_t Container::FindList(signed char key1, LONG key2, LONG key3, DWORD key4, bool& bFound) const
{
    bFound = false;
    // Keys beyond the last item need no search, which makes building a container in key order
    // cheap.
    if (m_Items.empty() || CompareKeys(m_Items[m_Items.GetUpperBound()], key1, key2, key3, key4) < 0)
        return m_Items.size();
    // Finds the first item not below the keys. With items that differ only in key 4, holding 2, 5,
    // 5 and 9, a search for 5 gives index 1 and found, and one for 7 gives index 3 and not found.
    size_t lo = 0, hi = m_Items.size();
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (CompareKeys(m_Items[mid], key1, key2, key3, key4) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    bFound = lo < m_Items.size() && CompareKeys(m_Items[lo], key1, key2, key3, key4) == 0;
    return lo;
}

void Container::Add(const Entry& entry, BYTE mark)
{
    Item item{entry.Key1, false, entry.Value, entry.Key2, entry.Key3, entry.Key4, mark};
    bool bFound;
    size_t at = FindList(entry.Key1, entry.Key2, entry.Key3, entry.Key4, bFound);
    if (!bFound) {
        m_Items.InsertAt(static_cast<INT_PTR>(at), item);
        return;
    }
    // The item that stands for an empty list is overwritten, so a list never holds both it and
    // real pairs.
    if (m_Items[at].bEmpty) {
        m_Items[at] = item;
        return;
    }
    // Going in after the last item with these keys keeps the pairs of a list in the order they
    // were added.
    size_t end = RunEnd(m_Items, at, m_Items.size(), 4);
    m_Items.InsertAt(static_cast<INT_PTR>(end), item);
}

void Container::Insert(signed char key1, LONG key2, LONG key3, DWORD key4, const PairList& list)
{
    bool bFound;
    size_t at = FindList(key1, key2, key3, key4, bFound);
    // A list already present under these keys wins, even an empty one; the new list is ignored.
    if (bFound)
        return;
    std::vector<Item> run;
    // An empty list still takes one item, since otherwise its keys would vanish from the array and
    // from the archive.
    if (list.empty())
        run.push_back(Item{key1, true, 0, key2, key3, key4, 0});
    for (const Pair& p : list)
        run.push_back(Item{key1, false, p.Value, key2, key3, key4, p.Mark});
    m_Items.InsertAt(static_cast<INT_PTR>(at), run.data(), run.size());
}

namespace {

LONG ReadLevelCount(CArchive& ar, UINT nSmallest)
{
    LONG n;
    ar >> n;
    // Zero and negative counts come back unchecked and simply keep the callers' loops from
    // running; cast to unsigned, a negative one would look enormous.
    if (n > 0)
        RDKArchive::CheckCount(ar, static_cast<ULONGLONG>(n), nSmallest);
    return n;
}

} // namespace

void Container::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const size_t nItems = m_Items.size();
        // Each level is written as a count followed by its entries, each a key and the count of
        // the level below. One list of two pairs takes 5 bytes of head, 3 * 8 for the upper
        // levels, 8 for key 4 and the pair count, and 2 * 3 for the pairs: 43 in all.
        ar << Version << CountRuns(m_Items, 0, nItems, 1);
        for (size_t i1 = 0; i1 < nItems;) {
            size_t e1 = RunEnd(m_Items, i1, nItems, 1);
            // Key 1 is widened to four bytes here and cut back to its low byte on loading: -1 is
            // stored as 0xFFFFFFFF and returns as 0xFF, which is -1 again.
            ar << static_cast<LONG>(m_Items[i1].Key1) << CountRuns(m_Items, i1, e1, 2);
            for (size_t i2 = i1; i2 < e1;) {
                size_t e2 = RunEnd(m_Items, i2, e1, 2);
                ar << m_Items[i2].Key2 << CountRuns(m_Items, i2, e2, 3);
                for (size_t i3 = i2; i3 < e2;) {
                    size_t e3 = RunEnd(m_Items, i3, e2, 3);
                    ar << m_Items[i3].Key3 << CountRuns(m_Items, i3, e3, 4);
                    for (size_t i4 = i3; i4 < e3;) {
                        size_t e4 = RunEnd(m_Items, i4, e3, 4);
                        const bool bEmpty = m_Items[i4].bEmpty;
                        // An empty list occupies one item, so e4 - i4 would be 1; it must be
                        // written as 0 with no pair after it.
                        ar << m_Items[i4].Key4 << static_cast<DWORD>(bEmpty ? 0 : e4 - i4);
                        if (!bEmpty)
                            for (size_t p = i4; p < e4; ++p)
                                ar << m_Items[p].Value << m_Items[p].Mark;
                        i4 = e4;
                    }
                    i3 = e3;
                }
                i2 = e2;
            }
            i1 = e1;
        }
        return;
    }
    // A false result has taken nothing from the archive, so Load starts again at the version byte.
    if (!LoadUsualInPlace(ar, nullptr))
        Load(ar);
}

// Handles a record with no lists or with exactly one, provided all of it is buffered. Until the
// last check has passed, bytes are only looked at and the container is left alone, so the caller
// can fall back to Load after any false result.
bool Container::LoadUsualInPlace(CArchive& ar, CRecordArena* pArena)
{
    using RDKArchive::LoadLE;
    constexpr UINT kHead = 1 + 4;                     // version, lists at level 1
    constexpr UINT kChain = kHead + 3 * (4 + 4) + 4 + 4; // one key and count a level, key 4, pairs
    const BYTE* p = ar.GetBuffered(kHead);
    if (!p || p[0] != Version)
        return false;
    ++p;
    const auto n1 = static_cast<LONG>(LoadLE<DWORD>(p));
    if (n1 <= 0) {
        Clear();
        ar.TakeBuffered(kHead);
        return true;
    }
    if (n1 != 1 || !(p = ar.GetBuffered(kChain)))
        return false;
    // The second GetBuffered call points at the version byte again, so the head has to be skipped
    // once more.
    p += kHead;
    LONG keys[3];
    for (LONG& key : keys) {
        key = static_cast<LONG>(LoadLE<DWORD>(p));
        if (LoadLE<DWORD>(p) != 1)
            return false;
    }
    const DWORD key4 = LoadLE<DWORD>(p);
    const auto nPairs = static_cast<LONG>(LoadLE<DWORD>(p));
    // An empty list needs one item as well, to carry its keys.
    const size_t nItems = nPairs > 0 ? static_cast<size_t>(nPairs) : 1;
    // Also keeps the size computed below far from overflowing a UINT: at most 37 + 65536 * 3 =
    // 196645 bytes.
    constexpr LONG kMostInPlace = 1 << 16;
    if (nPairs > kMostInPlace || !(p = ar.GetBuffered(kChain + static_cast<UINT>(nPairs > 0 ? nPairs : 0) * 3)))
        return false;
    p += kChain;
    const auto key1 = static_cast<signed char>(keys[0] & 0xFF);
    // Everything is checked: the container is replaced here.
    if (pArena) {
        m_Items.SetSizeIn(*pArena, nItems);
    } else {
        m_Items.RemoveAll();
        m_Items.SetSize(static_cast<INT_PTR>(nItems));
    }
    Item* out = m_Items.GetData();
    if (nPairs <= 0) {
        out[0] = Item{key1, true, 0, keys[1], keys[2], key4, 0};
    } else {
        for (size_t i = 0; i < nItems; ++i) {
            const WORD value = LoadLE<WORD>(p);
            out[i] = Item{key1, false, value, keys[1], keys[2], key4, LoadLE<BYTE>(p)};
        }
    }
    // Takes the same size that was requested above, which leaves the archive just behind the last
    // pair.
    ar.TakeBuffered(kChain + static_cast<UINT>(nPairs > 0 ? nPairs : 0) * 3);
    return true;
}

void Container::Read(CArchive& ar, CRecordArena& arena)
{
    if (LoadUsualInPlace(ar, &arena))
        return;
    // Read into storage kept for the purpose, then placed in the arena
    // whole, so that a container of any size takes one piece of it.
    thread_local CRecordArray<Item> scratch;
    // Load now fills the scratch storage, while scratch holds what the container had before.
    m_Items.Swap(scratch);
    Load(ar);
    CRecordArray<Item> placed;
    placed.SetSizeIn(arena, m_Items.size());
    std::copy(m_Items.begin(), m_Items.end(), placed.begin());
    // After this swap the container owns the arena copy and placed the working storage, which the
    // last swap hands back to scratch for the next call.
    m_Items.Swap(placed);
    placed.RemoveAll();
    scratch.Swap(placed);
}

void Container::Load(CArchive& ar)
{
    // Has to come first: lists are merged into what the container holds, and leftovers would win
    // over lists read under the same keys.
    Clear();
    BYTE nVersion;
    ar >> nVersion;
    if (nVersion != Version)
        RDKArchive::ThrowBadVersion(ar, "(PipeMarker::SourceInfo)");
    LONG n1 = ReadLevelCount(ar, SmallestLevelEntry);
    for (LONG i1 = 0; i1 < n1; ++i1) {
        LONG k1;
        ar >> k1;
        const auto key1 = static_cast<signed char>(k1 & 0xFF);
        LONG n2 = ReadLevelCount(ar, SmallestLevelEntry);
        for (LONG i2 = 0; i2 < n2; ++i2) {
            LONG k2;
            ar >> k2;
            LONG n3 = ReadLevelCount(ar, SmallestLevelEntry);
            for (LONG i3 = 0; i3 < n3; ++i3) {
                LONG k3;
                ar >> k3;
                LONG n4 = ReadLevelCount(ar, SmallestLevelEntry);
                for (LONG i4 = 0; i4 < n4; ++i4) {
                    DWORD k4;
                    ar >> k4;
                    LONG nPairs = ReadLevelCount(ar, SmallestPair);
                    bool bFound;
                    const size_t at = FindList(key1, k2, k3, k4, bFound);
                    // True when the new keys lie beyond every item so far. Keys that come out of
                    // order or twice take the path through Insert below.
                    if (at == m_Items.size() && !bFound) {
                        // Lists in key order, as written: appended where they stand.
                        if (nPairs <= 0)
                            m_Items.Add(Item{key1, true, 0, k2, k3, k4, 0});
                        else if (m_Items.empty())
                            m_Items.Reserve(static_cast<size_t>(nPairs));
                        for (LONG p = 0; p < nPairs; ++p) {
                            Item item{key1, false, 0, k2, k3, k4, 0};
                            ar >> item.Value >> item.Mark;
                            m_Items.Add(item);
                        }
                        continue;
                    }
                    // The pairs are read even if Insert then ignores them as a duplicate, because
                    // the next list begins right after them in the archive.
                    PairList list;
                    if (nPairs > 0)
                        list.reserve(static_cast<size_t>(nPairs));
                    for (LONG p = 0; p < nPairs; ++p) {
                        Pair pair;
                        ar >> pair.Value >> pair.Mark;
                        list.push_back(pair);
                    }
                    Insert(key1, k2, k3, k4, list);
                }
            }
        }
    }
}

// Keeps a pointer and an index only, so the container must outlive the iterator, and items
// inserted during a walk shift what the index refers to.
ContainerIterator::ContainerIterator(const Container& container) : m_pContainer(&container)
{
    First();
}

bool ContainerIterator::First()
{
    m_nItem = 0;
    return IsValid();
}

// The walk ends at the end of the items or at the first empty list.
bool ContainerIterator::IsValid() const
{
    const std::span<const Item> items = m_pContainer->GetItems();
    return m_nItem < items.size() && !items[m_nItem].bEmpty;
}

// Returns whether an item stands at the new position, so stepping off the last one gives false.
bool ContainerIterator::Advance()
{
    if (!IsValid())
        return false;
    ++m_nItem;
    return IsValid();
}

// Hands out the current item and then steps on. True means entry and mark were filled, not that
// more items follow; on false both are left as they were.
bool ContainerIterator::Next(Entry& entry, BYTE& mark)
{
    if (!IsValid())
        return false;
    const Item& item = m_pContainer->GetItems()[m_nItem];
    entry.Key1 = item.Key1;
    entry.Key2 = item.Key2;
    entry.Key3 = item.Key3;
    entry.Key4 = item.Key4;
    entry.Value = item.Value;
    mark = item.Mark;
    Advance();
    return true;
}

} // namespace FootPrintInfo
