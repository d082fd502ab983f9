// Computation set-ups handed over in the settings buffer the core simulator
// writes, read back as the driver reads them, and the set-up chosen for a
// node's result from a result buffer of header and record pairs.
#include "tools/core-sim/core_simulator.h"

#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"
#include "definitions/AdjDefList.h"
#include "definitions/DefList.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::simulator_settings;
using Hvl::core_sim::simulator_setup;

// Supplies observations 1, 2 and 3 as the definitions that set-up entries are resolved against.
// Any other id in an entry, such as 9, is undefined on purpose.
class SetupsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The namespace has to exist before a test opens its first buffer, and TearDown() drops it
        // last.
        m_namespace = std::make_unique<ScopedKernelNamespace>("simsetups");
        for (LONG id : {1, 2, 3}) {
            auto* o = new sObsDef;
            o->nId = id;
            o->nType = 50;
            o->nFromNode = 10;
            m_obs.AddTail(o);
        }
    }
    void TearDown() override
    {
        m_obs.DeleteAll();
        m_namespace.reset();
    }
    std::unique_ptr<ScopedKernelNamespace> m_namespace;

    // Makes one set-up with an entry per observation id, in the order given. An empty list gives a
    // set-up without entries, which still takes its pair of blocks.
    static simulator_setup Setup(LONG id, LONG priority, std::vector<LONG> obsIds)
    {
        simulator_setup s;
        CAdjustDef::InitRecord(s.record, id, ("Setup " + std::to_string(id)).c_str());
        s.record.nPriority = priority;
        // Priorities from 0 up get level 0, a negative one level 1: Setup(5, -1, {}) is at level
        // 1.
        s.record.nLevel = priority >= 0 ? 0 : 1;
        for (LONG obs : obsIds) {
            sAdjObsRecord e{};
            e.nState = kAdjStateUsed;
            e.dwWeightMode = 64;
            e.fTimeLimit = 7.0f;
            e.nObsId = obs;
            e.nFromNodeId = 10;
            e.nToNodeId = 11;
            s.entries.push_back(e);
        }
        return s;
    }

    // Entries read by CAdjDefList point into this list, so it must outlive them. The lists are
    // locals of the test bodies and are gone before TearDown() empties this one.
    CDefList<sObsDef> m_obs;
};

TEST_F(SetupsTest, SetupsFollowTheFirst36BlocksAndReadBackAsTheDriverReadsThem)
{
    simulator_settings settings;
    settings.setups = {Setup(4, 0, {1, 2}), Setup(5, -1, {}), Setup(6, 1, {3, 9})};
    core_simulator simulator(settings);
    CIpcBuffer& buffer = *simulator.link().GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());
    // Each set-up adds two blocks, a definition and its entries, so three set-ups add six. Index
    // 36 is block 37, the first definition, and index 37 holds the two entries of set-up 4.
    ASSERT_EQ(buffer.Buffer().GetBlockCount(), 36u + 6u);
    EXPECT_EQ(buffer.Buffer().GetRecordSize(36), 176u);
    EXPECT_EQ(buffer.Buffer().GetRecordCount(37), 2u);

    CAdjDefList list;
    list.ReadFromIpcBuffer(buffer, 37, &m_obs, nullptr);
    buffer.Unlock();
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetAt(0)->GetDef().nId, 4);
    EXPECT_STREQ(list.GetName(6), "Setup 6");
    EXPECT_EQ(list.GetAt(0)->GetEntryCount(), 2);
    EXPECT_EQ(list.GetAt(1)->GetEntryCount(), 0);
    EXPECT_EQ(list.GetAt(2)->GetEntryCount(), 1); // observation 9 is not defined
    // The tail is the second entry of set-up 4, for observation 2. Comparing pointers shows that
    // the entry refers to the object in m_obs and not to a copy.
    const auto* entry = static_cast<const sAdjObsEntry*>(list.GetAt(0)->GetEntries().GetTail());
    EXPECT_EQ(entry->pObs, m_obs.FindById(2));
    EXPECT_EQ(entry->rec.nFromNodeId, 10); // the driver keeps the node ids as read
    EXPECT_EQ(entry->rec.fTimeLimit, 7.0f);
    EXPECT_EQ(entry->rec.dwWeightMode, 64u);
}

