#include "datafiles/RecordArena.h"
#include "datafiles/Transducer.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define HVL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HVL_TEST_ASAN 1
#endif
#endif

namespace {

// Arrays taken one after another from one arena each have room for all
// their elements and share none: requests just within a fresh block's
// room, just beyond it, between it and a quarter of the largest block, and
// beyond the largest block, each followed by small ones in what is left.
// The second round's arena takes the blocks the first one's arrays let go.
TEST(RecordArena, EveryRequestGetsRoomOfItsOwn)
{
    const size_t room = (CRecordArena::FirstBlockSize - sizeof(RecordStorage::Block)) / sizeof(double);
    const size_t counts[] = {room, 1, room + 1, 3, 10000, room - 1, 2, 40000, 262144, 5, 300000, 1100000, 7};
    for (int round = 0; round < 2; ++round) {
        CRecordArena arena;
        std::vector<CRecordArray<double>> arrays(std::size(counts));
        for (size_t k = 0; k < arrays.size(); ++k) {
            arrays[k].SetSizeIn(arena, counts[k]);
            ASSERT_EQ(arrays[k].size(), counts[k]);
            for (size_t i = 0; i < counts[k]; ++i)
                arrays[k][static_cast<INT_PTR>(i)] = static_cast<double>(k) * 1e7 + static_cast<double>(i);
        }
        for (size_t k = 0; k < arrays.size(); ++k)
            for (size_t i = 0; i < counts[k]; ++i)
                ASSERT_EQ(arrays[k][static_cast<INT_PTR>(i)],
                          static_cast<double>(k) * 1e7 + static_cast<double>(i))
                    << round << " " << k << " " << i;
    }
}

// Arrays let go while their arena still takes from the block leave the
// block to those that hold it, and the arena's leaving frees it only when
// the last array goes; requests of no bytes, beyond what the block could
// give to arrays, hold it too. The address sanitizer sees any use after it
// is freed.
TEST(RecordArena, ABlockLivesWhileAnyArrayHoldsIt)
{
    std::vector<CRecordArray<double>> kept;
    std::vector<RecordStorage::Block*> empty;
    {
        CRecordArena arena;
        for (int k = 0; k < 40; ++k) {
            CRecordArray<double> a;
            a.SetSizeIn(arena, 3);
            a[2] = k;
            if (k % 3 == 0)
                kept.push_back(std::move(a));
        }
        const size_t holds = (CRecordArena::FirstBlockSize - sizeof(RecordStorage::Block)) / 8 + 10;
        for (size_t k = 0; k < holds; ++k) {
            RecordStorage::Block* block = nullptr;
            arena.Take(0, block);
            empty.push_back(block);
        }
    }
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k][2], static_cast<double>(3 * k));
    for (RecordStorage::Block* block : empty)
        RecordStorage::Release(block);
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k][2], static_cast<double>(3 * k));
    kept.clear();
}

// An array in a block that is changed, moved, swapped with one of its own
// storage or copied keeps its elements as a vector changed alike would, and
// lets go of the block exactly once: the large request's array, of a block
// of its own, as those that share one (the address sanitizer sees a block
// freed twice or used after it is freed).
TEST(RecordArena, AnArrayInABlockChangesAsAVector)
{
    using Array = CRecordArray<double>;
    using Model = std::vector<double>;
    const struct {
        const char* name;
        void (*change)(Array&, Model&);
    } changes[] = {
        {"remove then add",
         [](Array& a, Model& m) {
             a.RemoveAt(1, 2);
             m.erase(m.begin() + 1, m.begin() + 3);
             a.Add(-1);
             a.Add(-2);
             a.Add(-3);
             m.insert(m.end(), {-1.0, -2.0, -3.0});
         }},
        {"insert",
         [](Array& a, Model& m) {
             a.InsertAt(2, -4);
             m.insert(m.begin() + 2, -4);
         }},
        {"grow and shrink",
         [](Array& a, Model& m) {
             a.SetSize(a.GetSize() + 5);
             m.resize(m.size() + 5);
             a.SetSize(2);
             m.resize(2);
             a.FreeExtra();
         }},
        {"swap with its own",
         [](Array& a, Model& m) {
             Array own;
             own.Add(7);
             a.Swap(own);
             EXPECT_EQ(own.size(), m.size());
             m = {7.0};
         }},
        {"moved and copied",
         [](Array& a, Model&) {
             Array moved(std::move(a));
             Array copy(moved);
             a = std::move(moved);
             a = copy;
         }},
    };
    const size_t counts[] = {4, 1100000};
    for (const auto& c : changes) {
        for (size_t n : counts) {
            std::vector<Array> arrays(3);
            Model m;
            {
                CRecordArena arena;
                for (Array& a : arrays)
                    a.SetSizeIn(arena, n);
            }
            const auto value = [](size_t k, size_t i) {
                return static_cast<double>(k) * 1e7 + static_cast<double>(i);
            };
            for (size_t k = 0; k < arrays.size(); ++k)
                for (size_t i = 0; i < n; ++i)
                    arrays[k][static_cast<INT_PTR>(i)] = value(k, i);
            for (size_t i = 0; i < n; ++i)
                m.push_back(value(1, i));
            c.change(arrays[1], m);
            ASSERT_EQ(arrays[1].size(), m.size()) << c.name << " " << n;
            EXPECT_TRUE(std::equal(m.begin(), m.end(), arrays[1].begin())) << c.name << " " << n;
            // Its neighbours in the block are untouched.
            for (size_t k : {size_t{0}, size_t{2}})
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(arrays[k][static_cast<INT_PTR>(i)], value(k, i)) << c.name << " " << n << " " << k;
            arrays[0] = Array();
            arrays[2] = Array();
            EXPECT_TRUE(std::equal(m.begin(), m.end(), arrays[1].begin())) << c.name << " " << n;
        }
    }
}

