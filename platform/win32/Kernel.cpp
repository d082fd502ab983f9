// Handles, names and the life of named kernel objects.
//
// A named object is one POSIX shared-memory segment holding its state
// (KernelInternal.h). Creation is made atomic across processes by building the
// segment under a private temporary name and then hard-linking it to the
// object's name (link fails when the name exists), so no process ever opens a
// half-initialised object, and a creator that dies mid-way leaves nothing
// behind under the real name.
//
// Lifetime: the segment keeps a table of holders (pid and process start time,
// one entry per process-local record). The record that removes the last entry
// marks the state dead and unlinks the name under the state's lock; an opener
// that finds a dead state retries. An opener first drops the entries of
// processes that no longer exist; when none is left the object was abandoned
// by crashed processes and is renewed (unlinked and created again). Normal
// process exit releases the holder entries, as Windows closes every handle.
#include "platform/win32/KernelInternal.h"
#include "platform/win32/ProcessIdentity.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Hvl::kernel {

static_assert(sizeof(detail::shared_state) <= 4096, "the state fits the first page of a segment");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words are plain 32-bit words");

handle_object::~handle_object() = default;

namespace detail {
namespace {

// ---------------------------------------------------------------- handles

struct handle_entry {
    std::shared_ptr<handle_object> target;
};

struct handle_table {
    std::mutex mutex;
    std::unordered_map<const void*, handle_entry*> live;
};

handle_table& handles()
{
    static auto* table = new handle_table; // never destroyed: handles may be closed during exit
    return *table;
}

// ---------------------------------------------------------------- objects

struct object_table {
    std::mutex mutex;
    std::unordered_map<std::string, std::weak_ptr<object_record>> named;
    // Wake words per namespace prefix, kept for the life of the process. Their
    // own mutex: signalling an unnamed object reads them (after the table's
    // mutex when both are taken).
    std::mutex wakes_mutex;
    std::unordered_map<std::string, std::shared_ptr<object_record>> wakes;
};

object_table& objects()
{
    static auto* table = new object_table;
    return *table;
}

// --------------------------------------------------------------- processes

bool process_alive(const holder_entry& entry)
{
    if (entry.pid <= 0)
        return false;
    return Hvl::IsProcessRunning({static_cast<uint32_t>(entry.pid), entry.start_time});
}

void add_holder(shared_state* state)
{
    // The entry is complete before it counts, in case this process dies in between.
    holder_entry& entry = state->holders[state->holder_count];
    entry.pid = static_cast<int32_t>(getpid());
    entry.reserved = 0;
    entry.start_time = Hvl::CurrentProcessIdentity().start_time;
    ++state->holder_count;
}

void remove_holder_at(shared_state* state, uint32_t i)
{
    state->holders[i] = state->holders[state->holder_count - 1];
    --state->holder_count;
}

void prune_dead_holders(shared_state* state)
{
    for (uint32_t i = 0; i < state->holder_count;) {
        if (process_alive(state->holders[i]))
            ++i;
        else
            remove_holder_at(state, i);
    }
}

// ------------------------------------------------------------------ names

std::string escape(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')
            out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

uint64_t fnv1a(std::string_view text)
{
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// "/hvl.<uid>." or "/hvl.<uid>.<namespace>.": the part every name of the
// current namespace starts with.
std::string namespace_prefix()
{
    std::string prefix = "/hvl." + std::to_string(static_cast<unsigned long>(getuid())) + ".";
    const char* ns = std::getenv("HVL_KERNEL_NAMESPACE");
    if (ns && *ns)
        prefix += escape(ns) + ".";
    return prefix;
}

std::string shm_path(const std::string& key) { return "/dev/shm" + key; }

void* map_state(int fd, size_t bytes)
{
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : p;
}

DWORD error_from_errno(int e)
{
    switch (e) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
    case ENOSPC:
    case EFBIG:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return Win32ErrorFromErrno(e);
    }
}

std::shared_ptr<object_record> wake_record_for(const std::string& prefix, DWORD& error);

// Opens one segment under key; the caller holds the object table's mutex.
std::shared_ptr<object_record> open_segment(object_kind kind, const std::string& key, bool may_create,
                                            uint64_t mapping_bytes, const state_init& init, bool& existed,
                                            DWORD& error)
{
    const size_t head = header_bytes();
    if (kind == object_kind::mapping && mapping_bytes > static_cast<uint64_t>(PTRDIFF_MAX) - head) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    static std::atomic<uint32_t> serial{0};
    for (int attempt = 0; attempt < 10000; ++attempt) {
        int fd = shm_open(key.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd >= 0) {
            struct stat st {};
            if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < head) {
                // Not one of ours (published segments are complete): renew the name.
                close(fd);
                shm_unlink(key.c_str());
                continue;
            }
            auto* state = static_cast<shared_state*>(map_state(fd, head));
            if (!state) {
                error = error_from_errno(errno);
                close(fd);
                return nullptr;
            }
            if (state->magic.load(std::memory_order_acquire) != kStateMagic) {
                munmap(state, head);
                close(fd);
                shm_unlink(key.c_str());
                continue;
            }
            lock_state(state);
            if (state->dead) {
                unlock_state(state);
                munmap(state, head);
                close(fd);
                std::this_thread::yield();
                continue;
            }
            prune_dead_holders(state);
            if (state->holder_count == 0) {
                // Left behind by processes that died holding it: start afresh.
                state->dead = 1;
                shm_unlink(key.c_str());
                unlock_state(state);
                munmap(state, head);
                close(fd);
                continue;
            }
            if (state->kind != static_cast<uint32_t>(kind) || state->holder_count >= kMaxHolders) {
                error = state->kind != static_cast<uint32_t>(kind) ? ERROR_INVALID_HANDLE : ERROR_TOO_MANY_OPEN_FILES;
                unlock_state(state);
                munmap(state, head);
                close(fd);
                return nullptr;
            }
            add_holder(state);
            unlock_state(state);
            auto record = std::make_shared<object_record>();
            record->kind = kind;
            record->key = key;
            record->state = state;
            record->header_bytes = head;
            record->registered = true;
            if (kind == object_kind::mapping)
                record->fd = fd;
            else
                close(fd);
            existed = true;
            return record;
        }
        if (errno != ENOENT) {
            error = error_from_errno(errno);
            return nullptr;
        }
        if (!may_create) {
            error = ERROR_FILE_NOT_FOUND;
            return nullptr;
        }

        // Build the object under a temporary name, then publish it.
        std::string temp = namespace_prefix() + "~new." + std::to_string(getpid()) + "." +
                           std::to_string(current_tid()) + "." + std::to_string(serial.fetch_add(1));
        fd = shm_open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = error_from_errno(errno);
            return nullptr;
        }
        fchmod(fd, 0600); // whatever the umask: only the user may open it
        uint64_t total = head + (kind == object_kind::mapping ? mapping_bytes : 0);
        auto* state = ftruncate(fd, static_cast<off_t>(total)) == 0 ? static_cast<shared_state*>(map_state(fd, head))
                                                                     : nullptr;
        if (!state) {
            error = error_from_errno(errno);
            close(fd);
            shm_unlink(temp.c_str());
            return nullptr;
        }
        init_state(state, kind);
        state->size = kind == object_kind::mapping ? mapping_bytes : 0;
        if (init)
            init(state);
        add_holder(state);
        state->magic.store(kStateMagic, std::memory_order_release);
        int linked = link(shm_path(temp).c_str(), shm_path(key).c_str());
        int link_errno = errno;
        shm_unlink(temp.c_str());
        if (linked != 0) {
            // An initial owner gives the lock back before its memory goes.
            if (kind == object_kind::mutex && mutex_holder(state->owner) == current_tid())
                pthread_mutex_unlock(&state->owner);
            munmap(state, head);
            close(fd);
            if (link_errno == EEXIST)
                continue; // another process created it first: open that one
            error = error_from_errno(link_errno);
            return nullptr;
        }
        auto record = std::make_shared<object_record>();
        record->kind = kind;
        record->key = key;
        record->state = state;
        record->header_bytes = head;
        record->registered = true;
        if (kind == object_kind::mapping)
            record->fd = fd;
        else
            close(fd);
        existed = false;
        return record;
    }
    error = ERROR_GEN_FAILURE;
    return nullptr;
}

// The wake word of a namespace: kept open for the life of the process, since
// any named object of the namespace may need it.
std::shared_ptr<object_record> wake_record_for(const std::string& prefix, DWORD& error)
{
    auto& table = objects();
    {
        std::lock_guard lock(table.wakes_mutex);
        auto it = table.wakes.find(prefix);
        if (it != table.wakes.end())
            return it->second;
    }
    bool existed = false;
    auto record = open_segment(object_kind::wake, prefix + "~wake", true, 0, nullptr, existed, error);
    if (record) {
        std::lock_guard lock(table.wakes_mutex);
        table.wakes.emplace(prefix, record);
    }
    return record;
}

void release_all_at_exit()
{
    auto& table = objects();
    std::lock_guard lock(table.mutex);
    for (auto& [key, weak] : table.named)
        if (auto record = weak.lock())
            record->release_holder();
    std::lock_guard wakes_lock(table.wakes_mutex);
    for (auto& [prefix, record] : table.wakes)
        record->release_holder();
}

void register_exit_cleanup()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(release_all_at_exit); });
}

