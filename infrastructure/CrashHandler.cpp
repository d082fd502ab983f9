/*
 * Turns a fatal signal into a Windows-style exception record and leaves a small dump, a text log
 * and, when enabled, a full dump in the crash folder. The signal handler fills the static record
 * and calls the installed filter. HandleOnThread sends the record's address through a pipe to a
 * reporting thread and waits until Handle has written the files there. Unless the filter asks to
 * continue, the process then ends by the original signal. The buffers for mappings, memory chunks
 * and report text are shared and unlocked, so only one report may be written at a time.
 */
#include "infrastructure/CrashHandler.h"

#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/WindowsVersion.h"

#include <elf.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

// Everything the crash path touches lives in static storage: once the
// handler is installed, a report is written without the heap, so a crash
// inside the allocator (or with a damaged heap) still leaves its files.

namespace {

// ------------------------------------------------------------------ state

std::atomic<bool> g_armed{true};
// Read by Handle at the moment of the crash, so a change through EnableFullDump counts up to then.
std::atomic<bool> g_fullDump{true};

// Set by HandleOnThread before the request is sent. WriteDump takes the crashed thread's id from
// here, because it normally runs on the reporting thread, where the current id would be the wrong
// one.
MINIDUMP_EXCEPTION_INFORMATION g_exceptionInfo{};

// The buffer is emptied once more than 7168 bytes are pending, and one call adds at most 1024, so
// it never has to hold more than 7168 + 1024 = 8192 bytes. The three sizes have to be changed
// together.
constexpr int kReportBufferSize = 8192;
constexpr int kReportFlushLimit = 7168;
constexpr int kReportChunk = 1024;
char g_report[kReportBufferSize];
int g_pending = 0;

// Texts that need the heap, taken before any crash.
std::atomic<bool> g_textsReady{false};
char g_modulePath[4096];
char g_programFile[256];
char g_programName[256];
char g_folder[4096];
char g_osText[512];

// The exception record the signal handler fills.
EXCEPTION_RECORD g_record{};
CONTEXT g_context{};
// Points to the static pair above, so the record stays valid while another thread reads it, and
// filling it needs no heap.
EXCEPTION_POINTERS g_pointers{&g_record, &g_context};

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_installed{false};
// The id of the thread whose crash is being handled, 0 for none. The first thread to swap its id
// in owns g_record and g_context.
std::atomic<pid_t> g_activeThread{0};

// The reporting thread and its two pipes: requests in, completions out.
std::atomic<bool> g_reporterReady{false};
std::atomic<pid_t> g_reporterThread{0};
// -1 marks pipes that are not yet created; StartReporter uses this to start the thread at most
// once.
int g_requestPipe[2] = {-1, -1};
int g_donePipe[2] = {-1, -1};
pthread_mutex_t g_startLock = PTHREAD_MUTEX_INITIALIZER;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Handle itself runs on this stack when the reporting thread is missing, so the size has to cover
// the report's local buffers, among them 4 KB paths and 8 KB texts.
constexpr size_t kAltStackSize = 256 * 1024;

// Scratch buffers of the report and the dumps.
constexpr size_t kMapsBufferSize = 1 << 20;
// Holds one reading of /proc/self/maps. Map entries point into it, so a new LoadMaps makes the
// paths of earlier entries invalid. Text that does not fit into the 1 MiB is cut off.
char g_maps[kMapsBufferSize];
size_t g_mapsLength = 0;
constexpr size_t kChunkSize = 64 * 1024;
unsigned char g_chunk[kChunkSize];
constexpr ULONG_PTR kStackDumpBytes = 0x3000;
unsigned char g_stackBytes[kStackDumpBytes];
// One byte for each page asked of mincore: 65536 pages, or 256 MiB at 4 KiB a page, in one round.
unsigned char g_residency[64 * 1024];

// Budgets for memory contents: 32 MiB for a mini dump and 256 MiB for a full one, with at most 1
// MiB of stack in the mini dump. The full dump leaves out any single mapping larger than 1 GiB.
constexpr DWORD64 kMiniDumpLimit = 32ull << 20;
constexpr DWORD64 kFullDumpLimit = 256ull << 20;
constexpr DWORD64 kMiniStackLimit = 1ull << 20;
constexpr DWORD64 kReservationSize = 1ull << 30;

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// ------------------------------------------------------------- system calls

void WriteAll(int fd, const void* data, size_t length)
{
    // write may take only part of the data or be interrupted, so the loop goes on from where it
    // stopped. Any other error ends it silently: the caller is not told, and the file stays short.
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        length -= static_cast<size_t>(n);
    }
}

void DebugOutput(const char* text) { WriteAll(STDERR_FILENO, text, std::strlen(text)); }

int CreatePrivateFile(const char* path)
{
    // O_TRUNC empties a file of the same name, and O_NOFOLLOW makes the open fail when the last
    // part of the path is a symbolic link.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
        ::fchmod(fd, 0600); // a file left from before keeps no wider mode
    return fd;
}

// Reads foreign memory of this process without faulting.
bool ReadMemory(ULONG_PTR address, void* buffer, size_t length)
{
    if (length == 0)
        return true;
    // The kernel copies the bytes, so an unmapped address comes back as an error or a short count
    // instead of raising a signal in the middle of the report. Only the full length counts as
    // success.
    iovec local{buffer, length};
    iovec remote{reinterpret_cast<void*>(address), length};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == static_cast<ssize_t>(length))
        return true;
    if (n < 0 && errno != ENOSYS && errno != EPERM)
        return false;
    // Where the system call is not allowed, the memory file serves.
    const int fd = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t got = ::pread(fd, buffer, length, static_cast<off_t>(address));
    ::close(fd);
    return got == static_cast<ssize_t>(length);
}

// Reads a whole small file into the buffer; its length, 0 on failure.
size_t ReadSmallFile(const char* path, char* buffer, size_t capacity)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t total = 0;
    // Files under /proc can arrive in pieces, so the loop reads until end of file. One byte is
    // kept for the terminator; a longer file is cut at capacity - 1 bytes.
    while (total + 1 < capacity) {
        const ssize_t n = ::read(fd, buffer + total, capacity - 1 - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += static_cast<size_t>(n);
    }
    ::close(fd);
    buffer[total] = '\0';
    return total;
}

// --------------------------------------------------------------- mappings

struct MapEntry {
    ULONG_PTR start = 0, end = 0, offset = 0;
    char perms[5] = {};
    unsigned long long inode = 0;
    const char* path = nullptr; // into g_maps, not terminated
    size_t pathLength = 0;
};

void LoadMaps() { g_mapsLength = ReadSmallFile("/proc/self/maps", g_maps, kMapsBufferSize); }

// Leaves p on the first character that is neither a digit nor a to f, which the caller then checks
// as the separator. No digits at all give 0.
ULONG_PTR ParseHex(const char*& p, const char* end)
{
    ULONG_PTR value = 0;
    while (p < end) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            break;
        value = value * 16 + static_cast<ULONG_PTR>(digit);
        ++p;
    }
    return value;
}

