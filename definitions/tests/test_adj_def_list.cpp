// The computation set-up list: look-ups, the choice of a set-up's result from
// a result buffer, priorities, the reference point and the fixed-nodes set-up.
#include "definitions/AdjDefList.h"
#include "definitions/tests/db_test_support.h"

#include "corelink/IpcBuffer.h"
#include "definitions/DefTypes.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

// Kernel objects of this run live in a namespace of their own.
CAdjustDef* AddSetup(CAdjDefList& list, LONG id, LONG priority, LONG level, const char* name = "s")
{
    // The new set-up is handed to the list, and the returned pointer lets a test change it in
    // place afterwards; no caller here deletes it.
    auto* setup = new CAdjustDef(id, name);
    setup->GetDef().nPriority = priority;
    setup->GetDef().nLevel = level;
    list.AddTail(setup);
    return setup;
}

// Collects the ids in list order, so a comparison with a literal vector checks the order as well
// as the content. GetNextSetup moves the position on, and a null position ends the loop.
std::vector<LONG> Ids(const CAdjDefList& list)
{
    std::vector<LONG> ids;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        ids.push_back(list.GetNextSetup(pos)->GetDef().nId);
    return ids;
}

// --- Look-ups -------------------------------------------------------------------------

TEST(AdjDefList, LookupsById)
{
    // The gap at id 3 gives an unknown id inside the range of known ones, and id 4 at index 2
    // keeps ids and indexes from being mixed up unnoticed.
    CAdjDefList list;
    AddSetup(list, 1, 0, 0, "first");
    AddSetup(list, 2, 1, 0, "second");
    AddSetup(list, 4, -2, 1, "fourth");

    EXPECT_EQ(list.FindById(4), list.GetAt(2));
    EXPECT_EQ(list.FindById(0), nullptr);
    EXPECT_EQ(list.FindById(3), nullptr);
    EXPECT_EQ(list.FindPosition(-1), nullptr);
    EXPECT_EQ(list.IndexOf(2), 1);
    // An id below 1 stands for the head of the list and gives index 0, whereas an unknown positive
    // id such as 3 gives -1. Index 0 is therefore no proof that the id exists.
    EXPECT_EQ(list.IndexOf(0), 0);
    EXPECT_EQ(list.IndexOf(-5), 0);
    EXPECT_EQ(list.IndexOf(3), -1);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_STREQ(list.GetName(2), "second");
    EXPECT_STREQ(list.GetName(9), "");
    // Ids 1 and 2 are taken, so the first gap is returned, not one more than the highest id 4.
    EXPECT_EQ(list.NextFreeId(), 3);
    // The level is an upper limit: level 0 counts set-ups 1 and 2, and level 1 counts those two
    // plus set-up 4.
    EXPECT_EQ(list.CountAtLevel(0), 2);
    EXPECT_EQ(list.CountAtLevel(1), 3);
}

TEST(AdjDefList, NextFreeIdStartsAtOne)
{
    CAdjDefList list;
    EXPECT_EQ(list.NextFreeId(), 1);
    AddSetup(list, 2, 0, 0);
    EXPECT_EQ(list.NextFreeId(), 1);
}

TEST(AdjDefList, PriorityLookupsUseTheAbsoluteValueAndTheLevel)
{
    // Set-ups 1 and 2 share the absolute priority 2, so the level limit decides between them. With
    // limit 0 only set-up 2 qualifies; with limit 1 both do, and set-up 1 wins because it stands
    // first in the list.
    CAdjDefList list;
    AddSetup(list, 1, -2, 1, "outside");
    AddSetup(list, 2, 2, 0, "inside");
    AddSetup(list, 3, -5, 2, "far");

    EXPECT_EQ(list.FindByPriority(2, 0), list.FindById(2));
    EXPECT_EQ(list.FindByPriority(2, 1), list.FindById(1));
    // Priority -5 matches 5 by absolute value, but its set-up is at level 2 and the limit is 1.
    EXPECT_EQ(list.FindByPriority(5, 1), nullptr);
    EXPECT_STREQ(list.GetNameByPriority(2, 0), "inside");
    EXPECT_STREQ(list.GetNameByPriority(7, 2), "");
    EXPECT_EQ(list.GetIdByPriority(5, 2), 3);
    EXPECT_EQ(list.GetIdByPriority(5, 1), -1);
    // Within level 0 the highest absolute value is 2; raising the limit to 2 admits -5 and gives
    // 5. An empty list answers -1, which cannot be confused with priority 0.
    EXPECT_EQ(list.MaxPriority(0), 2);
    EXPECT_EQ(list.MaxPriority(2), 5);
    CAdjDefList empty;
    EXPECT_EQ(empty.MaxPriority(2), -1);
}

TEST(AdjDefList, EntriesAndFlags)
{
    sObsDef a;
    a.nId = 7;
    sObsDef b;
    b.nId = 8;
    CAdjDefList list;
    // Observation 7 goes into both set-ups but is switched to used in the second alone, which lets
    // the state filter below tell the two entries apart.
    CAdjustDef* first = AddSetup(list, 1, 0, 0);
    CAdjustDef* second = AddSetup(list, 2, -1, 2);
    first->AddObservationRecord(&a, nullptr); // state 2
    second->AddObservationRecord(&a, nullptr);
    second->UseObservation(&a);
    second->AddObservationRecord(&b, nullptr);

    EXPECT_EQ(list.FindEntry(&a, 0), first->FindEntry(7)); // set-up id below 1: priority 0
    EXPECT_EQ(list.FindEntry(8, 2), second->FindEntry(8));
    // Set-up 1 exists but has no entry for observation 8; the next call asks for a set-up that
    // does not exist. Both end in a null pointer.
    EXPECT_EQ(list.FindEntry(8, 1), nullptr);
    EXPECT_EQ(list.FindEntry(8, 3), nullptr);
    // The state filter passes over the first set-up's entry, which was added but never used. State
    // -1 accepts any state, so the next call stops at the first set-up.
    EXPECT_EQ(list.FindEntryInAny(7, kAdjStateUsed), second->FindEntry(7));
    EXPECT_EQ(list.FindEntryInAny(&a, -1), first->FindEntry(7));
    EXPECT_EQ(list.FindEntryInAny(9, -1), nullptr);

    second->GetDef().dwContent = kAdjContentAiding;
    EXPECT_FALSE(list.HasAidingFlag(1));
    EXPECT_TRUE(list.HasAidingFlag(2));
    EXPECT_FALSE(list.HasVesselHeightFlag(2));
}

