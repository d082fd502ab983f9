// Kernel objects: events, mutexes, semaphores, file mappings, threads and the
// waits on them, with the Windows names and meanings the system is written
// against.
//
// Named objects really work between processes. Each lives in its own POSIX
// shared-memory segment "/hvl.<uid>.<name>" (mode 0600, so only the user can
// open it); the environment variable HVL_KERNEL_NAMESPACE, when set, moves
// every name to "/hvl.<uid>.<namespace>.<name>" so that tests never meet a
// live instance. Events, mutexes, semaphores and mappings share one name
// space; "Global\" and "Local\" in front of a name name the same object. A
// named object lives while some process holds a handle (or a view) of it; the
// segment records its holders, and an object whose holders all died without
// closing it is renewed by the next process that creates or opens it.
//
// Handles are process-local. Failures set the thread's last error
// (GetLastError, platform/win32/Error.h) as Windows does; a create that opened
// an existing object succeeds and sets ERROR_ALREADY_EXISTS.
#pragma once

#include "platform/win32/Error.h"
#include "platform/win32/Types.h"

#include <memory>

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

using THREAD_START_ROUTINE = DWORD(LPVOID);
using LPTHREAD_START_ROUTINE = THREAD_START_ROUTINE*;

// Results of the waits.
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080u;
// WAIT_TIMEOUT (258) comes with the error codes.
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64u;

// Thread creation and state.
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
inline constexpr DWORD STILL_ACTIVE = 259u;

// Access rights accepted by the Open functions. Every right is granted here:
// the objects are private to the user already.
inline constexpr DWORD SYNCHRONIZE = 0x00100000u;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002u;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;

// File mappings.
inline constexpr DWORD PAGE_READWRITE = 0x04u;
inline constexpr DWORD FILE_MAP_WRITE = 0x0002u;
inline constexpr DWORD FILE_MAP_READ = 0x0004u;
inline constexpr DWORD FILE_MAP_ALL_ACCESS = 0x000F001Fu;

// Events.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
HANDLE OpenEventA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Mutexes: owned by a thread, recursive. A wait that ends because the owner
// ended without releasing returns WAIT_ABANDONED(_0 + i) and the waiter owns it.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL ReleaseMutex(HANDLE hMutex);

// Semaphores: ReleaseSemaphore fails (ERROR_TOO_MANY_POSTS) past the maximum.
HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                        LPCSTR lpName);
HANDLE OpenSemaphoreA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
BOOL ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

// File mappings backed by memory (hFile must be INVALID_HANDLE_VALUE), read-write.
// A new mapping starts zeroed; an opened one keeps its own size and contents.
// A view keeps its mapping alive after the handle is closed.
HANDLE CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                          DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCSTR lpName);
HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName);
// dwNumberOfBytesToMap 0 maps from the offset to the end; the offset must be a
// multiple of the page size.
LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh, DWORD dwFileOffsetLow,
                     SIZE_T dwNumberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID lpBaseAddress);

// Waits on events, mutexes, semaphores and threads. dwMilliseconds INFINITE
// waits forever, 0 only tests. WaitForMultipleObjects takes 1 to
// MAXIMUM_WAIT_OBJECTS handles; with bWaitAll it acquires all of them at once.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);

BOOL CloseHandle(HANDLE hObject);

// Threads. The handle is signalled when the thread has ended.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);
// Returns the previous suspend count (0 for a running thread), or (DWORD)-1.
DWORD ResumeThread(HANDLE hThread);
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Sleep is declared with the clocks, in platform/win32/Time.h.

// The system builds with 8-bit texts: the plain names are the "A" forms.
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES a, BOOL manual, BOOL initial, LPCSTR name)
{
    return CreateEventA(a, manual, initial, name);
}
inline HANDLE OpenEvent(DWORD access, BOOL inherit, LPCSTR name) { return OpenEventA(access, inherit, name); }
inline HANDLE CreateMutex(LPSECURITY_ATTRIBUTES a, BOOL owner, LPCSTR name) { return CreateMutexA(a, owner, name); }
inline HANDLE OpenMutex(DWORD access, BOOL inherit, LPCSTR name) { return OpenMutexA(access, inherit, name); }
inline HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES a, LONG initial, LONG maximum, LPCSTR name)
{
    return CreateSemaphoreA(a, initial, maximum, name);
}
inline HANDLE OpenSemaphore(DWORD access, BOOL inherit, LPCSTR name) { return OpenSemaphoreA(access, inherit, name); }
inline HANDLE CreateFileMapping(HANDLE file, LPSECURITY_ATTRIBUTES a, DWORD protect, DWORD high, DWORD low,
                                LPCSTR name)
{
    return CreateFileMappingA(file, a, protect, high, low, name);
}
inline HANDLE OpenFileMapping(DWORD access, BOOL inherit, LPCSTR name)
{
    return OpenFileMappingA(access, inherit, name);
}

namespace Hvl::kernel {

// What a HANDLE stands for. Other parts of the platform layer (processes,
// files) derive from it and adopt their objects, so that CloseHandle and the
// handle check treat every handle alike.
class handle_object {
public:
    virtual ~handle_object();
};

// A new handle for the object; CloseHandle drops it.
HANDLE adopt_handle(std::shared_ptr<handle_object> object);
// The object behind a live handle, or null (last error ERROR_INVALID_HANDLE).
std::shared_ptr<handle_object> handle_target(HANDLE handle);

// Keeps the named mapping `mapping` in existence for as long as the named
// mapping `keeper` exists, also when no process holds it any more: a process
// that opens it later finds its bytes. Windows has no such call; buffers whose
// current segment must outlive the process that made it use it. The keep
// ends with EndKeepMappingAlive or when the keeper goes (a renewed keeper of
// the same name keeps nothing). FALSE with ERROR_INVALID_HANDLE when either is
// not a named mapping.
BOOL KeepMappingAlive(HANDLE mapping, HANDLE keeper);
BOOL EndKeepMappingAlive(HANDLE mapping);
// The data size of a mapping as its creator made it; 0 with
// ERROR_INVALID_HANDLE when the handle is not a mapping.
uint64_t MappingSize(HANDLE mapping);

} // namespace Hvl::kernel