// The private wake word: multi-object waits on unnamed objects only.
std::atomic<uint32_t> g_private_seq{0};
std::atomic<uint32_t> g_private_sleepers{0};

long futex(std::atomic<uint32_t>* word, int op, uint32_t value, const timespec* timeout)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, timeout, nullptr,
                   FUTEX_BITSET_MATCH_ANY);
}

void wake_word(std::atomic<uint32_t>& seq, std::atomic<uint32_t>& sleepers)
{
    seq.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers.load(std::memory_order_seq_cst) != 0)
        futex(&seq, FUTEX_WAKE, INT32_MAX, nullptr);
}

} // namespace

// ------------------------------------------------------------------ records

object_record::~object_record()
{
    release_holder();
    if (state) {
        // A robust mutex this process still owns stays linked in its owner's
        // list of held locks: its memory must stay mapped.
        bool owned_here = kind == object_kind::mutex && state->owner_pid == static_cast<int32_t>(getpid());
        if (!owned_here)
            munmap(state, header_bytes);
    }
    if (fd >= 0)
        close(fd);
}

void object_record::release_holder()
{
    if (!registered || !state)
        return;
    registered = false;
    lock_state(state);
    const auto pid = static_cast<int32_t>(getpid());
    for (uint32_t i = 0; i < state->holder_count; ++i) {
        if (state->holders[i].pid == pid) {
            remove_holder_at(state, i);
            break;
        }
    }
    // Processes that died holding it count no more: the last live holder removes it.
    prune_dead_holders(state);
    if (state->holder_count == 0) {
        state->dead = 1;
        shm_unlink(key.c_str());
    }
    unlock_state(state);
}

