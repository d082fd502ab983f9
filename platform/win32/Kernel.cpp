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
// marks the state dead and unlinks the name under the state's lock. A process
// may end between those two steps: an opener that finds a dead state unlinks
// the name for it (when the name still names that segment) and retries. An
// opener first drops the entries of processes that no longer exist; when none
// is left the object was abandoned by crashed processes and is renewed
// (unlinked and created again). A mapping may also be kept by another mapping
// (KeepMappingAlive), and then lives on while that one does. Normal process
// exit releases the holder entries, as Windows closes every handle.
//
// Leftovers: a process that joins a namespace (opens its wake word) or leaves
// it (at exit), and one that has just renewed an abandoned object, sweeps the
// namespace under the wake word's lock: creation temporaries of processes that no longer run and
// objects that nothing keeps any more are removed.
#include "platform/win32/KernelInternal.h"
#include "platform/win32/ProcessIdentity.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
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

static_assert(detail::kStateFixedBytes <= 4096, "the state before the holder table fits the first page");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words are plain 32-bit words");

handle_object::~handle_object() = default;

namespace detail {

void (*fault_hook)(fault_point point, const std::string& key) = nullptr;

namespace {

void reach(fault_point point, const std::string& key)
{
    if (fault_hook)
        fault_hook(point, key);
}

// ---------------------------------------------------------------- handles

struct handle_entry {
    std::shared_ptr<handle_object> target;
    // The target as a kernel object, or null: found once when the handle is
    // made, so that a wait or release does not cast its target again.
    object_record* record = nullptr;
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

// The entry of a live handle, or null; the table's mutex is held.
handle_entry* live_entry(handle_table& table, HANDLE handle)
{
    auto it = table.live.find(handle);
    return it == table.live.end() ? nullptr : it->second;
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

void remove_holder_at(shared_state* state, uint32_t i)
{
    state->holders[i] = state->holders[state->holder_count - 1];
    --state->holder_count;
}

void prune_dead_holders(shared_state* state)
{
    // A full table is checked whole; neighbours of one process are looked at once.
    holder_entry last{};
    bool last_alive = false;
    for (uint32_t i = 0; i < state->holder_count;) {
        const holder_entry& entry = state->holders[i];
        if (i == 0 || entry.pid != last.pid || entry.start_time != last.start_time) {
            last = entry;
            last_alive = process_alive(entry);
        }
        if (last_alive)
            ++i;
        else
            remove_holder_at(state, i);
    }
}

// False when the table is full of live holders.
bool add_holder(shared_state* state)
{
    if (state->holder_count >= kMaxHolders)
        prune_dead_holders(state);
    if (state->holder_count >= kMaxHolders)
        return false;
    // The entry is complete before it counts, in case this process dies in between.
    holder_entry& entry = state->holders[state->holder_count];
    entry.pid = static_cast<int32_t>(GetCurrentProcessId());
    entry.reserved = 0;
    entry.start_time = Hvl::CurrentProcessIdentity().start_time;
    ++state->holder_count;
    return true;
}

// Whether a live process holds the object. Entries of ended processes met on
// the way are dropped; the scan stops at the first live one, so that a large
// table costs one look at a process in the common case.
bool has_live_holder(shared_state* state)
{
    while (state->holder_count > 0) {
        if (process_alive(state->holders[state->holder_count - 1]))
            return true;
        --state->holder_count;
    }
    return false;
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

// Removes the name when it still names the segment behind fd: another
// process may have renewed the name meanwhile.
void unlink_if_same(const std::string& key, int fd)
{
    struct stat mine {};
    struct stat named {};
    if (fstat(fd, &mine) == 0 && stat(shm_path(key).c_str(), &named) == 0 && mine.st_ino == named.st_ino)
        shm_unlink(key.c_str());
}

// Whether the keeper of a kept mapping still exists: its segment under the
// name, the same inode, not dead, held by a live process. Caller holds the
// kept state's lock (keepers are locked after what they keep, never before).
bool keeper_alive(shared_state* state)
{
    if (state->keeper_ino == 0)
        return false;
    const size_t head = header_bytes();
    int fd = shm_open(state->keeper_key, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return errno != ENOENT; // unsure (out of descriptors): keep it rather than lose it
    bool alive = false;
    struct stat st {};
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_ino) == state->keeper_ino &&
        static_cast<size_t>(st.st_size) >= head) {
        if (auto* keeper = static_cast<shared_state*>(map_state(fd, head))) {
            if (keeper->magic.load(std::memory_order_acquire) == kStateMagic) {
                lock_state(keeper);
                alive = !keeper->dead && has_live_holder(keeper);
                unlock_state(keeper);
            }
            munmap(keeper, head);
        }
    }
    close(fd);
    if (!alive)
        state->keeper_ino = 0;
    return alive;
}

// Whether anything keeps the object; caller holds its lock.
bool object_in_use(shared_state* state)
{
    return has_live_holder(state) || keeper_alive(state);
}

// Ends an object nothing keeps: marks it dead, then unlinks its name. Caller
// holds its lock; while a state is not dead its name names it.
void retire(shared_state* state, const std::string& key)
{
    state->dead = 1;
    reach(fault_point::marked_dead, key);
    shm_unlink(key.c_str());
}

std::string too_many_holders_text(const std::string& key)
{
    return "kernel object " + key + ": " + std::to_string(kMaxHolders) +
           " processes hold it, the most one object has room for";
}

std::shared_ptr<object_record> wake_record_for(const std::string& prefix, DWORD& error);

// Opens one segment under key; the caller holds the object table's mutex.
std::shared_ptr<object_record> open_segment(object_kind kind, const std::string& key, bool may_create,
                                            uint64_t mapping_bytes, const state_init& init, bool& existed,
                                            bool& renewed, DWORD& error)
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
                unlink_if_same(key, fd);
                close(fd);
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
                unlink_if_same(key, fd);
                close(fd);
                continue;
            }
            lock_state(state);
            if (state->dead) {
                // Its last holder ended between marking it and unlinking the
                // name (or is unlinking it now): the name goes, then a retry.
                unlink_if_same(key, fd);
                unlock_state(state);
                munmap(state, head);
                close(fd);
                continue;
            }
            if (!object_in_use(state)) {
                // Left behind by processes that died holding it: start afresh.
                retire(state, key);
                unlock_state(state);
                munmap(state, head);
                close(fd);
                renewed = true;
                continue;
            }
            if (state->kind != static_cast<uint32_t>(kind)) {
                error = ERROR_INVALID_HANDLE;
                unlock_state(state);
                munmap(state, head);
                close(fd);
                return nullptr;
            }
            if (!add_holder(state)) {
                unlock_state(state);
                munmap(state, head);
                close(fd);
                std::fprintf(stderr, "%s\n", too_many_holders_text(key).c_str());
                error = ERROR_TOO_MANY_OPEN_FILES;
                return nullptr;
            }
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
        // The creator's pid and start time lead the name, so that a sweep can
        // tell the temporary of a process that has ended.
        std::string temp = namespace_prefix() + "~new." + std::to_string(getpid()) + "." +
                           std::to_string(Hvl::CurrentProcessIdentity().start_time) + "." +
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
        reach(fault_point::temporary_created, key);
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

// One object met by a sweep: removed when it is dead or nothing keeps it.
void sweep_object(const std::string& key)
{
    const size_t head = header_bytes();
    int fd = shm_open(key.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct stat st {};
    if (fstat(fd, &st) == 0 && static_cast<size_t>(st.st_size) >= head) {
        if (auto* state = static_cast<shared_state*>(map_state(fd, head))) {
            if (state->magic.load(std::memory_order_acquire) == kStateMagic) {
                lock_state(state);
                if (state->dead)
                    unlink_if_same(key, fd);
                else if (!object_in_use(state))
                    retire(state, key);
                unlock_state(state);
            }
            munmap(state, head);
        }
    }
    close(fd);
}

// The creator of a creation temporary, from "~new.<pid>.<start time>.".
bool temporary_creator(std::string_view rest, Hvl::ProcessIdentity& creator)
{
    rest.remove_prefix(std::string_view("~new.").size());
    const std::string text(rest);
    char* end = nullptr;
    const unsigned long long pid = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '.' || pid == 0 || pid > INT32_MAX)
        return false;
    const char* start_text = end + 1;
    const unsigned long long start = std::strtoull(start_text, &end, 10);
    if (end == start_text || *end != '.')
        return false;
    creator = {static_cast<uint32_t>(pid), start};
    return true;
}

// Removes what ended processes left in the namespace of prefix: temporaries
// of creators that no longer run, and objects nothing keeps. Runs under the
// lock of the namespace's wake word, so that one process sweeps at a time.
void sweep_namespace(const std::string& prefix, shared_state* namespace_lock)
{
    const std::string file_prefix = prefix.substr(1); // names in /dev/shm lack the '/'
    std::vector<std::string> keys;
    DIR* dir = opendir("/dev/shm");
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        const std::string_view name(entry->d_name);
        if (name.size() > file_prefix.size() && name.compare(0, file_prefix.size(), file_prefix) == 0)
            keys.push_back(std::string("/").append(name));
    }
    closedir(dir);
    lock_state(namespace_lock);
    for (const std::string& key : keys) {
        // Names of this namespace have no '.' after the prefix (escape() turns
        // it into %2E); longer names belong to namespaces nested in its name.
        const std::string_view rest = std::string_view(key).substr(prefix.size());
        if (rest.substr(0, 5) == "~new.") {
            Hvl::ProcessIdentity creator;
            if (temporary_creator(rest, creator) && !Hvl::IsProcessRunning(creator))
                shm_unlink(key.c_str());
        } else if (rest.find('.') == std::string_view::npos && rest != "~wake") {
            sweep_object(key);
        }
    }
    unlock_state(namespace_lock);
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
    bool renewed = false;
    auto record = open_segment(object_kind::wake, prefix + "~wake", true, 0, nullptr, existed, renewed, error);
    if (record) {
        {
            std::lock_guard lock(table.wakes_mutex);
            table.wakes.emplace(prefix, record);
        }
        sweep_namespace(prefix, record->state); // joining the namespace
    }
    return record;
}

bool is_kept(object_record& record)
{
    lock_state(record.state);
    const bool kept = record.state->keeper_ino != 0;
    unlock_state(record.state);
    return kept;
}

void release_all_at_exit()
{
    auto& table = objects();
    std::lock_guard lock(table.mutex);
    // Kept mappings after the rest: their keeper may go first, and then they go too.
    std::vector<std::shared_ptr<object_record>> kept;
    for (auto& [key, weak] : table.named) {
        if (auto record = weak.lock()) {
            if (record->registered && record->state && is_kept(*record))
                kept.push_back(std::move(record));
            else
                record->release_holder();
        }
    }
    for (auto& record : kept)
        record->release_holder();
    // Leaving the namespace: what ended processes left goes now, not at some
    // later process's start.
    std::lock_guard wakes_lock(table.wakes_mutex);
    for (auto& [prefix, record] : table.wakes)
        sweep_namespace(prefix, record->state);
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
        bool owned_here = kind == object_kind::mutex && state->owner_pid == static_cast<int32_t>(GetCurrentProcessId());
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
    const auto pid = static_cast<int32_t>(GetCurrentProcessId());
    for (uint32_t i = 0; i < state->holder_count; ++i) {
        if (state->holders[i].pid == pid) {
            remove_holder_at(state, i);
            break;
        }
    }
    // Processes that died holding it count no more: the last live holder removes it.
    if (!object_in_use(state))
        retire(state, key);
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
    std::memset(static_cast<void*>(state), 0, kStateFixedBytes);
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
    bool renewed = false;
    auto record = open_segment(kind, key, may_create, mapping_bytes, init, existed, renewed, error);
    if (renewed)
        sweep_namespace(namespace_prefix(), wake->state); // a crash was recognised: look for the rest of it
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
    auto& table = handles();
    {
        std::lock_guard lock(table.mutex);
        if (handle_entry* entry = live_entry(table, handle); entry && entry->record)
            return std::shared_ptr<object_record>(entry->target, entry->record);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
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
    auto* record = dynamic_cast<detail::object_record*>(object.get());
    auto* entry = new detail::handle_entry{std::move(object), record};
    auto& table = detail::handles();
    std::lock_guard lock(table.mutex);
    table.live.emplace(entry, entry);
    return entry;
}

std::shared_ptr<handle_object> handle_target(HANDLE handle)
{
    auto& table = detail::handles();
    std::lock_guard lock(table.mutex);
    detail::handle_entry* entry = detail::live_entry(table, handle);
    if (!entry) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return entry->target;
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

namespace {

// The process id, asked of the system once per process: every lock of a
// shared buffer records its holder, and a system call per lock showed in the
// driver's idle cost. A forked child forgets its parent's id.
std::atomic<DWORD> g_processId{0};

void ForgetProcessId()
{
    g_processId.store(0, std::memory_order_relaxed);
}

} // namespace

DWORD GetCurrentProcessId()
{
    DWORD pid = g_processId.load(std::memory_order_relaxed);
    if (pid == 0) {
        static std::once_flag s_atFork;
        std::call_once(s_atFork, [] { pthread_atfork(nullptr, nullptr, ForgetProcessId); });
        pid = static_cast<DWORD>(getpid());
        g_processId.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

DWORD GetCurrentThreadId() { return static_cast<DWORD>(Hvl::kernel::detail::current_tid()); }
