// Kernel objects within one process: the Windows semantics of each call.
// The cross-process behaviour is in test_kernel_processes.cpp.
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"
#include "platform/win32/tests/kernel_test_util.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using kernel_test::unique_name;

// Selects the test namespace before each test body, because it must be in place when the first
// named object is created.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { kernel_test::use_test_namespace(); }
};

// Rounds down to whole milliseconds, so 59.9 ms counts as 59 and a wait that ends slightly early
// fails a lower bound of 60. The steady clock keeps changes of the system time out of the result.
long ms_since(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// ------------------------------------------------------------------ events

struct EventCase {
    // TRUE leaves the event set until ResetEvent; FALSE lets one successful wait use up the
    // signal. An event created set therefore gives WAIT_OBJECT_0 twice when manual, but
    // WAIT_OBJECT_0 and then WAIT_TIMEOUT when automatic.
    BOOL manual;
    BOOL initial;
    DWORD first_wait;  // WaitForSingleObject(h, 0), first time
    DWORD second_wait; // and once more
};

// Takes the parameter through WithParamInterface because KernelTest already derives from
// ::testing::Test, and TestWithParam would bring in that base a second time.
class KernelEventStates : public KernelTest, public ::testing::WithParamInterface<EventCase> {};

TEST_P(KernelEventStates, InitialStateAndResetMode)
{
    const EventCase c = GetParam();
    for (bool named : {false, true}) {
        std::string name = unique_name("ev");
        HANDLE h = CreateEventA(nullptr, c.manual, c.initial, named ? name.c_str() : nullptr);
        ASSERT_NE(h, nullptr);
        // A creation that makes a new object has to reset the last error, since a caller tells a
        // new object from an existing one by this value alone; the handle is valid in both cases.
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(WaitForSingleObject(h, 0), c.first_wait) << "named " << named;
        EXPECT_EQ(WaitForSingleObject(h, 0), c.second_wait) << "named " << named;
        EXPECT_TRUE(SetEvent(h));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
        // The wait just before used up the signal of an automatic event, while a manual one is
        // still set.
        EXPECT_EQ(WaitForSingleObject(h, 0), c.manual ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
        // For an automatic event the signal is already gone, so this also checks that resetting an
        // unset event succeeds.
        EXPECT_TRUE(ResetEvent(h));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);
        EXPECT_TRUE(CloseHandle(h));
    }
}

INSTANTIATE_TEST_SUITE_P(All, KernelEventStates,
                         ::testing::Values(EventCase{TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
                                           EventCase{TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
                                           EventCase{FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
                                           EventCase{FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT}));

TEST_F(KernelTest, WaitTimesOutAfterItsTime)
{
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, unique_name("ev").c_str());
    auto start = Clock::now();
    EXPECT_EQ(WaitForSingleObject(h, 60), WAIT_TIMEOUT);
    long elapsed = ms_since(start);
    // The lower bound is strict because a timeout must not come early. The upper one is loose so
    // that a busy machine does not fail the test.
    EXPECT_GE(elapsed, 60);
    EXPECT_LT(elapsed, 1000);
    CloseHandle(h);
}

TEST_F(KernelTest, AutoResetEventReleasesOneWaiterPerSet)
{
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, unique_name("ev").c_str());
    std::atomic<int> woken{0};
    auto waiter = [&] {
        // The limit of 5000 ms lets the joins return even if a signal is lost; the thread then
        // simply does not count itself as woken.
        if (WaitForSingleObject(h, 5000) == WAIT_OBJECT_0)
            ++woken;
    };
    std::thread a(waiter), b(waiter);
    Sleep(50);
    SetEvent(h);
    // Polls for at most 400 x 5 ms = 2 s, so a wake-up that never comes ends in a failed check and
    // not in a hang.
    for (int i = 0; i < 400 && woken.load() == 0; ++i)
        Sleep(5);
    Sleep(100); // time enough for a second, wrong wake-up to show
    EXPECT_EQ(woken.load(), 1);
    SetEvent(h);
    a.join();
    b.join();
    EXPECT_EQ(woken.load(), 2);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT); // each set was consumed
    CloseHandle(h);
}

TEST_F(KernelTest, SetEventWakesAnInfiniteWaitPromptly)
{
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, unique_name("ev").c_str());
    std::atomic<long> woke_after{-1};
    auto start = Clock::now();
    std::thread t([&] {
        EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
        woke_after = ms_since(start);
    });
    // Gives the thread time to enter its wait. The clock was started before the thread, so a
    // result of at least 30 ms shows that the wait did not return before the event was set.
    Sleep(30);
    SetEvent(h);
    t.join();
    EXPECT_GE(woke_after.load(), 30);
    EXPECT_LT(woke_after.load(), 500);
    CloseHandle(h);
}

