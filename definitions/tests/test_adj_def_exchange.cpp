// The set-up list through buffers and the project database file (current and
// older layouts), and the change between pointer and id form of the entries.
// The old-layout files are assembled here field by field from their layouts.
#include "definitions/AdjDefList.h"

#include "corelink/IpcBuffer.h"
#include "definitions/DefTypes.h"
#include "definitions/fuzz/mem_db_file.h"
#include "definitions/tests/db_test_support.h"
#include "foundation/Units.h"
#include "platform/mfc/Exceptions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using dbtest::Bytes;
using dbtest::ByteWriter;

// Removes and frees the record at the index of a copied list.
void RemoveRecord(CDefList<sObsDef>& list, int index)
{
    // The stored pointer is fetched and deleted first, because removing the position only drops
    // the pointer from the list. The index counts from 0 and must exist, since nothing checks the
    // position. The records of a copied list are its own, so the source list keeps its record.
    const POSITION pos = list.FindIndex(index);
    delete static_cast<sObsDef*>(list.GetAt(pos));
    list.RemoveAt(pos);
}

// AdjExchangeDefs: system 1 with a "Latitude" (1), a "Height" (2, unit per test),
// a "Height Aiding" (3) and an observation of type 50 (4), between nodes 10
// and 11.
class AdjExchangeDefs : public ::testing::Test
{
  protected:
    // Observation ids run from 1 in list order, so the record at index i has id i + 1; the tests
    // that remove a record by index rely on this. A second node of 0 means the observation has
    // only one node.
    void SetUp() override
    {
        AddObs(1, 30, 10, 0);
        AddObs(2, 32, 10, 0);
        AddObs(3, 40, 10, 0);
        AddObs(4, 50, 10, 11);
        for (LONG id : {10, 11}) {
            auto* n = new sNodeDef;
            n->nId = id;
            n->nType = 4;
            m_nodes.AddTail(n);
        }
    }
    void TearDown() override
    {
        // The set-ups go first, because their entries hold plain pointers into the observation and
        // node lists deleted after them.
        m_list.DeleteAll();
        m_obs.DeleteAll();
        m_nodes.DeleteAll();
    }
    void AddObs(LONG id, LONG type, LONG from, LONG to)
    {
        auto* o = new sObsDef;
        o->nId = id;
        o->nType = type;
        o->nSysId = 1;
        o->nFromNode = from;
        o->nToNode = to;
        // All observations start in the same unit. The scaling test changes the unit of
        // observation 2 alone.
        o->nUnitType = UNIT_TYPE_SURVEY_UNIT;
        m_obs.AddTail(o);
    }
    // A set-up with an entry for each of the observation ids.
    CAdjustDef* AddSetup(CAdjDefList& list, LONG id, LONG priority, std::initializer_list<LONG> obsIds)
    {
        // The level follows from the priority: 0 for a priority of 0 or more, otherwise 1. Reading
        // normalises these two fields, so a set-up that broke this pairing might not compare equal
        // after a round trip.
        auto* setup = new CAdjustDef(id, ("setup " + std::to_string(id)).c_str());
        setup->GetDef().nPriority = priority;
        setup->GetDef().nLevel = priority >= 0 ? 0 : 1;
        setup->GetDef().byRefSet = 1;
        setup->GetDef().nSetting96 = 5;
        for (LONG obsId : obsIds) {
            // The result is used unchecked two lines on, so the ids passed must be among the
            // fixture's 1 to 4.
            sObsDef* obs = m_obs.FindById(obsId);
            auto* entry = new sAdjObsEntry;
            entry->pObs = obs;
            entry->pFromNode = m_nodes.FindById(obs->nFromNode);
            entry->pToNode = m_nodes.FindById(obs->nToNode);
            entry->rec.nState = kAdjStateUsed;
            entry->rec.dwWeightMode = 64 | 2;
            entry->rec.fValue = 1.5f;
            entry->rec.fTimeLimit = 12.0f;
            entry->rec.fValue52 = 2.0f;
            // From here the set-up holds the entry and the test does not delete it. The
            // observation and nodes it points to stay with the fixture.
            EXPECT_EQ(setup->AddObservation(entry), 1);
        }
        // The list takes the set-up over; the returned pointer is good only until the list deletes
        // its records.
        list.AddTail(setup);
        return setup;
    }
    std::vector<LONG> EntryIds(const CAdjustDef* setup) const
    {
        // Reads each id through the observation pointer, so the set-up must be in pointer form.
        // After IdsFromPointers the pointers are null until ResolveIds has run.
        std::vector<LONG> ids;
        for (POSITION pos = setup->GetEntries().GetHeadPosition(); pos;)
            ids.push_back(static_cast<const sAdjObsEntry*>(setup->GetEntries().GetNext(pos))->pObs->nId);
        return ids;
    }
    const sAdjObsEntry* Entry(const CAdjustDef* setup, int index) const
    {
        // The index counts from 0 in the order the entries were added, and must exist.
        return static_cast<const sAdjObsEntry*>(
            setup->GetEntries().GetAt(setup->GetEntries().FindIndex(index)));
    }
    void ReadFile(CAdjDefList& list, const Bytes& bytes, BOOL hasVersion, bool withObs = true)
    {
        // With hasVersion FALSE the bytes start directly with the set-up count. With withObs false
        // the reader gets no observation list, and so can resolve no entry.
        MemDbFile file(bytes.data(), bytes.size());
        list.ReadFromFile(file, withObs ? &m_obs : nullptr, &m_nodes, hasVersion);
    }

