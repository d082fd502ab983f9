// The crash handler: when the process dies of a fault it leaves a crash log
// and memory dumps for later analysis, in the folder
//   <local application data>/HVL/CrashDumps/<program file name>/
// as CrashLog_<program>_<yyyymmdd-hhmmss>.txt, MiniDump_<...>.dmp and, while
// the full dump is on (the default), FullDump_<...>.dmp. Every file is
// created with mode 0600: the dumps hold the process's memory.
//
// On Linux an unhandled exception is a fatal signal: SIGSEGV, SIGBUS,
// SIGFPE, SIGILL or SIGABRT. SetUnhandledExceptionFilter installs handlers
// for them (on an alternate signal stack of the installing thread, so that a
// stack overflow of that thread is caught too) and starts the reporting
// thread, which waits on a pipe. The signal handler itself only fills a
// static exception record from the signal information and the register
// context and calls the filter; CCrashHandler::HandleOnThread hands the
// record to the waiting reporting thread through the pipe (write(2) and
// read(2) only, both safe in a signal handler) and blocks until the report
// is written. The reporting thread writes with fixed buffers and system
// calls; the texts that need the heap (folder, program, system version) are
// taken when the handler is installed. It reads the process's memory through
// process_vm_readv (or /proc/self/mem), so an unreadable address is reported
// in the text instead of faulting.
//
// Dump format (both dumps; little-endian; written by our own code):
//   header, 64 bytes:
//     0  "HVLCORE1"          8  u32 format version (1)
//     12 u32 kind: 1 mini, 2 full
//     16 u32 process id      20 u32 crashing thread id
//     24 u32 signal          28 i32 signal code (si_code)
//     32 u64 fault address   40 u32 exception code
//     44 u32 flags: bit 0 memory cut at the size limit
//     48 u64 time, seconds since 1970 UTC        56 u64 reserved
//   then sections to the end of the file, each
//     char[4] tag, u32 reserved, u64 payload length, payload:
//     "CTXT" the CONTEXT record below (its layout, sizeof(CONTEXT) bytes)
//     "MAPS" the text of /proc/self/maps at the time of the crash
//     "MEM " u64 start address, u64 flags (bit 0: unreadable pages written as
//            zeros), then the memory of [start, start + payload length - 16)
// The mini dump holds the crashing thread's stack (at most 1 MiB above the
// stack pointer) and the writable data segments of the loaded modules; the
// full dump every readable, writable mapping except address-space
// reservations larger than 1 GiB. Memory is cut at 32 MiB for the mini dump
// and 256 MiB for the full dump, so a crash never fills the disk.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"
#include "platform/win32/VersionInfo.h"

// --------------------------------------------------- exception records

// Exception codes the signals map to.
inline constexpr DWORD EXCEPTION_DATATYPE_MISALIGNMENT = 0x80000002u; // SIGBUS, misaligned
inline constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;            // SIGTRAP
inline constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;      // SIGSEGV
inline constexpr DWORD EXCEPTION_IN_PAGE_ERROR = 0xC0000006u;         // SIGBUS, other
inline constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;   // SIGILL
inline constexpr DWORD EXCEPTION_ARRAY_BOUNDS_EXCEEDED = 0xC000008Cu; // SIGFPE, subscript
inline constexpr DWORD EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008Eu;
inline constexpr DWORD EXCEPTION_FLT_INEXACT_RESULT = 0xC000008Fu;
inline constexpr DWORD EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090u;
inline constexpr DWORD EXCEPTION_FLT_OVERFLOW = 0xC0000091u;
inline constexpr DWORD EXCEPTION_FLT_UNDERFLOW = 0xC0000093u;
inline constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
inline constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
inline constexpr DWORD EXCEPTION_PRIV_INSTRUCTION = 0xC0000096u;
inline constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu; // SIGSEGV beside the stack pointer
// Not a Windows code: the process aborted itself (SIGABRT, abort()).
inline constexpr DWORD EXCEPTION_ABORT_SIGNAL = 0xE0000006u;

inline constexpr int EXCEPTION_MAXIMUM_PARAMETERS = 15;

struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    PVOID ExceptionAddress; // the instruction pointer
    DWORD NumberParameters;
    // Access violations: [0] 0 read, 1 write; [1] the address.
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
    // The signal behind the exception and its si_code.
    int Signal;
    int SignalCode;
};

// The registers of the crashing thread (x86-64; on other processors the
// instruction and stack pointers only).
struct CONTEXT {
    DWORD64 Rax, Rbx, Rcx, Rdx, Rsi, Rdi, Rbp, Rsp;
    DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
    DWORD64 Rip;
    DWORD EFlags;
    WORD SegCs, SegSs;
};
static_assert(sizeof(CONTEXT) == 144);

struct EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    CONTEXT* ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

// Results of an unhandled-exception filter.
inline constexpr LONG EXCEPTION_EXECUTE_HANDLER = 1;
inline constexpr LONG EXCEPTION_CONTINUE_SEARCH = 0;
inline constexpr LONG EXCEPTION_CONTINUE_EXECUTION = -1;

