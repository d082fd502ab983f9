// Kernel objects between real processes. The test program starts itself
// again with --gtest_filter=KernelChild.Run and the child's role in
// HVL_KERNEL_CHILD; the child inherits the test namespace.
#include "platform/win32/Kernel.h"
#include "platform/win32/KernelInternal.h"
#include "platform/win32/ProcessIdentity.h"
#include "platform/win32/Time.h"
#include "platform/win32/tests/kernel_test_util.h"

#include <gtest/gtest.h>
#include "tools/test-support/timeout_scale.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using kernel_test::unique_name;

// Only a hang takes it, at the test support's scale.
const DWORD kWaitMs = hvl_test::BoundMs(60000);

// ------------------------------------------------------------ child side

std::vector<std::string> split(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

using Hvl::kernel::detail::fault_point;

// The child ends at once, as a kill would end it, when it reaches the point
// named in HVL_KERNEL_CHILD_FAULT ("<point> <object name>") for that object.
void die_at(fault_point point, const std::string& key)
{
    std::istringstream in(std::getenv("HVL_KERNEL_CHILD_FAULT"));
    std::string at, name;
    in >> at >> name;
    const bool point_matches = (point == fault_point::marked_dead && at == "marked_dead") ||
                               (point == fault_point::temporary_created && at == "temporary_created");
    if (point_matches && key.size() >= name.size() && key.compare(key.size() - name.size(), name.size(), name) == 0)
        raise(SIGKILL);
}

HANDLE create_of_kind(const std::string& kind, const std::string& name)
{
    if (kind == "event")
        return CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (kind == "mutex")
        return CreateMutexA(nullptr, FALSE, name.c_str());
    if (kind == "semaphore")
        return CreateSemaphoreA(nullptr, 1, 1, name.c_str());
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
}

// Each role returns the child's exit code: 0 when all went as expected,
// otherwise the number of the step that failed.
int run_role(const std::vector<std::string>& a)
{
    const std::string& role = a.at(0);
    if (std::getenv("HVL_KERNEL_CHILD_FAULT"))
        Hvl::kernel::detail::fault_hook = die_at;
    if (role == "create_close") { // kind name: creates the object and closes it again
        HANDLE h = create_of_kind(a[1], a[2]);
        if (!h)
            return 2;
        CloseHandle(h);
        return 0;
    }
    if (role == "create_hold") { // kind name ready: creates the object, then waits to be killed
        HANDLE h = create_of_kind(a[1], a[2]);
        HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[3].c_str());
        if (!h || !ready)
            return 2;
        SetEvent(ready);
        Sleep(30000);
        return 3;
    }
    if (role == "open_event") { // name: exit code 0 when opened, else the error
        HANDLE h = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[1].c_str());
        if (!h)
            return static_cast<int>(GetLastError() & 0x7F) | 0x80;
        CloseHandle(h);
        return 0;
    }
    if (role == "keep_and_exit") { // kept keeper: fills kept, keeps it by keeper, ends
        HANDLE kept = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, a[1].c_str());
        HANDLE keeper = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, a[2].c_str());
        if (!kept || !keeper)
            return 2;
        auto* view = static_cast<char*>(MapViewOfFile(kept, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view)
            return 3;
        std::strcpy(view, "kept");
        if (!Hvl::kernel::KeepMappingAlive(kept, keeper))
            return 4;
        return 0; // a normal exit closes every handle
    }
    if (role == "set_event") { // name
        HANDLE h = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[1].c_str());
        if (!h)
            return 2;
        return SetEvent(h) ? 0 : 3;
    }
    if (role == "wait_event") { // name ready ms: 0 signalled, 1 timed out
        HANDLE h = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[1].c_str());
        HANDLE ready = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, a[2].c_str());
        if (!h || !ready)
            return 2;
        ReleaseSemaphore(ready, 1, nullptr);
        DWORD r = WaitForSingleObject(h, static_cast<DWORD>(std::stoul(a[3])));
        return r == WAIT_OBJECT_0 ? 0 : r == WAIT_TIMEOUT ? 1 : 3;
    }
    if (role == "hold_mutex") { // name ready: owns the mutex, then waits to be killed
        HANDLE m = CreateMutexA(nullptr, FALSE, a[1].c_str());
        HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[2].c_str());
        if (!m || !ready)
            return 2;
        if (WaitForSingleObject(m, kWaitMs) != WAIT_OBJECT_0)
            return 3;
        SetEvent(ready);
        Sleep(30000);
        return 4;
    }
    if (role == "take_semaphore") { // name: takes every unit, then releases 3, exit = units taken
        HANDLE s = OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, a[1].c_str());
        if (!s)
            return 100;
        int taken = 0;
        while (WaitForSingleObject(s, 0) == WAIT_OBJECT_0)
            ++taken;
        if (!ReleaseSemaphore(s, 3, nullptr))
            return 101;
        return taken;
    }
    if (role == "check_mapping") { // name size: the parent's bytes and size, then a reply
        const size_t size = std::stoul(a[2]);
        HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16, a[1].c_str());
        if (!m)
            return 2;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 3;
        if (MapViewOfFile(m, FILE_MAP_READ, 0, 0, size + 1) != nullptr)
            return 4; // the parent's size holds, not the 16 bytes asked here
        auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view)
            return 5;
        for (size_t i = 0; i < size; ++i)
            if (view[i] != static_cast<unsigned char>(i * 7 + 1))
                return 6;
        view[0] = 0xEE; // the reply
        UnmapViewOfFile(view);
        CloseHandle(m);
        return 0;
    }
    if (role == "fill_and_exit" || role == "fill_and_die") { // name ready: creates objects, then ends
        HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, a[1].c_str());
        HANDLE e = CreateEventA(nullptr, TRUE, TRUE, (a[1] + "_ev").c_str());
        HANDLE x = CreateMutexA(nullptr, TRUE, (a[1] + "_mx").c_str());
        HANDLE ready = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[2].c_str());
        if (!m || !e || !x || !ready)
            return 2;
        auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
        if (!view)
            return 3;
        std::strcpy(view, "left behind");
        SetEvent(ready);
        if (role == "fill_and_die")
            Sleep(30000); // killed here, holding everything
        return 0;         // a normal exit closes every handle
    }
    if (role == "set_two") { // first second: sets the second event only, or both with "both"
        HANDLE first = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[1].c_str());
        HANDLE second = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[2].c_str());
        if (!first || !second)
            return 2;
        Sleep(50);
        if (a.size() > 3 && a[3] == "both") {
            SetEvent(first);
            Sleep(50);
        }
        SetEvent(second);
        return 0;
    }
    if (role == "pong") { // ping pong rounds: answers every ping, waiting on it beside a stop event
        HANDLE ping = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[1].c_str());
        HANDLE pong = OpenEventA(EVENT_ALL_ACCESS, FALSE, a[2].c_str());
        HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ping || !pong)
            return 2;
        HANDLE both[] = {stop, ping};
        const int rounds = std::stoi(a[3]);
        for (int i = 0; i < rounds; ++i) {
            if (WaitForMultipleObjects(2, both, FALSE, 2000) != WAIT_OBJECT_0 + 1)
                return 3;
            SetEvent(pong);
        }
        return 0;
    }
    return 99;
}

