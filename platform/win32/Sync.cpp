// Events, mutexes, semaphores and the waits on them.
//
// How waits work across processes. Each object's state has a futex word `seq`
// that every signalling change bumps (and wakes when someone sleeps on it).
// A wait on one event, semaphore or thread sleeps on that word. A wait on
// several objects sleeps on the wake word of the namespace, a segment every
// process with a named object keeps open: each signal also bumps it when a
// multi-object waiter sleeps there. Waiters count themselves in before reading
// the word and testing the objects, signallers change the state under the
// object's lock and read the count afterwards, so no wake-up is lost.
//
// A mutex is owned by holding a robust process-shared pthread mutex in its
// state for as long as the ownership lasts; the system marks it when the
// owning thread or process dies. A wait on one mutex blocks in that lock
// itself and learns of the owner's death at once. A wait on several objects
// that include a mutex cannot block in it, so it re-tests every millisecond
// while it sleeps: an abandoned mutex is seen within about a millisecond.
//
// Wait-all takes the locks of all its objects (in one order: named objects by
// name, then unnamed ones by address) and acquires them together or not at all.
#include "platform/win32/KernelInternal.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

using namespace Hvl::kernel::detail;

namespace {

// ---------------------------------------------------------------- time

struct deadline_t {
    bool infinite = true;
    timespec at{};
};

timespec now_monotonic()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec add_ms(timespec t, uint64_t ms)
{
    t.tv_sec += static_cast<time_t>(ms / 1000);
    t.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    return t;
}

bool before(const timespec& a, const timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

deadline_t make_deadline(DWORD ms)
{
    deadline_t d;
    if (ms != INFINITE) {
        d.infinite = false;
        d.at = add_ms(now_monotonic(), ms);
    }
    return d;
}

// ---------------------------------------------------------------- taking

enum class take_result { none, taken, abandoned };

bool waitable(object_kind kind)
{
    return kind == object_kind::event || kind == object_kind::mutex || kind == object_kind::semaphore ||
           kind == object_kind::thread;
}

void set_owner(shared_state* s)
{
    s->owner_pid = static_cast<int32_t>(GetCurrentProcessId());
    s->recursion = 1;
}

// The owner's lock is taken without blocking; the caller holds the state lock.
take_result try_take_mutex(shared_state* s)
{
    if (mutex_holder(s->owner) == current_tid()) {
        ++s->recursion;
        return take_result::taken;
    }
    int rc = pthread_mutex_trylock(&s->owner);
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&s->owner);
        set_owner(s);
        s->abandoned = 0;
        return take_result::abandoned;
    }
    if (rc != 0)
        return take_result::none;
    set_owner(s);
    if (s->abandoned) {
        s->abandoned = 0;
        return take_result::abandoned;
    }
    return take_result::taken;
}

// Caller holds the state lock.
take_result try_take(object_record& r)
{
    shared_state* s = r.state;
    switch (r.kind) {
    case object_kind::event:
    case object_kind::thread:
        if (!s->signalled)
            return take_result::none;
        if (r.kind == object_kind::event && !s->manual_reset)
            s->signalled = 0;
        return take_result::taken;
    case object_kind::semaphore:
        if (s->count <= 0)
            return take_result::none;
        --s->count;
        return take_result::taken;
    case object_kind::mutex:
        return try_take_mutex(s);
    default:
        return take_result::none;
    }
}

