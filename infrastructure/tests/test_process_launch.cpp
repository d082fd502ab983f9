/*
 * Starts a real child program in several ways and checks what it received, then tests waiting on a
 * hundred handles and a job that ends its processes when closed. The child reports its arguments
 * and environment either into a file named by an environment variable or into a pipe, and the
 * tests compare that report with what they passed. A report file is read only after the child has
 * ended, while a pipe is read to its end before the wait.
 */
#include "infrastructure/ProcessLaunch.h"

#include "infrastructure/tests/process_test_support.h"
#include "infrastructure/tests/scratch_folders.h"

#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <thread>

namespace {

using proctest::kChild;
using proctest::kWaitMs;

struct LaunchOutcome {
    DWORD exitCode = 0;
    std::string output;
};

// Takes over the process handle and closes it, so callers must not use it afterwards. The checks
// are EXPECT because ASSERT cannot be used in a function that returns a value.
LaunchOutcome WaitAndRead(HANDLE process, const std::filesystem::path& outputFile)
{
    LaunchOutcome outcome;
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(process, &outcome.exitCode));
    CloseHandle(process);
    outcome.output = scratch::ReadFile(outputFile);
    return outcome;
}

// An environment block that sends the child's output into the file.
std::vector<char> OutputBlock(const std::filesystem::path& file)
{
    // The block is a list of NUL-terminated entries closed by one more NUL, hence the two
    // terminators after this single entry.
    const std::string entry = "HVL_CHILD_OUTPUT=" + file.string();
    std::vector<char> block(entry.begin(), entry.end());
    block.push_back('\0');
    block.push_back('\0');
    return block;
}

TEST(LaunchProcess, ArgumentTextIsOneArgument)
{
    const auto dir = scratch::NewFolder("launch_text");
    const auto file = dir / "out.txt";
    auto block = OutputBlock(file);
    struct Case {
        const char* text;
        std::vector<std::string> expected; // after the program
    };
    // Whatever quotes, blanks or backslashes the text holds, the child must see it as one
    // unchanged argument, and a null text as no argument.
    const Case cases[] = {
        {"a b", {"a b"}},
        {"ab", {"ab"}},
        {"say \"hi\" \\\"x\\\" trailing\\", {"say \"hi\" \\\"x\\\" trailing\\"}},
        {"x\" \"--hvl-exit=5", {"x\" \"--hvl-exit=5"}}, // no injected argument
        {nullptr, {}},
    };
    for (const Case& c : cases) {
        HANDLE process = LaunchProcess(kChild, c.text, block.data());
        ASSERT_NE(process, INVALID_HANDLE_VALUE);
        const LaunchOutcome outcome = WaitAndRead(process, file);
        // The child reports the program itself as its first argument.
        std::vector<std::string> expected{kChild};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(proctest::Arguments(outcome.output), expected) << (c.text ? c.text : "(null)");
        // Also shows that "--hvl-exit=5" inside the text was not obeyed as a switch.
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_TRUE(proctest::HasLine(outcome.output, "env:HVL_CHILD_OUTPUT=" + file.string()));
    }
    std::filesystem::remove_all(dir);
}

TEST(LaunchProcess, HandlesRouteTheOutputIntoAPipe)
{
    CStringArray arguments;
    arguments.Add("one");
    arguments.Add("two words");
    arguments.Add("quote\"d");
    arguments.Add("--hvl-stderr=to error");
    arguments.Add("--hvl-exit=6");
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    // The write end is passed twice, so normal output and error output arrive in the same pipe.
    HANDLE process = LaunchProcessWithHandles(kChild, arguments, nullptr, writeEnd, nullptr, writeEnd);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    // The parent's copy has to go before reading: a pipe reports its end only when no write end is
    // open.
    CloseHandle(writeEnd);
    // Reading comes before waiting, since a child facing a full pipe would block and never exit.
    const std::string output = proctest::ReadToEnd(readEnd);
    CloseHandle(readEnd);
    EXPECT_EQ(proctest::Arguments(output),
              (std::vector<std::string>{kChild, "one", "two words", "quote\"d", "--hvl-stderr=to error",
                                        "--hvl-exit=6"}));
    EXPECT_NE(output.find("to error"), std::string::npos);
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    // Here the switch is an argument of its own, so the child obeys it.
    EXPECT_EQ(code, 6u);
    CloseHandle(process);
}