// --- Results ------------------------------------------------------------------------

TEST(AdjDefList, ResultAcceptance)
{
    // Modes 0 and -1 take any status. Mode 1 takes 0, 1 and values with bit 0x10000000 set, so
    // 0x10000005 passes where plain 5 fails. Modes 2 and 3 take 0x200000, but for mode 2 a further
    // low bit, as in 0x200001, is enough to refuse it.
    const struct {
        int mode;
        LONG status;
        BOOL accepted;
    } cases[] = {
        {0, 5, TRUE},        {-1, 0x200000, TRUE},  {1, 5, FALSE},         {1, 0, TRUE},
        {1, 1, TRUE},        {1, 0x10000000, TRUE}, {1, 0x10000005, TRUE}, {1, 0x200000, FALSE},
        {2, 0x200000, TRUE}, {3, 0x200000, TRUE},   {2, 0x200001, FALSE},  {2, 2, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAdjDefList::IsResultAcceptable(c.mode, c.status), c.accepted)
            << "mode " << c.mode << " status " << c.status;
}

// A result buffer of header/record pairs as the core lays it out.
class AdjResultBuffer : public ::testing::Test
{
  protected:
    // The marker has no meaning to the look-up. It is carried along in the record so that a test
    // can tell which of several matching records came back.
    struct Record {
        LONG node;
        LONG status;
        BYTE marker;
    };
    struct Pair {
        LONG setup;
        std::vector<Record> records;
        DWORD extraCount = 0; // records claimed beyond those written
    };

    // Both objects open the same name, so whatever the writer stores is what the reader walks. The
    // writer is created first, with 1 as second argument where the reader has 0.
    void SetUp() override
    {
        m_name = dbtest::UniqueName("ADJRES");
        m_writer = std::make_unique<CIpcBuffer>(m_name.c_str(), 1);
        m_reader = std::make_unique<CIpcBuffer>(m_name.c_str(), 0);
    }

    // Replaces the whole content under one lock, so a reader that takes the lock cannot meet a
    // half-written pair. A failed ASSERT_TRUE leaves only this function; the calling test carries
    // on.
    void Write(const std::vector<Pair>& pairs, bool loneHeader = false, LONG loneSetup = 0)
    {
        ASSERT_TRUE(m_writer->Lock());
        // Blocks are counted from 1 in this call, so it drops the complete content of an earlier
        // Write.
        m_writer->RemoveBlocksFrom(1);
        Hvl::MultiIPCBuffer& blocks = m_writer->Buffer();
        for (const Pair& p : pairs) {
            AddHeader(p.setup);
            const uint32_t n = static_cast<uint32_t>(p.records.size());
            // AddBlock returns an index from 0, and SetRecordCount takes that same index, but
            // WriteRecord counts blocks and records from 1. This is why i + 1 and r + 1 are passed
            // below.
            const uint32_t i = blocks.AddBlock(2, sizeof(sNodeResult) * n, sizeof(sNodeResult));
            for (uint32_t r = 0; r < n; ++r) {
                sNodeResult rec;
                rec.nId = static_cast<DWORD>(p.records[r].node);
                rec.nStatus = static_cast<DWORD>(p.records[r].status);
                rec.by16[0] = p.records[r].marker;
                m_writer->WriteRecord(static_cast<int>(i + 1), static_cast<int>(r + 1), rec);
            }
            // The count is set after the records and may claim more than the block has room for:
            // one record with extraCount 50 claims 51 in a block sized for one.
            blocks.SetRecordCount(i, n + p.extraCount);
        }
        // A header without a record block behind it makes the number of blocks odd.
        if (loneHeader)
            AddHeader(loneSetup);
        m_writer->Unlock();
    }

    // Returns the marker of the record found, or -1.
    int Read(LONG setup, LONG node, int mode)
    {
        // A reader keeps no lock on a buffer without blocks.
        const bool locked = m_reader->Lock();
        sNodeResultHeader header;
        sNodeResult rec;
        // Zero means nothing was found, in which case neither the header nor the record is looked
        // at.
        const int found = CAdjDefList::ReadResult(*m_reader, setup, node, &header, &rec, mode);
        if (locked)
            m_reader->Unlock();
        // Markers are bytes from 0 to 255, so -1 cannot be mistaken for one.
        if (!found)
            return -1;
        // The header and the record are filled separately, so both ids are checked to show that
        // they belong to the same pair.
        EXPECT_EQ(static_cast<LONG>(header.nId), setup);
        EXPECT_EQ(static_cast<LONG>(rec.nId), node);
        return rec.by16[0];
    }

    // For tests that call the look-ups directly; they take and release the reader's lock
    // themselves.
    CIpcBuffer& Reader() { return *m_reader; }

  private:
    // Takes no lock of its own and relies on the one Write holds. A header block has room for one
    // record, and its count is set to 1 to match.
    void AddHeader(LONG setup)
    {
        sNodeResultHeader header;
        header.nId = static_cast<DWORD>(setup);
        const uint32_t i = m_writer->Buffer().AddBlock(1, sizeof header, sizeof header);
        m_writer->WriteRecord(static_cast<int>(i + 1), 1, header);
        m_writer->Buffer().SetRecordCount(i, 1);
    }

    std::string m_name;
    std::unique_ptr<CIpcBuffer> m_writer;
    std::unique_ptr<CIpcBuffer> m_reader;
};

TEST_F(AdjResultBuffer, ThePairOfTheSetupWithTheNodeAndAnAcceptedStatusGivesTheResult)
{
    Write({
        {7, {{3, 5, 11}}},             // status 5: accepted only with mode 0
        {8, {{3, 0, 12}}},             // another set-up
        {7, {{4, 0, 13}}},             // the set-up without the node: go on
        {7, {{4, 0, 14}, {3, 0, 15}}}, // the node's record after another's
    });
    EXPECT_EQ(Read(7, 3, 0), 11);
    // Mode 1 refuses status 5 in the first pair, passes the pair of set-up 8, finds no node 3 in
    // the third pair and reaches marker 15 as the second record of the last one.
    EXPECT_EQ(Read(7, 3, 1), 15);
    EXPECT_EQ(Read(8, 3, 1), 12);
    // Two pairs of set-up 7 hold an acceptable record of node 4; the earlier one, marker 13, wins
    // over 14.
    EXPECT_EQ(Read(7, 4, 1), 13);
    EXPECT_EQ(Read(7, 9, 0), -1);
    EXPECT_EQ(Read(9, 3, 0), -1);
}

TEST_F(AdjResultBuffer, OnlyTheFirstRecordOfTheNodeInAPairCounts)
{
    Write({{7, {{3, 5, 11}, {3, 0, 12}}}, {7, {{3, 0x200000, 13}}}});
    // The first record of node 3 has status 5 and is refused, and the record with status 0 behind
    // it is not considered. The second pair's 0x200000 does not pass mode 1 either.
    EXPECT_EQ(Read(7, 3, 1), -1);
    // A refused pair does not end the search: status 5 fails in mode 2 as well, but the walk goes
    // on to the second pair, where 0x200000 is accepted.
    EXPECT_EQ(Read(7, 3, 2), 13);
}

TEST_F(AdjResultBuffer, AnOddBlockCountEndsTheWalkWithoutThrowing)
{
    // A lone header block at the end is not a pair; reading must not run past
    // the block count.
    Write({{7, {{3, 5, 11}}}}, true, 7);
    // Refusing status 5 sends the walk on to the third block, a header that even names set-up 7
    // but has no record block after it.
    EXPECT_EQ(Read(7, 3, 1), -1);
    EXPECT_EQ(Read(7, 3, 0), 11);
    // Now the lone header is the only block, so there is not one complete pair to look at.
    Write({}, true, 7);
    EXPECT_EQ(Read(7, 3, 0), -1);
}

TEST_F(AdjResultBuffer, ARecordCountBeyondTheBlocksRoomIsNotFollowed)
{
    // The first block claims 51 records with room for one. The walk must neither read past that
    // room nor give up, since the wanted record lies in the next pair.
    Write({{7, {{4, 0, 11}}, 50}, {7, {{3, 0, 12}}}});
    EXPECT_EQ(Read(7, 3, 1), 12);
}

TEST_F(AdjResultBuffer, AnEmptyBufferHasNoResult)
{
    // Nothing has been written, so the buffer has no blocks; Read copes with a lock that is not
    // granted.
    EXPECT_EQ(Read(1, 1, 0), -1);
}

TEST_F(AdjResultBuffer, ShortHeaderFormReadsTheIdAtByte20)
{
    // Empties the buffer first, so the two blocks added below form its only pair.
    Write({});
    // Headers carrying the id at 20: a 24-byte record.
    CIpcBuffer writer(Reader().GetName(), 1);
    ASSERT_TRUE(writer.Lock());
    sShortResultHeader header{};
    // Byte 20 of the record holds this id, which the short form compares with the set-up asked
    // for.
    header.nSetupId = 5;
    uint32_t i = writer.Buffer().AddBlock(1, sizeof header, sizeof header);
    writer.WriteRecord(static_cast<int>(i + 1), 1, header);
    sNodeResult rec;
    rec.nId = 3;
    rec.nStatus = 0;
    i = writer.Buffer().AddBlock(2, sizeof rec, sizeof rec);
    writer.WriteRecord(static_cast<int>(i + 1), 1, rec);
    writer.Buffer().SetRecordCount(i, 1);
    writer.Unlock();

    ASSERT_TRUE(Reader().Lock());
    sShortResultHeader out{};
    // The record pointer may be null when only the header is wanted; the return value still
    // reports the find.
    EXPECT_EQ(CAdjDefList::ReadResultShortHeader(Reader(), 5, 3, &out, nullptr, 1), 1);
    EXPECT_EQ(out.nSetupId, 5);
    // The long form finds no id at 32 in a 24-byte header.
    EXPECT_EQ(CAdjDefList::ReadResult(Reader(), 0, 3, nullptr, nullptr, 0), 0);
    Reader().Unlock();
}

TEST_F(AdjResultBuffer, PriorityWalkTriesOnlyTheFirstSetupOfEachPriority)
{
    // Set-up 1 gets no result, and set-up 5 has one in the buffer but is never added to the list.
    Write({{2, {{3, 0, 21}}}, {3, {{3, 0, 31}}}, {5, {{3, 0x200000, 51}}}});
    CAdjDefList list;
    AddSetup(list, 1, 0, 0);  // no result of its own
    AddSetup(list, 2, 0, 0);  // same priority: never tried
    AddSetup(list, 4, -1, 1); // outside the priority list
    AddSetup(list, 3, 1, 0);

    ASSERT_TRUE(Reader().Lock());
    sNodeResultHeader header;
    sNodeResult result;
    // Priority 0 yields set-up 1, which has no result. Set-up 2 shares that priority and is passed
    // over although marker 21 is waiting for it, so the walk moves on to priority 1 and returns
    // set-up 3 with marker 31.
    EXPECT_EQ(list.FindByPriorityWithResult(Reader(), 3, &header, &result, 1), list.FindById(3));
    EXPECT_EQ(result.by16[0], 31);

    // By id, by priority 0, and the ids below -1.
    EXPECT_EQ(list.FindComputation(Reader(), 2, 3, nullptr, &result, 1), list.FindById(2));
    EXPECT_EQ(list.FindComputation(Reader(), 0, 3, nullptr, &result, 1), nullptr); // set-up 1 has none
    // An id of -1 asks for the priority walk and so ends at set-up 3, as the direct call did. The
    // id -2 and the unknown id 9 give a null pointer.
    EXPECT_EQ(list.FindComputation(Reader(), -1, 3, nullptr, &result, 1), list.FindById(3));
    EXPECT_EQ(list.FindComputation(Reader(), -2, 3, nullptr, &result, 1), nullptr);
    EXPECT_EQ(list.FindComputation(Reader(), 9, 3, nullptr, &result, 1), nullptr);

    // This look-up follows the order of the array, not the priorities. Ids 0 and 9 are not in the
    // list and set-up 1 has no result, so set-up 2 is returned, which the priority walk above
    // never tries.
    CDWordArray ids;
    ids.Add(0);
    ids.Add(9);
    ids.Add(1);
    ids.Add(2);
    ids.Add(3);
    EXPECT_EQ(list.FindFirstWithResult(Reader(), ids, 3, nullptr, nullptr, 1), list.FindById(2));

    // No set-up has an accepted result of node 4; the result keeps status 2.
    sNodeResult priority;
    EXPECT_FALSE(list.GetPriorityResult(Reader(), 4, &priority, 1));
    EXPECT_EQ(priority.nStatus, 2u);
    EXPECT_EQ(priority.nSize, 0u);
    // The same structure is used again, so the marker shows that a successful call replaces what
    // the failed one left.
    EXPECT_TRUE(list.GetPriorityResult(Reader(), 3, &priority, 1));
    EXPECT_EQ(priority.by16[0], 31);
    Reader().Unlock();
}

// --- Copy and compare -------------------------------------------------------------------

TEST(AdjDefList, CopyAndCompare)
{
    sObsDef obs;
    obs.nId = 3;
    CAdjDefList list;
    AddSetup(list, 1, 0, 0, "a")->AddObservationRecord(&obs, nullptr);
    AddSetup(list, 2, -1, 1, "b");

    CAdjDefList copy;
    // The target already holds a set-up, which the assignment has to drop; otherwise id 9 would
    // remain in the list compared below.
    AddSetup(copy, 9, 0, 0);
    copy = list;
    EXPECT_EQ(Ids(copy), (std::vector<LONG>{1, 2}));
    // Different pointers show that the set-ups themselves were copied. The later changes to the
    // copy depend on this, as they must not reach the original.
    EXPECT_NE(copy.GetAt(0), list.GetAt(0));
    EXPECT_EQ(copy.Compare(list), 0);
    // Assigning a list to itself must not empty it before the copying starts.
    copy = copy;
    EXPECT_EQ(copy.GetCount(), 2);

    std::strcpy(copy.GetAt(1)->GetDef().szName, "c");
    EXPECT_NE(copy.Compare(list), 0);
    // The setting is changed and the name put back, so the settings are the one difference left
    // and the comparison can name that kind.
    copy.GetAt(1)->GetDef().nSetting72 = 3;
    std::strcpy(copy.GetAt(1)->GetDef().szName, "b");
    EXPECT_EQ(copy.Compare(list), kAdjCompareSettings);
    // The settings still differ here, yet the result is 1: a different number of set-ups takes
    // precedence over differences within them.
    AddSetup(copy, 5, 0, 0);
    EXPECT_EQ(copy.Compare(list), 1);
}

// --- Priorities ---------------------------------------------------------------------------

TEST(AdjDefList, NormalisePrioritiesNumbersTheOutsideSetupsBehindTheInsideOnes)
{
    // The inside set-ups have priorities 0 and 2, so the outside ones are numbered from 3. The gap
    // at 1 is not closed.
    CAdjDefList list;
    AddSetup(list, 1, 0, 0);
    AddSetup(list, 2, -1, 2);
    AddSetup(list, 3, 2, 0);
    AddSetup(list, 4, -1, 1);
    AddSetup(list, 5, -3, 0 + 3); // a level the rules do not know: left alone

    // The result is the highest absolute number given. Set-up 4 gets -3 and set-up 2 gets -4,
    // although set-up 2 stands earlier in the list, because level 1 goes before level 2.
    EXPECT_EQ(list.NormalisePriorities(), 4);
    EXPECT_EQ(list.FindById(4)->GetDef().nPriority, -3); // level 1 first
    EXPECT_EQ(list.FindById(2)->GetDef().nPriority, -4);
    EXPECT_EQ(list.FindById(2)->GetDef().nLevel, 2);
    EXPECT_EQ(list.FindById(5)->GetDef().nPriority, -3);
    // Normalising also stamps the list as version 5, which the shortcut for consistent lists
    // relies on.
    EXPECT_EQ(list.GetVersion(), 5);
}

TEST(AdjDefList, NormalisePrioritiesWithoutAnInsideSetupPromotesTheFirst)
{
    // With no level-0 set-up the first in the list is moved inside: priority 0 and level 0. The
    // second stays outside and is numbered right behind it as -1.
    CAdjDefList list;
    AddSetup(list, 1, -1, 1);
    AddSetup(list, 2, -1, 1);
    EXPECT_EQ(list.NormalisePriorities(), 1);
    EXPECT_EQ(list.FindById(1)->GetDef().nPriority, 0);
    EXPECT_EQ(list.FindById(1)->GetDef().nLevel, 0);
    EXPECT_EQ(list.FindById(2)->GetDef().nPriority, -1);
    EXPECT_EQ(list.FindById(2)->GetDef().nLevel, 1);

    CAdjDefList empty;
    EXPECT_EQ(empty.NormalisePriorities(), -1);
}

TEST(AdjDefList, NormalisePrioritiesStopsOnAConsistentVersion5List)
{
    CAdjDefList list;
    AddSetup(list, 1, 1, 0);
    AddSetup(list, 2, -7, 1); // m + 1 equals the count
    // The highest inside priority is 1, and 1 + 1 equals the two set-ups in the list. Together
    // with version 5 this counts as consistent, so -7 is left alone and the result is the inside
    // maximum.
    list.SetVersion(5);
    EXPECT_EQ(list.NormalisePriorities(), 1);
    EXPECT_EQ(list.FindById(2)->GetDef().nPriority, -7);
    // An older version switches the shortcut off: set-up 2 is renumbered from -7 to -2 and the
    // result becomes 2.
    list.SetVersion(4);
    EXPECT_EQ(list.NormalisePriorities(), 2);
    EXPECT_EQ(list.FindById(2)->GetDef().nPriority, -2);
    EXPECT_EQ(list.GetVersion(), 5);
}

// A damaged set-up file may hold a level-0 priority at the very top of the
// 32-bit range (2147483647 read by ReadFromFile); numbering the other set-ups
// behind it ran past the range. Such a priority counts as out of range: its
// set-up is numbered behind the highest one, and a second pass changes nothing.
TEST(AdjDefList, NormalisePrioritiesNumbersPrioritiesAtTheTopOfTheRangeBehindTheOthers)
{
    constexpr LONG kTop = std::numeric_limits<LONG>::max();
    // The lowest value has no positive counterpart in 32 bits, so code that takes absolute values
    // has to treat it apart.
    constexpr LONG kBottom = std::numeric_limits<LONG>::min();
    struct Setup {
        LONG priority, level;
    };
    // Set-ups get the ids 1, 2 and so on from their position; the expected priorities are in the
    // same order.
    struct Case {
        const char* legend;
        std::vector<Setup> setups; // ids 1, 2, ...
        LONG result;
        std::vector<LONG> priorities;
    };
    // In the first row the top value is out of range, so its set-up takes 1 behind the 0 and the
    // outside one takes -2. In the fifth, kTop - 2 still leaves a number for the one set-up behind
    // it, so it is kept and the other becomes -(kTop - 1). In the last, a level below 0 ends up
    // inside, with priority 1.
    const Case cases[] = {
        {"the highest priority before an outside set-up", {{0, 0}, {kTop, 0}, {-1, 1}}, 2, {0, 1, -2}},
        {"the only level-0 set-up at the top: the first takes 0", {{kTop, 0}, {-1, 1}}, 1, {0, -1}},
        {"both ends of the range", {{0, 0}, {kBottom, 0}, {-kTop, 0}, {kTop, 0}}, 3, {0, 1, 2, 3}},
        {"an outside set-up first", {{-1, 1}, {kTop, 0}, {-1, 2}}, 2, {0, 1, -2}},
        {"room left for every set-up: kept", {{kTop - 2, 0}, {-1, 1}}, kTop - 1, {kTop - 2, -(kTop - 1)}},
        {"a level below 0 at the bottom of the range", {{0, 0}, {kBottom, -1}}, 1, {0, 1}},
    };
    for (const Case& c : cases) {
        CAdjDefList list;
        LONG id = 0;
        for (const Setup& s : c.setups)
            AddSetup(list, ++id, s.priority, s.level);
        list.SetVersion(6);
        EXPECT_EQ(list.NormalisePriorities(), c.result) << c.legend;
        std::vector<LONG> priorities;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            priorities.push_back(list.GetNextSetup(pos)->GetDef().nPriority);
        EXPECT_EQ(priorities, c.priorities) << c.legend;
        // A priority of 0 or more must go with level 0, also for set-ups whose level was something
        // else before.
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const sAdjustDef& def = list.GetNextSetup(pos)->GetDef();
            if (def.nPriority >= 0) {
                EXPECT_EQ(def.nLevel, 0) << c.legend << ", set-up " << def.nId;
            }
        }
        // Normalising its own output must change nothing, or priorities would drift with each
        // pass.
        EXPECT_EQ(list.NormalisePriorities(), c.result) << c.legend << ", again";
        std::vector<LONG> again;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            again.push_back(list.GetNextSetup(pos)->GetDef().nPriority);
        EXPECT_EQ(again, c.priorities) << c.legend << ", again";
    }
}