// The next line of the mappings text; false at the end.
bool NextMap(const char*& p, MapEntry& e)
{
    const char* end = g_maps + g_mapsLength;
    while (p < end) {
        // A line reads start-end, permissions, offset, device, inode and path, for example
        // 7f00-8f00 r-xp 1000 08:01 42 /lib/x. p is moved to the next line before the parsing, so
        // a line that does not fit this form is skipped and the walk goes on.
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (!lineEnd)
            lineEnd = end;
        const char* q = p;
        p = lineEnd < end ? lineEnd + 1 : end;
        e = MapEntry{};
        e.start = ParseHex(q, lineEnd);
        if (q >= lineEnd || *q != '-')
            continue;
        ++q;
        e.end = ParseHex(q, lineEnd);
        if (q + 5 > lineEnd)
            continue;
        ++q;
        std::memcpy(e.perms, q, 4);
        q += 5;
        e.offset = ParseHex(q, lineEnd);
        while (q < lineEnd && *q == ' ')
            ++q;
        while (q < lineEnd && *q != ' ') // device
            ++q;
        while (q < lineEnd && *q == ' ')
            ++q;
        while (q < lineEnd && *q >= '0' && *q <= '9')
            e.inode = e.inode * 10 + static_cast<unsigned long long>(*q++ - '0');
        while (q < lineEnd && *q == ' ')
            ++q;
        // The path is the rest of the line, spaces included, and is empty for anonymous memory. It
        // has no terminator and must be used together with pathLength.
        e.path = q;
        e.pathLength = static_cast<size_t>(lineEnd - q);
        return true;
    }
    return false;
}

bool FindMap(ULONG_PTR address, MapEntry& found)
{
    const char* p = g_maps;
    MapEntry e;
    while (NextMap(p, e))
        if (address >= e.start && address < e.end) {
            found = e;
            return true;
        }
    return false;
}

// The stack of a stack pointer: its mapping, or, when a stack overflow left
// the pointer in the gap below the stack, the mapping just above it.
bool FindStack(ULONG_PTR stackPointer, MapEntry& found)
{
    if (FindMap(stackPointer, found))
        return true;
    const char* p = g_maps;
    MapEntry e;
    while (NextMap(p, e))
        if (e.start > stackPointer) {
            // The mappings are sorted by address, so the first one above the pointer is the
            // nearest. At a distance of more than 1 MiB it is not taken for the stack.
            if (e.start - stackPointer > (1u << 20))
                return false;
            found = e;
            return true;
        }
    return false;
}

bool SamePath(const MapEntry& a, const MapEntry& b)
{
    // Anonymous mappings have no path and never match, not even each other.
    return a.pathLength == b.pathLength && a.pathLength > 0 && std::memcmp(a.path, b.path, a.pathLength) == 0;
}

void CopyPath(const MapEntry& e, char* out, size_t size)
{
    const size_t n = e.pathLength < size - 1 ? e.pathLength : size - 1;
    std::memcpy(out, e.path, n);
    out[n] = '\0';
}

