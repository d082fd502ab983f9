// The driver framework in this process: the output-interval gate, the
// character length, the result search, the settings and result readers
// against short or odd buffers, the serial set-up on a pseudo-terminal, the
// loop's command handling on a worker thread, and the crash exit.
#include "corelink/DrvOutputUI.h"
#include "tools/test-support/timeout_scale.h"

#include "corelink/ChildProcess.h"
#include "corelink/tests/buffer_blocks.h"
#include "corelink/tests/process_helper.h"
#include "corelink/SettingsBufferMap.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

const DWORD kNoChildProcess = 0x3FFFFFF0u; // above any pid_max: the parent starts no child
// Only a hang takes a bound, at the test support's scale.
const DWORD kAckTimeoutMs = hvl_test::BoundMs(60000);

// Counts the calls that the loop makes into its hooks. Record, settings and init go on to the base
// class so that their real work still happens; split, fix update and device settings are only
// counted. The counters polled while Run() is on a worker thread are atomic.
class TestDriver : public CDrvOutputUI {
public:
    using CDrvOutputUI::CDrvOutputUI;
    void Output() override { ++outputs; }
    void OnCycleUI() override { ++cycles; }
    // Counts each time the gate is asked, open or not, so tests can compare the number of
    // questions with the number of outputs.
    bool IsTimeToOutput() override
    {
        ++gates;
        return CDrvOutputUI::IsTimeToOutput();
    }
    bool OnRecord() override
    {
        ++handled[CChildProcess::CMD_RECORD];
        return CDrvOutputUI::OnRecord();
    }
    void OnExit() override
    {
        // Keeps the output count at the moment of exit. A test compares it with the final count to
        // prove that no output followed; -1 means OnExit has not run.
        exitOutputs = outputs.load();
        CDrvOutputUI::OnExit();
    }
    // The comma expression counts the call and then returns true, without calling the base class.
    bool OnSplit() override { return ++handled[CChildProcess::CMD_SPLIT], true; }
    bool OnFixUpdate() override { return ++handled[CChildProcess::CMD_FIX_UPDATE], true; }
    bool OnDeviceSettings() override { return ++handled[CChildProcess::CMD_DEVICE_SETTINGS], true; }
    bool OnSettings() override
    {
        ++handled[CChildProcess::CMD_SETTINGS];
        return CDrvOutputUI::OnSettings();
    }
    bool OnInit() override
    {
        ++handled[CChildProcess::CMD_INIT];
        return CDrvOutputUI::OnInit();
    }

    // Sets both times the gate compares, so a test can pick the elapsed time without waiting for
    // the clock.
    void SetTimes(const SYSTEMTIME& last, const SYSTEMTIME& pass)
    {
        m_lastOutputTime = last;
        m_passTime = pass;
    }
    void SetRounding(bool on) { m_roundMilliseconds = on ? 1 : 0; }
    void SetAlwaysOutput(bool on) { m_alwaysOutput = on ? 1 : 0; }
    void SetResultIds(DWORD id1, DWORD id2)
    {
        m_resultId1 = id1;
        m_resultId2 = id2;
    }
    // Takes a format with an optional %d for the port number. The pseudo-terminal test passes a
    // finished path without one.
    void SetPortDevice(const std::string& device) { m_portDeviceFormat = device.c_str(); }
    // Runs one command on the calling thread, without loop or acknowledgement. The result is true
    // for the exit command and false for reset, pause and stop.
    bool Command(DWORD code) { return Dispatch(code); }

    std::atomic<int> outputs{0};
    std::atomic<int> cycles{0};
    std::atomic<int> gates{0};
    std::atomic<int> exitOutputs{-1};
    std::map<DWORD, int> handled; // read only after the loop ended
};

// A recording stand-in for the definition lists.
class FakeLists : public IDefinitionLists {
public:
    // Only a reference is kept, so the vector has to outlive the driver that owns this object.
    // Tests declare it before the driver for that reason.
    explicit FakeLists(std::vector<std::string>& calls) : m_calls(calls) {}
    void DeleteAll() override { m_calls.push_back("delete"); }
    void ReadFromSettings(CIpcBuffer& settings) override
    {
        // Notes whether the settings buffer was locked at the moment of the read, which could not
        // be told afterwards.
        m_calls.push_back(settings.IsLocked() ? "read locked" : "read unlocked");
    }

private:
    std::vector<std::string>& m_calls;
};

// Date, hour and minute are fixed, so two of these times differ only by their seconds and
// milliseconds: At(10, 0) to At(11, 600) is 1600 ms.
SYSTEMTIME At(WORD second, WORD millisecond)
{
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 5;
    t.wDay = 17;
    t.wHour = 10;
    t.wMinute = 20;
    t.wSecond = second;
    t.wMilliseconds = millisecond;
    return t;
}

using corelink_test::AppendBlocks;
using corelink_test::block;