TEST(KernelChild, Run)
{
    const char* role = std::getenv("HVL_KERNEL_CHILD");
    if (!role)
        GTEST_SKIP() << "runs only as a child of the process tests";
    std::fflush(stdout);
    std::exit(run_role(split(role)));
}

// ----------------------------------------------------------- parent side

class Child {
public:
    // fault: the point at which the child ends itself (empty: none); errors:
    // a file that takes the child's standard error (empty: inherited).
    explicit Child(const std::string& role, const std::string& fault = "", const std::string& errors = "")
    {
        std::string filter = "--gtest_filter=KernelChild.Run";
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, filter.data(), nullptr};
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "HVL_KERNEL_CHILD", 16) != 0)
                env_text.emplace_back(*e);
        env_text.push_back("HVL_KERNEL_CHILD=" + role);
        if (!fault.empty())
            env_text.push_back("HVL_KERNEL_CHILD_FAULT=" + fault);
        std::vector<char*> envp;
        for (auto& s : env_text)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        if (!errors.empty())
            posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int rc = posix_spawn(&pid_, exe, &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            pid_ = -1;
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    // The child's exit code, or -1 when it did not end in time (it is killed then).
    int wait(int timeout_ms = 10000)
    {
        auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
        while (pid_ > 0) {
            int status = 0;
            pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            }
            if (Clock::now() > until)
                break;
            usleep(2000);
        }
        return -1;
    }

    void kill_now()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

