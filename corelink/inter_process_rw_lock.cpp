// The lock follows the classic turnstile design: a writer keeps the "_MUX2"
// turnstile while it waits for and holds the one-unit semaphore, readers pass
// the turnstile and share the unit through a reader count under "_MUX1".
//
// Recovery from holders that die: the mutexes report an owner that died
// (WAIT_ABANDONED), but the semaphore and the reader count have no owner. So
// every holder also records its process in "<name>_HOLD", and waits on the
// semaphore run in short slices; between slices the waiter checks the
// records. Whoever holds both mutexes knows that no live process can be
// taking the unit at that moment (a writer needs "_MUX2", a first reader
// "_MUX1"), so when no live reader and no live writer is recorded, the unit
// must be free, and a unit still taken is given back.
#include "corelink/inter_process_rw_lock.h"

#include "platform/win32/ProcessIdentity.h"
#include "platform/win32/Error.h"
#include "platform/win32/Kernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace Hvl {

namespace {

// How long a waiter trusts the semaphore before it checks the holders.
constexpr DWORD kCheckSliceMs = 50;

enum class Got { no, yes, abandoned };

Got WaitMutex(HANDLE mutex, DWORD timeout)
{
    const DWORD r = WaitForSingleObject(mutex, timeout);
    if (r == WAIT_OBJECT_0)
        return Got::yes;
    if (r == WAIT_ABANDONED)
        return Got::abandoned;
    return Got::no;
}

class Deadline {
public:
    explicit Deadline(DWORD timeout)
        : m_infinite(timeout == INFINITE),
          m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_infinite ? 0 : timeout))
    {
    }
    DWORD Remaining() const
    {
        if (m_infinite)
            return INFINITE;
        const auto left = m_end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return 0;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        return static_cast<DWORD>(std::min<long long>(ms, 0xFFFFFFFEll));
    }
    DWORD Slice() const { return std::min(Remaining(), kCheckSliceMs); }
    bool Expired() const { return !m_infinite && std::chrono::steady_clock::now() >= m_end; }

private:
    bool m_infinite;
    std::chrono::steady_clock::time_point m_end;
};

HANDLE CreateNamedMutex(const std::string& name)
{
    HANDLE h = CreateMutexA(nullptr, FALSE, name.c_str());
    if (!h)
        throw std::runtime_error("Could not create mutex: " + name);
    return h;
}

} // namespace

uint32_t RecountLiveReaders(sLockHolders& holders)
{
    uint64_t total = holders.untracked_readers;
    for (sLockHolder& slot : holders.readers) {
        if (slot.pid == 0)
            continue;
        if (slot.count == 0 || !IsProcessRunning({slot.pid, slot.start_time})) {
            slot = sLockHolder{};
            continue;
        }
        total += slot.count;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(total, 0xFFFFFFFFu));
}

InterProcessRWLock::InterProcessRWLock(const std::string& base_name) : m_name(base_name)
{
    try {
        m_mux1 = CreateNamedMutex(m_name + "_MUX1");
        const std::string sem_name = m_name + "_SEM1";
        m_sem1 = CreateSemaphoreA(nullptr, 1, 1, sem_name.c_str());
        if (!m_sem1)
            throw std::runtime_error("Could not create semaphore: " + sem_name);
        m_mux2 = CreateNamedMutex(m_name + "_MUX2");
        const uint32_t zero = 0;
        m_count = std::make_unique<SharedMemorySegment>(m_name + "_MEM1", 0, 4, &zero);
        m_holders = std::make_unique<SharedMemorySegment>(m_name + "_HOLD", 0, sizeof(sLockHolders));
    } catch (...) {
        for (HANDLE h : {m_mux1, m_sem1, m_mux2})
            if (h)
                CloseHandle(h);
        throw;
    }
}

InterProcessRWLock::~InterProcessRWLock()
{
    CloseHandle(m_mux1);
    CloseHandle(m_sem1);
    CloseHandle(m_mux2);
}

uint32_t& InterProcessRWLock::ReaderCount() const
{
    return *static_cast<uint32_t*>(m_count->GetView());
}

sLockHolders& InterProcessRWLock::Holders() const
{
    return *static_cast<sLockHolders*>(m_holders->GetView());
}

void InterProcessRWLock::RepairHoldingBoth()
{
    sLockHolders& holders = Holders();
    std::atomic_ref<uint32_t> count(ReaderCount());
    count.store(RecountLiveReaders(holders));
    bool writer_running = false;
    if (holders.writer_pid != 0) {
        // Only a writer of this very process can still be recorded while this
        // thread holds the turnstile (the turnstile mutex is recursive).
        writer_running = IsProcessRunning({holders.writer_pid, holders.writer_start_time});
        if (!writer_running) {
            holders.writer_pid = 0;
            holders.writer_start_time = 0;
        }
    }
    if (count.load() == 0 && !writer_running)
        ReleaseSemaphore(m_sem1, 1, nullptr); // fails harmlessly when the unit is free
}

void InterProcessRWLock::AddReader()
{
    sLockHolders& holders = Holders();
    const ProcessIdentity self = CurrentProcessIdentity();
    sLockHolder* free_slot = nullptr;
    for (sLockHolder& slot : holders.readers) {
        if (slot.pid == self.pid && slot.start_time == self.start_time) {
            ++slot.count;
            return;
        }
        if (slot.pid == 0 && !free_slot)
            free_slot = &slot;
    }
    if (free_slot) {
        *free_slot = sLockHolder{self.pid, 1, self.start_time};
        return;
    }
    ++holders.untracked_readers;
}