TEST(AdjDefList, BuildPriorityOrder)
{
    CAdjDefList list;
    CAdjustDef* a = AddSetup(list, 1, 2, 0);  // wants index 2
    CAdjustDef* b = AddSetup(list, 2, -5, 1); // out of range: appended
    CAdjustDef* c = AddSetup(list, 3, 0, 0);
    CAdjustDef* d = AddSetup(list, 4, -3, 2);

    CPtrArray order;
    // Set-up 1 asks for index 2, but nothing holds index 1, so it moves up to 1. The two outside
    // set-ups follow at 2 and 3. The result is the last index used, not the count.
    EXPECT_EQ(list.BuildPriorityOrder(order), 3);
    ASSERT_EQ(order.GetSize(), 4);
    EXPECT_EQ(order[0], c);
    EXPECT_EQ(order[1], a);
    EXPECT_EQ(order[2], b);
    EXPECT_EQ(order[3], d);
    // Each index is written back as the priority, negated for set-ups outside the list: index 2
    // becomes -2 and index 3 becomes -3. The levels of the outside ones stay.
    EXPECT_EQ(a->GetDef().nPriority, 1);
    EXPECT_EQ(b->GetDef().nPriority, -2);
    EXPECT_EQ(b->GetDef().nLevel, 1);
    EXPECT_EQ(d->GetDef().nPriority, -3);

    CAdjDefList empty;
    // The array still holds four pointers from the call above; an empty list clears it and returns
    // -1, the last index of nothing.
    EXPECT_EQ(empty.BuildPriorityOrder(order), -1);
    EXPECT_EQ(order.GetSize(), 0);
}

