// The node result history against a result buffer written as the core
// writes it: the time rule, the queue limit, the two computation keys, the
// selection, and the rate of turn.
#include "driver/core/NodeResultHistory.h"

#include "definitions/AdjDefList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObjDefList.h"
#include "definitions/ObsDefList.h"
#include "driver/core/tests/core_fixture.h"

#include <gtest/gtest.h>

using namespace driver_test;

namespace
{

// This id goes into the header block of each cycle and is also the key under which the history
// files the set-up's own results.
constexpr LONG kSetup = 5;
constexpr LONG kNodeA = 11;
constexpr LONG kNodeB = 12;
constexpr LONG kNodeOutside = 13; // used by the set-up, but of no object
constexpr double kWindow = 5.0;   // seconds, as the position step passes it
constexpr double kT0 = 1.7e9;     // seconds since 1970

// Set-up 5 observes nodes 11, 12 and 13; nodes 11 and 12 belong to object 1.
class NodeHistoryTest : public ::testing::Test
{
  protected:
    // The namespace comes first because the buffer is created inside it. SetLists comes last, when
    // the three lists are filled.
    void SetUp() override
    {
        m_namespace = std::make_unique<ScopedKernelNamespace>("drvhist");
        m_buffer = std::make_unique<CIpcBuffer>("HIST_RESULTS", 1);
        for (LONG node : {kNodeA, kNodeB, kNodeOutside}) {
            auto* observation = new sObsDef;
            observation->nId = 100 + node;
            observation->nFromNode = node;
            m_observations.AddTail(observation);
            auto* n = new sNodeDef;
            n->nId = node;
            // Object id 0 matches no object in the list, which keeps this node out of the entries
            // by priority while the set-up still observes it.
            n->nObjId = node == kNodeOutside ? 0 : 1;
            m_nodes.AddTail(n);
        }
        auto* object = new sObjDef;
        object->nId = 1;
        m_objects.AddTail(object);
        auto* setup = new CAdjustDef(kSetup, "Primary");
        // There is one set-up, so an entry under the priority key can come only from it.
        setup->GetDef().nLevel = 0;
        setup->GetDef().nPriority = 0;
        for (POSITION pos = m_observations.GetHeadPosition(); pos;)
            setup->AddObservationRecord(m_observations.GetNextRecord(pos), nullptr);
        m_setups.AddTail(setup);
        m_history.SetLists(&m_setups, &m_objects, &m_nodes);
    }
    void TearDown() override
    {
        // The set-up was built from the observation records, so it is deleted before them. The
        // buffer is likewise released before the namespace it was created in.
        m_setups.DeleteAll();
        m_observations.DeleteAll();
        m_nodes.DeleteAll();
        m_objects.DeleteAll();
        m_buffer.reset();
        m_namespace.reset();
    }

    // One cycle of the core: the results of the set-up at a time.
    bool Cycle(double t, const std::vector<sNodeResult>& results)
    {
        ReplaceBlocks(*m_buffer, {HeaderBlock(kSetup, t), RecordBlock(results)});
        return m_history.Update(m_buffer.get(), kWindow);
    }
    // The key is a set-up id or kPriorityKey. A start time of 0.0 takes in the whole queue, and a
    // pair without history leaves the new queue empty, which counts as 0.
    size_t Count(LONG key, LONG node)
    {
        CNodeResultHistory::Queue entries;
        m_history.GetRange(key, node, 0.0, entries);
        return entries.size();
    }

    std::unique_ptr<ScopedKernelNamespace> m_namespace;
    std::unique_ptr<CIpcBuffer> m_buffer;
    CObsDefList m_observations;
    CNodeDefList m_nodes;
    CObjDefList m_objects;
    CAdjDefList m_setups;
    // Declared after the lists whose addresses it is given, so it is destroyed before them.
    CNodeResultHistory m_history;
};

} // namespace

