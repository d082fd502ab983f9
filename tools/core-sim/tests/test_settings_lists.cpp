// The definition lists a driver holds, filled from the settings buffer the
// core simulator writes, and written back to it unchanged.
#include "tools/core-sim/core_simulator.h"

#include "corelink/SettingsBufferMap.h"
#include "definitions/DriverDefLists.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::simulator_settings;

// The counter gives each test its own namespace even within one process, so a settings buffer left
// by one test is not met by the next.
class SettingsListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string ns = "fwlists" + std::to_string(getpid()) + "n" + std::to_string(++counter);
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
    void TearDown() override { unsetenv("HVL_KERNEL_NAMESPACE"); }
};

// Fills fields with values derived from the id, so that a field lost or swapped on the way through
// a list changes the bytes compared later.
sObsDef Obs(LONG id, LONG system, LONG type, const char* name)
{
    sObsDef o;
    o.nId = id;
    // Odd ids link to themselves and even ids to their negative: 1 gives 1, 2 gives -2. The round
    // trip thus has to keep the sign as well.
    o.nLink = id % 2 ? id : -id;
    o.nSysId = system;
    o.nType = type;
    o.nFromNode = id + 100;
    o.nToNode = id + 200;
    o.dC1 = 0.25 * id;
    o.dScale = 1.0 + id;
    o.SetName(name);
    std::strcpy(o.szLabel1, "L1");
    std::strcpy(o.szLabel3, "third");
    return o; // working mark (73) stays 0: the write-back clears it
}

// The id and the number are passed separately and differ in the tests (10003 against 3), so a
// look-up that mixes them up fails.
sNodeDef Node(LONG id, LONG number, LONG object, double x, double y, double z)
{
    sNodeDef n;
    n.nId = id;
    n.nNumber = number;
    n.nObjId = object;
    n.nType = 2;
    n.dX = x;
    n.dY = y;
    n.dZ = z;
    n.SetName(("Node " + std::to_string(number)).c_str());
    return n;
}

sSysDef Sys(LONG id, LONG type, LONG code, const char* name)
{
    sSysDef s;
    s.nSize = sSysDef::kSize;
    s.byVersion = sSysDef::kVersion;
    s.nId = id;
    s.nSystemType = type;
    s.nDeviceCode = code;
    s.nPort = id;
    s.nParity = -1;
    s.fOutputInterval = 0.5f;
    s.SetName(name);
    return s;
}

// The raw records of block b, as the buffer holds them.
std::vector<BYTE> BlockRecords(CIpcBuffer& buffer, int b)
{
    // Callers pass b counted from 1 as ReadRecord() takes it; the methods of Buffer() need the
    // index from 0, so block 4 is index 3.
    const uint32_t i = static_cast<uint32_t>(b - 1);
    const uint32_t count = buffer.Buffer().GetRecordCount(i);
    const uint32_t size = buffer.Buffer().GetRecordSize(i);
    std::vector<BYTE> bytes(static_cast<size_t>(count) * size);
    for (uint32_t r = 0; r < count; ++r)
        buffer.ReadRecord(b, static_cast<int>(r + 1), bytes.data() + static_cast<size_t>(r) * size, size);
    return bytes;
}

// Reads block b into the list, writes the list back and compares the raw bytes, so fields the list
// does not interpret are covered too. The caller must hold the buffer's lock. A failed ASSERT
// leaves only this helper, and the calling test goes on with its next block.
template <class List> void ExpectWriteBackIdentical(CIpcBuffer& buffer, int b, List& list, size_t expected)
{
    // The caller's list may already be filled, so it is emptied first and the count below reflects
    // this one read.
    list.DeleteAll();
    list.ReadFromIpcBuffer(buffer, b);
    ASSERT_EQ(static_cast<size_t>(list.GetCount()), expected) << "block " << b;
    // The copy has to be taken before the write, which goes to the same block.
    const std::vector<BYTE> before = BlockRecords(buffer, b);
    list.WriteToIpcBuffer(buffer, b);
    EXPECT_EQ(BlockRecords(buffer, b), before) << "block " << b;
}

TEST_F(SettingsListsTest, ListsFromTheSimulatorWriteBackUnchanged)
{
    simulator_settings settings;
    settings.observations = {Obs(1, 4, 11, "Bearing"), Obs(2, 4, 91, "Pressure"), Obs(3, 5, 20, "GPS")};
    settings.driver_observations = {Obs(7, 9, 51, "ROV depth")};
    settings.nodes = {Node(10001, 1, 1, 0, 0, 0), Node(10002, 2, 1, 1.5, -2.0, 0.25),
                      Node(10003, 3, 2, 4, 5, 6)};
    settings.systems = {Sys(1, 12, 120001, "GNSS"), Sys(2, 15, 150133, "ASCII Logger")};
    core_simulator simulator(settings);
    CIpcBuffer& buffer = *simulator.link().GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());

    CDriverDefLists lists;
    lists.ReadFromSettings(buffer);
    EXPECT_EQ(lists.Observations().GetCount(), 3);
    EXPECT_EQ(lists.Nodes().GetCount(), 3);
    EXPECT_EQ(lists.Systems().GetCount(), 2);
    ASSERT_NE(lists.Systems().FindById(2), nullptr);
    EXPECT_EQ(lists.Systems().FindById(2)->GetName(), "ASCII Logger");
    EXPECT_EQ(lists.Nodes().FindIdByNumber(3), 10003);
    EXPECT_EQ(lists.Observations().FindById(2)->nType, 91);

    // Block SETTINGS_BLOCK_DRIVER_OBS_DEFS is read into a list of its own here; its one record
    // must not appear among the three observations counted above.
    CObsDefList driverObs;
    ExpectWriteBackIdentical(buffer, SETTINGS_BLOCK_OBS_DEFS, lists.Observations(), 3);
    ExpectWriteBackIdentical(buffer, SETTINGS_BLOCK_DRIVER_OBS_DEFS, driverObs, 1);
    ExpectWriteBackIdentical(buffer, SETTINGS_BLOCK_NODE_DEFS, lists.Nodes(), 3);
    ExpectWriteBackIdentical(buffer, SETTINGS_BLOCK_SYS_DEFS, lists.Systems(), 2);
    driverObs.DeleteAll();
    buffer.Unlock();
}

// A settings buffer with just four blocks must be read without an exception, filling what is there
// and leaving the other lists empty.
TEST_F(SettingsListsTest, ShortBufferLeavesListsEmpty)
{
    CIpcBuffer buffer("FW_SHORT_SETTINGS", 1);
    ASSERT_TRUE(buffer.Lock());
    const DWORD ids[4] = {1, 2, 3, 4};
    const DWORD sizes[4] = {kSettingsCommandSize, sSysDef::kSize, kBufferNameSize, sObsDef::kSize};
    // The same array serves as block sizes and record sizes, so each block has room for exactly
    // one record.
    buffer.AddBlocks(4, ids, sizes, sizes);
    sObsDef obs = Obs(1, 4, 11, "Bearing");
    buffer.WriteRecord(4, 1, obs);
    // Index 3 is the block that WriteRecord() above calls 4. The count is set for this block
    // alone, so the system block, though present, is expected to give no systems.
    buffer.Buffer().SetRecordCount(3, 1);
    CDriverDefLists lists;
    EXPECT_NO_THROW(lists.ReadFromSettings(buffer));
    EXPECT_EQ(lists.Observations().GetCount(), 1);
    EXPECT_EQ(lists.Nodes().GetCount(), 0);
    EXPECT_EQ(lists.Systems().GetCount(), 0);
    buffer.Unlock();
}

} // namespace