TEST(AdjDefList, BuildPriorityOrderPutsAnOutsideSetupOnIndexZeroIntoTheList)
{
    CAdjDefList list;
    CAdjustDef* a = AddSetup(list, 1, -1, 1);
    CAdjustDef* b = AddSetup(list, 2, -1, 2);
    CPtrArray order;
    // Index 0 cannot carry a minus sign, so a set-up placed there could not be marked as outside
    // by its priority. It is moved inside with level 0, while the second keeps its level and gets
    // -1.
    EXPECT_EQ(list.BuildPriorityOrder(order), 1);
    EXPECT_EQ(order[0], a);
    EXPECT_EQ(a->GetDef().nPriority, 0);
    EXPECT_EQ(a->GetDef().nLevel, 0);
    EXPECT_EQ(b->GetDef().nPriority, -1);
    EXPECT_EQ(b->GetDef().nLevel, 2);
}

// Objects and nodes where set-up 2 uses object 10 and set-up 3 objects 10
// and 11 (through observations from their nodes).
class AdjObjectSetups : public ::testing::Test
{
  protected:
    // A set-up reaches an object through its observation's from-node: observation 1 leads to node
    // 100 and object 10, observation 2 to node 110 and object 11. Object 12 has number -1 and no
    // node.
    void SetUp() override
    {
        AddObject(10, 0);
        AddObject(11, 1);
        AddObject(12, -1);
        AddNode(100, 10);
        AddNode(110, 11);
        m_obs[0].nId = 1;
        m_obs[0].nFromNode = 100;
        m_obs[1].nId = 2;
        m_obs[1].nFromNode = 110;
        AddSetup(m_list, 1, 0, 0);
        AddSetup(m_list, 2, -1, 1)->AddObservationRecord(&m_obs[0], nullptr);
        CAdjustDef* three = AddSetup(m_list, 3, -2, 1);
        three->AddObservationRecord(&m_obs[0], nullptr);
        three->AddObservationRecord(&m_obs[1], nullptr);
    }
    void TearDown() override
    {
        m_objects.DeleteAll();
        m_nodes.DeleteAll();
    }
    void AddObject(LONG id, LONG number)
    {
        auto* o = new sObjDef;
        o->nId = id;
        o->nNumber = number;
        // Derived from the id so that the value a look-up returns shows which object it came from:
        // 100 can only be object 10.
        o->nSetting252 = id * 10;
        m_objects.AddTail(o);
    }
    void AddNode(LONG id, LONG object)
    {
        auto* n = new sNodeDef;
        n->nId = id;
        n->nType = 4;
        n->nObjId = object;
        m_nodes.AddTail(n);
    }