TEST_F(KernelTest, CreatingAnExistingEventOpensItAndKeepsItsState)
{
    std::string name = unique_name("ev");
    HANDLE first = CreateEventA(nullptr, TRUE, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // Automatic reset and not signalled asked for: the existing event stays manual and set.
    HANDLE second = CreateEventA(nullptr, FALSE, FALSE, name.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_NE(first, second);
    // Two waits in a row succeed, which an automatic event would not allow; this is how the kept
    // reset mode shows.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
    // The handles differ but the state is shared: a reset through one is seen through the other.
    ResetEvent(second);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
    CloseHandle(first);
    CloseHandle(second);
}

TEST_F(KernelTest, GlobalAndLocalPrefixesNameTheSameObject)
{
    std::string name = unique_name("ev");
    HANDLE plain = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    HANDLE global = OpenEventA(EVENT_ALL_ACCESS, FALSE, ("Global\\" + name).c_str());
    // Creating under the Local prefix finds the event made without a prefix, which is why
    // ERROR_ALREADY_EXISTS is expected below.
    HANDLE local = CreateEventA(nullptr, TRUE, FALSE, ("Local\\" + name).c_str());
    ASSERT_NE(global, nullptr);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    SetEvent(global);
    EXPECT_EQ(WaitForSingleObject(local, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(plain, 0), WAIT_OBJECT_0);
    for (HANDLE h : {plain, global, local})
        CloseHandle(h);
}

TEST_F(KernelTest, NamesAreCaseSensitiveAndMayHoldAnyCharacter)
{
    std::string name = unique_name("Odd name/with\\slashes.and%");
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ASSERT_NE(a, nullptr);
    std::string upper = name;
    upper[0] = 'o';
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, upper.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetEvent(a);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
    // Longer than the 255 bytes that common Linux file systems allow for a file name, although
    // named objects are backed by files. The distinguishing part comes last, so shortening the
    // name by cutting off its end would make different objects collide.
    std::string long_name(400, 'x');
    long_name += unique_name("tail");
    HANDLE c = CreateEventA(nullptr, TRUE, TRUE, long_name.c_str());
    ASSERT_NE(c, nullptr);
    HANDLE d = OpenEventA(EVENT_ALL_ACCESS, FALSE, long_name.c_str());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(WaitForSingleObject(d, 0), WAIT_OBJECT_0);
    for (HANDLE h : {a, b, c, d})
        CloseHandle(h);
}

TEST_F(KernelTest, OpeningAMissingObjectFails)
{
    std::string name = unique_name("missing");
    SetLastError(0);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Events, mutexes, semaphores and mappings share one name space.
enum class Kind { event, mutex, semaphore, mapping };

// The arguments are valid for each kind, so in the name space test a null result points to the
// clash of names and not to a bad parameter.
HANDLE create_kind(Kind kind, const char* name)
{
    switch (kind) {
    case Kind::event:
        return CreateEventA(nullptr, TRUE, FALSE, name);
    case Kind::mutex:
        return CreateMutexA(nullptr, FALSE, name);
    case Kind::semaphore:
        return CreateSemaphoreA(nullptr, 1, 1, name);
    case Kind::mapping:
        return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, name);
    }
    return nullptr;
}

// Opens without creating, the counterpart of create_kind, so that the name space test can try both
// routes for a pair of kinds.
HANDLE open_kind(Kind kind, const char* name)
{
    switch (kind) {
    case Kind::event:
        return OpenEventA(EVENT_ALL_ACCESS, FALSE, name);
    case Kind::mutex:
        return OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    case Kind::semaphore:
        return OpenSemaphoreA(SEMAPHORE_ALL_ACCESS, FALSE, name);
    case Kind::mapping:
        return OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
    }
    return nullptr;
}

TEST_F(KernelTest, OneNameSpaceForEveryKind)
{
    const Kind kinds[] = {Kind::event, Kind::mutex, Kind::semaphore, Kind::mapping};
    for (Kind existing : kinds) {
        // Goes through the ordered pairs of different kinds, 4 x 3 = 12, since either kind may be
        // the one that takes the name first.
        for (Kind other : kinds) {
            if (existing == other)
                continue;
            std::string name = unique_name("ns");
            HANDLE h = create_kind(existing, name.c_str());
            ASSERT_NE(h, nullptr);
            SetLastError(0);
            EXPECT_EQ(create_kind(other, name.c_str()), nullptr) << int(existing) << " " << int(other);
            // A name held by another kind gives ERROR_INVALID_HANDLE, while a name nobody holds
            // gives ERROR_FILE_NOT_FOUND; callers can tell the two apart.
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
            SetLastError(0);
            EXPECT_EQ(open_kind(other, name.c_str()), nullptr) << int(existing) << " " << int(other);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
            CloseHandle(h);
        }
    }
}

TEST_F(KernelTest, CloseHandleRejectsBadHandles)
{
    int not_a_handle = 0;
    // The third value is a readable address that was never given out as a handle, so a check for
    // null and INVALID_HANDLE_VALUE alone would not refuse it.
    for (HANDLE bad : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, static_cast<HANDLE>(&not_a_handle)}) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_TRUE(CloseHandle(h));
    // No handle is created after the first close, so the old value cannot have been given out
    // again, and the calls below must all refuse it.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(KernelTest, AdoptedObjectsShareTheHandleTable)
{
    // Reports its own destruction through a reference to the test's flag, which shows the moment
    // the last owner lets go.
    struct Probe : Hvl::kernel::handle_object {
        explicit Probe(bool& gone) : gone(gone) {}
        ~Probe() override { gone = true; }
        bool& gone;
    };
    bool gone = false;
    // The shared pointer is passed as a temporary and no copy is kept here. A copy would hold the
    // object beyond CloseHandle, and the flag would still be false when it is checked.
    HANDLE h = Hvl::kernel::adopt_handle(std::make_shared<Probe>(gone));
    ASSERT_NE(h, nullptr);
    EXPECT_NE(Hvl::kernel::handle_target(h), nullptr);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED); // not a kernel object one can wait on
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(gone);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(gone);
    EXPECT_EQ(Hvl::kernel::handle_target(h), nullptr);
}

TEST_F(KernelTest, TheNamespaceVariableSeparatesObjects)
{
    std::string name = unique_name("ns");
    // The variable has to be set already, as a std::string cannot be built from a null pointer.
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = std::getenv("HVL_KERNEL_NAMESPACE");
    setenv("HVL_KERNEL_NAMESPACE", (saved + "other").c_str(), 1);
    HANDLE elsewhere = CreateEventA(nullptr, TRUE, TRUE, name.c_str());
    // Put back before the ASSERT, so that a failure there cannot leave later tests in the wrong
    // namespace.
    setenv("HVL_KERNEL_NAMESPACE", saved.c_str(), 1);
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    HANDLE here = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    // The object in the other namespace was created set, so a timeout here shows that the two
    // events with one name have separate states.
    EXPECT_EQ(WaitForSingleObject(here, 0), WAIT_TIMEOUT);
    CloseHandle(elsewhere);
    CloseHandle(here);
}

TEST_F(KernelTest, CallsOnTheWrongKindFail)
{
    HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE mx = CreateMutexA(nullptr, FALSE, nullptr);
    HANDLE map = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, nullptr);
    SetLastError(0);
    EXPECT_FALSE(SetEvent(mx));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReleaseMutex(ev));
    EXPECT_FALSE(ReleaseSemaphore(ev, 1, nullptr));
    EXPECT_EQ(MapViewOfFile(ev, FILE_MAP_ALL_ACCESS, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A mapping is not something to wait on.
    EXPECT_EQ(WaitForSingleObject(map, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    for (HANDLE h : {ev, mx, map})
        CloseHandle(h);
}

// ----------------------------------------------------------------- mutexes

TEST_F(KernelTest, MutexIsRecursiveAndOwnedByItsThread)
{
    HANDLE m = CreateMutexA(nullptr, TRUE, unique_name("mx").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); // held three times now

    // Uses a new thread because ownership belongs to a thread, not to a handle. A new thread owns
    // nothing, so its release must fail with ERROR_NOT_OWNER; the wait that follows tells whether
    // the mutex is free. If it gets the mutex it gives it back, as ending while holding it would
    // leave it abandoned and change what the next wait returns.
    auto other_thread_wait = [&] {
        DWORD r = WAIT_FAILED;
        BOOL released = TRUE;
        DWORD release_error = 0;
        std::thread t([&] {
            released = ReleaseMutex(m);
            release_error = GetLastError();
            r = WaitForSingleObject(m, 0);
            if (r == WAIT_OBJECT_0)
                ReleaseMutex(m);
        });
        t.join();
        EXPECT_FALSE(released);
        EXPECT_EQ(release_error, ERROR_NOT_OWNER);
        return r;
    };
    // The check comes before each release. With 3, 2 and 1 holds left the other thread must still
    // time out; the mutex becomes free when the count reaches 0.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(other_thread_wait(), WAIT_TIMEOUT) << i;
        EXPECT_TRUE(ReleaseMutex(m)) << i;
    }
    // Fully released: another thread takes it, and this one owns it no more.
    EXPECT_EQ(other_thread_wait(), WAIT_OBJECT_0);
    EXPECT_FALSE(ReleaseMutex(m));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    CloseHandle(m);
}

TEST_F(KernelTest, InitialOwnershipOnlyForANewMutex)
{
    std::string name = unique_name("mx");
    HANDLE a = CreateMutexA(nullptr, FALSE, name.c_str());
    HANDLE b = nullptr;
    std::thread t([&] {
        b = CreateMutexA(nullptr, TRUE, name.c_str()); // exists: not owned
        EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    });
    t.join();
    // Had the other thread been given ownership, it would have ended while holding the mutex and
    // this wait would return WAIT_ABANDONED_0. WAIT_OBJECT_0 shows that the request for initial
    // ownership was ignored.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(a));
    CloseHandle(a);
    CloseHandle(b);
}

// Thread body for the tests of abandoned mutexes; the parameter is the mutex handle itself. Exit
// code 0 says that the mutex was taken and 1 that it was not, which tells a failed set-up from a
// missing abandoned mark.
DWORD WINAPI_take_and_end(LPVOID param)
{
    // Ends while owning the mutex.
    return WaitForSingleObject(static_cast<HANDLE>(param), 1000) == WAIT_OBJECT_0 ? 0 : 1;
}

TEST_F(KernelTest, MutexOfAnEndedThreadIsAbandoned)
{
    for (bool multiple : {false, true}) {
        HANDLE m = CreateMutexA(nullptr, FALSE, unique_name("mx").c_str());
        HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        HANDLE t = CreateThread(nullptr, 0, WINAPI_take_and_end, m, 0, nullptr);
        ASSERT_NE(t, nullptr);
        // The thread must have ended before the mutex is tried, since it is the end of the owner
        // that makes the mutex abandoned.
        ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
        DWORD code = 99;
        EXPECT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, 0u);
        if (multiple) {
            HANDLE both[] = {ev, m};
            // The event at index 0 is not set, so the mutex at index 1 ends the wait. The index is
            // added to WAIT_ABANDONED_0 in the same way as to WAIT_OBJECT_0.
            EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), WAIT_ABANDONED_0 + 1);
        } else {
            EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED_0);
        }
        // The waiter owns it now; the next acquisition is an ordinary one.
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        for (HANDLE h : {m, ev, t})
            CloseHandle(h);
    }
}