// Two set-ups make 36 + 4 = 40 blocks, before and after a second write. Pairs appended anew would
// give 44 and show up as extra set-ups in the list.
TEST_F(SetupsTest, ARewriteKeepsOnePairPerSetup)
{
    simulator_settings settings;
    settings.setups = {Setup(1, 0, {1}), Setup(2, 1, {2})};
    core_simulator simulator(settings);
    CIpcBuffer& buffer = *simulator.link().GetSettingsBuffer();
    {
        // The lock is held only for the count and released before write_settings() runs.
        ASSERT_TRUE(buffer.Lock());
        EXPECT_EQ(buffer.Buffer().GetBlockCount(), 40u);
        buffer.Unlock();
    }
    simulator.write_settings();
    ASSERT_TRUE(buffer.Lock());
    EXPECT_EQ(buffer.Buffer().GetBlockCount(), 40u);
    CAdjDefList list;
    list.ReadFromIpcBuffer(buffer, 37, &m_obs, nullptr);
    buffer.Unlock();
    EXPECT_EQ(list.GetCount(), 2);
}

// Without set-ups the buffer ends at block 36, so the read starts at a block that does not exist
// and must yield an empty list.
TEST_F(SetupsTest, WithoutSetupsTheDriverFindsNone)
{
    simulator_settings settings;
    core_simulator simulator(settings);
    CIpcBuffer& buffer = *simulator.link().GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());
    EXPECT_EQ(buffer.Buffer().GetBlockCount(), 36u);
    CAdjDefList list;
    list.ReadFromIpcBuffer(buffer, 37, &m_obs, nullptr);
    buffer.Unlock();
    EXPECT_EQ(list.GetCount(), 0);
}

// A result buffer of header/record pairs; some pairs are short or odd.
class ResultPairs : public SetupsTest
{
  protected:
    struct Pair {
        LONG setup;
        std::vector<std::pair<LONG, LONG>> records; // node, status
    };
    // Writes a header block and a record block for each pair, in the order given. With loneHeader
    // set, one more header follows that has no record block behind it.
    void WriteResults(CIpcBuffer& writer, const std::vector<Pair>& pairs, bool loneHeader)
    {
        ASSERT_TRUE(writer.Lock());
        Hvl::MultiIPCBuffer& blocks = writer.Buffer();
        // Runs on across all pairs, so each record carries its own number and a test can tell
        // which one a look-up returned.
        BYTE marker = 1;
        auto header = [&](LONG setup) {
            sNodeResultHeader h;
            h.nId = static_cast<DWORD>(setup);
            // AddBlock() returns an index from 0, which SetRecordCount() takes as it is;
            // WriteRecord() needs it plus 1.
            const uint32_t i = blocks.AddBlock(1, sizeof h, sizeof h);
            writer.WriteRecord(static_cast<int>(i + 1), 1, h);
            blocks.SetRecordCount(i, 1);
        };
        for (const Pair& p : pairs) {
            header(p.setup);
            const uint32_t n = static_cast<uint32_t>(p.records.size());
            const uint32_t i = blocks.AddBlock(2, n * sizeof(sNodeResult), sizeof(sNodeResult));
            for (uint32_t r = 0; r < n; ++r) {
                sNodeResult rec;
                rec.nId = static_cast<DWORD>(p.records[r].first);
                rec.nStatus = static_cast<DWORD>(p.records[r].second);
                rec.by16[0] = marker++;
                writer.WriteRecord(static_cast<int>(i + 1), static_cast<int>(r + 1), rec);
            }
            blocks.SetRecordCount(i, n);
        }
        // The lone header names the first pair's set-up, here 4, so a look-up for that set-up also
        // meets a header without records.
        if (loneHeader)
            header(pairs.empty() ? 0 : pairs.front().setup);
        writer.Unlock();
    }
};