// Copies the object's memory as it stands, padding included, so it suits only plain records
// without pointers or owned data.
template <class T> std::vector<BYTE> BytesOf(const T& value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(p, p + sizeof(T));
}

std::vector<BYTE> Name(const char* text)
{
    sBufferName name;
    // The copy stops one short of the array, so a long text cannot overwrite the last byte; that
    // byte keeps its initial value.
    std::strncpy(name.szName, text, sizeof name.szName - 1);
    return BytesOf(name);
}

block HeaderBlock(DWORD id)
{
    sNodeResultHeader header;
    header.nId = id;
    return {sizeof(sNodeResultHeader), {BytesOf(header)}};
}

// Makes one block with a record for each id, in the given order. Apart from the id, the records
// keep their initial values.
block RecordBlock(const std::vector<DWORD>& ids)
{
    block b{sNodeResult::kSize, {}};
    for (DWORD id : ids) {
        sNodeResult record;
        record.nId = id;
        b.records.push_back(BytesOf(record));
    }
    return b;
}

// The settings blocks 1 to count: the driver settings, result names and ids,
// and one-byte placeholders elsewhere.
std::vector<block> SettingsBlocks(int count, float interval, DWORD id1, DWORD id2)
{
    sSysDef driver;
    driver.nSize = sSysDef::kSize;
    // A negative port needs no device, so drivers that read these settings run without serial
    // hardware.
    driver.nPort = -1;
    driver.fOutputInterval = interval;
    std::vector<block> blocks;
    // Block numbers start at 1 but the vector at 0, so block b lies at index b - 1. Tests that
    // swap a single block subtract 1 for this reason.
    for (int b = 1; b <= count; ++b) {
        switch (b) {
        case SETTINGS_BLOCK_COMMAND: blocks.push_back({kSettingsCommandSize, {BytesOf(sSettingsCommand())}}); break;
        case SETTINGS_BLOCK_DRIVER_SETTINGS: blocks.push_back({sSysDef::kSize, {BytesOf(driver)}}); break;
        case SETTINGS_BLOCK_MONITOR_NAME: blocks.push_back({kBufferNameSize, {Name("FWT_MON")}}); break;
        case SETTINGS_BLOCK_RESULT_NAME1: blocks.push_back({kBufferNameSize, {Name("FWT_RES1")}}); break;
        case SETTINGS_BLOCK_RESULT_NAME2: blocks.push_back({kBufferNameSize, {Name("FWT_RES2")}}); break;
        // The two ids are two records of one block, not two fields of one record.
        case SETTINGS_BLOCK_RESULT_IDS: blocks.push_back({kResultIdSize, {BytesOf(id1), BytesOf(id2)}}); break;
        case SETTINGS_BLOCK_VALUE18: blocks.push_back({kValue18Size, {BytesOf(LONG{77})}}); break;
        case SETTINGS_BLOCK_OUTPUT_ENABLED: blocks.push_back({kFlagByteSize, {{1}}}); break;
        // The block exists with a record size of 1 but holds no record. It keeps the numbers of
        // the later blocks right.
        default: blocks.push_back({1, {}}); break;
        }
    }
    return blocks;
}

class DrvFrameworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        // Process id and counter together give each test a kernel namespace of its own, so objects
        // left by one test or by a parallel run cannot be found by another.
        const std::string ns = "drvfw" + std::to_string(getpid()) + "n" + std::to_string(++counter);
        m_savedNamespace = corelink_test::KernelNamespace();
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
        // Made only after the namespace is set, because its kernel objects must land in the new
        // one. With this parent id no child is started: the driver in the test plays the child's
        // part.
        m_core = std::make_unique<CChildProcess>(std::vector<std::string>{}, kNoChildProcess, counter.load(), 0);
        // Exported for the drivers that the tests construct later in this same process.
        setenv("Prefix", m_core->GetPrefix().GetString(), 1);
    }
    void TearDown() override
    {
        // Destroyed while the test's own namespace and prefix are still in force, before either is
        // taken back.
        m_core.reset();
        unsetenv("Prefix");
        // The run's own namespace again: later tests and their children share it.
        setenv("HVL_KERNEL_NAMESPACE", m_savedNamespace.c_str(), 1);
    }

    std::string m_savedNamespace;

    // Replaces the whole content under one lock, so a second call in a test does not add to the
    // first. A failed ASSERT here returns only from this helper; the calling test goes on.
    void WriteSettings(const std::vector<block>& blocks)
    {
        CIpcBuffer& settings = *m_core->GetSettingsBuffer();
        ASSERT_TRUE(settings.Lock());
        settings.RemoveBlocksFrom(1);
        AppendBlocks(settings, blocks);
        settings.Unlock();
    }

    // Writes the command and then waits for the acknowledgement, up to the bound. If the write
    // fails, the && skips the wait and the result is false.
    bool Send(DWORD code)
    {
        return m_core->WriteCommand(code) && m_core->SendSettings(kAckTimeoutMs);
    }

    std::unique_ptr<CChildProcess> m_core;
};

