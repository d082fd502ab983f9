// The simulator's multibeam pings, read back from the shared buffer the way
// a driver reads them.
#include "tools/core-sim/core_simulator.h"

#include "corelink/IpcBuffer.h"
#include "foundation/TimeUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::fan_ping;
using Hvl::core_sim::simulator_settings;

// The process id in the namespace keeps test processes that run side by side from meeting in one
// shared buffer. SetUp() runs before the test body, so the variable is in place before any
// simulator or reader opens a buffer.
class SimulatorPingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string ns = "coresimping" + std::to_string(getpid());
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
    void TearDown() override { unsetenv("HVL_KERNEL_NAMESPACE"); }
};

// Builds the node a fan is laid around: heading 90 degrees, so the fan runs north-south and port
// is the larger northing. The status is 0 and the time is the one the blocks are later checked
// for.
sNodeResult NodeHeadingEast(double seconds)
{
    sNodeResult node;
    node.nStatus = 0;
    node.SetField<double>(NodeResultField::Easting, 500000.0);
    node.SetField<double>(NodeResultField::Northing, 5700000.0);
    node.SetField<float>(NodeResultField::Heading, 90.0f);
    node.SetField<SYSTEMTIME>(NodeResultField::Time, HVLTimeToSystemTime(CHVLTime(seconds)));
    return node;
}

} // namespace

TEST_F(SimulatorPingTest, FourBlockGroup)
{
    simulator_settings settings;
    settings.number = 31;
    settings.mbe_result_name = "SIM_MBE";
    core_simulator simulator(settings);
    const Hvl::core_sim::simulator_ping ping = fan_ping(NodeHeadingEast(1.7e9), 32, 5, 40.0, 9);
    ASSERT_EQ(ping.beams.size(), 9u);
    // Heading east: the first beam 40 m to port (north), the last to starboard.
    EXPECT_NEAR(ping.beams.front().dY, 5700040.0, 1e-6);
    EXPECT_NEAR(ping.beams.back().dY, 5699960.0, 1e-6);
    // Index 4 is the middle of the nine beams, with four on each side.
    EXPECT_NEAR(ping.beams[4].dX, 500000.0, 1e-6);
    ASSERT_TRUE(simulator.publish_ping(ping));
    ASSERT_TRUE(simulator.publish_ping(ping)); // replaces, does not add

    CIpcBuffer reader("SIM_MBE", 0);
    ASSERT_TRUE(reader.Lock());
    Hvl::MultiIPCBuffer& blocks = reader.Buffer();
    // Two publishes still leave four blocks; a second group added behind the first would give
    // eight.
    ASSERT_EQ(blocks.GetBlockCount(), 4u);
    EXPECT_EQ(blocks.GetBlockId(0), 94u);
    DWORD words[4] = {};
    // ReadRecord() counts blocks and records from 1, while the methods of Buffer() count blocks
    // from 0. Block 3 of the reader is therefore index 2 in the checks below.
    for (int r = 0; r < 4; ++r)
        reader.ReadRecord(1, r + 1, words[r]);
    EXPECT_EQ(words[0], 5u);
    EXPECT_EQ(words[1], 9u);
    EXPECT_EQ(words[3], 32u);
    EXPECT_EQ(blocks.GetRecordCount(2), 9u);
    EXPECT_EQ(blocks.GetRecordSize(2), sizeof(sXYZData));
    sXYZData last;
    reader.ReadRecord(3, 9, last);
    EXPECT_NEAR(last.dY, 5699960.0, 1e-6);
    CHVLTime time;
    reader.GetBlockTime(3, time);
    EXPECT_EQ(time, CHVLTime(1.7e9));
    sNodeResult reference;
    reader.ReadRecord(4, 1, reference);
    EXPECT_EQ(reference.GetField<float>(NodeResultField::Heading), 90.0f);
    reader.Unlock();
}

TEST_F(SimulatorPingTest, NoBufferName)
{
    // The result name is left unset, so publish_ping() has no buffer to write to and must return
    // false.
    simulator_settings settings;
    settings.number = 32;
    core_simulator simulator(settings);
    EXPECT_FALSE(simulator.publish_ping(fan_ping(NodeHeadingEast(1.7e9), 32, 5, 40.0, 9)));
}