// Set-ups 4 and 5 share priority 0 and set-up 6 has priority 1, which lets the test tell a choice
// by priority from a choice by id.
TEST_F(ResultPairs, TheNodesResultComesFromThePairOfTheChosenSetup)
{
    simulator_settings settings;
    settings.setups = {Setup(4, 0, {1}), Setup(5, 0, {2}), Setup(6, 1, {3})};
    core_simulator simulator(settings);
    CIpcBuffer& settingsBuffer = *simulator.link().GetSettingsBuffer();
    ASSERT_TRUE(settingsBuffer.Lock());
    CAdjDefList list;
    list.ReadFromIpcBuffer(settingsBuffer, 37, &m_obs, nullptr);
    settingsBuffer.Unlock();
    ASSERT_EQ(list.GetCount(), 3);

    const std::string name = "SIMRES" + std::to_string(getpid());
    CIpcBuffer writer(name.c_str(), 1);
    // Markers: 1 (set-up 4, node 7, status 5), 2 (set-up 5, node 7), 3
    // (set-up 6, node 8: not the node), 4 (set-up 6, node 7), then a lone
    // header at the end (an odd block count).
    WriteResults(writer, {{4, {{7, 5}}}, {5, {{7, 0}}}, {6, {{8, 0}}}, {6, {{7, 0x10000000}}}}, true);
    // Four pairs make eight blocks, and the lone header is the ninth.
    ASSERT_EQ(writer.Buffer().GetBlockCount(), 9u);

    CIpcBuffer reader(name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    sNodeResult result;
    sNodeResultHeader header;
    // Mode 0 takes set-up 4's result whatever its status.
    CAdjustDef* chosen = list.FindComputation(reader, -1, 7, &header, &result, 0);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetDef().nId, 4);
    EXPECT_EQ(result.by16[0], 1);
    EXPECT_EQ(header.nId, 4u);
    // Mode 1 rejects status 5; set-up 5 shares priority 0 and is never tried,
    // so priority 1 (set-up 6) gives its second pair.
    chosen = list.FindComputation(reader, -1, 7, &header, &result, 1);
    // Marker 4 carries the status 0x10000000, so mode 1 does not turn down every status other than
    // 0. Marker 3 belongs to node 8 and is passed over.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetDef().nId, 6);
    EXPECT_EQ(result.by16[0], 4);
    // By id.
    chosen = list.FindComputation(reader, 5, 7, nullptr, &result, 1);
    // Naming set-up 5 reaches the result that the search by priority skipped. The header pointer
    // may be null when the caller does not need it.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(result.by16[0], 2);
    // Set-up 0 means the head of the priority list.
    EXPECT_EQ(list.FindComputation(reader, 0, 7, nullptr, &result, 1), nullptr);
    // Set-up 4 heads the list. In mode 1 its status 5 is refused and, unlike with -1, no other
    // set-up is tried; mode 0 accepts the same record.
    EXPECT_EQ(list.FindComputation(reader, 0, 7, nullptr, &result, 0), list.FindById(4));
    // A node nobody has.
    EXPECT_EQ(list.FindComputation(reader, -1, 9, nullptr, &result, 0), nullptr);
    reader.Unlock();

    // Only a lone header, no pair at all: nothing found, nothing thrown.
    writer.Lock();
    // The argument counts from 1: block 1, the header for set-up 4, stays and everything from
    // block 2 on goes.
    writer.RemoveBlocksFrom(2);
    writer.Unlock();
    ASSERT_TRUE(reader.Lock());
    EXPECT_EQ(list.FindComputation(reader, 4, 7, nullptr, &result, 0), nullptr);
    reader.Unlock();
}

} // namespace