TEST_F(KernelTest, WaitAllThatBacksOffLeavesTheAbandonedMarkForTheNextOwner)
{
    HANDLE m = CreateMutexA(nullptr, FALSE, unique_name("mx").c_str());
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE t = CreateThread(nullptr, 0, WINAPI_take_and_end, m, 0, nullptr);
    ASSERT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    HANDLE both[] = {gate, m};
    // The gate is not set, so this wait cannot succeed although the mutex is free to take.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 20), WAIT_TIMEOUT);
    // The failed wait-all had taken the abandoned mutex and given it back:
    // the next owner still learns that it was abandoned.
    std::thread other([&] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_ABANDONED_0); });
    other.join(); // and ends holding it: abandoned once more
    SetEvent(gate);
    // In a wait for all objects the added number is the index of the abandoned mutex, here 1, and
    // not the object signalled last.
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 1000), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(m));
    for (HANDLE h : {m, gate, t})
        CloseHandle(h);
}

// -------------------------------------------------------------- semaphores

TEST_F(KernelTest, SemaphoreCreationChecksItsCounts)
{
    // A count is accepted when the maximum is at least 1 and the initial value lies between 0 and
    // the maximum. So 3 of 5 is fine, 2 of 1 is refused, and 0 of 0 fails on its maximum.
    struct Case {
        LONG initial, maximum;
        bool ok;
    } cases[] = {{0, 1, true}, {1, 1, true}, {3, 5, true}, {2, 1, false}, {-1, 1, false}, {0, 0, false}, {0, -3, false}};
    for (const Case& c : cases) {
        SetLastError(0);
        HANDLE h = CreateSemaphoreA(nullptr, c.initial, c.maximum, unique_name("sem").c_str());
        EXPECT_EQ(h != nullptr, c.ok) << c.initial << " of " << c.maximum;
        if (h)
            CloseHandle(h);
        else
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(KernelTest, SemaphoreCountsAndMaximum)
{
    HANDLE s = CreateSemaphoreA(nullptr, 2, 3, unique_name("sem").c_str());
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Both units were taken above, so the count goes from 0 to 2, and the value handed back is the
    // one before the release.
    EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(previous, 0);
    // 2 + 2 would pass the maximum of 3: refused, count unchanged.
    previous = -1;
    EXPECT_FALSE(ReleaseSemaphore(s, 2, &previous));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // A refused release does not write the previous count, so the marker set above is still there.
    EXPECT_EQ(previous, -1);
    EXPECT_TRUE(ReleaseSemaphore(s, 1, &previous));
    EXPECT_EQ(previous, 2);
    // The count is at its maximum of 3 now. Releasing nothing is a bad parameter, and the three
    // waits below show that the count stayed at 3.
    EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_TIMEOUT);
    CloseHandle(s);
}

TEST_F(KernelTest, SemaphoreMaximumCannotOverflow)
{
    // 0x7FFFFFF0 + 0x7FFFFFFF does not fit in a signed 32-bit number; wrapped round it would be
    // -17, which a plain comparison with the maximum would let through. The release of 15 then
    // lands exactly on 0x7FFFFFFF and must succeed.
    HANDLE s = CreateSemaphoreA(nullptr, 0x7FFFFFF0, 0x7FFFFFFF, nullptr);
    EXPECT_FALSE(ReleaseSemaphore(s, 0x7FFFFFFF, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    LONG previous = 0;
    EXPECT_TRUE(ReleaseSemaphore(s, 15, &previous));
    EXPECT_EQ(previous, 0x7FFFFFF0);
    CloseHandle(s);
}

// ------------------------------------------------------------------- waits

TEST_F(KernelTest, WaitAnyReportsTheLowestSignalledIndex)
{
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, unique_name("a").c_str());
    HANDLE b = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE c = CreateSemaphoreA(nullptr, 0, 5, unique_name("c").c_str());
    // The position in the array decides which ready object is reported: the manual event is 0, the
    // automatic event 1 and the semaphore 2. Only the reported object is changed by the wait.
    HANDLE all[] = {a, b, c};
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
    ReleaseSemaphore(c, 1, nullptr);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 1); // consumes b only
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_TIMEOUT);
    SetEvent(a);
    SetEvent(b);
    EXPECT_EQ(WaitForMultipleObjects(3, all, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0); // b was left alone
    for (HANDLE h : all)
        CloseHandle(h);
}

TEST_F(KernelTest, WaitAllTakesEverythingOrNothing)
{
    HANDLE ev = CreateEventA(nullptr, FALSE, TRUE, unique_name("ev").c_str());
    HANDLE sem = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    HANDLE mx = CreateMutexA(nullptr, FALSE, unique_name("mx").c_str());
    HANDLE gate = CreateEventA(nullptr, TRUE, FALSE, unique_name("gate").c_str());
    HANDLE all[] = {ev, sem, mx, gate};
    // The event, the semaphore and the mutex are all available; the closed gate alone makes the
    // wait time out.
    EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, 30), WAIT_TIMEOUT);
    // Nothing was taken by the failed wait.
    std::thread t([&] {
        // Checked from another thread because a mutex is recursive: had this test's thread kept
        // it, a wait here would succeed all the same and show nothing.
        EXPECT_EQ(WaitForSingleObject(mx, 0), WAIT_OBJECT_0);
        ReleaseMutex(mx);
    });
    t.join();
    SetEvent(gate);
    EXPECT_EQ(WaitForMultipleObjects(4, all, TRUE, 1000), WAIT_OBJECT_0);
    // The successful wait used up the automatic event and the semaphore's one unit and took the
    // mutex. The manual gate stays set.
    EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(gate, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mx));
    for (HANDLE h : all)
        CloseHandle(h);
}