    CDefList<sObsDef> m_obs;
    CDefList<sNodeDef> m_nodes;
    CAdjDefList m_list;
};

// --- AdjExchangeBuffers ----------------------------------------------------------------------------

class AdjExchangeBuffers : public AdjExchangeDefs
{
  protected:
    void SetUp() override
    {
        // This override replaces the base set-up, so it has to call it for the observations and
        // nodes. The base TearDown still runs as it is.
        AdjExchangeDefs::SetUp();
        m_name = dbtest::UniqueName("ADJSET");
        m_writer = std::make_unique<CIpcBuffer>(m_name.c_str(), 1);
    }
    void AddPlaceholders(int n)
    {
        // Fills the front of the buffer so that the set-up blocks start at a later index. The ids
        // count from 1, so with 36 blocks they include 16 and 18, the ids of the set-up blocks
        // too; a reader has to go by position.
        for (int b = 0; b < n; ++b)
            m_writer->Buffer().AddBlock(static_cast<uint32_t>(b + 1), 4, 4);
    }
    std::string m_name;
    std::unique_ptr<CIpcBuffer> m_writer;
};

TEST_F(AdjExchangeBuffers, WrittenSetupsReadBackTheSame)
{
    // Each set-up takes two blocks, its record (id 16) and its entries (id 18). The second set-up
    // has no entries but still writes an empty entry block, which keeps the pairs regular: 2
    // set-ups give 4 blocks.
    AddSetup(m_list, 1, 0, {1, 4});
    AddSetup(m_list, 2, -1, {});
    // The lock is held over both the writing and the reading back.
    ASSERT_TRUE(m_writer->Lock());
    EXPECT_EQ(m_list.WriteToIpcBuffer(*m_writer), 1);
    Hvl::MultiIPCBuffer& blocks = m_writer->Buffer();
    ASSERT_EQ(blocks.GetBlockCount(), 4u);
    EXPECT_EQ(blocks.GetBlockId(0), 16u);
    EXPECT_EQ(blocks.GetRecordSize(0), 176u);
    EXPECT_EQ(blocks.GetRecordCount(0), 1u);
    EXPECT_EQ(blocks.GetBlockId(1), 18u);
    EXPECT_EQ(blocks.GetRecordSize(1), 80u);
    EXPECT_EQ(blocks.GetRecordCount(1), 2u);
    EXPECT_EQ(blocks.GetRecordCount(3), 0u);
    // Ids in the pointer slots.
    sAdjObsRecord stored;
    // ReadRecord counts blocks and records from 1, unlike the GetBlock calls above, which count
    // from 0. Block 2, record 2 is therefore the second entry of the first set-up, the one for
    // observation 4.
    ASSERT_EQ(m_writer->ReadRecord(2, 2, stored), 1);
    EXPECT_EQ(stored.nObsId, 4);
    EXPECT_EQ(stored.nFromNodeId, 10);
    EXPECT_EQ(stored.nToNodeId, 11);

    CAdjDefList back;
    // The start block is counted from 1 as well, so 1 means the block at index 0.
    EXPECT_EQ(back.ReadFromIpcBuffer(*m_writer, 1, &m_obs, &m_nodes), 1);
    m_writer->Unlock();
    EXPECT_EQ(back.GetVersion(), 6);
    ASSERT_EQ(back.GetCount(), 2);
    EXPECT_EQ(back.Compare(m_list), 0);
    // Compare alone would not show where the pointers lead. The entry at index 1 is observation 4,
    // whose second node must be the fixture's own record of node 11.
    EXPECT_EQ(Entry(back.GetAt(0), 1)->pToNode, m_nodes.FindById(11));
    back.DeleteAll();
}