class KernelProcessTest : public ::testing::Test {
protected:
    void SetUp() override { kernel_test::use_test_namespace(); }
};

TEST_F(KernelProcessTest, ManualEventSetByAnotherProcessEndsTheWait)
{
    std::string name = unique_name("ev");
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    Child child("set_event " + name);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(WaitForSingleObject(ev, kWaitMs), WAIT_OBJECT_0);
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_OBJECT_0); // manual: stays set
    CloseHandle(ev);
}

TEST_F(KernelProcessTest, EventsReleaseWaitersInOtherProcesses)
{
    for (BOOL manual : {FALSE, TRUE}) {
        std::string name = unique_name("ev");
        std::string ready = unique_name("ready");
        HANDLE ev = CreateEventA(nullptr, manual, FALSE, name.c_str());
        HANDLE up = CreateSemaphoreA(nullptr, 0, 2, ready.c_str());
        Child a("wait_event " + name + " " + ready + " 1500");
        Child b("wait_event " + name + " " + ready + " 1500");
        ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
        ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
        Sleep(100); // both are in their wait now
        SetEvent(ev);
        int ra = a.wait(), rb = b.wait();
        if (manual) {
            EXPECT_EQ(ra, 0);
            EXPECT_EQ(rb, 0);
        } else {
            // One set of an automatic event releases exactly one waiter; the other times out.
            EXPECT_EQ(ra + rb, 1) << ra << " " << rb;
            EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
        }
        CloseHandle(ev);
        CloseHandle(up);
    }
}

TEST_F(KernelProcessTest, WaitForMultipleObjectsSeesSignalsFromAnotherProcess)
{
    for (bool wait_all : {false, true}) {
        std::string first = unique_name("first");
        std::string second = unique_name("second");
        HANDLE events[] = {CreateEventA(nullptr, TRUE, FALSE, first.c_str()),
                           CreateEventA(nullptr, FALSE, FALSE, second.c_str())};
        Child child("set_two " + first + " " + second + (wait_all ? " both" : ""));
        DWORD r = WaitForMultipleObjects(2, events, wait_all ? TRUE : FALSE, kWaitMs);
        EXPECT_EQ(r, wait_all ? WAIT_OBJECT_0 : WAIT_OBJECT_0 + 1);
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(WaitForSingleObject(events[1], 0), WAIT_TIMEOUT); // the automatic event was consumed
        CloseHandle(events[0]);
        CloseHandle(events[1]);
    }
}