TEST_F(DrvFrameworkTest, ByteLengthFromDataStopAndParityCodes)
{
    struct row {
        LONG data, stop, parity;
        double length;
        bool plausible;
    };
    // The length is one start bit plus data, parity and stop bits: {7, 1, 2} gives 1 + 7 + 1 + 1.5
    // = 10.5. Data sizes 9 and 4 give a flat 10 instead; {4, 2, 1} would otherwise add up to 8.
    // Parity codes 5 and -1 add no bit, so {8, 2, 5} is 1 + 8 + 2 = 11.
    const row rows[] = {
        {8, 0, 0, 10.0, true},  {7, 1, 2, 10.5, true}, {9, 0, 0, 10.0, true}, {4, 2, 1, 10.0, true},
        {8, 2, 4, 12.0, true},  {5, 0, 0, 7.0, true},  {8, 2, 5, 11.0, true}, {8, 0, -1, 10.0, true},
        {6, 1, 3, 9.5, true},
    };
    for (const row& r : rows) {
        TestDriver driver;
        driver.Settings().nByteSize = r.data;
        driver.Settings().nStopBits = r.stop;
        driver.Settings().nParity = r.parity;
        EXPECT_EQ(driver.ComputeByteLength(), r.plausible) << r.data << " " << r.stop << " " << r.parity;
        EXPECT_DOUBLE_EQ(driver.GetByteLength(), r.length) << r.data << " " << r.stop << " " << r.parity;
    }
}

TEST_F(DrvFrameworkTest, OutputGate)
{
    struct row {
        float interval;
        SYSTEMTIME last, pass;
        bool rounding;
        bool open;
        WORD lastMsAfter; // milliseconds of the last-output time afterwards
        WORD lastSecondAfter;
    };
    // Not a number compares false with everything, so the gate has to stay closed with it, even
    // after 40 seconds.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The gate opens when the elapsed time reaches the interval: 999 ms is too short for 1.0,
    // exactly 1000 ms is enough. Only an open gate moves the last-output time to the pass time.
    // With rounding the second stays and the milliseconds go to an end of it: 600 becomes 999, 400
    // becomes 0.
    const row rows[] = {
        {1.0f, At(10, 0), At(10, 999), false, false, 0, 10},
        {1.0f, At(10, 0), At(11, 0), false, true, 0, 11},
        {1.0f, At(10, 0), At(11, 600), true, true, 999, 11},
        {1.0f, At(10, 0), At(11, 400), true, true, 0, 11},
        {0.0f, At(10, 0), At(10, 0), false, true, 0, 10},
        {0.0f, At(10, 0), At(9, 0), false, true, 0, 9}, // a clock step back still outputs
        {nan, At(10, 0), At(50, 0), false, false, 0, 10},
        {0.5f, At(10, 0), At(10, 500), false, true, 500, 10},
    };
    for (const row& r : rows) {
        TestDriver driver;
        driver.Settings().fOutputInterval = r.interval;
        driver.SetRounding(r.rounding);
        driver.SetTimes(r.last, r.pass);
        EXPECT_EQ(driver.IsTimeToOutput(), r.open) << r.interval << " " << r.pass.wSecond;
        EXPECT_EQ(driver.GetLastOutputTime().wSecond, r.lastSecondAfter);
        EXPECT_EQ(driver.GetLastOutputTime().wMilliseconds, r.lastMsAfter);
    }
}

TEST_F(DrvFrameworkTest, ResultFoundByHeaderAndRecordIds)
{
    // The ids are 0 here because each row sets its own. What the driver takes from these blocks
    // are the names of the result buffers.
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 1.0f, 0, 0));
    // Created under the names that the settings blocks carry, before OnSettings looks them up.
    CIpcBuffer results1("FWT_RES1", 1);
    CIpcBuffer results2("FWT_RES2", 1);
    ASSERT_TRUE(results1.Lock());
    // Blocks come in pairs, a header in the odd block and its records in the next. Header 6
    // appears twice, but record 9 under it exists only in the first of those pairs. Record 7
    // exists only under header 6, so the search for 5/7 must not reach into another pair.
    AppendBlocks(results1, {HeaderBlock(5), RecordBlock({9, 8}), HeaderBlock(6), RecordBlock({7, 8, 9}),
                            HeaderBlock(6), RecordBlock({8})});
    results1.Unlock();

    TestDriver driver;
    ASSERT_TRUE(driver.OnSettings());
    ASSERT_NE(driver.GetResultBuffer(1), nullptr);
    ASSERT_NE(driver.GetResultBuffer(2), nullptr);

    struct row {
        DWORD id1, id2;
        bool found;
        DWORD headerId, recordId;
    };
    const row rows[] = {
        {6, 8, true, 6, 8},  // header of block 3, record 2 of block 4
        {5, 8, true, 5, 8},  // first pair
        {6, 9, true, 6, 9},  // last record of block 4
        {4, 8, false, 0, 0}, // no header matches
        {5, 7, false, 0, 0}, // header matches, no record: nothing kept
        {0, 0, false, 0, 0}, // no ids selected
    };
    // All rows use the same driver. The misses follow successful searches, so the zeros they
    // expect also prove that an earlier result is cleared.
    for (const row& r : rows) {
        driver.SetResultIds(r.id1, r.id2);
        EXPECT_EQ(driver.ReadResult(), r.found) << r.id1 << "/" << r.id2;
        EXPECT_EQ(driver.GetResultHeader().nId, r.headerId) << r.id1 << "/" << r.id2;
        EXPECT_EQ(driver.GetResultRecord().nId, r.recordId) << r.id1 << "/" << r.id2;
        if (!r.found) {
            EXPECT_EQ(driver.GetResultRecord().nStatus, 2u); // at its defaults
        }
    }
}