TEST_F(KernelTest, WaitAllWakesWhenTheLastObjectIsSignalledFromAnotherThread)
{
    HANDLE a = CreateEventA(nullptr, TRUE, TRUE, unique_name("a").c_str());
    HANDLE b = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE both[] = {a, b};
    auto start = Clock::now();
    std::thread t([&] {
        Sleep(40);
        SetEvent(b);
    });
    EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 2000), WAIT_OBJECT_0);
    // Far below the timeout of 2000 ms, so the wait must have been woken by the signal and not
    // have noticed it when its time ran out.
    EXPECT_LT(ms_since(start), 500);
    t.join();
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(KernelTest, WaitAnyOnNamedAndUnnamedObjectsWakesForEither)
{
    // The settings watcher's pattern: a named event beside a private stop event.
    for (int which = 0; which < 2; ++which) {
        HANDLE named = CreateEventA(nullptr, TRUE, FALSE, unique_name("settings").c_str());
        HANDLE stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HANDLE both[] = {named, stop};
        DWORD result = WAIT_FAILED;
        long elapsed = -1;
        std::thread t([&] {
            auto start = Clock::now();
            result = WaitForMultipleObjects(2, both, FALSE, INFINITE);
            elapsed = ms_since(start);
        });
        Sleep(40);
        // Sets just one of the two per round. The index in the result shows that the blocked wait
        // listens to the named event in round 0 and to the private one in round 1.
        SetEvent(both[which]);
        t.join();
        EXPECT_EQ(result, WAIT_OBJECT_0 + which);
        EXPECT_LT(elapsed, 500);
        CloseHandle(named);
        CloseHandle(stop);
    }
}

