// Child processes, pipes, jobs, tokens and the shell's verbs, with the
// project's child test program as the child.
#include "platform/win32/Job.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Pipe.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"
#include "platform/win32/tests/kernel_test_util.h"

#include <gtest/gtest.h>
#include "tools/test-support/timeout_scale.h"

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. ProgramKilledTakesItsJobAlong copies the list to
// build the environment of the process it spawns.
extern char** environ;

namespace {

// Only a hang takes it, at the test support's scale.
const DWORD kChildWaitMs = hvl_test::BoundMs(60000);
// Must hold both a folder and a file name, because the PATH search test takes it apart into the
// two.
const char* const kChild = HVL_TEST_CHILD_PATH;

// The error is read after every start, so it has a meaning only when started is FALSE. The exit
// code and the output are filled in only when the child did start.
struct ChildRun {
    BOOL started = FALSE;
    DWORD error = 0;
    DWORD exitCode = 0;
    std::string output;
};

// Reads the pipe to its end; the child is killed when it has not ended in
// time, so that the read always ends.
std::string DrainPipe(HANDLE readEnd, HANDLE process)
{
    // A separate thread is needed because this one is blocked in ReadFile, which has no time limit
    // here. Killing the child closes its end of the pipe and so releases the read.
    std::thread guard([process] {
        if (WaitForSingleObject(process, kChildWaitMs) == WAIT_TIMEOUT)
            TerminateProcess(process, 99);
    });
    std::string text;
    char buffer[1024];
    DWORD n = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr))
        text.append(buffer, n);
    // The end of the data arrives as a failed read with this error, so any other code means the
    // loop stopped too early.
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    // The guard uses the process handle, which the caller closes soon after this returns, and
    // destroying a thread that was not joined would end the test program.
    guard.join();
    return text;
}

// Starts the child with the command line, its output (and error) into a
// pipe, the input text written to it first.
ChildRun RunChild(LPCSTR application, std::string commandLine, LPVOID environment = nullptr,
                  LPCSTR folder = nullptr, const std::string& input = "")
{
    ChildRun run;
    HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
    EXPECT_TRUE(CreatePipe(&outRead, &outWrite, nullptr, 0));
    EXPECT_TRUE(CreatePipe(&inRead, &inWrite, nullptr, 0));
    STARTUPINFOA startup{};
    startup.cb = HVL_STARTUPINFOA_SIZE;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = outWrite;
    // Output and error share one pipe, so an error message of the child shows up in the text that
    // the tests compare.
    startup.hStdError = outWrite;
    PROCESS_INFORMATION info{};
    // The command line may be modified by the call, which is why RunChild takes it by value and
    // passes its own copy. Handle inheritance is on so that the child gets the pipe ends.
    run.started = CreateProcessA(application, commandLine.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                 environment, folder, &startup, &info);
    // Read before the CloseHandle calls below, which could replace the value.
    run.error = GetLastError();
    // The child has its own copies of these two ends. If this write end stayed open, DrainPipe
    // would never see the end of the output.
    CloseHandle(outWrite);
    CloseHandle(inRead);
    if (run.started) {
        DWORD written = 0;
        if (!input.empty()) {
            // The whole input is written before any output is read, so it has to fit in the two
            // pipes and the child between them. The largest used here is 70000 bytes.
            EXPECT_TRUE(WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr));
        }
        // Gives the child the end of its input. A child that reads to the end would otherwise
        // never finish, and DrainPipe would wait until its guard kills it.
        CloseHandle(inWrite);
        run.output = DrainPipe(outRead, info.hProcess);
        // The output can end before the process does, so the exit code is asked for only after
        // this wait.
        EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildWaitMs), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &run.exitCode));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    } else {
        CloseHandle(inWrite);
    }
    CloseHandle(outRead);
    return run;
}

// The child's "argv[i]=" lines.
std::vector<std::string> ChildArguments(const std::string& output)
{
    // A line argv[1]=a b gives "a b", and one with nothing after the equals sign gives an empty
    // argument. An argument containing a line break would come back cut off, so the tests that
    // read this list pass none.
    std::vector<std::string> arguments;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("argv[", 0) == 0)
            arguments.push_back(line.substr(line.find("]=") + 2));
    }
    return arguments;
}

