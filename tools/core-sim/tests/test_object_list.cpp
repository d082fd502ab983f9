// The object definitions a driver reads from settings block 20, as the core
// simulator writes them, and their write-back unchanged.
#include "tools/core-sim/core_simulator.h"

#include "corelink/SettingsBufferMap.h"
#include "definitions/ObjDefList.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::simulator_settings;

class ObjectListTest : public ::testing::Test
{
  protected:
    ScopedKernelNamespace m_namespace{"objlist"};
};

// Every field of the record set to something other than its default, so
// that a write-back that drops or shifts a field shows.
sObjDef Object(LONG id, LONG type, LONG number, const char* name)
{
    sObjDef o;
    o.nId = id;
    o.nType = type;
    o.nNumber = number;
    o.SetName(name);
    o.bySetting6 = static_cast<BYTE>(id);
    o.nRefNodeId = 10000 + id;
    for (int i = 0; i < 10; ++i) {
        o.nParams1[i] = id * 100 + i;
        o.nTideParams[i] = i == 0 ? -1 : id + i;
    }
    o.nSquatModel = 2;
    o.dRefPointValue = 0.125 * id;
    o.dValue = -3.5;
    o.nRefPointState = type == 0 || type == 10 ? 0 : -1;
    o.byParams268[39] = 0x5a;
    o.fEnvPressure = 1.02f;
    o.fEnvValue328 = 1025.0f;
    o.reserved352[31] = 0xa5;
    return o;
}

std::vector<BYTE> BlockRecords(CIpcBuffer& buffer, int b)
{
    const uint32_t i = static_cast<uint32_t>(b - 1);
    const uint32_t count = buffer.Buffer().GetRecordCount(i);
    const uint32_t size = buffer.Buffer().GetRecordSize(i);
    std::vector<BYTE> bytes(static_cast<size_t>(count) * size);
    for (uint32_t r = 0; r < count; ++r)
        buffer.ReadRecord(b, static_cast<int>(r + 1), bytes.data() + static_cast<size_t>(r) * size, size);
    return bytes;
}

TEST_F(ObjectListTest, ObjectsFromTheSimulatorWriteBackUnchanged)
{
    simulator_settings settings;
    settings.objects = {Object(3, 1, 1, "Streamer"), Object(7, 10, 0, "Survey Vessel"),
                        Object(1, 0, 2, "Own Ship"), Object(-2, 101, -1, "Earth")};
    core_simulator simulator(settings);
    CIpcBuffer& buffer = *simulator.link().GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());

    CObjDefList objects;
    objects.ReadFromIpcBuffer(buffer, SETTINGS_BLOCK_OBJ_DEFS);
    ASSERT_EQ(objects.GetCount(), 4);
    ASSERT_NE(objects.GetMasterObject(), nullptr);
    EXPECT_EQ(objects.GetMasterObject()->nId, 1);
    EXPECT_EQ(objects.FindByNumber(0)->GetName(), "Survey Vessel");
    EXPECT_EQ(objects.GetReferenceNodeId(3), 10003);
    EXPECT_EQ(objects.GetObjectType(-2), -1); // pseudo-objects have no id of 1 or more
    EXPECT_EQ(objects.CountObjectsOfType(101), 1);
    // The records arrive byte for byte as the simulator wrote them.
    POSITION pos = objects.GetHeadPosition();
    for (const sObjDef& written : settings.objects)
        EXPECT_EQ(std::memcmp(objects.GetNextRecord(pos), &written, sizeof written), 0) << written.nId;

    const std::vector<BYTE> before = BlockRecords(buffer, SETTINGS_BLOCK_OBJ_DEFS);
    ASSERT_EQ(before.size(), 4 * sizeof(sObjDef));
    objects.WriteToIpcBuffer(buffer, SETTINGS_BLOCK_OBJ_DEFS);
    EXPECT_EQ(BlockRecords(buffer, SETTINGS_BLOCK_OBJ_DEFS), before);
    objects.DeleteAll();
    buffer.Unlock();
}

} // namespace