// Gives back what try_take took, when a wait-all cannot take everything.
void undo_take(object_record& r, take_result t)
{
    shared_state* s = r.state;
    switch (r.kind) {
    case object_kind::event:
        if (!s->manual_reset)
            s->signalled = 1;
        break;
    case object_kind::semaphore:
        ++s->count;
        break;
    case object_kind::mutex:
        if (s->recursion > 1) {
            --s->recursion;
        } else {
            s->abandoned = t == take_result::abandoned ? 1 : 0; // the next owner still learns of it
            s->recursion = 0;
            s->owner_pid = 0;
            pthread_mutex_unlock(&s->owner);
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- waits

constexpr DWORD kPending = 0xFFFFFFFEu;

DWORD wait_mutex(object_record& r, DWORD ms)
{
    shared_state* s = r.state;
    if (mutex_holder(s->owner) == current_tid()) {
        ++s->recursion;
        return WAIT_OBJECT_0;
    }
    // A free mutex is taken without reading the clock.
    int rc = pthread_mutex_trylock(&s->owner);
    if (rc == EBUSY && ms != 0) {
        if (ms == INFINITE) {
            rc = pthread_mutex_lock(&s->owner);
        } else {
            timespec at = add_ms(now_monotonic(), ms);
            rc = pthread_mutex_clocklock(&s->owner, CLOCK_MONOTONIC, &at);
        }
    }
    if (rc == EBUSY || rc == ETIMEDOUT)
        return WAIT_TIMEOUT;
    bool abandoned = false;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&s->owner);
        abandoned = true;
    } else if (rc != 0) {
        SetLastError(Win32ErrorFromErrno(rc));
        return WAIT_FAILED;
    }
    lock_state(s);
    set_owner(s);
    if (s->abandoned) {
        abandoned = true;
        s->abandoned = 0;
    }
    unlock_state(s);
    return abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
}

DWORD attempt_any(std::vector<std::shared_ptr<object_record>>& records)
{
    for (size_t i = 0; i < records.size(); ++i) {
        object_record& r = *records[i];
        lock_state(r.state);
        take_result t = try_take(r);
        unlock_state(r.state);
        if (t == take_result::taken)
            return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        if (t == take_result::abandoned)
            return WAIT_ABANDONED_0 + static_cast<DWORD>(i);
    }
    return kPending;
}

DWORD attempt_all(std::vector<std::shared_ptr<object_record>>& records, const std::vector<size_t>& lock_order)
{
    for (size_t i : lock_order)
        lock_state(records[i]->state);
    std::vector<take_result> taken(records.size(), take_result::none);
    bool all = true;
    for (size_t i = 0; i < records.size(); ++i) {
        taken[i] = try_take(*records[i]);
        if (taken[i] == take_result::none) {
            all = false;
            break;
        }
    }
    DWORD result = kPending;
    if (all) {
        result = WAIT_OBJECT_0;
        for (size_t i = 0; i < records.size(); ++i) {
            if (taken[i] == take_result::abandoned) {
                result = WAIT_ABANDONED_0 + static_cast<DWORD>(i);
                break;
            }
        }
    } else {
        for (size_t i = records.size(); i-- > 0;)
            if (taken[i] != take_result::none)
                undo_take(*records[i], taken[i]);
    }
    for (auto it = lock_order.rbegin(); it != lock_order.rend(); ++it)
        unlock_state(records[*it]->state);
    return result;
}

DWORD wait_objects(std::vector<std::shared_ptr<object_record>>& records, bool wait_all, DWORD ms)
{
    for (auto& r : records) {
        if (!waitable(r->kind)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    if (records.size() == 1 && records[0]->kind == object_kind::mutex)
        return wait_mutex(*records[0], ms);

    std::vector<size_t> lock_order;
    if (wait_all) {
        for (size_t i = 0; i < records.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (records[i] == records[j]) {
                    SetLastError(ERROR_INVALID_PARAMETER); // the same object twice
                    return WAIT_FAILED;
                }
        lock_order.resize(records.size());
        for (size_t i = 0; i < records.size(); ++i)
            lock_order[i] = i;
        std::sort(lock_order.begin(), lock_order.end(), [&](size_t a, size_t b) {
            const object_record& x = *records[a];
            const object_record& y = *records[b];
            if (x.key.empty() != y.key.empty())
                return !x.key.empty();
            if (!x.key.empty())
                return x.key < y.key;
            return std::less<const object_record*>()(&x, &y);
        });
    }

    // The word to sleep on, and whether sleeping must be cut short to re-test.
    std::atomic<uint32_t>* seq = nullptr;
    std::atomic<uint32_t>* sleepers = nullptr;
    bool poll = false;
    if (records.size() == 1) {
        seq = &records[0]->state->seq;
        sleepers = &records[0]->state->sleepers;
    } else {
        object_record* wake = nullptr;
        for (auto& r : records) {
            if (r->kind == object_kind::mutex)
                poll = true; // its owner's death is not signalled
            if (r->wake) {
                if (wake && wake != r->wake.get())
                    poll = true; // objects of two namespaces
                wake = r->wake.get();
            }
        }
        if (wake) {
            seq = &wake->state->seq;
            sleepers = &wake->state->sleepers;
        } else {
            seq = &private_wake_seq();
            sleepers = &private_wake_sleepers();
        }
    }
    constexpr uint64_t kPollMs = 1;

    const deadline_t deadline = make_deadline(ms);
    for (;;) {
        sleepers->fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seen = seq->load(std::memory_order_seq_cst);
        DWORD result = wait_all ? attempt_all(records, lock_order) : attempt_any(records);
        if (result != kPending) {
            sleepers->fetch_sub(1, std::memory_order_seq_cst);
            return result;
        }
        const timespec now = now_monotonic();
        if (!deadline.infinite && !before(now, deadline.at)) {
            sleepers->fetch_sub(1, std::memory_order_seq_cst);
            return WAIT_TIMEOUT;
        }
        timespec until{};
        const timespec* limit = nullptr;
        if (!deadline.infinite) {
            until = deadline.at;
            limit = &until;
        }
        if (poll) {
            timespec soon = add_ms(now, kPollMs);
            if (!limit || before(soon, until))
                until = soon;
            limit = &until;
        }
        futex_wait(seq, seen, limit);
        sleepers->fetch_sub(1, std::memory_order_seq_cst);
    }
}

// ---------------------------------------------------------------- helpers

std::shared_ptr<object_record> record_of_kind(HANDLE h, object_kind kind)
{
    auto record = record_of(h);
    if (record && record->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return record;
}

// Create or open; init runs only for a new object.
HANDLE create_or_open(object_kind kind, LPCSTR name, bool may_create, const state_init& init)
{
    const std::string key = Hvl::kernel::detail::segment_key(name);
    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<object_record> record;
    bool existed = false;
    if (key.empty()) {
        if (!may_create) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        record = make_private(kind, 0, error);
        if (record)
            init(record->state);
    } else {
        record = open_named(kind, key, may_create, 0, init, existed, error);
    }
    if (!record) {
        SetLastError(error);
        return nullptr;
    }
    HANDLE h = Hvl::kernel::adopt_handle(record);
    if (h)
        SetLastError(existed && may_create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

} // namespace

// -------------------------------------------------------------------- events

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    return create_or_open(object_kind::event, lpName, true, [&](shared_state* s) {
        s->manual_reset = bManualReset ? 1 : 0;
        s->signalled = bInitialState ? 1 : 0;
    });
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR lpName) { return create_or_open(object_kind::event, lpName, false, nullptr); }

BOOL SetEvent(HANDLE hEvent)
{
    auto r = record_of_kind(hEvent, object_kind::event);
    if (!r)
        return FALSE;
    lock_state(r->state);
    r->state->signalled = 1;
    unlock_state(r->state);
    notify(*r);
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto r = record_of_kind(hEvent, object_kind::event);
    if (!r)
        return FALSE;
    lock_state(r->state);
    r->state->signalled = 0;
    unlock_state(r->state);
    return TRUE;
}

// ------------------------------------------------------------------- mutexes

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    return create_or_open(object_kind::mutex, lpName, true, [&](shared_state* s) {
        if (bInitialOwner && pthread_mutex_trylock(&s->owner) == 0)
            set_owner(s);
    });
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR lpName) { return create_or_open(object_kind::mutex, lpName, false, nullptr); }

BOOL ReleaseMutex(HANDLE hMutex)
{
    auto r = record_of_kind(hMutex, object_kind::mutex);
    if (!r)
        return FALSE;
    shared_state* s = r->state;
    if (mutex_holder(s->owner) != current_tid()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--s->recursion > 0)
        return TRUE;
    lock_state(s);
    s->owner_pid = 0;
    pthread_mutex_unlock(&s->owner);
    unlock_state(s);
    notify(*r);
    return TRUE;
}

// ---------------------------------------------------------------- semaphores

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCSTR lpName)
{
    if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return create_or_open(object_kind::semaphore, lpName, true, [&](shared_state* s) {
        s->count = lInitialCount;
        s->maximum = lMaximumCount;
    });
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR lpName)
{
    return create_or_open(object_kind::semaphore, lpName, false, nullptr);
}

BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount)
{
    auto r = record_of_kind(hSemaphore, object_kind::semaphore);
    if (!r)
        return FALSE;
    if (lReleaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    shared_state* s = r->state;
    lock_state(s);
    if (s->count > s->maximum - lReleaseCount) {
        unlock_state(s);
        SetLastError(ERROR_TOO_MANY_POSTS);
        return FALSE;
    }
    if (lpPreviousCount)
        *lpPreviousCount = s->count;
    s->count += lReleaseCount;
    unlock_state(s);
    notify(*r);
    return TRUE;
}

// --------------------------------------------------------------------- waits

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    auto r = record_of(hHandle);
    if (!r)
        return WAIT_FAILED;
    if (!waitable(r->kind)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (r->kind == object_kind::mutex)
        return wait_mutex(*r, dwMilliseconds);
    // An object that can be taken at once, or a wait that may not sleep, needs no
    // deadline; one that must sleep counts itself in and tests again.
    lock_state(r->state);
    const take_result t = try_take(*r);
    unlock_state(r->state);
    if (t == take_result::taken)
        return WAIT_OBJECT_0;
    if (dwMilliseconds == 0)
        return WAIT_TIMEOUT;
    std::vector<std::shared_ptr<object_record>> records{std::move(r)};
    return wait_objects(records, false, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    std::vector<std::shared_ptr<object_record>> records;
    records.reserve(nCount);
    for (DWORD i = 0; i < nCount; ++i) {
        auto r = record_of(lpHandles[i]);
        if (!r)
            return WAIT_FAILED;
        records.push_back(std::move(r));
    }
    return wait_objects(records, bWaitAll != FALSE, dwMilliseconds);
}