TEST_F(DrvFrameworkTest, OddBlockCountIsNotSearchedPastItsEnd)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 1.0f, 0, 0));
    CIpcBuffer results1("FWT_RES1", 1);
    CIpcBuffer results2("FWT_RES2", 1);
    ASSERT_TRUE(results1.Lock());
    AppendBlocks(results1, {HeaderBlock(5), RecordBlock({1}), HeaderBlock(6)}); // no partner for block 3
    results1.Unlock();

    TestDriver driver;
    ASSERT_TRUE(driver.OnSettings());
    // Record 1 does exist, but under header 5. The header in block 3 matches and has no block
    // after it, so the search must end without a find or an exception.
    driver.SetResultIds(6, 1);
    EXPECT_NO_THROW(EXPECT_FALSE(driver.ReadResult()));
    EXPECT_EQ(driver.GetResultHeader().nId, 0u);
    // The complete pair before the odd block can still be found, even after the failed search.
    driver.SetResultIds(5, 1);
    EXPECT_TRUE(driver.ReadResult());
}

TEST_F(DrvFrameworkTest, ShortSettingsBufferLeavesDefaults)
{
    // Only the first three blocks: neither list, result names nor ids.
    WriteSettings(SettingsBlocks(3, 1.0f, 0, 0));
    std::vector<std::string> calls;
    TestDriver driver(std::make_unique<FakeLists>(calls));
    EXPECT_NO_THROW(driver.ReadSettings());
    EXPECT_EQ(driver.GetMonitorName(), "FWT_MON");
    // A full set of blocks would give 77 here; -1 is what remains when the block is absent.
    EXPECT_EQ(driver.GetValue18(), -1);
    // Missing blocks are not an error for OnSettings. It succeeds without result buffers and with
    // ids of 0, unlike the case with no blocks at all, which returns false.
    EXPECT_NO_THROW(EXPECT_TRUE(driver.OnSettings()));
    EXPECT_EQ(driver.GetResultBuffer(1), nullptr);
    EXPECT_EQ(driver.GetResultId1(), 0u);
    EXPECT_FALSE(driver.ReadResult());
    EXPECT_EQ(driver.IsOutputEnabled(), 1);
    // The old lists are deleted before the new ones are read, and the read happens under the
    // settings lock. Across ReadSettings and OnSettings together this takes place just once.
    const std::vector<std::string> expected = {"delete", "read locked"};
    EXPECT_EQ(calls, expected);
}

TEST_F(DrvFrameworkTest, SettingsBufferWithoutBlocksFailsSettings)
{
    // Nothing is written first: the buffer from SetUp exists but holds no blocks.
    TestDriver driver;
    EXPECT_FALSE(driver.OnSettings());
    EXPECT_EQ(driver.GetResultBuffer(1), nullptr);
}

TEST_F(DrvFrameworkTest, InitReadsSettingsAndCreatesMonitorBlock)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 1.0f, 3, 4));
    TestDriver driver;
    ASSERT_TRUE(driver.OnInit());
    EXPECT_EQ(driver.GetValue18(), 77);
    EXPECT_EQ(driver.GetSettings().nPort, -1);
    ASSERT_NE(driver.GetMonitorBuffer(), nullptr);
    // Opens the driver's monitor buffer by name, to check the block from outside the driver.
    CIpcBuffer monitor("FWT_MON", 0);
    ASSERT_TRUE(monitor.Lock());
    // The driver gives the block number counted from 1, while the buffer calls below take an index
    // from 0: both mean the same block.
    ASSERT_EQ(driver.GetMonitorBlock(), 1);
    EXPECT_EQ(monitor.Buffer().GetBlockId(0), kMonitorBlockId);
    EXPECT_EQ(monitor.Buffer().GetRecordSize(0), kMonitorBlockRecordSize);
    monitor.Unlock();
    // Called directly because no loop runs in this test; it is what lets go of the monitor buffer.
    driver.OnExit();
    EXPECT_EQ(driver.GetMonitorBuffer(), nullptr);
}