TEST_F(KernelTest, WaitForMultipleObjectsRejectsBadArguments)
{
    HANDLE ev = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    HANDLE many[MAXIMUM_WAIT_OBJECTS + 1];
    for (HANDLE& h : many)
        h = ev;
    // The first two cases break the range of 1 to MAXIMUM_WAIT_OBJECTS. The third is within it but
    // holds the same event twice, which a wait for all objects refuses.
    struct Case {
        DWORD count;
        BOOL all;
    } cases[] = {{0, FALSE}, {MAXIMUM_WAIT_OBJECTS + 1, FALSE}, {2, TRUE}};
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(WaitForMultipleObjects(c.count, many, c.all, 0), WAIT_FAILED) << c.count;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // The same object twice is fine for wait-any.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS, many, FALSE, 0), WAIT_OBJECT_0);
    HANDLE with_bad[] = {ev, nullptr};
    // The first event is set and could end the wait by itself, yet the null handle beside it makes
    // the whole call fail.
    EXPECT_EQ(WaitForMultipleObjects(2, with_bad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(ev);
}

TEST_F(KernelTest, NoUnitIsLostOrTakenTwiceUnderContention)
{
    // Consumers wait on a stop event and a semaphore at once; every released
    // unit must be taken exactly once and no wake-up may be lost.
    HANDLE sem = CreateSemaphoreA(nullptr, 0, 100000, unique_name("sem").c_str());
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, unique_name("stop").c_str());
    constexpr int kUnits = 4000;
    std::atomic<int> taken{0};
    std::atomic<int> timeouts{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        threads.emplace_back([&] {
            // The stop event comes first, so it wins over the semaphore when both are ready.
            HANDLE both[] = {stop, sem};
            for (;;) {
                DWORD r = WaitForMultipleObjects(2, both, FALSE, 2000);
                if (r == WAIT_OBJECT_0 + 1)
                    ++taken;
                else if (r == WAIT_TIMEOUT)
                    ++timeouts;
                else
                    break;
            }
        });
    }
    for (int p = 0; p < 2; ++p) {
        // Two producers release 2000 units each, one at a time, so that releases and waits overlap
        // as often as possible.
        threads.emplace_back([&] {
            for (int i = 0; i < kUnits / 2; ++i)
                ReleaseSemaphore(sem, 1, nullptr);
        });
    }
    // Waits up to 400 x 5 ms = 2 s for the units to be taken, so a lost one ends in a failed count
    // and not in an endless loop. The stop event may be set only after this, because it would end
    // the consumers while units are still left.
    for (int i = 0; i < 400 && taken.load() < kUnits; ++i)
        Sleep(5);
    SetEvent(stop);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(taken.load(), kUnits);
    EXPECT_EQ(timeouts.load(), 0);
    EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_TIMEOUT);
    CloseHandle(sem);
    CloseHandle(stop);
}