TEST_F(AdjExchangeBuffers, ThirtyEightBlocksHoldOneSetupForTheDriverThirtySevenNone)
{
    AddSetup(m_list, 3, 0, {1});
    ASSERT_TRUE(m_writer->Lock());
    // 36 placeholders and the 2 blocks of one set-up make 38. The set-up record lies at index 36,
    // which is start block 37 when counted from 1.
    AddPlaceholders(36);
    m_list.WriteToIpcBuffer(*m_writer);
    ASSERT_EQ(m_writer->Buffer().GetBlockCount(), 38u);

    // The driver's form: observations only, the node ids stay as read.
    CAdjDefList driver;
    driver.ReadFromIpcBuffer(*m_writer, 37, &m_obs, nullptr);
    ASSERT_EQ(driver.GetCount(), 1);
    EXPECT_EQ(driver.GetAt(0)->GetDef().nId, 3);
    const sAdjObsEntry* entry = Entry(driver.GetAt(0), 0);
    EXPECT_EQ(entry->pObs, m_obs.FindById(1));
    EXPECT_EQ(entry->pFromNode, nullptr);
    EXPECT_EQ(entry->rec.nFromNodeId, 10);

    // Counted from 1, this removes the last block, the entries of the set-up. The record block 37
    // is still there, but a set-up without its entry block is not taken.
    m_writer->RemoveBlocksFrom(38);
    // Emptied first, so that the count below can only come from the next read.
    driver.DeleteAll();
    driver.ReadFromIpcBuffer(*m_writer, 37, &m_obs, nullptr);
    EXPECT_EQ(driver.GetCount(), 0);
    // The version is 6 even when no set-up was read.
    EXPECT_EQ(driver.GetVersion(), 6);
    // Leaves 29 blocks, so the start block 37 lies well past the end; the result is an empty list
    // again.
    m_writer->RemoveBlocksFrom(30);
    driver.ReadFromIpcBuffer(*m_writer, 37, &m_obs, nullptr);
    EXPECT_EQ(driver.GetCount(), 0);
    m_writer->Unlock();
}

TEST_F(AdjExchangeBuffers, EntriesOfMissingObservationsAreDropped)
{
    AddSetup(m_list, 1, 0, {1, 3, 4});
    ASSERT_TRUE(m_writer->Lock());
    m_list.WriteToIpcBuffer(*m_writer);
    // The copy has its own records, so removing one leaves the fixture's list whole for the other
    // checks.
    CDefList<sObsDef> fewer(&m_obs);
    RemoveRecord(fewer, 2); // observation 3 only
    CAdjDefList back;
    back.ReadFromIpcBuffer(*m_writer, 1, &fewer, &m_nodes);
    ASSERT_EQ(back.GetCount(), 1);
    // The entry in the middle is dropped and the others keep their order.
    EXPECT_EQ(EntryIds(back.GetAt(0)), (std::vector<LONG>{1, 4}));
    // Without an observation list no entry is taken; the set-up stays.
    CAdjDefList bare;
    bare.ReadFromIpcBuffer(*m_writer, 1, nullptr, nullptr);
    ASSERT_EQ(bare.GetCount(), 1);
    EXPECT_EQ(bare.GetAt(0)->GetEntryCount(), 0);
    m_writer->Unlock();
    // The entries of this list point into the shortened copy, so they are deleted before it.
    back.DeleteAll();
    fewer.DeleteAll();
}