size_t header_bytes()
{
    static const size_t bytes = [] {
        size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        return (sizeof(shared_state) + page - 1) / page * page;
    }();
    return bytes;
}

void lock_state(shared_state* state)
{
    int r = pthread_mutex_lock(&state->lock);
    if (r == EOWNERDEAD)
        pthread_mutex_consistent(&state->lock); // a holder died inside a short update; the fields stay usable
}

void unlock_state(shared_state* state) { pthread_mutex_unlock(&state->lock); }

void init_state(shared_state* state, object_kind kind)
{
    std::memset(static_cast<void*>(state), 0, sizeof(shared_state));
    state->kind = static_cast<uint32_t>(kind);
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&state->lock, &attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK);
    pthread_mutex_init(&state->owner, &attr);
    pthread_mutexattr_destroy(&attr);
}

std::shared_ptr<object_record> open_named(object_kind kind, const std::string& key, bool may_create,
                                          uint64_t mapping_bytes, const state_init& init, bool& existed,
                                          DWORD& error)
{
    register_exit_cleanup();
    auto& table = objects();
    std::lock_guard lock(table.mutex);
    auto it = table.named.find(key);
    if (it != table.named.end()) {
        if (auto record = it->second.lock()) {
            if (record->kind != kind) {
                error = ERROR_INVALID_HANDLE;
                return nullptr;
            }
            existed = true;
            return record;
        }
    }
    auto wake = wake_record_for(namespace_prefix(), error);
    if (!wake)
        return nullptr;
    auto record = open_segment(kind, key, may_create, mapping_bytes, init, existed, error);
    if (!record)
        return nullptr;
    record->wake = std::move(wake);
    table.named[key] = record;
    return record;
}