TEST(LaunchProcess, MissingProgramAndDirectStart)
{
    // Clears the old error, so the code checked below comes from this launch.
    SetLastError(0);
    EXPECT_EQ(LaunchProcess("/nonexistent/program", "x", nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    CStringArray none;
    EXPECT_EQ(LaunchProcessWithHandles("/nonexistent/program", none, nullptr, nullptr, nullptr, nullptr),
              INVALID_HANDLE_VALUE);
    HANDLE process = nullptr;
    EXPECT_EQ(LaunchProcessElevatedIfNeeded("/nonexistent/program", "x", &process), -1);

    // Linux's version code is 0: the program starts directly, never through
    // the shell's elevation.
    int opened = 0;
    // Replaces the shell opener with a counter that must stay at 0. It refers to a local variable
    // and is therefore removed again at the end of the test.
    HvlSetShellOpener([&](const std::string&, const std::string&, bool, HANDLE*) {
        ++opened;
        return TRUE;
    });
    ASSERT_EQ(LaunchProcessElevatedIfNeeded(kChild, "--hvl-quiet", &process), 0);
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_EQ(opened, 0);
    HvlSetShellOpener(nullptr);
}

// A hundred events, more than the 64 handles that one Win32 wait accepts, so the wait has to work
// in groups.
class ManyEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Manual reset and initially unsignalled: an event stays set after a successful wait until
        // ResetEvent.
        for (auto& h : events)
            h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    void TearDown() override
    {
        for (HANDLE h : events)
            CloseHandle(h);
    }
    HANDLE events[100] = {};
};

TEST_F(ManyEvents, SignalledPositionOrTimeout)
{
    SetEvent(events[70]);
    // Position 70 lies beyond the first 64 handles; the result must count from the start of the
    // whole array.
    EXPECT_EQ(WaitForManyObjects(100, events, 1000), 70u);
    SetEvent(events[99]);
    EXPECT_EQ(WaitForManyObjects(100, events, 0), 70u); // the first signalled one
    ResetEvent(events[70]);
    ResetEvent(events[99]);

    const ULONGLONG start = GetTickCount64();
    // With both events reset nothing is signalled, so the full 100 ms must pass before the timeout
    // is reported.
    EXPECT_EQ(WaitForManyObjects(100, events, 100), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_GE(GetTickCount64() - start, 100u);
    EXPECT_EQ(WaitForManyObjects(10, events, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(ManyEvents, AnEarlyGroupSignalledDuringTheWait)
{
    // Handle 5 sits in the first group: a group before the last is waited on,
    // not only polled once.
    std::thread setter([&] {
        Sleep(50);
        SetEvent(events[5]);
    });
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForManyObjects(100, events, 5000), 5u);
    // Far below the 5000 ms limit, so the signal itself must have ended the wait.
    EXPECT_LT(GetTickCount64() - start, 2500u);
    // The event is reset only after the thread that sets it has finished.
    setter.join();
    ResetEvent(events[5]);

    std::thread late([&] {
        Sleep(50);
        SetEvent(events[20]);
    });
    EXPECT_EQ(WaitForManyObjects(100, events, INFINITE), 20u);
    late.join();
}

TEST_F(ManyEvents, ProcessesWaitAmongEvents)
{
    // One slot more than the events, with the process in the last one. None of the events is set,
    // so only the child's exit can end the wait, with position 100.
    HANDLE handles[101];
    std::copy(std::begin(events), std::end(events), handles);
    HANDLE process = LaunchProcess(kChild, "--hvl-quiet", nullptr);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    handles[100] = process;
    EXPECT_EQ(WaitForManyObjects(101, handles, kWaitMs), 100u);
    CloseHandle(process);
}

TEST(KillOnCloseJob, ItsProcessesEndWithIt)
{
    ASSERT_NE(GetKillOnCloseJob(), nullptr);
    // Repeated calls give the same job while it is open.
    EXPECT_EQ(GetKillOnCloseJob(), GetKillOnCloseJob());
    HANDLE process = LaunchProcess(kChild, "--hvl-sleep=30000", nullptr);
    ASSERT_NE(process, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(AddProcessToKillOnCloseJob(process));
    // The child must still be running here, or its end below would prove nothing about the job.
    EXPECT_EQ(WaitForSingleObject(process, 50), static_cast<DWORD>(WAIT_TIMEOUT));
    CloseKillOnCloseJob();
    EXPECT_EQ(WaitForSingleObject(process, kWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    // A process ended by a signal reports 128 plus the signal number: 128 + 9 = 137 for SIGKILL.
    EXPECT_EQ(code, 128u + SIGKILL);
    CloseHandle(process);
    // A new job is made on the next use.
    EXPECT_NE(GetKillOnCloseJob(), nullptr);
    // Closes the job just made, so that none is left open for later tests.
    CloseKillOnCloseJob();
}

} // namespace
