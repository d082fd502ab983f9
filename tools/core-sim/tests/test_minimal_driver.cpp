// The framework's loop in a driver process of its own, under the core
// simulator: initialisation, settings with result buffers, paced output and
// the exit handshake.
#include "tools/core-sim/core_simulator.h"
#include "tools/test-support/timeout_scale.h"

#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Hvl::core_sim::core_simulator;
using Hvl::core_sim::simulator_settings;

// Only a hang takes a bound, at the test support's scale.
const DWORD kAttachTimeoutMs = hvl_test::BoundMs(60000);
const DWORD kExitTimeoutMs = hvl_test::BoundMs(60000);

class MinimalDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        const std::string id = std::to_string(getpid()) + "n" + std::to_string(++counter);
        setenv("HVL_KERNEL_NAMESPACE", ("fwdrv" + id).c_str(), 1);
        const char* tmp = std::getenv("HVL_TEST_TMP");
        m_log = std::string(tmp ? tmp : "/tmp") + "/minimal_driver_" + id + ".log";
    }
    void TearDown() override
    {
        unsetenv("HVL_KERNEL_NAMESPACE");
        std::remove(m_log.c_str());
    }

    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    std::string m_log;
};

// A result buffer as the core writes it: pairs of a header block and a
// record block.
void WriteResultPair(CIpcBuffer& buffer, DWORD headerId, const std::vector<DWORD>& recordIds)
{
    const DWORD ids[2] = {1, 2};
    const DWORD records = static_cast<DWORD>(recordIds.size());
    const DWORD sizes[2] = {sizeof(sNodeResultHeader), sNodeResult::kSize * (records ? records : 1)};
    const DWORD recordSizes[2] = {sizeof(sNodeResultHeader), sNodeResult::kSize};
    const int last = buffer.AddBlocks(2, ids, sizes, recordSizes);
    sNodeResultHeader header;
    header.nId = headerId;
    buffer.WriteRecord(last - 1, 1, header);
    buffer.Buffer().SetRecordCount(static_cast<uint32_t>(last - 2), 1);
    for (DWORD r = 0; r < records; ++r) {
        sNodeResult record;
        record.nId = recordIds[r];
        buffer.WriteRecord(last, static_cast<int>(r + 1), record);
    }
    buffer.Buffer().SetRecordCount(static_cast<uint32_t>(last - 1), records);
}

TEST_F(MinimalDriverTest, InitSettingsPacedOutputAndExit)
{
    simulator_settings settings;
    settings.child = {CORE_SIM_MINIMAL_DRIVER, m_log};
    settings.output_interval = 1.0f;
    settings.result_name1 = "FW_RESULTS_A";
    settings.result_name2 = "FW_RESULTS_B";
    settings.result_id1 = 7;
    settings.result_id2 = 42;

    // The core's results: the wanted header in the second pair, the wanted
    // record second in its block.
    CIpcBuffer results1("FW_RESULTS_A", 1);
    CIpcBuffer results2("FW_RESULTS_B", 1);
    ASSERT_TRUE(results1.Lock());
    WriteResultPair(results1, 3, {42});
    WriteResultPair(results1, 7, {41, 42, 43});
    results1.Unlock();

    core_simulator simulator(settings);
    ASSERT_TRUE(simulator.child_started());
    ASSERT_TRUE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));

    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_SETTINGS));
    // Ten seconds at an interval of 1.0 s give ten outputs, give or take the
    // one at either end.
    std::this_thread::sleep_for(std::chrono::milliseconds(10000));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
    int exitCode = -1;
    ASSERT_TRUE(simulator.wait_child_exit(kExitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0);

    const std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "init");
    EXPECT_EQ(lines[1], "settings 1 1");
    int outputs = 0;
    size_t k = 2;
    for (; k < lines.size() && lines[k].rfind("output", 0) == 0; ++k) {
        EXPECT_EQ(lines[k], "output 7 42");
        ++outputs;
    }
    EXPECT_GE(outputs, 9);
    EXPECT_LE(outputs, 11);
    // Nothing is output once the exit command came.
    ASSERT_EQ(lines.size(), k + 2);
    EXPECT_EQ(lines[k], "exit");
    EXPECT_EQ(lines[k + 1], "end");
}

TEST_F(MinimalDriverTest, NoResultsNoOutput)
{
    simulator_settings settings;
    settings.child = {CORE_SIM_MINIMAL_DRIVER, m_log};
    settings.output_interval = 0.0f;
    settings.result_name1 = "FW_EMPTY_A";
    settings.result_name2 = "FW_EMPTY_B";
    settings.result_id1 = 7;
    settings.result_id2 = 42;
    CIpcBuffer results1("FW_EMPTY_A", 1);
    CIpcBuffer results2("FW_EMPTY_B", 1);
    ASSERT_TRUE(results1.Lock());
    WriteResultPair(results1, 7, {41}); // header matches, record does not
    results1.Unlock();

    core_simulator simulator(settings);
    ASSERT_TRUE(simulator.wait_driver_event(CChildProcess::EVT_UPDATE_READY, kAttachTimeoutMs));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_SETTINGS));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
    int exitCode = -1;
    ASSERT_TRUE(simulator.wait_child_exit(kExitTimeoutMs, exitCode));
    EXPECT_EQ(exitCode, 0);
    const std::vector<std::string> expected = {"init", "settings 1 1", "exit", "end"};
    EXPECT_EQ(LogLines(), expected);
}

} // namespace