TEST_F(DrvFrameworkTest, OutputEnabledOnlyFromASingleRecord)
{
    std::vector<block> blocks = SettingsBlocks(kSettingsBlockCount, 1.0f, 0, 0);
    // Two records that both say 0 are ignored and the output stays enabled. One single record with
    // 0, written further down, switches it off.
    blocks[SETTINGS_BLOCK_OUTPUT_ENABLED - 1] = {kFlagByteSize, {{0}, {0}}};
    WriteSettings(blocks);
    TestDriver driver;
    ASSERT_TRUE(driver.OnSettings());
    EXPECT_EQ(driver.IsOutputEnabled(), 1);
    blocks[SETTINGS_BLOCK_OUTPUT_ENABLED - 1] = {kFlagByteSize, {{0}}};
    WriteSettings(blocks);
    ASSERT_TRUE(driver.OnSettings());
    EXPECT_EQ(driver.IsOutputEnabled(), 0);
}

TEST_F(DrvFrameworkTest, LoopAcknowledgesEveryCodeAndStopsAtExit)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 0.0f, 6, 8));
    CIpcBuffer results1("FWT_RES1", 1);
    CIpcBuffer results2("FWT_RES2", 1);
    ASSERT_TRUE(results1.Lock());
    AppendBlocks(results1, {HeaderBlock(6), RecordBlock({8})});
    results1.Unlock();

    TestDriver driver;
    // The driver runs on a worker because Send blocks until the loop has acknowledged. This thread
    // plays the parent.
    std::thread worker([&driver] { driver.Run(); });
    EXPECT_TRUE(Send(CChildProcess::CMD_INIT));
    // Codes without an operation are acknowledged all the same.
    for (DWORD code : {2u, 3u, 9u, 10u, 14u, 16u, 99u})
        EXPECT_TRUE(Send(code)) << code;
    EXPECT_TRUE(Send(CChildProcess::CMD_SETTINGS));
    // These four codes reach the handlers for record, fix update, split and device settings, each
    // of which is expected to have counted exactly one call.
    for (DWORD code : {11u, 12u, 13u, 15u})
        EXPECT_TRUE(Send(code)) << code;
    // Interval 0: every pass whose gate is asked outputs.
    const auto until = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(60));
    // Waits for a number of outputs instead of a fixed time, so a slow machine only takes longer.
    // The bound ends the wait if the loop hangs.
    while (driver.outputs < 20 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Send(CChildProcess::CMD_EXIT));
    // From here on the worker's writes are visible to this thread, so the plain map and the other
    // driver fields may be read.
    worker.join();

    EXPECT_GE(driver.outputs.load(), 20);
    EXPECT_EQ(driver.outputs.load(), driver.exitOutputs.load()); // nothing after the exit command
    // Before the result ids came every gate found no result; afterwards each
    // gate gave one output.
    EXPECT_LE(driver.outputs.load(), driver.gates.load());
    EXPECT_EQ(driver.handled[CChildProcess::CMD_INIT], 1);
    EXPECT_EQ(driver.handled[CChildProcess::CMD_SETTINGS], 1);
    EXPECT_EQ(driver.handled[CChildProcess::CMD_RECORD], 1);
    EXPECT_EQ(driver.handled[CChildProcess::CMD_FIX_UPDATE], 1);
    EXPECT_EQ(driver.handled[CChildProcess::CMD_SPLIT], 1);
    EXPECT_EQ(driver.handled[CChildProcess::CMD_DEVICE_SETTINGS], 1);
    EXPECT_EQ(driver.IsRecording(), 1);
    EXPECT_EQ(driver.IsPaused(), 0);
    EXPECT_EQ(driver.GetResultRecord().nId, 8u);
}

