/*
 * Tests a store that keeps multibeam entries, single-beam entries, dredging results, a result time
 * and a growing extent. Small builders make records that can be told apart; the tests store them,
 * look them up by key or by a second field, and check what a miss leaves in the output. The last
 * test runs a writer and a reader thread on one store to check that no entry is seen half written
 * and that a caller can hold the lock over several calls.
 */
#include "corelink/MbeResult.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{

CHVLTime Day(int day, double seconds = 0.0)
{
    return CHVLTime(sHVLTime(day, seconds));
}

// The marker goes into the first value and into the seconds of the time; the other numbers run on
// from 2 to 13, so that a swapped or shifted field shows.
CSbeResultEntry Sbe(DWORD id, DWORD id2, double marker)
{
    const double values[8] = {marker, 2, 3, 4, 5, 6, 7, 8};
    const double extra[4] = {9, 10, 11, 12};
    return CSbeResultEntry(id, id2, values, extra, 13.0, Day(60000, marker));
}

// Results are stored under nKey, while FindDredgingResult searches by nValue; the fill byte tells
// which stored record came back.
sDredgingResult Dredging(DWORD value, DWORD key, BYTE fill)
{
    sDredgingResult r;
    r.nValue = value;
    r.nKey = key;
    std::memset(r.byData, fill, sizeof r.byData);
    return r;
}

bool AllZero(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t k = 0; k < n; ++k)
        if (b[k])
            return false;
    return true;
}

} // namespace

TEST(CMbeResult, EntriesAreKeptByIdAndReplaced)
{
    CMbeResult store;
    EXPECT_FALSE(store.GetEntryTime(4).IsValid());
    store.SetEntry(CMbeResultEntry(4, 1, 2, 3, 4, 5, Day(59000, 10.0)));
    store.SetEntry(CMbeResultEntry(4, 6, 7, 8, 9, 10, Day(59001, 20.0)));
    store.SetEntry(CMbeResultEntry(5, 0, 0, 0, 0, 0, Day(59002, 30.0)));

    CMbeResultEntry entry(99, 1, 1, 1, 1, 1, Day(1, 1.0));
    ASSERT_TRUE(store.GetEntry(entry, 4));
    EXPECT_EQ(entry.m_nId, 4u);
    EXPECT_EQ(entry.m_dValues[0], 6.0);
    EXPECT_EQ(entry.m_dValues[4], 10.0);
    EXPECT_TRUE(entry.m_Time == Day(59001, 20.0));
    EXPECT_TRUE(store.GetEntryTime(5) == Day(59002, 30.0));

    // A miss leaves the default entry behind, not the caller's old values.
    EXPECT_FALSE(store.GetEntry(entry, 6));
    EXPECT_EQ(entry.m_nId, 0u);
    EXPECT_EQ(entry.m_dValues[0], 0.0);
    EXPECT_FALSE(entry.m_Time.IsValid());

    // Ids above 2^31 are keys like any other.
    store.SetEntry(CMbeResultEntry(0x80000001u, 1, 0, 0, 0, 0, Day(59003)));
    EXPECT_TRUE(store.GetEntry(entry, 0x80000001u));
    EXPECT_EQ(entry.m_dValues[0], 1.0);
}

TEST(CMbeResult, ResetEmptiesOnlyTheMultibeamPart)
{
    CMbeResult store;
    store.SetEntry(CMbeResultEntry(1, 1, 1, 1, 1, 1, Day(59000)));
    store.SetSbeEntry(Sbe(2, 20, 1.0));
    store.SetDredgingResult(Dredging(7, 3, 0x33));
    store.SetTime(Day(59000, 5.0));
    store.ExtendExtent(1, 2, 3, 4);
    // Reset clears the multibeam entries, the result time and the extent. The single-beam entries
    // and dredging results have to survive it, as the checks at the end show.
    store.Reset();

    CMbeResultEntry entry;
    EXPECT_FALSE(store.GetEntry(entry, 1));
    EXPECT_FALSE(store.GetTime().IsValid());
    double e1, e2, e3, e4;
    store.GetExtent(e1, e2, e3, e4);
    EXPECT_EQ(e1, 0.0);
    EXPECT_EQ(e2, 0.0);
    EXPECT_EQ(e3, 0.0);
    EXPECT_EQ(e4, 0.0);

    CSbeResultEntry sbe;
    EXPECT_TRUE(store.GetSbeEntry(sbe, 2));
    EXPECT_EQ(sbe.m_nId2, 20u);
    sDredgingResult dredging;
    EXPECT_TRUE(store.GetDredgingResult(dredging, 3));
    EXPECT_EQ(dredging.byData[3303], 0x33);
}