const char* BaseName(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

// ------------------------------------------------------------------ texts

// Copies as much of the text as fits; cutting it short is intended.
void CopyTextTo(char* out, size_t size, const char* text)
{
    if (size == 0)
        return;
    // A null text gives an empty one. The last byte is kept for the terminator, so at most size -
    // 1 characters are copied.
    const size_t n = text ? strnlen(text, size - 1) : 0;
    std::memcpy(out, text ? text : "", n);
    out[n] = '\0';
}

// Copies the texts into static buffers, once. SetUnhandledExceptionFilter calls it before it
// installs the signal handlers; the later calls in Handle and the report functions then return at
// the flag and do the work only when no filter was set.
void PrepareTexts()
{
    if (g_textsReady.load())
        return;
    CopyTextTo(g_modulePath, sizeof g_modulePath, GetModulePath(false));
    CopyTextTo(g_programFile, sizeof g_programFile, CCrashHandler::GetProgramName(false));
    CopyTextTo(g_programName, sizeof g_programName, CCrashHandler::GetProgramName(true));
    CopyTextTo(g_folder, sizeof g_folder, CCrashHandler::GetCrashDumpFolder(false));
    CopyTextTo(g_osText, sizeof g_osText, GetWindowsVersionText());
    // Loads the time-zone rules now, not in the middle of a crash.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    g_textsReady.store(true);
}

// Creates the folder and its parents (mode 0700); true when it exists.
bool CreatePrivateFolderChain(const char* folder)
{
    char path[sizeof g_folder];
    CopyTextTo(path, sizeof path, folder);
    const size_t n = std::strlen(path);
    // Starts at 1 so that the leading slash does not yield an empty path. For /a/b the calls are
    // mkdir /a and mkdir /a/b, and each cut is undone before the next step. An existing name is
    // accepted here whatever it is; the stat at the end checks that the result is a directory.
    for (size_t i = 1; i <= n; ++i) {
        if (path[i] == '/' || path[i] == '\0') {
            const char keep = path[i];
            path[i] = '\0';
            if (::mkdir(path, 0700) != 0 && errno != EEXIST)
                return false;
            path[i] = keep;
        }
    }
    struct stat st {};
    return ::stat(folder, &st) == 0 && S_ISDIR(st.st_mode);
}

void FormatLocalTime(std::time_t when, char* out, size_t size, bool dosSeconds)
{
    std::tm tm{};
    ::localtime_r(&when, &tm);
    // The display form rounds seconds down to even values, so 37 prints as 36; the other form
    // keeps them and is used in file names.
    if (dosSeconds)
        std::snprintf(out, size, "%d/%d/%d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900,
                      tm.tm_hour, tm.tm_min, tm.tm_sec / 2 * 2);
    else
        std::snprintf(out, size, "%04d%02d%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec);
}

constexpr long long kFileTimeUnixEpoch = 116444736000000000LL; // 1970-01-01 in 100 ns since 1601

std::time_t FileTimeToUnix(const FILETIME& ft)
{
    const long long ticks =
        static_cast<long long>((static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // Integer division rounds towards zero, which before 1970 would give the later second, so the
    // size of a negative value is rounded up: -1 tick gives -((1 + 9999999) / 10000000) = -1,
    // while 19999999 ticks give 1.
    const long long diff = ticks - kFileTimeUnixEpoch;
    // Whole seconds, rounded towards the past.
    return static_cast<std::time_t>(diff >= 0 ? diff / 10000000 : -((-diff + 9999999) / 10000000));
}

// ---------------------------------------------------------- the signals

DWORD ExceptionCodeOf(int signal, int code, ULONG_PTR faultAddress, ULONG_PTR stackPointer)
{
    switch (signal) {
    // With the stack pointer at 0x7ffd00010000, a fault at 0x7ffd0000fff8 lies within 64 KiB and
    // counts as an overflow, one at 0x1000 as an access violation. Address 0 is an access
    // violation in any case.
    case SIGSEGV:
        // A fault just beside the stack pointer is the stack running out.
        if (faultAddress + 65536 >= stackPointer && faultAddress <= stackPointer + 65536 && faultAddress != 0)
            return EXCEPTION_STACK_OVERFLOW;
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return code == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGTRAP:
        return EXCEPTION_BREAKPOINT;
    default:
        return EXCEPTION_ABORT_SIGNAL;
    }
}

// Called only by the thread that owns g_activeThread, since it overwrites the shared record. The
// registers are copied first, because ExceptionCodeOf compares the fault address with the
// interrupted code's stack pointer and not with that of the handler, which may be on the alternate
// stack.
void FillRecord(int signal, const siginfo_t* info, const void* uctx)
{
    g_record = EXCEPTION_RECORD{};
    g_context = CONTEXT{};
    const ucontext_t* uc = static_cast<const ucontext_t*>(uctx);
#if defined(__x86_64__)
    const greg_t* r = uc->uc_mcontext.gregs;
    g_context.Rax = static_cast<DWORD64>(r[REG_RAX]);
    g_context.Rbx = static_cast<DWORD64>(r[REG_RBX]);
    g_context.Rcx = static_cast<DWORD64>(r[REG_RCX]);
    g_context.Rdx = static_cast<DWORD64>(r[REG_RDX]);
    g_context.Rsi = static_cast<DWORD64>(r[REG_RSI]);
    g_context.Rdi = static_cast<DWORD64>(r[REG_RDI]);
    g_context.Rbp = static_cast<DWORD64>(r[REG_RBP]);
    g_context.Rsp = static_cast<DWORD64>(r[REG_RSP]);
    g_context.R8 = static_cast<DWORD64>(r[REG_R8]);
    g_context.R9 = static_cast<DWORD64>(r[REG_R9]);
    g_context.R10 = static_cast<DWORD64>(r[REG_R10]);
    g_context.R11 = static_cast<DWORD64>(r[REG_R11]);
    g_context.R12 = static_cast<DWORD64>(r[REG_R12]);
    g_context.R13 = static_cast<DWORD64>(r[REG_R13]);
    g_context.R14 = static_cast<DWORD64>(r[REG_R14]);
    g_context.R15 = static_cast<DWORD64>(r[REG_R15]);
    g_context.Rip = static_cast<DWORD64>(r[REG_RIP]);
    g_context.EFlags = static_cast<DWORD>(r[REG_EFL]);
    // One register slot packs several 16-bit selectors; CS is in the lowest 16 bits and SS in the
    // highest.
    const DWORD64 segments = static_cast<DWORD64>(r[REG_CSGSFS]);
    g_context.SegCs = static_cast<WORD>(segments & 0xFFFF);
    g_context.SegSs = static_cast<WORD>((segments >> 48) & 0xFFFF);
    // Page faults (trap 14) tell a write by bit 1 of the error code.
    const bool write = r[REG_TRAPNO] == 14 && (r[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    g_context.Rip = uc->uc_mcontext.pc;
    g_context.Rsp = uc->uc_mcontext.sp;
    const bool write = false;
#else
    (void)uc;
    const bool write = false;
#endif
    const ULONG_PTR fault = reinterpret_cast<ULONG_PTR>(info ? info->si_addr : nullptr);
    const int code = info ? info->si_code : 0;
    g_record.Signal = signal;
    g_record.SignalCode = code;
    g_record.ExceptionAddress = reinterpret_cast<PVOID>(g_context.Rip);
    g_record.ExceptionCode = ExceptionCodeOf(signal, code, fault, static_cast<ULONG_PTR>(g_context.Rsp));
    // Memory faults carry two parameters in the Win32 order: 1 for a write, otherwise 0, and then
    // the address. WriteDump and WriteCrashLog use them only when the count is at least 2.
    if (signal == SIGSEGV || signal == SIGBUS) {
        g_record.NumberParameters = 2;
        g_record.ExceptionInformation[0] = write ? 1 : 0;
        g_record.ExceptionInformation[1] = fault;
    }
}

// Restores the default action and raises the signal again, so the parent sees the process die of
// the original signal. The signal is blocked while its handler runs and has to be unblocked first,
// or raise would leave it pending.
[[noreturn]] void EndBySignal(int signal)
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(signal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    // Only reached when the signal's default is to go on: abort hard.
    ::_exit(128 + signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* uctx)
{
    const int savedErrno = errno;
    const pid_t self = CurrentThreadId();
    if (self == g_reporterThread.load())
        EndBySignal(signal); // the report itself failed
    pid_t expected = 0;
    // When the exchange fails, expected holds the current owner, which tells a second fault of the
    // same thread from a crash in another one.
    if (!g_activeThread.compare_exchange_strong(expected, self)) {
        if (expected == self)
            EndBySignal(signal); // the filter itself crashed
        for (;;)
            ::pause(); // the first crash ends the process
    }
    FillRecord(signal, info, uctx);
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    const LONG answer = filter ? filter(&g_pointers) : EXCEPTION_CONTINUE_SEARCH;
    // A filter that asks to continue makes the handler return to the interrupted code. The marker
    // is freed first so that a later crash reaches the filter again, and errno is put back because
    // system calls made here may have changed it.
    if (answer == EXCEPTION_CONTINUE_EXECUTION) {
        g_activeThread.store(0);
        errno = savedErrno;
        return;
    }
    EndBySignal(signal);
}

// An alternate signal stack belongs to one thread, so this covers the thread that installs the
// filter. With it the handler can run even when the normal stack is used up. An alternate stack of
// at least 256 KiB that is already set is kept.
void InstallAlternateStack()
{
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kAltStackSize)
        return;
    void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t ss{};
    ss.ss_sp = memory;
    ss.ss_size = kAltStackSize;
    // Released only if the kernel refuses it; otherwise it stays mapped, because signals are
    // delivered on it.
    if (::sigaltstack(&ss, nullptr) != 0)
        ::munmap(memory, kAltStackSize);
}

// ------------------------------------------------------- reporting thread

void* ReporterMain(void*)
{
    // The id is stored before g_reporterReady, so whoever sees the thread as ready also finds its
    // id.
    g_reporterThread.store(CurrentThreadId());
    // Gives this thread its own allocator state before any crash.
    std::free(std::malloc(64));
    g_reporterReady.store(true);
    for (;;) {
        // The pipe carries only the address. What it points to stays valid because HandleOnThread
        // waits for the done byte before it returns.
        EXCEPTION_POINTERS* pointers = nullptr;
        const ssize_t n = ::read(g_requestPipe[0], &pointers, sizeof pointers);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof pointers))
            return nullptr;
        CCrashHandler::Handle(pointers);
        const char done = 1;
        WriteAll(g_donePipe[1], &done, 1);
    }
}

bool StartReporter()
{
    if (g_reporterReady.load())
        return true;
    pthread_mutex_lock(&g_startLock);
    // Checked again under the lock, as another thread may have started the reporter meanwhile.
    // When the pipes exist but no thread became ready, no second start is tried and the result is
    // false.
    bool ok = g_reporterReady.load();
    if (!ok && g_requestPipe[0] < 0) {
        if (::pipe2(g_requestPipe, O_CLOEXEC) != 0 || ::pipe2(g_donePipe, O_CLOEXEC) != 0) {
            pthread_mutex_unlock(&g_startLock);
            return false;
        }
        // The reporter takes no signals meant for the process.
        sigset_t all, old;
        // A new thread inherits the mask of its creator, so all signals are blocked around
        // pthread_create and the old mask is put back afterwards.
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // The 1 MiB has to cover the large local buffers of the report, such as the 256 program
        // headers of 56 bytes (14 KB) in ReadBuildId and the two 8 KB texts in WriteSystemInfo.
        pthread_attr_setstacksize(&attr, 1 << 20);
        pthread_t thread;
        const int rc = ::pthread_create(&thread, &attr, ReporterMain, nullptr);
        pthread_attr_destroy(&attr);
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        // Waits until the thread has stored its id; a request sent from then on stays in the pipe
        // until the thread reads it.
        if (rc == 0)
            while (!g_reporterReady.load())
                ::sched_yield();
        ok = rc == 0;
    }
    pthread_mutex_unlock(&g_startLock);
    return ok;
}

// ------------------------------------------------------------------ dumps

struct DumpHeader {
    // The start of a dump file, written as raw memory. The fields fill the 64 bytes without
    // padding and flags lies at offset 44, so a change of order or type changes the file format.
    char magic[8];
    DWORD version;
    DWORD kind;
    DWORD processId;
    DWORD threadId;
    DWORD signal;
    INT32 signalCode;
    DWORD64 faultAddress;
    DWORD exceptionCode;
    DWORD flags;
    DWORD64 time;
    DWORD64 reserved;
};
static_assert(sizeof(DumpHeader) == 64);

struct SectionHeader {
    // Precedes each block of the file. length counts the payload behind this header, so a reader
    // can step over a tag it does not know.
    char tag[4];
    DWORD reserved;
    DWORD64 length;
};
static_assert(sizeof(SectionHeader) == 16);

void WriteSection(int fd, const char* tag, const void* payload, DWORD64 length)
{
    SectionHeader h{};
    std::memcpy(h.tag, tag, 4);
    h.length = length;
    WriteAll(fd, &h, sizeof h);
    // With a null payload only the header is written, and the caller supplies the announced bytes
    // itself, as WriteMemorySection does.
    if (payload)
        WriteAll(fd, payload, static_cast<size_t>(length));
}

// Writes a memory section of [start, start + length); unreadable pages are
// written as zeros.
void WriteMemorySection(int fd, ULONG_PTR start, DWORD64 length)
{
    // The 16 extra bytes are the start address and a flags word ahead of the contents. flagsAt
    // lies 8 bytes behind the section header, which is where the flags word goes; it is set to 1
    // at the end when some page could not be read.
    WriteSection(fd, "MEM ", nullptr, length + 16);
    const off_t flagsAt = ::lseek(fd, 0, SEEK_CUR) + 8;
    DWORD64 prefix[2] = {start, 0};
    WriteAll(fd, prefix, sizeof prefix);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    bool partial = false;
    for (DWORD64 done = 0; done < length;) {
        const size_t n = static_cast<size_t>(length - done < kChunkSize ? length - done : kChunkSize);
        // One bad page fails the whole 64 KiB read, so the chunk is then read in page-sized pieces
        // and only the failing ones become zeros. The length written stays as announced in the
        // header.
        if (!ReadMemory(start + done, g_chunk, n)) {
            for (size_t at = 0; at < n; at += page) {
                const size_t m = n - at < page ? n - at : page;
                if (!ReadMemory(start + done + at, g_chunk + at, m)) {
                    std::memset(g_chunk + at, 0, m);
                    partial = true;
                }
            }
        }
        WriteAll(fd, g_chunk, n);
        done += n;
    }
    if (partial) {
        const DWORD64 flags = 1;
        ::pwrite(fd, &flags, sizeof flags, flagsAt);
    }
}

bool IsSpecialMapping(const MapEntry& e)
{
    auto named = [&](const char* name) {
        // Paths in the mappings text have no terminator, so the length is compared before the
        // bytes.
        const size_t n = std::strlen(name);
        return e.pathLength == n && std::memcmp(e.path, name, n) == 0;
    };
    return named("[vvar]") || named("[vsyscall]") || named("[vdso]");
}

// ------------------------------------------------------ exception texts

struct Description {
    DWORD code;
    const char* text;
};

// Each text brings its own article, since the log prints it directly behind "caused". Codes not
// listed get the general text of GetExceptionDescription.
constexpr Description kDescriptions[] = {
    {0x40010005u, "a Control-C"},
    {0x40010008u, "a Control-Break"},
    {0x80000002u, "a Datatype Misalignment"},
    {0x80000003u, "a Breakpoint"},
    {0xC0000005u, "an Access Violation"},
    {0xC0000006u, "an In Page Error"},
    {0xC0000017u, "a No Memory"},
    {0xC000001Du, "an Illegal Instruction"},
    {0xC0000025u, "a Noncontinuable Exception"},
    {0xC0000026u, "an Invalid Disposition"},
    {0xC000008Cu, "a Array Bounds Exceeded"},
    {0xC000008Du, "a Float Denormal Operand"},
    {0xC000008Eu, "a Float Divide by Zero"},
    {0xC000008Fu, "a Float Inexact Result"},
    {0xC0000090u, "a Float Invalid Operation"},
    {0xC0000091u, "a Float Overflow"},
    {0xC0000092u, "a Float Stack Check"},
    {0xC0000093u, "a Float Underflow"},
    {0xC0000094u, "an Integer Divide by Zero"},
    {0xC0000095u, "an Integer Overflow"},
    {0xC0000096u, "a Privileged Instruction"},
    {0xC00000FDu, "a Stack Overflow"},
    {0xC0000142u, "a DLL Initialization Failed"},
    {0xE06D7363u, "a Microsoft C++ Exception"},
    {EXCEPTION_ABORT_SIGNAL, "an Abort"},
};

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "no signal";
    }
}

// The module's GNU build id as hex text, from its notes in memory; false
// when it has none or its headers cannot be read.
bool ReadBuildId(ULONG_PTR base, char* out, size_t size)
{
    Elf64_Ehdr eh;
    // base must be where the file's first bytes are mapped, as the ELF header is read from there.
    // More than 256 program headers are refused because they go into a fixed array.
    if (!ReadMemory(base, &eh, sizeof eh) || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
        eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 || eh.e_phnum > 256)
        return false;
    Elf64_Phdr ph[256];
    if (!ReadMemory(base + eh.e_phoff, ph, sizeof(Elf64_Phdr) * eh.e_phnum))
        return false;
    ULONG_PTR firstLoad = ~static_cast<ULONG_PTR>(0);
    for (int i = 0; i < eh.e_phnum; ++i)
        if (ph[i].p_type == PT_LOAD && ph[i].p_vaddr < firstLoad)
            firstLoad = ph[i].p_vaddr;
    if (firstLoad == ~static_cast<ULONG_PTR>(0))
        return false;
    // The bias turns addresses of the file into addresses of the process. A library linked at 0
    // gets its base as bias; a program linked and loaded at 0x400000 gets 0.
    const ULONG_PTR bias = base - (firstLoad & ~static_cast<ULONG_PTR>(0xFFF));
    unsigned char notes[4096];
    for (int i = 0; i < eh.e_phnum; ++i) {
        if (ph[i].p_type != PT_NOTE || ph[i].p_memsz > sizeof notes || ph[i].p_memsz < sizeof(Elf64_Nhdr))
            continue;
        if (!ReadMemory(bias + ph[i].p_vaddr, notes, ph[i].p_memsz))
            continue;
        size_t at = 0;
        while (at + sizeof(Elf64_Nhdr) <= ph[i].p_memsz) {
            Elf64_Nhdr nh;
            std::memcpy(&nh, notes + at, sizeof nh);
            const size_t nameAt = at + sizeof nh;
            // Name and description are each padded to a multiple of 4. With the 12-byte note
            // header, the name GNU with its null (4 bytes) and a 20-byte id, the id starts 16
            // bytes behind the note's start and the next note 36 bytes behind it.
            const size_t descAt = nameAt + ((nh.n_namesz + 3) & ~3u);
            const size_t next = descAt + ((nh.n_descsz + 3) & ~3u);
            if (next > ph[i].p_memsz)
                break;
            if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 && std::memcmp(notes + nameAt, "GNU", 4) == 0) {
                size_t w = 0;
                // Two digits per byte, with room for the terminator checked before each: a buffer
                // of 129 bytes takes an id of up to 64 bytes, and a longer one is cut.
                for (size_t k = 0; k < nh.n_descsz && w + 3 <= size; ++k, w += 2)
                    std::snprintf(out + w, 3, "%02x", notes[descAt + k]);
                out[w < size ? w : size - 1] = '\0';
                return nh.n_descsz > 0;
            }
            at = next;
        }
    }
    return false;
}

// MemTotal and the other values of /proc/meminfo, in bytes; 0 when missing.
unsigned long long MemInfoValue(const char* text, const char* key)
{
    // Takes the first place where key occurs and reads the number behind it. The kernel gives
    // these values in kB, hence the factor 1024.
    const char* p = std::strstr(text, key);
    if (!p)
        return 0;
    p += std::strlen(key);
    while (*p == ' ' || *p == ':')
        ++p;
    return std::strtoull(p, nullptr, 10) * 1024ull;
}

// Rounds up: 1048576 bytes give 1 and 1048577 give 2.
int MegaBytes(unsigned long long bytes) { return static_cast<int>((bytes + 1048575ull) / 1048576ull); }

} // namespace

