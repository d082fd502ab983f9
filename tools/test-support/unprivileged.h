// Permission checks that the super-user would pass anyway (CI runs as root):
// the check runs in a forked child that has dropped to a throw-away
// unprivileged user and group, and reports by its exit status. Without root
// the check runs in place.
#pragma once

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace hvl_test {

// A uid and gid no account uses; the files a check needs may be given to it.
inline constexpr uid_t kThrowAwayUid = 54321;
inline constexpr gid_t kThrowAwayGid = 54321;

enum class unprivileged_check { passed, failed, unavailable };

inline unprivileged_check RunUnprivileged(const std::function<bool()>& check)
{
    if (::geteuid() != 0)
        return check() ? unprivileged_check::passed : unprivileged_check::failed;
    const pid_t pid = ::fork();
    if (pid < 0)
        return unprivileged_check::unavailable;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(kThrowAwayGid, kThrowAwayGid, kThrowAwayGid) != 0 ||
            ::setresuid(kThrowAwayUid, kThrowAwayUid, kThrowAwayUid) != 0 || ::geteuid() == 0)
            ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return unprivileged_check::failed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return unprivileged_check::passed;
    case 2:
        return unprivileged_check::unavailable;
    default:
        return unprivileged_check::failed;
    }
}

// Gives a file or folder to the throw-away user (as root; a no-op otherwise),
// so that its own permission bits are what the check meets.
inline bool GiveToThrowAwayUser(const char* path)
{
    return ::geteuid() != 0 || ::chown(path, kThrowAwayUid, kThrowAwayGid) == 0;
}

} // namespace hvl_test

// Runs the check (a bool expression) unprivileged and expects it to hold;
// skips with a message where no unprivileged user can be made.
#define HVL_EXPECT_UNPRIVILEGED(check)                                                                                 \
    do {                                                                                                               \
        const ::hvl_test::unprivileged_check hvl_result_ = ::hvl_test::RunUnprivileged([&] { return (check); });      \
        if (hvl_result_ == ::hvl_test::unprivileged_check::unavailable)                                                \
            GTEST_SKIP() << "no unprivileged user can be made here for: " #check;                                      \
        EXPECT_EQ(hvl_result_, ::hvl_test::unprivileged_check::passed) << "as an unprivileged user: " #check;          \
    } while (0)