// --- Database file ---------------------------------------------------------------------------

TEST_F(AdjExchangeDefs, CurrentFileRoundTrip)
{
    AddSetup(m_list, 1, 0, {1, 2, 4});
    AddSetup(m_list, 2, -1, {3});
    // Starts as an empty memory file that grows as the list is written.
    MemDbFile file(nullptr, 0);
    EXPECT_EQ(m_list.WriteToFile(file), 1);
    // Version byte, set-up count, then for each set-up a 176-byte record, a 4-byte entry count and
    // 80 bytes per entry. Here that is 5 + 420 + 260 = 685 bytes.
    EXPECT_EQ(file.GetLength(), 1u + 4 + (176 + 4 + 3 * 80) + (176 + 4 + 80));

    // Byte 0 is the version; the stored entries hold the observation id, no node ids.
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, so without this the read would return nothing.
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_EQ(bytes[0], 6);
    // This is 185. The third entry, for observation 4, starts at 185 + 160 = 345, so its
    // observation id is at 377 and the word after it, which must stay 0, at 381.
    const size_t firstEntry = 1 + 4 + 176 + 4;
    LONG word = 0;
    std::memcpy(&word, &bytes[firstEntry + 2 * 80 + 32], 4);
    EXPECT_EQ(word, 4);
    std::memcpy(&word, &bytes[firstEntry + 2 * 80 + 36], 4);
    EXPECT_EQ(word, 0);

    CAdjDefList back;
    ReadFile(back, bytes, TRUE);
    EXPECT_EQ(back.Compare(m_list), 0);
    EXPECT_EQ(Entry(back.GetAt(0), 2)->pToNode, m_nodes.FindById(11)); // from the observation
    back.DeleteAll();
}

// One set-up record of the old 168-byte form: the current record without its
// priority and last word.
Bytes OldRecord(LONG id, const char* name, DWORD content, LONG level)
{
    // Builds a full current record and keeps its first 168 of 176 bytes. This works only as long
    // as the fields missing from the old form are the last ones of the structure.
    sAdjustDef def;
    CAdjustDef::InitRecord(def, id, name);
    def.dwContent = content;
    def.nLevel = level;
    def.byRefSet = 1;
    def.nSetting96 = 5;
    const BYTE* p = reinterpret_cast<const BYTE*>(&def);
    return Bytes(p, p + 168);
}

Bytes CurrentRecord(LONG id, LONG priority, float minTimeLimit = 0.0f)
{
    // The level is chosen to match the priority, so that normalising after the read has nothing to
    // change in it.
    sAdjustDef def;
    CAdjustDef::InitRecord(def, id, "current");
    def.nPriority = priority;
    def.nLevel = priority >= 0 ? 0 : 1;
    def.byRefSet = 1;
    def.nSetting96 = 5;
    def.fMinTimeLimit = minTimeLimit;
    const BYTE* p = reinterpret_cast<const BYTE*>(&def);
    return Bytes(p, p + 176);
}

// The 48-byte entry: state, flag A, float, flag B, float, flag C, whole
// seconds, (28 not read), value, observation id, (40-47 not read).
Bytes OldEntry(LONG state, LONG a, float f8, LONG b, float f16, LONG c, DWORD seconds, float value,
               LONG obsId)
{
    // Eight 4-byte words, the value, the observation id and 8 filler bytes make 48. The unread
    // places hold non-zero patterns, so a reader that took a field from a wrong offset would give
    // visibly wrong values.
    ByteWriter w;
    w.i32(state).i32(a).f32(f8).i32(b).f32(f16).i32(c).i32(static_cast<int32_t>(seconds)).i32(0x7777);
    w.f32(value).i32(obsId).fill(8, 0x55);
    return w.bytes;
}