bool HasLine(const std::string& output, const std::string& line)
{
    // The added line breaks make it a match of a whole line, including the first: ALPHA=1 is not
    // found in ALPHA=12. The last line counts only if it ends in a line break.
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

TEST(CommandLineSplit, WindowsRunTimeRules)
{
    struct Case {
        const char* line;
        std::vector<std::string> expected;
    };
    // Quotes group but do not separate, so a"b c"d is a single argument, and an empty pair still
    // counts as one. With three backslashes before a quote, the first two give one backslash and
    // the third makes the quote literal.
    const Case cases[] = {
        {"", {}},
        {"  \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"a\\\\b", {"a\\\\b"}},          // backslashes before no quote are literal
        {"a\\\"b", {"a\"b"}},            // 2n+1 before a quote: a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},    // 2n before a quote: n, and the quote groups
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"\"a\"\"b\"", {"a\"b"}},        // a doubled quote inside quotes
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        {"\"open", {"open"}},            // an unclosed quote runs to the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(HvlSplitCommandLine(c.line), c.expected) << c.line;
}

TEST(CommandLineSplit, QuotingIsUndoneBySplitting)
{
    // Each entry needs its own care when quoted: the empty text would vanish without quotes, and a
    // backslash at the end would escape the closing quote.
    const std::vector<std::string> arguments = {
        "plain", "", "a b", "tab\there", "quote\"inside", "\"", "trailing\\", "trailing space\\",
        "\\\\server\\share", "back\\\"quote", "new\nline", "x\\\\\"\"y",
    };
    EXPECT_EQ(HvlSplitCommandLine(HvlJoinCommandLine(arguments)), arguments);
    EXPECT_EQ(HvlQuoteArgument("ab"), "ab");
    EXPECT_EQ(HvlQuoteArgument("a b"), "\"a b\"");
    // Only the last backslash is doubled, because the closing quote follows it; the one before the
    // space stays single.
    EXPECT_EQ(HvlQuoteArgument("a\\ b\\"), "\"a\\ b\\\\\"");
}

TEST(ProcessStart, ArgumentsFolderEnvironmentAndExitCode)
{
    // The program comes first in the list because the child prints argv[0] too, and the comparison
    // below covers the whole list.
    const std::vector<std::string> arguments = {kChild, "a b", "ab", "q\"uote", "back\\", "\\\"x\\\"", "",
                                                "--hvl-exit=7"};
    const std::string folder = std::filesystem::temp_directory_path().string();
    // Each entry ends in a null and an extra null ends the block; that last one is the literal's
    // own terminator, which sizeof includes in the copy.
    const char block[] = "ALPHA=1\0BETA=two words\0";
    std::vector<char> environment(block, block + sizeof block);
    const ChildRun run =
        RunChild(nullptr, HvlJoinCommandLine(arguments), environment.data(), folder.c_str());
    ASSERT_TRUE(run.started) << run.error;
    EXPECT_EQ(ChildArguments(run.output), arguments);
    EXPECT_TRUE(HasLine(run.output, "cwd=" + folder)) << run.output;
    EXPECT_TRUE(HasLine(run.output, "env:ALPHA=1"));
    EXPECT_TRUE(HasLine(run.output, "env:BETA=two words"));
    EXPECT_EQ(run.output.find("env:PATH="), std::string::npos); // only the block
    EXPECT_EQ(run.exitCode, 7u);
}

TEST(ProcessStart, ApplicationNameAndPathSearch)
{
    // The application name is the program; the command line only the arguments.
    ChildRun run = RunChild(kChild, std::string("first second"));
    ASSERT_TRUE(run.started);
    // The printed list starts with argv[0], so "first" stands where the program name usually does;
    // the application name is not inserted.
    EXPECT_EQ(ChildArguments(run.output), (std::vector<std::string>{"first", "second"}));

    // Without one the first argument is searched in PATH.
    const std::string folder = std::filesystem::path(kChild).parent_path().string();
    const std::string name = std::filesystem::path(kChild).filename().string();
    const char* oldPath = std::getenv("PATH");
    // Copied into a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldPath ? oldPath : "";
    setenv("PATH", (folder + ":" + saved).c_str(), 1);
    run = RunChild(nullptr, name + " --hvl-exit=4");
    // Restored before the ASSERT, so that a failed start does not leave the changed PATH to later
    // tests.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.exitCode, 4u);
}

TEST(ProcessStart, MissingProgramFails)
{
    std::string line = "/nonexistent/program x";
    STARTUPINFOA startup{};
    startup.cb = HVL_STARTUPINFOA_SIZE;
    PROCESS_INFORMATION info{};
    // Clears an error left by earlier calls, so the code checked below must come from this one.
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(info.hProcess, nullptr);
    std::string empty;
    // With neither an application name nor a first argument there is nothing to start, which is a
    // parameter error and not a missing file.
    EXPECT_FALSE(CreateProcessA(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessStart, InputComesBackThroughPipes)
{
    const std::string text(70000, 'x'); // more than a pipe holds at once
    // The child has to add nothing of its own here, since the output is compared with the input as
    // a whole.
    const ChildRun run = RunChild(nullptr, HvlJoinCommandLine({kChild, "--hvl-quiet", "--hvl-echo"}), nullptr,
                                  nullptr, text);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.output.size(), text.size());
    EXPECT_EQ(run.output, text);
}

// Returns a process handle that the caller must close, or null when the start failed. Closing it
// does not end the child, so a test that asks for a long sleep has to kill it. A time of 0 gives a
// child that ends almost at once.
HANDLE StartSleeper(DWORD ms, DWORD* pid = nullptr)
{
    std::string line = HvlJoinCommandLine({kChild, "--hvl-quiet", "--hvl-sleep=" + std::to_string(ms)});
    STARTUPINFOA startup{};
    startup.cb = HVL_STARTUPINFOA_SIZE;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
        return nullptr;
    CloseHandle(info.hThread);
    if (pid)
        *pid = info.dwProcessId;
    return info.hProcess;
}

TEST(ProcessHandle, RunningTerminatedAndWaitedAmongEvents)
{
    HANDLE process = StartSleeper(30000);
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    // While the process runs the call succeeds and gives this placeholder as the code, so success
    // alone does not mean that it has ended.
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);

    // The event is never set, so only the process can end a wait on the pair, and the result has
    // to be index 1.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[2] = {event, process};
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 20), WAIT_TIMEOUT);
    // Ended from another thread while the wait runs.
    std::thread killer([process] {
        // Gives the main thread time to enter its wait, so that the end arrives while it is
        // blocked.
        Sleep(50);
        TerminateProcess(process, 5);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, kChildWaitMs), WAIT_OBJECT_0 + 1);
    killer.join();
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 5u);
    // The second call must fail and must not replace the code 5 with 6, which the next lines
    // check.
    EXPECT_FALSE(TerminateProcess(process, 6)); // ended already
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 5u);
    CloseHandle(event);
    CloseHandle(process);
}