using LPTOP_LEVEL_EXCEPTION_FILTER = LONG (*)(EXCEPTION_POINTERS*);

// Installs the process's filter for fatal signals and returns the previous
// one (null the first time). The filter runs on the crashing thread, in the
// signal handler: it may call CCrashHandler::HandleOnThread, but nothing that
// allocates. Unless it answers EXCEPTION_CONTINUE_EXECUTION, the process then
// ends by the signal (as Windows ends it after the filter), so a parent sees
// the crash. A second fatal signal while a filter runs ends the process at
// once when it comes from the reporting thread, and waits for the first
// report on any other thread. A null filter leaves the handlers installed
// and lets every fatal signal take its default course.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);

// The crashing thread's information for the dump writer.
struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    EXCEPTION_POINTERS* ExceptionPointers;
    BOOL ClientPointers;
};

// --------------------------------------------------------- version resource

// Version numbers of a module, as far as an ELF file carries them: the file
// and product versions come from the version suffix of a shared object's
// name ("libexpat.so.1.8.10" gives 1.8.10.0); ELF files carry no company,
// product or description texts, so those stay empty. Fixed buffers only, so
// it serves inside the crash report. The fixed block is the platform's VS_FIXEDFILEINFO.

class CVersionResource {
public:
    explicit CVersionResource(LPCSTR modulePath);
    ~CVersionResource() { Release(); }

    bool Init();
    void Release();

    void GetFileVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const;
    void GetProductVersion(WORD& major, WORD& minor, WORD& build, WORD& revision) const;
    DWORD GetFileFlags() const { return m_fixed.dwFileFlags; }
    DWORD GetFileOS() const { return m_fixed.dwFileOS; }
    DWORD GetFileType() const { return m_fixed.dwFileType; }
    DWORD GetFileSubtype() const { return m_fixed.dwFileSubtype; }
    // The buffer is zero-filled and receives at most size - 2 characters.
    void GetCompanyName(LPSTR buffer, int size) const { CopyText(m_company, buffer, size); }
    void GetFileDescription(LPSTR buffer, int size) const { CopyText(m_description, buffer, size); }
    void GetProductName(LPSTR buffer, int size) const { CopyText(m_product, buffer, size); }
    const VS_FIXEDFILEINFO& GetFixedInfo() const { return m_fixed; }

private:
    static void CopyText(const char* text, LPSTR buffer, int size);

    VS_FIXEDFILEINFO m_fixed{};
    char m_path[518 + 1]{};
    char m_company[519 + 1]{};
    char m_product[519 + 1]{};
    char m_description[519 + 1]{};
};

// ---------------------------------------------------------- crash handler

class CCrashHandler {
public:
    // Hands the exception to the reporting thread and waits until the report
    // is written; writes "A stack overflow occurred\n" to the debugger output
    // (standard error) first for a stack overflow. Returns 0.
    static LONG HandleOnThread(EXCEPTION_POINTERS* pointers);
    // Writes the mini dump, the crash log and (when on) the full dump, once
    // per process: a later call writes nothing. Returns 0.
    static DWORD Handle(LPVOID pointers);

    // Writes a dump (format in the file comment) of the current process; the
    // exception information is used when pointers are given. A file that
    // cannot be created is skipped.
    static void WriteDump(LPCSTR path, EXCEPTION_POINTERS* pointers, bool full);
    static void WriteCrashLog(LPCSTR path, EXCEPTION_POINTERS* pointers, LPCSTR label);

    // <local application data>/HVL/CrashDumps/<program file name>; with
    // create, the folder and its parents are created when missing.
    static CString GetCrashDumpFolder(bool create);
    // The program's file name, without its extension when asked; "Unknown"
    // when it is empty.
    static CString GetProgramName(bool stripExtension);
    // Local time as "yyyymmdd-hhmmss".
    static CString GetTimestamp();
    // The file time in local time as "m/d/yyyy hh:mm:ss", seconds in steps of
    // two.
    static CString FormatFileTime(const FILETIME& fileTime);

    // The full-memory dump is on unless switched off.
    static void EnableFullDump(bool enable = true);
    static bool IsFullDumpEnabled();

    // Report text: printf-style, at most 1024 characters per call, buffered
    // (8192 characters, written out when more than 7168 are pending) into the
    // open file. FlushReport writes what is pending.
    static void ReportPrintf(int file, LPCSTR format, ...) __attribute__((format(printf, 2, 3)));
    static void FlushReport(int file);

    // Sections of the crash log, written through ReportPrintf.
    static void WriteSystemInfo(int file);
    // The stack from stackPointer up to the lower of the stack's end and
    // stackPointer + 0x3000; stackBase 0 looks the stack's end up in the
    // process's mappings.
    static void WriteStack(int file, ULONG_PTR stackPointer, ULONG_PTR stackBase = 0);
    // The block of the module mapped at base; false without output when no
    // ELF image of a file starts there.
    static bool WriteModuleInfo(int file, ULONG_PTR base, int number);
    // The exception description ("an Access Violation").
    static LPCSTR GetExceptionDescription(DWORD code);
};