// ============================================================ public: filter

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter)
{
    // Like the Win32 call of this name, this replaces the filter and returns the old one. A null
    // filter is allowed and lets a crash end the process without a report. The signal handlers are
    // set up on the first call only, and later calls do not remove them.
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = g_filter.exchange(filter);
    if (!g_installed.exchange(true)) {
        // What the handler relies on is prepared before sigaction, so a crash from then on finds
        // the texts, the reporter and the alternate stack already set up.
        PrepareTexts();
        StartReporter();
        InstallAlternateStack();
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        // While the handler runs, all five fatal signals are blocked in its thread, so one sent
        // from outside does not interrupt the filter.
        for (int signal : kFatalSignals)
            sigaddset(&sa.sa_mask, signal);
        for (int signal : kFatalSignals)
            ::sigaction(signal, &sa, nullptr);
    }
    return previous;
}

// ===================================================== CVersionResource

CVersionResource::CVersionResource(LPCSTR modulePath)
{
    // The result of Init is not kept here; a path without a version leaves all numbers 0 and the
    // texts empty.
    CopyTextTo(m_path, sizeof m_path, modulePath);
    Init();
}

void CVersionResource::Release()
{
    m_fixed = VS_FIXEDFILEINFO{};
    m_company[0] = m_product[0] = m_description[0] = '\0';
}

