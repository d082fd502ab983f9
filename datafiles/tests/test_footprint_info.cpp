/*
 * Exercises a container that files pairs of a value and a mark under four nested keys. Entries go
 * in through Add, Insert or Serialize and come out through Walk, which flattens the iterator's
 * sequence into tuples that compare in one step. Hand-written byte arrays and golden files fix the
 * stored layout and the handling of repeated keys, empty lists, bad versions and absurd counts.
 * One test reads the same records by several routes, a transducer's pings among them, and expects
 * the same content from each.
 */
#include "datafiles/FootPrintInfo.h"
#include "datafiles/Transducer.h"
#include "datafiles/tests/record_fixture.h"

#include <tuple>

namespace {

using namespace rdktest;
using FootPrintInfo::Container;
using FootPrintInfo::ContainerIterator;
using FootPrintInfo::Entry;

using Walked = std::vector<std::tuple<int, LONG, LONG, DWORD, WORD, BYTE>>;

// The walk ends at the first Next that returns false, so the result holds just what the iterator
// reaches, in its order. Entries behind an empty first list are missing from it.
Walked Walk(const Container& c)
{
    Walked out;
    ContainerIterator it(c);
    Entry e;
    BYTE mark;
    while (it.Next(e, mark))
        out.emplace_back(e.Key1, e.Key2, e.Key3, e.Key4, e.Value, mark);
    return out;
}

// The first key is a signed char, so tests can use -128 to 127 here; larger stored keys have to be
// written as raw bytes.
Entry MakeEntry(signed char k1, LONG k2, LONG k3, DWORD k4, WORD v)
{
    Entry e;
    e.Key1 = k1;
    e.Key2 = k2;
    e.Key3 = k3;
    e.Key4 = k4;
    e.Value = v;
    return e;
}

TEST(FootPrintInfo, EmptyAndOnePairGolden)
{
    Container c;
    EXPECT_EQ(Store(c), Golden("sourceinfo_empty.bin"));
    c.Add(MakeEntry(-1, 7, -2, 4000000000u, 513), 9);
    EXPECT_EQ(Store(c), Golden("sourceinfo_one.bin"));

    Container back;
    ExpectAllTaken(back, Golden("sourceinfo_one.bin"));
    EXPECT_EQ(Walk(back), (Walked{{-1, 7, -2, 4000000000u, 513, 9}}));
    // Loading an empty record over a filled container must leave nothing of the old content.
    ExpectAllTaken(back, Golden("sourceinfo_empty.bin"));
    EXPECT_TRUE(back.IsEmpty());
}

TEST(FootPrintInfo, TwoEntriesOnEveryLevelRoundTrip)
{
    Container c;
    ExpectAllTaken(c, Golden("sourceinfo_two.bin"));
    Walked w = Walk(c);
    // Two keys on each of four levels and two pairs in each list make 2 to the power of 5, or 32
    // pairs.
    ASSERT_EQ(w.size(), 32u);
    // Key order: levels 1 to 3 signed, level 4 unsigned; pairs in list order.
    EXPECT_EQ(w.front(), std::make_tuple(-1, -5, -7, 1u, WORD(1), BYTE(2)));
    EXPECT_EQ(w[2], std::make_tuple(-1, -5, -7, 4000000000u, WORD(5), BYTE(6)));
    EXPECT_EQ(w.back(), std::make_tuple(2, 1, 1, 1u, WORD(63), BYTE(64)));
    // The golden file numbers its values 1, 3, 5 and so on in walk order, so one misplaced pair
    // breaks the sequence.
    for (size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(std::get<4>(w[i]), 2 * i + 1);
    EXPECT_EQ(Store(c), Golden("sourceinfo_two.bin"));
}

TEST(FootPrintInfo, KeyOrdersAndListOrder)
{
    Container c;
    // Entries are added out of key order on purpose. As a signed number 4000000000 would be
    // negative and come before 1; it has to come after. The two pairs under key 1 keep the order
    // in which they were added, 5 then 6.
    c.Add(MakeEntry(0, 0, 0, 4000000000u, 3), 0);
    c.Add(MakeEntry(0, 0, 0, 1, 5), 1);
    c.Add(MakeEntry(0, 0, 0, 1, 6), 2);
    c.Add(MakeEntry(-1, 0, 0, 0, 1), 0);
    c.Add(MakeEntry(0, -1, 0, 0, 2), 0);
    EXPECT_EQ(Walk(c), (Walked{{-1, 0, 0, 0, 1, 0},
                               {0, -1, 0, 0, 2, 0},
                               {0, 0, 0, 1, 5, 1},
                               {0, 0, 0, 1, 6, 2},
                               {0, 0, 0, 4000000000u, 3, 0}}));
}

// The stored form is a version byte, then for levels 1 to 3 a 32-bit count with its keys, then the
// level-4 count. Each level-4 entry is a key, a pair count and three bytes per pair, the low and
// high byte of the value and the mark.
TEST(FootPrintInfo, RepeatedLevel4KeyKeepsTheFirstList)
{
    // One path, two level-4 entries with key 3: pairs (1, 1) then (2, 2).
    Bytes b = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
               3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1,
               3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2};
    Container c;
    // The second list is dropped but its bytes must still be consumed, or whatever follows in an
    // archive would be read from the wrong place.
    ExpectAllTaken(c, b);
    EXPECT_EQ(Walk(c), (Walked{{0, 0, 0, 3, 1, 1}}));
}

TEST(FootPrintInfo, EmptyFirstListEndsTheWalk)
{
    Container c;
    // Insert can leave a key with no pairs, which Add cannot. The iterator starts on that first
    // list and is invalid at once, so the pair under key 1 is not reached.
    c.Insert(0, 0, 0, 0, {});
    c.Add(MakeEntry(1, 0, 0, 0, 7), 1);
    EXPECT_TRUE(Walk(c).empty());
    ContainerIterator it(c);
    EXPECT_FALSE(it.IsValid());
}

TEST(FootPrintInfo, EmptyListKeptThroughRoundTripAndFilledByAdd)
{
    // One path, level-4 key 1 with no pairs, then key 2 with the pair (7, 3).
    Bytes b = {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,
               1, 0, 0, 0, 0, 0, 0, 0,
               2, 0, 0, 0, 1, 0, 0, 0, 7, 0, 3};
    Container c;
    ExpectAllTaken(c, b);
    EXPECT_EQ(Store(c), b);
    EXPECT_TRUE(Walk(c).empty());
    // Add fills the empty list already there under key 1. With the first list no longer empty, the
    // walk also reaches key 2.
    c.Add(MakeEntry(0, 0, 0, 1, 9), 4);
    c.Add(MakeEntry(0, 0, 0, 1, 8), 5);
    EXPECT_EQ(Walk(c), (Walked{{0, 0, 0, 1, 9, 4}, {0, 0, 0, 1, 8, 5}, {0, 0, 0, 2, 7, 3}}));
    // Stored level-1 keys 1 and 257 name one key: their lists merge in key order.
    Bytes merged = {1, 2, 0, 0, 0,
                    1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                    5, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1,
                    1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0,
                    2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 2};
    Container m;
    // The first key, 257, keeps only its low byte and becomes 1. Its level-4 key 5 is read first,
    // yet the walk gives key 2 before it.
    ExpectAllTaken(m, merged);
    EXPECT_EQ(Walk(m), (Walked{{1, 0, 0, 2, 2, 2}, {1, 0, 0, 5, 1, 1}}));
}

TEST(FootPrintInfo, AssignmentCopiesDeeplyAndSelfAssignmentKeeps)
{
    Container a;
    a.Add(MakeEntry(1, 2, 3, 4, 5), 6);
    Container b;
    b.Add(MakeEntry(9, 9, 9, 9, 9), 9);
    b = a;
    // Changing the source after the assignment shows that the two share no list that a later Add
    // could alter.
    a.Add(MakeEntry(1, 2, 3, 4, 7), 8);
    EXPECT_EQ(Walk(b), (Walked{{1, 2, 3, 4, 5, 6}}));
    Container& same = b;
    // An assignment that cleared its target before copying would lose the entry here.
    b = same;
    EXPECT_EQ(Walk(b), (Walked{{1, 2, 3, 4, 5, 6}}));
}

TEST(FootPrintInfo, VersionAndDamageRefused)
{
    ExpectVersionsRefused<Container>(Golden("sourceinfo_one.bin"), 1, "(PipeMarker::SourceInfo)");
    ExpectEveryCutRefused<Container>(Golden("sourceinfo_one.bin"));
    ExpectEveryCutRefused<Container>(Golden("sourceinfo_two.bin"));
    // A bad version clears what the container held.
    Container c;
    c.Add(MakeEntry(1, 2, 3, 4, 5), 6);
    // The bytes are version 2 and a count of 0; the version alone causes the refusal.
    EXPECT_EQ(Load(c, Bytes{2, 0, 0, 0, 0}), CArchiveException::badSchema);
    EXPECT_TRUE(c.IsEmpty());
}

TEST(FootPrintInfo, HugeCountsRefusedBeforeAllocation)
{
    // As a signed number 0x7FFFFFFF is the largest count and 0xFFFFFFFF is -1, so the two may end
    // differently.
    for (DWORD count : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        for (int level = 0; level < 5; ++level) {
            Bytes b(100, 0);
            b[0] = 1;
            // The count of the chosen level, earlier levels one entry each.
            for (int l = 0; l < level; ++l)
                b[1 + 8 * l] = 1;
            // Each level takes four bytes of count and four of key, so the counts stand at 1, 9,
            // 17 and 25, and the pair count at 33.
            size_t at = 1 + 8 * static_cast<size_t>(level);
            for (int i = 0; i < 4; ++i)
                b[at + i] = static_cast<BYTE>(count >> (8 * i));
            Container c;
            int cause = Load(c, b);
            if (count == 0xFFFFFFFFu)
                EXPECT_TRUE(cause == 0 || cause == CArchiveException::endOfFile) << level; // -1: none
            else
                EXPECT_EQ(cause, CArchiveException::endOfFile) << level;
        }
    }
}

// Read where they stand in the buffer (the usual forms, no list or one),
// field by field across the refills of a small buffer, or into a ping's
// shared blocks: the same items.
TEST(FootPrintInfo, EveryWayOfReadingGivesTheSameItems)
{
    Container twoLists;
    twoLists.Add(MakeEntry(1, 2, 3, 4, 5), 6);
    twoLists.Add(MakeEntry(1, 2, 3, 5, 7), 8);
    Container manyPairs;
    // Marks wrap at 256, for example 37 * 7 = 259 is stored as 3, so they do not simply repeat the
    // low byte of the value.
    for (WORD v = 0; v < 300; ++v)
        manyPairs.Add(MakeEntry(-128, -70000, 70000, 0xFFFFFFFFu, v), static_cast<BYTE>(v * 7));
    Container emptyList;
    emptyList.Insert(-1, 0, 0, 0, {});
    Container onePair;
    onePair.Add(MakeEntry(127, 1, -1, 1u, 65535), 255);
    const std::pair<const char*, Bytes> cases[] = {
        {"empty", Golden("sourceinfo_empty.bin")}, {"one pair", Store(onePair)},
        {"one empty list", Store(emptyList)},      {"300 pairs", Store(manyPairs)},
        {"two lists", Store(twoLists)},            {"two on every level", Golden("sourceinfo_two.bin")}};
    for (const auto& [legend, bytes] : cases) {
        Container inPlace;
        ExpectAllTaken(inPlace, bytes);
        EXPECT_EQ(Store(inPlace), bytes) << legend;
        // A record with one pair takes 1 + 4 * 8 + 4 + 3 = 40 bytes, more than either buffer size
        // asked for. The odd size 13 moves the refills to other places within the fields than 8
        // does.
        for (UINT bufSize : {8u, 13u}) {
            Container apart;
            LoadFromFile(apart, bytes, bufSize);
            EXPECT_EQ(Walk(apart), Walk(inPlace)) << legend << ", buffer " << bufSize;
            EXPECT_EQ(Store(apart), bytes) << legend << ", buffer " << bufSize;
        }
        CPing ping;
        ping.m_SourceInfo = inPlace;
        Container fromPing;
        {
            CTransducer t;
            t.m_Pings.Add(ping);
            // The same ping goes in twice, so the second source info is read behind the first and
            // a wrong length in one would upset the other.
            t.m_Pings.Add(ping);
            CTransducer read;
            ASSERT_EQ(Load(read, Store(t)), 0) << legend;
            ASSERT_EQ(read.m_Pings.GetSize(), 2) << legend;
            // The copy is taken out before both transducers are destroyed at the end of this
            // scope. It is stored only afterwards, so it must keep alive or own whatever its items
            // stand in.
            fromPing = read.m_Pings[1].m_SourceInfo;
            EXPECT_EQ(Store(read.m_Pings[0].m_SourceInfo), bytes) << legend;
        }
        EXPECT_EQ(Store(fromPing), bytes) << legend;
    }
}

TEST(FootPrintInfo, CreatedByName)
{
    // The class is registered under its bare name, without the namespace.
    CObject* p = CRuntimeClass::CreateObject("Container");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetRuntimeClass()->m_wSchema, 1u);
    EXPECT_TRUE(static_cast<Container*>(p)->IsEmpty());
    delete p;
}

} // namespace