TEST_F(AdjExchangeDefs, Version1RecordsGetPriorityMinusOneLevelOneAndNoContentFlags)
{
    ByteWriter w;
    w.u8(1).i32(2);
    // The content flags 0xFF and the level 0 are there to be overridden. The entry sets A and C
    // but not B, has 9 whole seconds and refers to observation 4.
    w.raw(OldRecord(1, "old one", 0xFF, 0)).i32(1).raw(OldEntry(0, 1, 3.0f, 0, 4.0f, 1, 9, 0.25f, 4));
    w.raw(OldRecord(2, "old two", 0x30, 2)).i32(0);
    CAdjDefList list;
    ReadFile(list, w.bytes, TRUE);
    ASSERT_EQ(list.GetCount(), 2);
    // Normalised afterwards: the first becomes the head of the priority list.
    const sAdjustDef& first = list.GetAt(0)->GetDef();
    // Both records are read with priority -1 and level 1. Normalising then gives the first one 0
    // and 0, while the second keeps -1 and 1 although its file record says level 2.
    EXPECT_EQ(first.nPriority, 0);
    EXPECT_EQ(first.nLevel, 0);
    EXPECT_EQ(first.dwContent, 0u);
    const sAdjustDef& second = list.GetAt(1)->GetDef();
    EXPECT_EQ(second.nPriority, -1);
    EXPECT_EQ(second.nLevel, 1);
    EXPECT_EQ(second.dwContent, 0u);
    EXPECT_STREQ(second.szName, "old two");
    EXPECT_EQ(list.GetVersion(), 6);

    const sAdjObsEntry* e = Entry(list.GetAt(0), 0);
    EXPECT_EQ(e->pObs, m_obs.FindById(4));
    EXPECT_EQ(e->rec.nState, 0);
    // The option bits do not follow the order of the flags in the file: A is bit 0x1, C is 0x2 and
    // B is 0x4.
    EXPECT_EQ(e->rec.dwOptions, 0x3u); // A and C set, B clear
    EXPECT_EQ(e->rec.fValue8, 3.0f);
    EXPECT_EQ(e->rec.fValue12, 4.0f);
    EXPECT_EQ(e->rec.fValue, 0.25f);
    EXPECT_EQ(e->rec.fTimeLimit, 9.0f);
    EXPECT_EQ(e->rec.fSecondLimit, 0.0f);
    // The 48-byte entry has no field for this or for the second limit, so the conversion supplies
    // 32 here and 0 there.
    EXPECT_EQ(e->rec.dwWeightMode, 32u);
    EXPECT_EQ(e->pFromNode, m_nodes.FindById(10));
    list.DeleteAll();
}

TEST_F(AdjExchangeDefs, Version0SkipsTheExtraBytesAfterEachRecord)
{
    ByteWriter w;
    w.u8(0).i32(2);
    // In version 0 each record is followed by 4 + 144 = 148 extra bytes before the entry count. If
    // they were not skipped, the 77 would be taken as the number of entries.
    w.raw(OldRecord(1, "a", 0, 1)).i32(77).fill(144, 0xEE).i32(1).raw(OldEntry(2, 0, 1, 1, 5, 0, 30, 0, 4));
    w.raw(OldRecord(2, "b", 0, 1)).i32(78).fill(144, 0xEE).i32(0);
    CAdjDefList list;
    ReadFile(list, w.bytes, TRUE);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list.GetAt(1)->GetDef().szName, "b");
    const sAdjObsEntry* e = Entry(list.GetAt(0), 0);
    EXPECT_EQ(e->rec.dwOptions, 0x4u); // only B
    EXPECT_EQ(e->rec.fTimeLimit, 30.0f);

    // Without the version byte the same content reads as version 0.
    CAdjDefList unversioned;
    // Cuts off the version byte and tells the reader that there is none.
    ReadFile(unversioned, Bytes(w.bytes.begin() + 1, w.bytes.end()), FALSE);
    EXPECT_EQ(unversioned.Compare(list), 0);
    list.DeleteAll();
    unversioned.DeleteAll();
}