// ---------------------------------------------------------------- mappings

TEST_F(KernelTest, MappingCreateOpenAndSize)
{
    std::string name = unique_name("map");
    HANDLE a = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10000, name.c_str());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* view = static_cast<unsigned char*>(MapViewOfFile(a, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    // A new mapping must read as zeros over its whole length.
    for (int i = 0; i < 10000; ++i)
        EXPECT_EQ(view[i], 0) << i;
    std::memcpy(view, "abc", 3);
    view[9999] = 0x5A;

    // The 20 bytes asked for are ignored, as the existing mapping keeps its 10000. That is why a
    // view of 10000 bytes succeeds through this handle and one of 10001 is refused.
    HANDLE b = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 20, name.c_str());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* other = static_cast<unsigned char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 10000));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(std::memcmp(other, "abc", 3), 0);
    EXPECT_EQ(other[9999], 0x5A);
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 0, 10001), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A length of 0 maps everything from the offset to the end. The view starts at byte 4096, so
    // the last byte of the mapping, 9999, is found at index 5903.
    auto* tail = static_cast<unsigned char*>(MapViewOfFile(b, FILE_MAP_READ, 0, 4096, 0));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(tail[9999 - 4096], 0x5A);
    EXPECT_EQ(MapViewOfFile(b, FILE_MAP_READ, 0, 100, 0), nullptr); // not on a page boundary

    EXPECT_TRUE(UnmapViewOfFile(tail));
    EXPECT_TRUE(UnmapViewOfFile(other));
    // The address stopped being a view with the call above, so a second release has to be refused.
    EXPECT_FALSE(UnmapViewOfFile(other));
    EXPECT_TRUE(UnmapViewOfFile(view));
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(KernelTest, MappingArgumentsAreChecked)
{
    int fake = 0;
    SetLastError(0);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0, unique_name("m").c_str()),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, 0x40 /* execute */, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    // The address of a local variable takes the place of a file handle. It gives
    // ERROR_INVALID_HANDLE, unlike the zero size and the unsupported protection above, which count
    // as bad parameters.
    EXPECT_EQ(CreateFileMappingA(&fake, nullptr, PAGE_READWRITE, 0, 10, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 10, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MapViewOfFile(m, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    void* v = MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 10);
    EXPECT_NE(v, nullptr);
    UnmapViewOfFile(v);
    CloseHandle(m);
}

TEST_F(KernelTest, AViewKeepsItsMappingAliveAndTheLastCloseDiscardsIt)
{
    std::string name = unique_name("map");
    HANDLE h = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    auto* view = static_cast<char*>(MapViewOfFile(h, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "kept");
    // Closes the only handle. The view still holds the mapping, so the name can be opened again
    // below with its content intact.
    CloseHandle(h);
    HANDLE again = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE(again, nullptr);
    auto* second = static_cast<char*>(MapViewOfFile(again, FILE_MAP_READ, 0, 0, 0));
    EXPECT_STREQ(second, "kept");
    UnmapViewOfFile(second);
    CloseHandle(again);
    // The last hold on the mapping: the second view and the second handle are already gone. From
    // here the name is unknown.
    UnmapViewOfFile(view);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HANDLE fresh = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, name.c_str());
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* zero = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_READ, 0, 0, 0));
    // The new mapping has the old name and size but must not show the old text.
    EXPECT_EQ(zero[0], 0);
    UnmapViewOfFile(zero);
    CloseHandle(fresh);
}