    CDefList<sObjDef> m_objects;
    CDefList<sNodeDef> m_nodes;
    sObsDef m_obs[2];
    // Declared last and so destroyed first, before the observations its entries were made from.
    CAdjDefList m_list;
};

TEST_F(AdjObjectSetups, AssignObjectPrioritiesNumbersEveryUseOfANumberedObject)
{
    // The numbers count on over objects and their users: object 10 gives 1 to set-up 2 and 2 to
    // set-up 3, then object 11 gives 3 to set-up 3, overwriting the 2. Priority 2 is therefore
    // left unused.
    EXPECT_EQ(m_list.AssignObjectPriorities(&m_objects, nullptr, &m_nodes), 1);
    EXPECT_EQ(m_list.FindById(2)->GetDef().nPriority, 1);
    EXPECT_EQ(m_list.FindById(2)->GetDef().nLevel, 0);
    EXPECT_EQ(m_list.FindById(3)->GetDef().nPriority, 3); // the last of its two numbers
    EXPECT_EQ(m_list.GetVersion(), 5);
    EXPECT_EQ(m_list.AssignObjectPriorities(nullptr, nullptr, &m_nodes), 0);
}

TEST_F(AdjObjectSetups, FindComputationForObjectTakesTheLowestPriorityUsingObjectNumberZero)
{
    LONG setup = 0;
    LONG value = 0;
    EXPECT_FALSE(m_list.FindComputationForObject(&m_objects, &m_nodes, setup, value)); // none inside uses it
    // Without a match the set-up id is overwritten with -1, but the value of object number zero is
    // filled in all the same.
    EXPECT_EQ(setup, -1);
    EXPECT_EQ(value, 100);

    // Priorities of 0 or more bring both users into the search, even though their level is still
    // 1. The lower number 4 beats 6, so set-up 3 is found before set-up 2 despite its place in the
    // list.
    m_list.FindById(3)->GetDef().nPriority = 4;
    m_list.FindById(2)->GetDef().nPriority = 6;
    EXPECT_TRUE(m_list.FindComputationForObject(&m_objects, &m_nodes, setup, value));
    EXPECT_EQ(setup, 3);
    EXPECT_EQ(value, 100);
}