TEST(CMbeResult, SingleBeamAndDredgingLookups)
{
    CMbeResult store;
    // The ids go in as 8, 3, 5, so insertion order and id order differ: the search for second id
    // 30 must give 3, although 8 was stored first.
    store.SetSbeEntry(Sbe(8, 30, 8.0));
    store.SetSbeEntry(Sbe(3, 30, 3.0));
    store.SetSbeEntry(Sbe(5, 40, 5.0));

    CSbeResultEntry sbe;
    ASSERT_TRUE(store.FindSbeEntry(sbe, 40));
    EXPECT_EQ(sbe.m_nId, 5u);
    EXPECT_EQ(sbe.m_dLast, 13.0);
    EXPECT_EQ(sbe.m_dExtra[3], 12.0);
    // Of two matches the walk order decides: ascending ids.
    ASSERT_TRUE(store.FindSbeEntry(sbe, 30));
    EXPECT_EQ(sbe.m_nId, 3u);
    // A miss fills the output with zeros, its time included.
    EXPECT_FALSE(store.FindSbeEntry(sbe, 99));
    EXPECT_EQ(sbe.m_nId, 0u);
    EXPECT_EQ(sbe.m_dValues[0], 0.0);
    sHVLTime t;
    sbe.m_Time.GetRecord(t);
    EXPECT_EQ(t.day, 0);
    EXPECT_EQ(t.seconds, 0.0);
    EXPECT_FALSE(store.GetSbeEntry(sbe, 30));

    store.SetDredgingResult(Dredging(100, 1, 0x01));
    store.SetDredgingResult(Dredging(200, 2, 0x02));
    store.SetDredgingResult(Dredging(300, 2, 0x03)); // replaces key 2
    sDredgingResult r = Dredging(9, 9, 0xEE);
    ASSERT_TRUE(store.FindDredgingResult(r, 300));
    EXPECT_EQ(r.nKey, 2u);
    EXPECT_EQ(r.byData[0], 0x03);
    // Value 200 belonged to the record that key 2 held before the replacement, so it must no
    // longer be found.
    EXPECT_FALSE(store.FindDredgingResult(r, 200));
    EXPECT_TRUE(AllZero(&r, sizeof r)); // all 3312 bytes
    // Filled again because the miss above has already zeroed the record; otherwise the next check
    // would pass even if GetDredgingResult left its output alone.
    r = Dredging(9, 9, 0xEE);
    EXPECT_FALSE(store.GetDredgingResult(r, 3));
    EXPECT_TRUE(AllZero(&r, sizeof r));
    ASSERT_TRUE(store.GetDredgingResult(r, 1));
    EXPECT_EQ(r.nValue, 100u);
}

// The outputs come in another order than the inputs: e1 is the smallest first argument, e2 the
// largest fourth, e3 the largest third and e4 the smallest second. From {1, 4, 3, 2}, the
// rectangle (0, 5, 2, 6) lowers e1 to 0 and raises e2 to 6, while e3 and e4 stay.
TEST(CMbeResult, ExtentGrowsFromTheFirstRectangle)
{
    struct Step {
        double r[4];
        double e[4];
    };
    // The last rectangle has its corners the wrong way round, and they are not sorted: e1 becomes
    // -1, not -3, and e4 becomes -2, not -4.
    const Step steps[] = {
        {{1, 2, 3, 4}, {1, 4, 3, 2}},
        {{0, 5, 2, 6}, {0, 6, 3, 2}},
        {{0.5, 1, 7, 3}, {0, 6, 7, 1}},
        {{-1, -2, -3, -4}, {-1, 6, 7, -2}},
    };
    CMbeResult store;
    for (const Step& s : steps) {
        store.ExtendExtent(s.r[0], s.r[1], s.r[2], s.r[3]);
        double e[4];
        store.GetExtent(e[0], e[1], e[2], e[3]);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(e[k], s.e[k]) << "e" << k + 1 << " after " << s.r[0];
    }
    store.ClearExtent();
    store.ExtendExtent(9, 8, 7, 6); // all zero again: taken whole
    double e[4];
    store.GetExtent(e[0], e[1], e[2], e[3]);
    EXPECT_EQ(e[0], 9);
    EXPECT_EQ(e[1], 6);
    EXPECT_EQ(e[2], 7);
    EXPECT_EQ(e[3], 8);
}

// One thread stores entries whose five values, time and the store's result
// time all carry the same number; another reads them back. Every read must
// see one whole entry, and a caller's Lock must hold entry and result time
// together.
TEST(CMbeResult, TwoThreadsSeeWholeEntries)
{
    CMbeResult store;
    constexpr int kRounds = 20000;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    // A plain int is enough: only the writer changes it while the threads run, and the main thread
    // reads it after the join.
    int last_k = 0;

    // The writer goes on until the reader has seen enough entries, so the
    // two really overlap however the threads are scheduled.
    std::thread writer([&] {
        for (int k = 1; k <= kRounds || reads < 1000; ++k) {
            last_k = k;
            const double v = k;
            // Entry 1 and the result time change under one lock, so a reader holding the lock
            // finds both from the same round.
            store.Lock();
            store.SetEntry(CMbeResultEntry(1, v, v, v, v, v, Day(k, v)));
            store.SetTime(Day(k, v));
            store.Unlock();
            // Stored without the caller's lock, so entry 2 relies on the locking inside SetEntry
            // and GetEntry.
            store.SetEntry(CMbeResultEntry(2, v, v, v, v, v, Day(k, v)));
        }
        done = true;
    });
    std::thread reader([&] {
        while (!done) {
            CMbeResultEntry entry;
            if (store.GetEntry(entry, 2)) {
                sHVLTime t;
                entry.m_Time.GetRecord(t);
                for (double value : entry.m_dValues)
                    if (value != entry.m_dValues[0])
                        ++torn;
                if (t.day != static_cast<int>(entry.m_dValues[0]))
                    ++torn;
            }
            store.Lock(); // re-entrant: the calls inside take it again
            if (store.GetEntry(entry, 1)) {
                sHVLTime t;
                store.GetTime().GetRecord(t);
                if (t.day != static_cast<int>(entry.m_dValues[0]))
                    ++torn;
                ++reads;
            }
            store.Unlock();
        }
    });
    writer.join();
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GE(reads.load(), 1000);
    CMbeResultEntry last;
    ASSERT_TRUE(store.GetEntry(last, 1));
    EXPECT_EQ(last.m_dValues[4], last_k);
    EXPECT_TRUE(store.GetEntryTime(2) == Day(last_k, last_k));
}