TEST_F(KernelProcessTest, PingPongBetweenProcessesLosesNoWakeUp)
{
    std::string ping = unique_name("ping");
    std::string pong = unique_name("pong");
    HANDLE hping = CreateEventA(nullptr, FALSE, FALSE, ping.c_str());
    HANDLE hpong = CreateEventA(nullptr, FALSE, FALSE, pong.c_str());
    constexpr int kRounds = 300;
    Child child("pong " + ping + " " + pong + " " + std::to_string(kRounds));
    int answered = 0;
    for (int i = 0; i < kRounds; ++i) {
        SetEvent(hping);
        if (WaitForSingleObject(hpong, i == 0 ? kWaitMs : 2000) != WAIT_OBJECT_0)
            break;
        ++answered;
    }
    EXPECT_EQ(answered, kRounds);
    EXPECT_EQ(child.wait(), 0);
    CloseHandle(hping);
    CloseHandle(hpong);
}

TEST_F(KernelProcessTest, MutexOfAKilledProcessIsAbandonedToTheWaiter)
{
    for (bool multiple : {false, true}) {
        std::string name = unique_name("mx");
        std::string ready = unique_name("ready");
        HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
        Child child("hold_mutex " + name + " " + ready);
        ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
        HANDLE m = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(WaitForSingleObject(m, 50), WAIT_TIMEOUT); // held by the child
        HANDLE never = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE both[] = {never, m};
        DWORD r = WAIT_FAILED;
        Clock::time_point woke;
        std::thread waiter([&] {
            r = multiple ? WaitForMultipleObjects(2, both, FALSE, 3000) : WaitForSingleObject(m, 3000);
            woke = Clock::now();
        });
        Sleep(50);
        auto killed = Clock::now();
        child.kill_now();
        waiter.join();
        auto after_kill = std::chrono::duration_cast<std::chrono::milliseconds>(woke - killed).count();
        EXPECT_EQ(r, multiple ? WAIT_ABANDONED_0 + 1 : WAIT_ABANDONED_0);
        EXPECT_LT(after_kill, 500) << "abandonment noticed late";
        // The waiter thread owned it and has ended without releasing: abandoned again.
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0);
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
        CloseHandle(never);
        CloseHandle(up);
        // The killed child's holds do not keep the names alive.
        for (const std::string& file : kernel_test::namespace_files()) {
            EXPECT_EQ(file.find(name), std::string::npos) << file;
            EXPECT_EQ(file.find(ready), std::string::npos) << file;
        }
    }
}

TEST_F(KernelProcessTest, SemaphoreCountIsSharedAcrossProcesses)
{
    std::string name = unique_name("sem");
    HANDLE s = CreateSemaphoreA(nullptr, 2, 5, name.c_str());
    Child child("take_semaphore " + name);
    EXPECT_EQ(child.wait(), 2);
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 3); // the child released 3 after taking both
    EXPECT_FALSE(ReleaseSemaphore(s, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    CloseHandle(s);
}

TEST_F(KernelProcessTest, OpenedMappingShowsTheCreatorsBytesAndSize)
{
    std::string name = unique_name("map");
    const size_t size = 8192 + 100;
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str());
    auto* view = static_cast<unsigned char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    for (size_t i = 0; i < size; ++i)
        view[i] = static_cast<unsigned char>(i * 7 + 1);
    Child child("check_mapping " + name + " " + std::to_string(size));
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(view[0], 0xEE);
    UnmapViewOfFile(view);
    CloseHandle(m);
}

TEST_F(KernelProcessTest, ObjectsGoWhenTheLastProcessClosesThem)
{
    std::string name = unique_name("gone");
    std::string ready = unique_name("ready");
    HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    Child child("fill_and_exit " + name + " " + ready);
    EXPECT_EQ(child.wait(), 0);
    // The child's normal exit closed its handles: everything starts afresh.
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0);
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, (name + "_ev").c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    UnmapViewOfFile(view);
    CloseHandle(m);
    CloseHandle(e);
    CloseHandle(up);
}