TEST_F(AdjExchangeDefs, Version3EntriesAreConvertedAndAZeroTimeLimitTakesTheTypesDefault)
{
    // The older 80-byte entry: 0 state, 4 flag A, 8 float, 12 flag B,
    // 16 float, 20 flag C, 24 weight and mode, 28 value, 32 observation id,
    // 36-51 not read, 52 time limit, 56 flag D, 60 not read, 64 float,
    // 68 flag E, 72 int32, 76 int32.
    auto entry = [](LONG obsId, float limit, BYTE d, BYTE e) {
        // Flags D and E are single bytes, each padded with three zeros to a full word. The size
        // check guards the hand-built layout: a field too many or too few would shift everything
        // after it.
        ByteWriter w;
        w.i32(0).i32(0).f32(2.0f).i32(1).f32(6.0f).i32(1).i32(128 | 2).f32(0.75f).i32(obsId);
        w.fill(16, 0x44).f32(limit).u8(d).fill(3, 0).i32(0x3333).f32(8.5f).u8(e).fill(3, 0).i32(7).i32(-3);
        EXPECT_EQ(w.bytes.size(), 80u);
        return w.bytes;
    };
    ByteWriter w;
    // Version 3 already has the 176-byte record but still the older entry form. The first entry
    // has a limit of 0 and flag D, the second a limit of 15 and flag E.
    w.u8(3).i32(1).raw(CurrentRecord(5, 0)).i32(2).raw(entry(4, 0.0f, 1, 0)).raw(entry(1, 15.0f, 0, 1));
    CAdjDefList list;
    ReadFile(list, w.bytes, TRUE);
    ASSERT_EQ(list.GetCount(), 1);
    const sAdjObsEntry* a = Entry(list.GetAt(0), 0);
    // The limit of 0 is replaced by the default of the observation's type; observation 4 is of
    // type 50. The second entry keeps its 15.
    EXPECT_EQ(a->rec.fTimeLimit, GetObsTypeDefaultB(50));
    EXPECT_EQ(a->rec.dwOptions, 0x10u | 0x6u); // D, B and C; A clear
    EXPECT_EQ(a->rec.dwWeightMode, 128u | 2u);
    EXPECT_EQ(a->rec.fValue8, 2.0f);
    EXPECT_EQ(a->rec.fValue12, 6.0f);
    EXPECT_EQ(a->rec.fValue, 0.75f);
    EXPECT_EQ(a->rec.fValue56, 8.5f);
    // The file holds whole numbers here and the record floats, so the values must be converted.
    // Copying the bits would turn -3 into a NaN.
    EXPECT_EQ(a->rec.fValues60[0], 7.0f);
    EXPECT_EQ(a->rec.fValues60[1], -3.0f);
    EXPECT_EQ(a->rec.fSecondLimit, 0.0f);
    const sAdjObsEntry* b = Entry(list.GetAt(0), 1);
    EXPECT_EQ(b->rec.fTimeLimit, 15.0f);
    EXPECT_EQ(b->rec.dwOptions, 0x20u | 0x6u); // E, B and C
    list.DeleteAll();
}

