/*
 * Starts the running test binary again as a child process and exchanges text lines with it over
 * two pipes. The parent builds a Child, which passes the role and its arguments through the
 * environment and runs only the CorelinkChild.Run test; that test looks the role up in the
 * registry and calls it. Lines go up through Report to ReadLine, Expect and Silent, and down
 * through Send to Receive. Both directions share one line reader, which keeps bytes past the first
 * newline for the next call. A role must be registered before the tests run, since the child looks
 * it up by name.
 */
#include "corelink/tests/process_helper.h"

#include "corelink/multi_ipc_buffer.h"
#include "platform/win32/Kernel.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

extern char** environ;

namespace corelink_test {

namespace {

constexpr int kReportFd = 3; // child -> parent
constexpr int kCommandFd = 4; // parent -> child
const char* const kRoleVar = "CORELINK_CHILD_ROLE";
const char* const kArgsVar = "CORELINK_CHILD_ARGS";

// Every run gets a namespace of its own, so that no live instance (or a
// parallel test run) is met; children inherit it.
const bool namespace_set = [] {
    if (!std::getenv("HVL_KERNEL_NAMESPACE")) {
        const std::string ns = "corelinktest" + std::to_string(getpid());
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
    return true;
}();

// Built on first use, so roles can be registered from static initialisers of other source files,
// whatever order those run in.
std::map<std::string, Role>& Roles()
{
    static std::map<std::string, Role> roles;
    return roles;
}

bool ReadLineFrom(int fd, std::string& pending, std::string& line, int timeout_ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered text is looked at before the clock, so a line already received is returned even
        // with a time-out of 0.
        const size_t nl = pending.find('\n');
        if (nl != std::string::npos) {
            line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left.count()));
        // A time-out or an interrupted poll goes round again, and the deadline check above decides
        // whether to give up.
        if (r <= 0)
            continue;
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        // End of pipe fails at once instead of using up the time; an unfinished last line stays in
        // pending.
        if (n <= 0)
            return false;
        pending.append(buf, static_cast<size_t>(n));
    }
}

// Text read from the command pipe beyond the line last returned; it must outlive each Receive, or
// lines sent together would be lost.
std::string child_pending;

} // namespace

std::string UniqueName(const std::string& stem)
{
    static std::atomic<int> counter{0};
    // With process id 42, the first call for "CLkill" gives "CLkill42x1" and the next call gives a
    // name ending in "x2".
    return stem + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

std::string KernelNamespace()
{
    const char* ns = std::getenv("HVL_KERNEL_NAMESPACE");
    return ns ? ns : "";
}

std::string ShmPath(const std::string& name)
{
    // For user 1000, namespace "corelinktest42" and name "a", this is
    // /dev/shm/hvl.1000.corelinktest42.a.
    return "/dev/shm/hvl." + std::to_string(getuid()) + "." + KernelNamespace() + "." + name;
}

void SweepKernelNamespace(const std::string& ns)
{
    const std::string saved = KernelNamespace();
    setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, "sweep");
    if (probe)
        CloseHandle(probe);
    setenv("HVL_KERNEL_NAMESPACE", saved.c_str(), 1);
}

bool AddSignatureBlock(Hvl::MultiIPCBuffer& buffer)
{
    if (!buffer.ExclusiveLock(1000))
        return false;
    buffer.AddBlock(1, 64, 16);
    buffer.SetRecordCount(0, 4);
    std::memset(buffer.GetBlockData(0), 0xAB, 64);
    buffer.Unlock();
    return true;
}

int RegisterRole(const std::string& name, Role role)
{
    Roles()[name] = std::move(role);
    return 0;
}

