// The core link: named events shared by the core (parent) and a driver
// (child), the command record in settings block 1, and the parent side that
// starts the driver with "Prefix". Cross-process cases start this test
// program again as the driver (ChildProcessChild.Run).
#include "corelink/ChildProcess.h"
#include "tools/test-support/timeout_scale.h"
#include "corelink/IpcEvent.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"

#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const kProbeVar = "CHILDLINK_PROBE_CODES"; // the codes the child must see, comma-separated
const DWORD kNoSuchProcess = 0x3FFFFFF0u;              // above any pid_max

// Each test gets a kernel namespace of its own, inherited by its children,
// so that no object of another test (or a live core) is met.
class LinkTest : public ::testing::Test {
protected:
    ScopedKernelNamespace m_namespace{"childlink"};
};

// Reaps the child within the time, killing it when it overstays; the exit
// code, or 128 + signal, or -1 when there was nothing to reap.
int Reap(DWORD pid, int timeout_ms)
{
    if (pid == 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(timeout_ms));
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (r == static_cast<pid_t>(pid))
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end) {
            kill(static_cast<pid_t>(pid), SIGKILL);
            waitpid(static_cast<pid_t>(pid), &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool Signalled(const CString& name)
{
    CIpcEvent observer(name);
    return WaitForSingleObject(observer.GetHandle(), 0) == WAIT_OBJECT_0;
}

// The settings buffer as the core lays it out far enough for block 1.
void AddCommandBlock(CChildProcess& parent, DWORD record_size)
{
    CIpcBuffer& buffer = *parent.GetSettingsBuffer();
    ASSERT_TRUE(buffer.Lock());
    buffer.Buffer().AddBlock(1, record_size, record_size);
    buffer.Buffer().SetRecordCount(0, 1);
    buffer.Unlock();
}

std::vector<std::string> SelfAsChild()
{
    return {"/proc/self/exe", "--gtest_filter=ChildProcessChild.Run"};
}

} // namespace

TEST(ChildProcessNames, EventAndCommandTexts)
{
    const struct {
        int index;
        const char* text;
    } events[] = {{0, "EVT_UPDATE_READY"}, {1, "EVT_TRIGGER_DSP"}, {2, "EVT_NEW_SETTINGS"}, {3, "EVT_SETTINGS_READ"},
                  {4, "EVT_CLOSE"},        {5, "EVT_FIX_READY"},   {6, "EVT unknown"},      {-1, "EVT unknown"}};
    for (const auto& e : events)
        EXPECT_EQ(CChildProcess::GetEventName(e.index), e.text) << e.index;

    const char* const commands[] = {"CMD_UNDEFINED",  "CMD_INIT",       "CMD_PLAY",       "CMD_TRIGGER",
                                    "CMD_RESET",      "CMD_SETTINGS",   "CMD_STOP",       "CMD_PAUSE",
                                    "CMD_EXIT",       "CMD_RES_UPDATE", "CMD_RAW_UPDATE", "CMD_RECORD",
                                    "CMD_FIX_UPDATE", "CMD_SPLIT",      "CMD_HEARTBEAT",  "CMD_DEVICE_SETTINGS",
                                    "CMD_MONITOR_SETTINGS"};
    for (DWORD code = 0; code < 17; ++code)
        EXPECT_EQ(CChildProcess::GetCommandName(code), commands[code]) << code;
    EXPECT_EQ(CChildProcess::GetCommandName(17), "CMD unknown");
    EXPECT_EQ(CChildProcess::GetCommandName(0xFFFFFFFFu), "CMD unknown");
}

TEST(ChildProcessNames, ParentPrefix)
{
    const struct {
        DWORD pid;
        int number;
        const char* prefix;
    } cases[] = {{255, 12, "000000FF_0012"}, {6700, 3, "00001A2C_0003"}, {0xFFFFFFFFu, 12345, "FFFFFFFF_12345"},
                 {0, 0, "00000000_0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(CChildProcess::MakeParentPrefix(c.pid, c.number), c.prefix);
}

TEST_F(LinkTest, EachSideSetsOnlyItsOwnEvents)
{
    CChildProcess parent({"/bin/true"}, kNoSuchProcess, 1, 1); // the link without a child
    ASSERT_EQ(parent.GetChildProcessId(), 0u);
    CChildProcess child(parent.GetPrefix());
    const CString prefix = parent.GetPrefix();
    const char* const suffixes[] = {"_UPDATE_READY", "_TRIGGER_DSP", "_NEW_SETTINGS",
                                    "_SETTINGS_READ", "_CLOSE",      "_FIX_READY"};

    for (int i = 0; i < CChildProcess::EVT_COUNT; ++i) {
        const bool parentSets = i == CChildProcess::EVT_NEW_SETTINGS;
        CIpcEvent observer(prefix + suffixes[i]);
        CChildProcess& setter = parentSets ? parent : child;
        CChildProcess& waiter = parentSets ? child : parent;

        // The wrong side changes nothing.
        EXPECT_EQ(waiter.SetEvent(i), 0) << i;
        EXPECT_NE(WaitForSingleObject(observer.GetHandle(), 0), WAIT_OBJECT_0) << i;
        EXPECT_EQ(setter.GetEventHandle(i), nullptr) << i;
        DWORD result = 0;
        EXPECT_EQ(setter.WaitEvent(i, 0, &result), 0) << i;

        // The right side sets; the other side sees, waits and resets.
        EXPECT_NE(setter.SetEvent(i), 0) << i;
        EXPECT_EQ(WaitForSingleObject(observer.GetHandle(), 0), WAIT_OBJECT_0) << i;
        EXPECT_NE(waiter.GetEventHandle(i), nullptr) << i;
        EXPECT_TRUE(waiter.IsEventSignalled(i, 0)) << i;
        EXPECT_EQ(setter.ResetEvent(i), 0) << i; // the setter never resets
        EXPECT_TRUE(waiter.IsEventSignalled(i, 0)) << i;
        EXPECT_NE(waiter.ResetEvent(i), 0) << i;
        EXPECT_FALSE(waiter.IsEventSignalled(i, 0)) << i;
    }
}

TEST_F(LinkTest, IndexesOutsideTheTable)
{
    CChildProcess parent({"/bin/true"}, kNoSuchProcess, 2, 1);
    CChildProcess child(parent.GetPrefix());
    for (int index : {-1, 6, 100}) {
        EXPECT_EQ(child.SetEvent(index), 0);
        EXPECT_EQ(parent.ResetEvent(index), 0);
        EXPECT_EQ(child.GetEventHandle(index), nullptr);
    }
    // Waiting on an event the array does not hold raises the framework's
    // invalid-argument exception.
    for (int index : {-1, 6}) {
        DWORD result = 0;
        bool raised = false;
        try {
            child.WaitEvent(index, 0, &result);
        } catch (CInvalidArgException* e) {
            raised = true;
            e->Delete();
        }
        EXPECT_TRUE(raised) << index;
    }
    CChildProcess empty;
    bool raised = false;
    try {
        empty.IsEventSignalled(CChildProcess::EVT_NEW_SETTINGS, 0);
    } catch (CInvalidArgException* e) {
        raised = true;
        e->Delete();
    }
    EXPECT_TRUE(raised);
}

TEST_F(LinkTest, ReadCommandBeforeTheCoreAddedBlocks)
{
    CChildProcess parent({"/bin/true"}, kNoSuchProcess, 3, 1);
    CChildProcess child(parent.GetPrefix());
    EXPECT_EQ(child.ReadCommand(), 0u);
    EXPECT_FALSE(child.GetSettingsBuffer()->IsLocked());

    // The core writing before it laid out block 1: the buffer's error passes,
    // the lock does not stay held.
    EXPECT_THROW(parent.WriteCommand(CChildProcess::CMD_INIT), std::out_of_range);
    EXPECT_FALSE(parent.GetSettingsBuffer()->IsLocked());
    EXPECT_TRUE(parent.GetSettingsBuffer()->Lock());
    parent.GetSettingsBuffer()->Unlock();
}

// The core decides the record size of block 1; the command record is 40
// bytes, and a read copies no more than that, nor less than the core wrote.
TEST_F(LinkTest, CommandRecordOfAnySize)
{
    const struct {
        DWORD record_size;
        std::vector<BYTE> bytes; // the core's record, rest of the block 0xAB
        DWORD code;
    } cases[] = {
        {40, {5, 0, 0, 0}, 5},
        {64, {7, 0, 0, 0}, 7},          // longer than ours: the tail is not copied
        {2, {0x05, 0x01}, 0x0105},      // shorter: the missing bytes read as zero
        {4, {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
    };
    int number = 10;
    for (const auto& c : cases) {
        CChildProcess parent({"/bin/true"}, kNoSuchProcess, number++, 1);
        CChildProcess child(parent.GetPrefix());
        CIpcBuffer& buffer = *parent.GetSettingsBuffer();
        ASSERT_TRUE(buffer.Lock());
        buffer.Buffer().AddBlock(1, c.record_size, c.record_size);
        buffer.Buffer().SetRecordCount(0, 1);
        std::vector<BYTE> record(c.record_size, 0xAB);
        std::memcpy(record.data(), c.bytes.data(), c.bytes.size());
        buffer.WriteRecord(1, 1, record.data(), record.size());
        buffer.Unlock();
        EXPECT_EQ(child.ReadCommand(), c.code) << c.record_size;
    }
}

TEST_F(LinkTest, WriteCommandIsReadByTheChild)
{
    CChildProcess parent({"/bin/true"}, kNoSuchProcess, 4, 1);
    CChildProcess child(parent.GetPrefix());
    AddCommandBlock(parent, 40);
    for (DWORD code : {1u, 16u, 8u, 0u}) {
        ASSERT_TRUE(parent.WriteCommand(code));
        EXPECT_EQ(child.ReadCommand(), code);
    }
    // Without the child's acknowledgement the handover times out.
    ASSERT_TRUE(parent.WriteCommand(CChildProcess::CMD_INIT));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(parent.SendSettings(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));
    EXPECT_TRUE(child.IsEventSignalled(CChildProcess::EVT_NEW_SETTINGS, 0));
    EXPECT_FALSE(child.SendSettings(0)); // only the parent hands commands over
}

TEST_F(LinkTest, NoChildWithoutTheCoreProcess)
{
    CChildProcess parent(SelfAsChild(), kNoSuchProcess, 5, 1);
    EXPECT_EQ(parent.GetChildProcessId(), 0u);
    EXPECT_EQ(parent.GetChildProcessHandle(), nullptr);
    EXPECT_EQ(parent.TerminateChild(), 0);
    EXPECT_EQ(parent.OpenChildProcess(), nullptr);
    EXPECT_EQ(parent.GetPrefix(), CChildProcess::MakeParentPrefix(kNoSuchProcess, 5));
    // The link objects exist all the same.
    ASSERT_NE(parent.GetSettingsBuffer(), nullptr);
    EXPECT_NE(parent.SetEvent(CChildProcess::EVT_NEW_SETTINGS), 0);
    EXPECT_TRUE(Signalled(parent.GetPrefix() + "_NEW_SETTINGS"));
}

TEST_F(LinkTest, ProgramThatCannotStart)
{
    CChildProcess parent({"/nonexistent/driver", "x"}, GetCurrentProcessId(), 6, 1);
    EXPECT_EQ(parent.GetChildProcessId(), 0u);
    EXPECT_EQ(parent.GetChildProcessHandle(), nullptr);
    EXPECT_NE(parent.GetSettingsBuffer(), nullptr);
    CChildProcess none(std::vector<std::string>{}, GetCurrentProcessId(), 7, 1);
    EXPECT_EQ(none.GetChildProcessId(), 0u);
}

TEST_F(LinkTest, TerminateChildEndsIt)
{
    // A child that would outlive the test: found in PATH, no shell.
    CChildProcess parent({"sleep", "30"}, GetCurrentProcessId(), 8, 1);
    const DWORD pid = parent.GetChildProcessId();
    ASSERT_NE(pid, 0u);
    EXPECT_EQ(parent.GetCommandLine(), "sleep 30");
    HANDLE extra = parent.OpenChildProcess();
    EXPECT_NE(extra, nullptr);
    EXPECT_TRUE(CloseHandle(extra));

    CChildProcess child(parent.GetPrefix());
    EXPECT_EQ(child.TerminateChild(), 0);
    EXPECT_EQ(child.GetChildProcessId(), 0u);

    EXPECT_EQ(parent.TerminateChild(), 1);
    // Its handle reports the exit code 0 the link ended it with.
    ASSERT_EQ(WaitForSingleObject(parent.GetChildProcessHandle(), hvl_test::BoundMs(60000)), WAIT_OBJECT_0);
    DWORD code = STILL_ACTIVE;
    EXPECT_TRUE(GetExitCodeProcess(parent.GetChildProcessHandle(), &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(Reap(pid, 60000), 128 + SIGKILL);
    // Once reaped the id may be reused; the handle no longer reaches anything.
    EXPECT_EQ(parent.TerminateChild(), 0);
}

// A real driver process: it attaches by "Prefix", may not set NEW_SETTINGS,
// and acknowledges every command; the parent's own "Prefix" is left alone.
TEST_F(LinkTest, HandshakeWithARealChild)
{
    std::vector<DWORD> codes;
    for (DWORD code = 0; code <= 16; ++code)
        if (code != CChildProcess::CMD_EXIT)
            codes.push_back(code);
    codes.push_back(CChildProcess::CMD_EXIT);
    std::string expected;
    for (DWORD code : codes)
        expected += (expected.empty() ? "" : ",") + std::to_string(code);

    setenv("Prefix", "stale", 1); // must not reach the child, must survive here
    setenv(kProbeVar, expected.c_str(), 1);
    CChildProcess parent(SelfAsChild(), GetCurrentProcessId(), 9, 1);
    unsetenv(kProbeVar);
    ASSERT_STREQ(std::getenv("Prefix"), "stale");
    unsetenv("Prefix");
    const DWORD pid = parent.GetChildProcessId();
    ASSERT_NE(pid, 0u);
    AddCommandBlock(parent, 40);

    // Attached: the child tried NEW_SETTINGS first, then said so.
    ASSERT_TRUE(parent.IsEventSignalled(CChildProcess::EVT_UPDATE_READY, hvl_test::BoundMs(60000)));
    parent.ResetEvent(CChildProcess::EVT_UPDATE_READY);
    EXPECT_FALSE(Signalled(parent.GetPrefix() + "_NEW_SETTINGS"));

    for (DWORD code : codes) {
        ASSERT_TRUE(parent.WriteCommand(code));
        EXPECT_TRUE(parent.SendSettings(hvl_test::BoundMs(60000))) << code;
        EXPECT_FALSE(parent.IsEventSignalled(CChildProcess::EVT_SETTINGS_READ, 0)) << code;
    }
    EXPECT_EQ(Reap(pid, 60000), 0);
}

// The driver side of HandshakeWithARealChild; skipped in the ordinary run.
TEST(ChildProcessChild, Run)
{
    const char* prefix = std::getenv("Prefix");
    const char* codes = std::getenv(kProbeVar);
    if (!prefix || !codes)
        GTEST_SKIP() << "runs only as the child of HandshakeWithARealChild";
    std::vector<DWORD> expected;
    std::stringstream list(codes);
    for (std::string item; std::getline(list, item, ',');)
        expected.push_back(static_cast<DWORD>(std::stoul(item)));

    CChildProcess link(prefix);
    EXPECT_EQ(link.SetEvent(CChildProcess::EVT_NEW_SETTINGS), 0);
    EXPECT_NE(link.SetEvent(CChildProcess::EVT_UPDATE_READY), 0);

    std::vector<DWORD> seen;
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(120));
    while (std::chrono::steady_clock::now() < end) {
        if (!link.IsEventSignalled(CChildProcess::EVT_NEW_SETTINGS, 5))
            continue;
        const DWORD code = link.ReadCommand();
        seen.push_back(code);
        link.ResetEvent(CChildProcess::EVT_NEW_SETTINGS);
        link.SetEvent(CChildProcess::EVT_SETTINGS_READ);
        if (code == CChildProcess::CMD_EXIT)
            break;
    }
    EXPECT_EQ(seen, expected);
}