// --- Reference point ------------------------------------------------------------------------

TEST(AdjDefList, ReferenceGoesToEverySetup)
{
    CAdjDefList empty;
    const double point[3] = {1.0, 2.0, 3.0};
    EXPECT_EQ(empty.SetReference(point, 4, 0, 25), 0);
    EXPECT_EQ(empty.SetReferenceFrom(nullptr), 0);

    CAdjDefList list;
    AddSetup(list, 1, 0, 0);
    CAdjustDef* second = AddSetup(list, 2, 1, 0);
    AddSetup(list, 3, 2, 0);
    // The reference is put into the middle set-up, so that neither the first nor the last one in
    // the list could supply these values by accident.
    second->GetDef().dRef[1] = 5.0;
    second->GetDef().nRefId = 8;
    second->GetDef().byRefSet = 1;
    second->GetDef().byRefKind = 0;
    // With no source given, the reference marked as set is spread to the others, including its id
    // and kind.
    EXPECT_EQ(list.SetReferenceFrom(nullptr), 1);
    for (int i = 0; i < 3; ++i) {
        const sAdjustDef& def = list.GetAt(i)->GetDef();
        EXPECT_EQ(def.dRef[1], 5.0);
        EXPECT_EQ(def.nRefId, 8);
        EXPECT_EQ(def.byRefKind, 0);
        EXPECT_EQ(def.byRefSet, 1);
    }
    EXPECT_EQ(list.SetReference(point, 4, 2, 0), 1);
    EXPECT_EQ(list.GetAt(0)->GetDef().dRef[2], 3.0);
}

TEST(AdjDefList, ReferenceWithoutAPointIsTheLastSetups)
{
    CAdjDefList list;
    AddSetup(list, 1, 0, 0)->GetDef().nRefId = 3;
    AddSetup(list, 2, 1, 0)->GetDef().nRefId = 6;
    // The starting values differ from the expected ones, so the checks show that the call has
    // filled in id, kind and code.
    double point[3] = {9, 9, 9};
    LONG id = 0;
    BYTE kind = 9;
    BYTE code = 9;
    EXPECT_TRUE(list.GetReference(point, id, kind, code));
    EXPECT_EQ(id, 6);
    EXPECT_EQ(kind, 2); // an unset reference is set first
    EXPECT_EQ(code, 25);
    double lat = 1;
    double lon = 1;
    // A failed conversion clears both outputs; they start at 1 to make that visible.
    EXPECT_FALSE(list.GetReferenceLatLon(lat, lon, TRUE));
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
}

TEST(AdjDefList, ReferenceLatLon)
{
    constexpr double kPi = 3.14159265358979323846;
    constexpr double tol_rad = 1e-12; // well inside float-free double arithmetic
    CAdjDefList list;
    sAdjustDef& def = AddSetup(list, 1, 0, 0)->GetDef();
    // Marked as set, so that the conversion uses the values written below instead of a default.
    def.byRefSet = 1;

    // In kind 0 the first two numbers are latitude and longitude in degrees. The last argument
    // asks for radians, so 52 comes back as about 0.9076.
    def.byRefKind = 0;
    def.dRef[0] = 52.0;
    def.dRef[1] = 4.5;
    double lat = 0;
    double lon = 0;
    EXPECT_TRUE(list.GetReferenceLatLon(lat, lon, FALSE));
    EXPECT_DOUBLE_EQ(lat, 52.0);
    EXPECT_DOUBLE_EQ(lon, 4.5);
    EXPECT_TRUE(list.GetReferenceLatLon(lat, lon, TRUE));
    EXPECT_NEAR(lat, 52.0 * kPi / 180.0, tol_rad);
    EXPECT_NEAR(lon, 4.5 * kPi / 180.0, tol_rad);

    // A point on the GRS80/WGS84 ellipsoid at 52 N 4.5 E, h = 0, made with the
    // closed geodetic-to-earth-centred formula (a = 6378137, e^2 = 0.00669437999014).
    const double a = 6378137.0;
    const double e2 = 1.0 - 0.99330562000986;
    const double phi = 52.0 * kPi / 180.0;
    const double lambda = 4.5 * kPi / 180.0;
    const double n = a / std::sqrt(1.0 - e2 * std::sin(phi) * std::sin(phi));
    // In kind 2 the three numbers are earth-centred coordinates in metres, so the conversion has
    // to recover latitude and longitude from them.
    def.byRefKind = 2;
    def.dRef[0] = n * std::cos(phi) * std::cos(lambda);
    def.dRef[1] = n * std::cos(phi) * std::sin(lambda);
    // The factor 1 - e2 accounts for the flattening along the polar axis; without it the recovered
    // latitude would be off.
    def.dRef[2] = n * (1.0 - e2) * std::sin(phi);
    EXPECT_TRUE(list.GetReferenceLatLon(lat, lon, TRUE));
    EXPECT_NEAR(lat, phi, tol_rad);
    EXPECT_NEAR(lon, lambda, tol_rad);
    EXPECT_TRUE(list.GetReferenceLatLon(lat, lon, FALSE));
    // The tolerance is now in degrees: 1e-9 is about 1.7e-11 radians, or a tenth of a millimetre
    // on the ground.
    EXPECT_NEAR(lat, 52.0, 1e-9);
    EXPECT_NEAR(lon, 4.5, 1e-9);

    // The same point under kind 1 is not converted, and the latitude goes to 0 rather than keeping
    // the 52 of the previous call.
    def.byRefKind = 1;
    EXPECT_FALSE(list.GetReferenceLatLon(lat, lon, TRUE));
    EXPECT_EQ(lat, 0.0);
}