Child::Child(const std::string& role, const std::vector<std::string>& args)
{
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        return;
    std::string joined;
    for (const auto& a : args)
        joined += (joined.empty() ? "" : " ") + a;

    std::vector<std::string> env_text;
    // Drops the role and arguments this process may itself have been started with, so the child
    // finds just one value for each.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kRoleVar, std::strlen(kRoleVar)) != 0 &&
            std::strncmp(*e, kArgsVar, std::strlen(kArgsVar)) != 0)
            env_text.emplace_back(*e);
    env_text.push_back(std::string(kRoleVar) + "=" + role);
    env_text.push_back(std::string(kArgsVar) + "=" + joined);
    std::vector<char*> envp;
    // The pointers refer into env_text, so it must not grow from here until the spawn; a
    // reallocation would leave them dangling.
    for (auto& s : env_text)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=CorelinkChild.Run";
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, up[1], kReportFd);
    posix_spawn_file_actions_adddup2(&actions, down[0], kCommandFd);
    for (int fd : {up[0], up[1], down[0], down[1]})
        if (fd != kReportFd && fd != kCommandFd)
            posix_spawn_file_actions_addclose(&actions, fd);
    const int rc = posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its copy of the write end, or reading would never meet end of pipe
    // after the child dies.
    close(up[1]);
    close(down[0]);
    m_from_child = up[0];
    m_to_child = down[1];
    if (rc != 0)
        m_pid = -1;
}

Child::~Child()
{
    if (m_pid > 0)
        Kill();
    if (m_from_child >= 0)
        close(m_from_child);
    if (m_to_child >= 0)
        close(m_to_child);
}

bool Child::ReadLine(std::string& line, int timeout_ms)
{
    return ReadLineFrom(m_from_child, m_pending, line, timeout_ms);
}

bool Child::Expect(const std::string& expected, int timeout_ms)
{
    // One deadline covers all lines read, so a child that keeps reporting other lines can't extend
    // the wait. Lines that don't match are dropped.
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(timeout_ms));
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !ReadLine(line, static_cast<int>(left.count())))
            return false;
        if (line == expected)
            return true;
    }
}

bool Child::Silent(int timeout_ms)
{
    std::string line;
    if (ReadLine(line, timeout_ms)) {
        // The line goes in front of what is buffered to keep the order: with "b" read and "c\n"
        // pending, the result is "b\nc\n".
        m_pending = line + "\n" + m_pending; // keep it for the next reader
        return false;
    }
    return true;
}

void Child::Send(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(m_to_child, text.data(), text.size());
}

int Child::Wait(int timeout_ms)
{
    if (m_pid <= 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(timeout_ms));
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            // Once reaped, the process id may be reused, so it is forgotten before the destructor
            // could signal it.
            m_pid = -1;
            // A child ended by a signal gives 128 plus its number, so SIGKILL (9) gives 137.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= end) {
            Kill();
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void Child::Kill()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGKILL);
    int status = 0;
    // Blocks until the child is gone and reaps it, so on return it no longer runs and leaves no
    // zombie.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
}

void Report(const std::string& line)
{
    const std::string text = line + "\n";
    [[maybe_unused]] ssize_t n = write(kReportFd, text.data(), text.size());
}

bool Receive(std::string& line, int timeout_ms)
{
    return ReadLineFrom(kCommandFd, child_pending, line, static_cast<int>(hvl_test::BoundMs(static_cast<uint32_t>(timeout_ms))));
}

} // namespace corelink_test

// The entry of every child process; skipped in the ordinary run.
TEST(CorelinkChild, Run)
{
    const char* role = std::getenv(corelink_test::kRoleVar);
    if (!role)
        GTEST_SKIP() << "runs only as a child of another test";
    const char* args_text = std::getenv(corelink_test::kArgsVar);
    std::vector<std::string> args;
    std::istringstream in(args_text ? args_text : "");
    for (std::string a; in >> a;)
        args.push_back(a);
    auto it = corelink_test::Roles().find(role);
    ASSERT_NE(it, corelink_test::Roles().end()) << role;
    // A role's non-zero result fails this test, which RUN_ALL_TESTS turns into 1; the role's own
    // number appears only in the failure text.
    EXPECT_EQ(it->second(args), 0) << role;
}