TEST_F(AdjExchangeDefs, OldListsScaleTheirPositionValuesToTheHeightsUnit)
{
    // Only the Height changes its unit, yet the values of the Latitude entry are the ones scaled.
    // The factor comes from the height of the same system.
    m_obs.FindById(2)->nUnitType = UNIT_TYPE_FEET;
    const double factor = GetUnitRatio(UNIT_TYPE_SURVEY_UNIT, UNIT_TYPE_FEET);
    // With a factor of 1 the scaled and unscaled results would be equal, and the test could not
    // tell version 4 from version 6.
    ASSERT_NE(factor, 0.0);
    ASSERT_NE(factor, 1.0);

    sAdjObsRecord rec{};
    rec.dwWeightMode = 32 | 1;
    rec.fValue = 2.0f;
    rec.fValue52 = 3.0f;
    rec.fValue56 = 4.0f;
    // Works on a copy, so the same pattern can be written for several observations with only the
    // id changed.
    auto bytesOf = [](const sAdjObsRecord& r, LONG obsId) {
        sAdjObsRecord copy = r;
        copy.nObsId = obsId;
        const BYTE* p = reinterpret_cast<const BYTE*>(&copy);
        return Bytes(p, p + 80);
    };
    // Both versions are given the same bytes, so any difference in the result comes from the
    // version byte alone: 4 is scaled, 6 is not.
    for (int version : {4, 6}) {
        ByteWriter w;
        w.u8(static_cast<uint8_t>(version))
            .i32(1)
            .raw(CurrentRecord(1, 0))
            .i32(2)
            .raw(bytesOf(rec, 1))
            .raw(bytesOf(rec, 4));
        CAdjDefList list;
        ReadFile(list, w.bytes, TRUE);
        const sAdjObsEntry* latitude = Entry(list.GetAt(0), 0);
        const sAdjObsEntry* other = Entry(list.GetAt(0), 1);
        const double f = version < 6 ? factor : 1.0;
        EXPECT_FLOAT_EQ(latitude->rec.fValue, static_cast<float>(2.0 * f)) << version;
        EXPECT_FLOAT_EQ(latitude->rec.fValue52, static_cast<float>(3.0 * f));
        EXPECT_FLOAT_EQ(latitude->rec.fValue56, static_cast<float>(4.0 * f));
        EXPECT_EQ(other->rec.fValue, 2.0f); // type 50 is not scaled
        EXPECT_EQ(list.GetVersion(), 6);
        // Scaling happens once: the list is at version 6 now.
        EXPECT_EQ(list.ScaleUnits(&m_obs), 0);
        list.DeleteAll();
    }
}

TEST_F(AdjExchangeDefs, FileEntriesOfMissingObservationsAreDropped)
{
    ByteWriter w;
    sAdjObsRecord rec{};
    rec.dwWeightMode = 32;
    w.u8(6).i32(1).raw(CurrentRecord(1, 0)).i32(3);
    // Of the three ids only 4 exists; 99 and 0 match no observation. Their entries are left out
    // while the rest of the set-up stays.
    for (LONG id : {4, 99, 0}) {
        rec.nObsId = id;
        const BYTE* p = reinterpret_cast<const BYTE*>(&rec);
        w.raw(Bytes(p, p + 80));
    }
    CAdjDefList list;
    ReadFile(list, w.bytes, TRUE);
    EXPECT_EQ(EntryIds(list.GetAt(0)), (std::vector<LONG>{4}));
    CAdjDefList none;
    ReadFile(none, w.bytes, TRUE, false);
    ASSERT_EQ(none.GetCount(), 1);
    EXPECT_EQ(none.GetAt(0)->GetEntryCount(), 0);
    list.DeleteAll();
    none.DeleteAll();
}