TEST_F(KernelTest, SegmentsAreOnlyForTheUserAndGoWithTheLastHandle)
{
    std::string name = unique_name("perm");
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    // The mapping needs a name of its own, because the event already holds the plain one and the
    // kinds share one name space.
    HANDLE m = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 64, (name + "m").c_str());
    for (const std::string& file : {kernel_test::object_file(name), kernel_test::object_file(name + "m")}) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        // The mask keeps the special bits as well as the permissions, so the check demands read
        // and write for the owner and nothing else.
        EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
        EXPECT_EQ(st.st_uid, getuid());
    }
    HANDLE second = OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str());
    CloseHandle(h);
    struct stat st {};
    EXPECT_EQ(stat(kernel_test::object_file(name).c_str(), &st), 0); // still held by the second handle
    CloseHandle(second);
    CloseHandle(m);
    EXPECT_NE(stat(kernel_test::object_file(name).c_str(), &st), 0);
    EXPECT_NE(stat(kernel_test::object_file(name + "m").c_str(), &st), 0);
}

// ----------------------------------------------------------------- threads

struct ThreadProbe {
    // Atomic because the test reads it while the thread may be able to run.
    std::atomic<int> runs{0};
    // Needs no atomic: the thread writes it before it ends, and the test reads it after waiting
    // for that end.
    DWORD id = 0;
};