bool CVersionResource::Init()
{
    Release();
    // The version of a shared object is the number chain behind ".so.".
    const char* name = BaseName(m_path);
    const char* so = std::strstr(name, ".so.");
    if (!so)
        return false;
    // For libx.so.1.2.3 the parts become 1, 2, 3 and 0, packed below as 0x00010002 and 0x00030000.
    // Missing parts stay 0, a part above 65535 is capped at 65535, and anything behind the fourth
    // is ignored.
    WORD parts[4] = {0, 0, 0, 0};
    const char* p = so + 4;
    int count = 0;
    while (count < 4 && *p >= '0' && *p <= '9') {
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        parts[count++] = static_cast<WORD>(v > 0xFFFF ? 0xFFFF : v);
        p = end;
        if (*p != '.')
            break;
        ++p;
    }
    if (count == 0)
        return false;
    m_fixed.dwSignature = 0xFEEF04BDu;
    m_fixed.dwStrucVersion = 0x00010000u;
    m_fixed.dwFileVersionMS = MAKELONG(parts[1], parts[0]);
    m_fixed.dwFileVersionLS = MAKELONG(parts[3], parts[2]);
    m_fixed.dwProductVersionMS = m_fixed.dwFileVersionMS;
    m_fixed.dwProductVersionLS = m_fixed.dwFileVersionLS;
    m_fixed.dwFileType = 2; // a library
    return true;
}

void CVersionResource::GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const
{
    // Undoes the packing of Init: the high word of each pair is the earlier part.
    major = HIWORD(m_fixed.dwFileVersionMS);
    minor = LOWORD(m_fixed.dwFileVersionMS);
    build = HIWORD(m_fixed.dwFileVersionLS);
    revision = LOWORD(m_fixed.dwFileVersionLS);
}

void CVersionResource::GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const
{
    major = HIWORD(m_fixed.dwProductVersionMS);
    minor = LOWORD(m_fixed.dwProductVersionMS);
    build = HIWORD(m_fixed.dwProductVersionLS);
    revision = LOWORD(m_fixed.dwProductVersionLS);
}

void CVersionResource::CopyText(const char* text, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // The whole buffer is cleared and at most size - 2 characters are copied, so at least two
    // nulls follow the text. A size of 199 takes 197 characters; sizes 1 and 2 give an empty text.
    std::memset(buffer, 0, static_cast<size_t>(size));
    if (size > 2 && text)
        std::memcpy(buffer, text, strnlen(text, static_cast<size_t>(size - 2)));
}

// ========================================================= CCrashHandler

void CCrashHandler::EnableFullDump(bool enable) { g_fullDump.store(enable); }

bool CCrashHandler::IsFullDumpEnabled() { return g_fullDump.load(); }

LPCSTR CCrashHandler::GetExceptionDescription(DWORD code)
{
    for (const Description& d : kDescriptions)
        if (d.code == code)
            return d.text;
    return "an Unknown exception type";
}

