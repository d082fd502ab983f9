#include "platform/win32/Process.h"

#include "platform/win32/Error.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

TEST(ProcessTest, BeepWritesALineAndLastsItsDuration)
{
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Beep(1000, 30));
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_GE(took, std::chrono::milliseconds(30));
    EXPECT_NE(err.find("Beep: 1000 Hz for 30 ms\n"), std::string::npos) << err;
}

TEST(ProcessTest, BeepRefusesAFrequencyOutsideTheAudibleRange)
{
    for (DWORD freq : {0u, 36u, 32768u}) {
        SetLastError(0);
        EXPECT_FALSE(Beep(freq, 10)) << freq;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// The child ends from a second thread while its main thread waits: the exit
// code arrives, buffered output is flushed, and neither exit handlers nor
// destructors of static objects run.
TEST(ProcessTest, ExitProcessEndsAtOnceWithTheCodeAndRunsNoDestructors)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        struct Witness {
            ~Witness() { std::fputs("destructor\n", stdout); }
        };
        static Witness witness;
        std::atexit([] { std::fputs("exit handler\n", stdout); });
        std::fputs("buffered\n", stdout); // a pipe is fully buffered
        std::thread([] { ExitProcess(7); }).join();
        _exit(99); // not reached
    }
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7);
    EXPECT_EQ(out, "buffered\n");
}

} // namespace