TEST_F(NodeHistoryTest, TimeRule)
{
    struct row {
        const char* legend;
        double t;        // of the new result, after one at kT0
        size_t expected; // entries of node A under the set-up afterwards
    };
    // With a window of 5 s, a result 4.999 s back is still appended, one exactly 5 s back is
    // dropped, and one 5.5 s back empties the history. The clearing result is not kept either,
    // hence 0 and not 1.
    const row rows[] = {
        {"newer appended", kT0 + 1.0, 2},
        {"equal time appended", kT0, 2},
        {"less than the window behind appended", kT0 - 4.999, 2},
        {"exactly the window behind ignored", kT0 - kWindow, 1},
        {"more than the window behind clears all", kT0 - 5.5, 0},
    };
    for (const row& r : rows) {
        // Each row starts from an empty history and a new selection. Node B is selected too, so
        // that its single entry shows whether a row touched more than node A.
        m_history.Clear();
        m_history.ClearSelection();
        m_history.Select(kNodeA);
        m_history.Select(kNodeB);
        ASSERT_TRUE(Cycle(kT0, {Result(kNodeA, 10.0f), Result(kNodeB, 10.0f)}));
        // Update returns true even when the result is ignored or clears the history, so the return
        // value does not tell whether an entry was added.
        EXPECT_TRUE(Cycle(r.t, {Result(kNodeA, 10.0f)})) << r.legend;
        EXPECT_EQ(Count(kSetup, kNodeA), r.expected) << r.legend;
        EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeA), r.expected) << r.legend;
        // Only the clearing touches the other node's history.
        EXPECT_EQ(Count(kSetup, kNodeB), r.expected == 0 ? 0u : 1u) << r.legend;
    }
}

TEST_F(NodeHistoryTest, SameResultReadTwiceIsAppendedTwice)
{
    m_history.Select(kNodeA);
    ASSERT_TRUE(Cycle(kT0, {Result(kNodeA, 10.0f)}));
    // Reads the blocks of the first cycle again. The time is equal and not older, so the time rule
    // appends the entry; the history does not look for duplicates.
    ASSERT_TRUE(m_history.Update(m_buffer.get(), kWindow));
    EXPECT_EQ(Count(kSetup, kNodeA), 2u);
}

TEST_F(NodeHistoryTest, QueueKeepsTheNewestFifty)
{
    m_history.Select(kNodeA);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(Cycle(kT0 + i, {Result(kNodeA, 10.0f)}));
    CNodeResultHistory::Queue entries;
    ASSERT_TRUE(m_history.GetRange(kSetup, kNodeA, 0.0, entries));
    // Sixty cycles at kT0 to kT0 + 59 leave the last fifty: the ten oldest are dropped from the
    // front, so the queue starts at kT0 + 10.
    ASSERT_EQ(entries.size(), CNodeResultHistory::kMaxEntries);
    EXPECT_EQ(entries.front().Time, kT0 + 10);
    EXPECT_EQ(entries.back().Time, kT0 + 59);
}

TEST_F(NodeHistoryTest, KeysAndSelection)
{
    m_history.Select(kNodeA);
    // Selected like node A but belonging to no object, so it separates the two keys: kept under
    // the set-up id, not under the priority key.
    m_history.Select(kNodeOutside);
    ASSERT_TRUE(Cycle(kT0, {Result(kNodeA, 1.0f), Result(kNodeB, 2.0f), Result(kNodeOutside, 3.0f)}));
    // Phase 1 by set-up id, phase 2 by priority for nodes of an object only.
    EXPECT_EQ(Count(kSetup, kNodeA), 1u);
    EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeA), 1u);
    EXPECT_EQ(Count(kSetup, kNodeOutside), 1u);
    EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeOutside), 0u);
    // Not selected: not kept.
    EXPECT_EQ(Count(kSetup, kNodeB), 0u);
    EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeB), 0u);

    sHistoryEntry latest;
    EXPECT_TRUE(m_history.GetLatest(kSetup, kNodeA, latest));
    EXPECT_EQ(latest.Time, kT0);
    EXPECT_EQ(latest.Result.nId, static_cast<DWORD>(kNodeA));
}

TEST_F(NodeHistoryTest, MissingPriorityResultLeavesHistoriesIntact)
{
    // A selected node without a result in a cycle gets no placeholder of
    // time 0: taken for time gone back, it would wipe every history.
    m_history.Select(kNodeA);
    m_history.Select(kNodeB);
    ASSERT_TRUE(Cycle(kT0, {Result(kNodeA, 10.0f), Result(kNodeB, 10.0f)}));
    // A placeholder of time 0 would lie 1.7e9 s behind node B's entry, far beyond the 5 s window.
    ASSERT_TRUE(Cycle(kT0 + 1, {Result(kNodeB, 10.0f)})); // node A missing
    EXPECT_EQ(Count(kSetup, kNodeA), 1u);
    EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeA), 1u);
    // Node B's second entry shows that the cycle was really processed, so node A's count of 1 is
    // not the result of a skipped update.
    EXPECT_EQ(Count(CNodeResultHistory::kPriorityKey, kNodeB), 2u);
}

TEST_F(NodeHistoryTest, UpdateNeedsListsAndABuffer)
{
    CNodeResultHistory history;
    EXPECT_FALSE(history.Update(m_buffer.get(), kWindow)); // no lists
    EXPECT_FALSE(m_history.Update(nullptr, kWindow));
    // No cycle has run in this test, so the buffer of this name holds no result blocks to read.
    CIpcBuffer reader("HIST_RESULTS", 0);
    EXPECT_FALSE(m_history.Update(&reader, kWindow)); // a buffer without blocks
}