// Lets another thread write the report, on a stack that the crash has not used up, and blocks
// until it is done. Used as a filter, its result 0 means EXCEPTION_CONTINUE_SEARCH, so
// OnFatalSignal goes on to end the process. If no reporter can be had, Handle runs right here.
LONG CCrashHandler::HandleOnThread(EXCEPTION_POINTERS* pointers)
{
    if (pointers && pointers->ExceptionRecord &&
        pointers->ExceptionRecord->ExceptionCode == EXCEPTION_STACK_OVERFLOW)
        DebugOutput("A stack overflow occurred\n");
    g_exceptionInfo.ThreadId = static_cast<DWORD>(CurrentThreadId());
    g_exceptionInfo.ExceptionPointers = pointers;
    g_exceptionInfo.ClientPointers = FALSE;
    // In a signal handler no thread may be started: the reporter waits from
    // the installation on. Outside one it is started here when missing.
    const bool inSignal = g_activeThread.load() == CurrentThreadId();
    if (!g_reporterReady.load() && (inSignal || !StartReporter())) {
        Handle(pointers);
        return 0;
    }
    WriteAll(g_requestPipe[1], &pointers, sizeof pointers);
    char done = 0;
    for (;;) {
        // Only an interruption repeats the read; a failed one ends the wait as well, so the
        // crashed thread does not loop on a broken pipe.
        const ssize_t n = ::read(g_donePipe[0], &done, 1);
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    return 0;
}

DWORD CCrashHandler::Handle(LPVOID pointerArgument)
{
    // The first caller takes the flag and nothing sets it again, so Handle writes one set of files
    // per process at most. The flag is spent even when the folder cannot be made.
    if (!g_armed.exchange(false))
        return 0;
    EXCEPTION_POINTERS* pointers = static_cast<EXCEPTION_POINTERS*>(pointerArgument);
    PrepareTexts();
    // Without a folder the files would land in the root folder: skip them.
    if (g_folder[0] == '\0' || !CreatePrivateFolderChain(g_folder))
        return 0;
    char stamp[32];
    FormatLocalTime(std::time(nullptr), stamp, sizeof stamp, false);
    // The extra 320 bytes cover what follows the folder: 10 characters of prefix, up to 255 of
    // program name, an underscore, 15 of time stamp and 4 of extension make 285.
    char path[sizeof g_folder + 320];
    std::snprintf(path, sizeof path, "%s/MiniDump_%s_%s.dmp", g_folder, g_programName, stamp);
    // The small files come first, so trouble during the full dump, which may hold 256 MiB of
    // memory, leaves them complete. All files of a crash share one time stamp.
    WriteDump(path, pointers, false);
    std::snprintf(path, sizeof path, "%s/CrashLog_%s_%s.txt", g_folder, g_programName, stamp);
    WriteCrashLog(path, pointers, "CCrashHandler::Handle");
    if (g_fullDump.load()) {
        std::snprintf(path, sizeof path, "%s/FullDump_%s_%s.dmp", g_folder, g_programName, stamp);
        WriteDump(path, pointers, true);
    }
    return 0;
}

void CCrashHandler::WriteDump(LPCSTR path, EXCEPTION_POINTERS* pointers, bool full)
{
    const int fd = CreatePrivateFile(path);
    if (fd < 0)
        return;
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    const CONTEXT* context = pointers ? pointers->ContextRecord : nullptr;
    DumpHeader header{};
    std::memcpy(header.magic, "HVLCORE1", 8);
    header.version = 1;
    header.kind = full ? 2 : 1;
    header.processId = static_cast<DWORD>(::getpid());
    header.threadId = pointers ? g_exceptionInfo.ThreadId : static_cast<DWORD>(CurrentThreadId());
    if (record) {
        header.signal = static_cast<DWORD>(record->Signal);
        header.signalCode = record->SignalCode;
        header.exceptionCode = record->ExceptionCode;
        if (record->NumberParameters >= 2)
            header.faultAddress = record->ExceptionInformation[1];
    }
    header.time = static_cast<DWORD64>(std::time(nullptr));
    WriteAll(fd, &header, sizeof header);
    if (context)
        WriteSection(fd, "CTXT", context, sizeof *context);
    LoadMaps();
    WriteSection(fd, "MAPS", g_maps, g_mapsLength);

    const DWORD64 limit = full ? kFullDumpLimit : kMiniDumpLimit;
    DWORD64 used = 0;
    bool cut = false;
    // The budget is shared by all runs. With 30 of a mini dump's 32 MiB used, a run of 5 MiB is
    // shortened to 2; cut then stops the page walk and later sets the flag in the header.
    auto dumpRun = [&](ULONG_PTR start, ULONG_PTR end) {
        DWORD64 length = end - start;
        if (used + length > limit) {
            length = limit - used;
            cut = true;
        }
        if (length == 0)
            return;
        WriteMemorySection(fd, start, length);
        used += length;
    };
    // Only pages the process has touched are written: untouched pages of a
    // mapping are zeros, and reservations would otherwise fill the dump.
    const ULONG_PTR page = static_cast<ULONG_PTR>(::sysconf(_SC_PAGESIZE));
    auto dump = [&](ULONG_PTR start, ULONG_PTR end) {
        start &= ~(page - 1);
        ULONG_PTR runStart = 0;
        bool inRun = false;
        for (ULONG_PTR at = start; at < end && !cut;) {
            const size_t pages = static_cast<size_t>((end - at + page - 1) / page);
            const size_t n = pages < sizeof g_residency ? pages : sizeof g_residency;
            // mincore tells page by page what is in memory. If the call fails for a range, all of
            // its pages count as present and are still written, with zeros for what cannot be
            // read.
            const bool known = ::mincore(reinterpret_cast<void*>(at), n * page, g_residency) == 0;
            for (size_t i = 0; i < n; ++i) {
                const ULONG_PTR address = at + i * page;
                const bool resident = !known || (g_residency[i] & 1);
                // Neighbouring present pages are joined into one run, which may go on into the
                // next round. Pages present, present, absent, present give two sections: one for
                // pages 0 and 1 and one for page 3.
                if (resident && !inRun) {
                    runStart = address;
                    inRun = true;
                } else if (!resident && inRun) {
                    dumpRun(runStart, address);
                    inRun = false;
                }
            }
            at += n * page;
        }
        if (inRun)
            dumpRun(runStart, end);
    };
    // The mappings text is kept aside: the memory walk below reads g_maps.
    const char* p = g_maps;
    MapEntry e;
    if (!full && context) {
        MapEntry stack;
        // The stack is written first, so it gets its share of the budget before the data segments.
        // The live frames lie from the stack pointer upwards. The pointer is rounded down to 16
        // bytes, or moved up to the start of the mapping after an overflow.
        if (FindStack(static_cast<ULONG_PTR>(context->Rsp), stack)) {
            const ULONG_PTR sp = static_cast<ULONG_PTR>(context->Rsp) < stack.start
                                     ? stack.start
                                     : static_cast<ULONG_PTR>(context->Rsp) & ~static_cast<ULONG_PTR>(15);
            const ULONG_PTR end = stack.end - sp > kMiniStackLimit ? sp + kMiniStackLimit : stack.end;
            dumpRun(sp, end);
        }
    }
    // p and e point into g_maps, so nothing called in this loop may reload the mappings.
    while (NextMap(p, e)) {
        if (e.perms[0] != 'r' || e.perms[1] != 'w' || IsSpecialMapping(e))
            continue;
        if (full) {
            if (e.end - e.start > kReservationSize)
                continue;
        } else if (e.pathLength == 0 || e.path[0] != '/') {
            continue; // the mini dump keeps the modules' data segments only
        }
        dump(e.start, e.end);
    }
    if (cut) {
        // The header has already been written, so its flags field is patched in place; 1 means
        // that the budget cut the contents.
        const DWORD flags = 1;
        ::pwrite(fd, &flags, sizeof flags, offsetof(DumpHeader, flags));
    }
    ::close(fd);
}

CString CCrashHandler::GetCrashDumpFolder(bool create)
{
    CString folder;
    // PrepareTexts asks with create false: for a report, the folder is made only at the crash, by
    // CreatePrivateFolderChain.
    const CString sub = CString("HVL/CrashDumps/") + GetModuleFileTitle(true);
    GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, sub, folder, create);
    return folder;
}

CString CCrashHandler::GetProgramName(bool stripExtension)
{
    CString name = GetModuleFileTitle(true);
    if (stripExtension)
        name = RemoveFileExtension(name);
    // Tested after the extension is gone, so that a name made of an extension alone is replaced
    // too.
    if (name.IsEmpty())
        name = "Unknown";
    return name;
}

CString CCrashHandler::GetTimestamp()
{
    ::tzset(); // a changed TZ counts, as for the system clocks
    char text[32];
    FormatLocalTime(std::time(nullptr), text, sizeof text, false);
    return text;
}

CString CCrashHandler::FormatFileTime(const FILETIME& fileTime)
{
    ::tzset();
    char text[64];
    FormatLocalTime(FileTimeToUnix(fileTime), text, sizeof text, true);
    return text;
}

void CCrashHandler::ReportPrintf(int file, LPCSTR format, ...)
{
    if (g_pending > kReportFlushLimit)
        FlushReport(file);
    char text[kReportChunk + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0)
        return;
    // vsnprintf returns the length the full text would have, so n can exceed the buffer; no more
    // than the 1024 characters that were stored are copied.
    const int length = n < kReportChunk ? n : kReportChunk;
    std::memcpy(g_report + g_pending, text, static_cast<size_t>(length));
    g_pending += length;
}