// --- Fixed nodes -------------------------------------------------------------------------------

TEST(AdjDefList, FixedNodesSetupComesFirstWithOneEntryPerFixedNode)
{
    CDefList<sNodeDef> nodes;
    for (LONG id : {5, 6, 7}) {
        auto* n = new sNodeDef;
        n->nId = id;
        // Type 2 is what counts as fixed here; node 6 with type 4 must be left out, which leaves
        // nodes 5 and 7.
        n->nType = id == 6 ? 4 : 2;
        nodes.AddTail(n);
    }
    CDefList<sObsDef> records;
    CAdjDefList list;
    AddSetup(list, 1, 0, 0);
    // For each fixed node an observation is created in the records list, and the entry of the new
    // set-up points to it.
    EXPECT_EQ(list.AddFixedNodesSetup(&nodes, &records), 1);
    ASSERT_EQ(list.GetCount(), 2);
    const CAdjustDef* fixed = list.GetAt(0);
    EXPECT_EQ(fixed->GetDef().nId, -1);
    EXPECT_STREQ(fixed->GetDef().szName, "[Fixed Nodes]");
    ASSERT_EQ(fixed->GetEntryCount(), 2);
    ASSERT_EQ(records.GetCount(), 2);
    // Entries follow the order of the nodes, so the tail belongs to node 7. Its observation
    // borrows the node's id and has a from-node but no to-node.
    const auto* entry = static_cast<const sAdjObsEntry*>(fixed->GetEntries().GetTail());
    EXPECT_EQ(entry->pObs->nId, 7);
    EXPECT_EQ(entry->pObs->nFromNode, 7);
    EXPECT_EQ(entry->pFromNode, nodes.FindById(7));
    EXPECT_EQ(entry->pToNode, nullptr);
    EXPECT_EQ(entry->rec.dwWeightMode, 0u);
    EXPECT_EQ(entry->rec.nState, 0);

    CDefList<sNodeDef> none;
    // Without a fixed node the call still succeeds, but the list does not grow. A missing node
    // list, in contrast, returns 0.
    EXPECT_EQ(list.AddFixedNodesSetup(&none, &records), 1);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.AddFixedNodesSetup(nullptr, &records), 0);

    // The set-ups go first because their entries point to both the records and the nodes.
    list.DeleteAll();
    records.DeleteAll();
    nodes.DeleteAll();
}

// --- Rules over all set-ups ------------------------------------------------------------------

// Set-ups 1 (level 0) and 2 (level 1) over "Height" (1), "Height Aiding" (2)
// and "GPS Pseudo-Range" (3) of system 5, and a "Tide" observation (4).
class AdjListRules : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const LONG types[] = {32, 40, 20, 59};
        // Ids run one ahead of the array index, so Use with index 3 concerns observation 4.
        for (int i = 0; i < 4; ++i) {
            m_obs[i].nId = i + 1;
            m_obs[i].nType = types[i];
            m_obs[i].nSysId = 5;
            m_obs[i].nFromNode = 10;
        }
        m_one = AddSetup(m_list, 1, 0, 0);
        m_two = AddSetup(m_list, 2, -1, 1);
    }
    // The order matters: the entry must exist before it can be switched to used, and FindEntry
    // would give a null pointer without it. The limit is written straight into the entry, so the
    // set-up's minimum is not adjusted.
    void Use(CAdjustDef* setup, int index, float limit)
    {
        setup->AddObservationRecord(&m_obs[index], nullptr);
        setup->UseObservation(&m_obs[index]);
        setup->FindEntry(m_obs[index].nId)->rec.fTimeLimit = limit;
    }

    sObsDef m_obs[4];
    CAdjDefList m_list;
    CAdjustDef* m_one = nullptr;
    CAdjustDef* m_two = nullptr;
};

TEST_F(AdjListRules, HeightModeAndTheAnySetupQuestions)
{
    // The answers are -1 for no height observation in use, 0 for "Height" and 1 once a set-up uses
    // "Height Aiding", even if another one uses plain "Height". The last two arguments are a
    // set-up to skip and the highest level to consider, -1 switching either off.
    EXPECT_EQ(m_list.FindHeightMode(5, -1, -1), -1);
    Use(m_one, 0, 10.0f);
    EXPECT_EQ(m_list.FindHeightMode(5, -1, -1), 0);
    Use(m_two, 1, 10.0f);
    EXPECT_EQ(m_list.FindHeightMode(5, -1, -1), 1);
    EXPECT_EQ(m_list.FindHeightMode(5, -1, 0), 0); // set-up 2 is at level 1
    EXPECT_EQ(m_list.FindHeightMode(5, 2, -1), 0); // set-up 2 skipped
    EXPECT_EQ(m_list.FindHeightMode(6, -1, -1), -1);

    EXPECT_TRUE(m_list.AnyUsesHeightKind(5, 1, -1)); // "Height Aiding" is a height kind too
    // Skipping set-up 2 removes the one place where the aiding observation is used.
    EXPECT_FALSE(m_list.AnyUsesAidingKind(5, 2, -1));
    m_one->AddObservationRecord(&m_obs[3], nullptr); // state 2
    EXPECT_TRUE(m_list.AnyHasObservation(4, -1, 0));
    EXPECT_FALSE(m_list.AnyHasObservation(4, 1, -1));
    EXPECT_TRUE(m_list.AnyHasObservationInState(4, kAdjStateUnused, -1, -1));
    EXPECT_FALSE(m_list.AnyHasObservationInState(4, kAdjStateUsed, -1, -1));
    // Observation 2 is used in set-up 2 at level 1, so it is found with the limit 1 and missed
    // with the limit 0.
    EXPECT_TRUE(m_list.AnyHasObservationInState(2, kAdjStateUsed, -1, 1));
    EXPECT_FALSE(m_list.AnyHasObservationInState(2, kAdjStateUsed, -1, 0));
}