TEST_F(NodeHistoryTest, RateOfTurn)
{
    struct row {
        const char* legend;
        std::vector<std::pair<double, float>> headings; // seconds after kT0, heading
        double expected;                                // degrees per second
    };
    // The weights grow with the age order, newest heaviest: (1*1 + 2*2 + 3*3) / 6 = 2.333, and the
    // result is rounded to two decimals, hence 2.33. From 359 to 1 counts as +2 and not -358. With
    // the -1 left out, 10 to 14 over 2 s gives 2.0.
    const row rows[] = {
        {"rates 1, 2, 3 weigh 1, 2, 3", {{0, 10.0f}, {1, 11.0f}, {2, 13.0f}, {3, 16.0f}}, 2.33},
        {"across north", {{0, 359.0f}, {1, 1.0f}}, 2.0},
        {"a heading of -1 gives no rate and is no previous entry", {{0, 10.0f}, {1, -1.0f}, {2, 14.0f}}, 2.0},
        {"one entry gives no rate", {{0, 10.0f}}, 0.0},
        {"no time between entries gives no rate", {{0, 10.0f}, {0, 30.0f}}, 0.0},
    };
    for (const row& r : rows) {
        m_history.Clear();
        m_history.Select(kNodeA);
        for (const auto& [dt, heading] : r.headings)
            ASSERT_TRUE(Cycle(kT0 + dt, {Result(kNodeA, heading)}));
        // The computation ends at the time of the row's last heading, so all headings of the row
        // lie at or before the end.
        const double end = kT0 + r.headings.back().first;
        EXPECT_NEAR(m_history.ComputeRateOfTurn(kSetup, kNodeA, end, 10.0), r.expected, 1e-12) << r.legend;
    }
    // Node B was not selected, so it has no queue; the answer is 0.0 and not an error.
    EXPECT_EQ(m_history.ComputeRateOfTurn(kSetup, kNodeB, kT0, 10.0), 0.0); // no history
}

TEST_F(NodeHistoryTest, LatestAndBracket)
{
    m_history.Select(kNodeA);
    ASSERT_TRUE(Cycle(kT0, {Result(kNodeA, 10.0f, 0)}));
    // Status bit 22 is class 2 in the table of the status test below, unlike the first entry's
    // status 0, which is class 1.
    ASSERT_TRUE(Cycle(kT0 + 1, {Result(kNodeA, 10.0f, 1u << 22)}));

    sHistoryEntry latest;
    EXPECT_TRUE(m_history.GetLatest(kSetup, kNodeA, latest)); // class 2
    // For a newest entry of class 2 GetLatest still returns true but sets the status to all ones.
    // A missing history also reads all ones, so the return value is what tells the two apart.
    EXPECT_EQ(latest.Result.nStatus, static_cast<DWORD>(-1));
    EXPECT_FALSE(m_history.GetLatest(kSetup, kNodeB, latest));
    EXPECT_EQ(latest.Result.nStatus, static_cast<DWORD>(-1));

    sHistoryEntry before, after;
    EXPECT_TRUE(m_history.GetBracket(kSetup, kNodeA, kT0 + 0.5, before, after));
    EXPECT_EQ(before.Time, kT0);
    EXPECT_EQ(after.Time, kT0 + 1);
    // The entry before must be strictly earlier than the time asked for: the entry at kT0 itself
    // does not count.
    EXPECT_FALSE(m_history.GetBracket(kSetup, kNodeA, kT0, before, after)); // nothing before it
    // Two seconds on, both entries lie before the time and none after it, so there is no bracket
    // and nothing is extrapolated.
    EXPECT_FALSE(m_history.GetBracket(kSetup, kNodeA, kT0 + 2, before, after));
}

TEST(NodeHistoryStatus, Classes)
{
    struct row {
        DWORD status;
        int cls;
    };
    // Bits decide in an order: bit 23 with bit 20 gives 2 although bit 20 alone gives 3, and bit
    // 28 with the low bits of 7 gives 1 although the value 2 alone gives 0.
    const row rows[] = {{0, 1},        {1, 1},        {1u << 28 | 7, 1},
                        {2, 0},        {1u << 22, 2}, {1u << 23 | 1u << 20, 2},
                        {1u << 20, 3}, {1u << 29, 3}};
    for (const row& r : rows)
        EXPECT_EQ(CNodeResultHistory::StatusClass(r.status), r.cls) << std::hex << r.status;
}