TEST_F(DrvFrameworkTest, IntervalZeroOutputsOnEveryPass)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 0.0f, 6, 8));
    CIpcBuffer results1("FWT_RES1", 1);
    CIpcBuffer results2("FWT_RES2", 1);
    ASSERT_TRUE(results1.Lock());
    AppendBlocks(results1, {HeaderBlock(6), RecordBlock({8})});
    results1.Unlock();

    TestDriver driver;
    // Init and settings run on this thread before the loop starts, so the ids and result buffers
    // are there from the first pass. That is why outputs and gates can be compared for equality
    // here, where the test with commands allows fewer outputs.
    ASSERT_TRUE(driver.OnInit());
    ASSERT_TRUE(driver.OnSettings());
    // Set to zero so that only gates asked by the loop are counted.
    driver.gates = 0;
    std::thread worker([&driver] { driver.Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(Send(CChildProcess::CMD_EXIT));
    worker.join();
    EXPECT_GT(driver.gates.load(), 10);
    EXPECT_EQ(driver.outputs.load(), driver.gates.load());
}

TEST_F(DrvFrameworkTest, AlwaysOutputRunsWithoutResults)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 0.0f, 0, 0));
    TestDriver driver;
    // Both ids are 0, so no result can be found. This switch lets the driver output all the same,
    // once for each gate.
    driver.SetAlwaysOutput(true);
    std::thread worker([&driver] { driver.Run(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(Send(CChildProcess::CMD_EXIT));
    worker.join();
    EXPECT_GT(driver.outputs.load(), 0);
    EXPECT_EQ(driver.outputs.load(), driver.gates.load());
}

TEST_F(DrvFrameworkTest, CycleEventCallsTheHookOnce)
{
    WriteSettings(SettingsBlocks(kSettingsBlockCount, 1.0f, 0, 0));
    TestDriver driver;
    // The name carries the id of the process the driver runs in, which here is the test's own.
    CIpcEvent cycle(("CYCLE_UI_" + std::to_string(GetCurrentProcessId())).c_str());
    // Set before the loop starts, so the signal is already waiting when the worker comes to look.
    ASSERT_TRUE(SetEvent(cycle.GetHandle()));
    std::thread worker([&driver] { driver.Run(); });
    const auto until = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(60));
    while (driver.cycles == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Gives the loop time for further passes, so that a hook called twice for one signal would
    // show in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Send(CChildProcess::CMD_EXIT));
    worker.join();
    EXPECT_EQ(driver.cycles.load(), 1);
    // A timeout of 0 only asks for the state: the event must no longer be signalled once the loop
    // has handled it.
    EXPECT_EQ(WaitForSingleObject(cycle.GetHandle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(DrvFrameworkTest, ResetRestartsTheInterval)
{
    TestDriver driver;
    driver.Settings().fOutputInterval = 1.0f;
    driver.Settings().nPort = -1;
    driver.SetTimes(At(0, 0), At(0, 0)); // long ago: the gate would open
    // False means that the loop would go on. Exit, further down, is the command that returns true.
    EXPECT_FALSE(driver.Command(CChildProcess::CMD_RESET));
    // Read after the reset, which sets the last-output time from the current clock. Only year and
    // day are compared, because the finer parts may have moved on in between.
    SYSTEMTIME now{};
    GetSystemTime(&now);
    EXPECT_EQ(driver.GetLastOutputTime().wYear, now.wYear);
    EXPECT_EQ(driver.GetLastOutputTime().wDay, now.wDay);
    // The pass right after the reset waits a full interval.
    EXPECT_FALSE(driver.IsTimeToOutput());
    EXPECT_TRUE(driver.Command(CChildProcess::CMD_EXIT));
    // Recording states.
    EXPECT_FALSE(driver.Command(CChildProcess::CMD_PAUSE));
    // Pausing counts as recording, even though no record command came first. Stop then clears both
    // states.
    EXPECT_EQ(driver.IsRecording(), 1);
    EXPECT_EQ(driver.IsPaused(), 1);
    EXPECT_FALSE(driver.Command(CChildProcess::CMD_STOP));
    EXPECT_EQ(driver.IsRecording(), 0);
    EXPECT_EQ(driver.IsPaused(), 0);
}

TEST_F(DrvFrameworkTest, NegativePortNeedsNoDevice)
{
    TestDriver driver;
    for (LONG port : {-1, -5}) {
        driver.Settings().nPort = port;
        // Success without a device: the result is 1 although no port is open afterwards.
        EXPECT_EQ(driver.ResetPort(), 1);
        EXPECT_FALSE(driver.IsPortOpen());
    }
    driver.Settings().nPort = 3;
    // With port 3 the path becomes one that cannot be opened, which has to give 0.
    driver.SetPortDevice("/nonexistent/serial%d");
    EXPECT_EQ(driver.ResetPort(), 0);
}

TEST(DrvSerial, LineSettingsFromTheSettingsRecord)
{
    struct row {
        LONG baud, data, stop, parity;
        bool valid;
        speed_t speed;
        tcflag_t size;
        tcflag_t parityBits; // PARENB | PARODD | CMSPAR
        bool twoStops;
    };
    // Stop codes 0, 1 and 2 mean 1, 1.5 and 2 bits. The line flags know only one or two, so 1.5
    // with 5 data bits appears as CSTOPB. Mark and space parity (3 and 4) both use CMSPAR and
    // differ in PARODD. Rows marked false must be refused: an unknown baud rate, 9 data bits, stop
    // code 3, or 1.5 stop bits with 8 data bits.
    const row rows[] = {
        {9600, 8, 0, 0, true, B9600, CS8, 0, false},
        {4800, 7, 2, 2, true, B4800, CS7, PARENB, true},
        {19200, 8, 0, 1, true, B19200, CS8, PARENB | PARODD, false},
        {38400, 6, 0, 3, true, B38400, CS6, PARENB | PARODD | CMSPAR, false},
        {115200, 8, 0, 4, true, B115200, CS8, PARENB | CMSPAR, false},
        {1200, 5, 1, 0, true, B1200, CS5, 0, true}, // 1.5 stop bits
        {9600, 8, 0, -1, true, B9600, CS8, 0, false},
        {9600, 8, 1, 0, false, B0, 0, 0, false}, // 1.5 stop bits need 5 data bits
        {9600, 9, 0, 0, false, B0, 0, 0, false},
        {9600, 8, 3, 0, false, B0, 0, 0, false},
        {12345, 8, 0, 0, false, B0, 0, 0, false},
    };
    // Derives from the driver base only to reach its attribute function; no driver object is made.
    struct probe : CDrvBase {
        static bool Make(const sSysDef& s, termios& t) { return MakePortAttributes(s, t); }
    };
    for (const row& r : rows) {
        sSysDef settings;
        settings.nBaudRate = r.baud;
        settings.nByteSize = r.data;
        settings.nStopBits = r.stop;
        settings.nParity = r.parity;
        termios tio{};
        // Starts from flags that the set-up has to remove: software and hardware flow control, bit
        // stripping, parity and a blocking read. With an empty structure the checks below would
        // prove nothing about clearing.
        tio.c_iflag = IXON | IXOFF | ISTRIP;
        tio.c_cflag = CRTSCTS | CS8 | PARENB;
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 5;
        ASSERT_EQ(probe::Make(settings, tio), r.valid) << r.baud << " " << r.data << " " << r.stop;
        // For a refused row only the return value counts; the attributes are not looked at.
        if (!r.valid)
            continue;
        EXPECT_EQ(cfgetospeed(&tio), r.speed);
        EXPECT_EQ(cfgetispeed(&tio), r.speed);
        EXPECT_EQ(tio.c_cflag & CSIZE, r.size);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), r.parityBits);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, r.twoStops);
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ISTRIP), 0u);
        // Parity checking on input is expected exactly when a parity bit is in use.
        EXPECT_EQ((tio.c_iflag & INPCK) != 0, r.parityBits != 0);
        // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, so the
        // driver does not block on a silent line.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
    }
}