TEST_F(AdjListRules, SettingTimeLimitsLowersTheSetupMinimumInsideFiveToSixty)
{
    Use(m_one, 3, 20.0f);
    Use(m_two, 3, 20.0f);
    Use(m_two, 2, 20.0f);
    m_one->GetDef().fMinTimeLimit = 15.0f;
    m_two->GetDef().fMinTimeLimit = 15.0f;

    // The third argument is a factor: 8.0 times 2.5 gives the second limit of 20.0. Since 8 lies
    // between 5 and 60 and below the old 15, it also becomes the minimum of both set-ups.
    m_list.SetTimeLimits(4, 8.0f, 2.5f);
    EXPECT_EQ(m_one->FindEntry(4)->rec.fTimeLimit, 8.0f);
    EXPECT_EQ(m_one->FindEntry(4)->rec.fSecondLimit, 20.0f);
    EXPECT_EQ(m_one->GetDef().fMinTimeLimit, 8.0f);
    EXPECT_EQ(m_two->GetDef().fMinTimeLimit, 8.0f);

    m_list.SetTimeLimit(4, 3.0f); // below 5: the minimum stays
    EXPECT_EQ(m_two->FindEntry(4)->rec.fTimeLimit, 3.0f);
    // A positive second limit is replaced by the new limit as well, so the 20.0 from the earlier
    // call becomes 3.0.
    EXPECT_EQ(m_two->FindEntry(4)->rec.fSecondLimit, 3.0f);
    EXPECT_EQ(m_two->GetDef().fMinTimeLimit, 8.0f);

    m_list.SetTimeLimit(3, 6.0f); // only set-up 2 has observation 3
    EXPECT_EQ(m_two->FindEntry(3)->rec.fTimeLimit, 6.0f);
    EXPECT_EQ(m_two->FindEntry(3)->rec.fSecondLimit, 0.0f); // not positive: stays
    EXPECT_EQ(m_two->GetDef().fMinTimeLimit, 6.0f);
    EXPECT_EQ(m_one->GetDef().fMinTimeLimit, 8.0f);

    // The type is looked up in this list, not in the set-ups: type 59 leads to observation 4,
    // whose entries then get the limit. The list holds copies on the heap, which DeleteAll
    // releases at the end.
    CDefList<sObsDef> observations;
    for (const sObsDef& o : m_obs)
        observations.AddTail(new sObsDef(o));
    m_list.SetTimeLimitForType(&observations, 59, 70.0f); // above 60: the minimum stays
    EXPECT_EQ(m_one->FindEntry(4)->rec.fTimeLimit, 70.0f);
    EXPECT_EQ(m_one->GetDef().fMinTimeLimit, 8.0f);
    observations.DeleteAll();
}

TEST_F(AdjListRules, ListTimeLimitsOverTheSetupsLongestLimits)
{
    const float fallback = GetObsTypeDefaultB(59);
    // Stops here if the default is another value, because the maximum below is expected to rise
    // from 12 to this default.
    ASSERT_EQ(fallback, 60.0f);
    CAdjDefList empty;
    EXPECT_EQ(empty.GetMaxTimeLimit(59, TRUE, FALSE), fallback);
    EXPECT_EQ(empty.GetMinTimeLimit(59, TRUE, FALSE), fallback);

    Use(m_one, 3, 12.0f);
    Use(m_two, 3, 7.0f);
    EXPECT_EQ(m_list.GetMaxTimeLimit(59, FALSE, TRUE), 12.0f);
    EXPECT_EQ(m_list.GetMinTimeLimit(59, FALSE, TRUE), 7.0f);
    // A set-up without entries of the type contributes the default.
    CAdjustDef* three = AddSetup(m_list, 3, 1, 0);
    // The new set-up counts as 60, which lifts the maximum above 12 but leaves the minimum at 7.
    EXPECT_EQ(m_list.GetMaxTimeLimit(59, FALSE, TRUE), fallback);
    EXPECT_EQ(m_list.GetMinTimeLimit(59, FALSE, TRUE), 7.0f);
    // An entry without a limit stops both with the stop flag.
    sObsDef other = m_obs[3];
    other.nId = 9;
    three->AddObservationRecord(&other, nullptr);
    // A limit of 0 means no limit. With the stop flag it settles both questions at once, although
    // the other set-ups still have 12 and 7.
    three->FindEntry(9)->rec.fTimeLimit = 0.0f;
    EXPECT_EQ(m_list.GetMaxTimeLimit(59, TRUE, FALSE), 0.0f);
    EXPECT_EQ(m_list.GetMinTimeLimit(59, TRUE, FALSE), 0.0f);
}

TEST_F(AdjListRules, HeightModeAndFlagsGoToEverySetup)
{
    Use(m_one, 0, 10.0f);
    Use(m_one, 1, 10.0f);
    Use(m_two, 0, 10.0f);
    Use(m_two, 1, 10.0f);
    // Mode 1 keeps the aiding observation and excludes the plain height one in both set-ups,
    // matching the 1 that FindHeightMode reports for such a list.
    m_list.SetHeightMode(5, 1);
    for (CAdjustDef* setup : {m_one, m_two}) {
        EXPECT_TRUE(setup->IsObservationExcluded(1));
        EXPECT_TRUE(setup->IsObservationUsed(2));
    }

    Use(m_two, 2, 10.0f); // a GPS observation
    // Both flags are set wrong on purpose: the set-up with a GPS observation has none, and the one
    // without has it. The update must set the bit as well as clear it.
    m_two->GetDef().dwContent = 0;
    m_one->GetDef().dwContent = kAdjContentGps;
    m_list.UpdateContentFlags();
    EXPECT_EQ(m_two->GetDef().dwContent & kAdjContentGps, kAdjContentGps);
    EXPECT_EQ(m_one->GetDef().dwContent & kAdjContentGps, 0u);
    // Both arguments may be null; the flag then follows from the "Height Aiding" observation that
    // set-up 1 still uses.
    m_list.UpdateHeightFlags(nullptr, nullptr);
    EXPECT_EQ(m_one->GetDef().dwContent & kAdjContentAiding, kAdjContentAiding);
}

} // namespace
