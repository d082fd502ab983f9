// Internal to the kernel-object layer (Kernel.cpp, Sync.cpp, Mapping.cpp,
// Thread.cpp): the shared record of one object and its process-local owner.
#pragma once

#include "platform/win32/Kernel.h"

#include <pthread.h>
#include <sys/types.h>
#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Hvl::kernel::detail {

enum class object_kind : uint32_t { event = 1, mutex = 2, semaphore = 3, mapping = 4, thread = 5, wake = 6 };

// "HVK" and the layout version: a segment of another layout is not ours.
inline constexpr uint32_t kStateMagic = 0x48564B02u;
// Processes that may hold one object at once: as many as the classic pid
// range, far beyond what one user runs. Only the entries in use are ever
// touched, so the pages behind the rest of the table cost nothing.
inline constexpr uint32_t kMaxHolders = 32768;
// Room for the segment name of a keeper (see shared_state::keeper_key).
inline constexpr size_t kMaxKeyBytes = 320;

// One process that holds the object open (one entry per process-local record).
struct holder_entry {
    int32_t pid;
    uint32_t reserved;
    uint64_t start_time; // process start in clock ticks since boot, to tell a reused pid
};

// The state of one object, at the start of its segment (or in private memory
// for an unnamed object). Every field below `lock` is read and written only
// under it, except the atomics.
struct shared_state {
    std::atomic<uint32_t> magic;
    uint32_t kind;
    uint32_t dead; // set, under the lock, just before the name is unlinked
    uint32_t reserved0;
    pthread_mutex_t lock; // robust, process-shared, held only briefly

    // Futex word bumped on every change that may end a wait, and the number of
    // threads sleeping on it (signallers skip the wake call when there are none).
    std::atomic<uint32_t> seq;
    std::atomic<uint32_t> sleepers;

    // Events and thread handles.
    uint32_t manual_reset;
    uint32_t signalled;

    // Semaphores.
    int32_t count;
    int32_t maximum;

    // Mutexes: `owner` is held by the owning thread for as long as it owns the
    // mutex, so that the system marks it when that thread dies.
    pthread_mutex_t owner; // robust, process-shared, error-checking
    int32_t owner_pid;     // process of the owner, 0 when free
    uint32_t recursion;    // only the owner touches it
    uint32_t abandoned;    // a waiter that had to give an abandoned mutex back left this mark

    // Mappings: the bytes behind the header.
    uint32_t reserved1;
    uint64_t size;

    // A mapping kept by another named mapping lives on while that one exists,
    // also when no process holds it any more (KeepMappingAlive). The keeper is
    // known by its segment name and the inode of that segment, so that a
    // renewed keeper of the same name keeps nothing.
    uint64_t keeper_ino; // 0: not kept
    char keeper_key[kMaxKeyBytes];

    uint32_t holder_count;
    uint32_t reserved2;
    holder_entry holders[kMaxHolders]; // last: only the entries in use are touched
};

// Points in the life of a named object where a test may stop the process, to
// show that the others recover from an end at exactly that point.
enum class fault_point {
    marked_dead,       // the state is marked dead, its name not yet unlinked
    temporary_created, // a new object's temporary segment exists, not yet published
};
// Null except in tests; called, when set, at each fault point with the
// segment name of the object.
extern void (*fault_hook)(fault_point point, const std::string& key);

// The process-local record of one object: every handle and every view of it in
// this process shares one record.
class object_record : public handle_object {
public:
    object_record() = default;
    object_record(const object_record&) = delete;
    object_record& operator=(const object_record&) = delete;
    ~object_record() override;

    object_kind kind{};
    std::string key;              // segment name; empty for an unnamed object
    shared_state* state = nullptr;
    size_t header_bytes = 0;      // mapped length of the state
    int fd = -1;                  // segment (or memory file) of a mapping
    bool registered = false;      // holds an entry in the segment's holder table
    std::shared_ptr<object_record> wake; // the namespace's wake word (named objects)

    // Drops this record's holder entry; the last holder unlinks the name.
    void release_holder();
};

// Bytes before a mapping's data: the state rounded up to whole pages.
size_t header_bytes();
// The bytes of a state that init_state clears: everything before the holder
// table (a new segment is zero already, and the table is touched entry by entry).
inline constexpr size_t kStateFixedBytes = offsetof(shared_state, holders);

// Locks a state's robust lock, repairing it when its holder died.
void lock_state(shared_state* state);
void unlock_state(shared_state* state);
void init_state(shared_state* state, object_kind kind);

// Opens the named object, creating it when may_create is set and it does not
// exist. mapping_bytes is the data size of a new mapping; init sets the
// kind's initial state of a new object before any other process can see it
// (it runs on the creating thread). On success existed tells whether it was
// opened; on failure the result is null and error is set.
using state_init = std::function<void(shared_state*)>;
std::shared_ptr<object_record> open_named(object_kind kind, const std::string& key, bool may_create,
                                          uint64_t mapping_bytes, const state_init& init, bool& existed,
                                          DWORD& error);
// A process-private object (an unnamed one). mapping_bytes as above.
std::shared_ptr<object_record> make_private(object_kind kind, uint64_t mapping_bytes, DWORD& error);

// The segment name of a Windows object name in the current namespace; empty
// for an unnamed object (null or empty name).
std::string segment_key(LPCSTR name);

// The record behind a handle, when it is one of this layer's kernel objects;
// sets ERROR_INVALID_HANDLE and returns null otherwise.
std::shared_ptr<object_record> record_of(HANDLE handle);

// Wakes the waiters of one object after a change that may end their wait.
void notify(object_record& record);

// The wake word of waits on several unnamed objects.
std::atomic<uint32_t>& private_wake_seq();
std::atomic<uint32_t>& private_wake_sleepers();

// Sleeps while *word == expected, at most until the CLOCK_MONOTONIC deadline
// (null: no limit).
void futex_wait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline);

pid_t current_tid();
// Kernel thread id that holds a robust mutex, 0 when none (or its holder died).
pid_t mutex_holder(const pthread_mutex_t& mutex);

} // namespace Hvl::kernel::detail