std::shared_ptr<object_record> make_private(object_kind kind, uint64_t mapping_bytes, DWORD& error)
{
    const size_t head = header_bytes();
    auto record = std::make_shared<object_record>();
    record->kind = kind;
    record->header_bytes = head;
    if (kind == object_kind::mapping) {
        if (mapping_bytes > static_cast<uint64_t>(PTRDIFF_MAX) - head) {
            error = ERROR_NOT_ENOUGH_MEMORY;
            return nullptr;
        }
        int fd = memfd_create("hvl-mapping", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(head + mapping_bytes)) != 0) {
            error = error_from_errno(errno);
            if (fd >= 0)
                close(fd);
            return nullptr;
        }
        record->fd = fd;
        record->state = static_cast<shared_state*>(map_state(fd, head));
    } else {
        void* p = mmap(nullptr, head, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        record->state = p == MAP_FAILED ? nullptr : static_cast<shared_state*>(p);
    }
    if (!record->state) {
        error = error_from_errno(errno);
        return nullptr;
    }
    init_state(record->state, kind);
    record->state->size = kind == object_kind::mapping ? mapping_bytes : 0;
    record->state->magic.store(kStateMagic, std::memory_order_release);
    return record;
}

std::string segment_key(LPCSTR name)
{
    if (!name || !*name)
        return {};
    std::string_view text(name);
    for (std::string_view prefix : {std::string_view("Global\\"), std::string_view("Local\\")}) {
        if (text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0) {
            text.remove_prefix(prefix.size());
            break;
        }
    }
    std::string escaped = escape(text);
    constexpr size_t kMaxEscaped = 200; // file names stop at 255 bytes
    if (escaped.size() > kMaxEscaped) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(fnv1a(text)));
        escaped = escaped.substr(0, kMaxEscaped) + hash;
    }
    return namespace_prefix() + escaped;
}

std::shared_ptr<object_record> record_of(HANDLE handle)
{
    auto target = handle_target(handle);
    auto record = std::dynamic_pointer_cast<object_record>(target);
    if (!record)
        SetLastError(ERROR_INVALID_HANDLE);
    return record;
}

void notify(object_record& record)
{
    shared_state* state = record.state;
    state->seq.fetch_add(1, std::memory_order_seq_cst);
    if (state->sleepers.load(std::memory_order_seq_cst) != 0)
        futex(&state->seq, FUTEX_WAKE, INT32_MAX, nullptr);
    if (record.wake) {
        wake_word(record.wake->state->seq, record.wake->state->sleepers);
    } else {
        // An unnamed object may sit in a wait beside named ones of any namespace.
        wake_word(g_private_seq, g_private_sleepers);
        auto& table = objects();
        std::lock_guard lock(table.wakes_mutex);
        for (auto& [prefix, wake] : table.wakes)
            wake_word(wake->state->seq, wake->state->sleepers);
    }
}

pid_t current_tid()
{
    thread_local const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return tid;
}

pid_t mutex_holder(const pthread_mutex_t& mutex)
{
    // glibc keeps the holder's kernel thread id in the lock word; the system
    // clears it (setting FUTEX_OWNER_DIED) when the holder dies.
    int word = __atomic_load_n(&mutex.__data.__lock, __ATOMIC_RELAXED);
    return static_cast<pid_t>(static_cast<unsigned>(word) & FUTEX_TID_MASK);
}

std::atomic<uint32_t>& private_wake_seq() { return g_private_seq; }

void futex_wait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* deadline)
{
    // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC time.
    futex(word, FUTEX_WAIT_BITSET, expected, deadline);
}
std::atomic<uint32_t>& private_wake_sleepers() { return g_private_sleepers; }

} // namespace detail

HANDLE adopt_handle(std::shared_ptr<handle_object> object)
{
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* entry = new detail::handle_entry{std::move(object)};
    auto& table = detail::handles();
    std::lock_guard lock(table.mutex);
    table.live.emplace(entry, entry);
    return entry;
}

std::shared_ptr<handle_object> handle_target(HANDLE handle)
{
    auto& table = detail::handles();
    std::lock_guard lock(table.mutex);
    auto it = table.live.find(handle);
    if (it == table.live.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second->target;
}

} // namespace Hvl::kernel

BOOL CloseHandle(HANDLE hObject)
{
    using namespace Hvl::kernel::detail;
    handle_entry* entry = nullptr;
    {
        auto& table = handles();
        std::lock_guard lock(table.mutex);
        auto it = table.live.find(hObject);
        if (it != table.live.end()) {
            entry = it->second;
            table.live.erase(it);
        }
    }
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    delete entry; // may close the object: outside the table's lock
    return TRUE;
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(Hvl::kernel::detail::current_tid()); }