void CCrashHandler::FlushReport(int file)
{
    // The pending text is dropped even when there is no valid file, so the buffer is free again in
    // any case.
    if (g_pending > 0 && file >= 0)
        WriteAll(file, g_report, static_cast<size_t>(g_pending));
    g_pending = 0;
}

void CCrashHandler::WriteSystemInfo(int file)
{
    PrepareTexts();
    char when[64];
    FormatLocalTime(std::time(nullptr), when, sizeof when, true);
    ReportPrintf(file, "Error occurred at %s.\r\n", when);
    ReportPrintf(file, "%s \r\n", g_modulePath[0] ? g_modulePath : "Unknown");
    ReportPrintf(file, "Operating system:  %s.\r\n", g_osText);
#if defined(__x86_64__)
    const int processorType = 8664; // the AMD64 processor type
#else
    const int processorType = 0;
#endif
    ReportPrintf(file, "%d processor(s), type %d.\r\n", static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)),
                 processorType);

    char meminfo[8192];
    ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo);
    const unsigned long long total = MemInfoValue(meminfo, "MemTotal");
    const unsigned long long available = MemInfoValue(meminfo, "MemAvailable");
    const unsigned long long swapTotal = MemInfoValue(meminfo, "SwapTotal");
    const unsigned long long swapFree = MemInfoValue(meminfo, "SwapFree");
    char status[8192];
    ReadSmallFile("/proc/self/status", status, sizeof status);
    const unsigned long long used = MemInfoValue(status, "VmSize");
    // The user part of the address space: the limit when one is set, else
    // the 47-bit user half of x86-64.
    unsigned long long space = 0x7FFFFFFFF000ull;
    rlimit rl{};
    if (::getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        space = rl.rlim_cur;
    // With 16 GiB in total and 4 available this gives (16 - 4) * 100 / 16 = 75. A missing total
    // gives 0 instead of a division by zero.
    const int load = total ? static_cast<int>((total - available) * 100 / total) : 0;
    ReportPrintf(file, "%d%% memory in use.\r\n", load);
    ReportPrintf(file, "%d MBytes physical memory.\r\n", MegaBytes(total));
    ReportPrintf(file, "%d MBytes physical memory free.\r\n", MegaBytes(available));
    // Physical memory and swap are added, because the Win32 figure of this name is the commit
    // limit and not the swap file alone.
    ReportPrintf(file, "%d MBytes paging file.\r\n", MegaBytes(total + swapTotal));
    ReportPrintf(file, "%d MBytes paging file free.\r\n", MegaBytes(available + swapFree));
    // The 47-bit default prints as 134217728 MBytes, because the missing last page is rounded up.
    ReportPrintf(file, "%d MBytes user address space.\r\n", MegaBytes(space));
    ReportPrintf(file, "%d MBytes user address space free.\r\n", MegaBytes(space > used ? space - used : 0));
}

void CCrashHandler::WriteStack(int file, ULONG_PTR stackPointer, ULONG_PTR stackBase)
{
    ReportPrintf(file, "\r\n\r\nStack:\r\n");
    // The base is the high end, as the stack grows downwards. 0 asks for the end of the mapping
    // that FindStack gives for the pointer; without such a mapping the dump stays empty.
    if (stackBase == 0) {
        LoadMaps();
        MapEntry stack;
        if (FindStack(stackPointer, stack)) {
            stackBase = stack.end;
            // After a stack overflow the pointer may lie below the stack:
            // the dump then starts at the stack's lowest address.
            if (stackPointer < stack.start)
                stackPointer = stack.start;
        } else {
            stackBase = stackPointer;
        }
    }
    // At most 0x3000 bytes are shown: 3072 words, or 768 rows of four.
    const ULONG_PTR end = stackBase < stackPointer + kStackDumpBytes ? stackBase : stackPointer + kStackDumpBytes;
    const size_t words = end > stackPointer ? static_cast<size_t>(end - stackPointer) / 4 : 0;
    // Reads what can be read; a short read ends the dump with the message.
    size_t readable = words * 4;
    // When the block cannot be read in one go, words are read one at a time up to the first
    // failure, so the readable part is still printed.
    if (!ReadMemory(stackPointer, g_stackBytes, readable)) {
        readable = 0;
        while (readable < words * 4 && ReadMemory(stackPointer + readable, g_stackBytes + readable, 4))
            readable += 4;
    }
    const size_t readWords = readable / 4;
    for (size_t row = 0; row < readWords; row += 4) {
        const size_t inRow = readWords - row < 4 ? readWords - row : 4;
        ReportPrintf(file, "0x%016llx: ", static_cast<unsigned long long>(stackPointer + row * 4));
        for (size_t w = 0; w < inRow; ++w) {
            DWORD word;
            std::memcpy(&word, g_stackBytes + (row + w) * 4, 4);
            ReportPrintf(file, "%08x ", word);
        }
        // A missing word takes nine blanks, the width of eight digits and a space, which keeps the
        // character column aligned in a short last row.
        for (size_t w = inRow; w < 4; ++w)
            ReportPrintf(file, "         ");
        char chars[17];
        for (size_t b = 0; b < inRow * 4; ++b) {
            const unsigned char c = g_stackBytes[row * 4 + b];
            chars[b] = c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '.';
        }
        chars[inRow * 4] = '\0';
        ReportPrintf(file, "%s\r\n", chars);
    }
    if (readWords < words) {
        ReportPrintf(file, "Exception encountered during stack dump.\r\n");
        return;
    }
    ReportPrintf(file, "\r\n");
}

bool CCrashHandler::WriteModuleInfo(int file, ULONG_PTR base, int number)
{
    LoadMaps();
    MapEntry first;
    // The base must be the start of a file mapping at offset 0 whose contents begin with the ELF
    // magic. Data files mapped from their start fail the second test, and the false result keeps
    // the number free for the next module.
    if (!FindMap(base, first) || first.start != base || first.offset != 0 || first.pathLength == 0 ||
        first.path[0] != '/')
        return false;
    unsigned char magic[4];
    if (!ReadMemory(base, magic, sizeof magic) || std::memcmp(magic, ELFMAG, SELFMAG) != 0)
        return false;
    // The image runs to the end of the file's last mapping of this load.
    ULONG_PTR imageEnd = first.end;
    const char* p = g_maps;
    MapEntry e;
    while (NextMap(p, e)) {
        // For mappings 0x1000-0x2000 at offset 0 and 0x2000-0x5000 at offset 0x1000, the image
        // ends at 0x5000 and its size is 0x4000. Mappings with another path or none in between are
        // passed over.
        if (e.start <= base || !SamePath(e, first))
            continue;
        if (e.offset == 0)
            break; // the next load of the same file
        imageEnd = e.end;
    }
    char path[1024];
    CopyPath(first, path, sizeof path);

    char buildId[129];
    if (!ReadBuildId(base, buildId, sizeof buildId))
        CopyTextTo(buildId, sizeof buildId, "none");
    long long fileSize = 0;
    char fileTime[64] = "";
    struct stat st {};
    // A path that can no longer be found leaves size 0 and an empty time; the module is listed all
    // the same.
    if (::stat(path, &st) == 0) {
        fileSize = static_cast<long long>(st.st_size);
        FormatLocalTime(st.st_mtime, fileTime, sizeof fileTime, true);
    }
    CVersionResource version(path);
    char company[199], product[199], description[199];
    version.GetCompanyName(company, sizeof company);
    version.GetProductName(product, sizeof product);
    version.GetFileDescription(description, sizeof description);
    WORD fv[4], pv[4];
    version.GetFileVersion(fv[0], fv[1], fv[2], fv[3]);
    version.GetProductVersion(pv[0], pv[1], pv[2], pv[3]);

    ReportPrintf(file, "Module %d\r\n", number);
    ReportPrintf(file, "%s\r\n", path);
    ReportPrintf(file, "Image Base: 0x%016llx  Image Size: 0x%08llx\r\n", static_cast<unsigned long long>(base),
                 static_cast<unsigned long long>(imageEnd - base));
    ReportPrintf(file, "Build Id:   %s\r\n", buildId);
    ReportPrintf(file, "File Size:  %-10lld  File Time:  %s\r\n", fileSize, fileTime);
    ReportPrintf(file, "Version Information:\r\n");
    ReportPrintf(file, "   Company:    %s\r\n", company);
    ReportPrintf(file, "   Product:    %s\r\n", product);
    ReportPrintf(file, "   FileDesc:   %s\r\n", description);
    ReportPrintf(file, "   FileVer:    %d.%d.%d.%d\r\n", fv[0], fv[1], fv[2], fv[3]);
    ReportPrintf(file, "   ProdVer:    %d.%d.%d.%d\r\n", pv[0], pv[1], pv[2], pv[3]);
    ReportPrintf(file, "\r\n");
    return true;
}

