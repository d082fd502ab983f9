// Threads with Windows handles: a thread handle is a private manual-reset
// object that becomes signalled when the thread's routine returns, so the
// waits treat it like an event.
#include "platform/win32/KernelInternal.h"

#include <sys/mman.h>

#include <condition_variable>
#include <mutex>

using namespace Hvl::kernel::detail;

namespace {

class thread_record : public object_record {
public:
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    DWORD suspend_count = 0;
    pid_t tid = 0;
    DWORD exit_code = STILL_ACTIVE;
};

void* thread_main(void* arg)
{
    auto* holder = static_cast<std::shared_ptr<thread_record>*>(arg);
    thread_record& self = **holder;
    {
        std::unique_lock lock(self.mutex);
        self.tid = current_tid();
        self.changed.notify_all();
        self.changed.wait(lock, [&] { return self.suspend_count == 0; });
    }
    const DWORD code = self.routine(self.parameter);
    {
        std::lock_guard lock(self.mutex);
        self.exit_code = code;
    }
    lock_state(self.state);
    self.state->signalled = 1;
    unlock_state(self.state);
    notify(self);
    delete holder; // the thread's own reference; handles may keep the record
    return nullptr;
}

std::shared_ptr<thread_record> thread_of(HANDLE h)
{
    auto record = std::dynamic_pointer_cast<thread_record>(record_of(h));
    if (!record)
        SetLastError(ERROR_INVALID_HANDLE);
    return record;
}

} // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId)
{
    if (!lpStartAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_shared<thread_record>();
    record->kind = object_kind::thread;
    record->header_bytes = header_bytes();
    void* p = mmap(nullptr, record->header_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    record->state = static_cast<shared_state*>(p);
    init_state(record->state, object_kind::thread);
    record->state->manual_reset = 1;
    record->state->magic.store(kStateMagic, std::memory_order_release);
    record->routine = lpStartAddress;
    record->parameter = lpParameter;
    record->suspend_count = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    size_t default_stack = 0;
    pthread_attr_getstacksize(&attr, &default_stack);
    if (dwStackSize > default_stack)
        pthread_attr_setstacksize(&attr, dwStackSize); // a smaller request keeps the default
    auto* holder = new std::shared_ptr<thread_record>(record);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, thread_main, holder);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete holder;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pid_t tid = 0;
    {
        std::unique_lock lock(record->mutex);
        record->changed.wait(lock, [&] { return record->tid != 0; });
        tid = record->tid;
    }
    if (lpThreadId)
        *lpThreadId = static_cast<DWORD>(tid);
    HANDLE h = Hvl::kernel::adopt_handle(record);
    if (h)
        SetLastError(ERROR_SUCCESS);
    return h;
}

DWORD ResumeThread(HANDLE hThread)
{
    auto record = thread_of(hThread);
    if (!record)
        return static_cast<DWORD>(-1);
    std::lock_guard lock(record->mutex);
    const DWORD previous = record->suspend_count;
    if (record->suspend_count > 0 && --record->suspend_count == 0)
        record->changed.notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    auto record = thread_of(hThread);
    if (!record)
        return FALSE;
    if (!lpExitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(record->mutex);
    *lpExitCode = record->exit_code;
    return TRUE;
}
