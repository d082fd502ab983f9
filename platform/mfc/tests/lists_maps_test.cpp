/*
 * Checks the linked lists, maps and arrays through their public calls. Lists are walked in both
 * directions after changes, maps are walked by position and compared with direct lookups, and
 * arrays are checked for growth and for their archived form. Positions are the common thread: a
 * null position ends a walk, marks a failed search and stands for the ends of a list when
 * inserting.
 */
#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// GetNext returns the element at p and moves p on, leaving it null after the last one, which ends
// the loop.
template <typename T> std::vector<T> Forward(const CList<T, const T&>& list)
{
    std::vector<T> out;
    for (POSITION p = list.GetHeadPosition(); p;)
        out.push_back(list.GetNext(p));
    return out;
}

// Follows the back links. A change that mends just one of the two link directions shows up as a
// difference between this and Forward.
template <typename T> std::vector<T> Backward(const CList<T, const T&>& list)
{
    std::vector<T> out;
    for (POSITION p = list.GetTailPosition(); p;)
        out.push_back(list.GetPrev(p));
    return out;
}

TEST(CListTest, AddInsertRemoveKeepBothDirectionsLinked)
{
    CList<int> list;
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(2);
    list.AddHead(1);
    POSITION four = list.AddTail(4);
    POSITION three = list.InsertBefore(four, 3);
    list.InsertAfter(four, 5);
    // A null position means the end on that side: InsertBefore puts the element at the head,
    // InsertAfter at the tail.
    list.InsertBefore(nullptr, 0);
    list.InsertAfter(nullptr, 6);
    EXPECT_EQ(Forward(list), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Backward(list), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(list.GetCount(), 7);

    // Removing a neighbour must not disturb other positions: four is still used below, after three
    // and both ends are gone.
    list.RemoveAt(three);
    EXPECT_EQ(list.RemoveHead(), 0);
    EXPECT_EQ(list.RemoveTail(), 6);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Backward(list), (std::vector<int>{5, 4, 2, 1}));
    EXPECT_EQ(list.GetHead(), 1);
    EXPECT_EQ(list.GetTail(), 5);
    list.SetAt(four, 40);
    EXPECT_EQ(list.GetAt(four), 40);

    EXPECT_EQ(list.Find(40), four);
    // The search starts behind the given position, so the element at that position is not found
    // again.
    EXPECT_EQ(list.Find(40, four), nullptr);
    EXPECT_EQ(list.Find(7), nullptr);
    EXPECT_EQ(list.GetAt(list.FindIndex(1)), 2);
    // The list holds 1, 2, 40, 5 here, so index 3 is the last. One past it and a negative index
    // both give null.
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    CList<int> other;
    other.AddTail(8);
    other.AddTail(9);
    list.AddTail(&other);
    // Adding a whole list at the head keeps its order, 8 before 9. The source keeps its elements
    // too, or this second call would add nothing.
    list.AddHead(&other);
    EXPECT_EQ(Forward(list), (std::vector<int>{8, 9, 1, 2, 40, 5, 8, 9}));

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CListTest, EmptyListAccessRaisesInvalidArgAndChangesNothing)
{
    CList<CString, const CString&> list;
    // Runs one call and expects exactly this kind of exception. Another type would leave the
    // lambda and fail the test, and no exception at all leaves raised false.
    auto expectInvalidArg = [](auto&& call) {
        bool raised = false;
        try {
            call();
        } catch (CInvalidArgException* e) {
            raised = true;
            e->Delete();
        }
        EXPECT_TRUE(raised);
    };
    expectInvalidArg([&] { list.RemoveHead(); });
    expectInvalidArg([&] { list.RemoveTail(); });
    expectInvalidArg([&] { list.GetHead(); });
    expectInvalidArg([&] { list.GetTail(); });
    expectInvalidArg([&] { list.RemoveAt(nullptr); });
    // The failed removals must not have touched the count, and the list must still work normally
    // afterwards.
    EXPECT_TRUE(list.IsEmpty());
    list.AddTail(CString("x"));
    EXPECT_EQ(list.RemoveHead(), CString("x"));
    EXPECT_TRUE(list.IsEmpty());
}

TEST(CListTest, PointerListHoldsThePointersOnly)
{
    int a = 1, b = 2;
    CPtrList list;
    list.AddTail(&a);
    list.AddTail(&b);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.RemoveHead(), &a);
    EXPECT_EQ(list.GetHead(), &b);
    EXPECT_EQ(list.GetBlockSize(), 10);
}