void CCrashHandler::WriteCrashLog(LPCSTR path, EXCEPTION_POINTERS* pointers, LPCSTR label)
{
    const int fd = CreatePrivateFile(path);
    if (fd < 0) {
        DebugOutput("Error creating exception report\r\n");
        return;
    }
    PrepareTexts();
    // Drops text left by an earlier report, since the buffer is shared.
    g_pending = 0;
    static EXCEPTION_RECORD noRecord{};
    static CONTEXT noContext{};
    // Missing pointers give a log with zeros in their place; code 0 is then described as an
    // unknown exception type.
    const EXCEPTION_RECORD& record = pointers && pointers->ExceptionRecord ? *pointers->ExceptionRecord : noRecord;
    const CONTEXT& context = pointers && pointers->ContextRecord ? *pointers->ContextRecord : noContext;

    LoadMaps();
    char crashModule[256] = "Unknown";
    MapEntry where;
    // Only files count as a module; anonymous memory and names in brackets such as [stack] leave
    // it Unknown.
    if (FindMap(static_cast<ULONG_PTR>(context.Rip), where) && where.pathLength > 0 && where.path[0] == '/') {
        char full[1024];
        CopyPath(where, full, sizeof full);
        CopyTextTo(crashModule, sizeof crashModule, BaseName(full));
    }
    const char* program = g_modulePath[0] ? BaseName(g_modulePath) : "Unknown";

    ReportPrintf(fd, "%s caused %s (0x%08x) \r\nin module %s at %04x:%016llx.\r\n\r\n", program,
                 GetExceptionDescription(record.ExceptionCode), record.ExceptionCode, crashModule, context.SegCs,
                 static_cast<unsigned long long>(context.Rip));
    ReportPrintf(fd, "Exception handler called in %s.\r\n", label ? label : "");
    ReportPrintf(fd, "Signal %d (%s), code %d.\r\n", record.Signal, SignalName(record.Signal), record.SignalCode);
    WriteSystemInfo(fd);
    if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
        ReportPrintf(fd, "%s location %08llx caused an access violation.\r\n",
                     record.ExceptionInformation[0] ? "Write to" : "Read from",
                     static_cast<unsigned long long>(record.ExceptionInformation[1]));

    ReportPrintf(fd, "\r\n");
    ReportPrintf(fd, "Context:\r\n");
    ReportPrintf(fd, "RDI:    0x%016llx  RSI: 0x%016llx  RAX:   0x%016llx\r\n",
                 static_cast<unsigned long long>(context.Rdi), static_cast<unsigned long long>(context.Rsi),
                 static_cast<unsigned long long>(context.Rax));
    ReportPrintf(fd, "RBX:    0x%016llx  RCX: 0x%016llx  RDX:   0x%016llx\r\n",
                 static_cast<unsigned long long>(context.Rbx), static_cast<unsigned long long>(context.Rcx),
                 static_cast<unsigned long long>(context.Rdx));
    ReportPrintf(fd, "RIP:    0x%016llx  RBP: 0x%016llx  SegCs: 0x%08x\r\n",
                 static_cast<unsigned long long>(context.Rip), static_cast<unsigned long long>(context.Rbp),
                 context.SegCs);
    ReportPrintf(fd, "EFlags: 0x%08x  RSP: 0x%016llx  SegSs: 0x%08x\r\n", context.EFlags,
                 static_cast<unsigned long long>(context.Rsp), context.SegSs);
    ReportPrintf(fd, "R8:     0x%016llx  R9:  0x%016llx  R10:   0x%016llx\r\n",
                 static_cast<unsigned long long>(context.R8), static_cast<unsigned long long>(context.R9),
                 static_cast<unsigned long long>(context.R10));
    ReportPrintf(fd, "R11:    0x%016llx  R12: 0x%016llx  R13:   0x%016llx\r\n",
                 static_cast<unsigned long long>(context.R11), static_cast<unsigned long long>(context.R12),
                 static_cast<unsigned long long>(context.R13));
    ReportPrintf(fd, "R14:    0x%016llx  R15: 0x%016llx\r\n", static_cast<unsigned long long>(context.R14),
                 static_cast<unsigned long long>(context.R15));

    ReportPrintf(fd, "\r\nBytes at CS:EIP:\r\n");
    unsigned char code[16];
    const bool codeReadable = ReadMemory(static_cast<ULONG_PTR>(context.Rip), code, sizeof code);
    for (size_t i = 0; i < sizeof code; ++i) {
        unsigned char byte;
        if (codeReadable)
            ReportPrintf(fd, "%02x ", code[i]);
        else if (ReadMemory(static_cast<ULONG_PTR>(context.Rip) + i, &byte, 1))
            ReportPrintf(fd, "%02x ", byte);
        else
            ReportPrintf(fd, "?? ");
    }

    WriteStack(fd, static_cast<ULONG_PTR>(context.Rsp));

    // Modules: the ELF images of files, in address order, each load once.
    LoadMaps();
    int number = 1;
    ULONG_PTR lastBase = 0;
    const char* p = g_maps;
    MapEntry e;
    // WriteModuleInfo reloads the mappings text; walk a copy of the bases.
    static ULONG_PTR bases[4096];
    size_t count = 0;
    // Offset 0 marks the beginning of a file, so the later segments of a module are not entered as
    // modules of their own. The list stops at 4096 bases.
    while (NextMap(p, e) && count < std::size(bases))
        if (e.offset == 0 && e.pathLength > 0 && e.path[0] == '/' && e.start > lastBase) {
            bases[count++] = e.start;
            lastBase = e.start;
        }
    for (size_t i = 0; i < count; ++i)
        if (WriteModuleInfo(fd, bases[i], number))
            ++number;

    ReportPrintf(fd, "\r\n===== [end of %s] =====\r\n", "crash log");
    // The last text is still in the buffer and would be missing from the file without this flush
    // before the close.
    FlushReport(fd);
    ::close(fd);
}