TEST_F(KernelProcessTest, ObjectsLeftByAKilledProcessAreRenewed)
{
    std::string name = unique_name("stale");
    std::string ready = unique_name("ready");
    HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    Child child("fill_and_die " + name + " " + ready);
    ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
    child.kill_now();
    // The segments are still there, but no live process holds them.
    struct stat st {};
    EXPECT_EQ(stat(kernel_test::object_file(name).c_str(), &st), 0);

    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view[0], 0);
    HANDLE e = CreateEventA(nullptr, TRUE, FALSE, (name + "_ev").c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT); // not the dead child's set event
    HANDLE x = CreateMutexA(nullptr, FALSE, (name + "_mx").c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(x, 0), WAIT_OBJECT_0); // a fresh mutex, not an abandoned one
    EXPECT_TRUE(ReleaseMutex(x));
    UnmapViewOfFile(view);
    for (HANDLE h : {m, e, x, up})
        CloseHandle(h);
    for (const std::string& file : kernel_test::namespace_files())
        EXPECT_EQ(file.find(name), std::string::npos) << file;
}

TEST_F(KernelProcessTest, OpenDoesNotFindAnObjectOnlyADeadProcessHeld)
{
    std::string name = unique_name("stale");
    std::string ready = unique_name("ready");
    HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    Child child("fill_and_die " + name + " " + ready);
    ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
    child.kill_now();
    SetLastError(0);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, (name + "_ev").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, (name + "_mx").c_str()), nullptr);
    CloseHandle(up);
    for (const std::string& file : kernel_test::namespace_files()) {
        EXPECT_EQ(file.find(name), std::string::npos) << file;
        EXPECT_EQ(file.find(ready), std::string::npos) << file;
    }
}

// A process that ends between marking an object dead and unlinking its name
// (killed there, holding the object's lock) once left a name that every later
// create or open refused with ERROR_GEN_FAILURE, for good.
struct RetireCase {
    const char* kind;
    bool renewal; // ends while renewing an object a killed process left, not while closing its own
};

class RetiringProcessTest : public KernelProcessTest, public ::testing::WithParamInterface<RetireCase> {};

TEST_P(RetiringProcessTest, NameOfAnObjectWhoseRetirerWasKilledIsRenewed)
{
    const RetireCase c = GetParam();
    std::string name = unique_name(std::string("retire") + c.kind);
    if (c.renewal) {
        std::string ready = unique_name("ready");
        HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
        Child holder(std::string("create_hold ") + c.kind + " " + name + " " + ready);
        ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
        holder.kill_now();
        CloseHandle(up);
    }
    Child retirer(std::string("create_close ") + c.kind + " " + name, "marked_dead " + name);
    EXPECT_EQ(retirer.wait(), -2); // killed at the fault point
    struct stat st {};
    ASSERT_EQ(stat(kernel_test::object_file(name).c_str(), &st), 0) << "the name outlives the retirer";

    SetLastError(0);
    HANDLE h = create_of_kind(c.kind, name);
    ASSERT_NE(h, nullptr) << GetLastError();
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS); // a new object, not the dead one
    CloseHandle(h);
    for (const std::string& file : kernel_test::namespace_files())
        EXPECT_EQ(file.find(name), std::string::npos) << file;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RetiringProcessTest,
                         ::testing::Values(RetireCase{"event", false}, RetireCase{"mutex", false},
                                           RetireCase{"mapping", false}, RetireCase{"semaphore", true},
                                           RetireCase{"mapping", true}));

TEST_F(KernelProcessTest, OpenAfterAKilledRetirerFindsNothing)
{
    std::string name = unique_name("retireopen");
    Child retirer("create_close event " + name, "marked_dead " + name);
    EXPECT_EQ(retirer.wait(), -2);
    SetLastError(0);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    for (const std::string& file : kernel_test::namespace_files())
        EXPECT_EQ(file.find(name), std::string::npos) << file;
}

std::vector<std::string> files_with(const std::string& part)
{
    std::vector<std::string> found;
    for (const std::string& file : kernel_test::namespace_files())
        if (file.find(part) != std::string::npos)
            found.push_back(file);
    return found;
}