// A pseudo-terminal keeps speed and stop bits (it forces 8 data bits
// without parity), which is enough to see the set-up reach the device.
TEST_F(DrvFrameworkTest, SerialSetUpOnAPseudoTerminal)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The driver opens this side itself by its path. The master stays open to the end of the test,
    // as the terminal exists only as long as it does.
    close(slave);
    struct row {
        LONG baud, stop;
        speed_t speed;
        bool twoStops;
    };
    for (const row& r : {row{9600, 0, B9600, false}, row{57600, 2, B57600, true}}) {
        TestDriver driver;
        driver.SetPortDevice(name);
        // Any port number that is not negative will do, since the device path has no place for it.
        driver.Settings().nPort = 1;
        driver.Settings().nBaudRate = r.baud;
        driver.Settings().nByteSize = 8;
        driver.Settings().nStopBits = r.stop;
        driver.Settings().nParity = 0;
        for (int reset = 0; reset < 2; ++reset) { // a reset closes and reopens the device
            ASSERT_EQ(driver.ResetPort(), 1) << r.baud;
            ASSERT_TRUE(driver.IsPortOpen());
            termios tio{};
            // Reads the attributes back through the driver's own handle, so the check sees what
            // the device accepted, not what was asked for.
            ASSERT_EQ(tcgetattr(driver.GetPortHandle(), &tio), 0);
            EXPECT_EQ(cfgetospeed(&tio), r.speed);
            EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, r.twoStops);
            EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
            EXPECT_EQ(tio.c_cc[VMIN], 0);
        }
        // One start bit, 8 data bits and no parity: with one stop bit 1 + 8 + 1 = 10, with two 1 +
        // 8 + 2 = 11.
        EXPECT_DOUBLE_EQ(driver.GetByteLength(), r.stop == 2 ? 11.0 : 10.0);
        driver.OnExit();
        EXPECT_FALSE(driver.IsPortOpen());
    }
    // A set-up the line cannot have fails with the port open.
    TestDriver driver;
    driver.SetPortDevice(name);
    driver.Settings().nPort = 1;
    driver.Settings().nBaudRate = 12345;
    driver.Settings().nByteSize = 8;
    EXPECT_EQ(driver.ResetPort(), 0);
    EXPECT_TRUE(driver.IsPortOpen());
    // The failed set-up left the port open, so it is closed here before the master goes.
    driver.OnExit();
    close(master);
}

// The crashing driver, in a process of its own so that the crash handler
// takes its folders from the environment the test gives it.
const int kCrashRole = corelink_test::RegisterRole("DrvCrashChild", [](const std::vector<std::string>&) {
    // The smallest driver that can be constructed. The hooks may stay empty because the process
    // ends before any loop runs.
    struct crasher : CDrvOutputUI {
        void Output() override {}
        void OnCycleUI() override {}
    };
    crasher driver; // installs the filter
    raise(SIGSEGV);
    return 0; // not reached
});