DWORD thread_body(LPVOID param)
{
    auto* probe = static_cast<ThreadProbe*>(param);
    probe->id = GetCurrentThreadId();
    ++probe->runs;
    return 42;
}

TEST_F(KernelTest, SuspendedThreadRunsAfterResumeAndReportsItsExitCode)
{
    ThreadProbe probe;
    DWORD id = 0;
    HANDLE t = CreateThread(nullptr, 0, thread_body, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, GetCurrentThreadId());
    // A suspended thread must neither run nor look finished; 50 ms is time enough for a thread
    // started by mistake to show in the run counter.
    EXPECT_EQ(WaitForSingleObject(t, 50), WAIT_TIMEOUT);
    EXPECT_EQ(probe.runs.load(), 0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    // Returns the suspend count from before the call: 1 for the thread created suspended, and 0
    // further down, where nothing is left to resume.
    EXPECT_EQ(ResumeThread(t), 1u);
    EXPECT_EQ(WaitForSingleObject(t, 2000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0); // stays signalled
    EXPECT_EQ(probe.runs.load(), 1);
    EXPECT_EQ(probe.id, id);
    EXPECT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(ResumeThread(t), 0u);
    CloseHandle(t);
}

TEST_F(KernelTest, ThreadHandleClosedWhileTheThreadRuns)
{
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Lives on the test's stack while the thread uses it, so the test must not return before the
    // thread has set its done event.
    struct Pair {
        HANDLE go, done;
    } pair{go, done};
    // The lambda captures nothing, as it has to convert to a plain function pointer; the two
    // events reach it through the parameter.
    HANDLE t = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* handles = static_cast<Pair*>(p);
            WaitForSingleObject(handles->go, 2000);
            SetEvent(handles->done);
            return 0;
        },
        &pair, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // Gives up the handle while the thread is still waiting for its go event. The thread must
    // carry on, which the done event proves.
    EXPECT_TRUE(CloseHandle(t));
    SetEvent(go);
    EXPECT_EQ(WaitForSingleObject(done, 2000), WAIT_OBJECT_0);
    Sleep(20); // let the thread finish before its events go
    CloseHandle(go);
    CloseHandle(done);
}

TEST_F(KernelTest, ProcessAndThreadIds)
{
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
    DWORD main_id = GetCurrentThreadId();
    DWORD other = 0;
    // The main thread stays alive throughout, so its id cannot have been reused for the
    // short-lived thread, and the two must differ.
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, 0u);
    EXPECT_NE(other, main_id);
}

} // namespace