TEST_F(AdjExchangeDefs, DamagedOrNewerFilesFailCleanly)
{
    const Bytes good = [] {
        ByteWriter w;
        w.u8(6).i32(1).raw(CurrentRecord(1, 0)).i32(0);
        return w.bytes;
    }();
    // Returns the cause of the file exception, or -1 when none is thrown. MFC exceptions are
    // thrown as pointers, so the handler has to delete them. An archive exception would pass
    // through, which is why the newer version is tested separately below.
    auto fileError = [&](const Bytes& bytes) {
        CAdjDefList list;
        int cause = -1;
        try {
            ReadFile(list, bytes, TRUE);
        } catch (CFileException* e) {
            cause = e->m_cause;
            e->Delete();
        }
        return cause;
    };
    // A set-up count far beyond the bytes left.
    Bytes huge = good;
    // Together with the next line the count becomes 0x7FFFFFFF, the largest positive one. With
    // 0x80 as its top byte it is negative, and that is reported as an invalid file instead of a
    // short one.
    huge[1] = huge[2] = huge[3] = 0xFF;
    huge[4] = 0x7F;
    EXPECT_EQ(fileError(huge), CFileException::endOfFile);
    Bytes negative = good;
    negative[4] = 0x80;
    EXPECT_EQ(fileError(negative), CFileException::invalidFile);
    // An entry count far beyond the bytes left.
    Bytes entries = good;
    // This is the top byte of the entry count, which becomes 0x40000000. Times 80 bytes, that is
    // an exact multiple of 2^32, so a size check done in 32 bits would see 0 and let the count
    // pass.
    entries[1 + 4 + 176 + 3] = 0x40;
    EXPECT_EQ(fileError(entries), CFileException::endOfFile);
    // A file cut inside the record.
    EXPECT_EQ(fileError(Bytes(good.begin(), good.begin() + 100)), CFileException::endOfFile);
    EXPECT_EQ(fileError(Bytes()), CFileException::endOfFile);
    // The unchanged bytes must read without an exception; otherwise the failures above would prove
    // nothing about the damage.
    EXPECT_EQ(fileError(good), -1);

    Bytes newer = good;
    // Version 7 is one above the current 6. It is refused with an archive exception, not a file
    // exception, and no set-up may be left in the list.
    newer[0] = 7;
    CAdjDefList list;
    int cause = -1;
    try {
        ReadFile(list, newer, TRUE);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::badSchema);
    EXPECT_EQ(list.GetCount(), 0);
}

// --- Pointers and ids ----------------------------------------------------------------------------

TEST_F(AdjExchangeDefs, IdsCarryTheListAcrossARebuildOfTheDefinitions)
{
    AddSetup(m_list, 1, 0, {1, 3, 4});
    CAdjDefList copy;
    // The copy has entries of its own and stays in pointer form for the Relink part, while m_list
    // goes through the id form.
    copy = m_list;
    // A missing node list is refused with 0. The pointers must still be intact then, because the
    // next call converts them.
    EXPECT_EQ(m_list.IdsFromPointers(nullptr, &m_obs), 0);
    EXPECT_EQ(m_list.IdsFromPointers(&m_nodes, &m_obs), 1);
    EXPECT_EQ(Entry(m_list.GetAt(0), 0)->pObs, nullptr);
    EXPECT_EQ(Entry(m_list.GetAt(0), 2)->rec.nToNodeId, 11);

    // The rebuilt lists lack observation 3.
    CDefList<sObsDef> obs(&m_obs);
    RemoveRecord(obs, 2);
    CDefList<sNodeDef> nodes(&m_nodes);
    // Looks up each stored id in the new lists and drops the entry whose observation is gone, here
    // number 3.
    EXPECT_EQ(m_list.ResolveIds(&nodes, &obs), 1);
    const CAdjustDef* setup = m_list.GetAt(0);
    EXPECT_EQ(EntryIds(setup), (std::vector<LONG>{1, 4}));
    EXPECT_EQ(Entry(setup, 1)->pObs, obs.FindById(4));
    EXPECT_EQ(Entry(setup, 1)->pToNode, nodes.FindById(11));

    // Relink: from the old records to the rebuilt ones by id, nodes from the
    // observation.
    CDefList<sObsDef> rebuilt(&m_obs);
    RemoveRecord(rebuilt, 0);
    // The old ids are read through the entries' present pointers, so the old observations must
    // still exist during this call. This time observation 1 is missing, so 3 and 4 remain.
    EXPECT_EQ(copy.Relink(&nodes, &rebuilt), 1);
    EXPECT_EQ(EntryIds(copy.GetAt(0)), (std::vector<LONG>{3, 4}));
    EXPECT_EQ(Entry(copy.GetAt(0), 1)->pObs, rebuilt.FindById(4));
    EXPECT_EQ(Entry(copy.GetAt(0), 1)->pFromNode, nodes.FindById(10));
    EXPECT_EQ(copy.Relink(nullptr, &rebuilt), 0);

    // Both set-up lists go before the definition lists that their entries point into.
    copy.DeleteAll();
    m_list.DeleteAll();
    obs.DeleteAll();
    rebuilt.DeleteAll();
    nodes.DeleteAll();
}

} // namespace