TEST(ProcessHandle, SignalledEndGives128PlusSignal)
{
    DWORD pid = 0;
    HANDLE process = StartSleeper(30000, &pid);
    ASSERT_NE(process, nullptr);
    // Sent straight to the process and not through TerminateProcess, so the exit code has to be
    // derived from the signal: 128 + 15 is 143.
    ASSERT_EQ(kill(static_cast<pid_t>(pid), SIGTERM), 0);
    ASSERT_EQ(WaitForSingleObject(process, kChildWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, 128u + SIGTERM);
    // The ended child stays waitable for the caller's own waitpid while a
    // handle is open.
    int status = 0;
    EXPECT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), static_cast<pid_t>(pid));
    CloseHandle(process);
}

TEST(ProcessHandle, ReapedAfterTheLastHandleCloses)
{
    DWORD pid = 0;
    HANDLE process = StartSleeper(0, &pid);
    ASSERT_NE(process, nullptr);
    // The duplicate counts as a handle of its own: closing the first one below does not yet
    // release the process.
    HANDLE second = HvlDuplicateProcessHandle(process);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetProcessId(second), pid);
    ASSERT_EQ(WaitForSingleObject(second, kChildWaitMs), WAIT_OBJECT_0);
    CloseHandle(process);
    CloseHandle(second);
    // No zombie is left behind (the watcher may still be finishing). Look
    // without reaping: a reaping wait here would race the layer's own.
    int r = 0;
    for (int i = 0; i < 200; ++i) {
        siginfo_t info{};
        // WNOWAIT only looks and leaves the child for the layer to reap, and WNOHANG returns at
        // once. The result is 0 while the child is still there, and -1 with ECHILD once it has
        // been reaped. The loop allows about two seconds.
        r = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        if (r == -1)
            break;
        Sleep(10);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(Pipe, EndsAndCancel)
{
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(writeEnd, "hello", 5, &n, nullptr));
    EXPECT_EQ(n, 5u);
    char buffer[16] = {};
    EXPECT_TRUE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "hello");

    // A read waiting on the pipe ends when cancelled.
    std::thread reader([&] {
        DWORD got = 0;
        char b[4];
        EXPECT_FALSE(ReadFile(readEnd, b, sizeof b, &got, nullptr));
        // Checked inside the thread because the last error belongs to the thread that made the
        // call.
        EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
    });
    // Lets the reader block in ReadFile first, since the cancel is meant for a read already in
    // progress.
    Sleep(30);
    EXPECT_TRUE(CancelIoEx(readEnd, nullptr));
    reader.join();

    CloseHandle(writeEnd);
    EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
    CloseHandle(readEnd);

    // Writing into a pipe whose reader is gone fails and leaves the program.
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    CloseHandle(readEnd);
    // On POSIX systems a write without a reader raises SIGPIPE, which ends a program by default.
    // The test needs it to come back as an ordinary error.
    EXPECT_FALSE(WriteFile(writeEnd, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
    CloseHandle(writeEnd);

    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
    CloseHandle(writeEnd);
    EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(n, 0u);
    CloseHandle(readEnd);
}

// Returns a job that the caller owns, or null. The limit takes effect when the last handle to the
// job is closed, so whoever holds the handle decides how long the members live.
HANDLE MakeKillOnCloseJob()
{
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    return job;
}

TEST(Job, KillOnCloseEndsItsProcesses)
{
    HANDLE job = MakeKillOnCloseJob();
    ASSERT_NE(job, nullptr);
    HANDLE member = StartSleeper(30000);
    HANDLE outsider = StartSleeper(30000);
    ASSERT_NE(member, nullptr);
    ASSERT_NE(outsider, nullptr);
    // Starts as TRUE so that the FALSE expected below must have been written by the call. The
    // return value says only whether the question could be answered.
    BOOL in = TRUE;
    EXPECT_TRUE(IsProcessInJob(member, job, &in));
    EXPECT_FALSE(in);
    ASSERT_TRUE(AssignProcessToJobObject(job, member));
    EXPECT_TRUE(IsProcessInJob(member, job, &in));
    EXPECT_TRUE(in);
    // A null job asks whether the process is in any job at all.
    EXPECT_TRUE(IsProcessInJob(member, nullptr, &in));
    EXPECT_TRUE(in);
    EXPECT_TRUE(IsProcessInJob(outsider, nullptr, &in));
    EXPECT_FALSE(in);

    // A second job, without the limit, also takes the process.
    HANDLE plain = CreateJobObjectA(nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(AssignProcessToJobObject(plain, outsider));
    // The member is now in both jobs. Closing the first must kill it even though the second is
    // still open and has no such limit.
    EXPECT_TRUE(AssignProcessToJobObject(plain, member));

    EXPECT_TRUE(CloseHandle(job));
    EXPECT_EQ(WaitForSingleObject(member, kChildWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(member, &code));
    // The members are ended by SIGKILL, so the code is 128 + 9, or 137.
    EXPECT_EQ(code, 128u + SIGKILL);

    EXPECT_TRUE(CloseHandle(plain)); // no limit: its processes run on
    // A timeout is the wanted result here: the process is still running after its job was closed.
    EXPECT_EQ(WaitForSingleObject(outsider, 100), WAIT_TIMEOUT);
    // Nothing else ends this child before its 30 seconds are over.
    EXPECT_TRUE(TerminateProcess(outsider, 0));
    EXPECT_EQ(WaitForSingleObject(outsider, kChildWaitMs), WAIT_OBJECT_0);
    CloseHandle(member);
    CloseHandle(outsider);
    // Only jobs without a name are supported.
    EXPECT_EQ(CreateJobObjectA(nullptr, "named"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// The child role: makes a kill-on-close job, starts a sleeper in it, prints
// the sleeper's id and waits to be killed.
TEST(JobHolderChild, Run)
{
    // An ordinary run of the test program reaches this test too and must skip it, or it would
    // sleep for a minute.
    if (!std::getenv("HVL_JOB_HOLDER_CHILD"))
        GTEST_SKIP() << "runs only as a child of the job tests";
    HANDLE job = MakeKillOnCloseJob();
    DWORD pid = 0;
    HANDLE sleeper = StartSleeper(60000, &pid);
    // On failure no id is printed, so the parent reads to the end of the output and fails with the
    // text it received.
    if (!job || !sleeper || !AssignProcessToJobObject(job, sleeper))
        std::_Exit(2);
    std::printf("%u\n", static_cast<unsigned>(pid));
    // The output is a pipe and therefore buffered; without the flush the id would be lost when the
    // process is killed.
    std::fflush(stdout);
    Sleep(60000);
    std::_Exit(3);
}

TEST(Job, ProgramKilledTakesItsJobAlong)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string filter = "--gtest_filter=JobHolderChild.Run";
    // Starts this same test program again; the filter and the added variable turn it into the job
    // holder.
    char exe[] = "/proc/self/exe";
    char* argv[] = {exe, filter.data(), nullptr};
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        envText.emplace_back(*e);
    envText.emplace_back("HVL_JOB_HOLDER_CHILD=1");
    // The pointers are collected only after the last string was added, because a growing vector
    // moves its strings and would leave earlier pointers invalid.
    std::vector<char*> envp;
    for (auto& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t holder = 0;
    ASSERT_EQ(posix_spawn(&holder, exe, &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, the read below sees the end of the output if the holder dies early.
    close(out[1]);

    // The holder's output ends in the sleeper's id; gtest writes its banner first.
    std::string text;
    pid_t sleeper = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildWaitMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        // Waits in short steps so that the overall deadline is checked even when no output comes.
        if (poll(&p, 1, 50) <= 0)
            continue;
        char b[256];
        const ssize_t n = read(out[0], b, sizeof b);
        if (n <= 0)
            break;
        text.append(b, static_cast<size_t>(n));
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                sleeper = static_cast<pid_t>(std::stol(line));
        if (sleeper)
            break;
    }
    close(out[0]);
    ASSERT_NE(sleeper, 0) << text;
    // Held while it still runs: the id cannot pass to another process.
    const int sleeperFd = static_cast<int>(syscall(SYS_pidfd_open, sleeper, 0));
    ASSERT_GE(sleeperFd, 0);
    // SIGKILL gives the holder no chance to close its handles or run any code, so the job has to
    // end without its help.
    ASSERT_EQ(kill(holder, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    // A process descriptor becomes readable when its process ends. It is used here because the
    // sleeper is a child of the holder, and waitpid works only on one's own children.
    pollfd p{sleeperFd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, static_cast<int>(kChildWaitMs)), 1) << "the job's process outlived the program";
    close(sleeperFd);
}

// What /proc/self/status says of the capability sets.
uint64_t PermittedCapabilities()
{
    // The line holds a hexadecimal mask after a tab, which the conversion skips; 7 is the length
    // of "CapPrm:". Without such a line the result is 0, meaning no capabilities.
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("CapPrm:", 0) == 0)
            return std::stoull(line.substr(7), nullptr, 16);
    return 0;
}

TEST(Token, AgreesWithTheProcessStatus)
{
    BOOL admin = FALSE;
    ASSERT_TRUE(HvlIsMemberOfAdministrators(&admin));
    // Works out the expected answer separately: root, or a member of one of the usual
    // administrator groups. Group names that do not exist on the system are passed over.
    bool expected = getuid() == 0 || geteuid() == 0;
    std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
    getgroups(static_cast<int>(groups.size()), groups.data());
    // The list from getgroups need not include the primary group, so it is added.
    groups.push_back(getgid());
    for (const char* name : {"sudo", "wheel", "admin"})
        if (const group* g = getgrnam(name))
            for (gid_t id : groups)
                expected = expected || id == g->gr_gid;
    EXPECT_EQ(admin != FALSE, expected);
    // The access check is stricter than membership: a user in the sudo group who is not root
    // counts as a member but does not pass.
    EXPECT_EQ(HvlPassesAdministratorAccessCheck() != FALSE, geteuid() == 0);

    const uint64_t permitted = PermittedCapabilities();
    BOOL time = FALSE, nice = FALSE;
    ASSERT_TRUE(HvlHoldsPrivilege("SeSystemtimePrivilege", &time));
    ASSERT_TRUE(HvlHoldsPrivilege("SeIncreaseBasePriorityPrivilege", &nice));
    EXPECT_EQ(time != FALSE, ((permitted >> 25) & 1) != 0); // CAP_SYS_TIME
    EXPECT_EQ(nice != FALSE, ((permitted >> 23) & 1) != 0); // CAP_SYS_NICE
    // For an unknown privilege the call itself fails, which differs from succeeding with the
    // answer that it is not held.
    EXPECT_FALSE(HvlHoldsPrivilege("SeDebugPrivilege", &time));
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_PRIVILEGE);
}

struct OpenedPath {
    std::string verb;
    std::string path;
};

TEST(ShellExecute, VerbsReachTheOpenerOrStartThePrograms)
{
    std::vector<OpenedPath> opened;
    // Stands in for the desktop's opener: it records the request and reports success, so nothing
    // is really opened. It holds a reference to the local list.
    HvlSetShellOpener([&](const std::string& verb, const std::string& path, bool, HANDLE*) {
        opened.push_back({verb, path});
        return TRUE;
    });
    const std::string folder = std::filesystem::temp_directory_path().string();
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.lpVerb = "explore";
    info.lpFile = folder.c_str();
    EXPECT_TRUE(ShellExecuteExA(&info));
    info.lpVerb = "open";
    info.lpFile = "https://example.org/a b?x=$HOME";
    EXPECT_TRUE(ShellExecuteExA(&info));
    info.lpVerb = "explore";
    info.lpFile = "/nonexistent/folder";
    // The missing folder is refused before the opener is asked, which is why only two requests are
    // counted below.
    EXPECT_FALSE(ShellExecuteExA(&info));
    info.lpVerb = "runas";
    info.lpFile = kChild;
    EXPECT_FALSE(ShellExecuteExA(&info));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].verb, "explore");
    EXPECT_EQ(opened[0].path, folder);
    EXPECT_EQ(opened[1].verb, "open");
    EXPECT_EQ(opened[1].path, "https://example.org/a b?x=$HOME"); // one argument, nothing substituted

    // A program starts; its parameters are split as a command line.
    info.lpVerb = "open";
    info.lpFile = kChild;
    // The quoted part stays one argument in spite of its space, and the last argument sets the
    // exit code expected below.
    info.lpParameters = "--hvl-quiet \"--hvl-exit=$X 9\" --hvl-exit=9";
    // SEE_MASK_NOCLOSEPROCESS makes the call hand back the process handle, which the test then has
    // to close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_DOENVSUBST;
    ASSERT_TRUE(ShellExecuteExA(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, kChildWaitMs), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 9u);
    CloseHandle(info.hProcess);
    // The count has not changed, so the program was started directly and not through the opener.
    EXPECT_EQ(opened.size(), 2u);
    // Removes the opener before the list it refers to goes out of scope; a later call would
    // otherwise write to a destroyed object.
    HvlSetShellOpener(nullptr);
}

} // namespace