// The next process to join the namespace removes what killed processes left:
// the temporary of a creator killed mid-creation (which no name ever reaches
// again) and the segments of objects only a killed process held.
TEST_F(KernelProcessTest, TheNextProcessToJoinSweepsWhatKilledProcessesLeft)
{
    std::string name = unique_name("swept");
    Child creator("create_close event " + name + "_new", "temporary_created " + name + "_new");
    EXPECT_EQ(creator.wait(), -2);
    EXPECT_EQ(files_with("~new.").size(), 1u);

    std::string ready = unique_name("ready");
    HANDLE up = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
    Child holder("create_hold mapping " + name + "_held " + ready);
    ASSERT_EQ(WaitForSingleObject(up, kWaitMs), WAIT_OBJECT_0);
    holder.kill_now();
    EXPECT_EQ(files_with(name + "_held").size(), 1u);

    Child joiner("open_event " + ready);
    EXPECT_EQ(joiner.wait(), 0);
    EXPECT_EQ(files_with("~new."), std::vector<std::string>{});
    EXPECT_EQ(files_with(name), std::vector<std::string>{});
    EXPECT_EQ(files_with(ready).size(), 1u); // held by this process: it stays
    CloseHandle(up);
}

// The holder table once stopped at 128 processes per object, and so per
// namespace (every process holds the namespace's wake word). Live holders are
// stood in for by entries of this process.
TEST_F(KernelProcessTest, HolderTableTakesFarMoreThan128ProcessesAndNamesItsLimit)
{
    using namespace Hvl::kernel::detail;
    std::string name = unique_name("crowd");
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    auto record = record_of(ev);
    ASSERT_TRUE(record);
    const Hvl::ProcessIdentity self = Hvl::CurrentProcessIdentity();
    auto fill_to = [&](uint32_t count) {
        lock_state(record->state);
        for (uint32_t i = record->state->holder_count; i < count; ++i)
            record->state->holders[i] = holder_entry{static_cast<int32_t>(self.pid), 0, self.start_time};
        record->state->holder_count = count;
        unlock_state(record->state);
    };
    fill_to(200);
    Child many("open_event " + name);
    EXPECT_EQ(many.wait(), 0);

    fill_to(kMaxHolders);
    const std::string errors = testing::TempDir() + unique_name("holders") + ".err";
    Child full("open_event " + name, "", errors);
    EXPECT_EQ(full.wait(), static_cast<int>(ERROR_TOO_MANY_OPEN_FILES | 0x80));
    std::ifstream in(errors);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find(std::to_string(kMaxHolders) + " processes hold it, the most one object has room for"),
              std::string::npos)
        << text;
    std::remove(errors.c_str());

    fill_to(1); // only this process's own entry
    record.reset();
    CloseHandle(ev);
    EXPECT_EQ(files_with(name), std::vector<std::string>{});
}

// A kept mapping outlives the process that made it while its keeper exists,
// and goes with the keeper.
TEST_F(KernelProcessTest, KeptMappingLivesAsLongAsItsKeeper)
{
    std::string kept = unique_name("kept");
    std::string keeper = unique_name("keeper");
    HANDLE k = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, keeper.c_str());
    Child child("keep_and_exit " + kept + " " + keeper);
    EXPECT_EQ(child.wait(), 0);

    HANDLE m = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kept.c_str());
    ASSERT_NE(m, nullptr) << "the child's mapping went with it";
    auto* view = static_cast<char*>(MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view, "kept");
    EXPECT_EQ(Hvl::kernel::MappingSize(m), 4096u);
    UnmapViewOfFile(view);
    CloseHandle(m);
    EXPECT_EQ(files_with(kept).size(), 1u); // still kept

    CloseHandle(k); // the keeper goes, and nothing keeps the mapping any more
    SetLastError(0);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, kept.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(files_with(kept), std::vector<std::string>{});
    EXPECT_EQ(files_with(keeper), std::vector<std::string>{});
}

} // namespace
