// The cross-process reader-writer lock of a shared-memory buffer, and scope
// guards over it.
#pragma once

#include "corelink/shared_memory_segment.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl {

// Who holds a lock, in the segment "<name>_HOLD" beside the lock's objects.
// A holder that dies keeps the semaphore unit (and its place in the reader
// count); the other processes find it here and give its hold back. Little-
// endian, 1024 bytes, created zero.
struct sLockHolder {
    uint32_t pid;        // 0: free slot
    uint32_t count;      // shared holds of this process
    uint64_t start_time; // process start, to tell a reused id
};
static_assert(sizeof(sLockHolder) == 16);

inline constexpr int kLockHolderSlots = 63;

struct sLockHolders {
    uint32_t writer_pid; // process holding the lock exclusively, 0 when none
    uint32_t untracked_readers; // shared holds that found no free slot
    uint64_t writer_start_time;
    sLockHolder readers[kLockHolderSlots];
};
static_assert(sizeof(sLockHolders) == 1024);

// Drops the reader slots of processes that no longer run and returns the
// number of shared holds that remain (the live slots plus the untracked
// holds), saturated at 0xFFFFFFFF.
uint32_t RecountLiveReaders(sLockHolders& holders);

// Reader-writer lock across processes, built from named objects that every
// process opens under the same names:
//   <name>_MUX1  mutex guarding the reader count,
//   <name>_SEM1  semaphore of one unit: the writer, or the group of readers,
//                that holds it owns the buffer,
//   <name>_MUX2  mutex, the writers' turnstile,
//   <name>_MEM1  4-byte reader count (u32),
//   <name>_HOLD  the holders (sLockHolders).
// One object is used by one thread at a time; an exclusive hold is released
// by the thread that took it. No operation throws.
class InterProcessRWLock {
public:
    // Creates or opens the named objects. Throws std::runtime_error when a
    // lock object or segment cannot be created.
    explicit InterProcessRWLock(const std::string& base_name);
    // Closes the objects; it does not unlock.
    ~InterProcessRWLock();
    InterProcessRWLock(const InterProcessRWLock&) = delete;
    InterProcessRWLock& operator=(const InterProcessRWLock&) = delete;

    bool ExclusiveLock(DWORD timeout);
    bool SharedLock(DWORD timeout);
    void ExclusiveUnlock();
    void SharedUnlock();

    bool IsLocked() const { return m_state != 0; }
    bool IsExclusive() const { return m_state == 1; }
    bool IsShared() const { return m_state == 2; }

    const std::string& GetName() const { return m_name; }

private:
    uint32_t& ReaderCount() const;
    sLockHolders& Holders() const;
    bool WaitSemaphoreAsWriter(DWORD timeout);
    // Under both mutexes: forget dead holders and free the semaphore when no
    // live holder can have it.
    void RepairHoldingBoth();
    void AddReader();
    void RemoveReader();

    std::string m_name;
    int m_state = 0; // 0 not held, 1 exclusive, 2 shared
    HANDLE m_mux1 = nullptr;
    HANDLE m_sem1 = nullptr;
    HANDLE m_mux2 = nullptr;
    std::unique_ptr<SharedMemorySegment> m_count;
    std::unique_ptr<SharedMemorySegment> m_holders;
};

// Takes the shared lock for its scope; Locked() tells whether it was obtained.
class SharedLockGuard {
public:
    SharedLockGuard(InterProcessRWLock* lock, DWORD timeout);
    virtual ~SharedLockGuard();
    SharedLockGuard(const SharedLockGuard&) = delete;
    SharedLockGuard& operator=(const SharedLockGuard&) = delete;
    bool Locked() const { return m_locked; }

private:
    InterProcessRWLock* m_lock;
    bool m_locked;
};

// Takes the exclusive lock for its scope; Locked() tells whether it was obtained.
class ExclusiveLockGuard {
public:
    ExclusiveLockGuard(InterProcessRWLock* lock, DWORD timeout);
    virtual ~ExclusiveLockGuard();
    ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
    ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;
    bool Locked() const { return m_locked; }

private:
    InterProcessRWLock* m_lock;
    bool m_locked;
};

} // namespace Hvl