void InterProcessRWLock::RemoveReader()
{
    sLockHolders& holders = Holders();
    const ProcessIdentity self = CurrentProcessIdentity();
    for (sLockHolder& slot : holders.readers) {
        if (slot.pid == self.pid && slot.start_time == self.start_time) {
            if (--slot.count == 0)
                slot = sLockHolder{};
            return;
        }
    }
    if (holders.untracked_readers > 0)
        --holders.untracked_readers;
}

bool InterProcessRWLock::WaitSemaphoreAsWriter(DWORD timeout)
{
    Deadline deadline(timeout);
    bool checked = false;
    for (;;) {
        const DWORD r = WaitForSingleObject(m_sem1, deadline.Slice());
        if (r == WAIT_OBJECT_0)
            return true;
        if (r != WAIT_TIMEOUT)
            return false;
        // Still taken: by readers inside, or by a holder that died with it.
        if (WaitMutex(m_mux1, deadline.Slice()) != Got::no) {
            RepairHoldingBoth();
            ReleaseMutex(m_mux1);
            checked = true;
        }
        if (deadline.Expired())
            return checked && WaitForSingleObject(m_sem1, 0) == WAIT_OBJECT_0;
    }
}

bool InterProcessRWLock::ExclusiveLock(DWORD timeout)
{
    const Got turnstile = WaitMutex(m_mux2, timeout);
    if (turnstile == Got::no)
        return false;
    if (turnstile == Got::abandoned) {
        // Its last holder died, perhaps holding the semaphore as well.
        if (WaitMutex(m_mux1, std::min(timeout, kCheckSliceMs)) != Got::no) {
            RepairHoldingBoth();
            ReleaseMutex(m_mux1);
        }
    }
    if (!WaitSemaphoreAsWriter(timeout)) {
        ReleaseMutex(m_mux2);
        return false;
    }
    sLockHolders& holders = Holders();
    const ProcessIdentity self = CurrentProcessIdentity();
    holders.writer_start_time = self.start_time;
    holders.writer_pid = self.pid;
    m_state = 1;
    return true;
}

void InterProcessRWLock::ExclusiveUnlock()
{
    if (m_state != 1)
        return;
    sLockHolders& holders = Holders();
    holders.writer_pid = 0;
    holders.writer_start_time = 0;
    ReleaseSemaphore(m_sem1, 1, nullptr);
    ReleaseMutex(m_mux2);
    m_state = 0;
}

bool InterProcessRWLock::SharedLock(DWORD timeout)
{
    // A reader only passes through the turnstile: a writer waiting in it keeps
    // later readers out.
    const Got turnstile = WaitMutex(m_mux2, timeout);
    if (turnstile == Got::no)
        return false;
    if (turnstile == Got::abandoned) {
        if (WaitMutex(m_mux1, std::min(timeout, kCheckSliceMs)) != Got::no) {
            RepairHoldingBoth();
            ReleaseMutex(m_mux1);
        }
    }
    ReleaseMutex(m_mux2);

    Deadline deadline(timeout);
    for (;;) {
        const Got guard = WaitMutex(m_mux1, deadline.Remaining());
        if (guard == Got::no)
            return false;
        std::atomic_ref<uint32_t> count(ReaderCount());
        if (guard == Got::abandoned)
            count.store(RecountLiveReaders(Holders())); // a reader died while changing it

        bool stepped_aside = false;
        while (count.load() == 0) {
            const DWORD r = WaitForSingleObject(m_sem1, deadline.Slice());
            if (r == WAIT_OBJECT_0)
                break;
            if (r != WAIT_TIMEOUT) {
                ReleaseMutex(m_mux1);
                return false;
            }
            if (WaitMutex(m_mux2, 0) != Got::no) {
                // With both mutexes no live process can be taking the unit.
                RepairHoldingBoth();
                ReleaseMutex(m_mux2);
                if (deadline.Expired()) {
                    if (WaitForSingleObject(m_sem1, 0) == WAIT_OBJECT_0)
                        break;
                    ReleaseMutex(m_mux1);
                    return false;
                }
                continue;
            }
            // A writer is in the turnstile: step aside, so that it can check the
            // holders itself or finish.
            ReleaseMutex(m_mux1);
            if (deadline.Expired())
                return false;
            stepped_aside = true;
            break;
        }
        if (stepped_aside) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        AddReader();
        count.fetch_add(1);
        m_state = 2;
        ReleaseMutex(m_mux1);
        return true;
    }
}

void InterProcessRWLock::SharedUnlock()
{
    if (m_state != 2)
        return;
    m_state = 0;
    const Got guard = WaitMutex(m_mux1, INFINITE);
    if (guard == Got::no)
        return; // our record stays; the others give the hold back once we end
    std::atomic_ref<uint32_t> count(ReaderCount());
    if (guard == Got::abandoned)
        count.store(RecountLiveReaders(Holders()));
    RemoveReader();
    if (count.load() > 0)
        count.fetch_sub(1);
    if (count.load() == 0)
        ReleaseSemaphore(m_sem1, 1, nullptr); // the last reader out frees the buffer
    ReleaseMutex(m_mux1);
}

SharedLockGuard::SharedLockGuard(InterProcessRWLock* lock, DWORD timeout)
    : m_lock(lock), m_locked(lock && lock->SharedLock(timeout))
{
}

SharedLockGuard::~SharedLockGuard()
{
    if (m_locked)
        m_lock->SharedUnlock();
}

ExclusiveLockGuard::ExclusiveLockGuard(InterProcessRWLock* lock, DWORD timeout)
    : m_lock(lock), m_locked(lock && lock->ExclusiveLock(timeout))
{
}

ExclusiveLockGuard::~ExclusiveLockGuard()
{
    if (m_locked)
        m_lock->ExclusiveUnlock();
}

} // namespace Hvl