TEST(DrvCrash, FilterEndsTheProcessWithAFailureCode)
{
    (void)kCrashRole;
    const char* tmp = std::getenv("HVL_TEST_TMP");
    const std::filesystem::path home =
        std::filesystem::path(tmp ? tmp : "/tmp") / corelink_test::UniqueName("drvcrash");
    // The old value is copied into a string below, because the pointer from getenv need not
    // survive the setenv that follows.
    const char* oldNamespace = std::getenv("HVL_KERNEL_NAMESPACE");
    const std::string savedNamespace = oldNamespace ? oldNamespace : "";
    const std::string crashNamespace = corelink_test::UniqueName("drvcrashns");
    // Set before the child is constructed, so that it starts with these values, and taken back
    // right after, so that later tests do not see them.
    setenv("HVL_KERNEL_NAMESPACE", crashNamespace.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("Prefix", corelink_test::UniqueName("DRVCRASH").c_str(), 1);
    corelink_test::Child child("DrvCrashChild", {});
    unsetenv("Prefix");
    unsetenv("XDG_DATA_HOME");
    if (oldNamespace)
        setenv("HVL_KERNEL_NAMESPACE", savedNamespace.c_str(), 1);
    else
        unsetenv("HVL_KERNEL_NAMESPACE");
    const int code = child.Wait(30000);
    // The process must end with the driver's own failure code, which shows that the filter ran and
    // chose how to end.
    EXPECT_EQ(code, kDriverCrashExitCode);
    EXPECT_NE(code, 0);
    // The crash handler wrote its log before the process ended.
    bool log = false;
    std::error_code ec;
    // If the folder was never made, the error code is set and the loop does not run. The log then
    // counts as missing and the test fails. A file counts when its name begins with CrashLog_.
    for (auto it = std::filesystem::recursive_directory_iterator(home, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
        log = log || it->path().filename().string().rfind("CrashLog_", 0) == 0;
    EXPECT_TRUE(log);
    std::filesystem::remove_all(home, ec);
    // The crashed driver closed none of its kernel objects.
    corelink_test::SweepKernelNamespace(crashNamespace);
    // Objects of a namespace appear under /dev/shm with user id and namespace in their names, so
    // this prefix picks out those of the crashed driver.
    const std::string left = "hvl." + std::to_string(getuid()) + "." + crashNamespace + ".";
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.rfind(left, 0) == 0) {
            EXPECT_EQ(file, left + "~wake"); // this process's own, until it ends
        }
    }
}

// Answers with the state the test sets and notes the calls. Show and Hide do not change that
// state, so each row judges only the decision.
class FakeWindow : public IDriverWindow {
public:
    bool exists = true, visible = false, minimised = false;
    std::vector<std::string> calls;
    bool Exists() const override { return exists; }
    bool IsVisible() const override { return visible; }
    bool IsMinimised() const override { return minimised; }
    void Show(bool restore) override { calls.push_back(restore ? "show restore" : "show"); }
    void Hide() override { calls.push_back("hide"); }
};

TEST_F(DrvFrameworkTest, WindowVisibilityFromBlock34)
{
    struct row {
        BYTE byte;
        bool hasRecord, visible, minimised, exists;
        BYTE answer;
        std::vector<std::string> calls;
    };
    // A value of 0 hides a visible window; any other value shows a hidden one, with restore if it
    // is minimised. A window already in the wanted state gets no call. The answer is the byte as
    // stored, such as 5, or 1 when there is no record. Without an existing window the byte is
    // still returned but nothing is called.
    const std::vector<row> rows = {
        {0, true, true, false, true, 0, {"hide"}},
        {1, true, false, false, true, 1, {"show"}},
        {5, true, false, true, true, 5, {"show restore"}},
        {1, true, true, false, true, 1, {}},
        {0, false, true, false, true, 1, {}},
        {0, true, true, false, false, 0, {}},
    };
    for (const row& r : rows) {
        std::vector<block> blocks = SettingsBlocks(kSettingsBlockCount, 1.0f, 0, 0);
        // Block numbers start at 1, hence the subtraction. Without a record the block itself
        // remains, merely empty.
        blocks[SETTINGS_BLOCK_SHOW_WINDOW - 1] = r.hasRecord ? block{1, {{r.byte}}} : block{1, {}};
        WriteSettings(blocks);
        FakeWindow window;
        window.visible = r.visible;
        window.minimised = r.minimised;
        window.exists = r.exists;
        CIpcBuffer& settings = *m_core->GetSettingsBuffer();
        ASSERT_TRUE(settings.Lock());
        EXPECT_EQ(ApplyDriverWindowVisibility(&settings, &window), r.answer);
        settings.Unlock();
        EXPECT_EQ(window.calls, r.calls);
    }
    // With neither buffer nor window the answer is 1, the same as for a block without a record.
    EXPECT_EQ(ApplyDriverWindowVisibility(nullptr, nullptr), 1);
}

} // namespace
