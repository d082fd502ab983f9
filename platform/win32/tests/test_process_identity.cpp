#include "platform/win32/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessIdentity, ForkedChildReportsItselfNotItsParent)
{
    // A process that forks after asking once must not hand its cached
    // identity to the child: holders recorded by the child would look dead.
    const Hvl::ProcessIdentity parent = Hvl::CurrentProcessIdentity();
    ASSERT_EQ(parent.pid, static_cast<uint32_t>(getpid()));
    ASSERT_NE(parent.start_time, 0u);

    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        const Hvl::ProcessIdentity self = Hvl::CurrentProcessIdentity();
        const bool ok = self.pid == static_cast<uint32_t>(getpid()) && Hvl::IsProcessRunning(self) &&
                        Hvl::IsProcessRunning(parent);
        const char answer = ok ? 'y' : 'n';
        (void)!write(fds[1], &answer, 1);
        pause(); // until the parent ends it
        _exit(0);
    }
    close(fds[1]);
    char answer = 0;
    ASSERT_EQ(read(fds[0], &answer, 1), 1);
    close(fds[0]);
    EXPECT_EQ(answer, 'y');

    Hvl::ProcessIdentity running{static_cast<uint32_t>(child), 0};
    EXPECT_TRUE(Hvl::IsProcessRunning(running));
    // A reused id with another start time is not the same process.
    EXPECT_FALSE(Hvl::IsProcessRunning({static_cast<uint32_t>(child), parent.start_time + 12345}));

    kill(child, SIGKILL);
    // Dead but not yet reaped (a zombie) already counts as ended.
    for (int i = 0; i < 200 && Hvl::IsProcessRunning(running); ++i)
        usleep(5000);
    EXPECT_FALSE(Hvl::IsProcessRunning(running));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_FALSE(Hvl::IsProcessRunning(running));
    EXPECT_FALSE(Hvl::IsProcessRunning({0, 0}));
}

} // namespace