TEST(CMapPtrToPtrTest, LookupSetRemoveAndIterate)
{
    int keys[5];
    int values[5];
    CMapPtrToPtr map;
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    for (int i = 0; i < 5; ++i)
        map.SetAt(&keys[i], &values[i]);
    // The key is already present, so its value changes and the count stays 5.
    map[&keys[0]] = &values[4]; // replaces
    EXPECT_EQ(map.GetCount(), 5);

    void* value = &keys[0];
    EXPECT_TRUE(map.Lookup(&keys[0], value));
    EXPECT_EQ(value, &values[4]);
    int absent;
    // Preset to a known pointer to show that a failed lookup leaves the output untouched.
    value = &absent;
    EXPECT_FALSE(map.Lookup(&absent, value));
    EXPECT_EQ(value, &absent);

    EXPECT_TRUE(map.RemoveKey(&keys[2]));
    EXPECT_FALSE(map.RemoveKey(&keys[2]));

    std::set<void*> seen;
    // GetNextAssoc fills key and value and moves p on. No order is expected: each pair is checked
    // by a lookup, and the set refuses a key delivered twice.
    for (POSITION p = map.GetStartPosition(); p;) {
        void* k;
        void* v;
        map.GetNextAssoc(p, k, v);
        void* looked;
        ASSERT_TRUE(map.Lookup(k, looked));
        EXPECT_EQ(looked, v);
        EXPECT_TRUE(seen.insert(k).second);
    }
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen.count(&keys[2]), 0u);
}

TEST(CDWordArrayTest, ArraysOfValuesAndPointers)
{
    CDWordArray dwords;
    dwords.Add(0xFFFFFFFFu);
    dwords.Add(7);
    EXPECT_EQ(dwords.GetSize(), 2);
    EXPECT_EQ(dwords[0], 0xFFFFFFFFu);
    CPtrArray ptrs;
    int x;
    // Setting index 2 of an empty array grows it to 3 elements, and the skipped ones are null.
    ptrs.SetAtGrow(2, &x);
    EXPECT_EQ(ptrs.GetSize(), 3);
    EXPECT_EQ(ptrs[0], nullptr);
    EXPECT_EQ(ptrs[2], &x);
}

} // namespace

namespace {

TEST(CMapTest, TypedLookupSetRemoveIterateAndMove)
{
    CMap<unsigned short, unsigned short, unsigned short, unsigned short> m;
    m.SetAt(3, 30);
    m[1] = 10;
    // The largest key value is an ordinary key and not a marker for a free slot.
    m[0xFFFF] = 7;
    unsigned short v = 0;
    EXPECT_TRUE(m.Lookup(3, v));
    EXPECT_EQ(v, 30);
    EXPECT_FALSE(m.Lookup(2, v));
    EXPECT_EQ(v, 30);
    EXPECT_EQ(m.GetCount(), 3);
    int seen = 0;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        unsigned short k, val;
        m.GetNextAssoc(pos, k, val);
        seen += val;
    }
    // The walk adds up the values, 30 + 10 + 7, so a pair left out or visited twice would change
    // the sum.
    EXPECT_EQ(seen, 47);
    EXPECT_TRUE(m.RemoveKey(1));
    EXPECT_FALSE(m.RemoveKey(1));
    auto copy = m;
    auto moved = std::move(copy);
    EXPECT_EQ(moved.GetCount(), 2);
    // The moved-from map has to be empty, not merely valid, so that it can be used again.
    EXPECT_TRUE(copy.IsEmpty());
    // std::vector moves its elements when it grows if their move cannot throw; otherwise it copies
    // them where a copy exists. These checks keep such growth cheap.
    static_assert(std::is_nothrow_move_constructible_v<decltype(m)>);
    static_assert(std::is_nothrow_move_constructible_v<CArray<int, int>>);
    CMap<double, double, int, int> byTime;
    byTime[1.5] = 2;
    EXPECT_TRUE(byTime.Lookup(1.5, seen));
    m.RemoveAll();
    EXPECT_EQ(m.GetStartPosition(), nullptr);
}

TEST(CArrayTest, BytesSerializeWithCountAndRefuseHugeCounts)
{
    // Five shorts take 10 bytes without padding, so two elements make 20 bytes after the 2-byte
    // count.
    struct Delta {
        short d[5];
    };
    CArray<Delta, Delta&> a;
    Delta d1{{1, -2, 3, 4, 5}}, d2{{6, 7, 8, 9, 10}};
    a.Add(d1);
    a.Add(d2);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        a.Serialize(ar);
        ar.Close();
    }
    ASSERT_EQ(file.GetLength(), 2u + 20u);
    file.SeekToBegin();
    CArray<Delta, Delta&> b;
    {
        CArchive ar(&file, CArchive::load);
        b.Serialize(ar);
    }
    ASSERT_EQ(b.GetSize(), 2);
    EXPECT_EQ(b[0].d[1], -2);
    EXPECT_EQ(b[1].d[4], 10);

    // 0xFFFF then 0x7FFFFFFF elements in a 100-byte input.
    std::vector<BYTE> huge(100, 0);
    huge[0] = huge[1] = 0xFF;
    huge[2] = huge[3] = huge[4] = 0xFF;
    // At 10 bytes each the promised elements come to about 21 GB, more than a 32-bit size can
    // express. The load must end in endOfFile, not in a wrapped size or a failed allocation.
    huge[5] = 0x7F;
    CMemFile in(huge.data(), static_cast<UINT>(huge.size()));
    CArchive ar(&in, CArchive::load);
    try {
        b.Serialize(ar);
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
    // The array keeps the two elements from the earlier load.
    EXPECT_EQ(b.GetSize(), 2);
}

} // namespace