// An arena told how many records its arrays serve starts with blocks that
// hold 16 bytes for each, within the sizes blocks take.
TEST(RecordArena, ALongReadStartsInLargeBlocks)
{
    const struct {
        size_t records;
        size_t block;
    } cases[] = {{0, CRecordArena::FirstBlockSize},
                 {4000, CRecordArena::FirstBlockSize},
                 {4097, 2 * CRecordArena::FirstBlockSize},
                 {10000, 4 * CRecordArena::FirstBlockSize},
                 {500000, CRecordArena::LargestBlockSize},
                 {size_t(-1), CRecordArena::LargestBlockSize}};
    for (const auto& c : cases) {
        RecordStorage::Block* block = nullptr;
        {
            CRecordArena arena(c.records);
            arena.Take(8, block);
        }
        EXPECT_EQ(sizeof(RecordStorage::Block) + block->size, c.block) << c.records;
        RecordStorage::Release(block);
    }
}

// Room of a huge page or more is made of whole huge pages: what is let go
// serves a later request up to the next whole page.
TEST(KeptMemory, RoomOfWholeHugePagesServesRequestsUpToItsSize)
{
    void* room = RecordStorage::TakeRoom((5 * RecordStorage::LargeRoom) / 4);
    RecordStorage::ReleaseRoom(room);
    const size_t most = 2 * RecordStorage::LargeRoom - sizeof(RecordStorage::Block);
    void* again = RecordStorage::TakeRoom(most);
    EXPECT_EQ(again, room);
    static_cast<char*>(again)[most - 1] = 1; // in bounds
    RecordStorage::ReleaseRoom(again);
}

// The storage a ping array lets go waits for the next one of its size or a
// little smaller, is out of bounds for the address sanitizer while it waits,
// and holds every ping of the array it serves. (Larger than what other
// tests leave, so that nothing else fits better.)
TEST(KeptMemory, APingArrayTakesTheStorageTheLastOneLetGo)
{
    const size_t n = 12 * RecordStorage::LargeRoom / sizeof(CPing);
    const struct {
        size_t next;
        bool reused;
    } cases[] = {{n, true}, {n - n / 4, true}, {2 * n + 1, false}};
    for (const auto& c : cases) {
        const CPing* last = nullptr;
        {
            CPingArray pings;
            pings.ClearForReading(n);
            last = pings.GetData();
        }
#ifdef HVL_TEST_ASAN
        EXPECT_TRUE(__asan_address_is_poisoned(last));
        EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<const char*>(last) + n * sizeof(CPing) - 1));
#endif
        CPingArray next;
        next.ClearForReading(c.next);
        EXPECT_EQ(next.GetData() == last, c.reused) << c.next;
        next.SetCount(c.next); // all of it in bounds
        EXPECT_EQ(next[static_cast<INT_PTR>(c.next) - 1].m_FootPrints.GetSize(), 0);
    }
}

// Storage larger than all that may be kept goes back to the system.
TEST(KeptMemory, APingArrayBeyondTheBoundIsNotKept)
{
    const size_t kept = RecordStorage::KeptBytes();
    {
        CPingArray pings;
        pings.ClearForReading(RecordStorage::MostKeptBytes() / sizeof(CPing) + 1);
    }
    EXPECT_EQ(RecordStorage::KeptBytes(), kept);
}

} // namespace
