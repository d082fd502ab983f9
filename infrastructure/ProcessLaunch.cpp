#include "infrastructure/ProcessLaunch.h"

#include "infrastructure/WindowsVersion.h"

#include "platform/win32/Job.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Process.h"
#include "platform/win32/Shell.h"
#include "platform/win32/Time.h"
#include "platform/win32/Token.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kElevationVersionCode = 510; // every system after Windows XP

// The command line as the child's splitter reads it back: each argument
// quoted and escaped where it needs it.
std::string CommandLineOf(LPCSTR executable, const std::vector<std::string>& arguments)
{
    const std::string program = executable ? executable : "";
    std::string line = program.find_first_of("\"\\") == std::string::npos ? "\"" + program + "\""
                                                                            : HvlQuoteArgument(program);
    for (const std::string& argument : arguments)
        line.append(" ").append(HvlQuoteArgument(argument));
    return line;
}

HANDLE Start(const std::string& commandLine, LPVOID environment, HANDLE out, HANDLE in, HANDLE err)
{
    STARTUPINFOA startup{};
    startup.cb = HVL_STARTUPINFOA_SIZE;
    BOOL inherit = FALSE;
    if (out || in || err) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out;
        startup.hStdInput = in;
        startup.hStdError = err;
        inherit = TRUE;
    }
    std::string writable = commandLine;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, writable.data(), nullptr, nullptr, inherit, 0, environment, nullptr, &startup,
                        &info))
        return INVALID_HANDLE_VALUE;
    CloseHandle(info.hThread);
    return info.hProcess;
}

HANDLE g_killOnCloseJob = nullptr;

} // namespace

HANDLE LaunchProcess(LPCSTR executable, LPCSTR argumentText, LPVOID environment)
{
    std::vector<std::string> arguments;
    if (argumentText && *argumentText)
        arguments.emplace_back(argumentText);
    return Start(CommandLineOf(executable, arguments), environment, nullptr, nullptr, nullptr);
}

HANDLE LaunchProcessWithHandles(LPCSTR executable, const CStringArray& arguments, LPVOID environment,
                                HANDLE standardOutput, HANDLE standardInput, HANDLE standardError)
{
    std::vector<std::string> list;
    for (INT_PTR i = 0; i < arguments.GetSize(); ++i)
        list.push_back(arguments[i].str());
    return Start(CommandLineOf(executable, list), environment, standardOutput, standardInput, standardError);
}

int LaunchProcessElevatedIfNeeded(LPCSTR executable, LPCSTR argumentText, HANDLE* process)
{
    OSVERSIONINFOEXA version{};
    GetOsVersionInfoEx(version);
    const int code = GetWindowsVersionCode(version.dwPlatformId, version.wProductType, version.dwMajorVersion,
                                           version.dwMinorVersion, version.dwBuildNumber);
    if (code > kElevationVersionCode && !HasTimeAndPriorityPrivileges()) {
        SHELLEXECUTEINFOA info{};
        info.cbSize = sizeof info;
        info.fMask = process ? SEE_MASK_NOCLOSEPROCESS : SEE_MASK_DEFAULT;
        info.lpVerb = "runas";
        info.lpFile = executable;
        info.lpParameters = argumentText;
        info.nShow = 1; // shown normally
        if (!ShellExecuteExA(&info))
            return -1;
        if (process)
            *process = info.hProcess;
        return 0;
    }
    HANDLE started = LaunchProcess(executable, argumentText, nullptr);
    if (started == INVALID_HANDLE_VALUE)
        return -1;
    if (process)
        *process = started;
    else
        CloseHandle(started);
    return 0;
}

HANDLE GetKillOnCloseJob()
{
    if (g_killOnCloseJob)
        return g_killOnCloseJob;
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        CloseHandle(job);
        return nullptr;
    }
    g_killOnCloseJob = job;
    return job;
}

bool AddProcessToKillOnCloseJob(HANDLE process)
{
    HANDLE job = GetKillOnCloseJob();
    if (!job)
        return false;
    // A process may join a job whatever other job holds it here, as from
    // Windows 8 on, so there is no version test.
    return AssignProcessToJobObject(job, process) != FALSE;
}

void CloseKillOnCloseJob()
{
    if (g_killOnCloseJob) {
        CloseHandle(g_killOnCloseJob);
        g_killOnCloseJob = nullptr;
    }
}

DWORD WaitForManyObjects(DWORD count, const HANDLE* handles, DWORD timeoutMs)
{
    if (count <= MAXIMUM_WAIT_OBJECTS)
        return WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    // One system wait takes 64 handles: the groups are tested in turn, the
    // last one waiting a short slice, until the time-out, so that a handle of
    // any group is seen within a slice of being signalled.
    constexpr DWORD kSliceMs = 5;
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        const ULONGLONG elapsed = GetTickCount64() - start;
        DWORD slice = kSliceMs;
        if (timeoutMs != INFINITE)
            slice = static_cast<DWORD>(std::min<ULONGLONG>(kSliceMs, elapsed >= timeoutMs ? 0 : timeoutMs - elapsed));
        for (DWORD first = 0; first < count; first += MAXIMUM_WAIT_OBJECTS) {
            const DWORD size = std::min<DWORD>(MAXIMUM_WAIT_OBJECTS, count - first);
            const bool last = first + size >= count;
            const DWORD result = WaitForMultipleObjects(size, handles + first, FALSE, last ? slice : 0);
            if (result < WAIT_OBJECT_0 + size)
                return first + (result - WAIT_OBJECT_0);
            if (result != WAIT_TIMEOUT)
                return result;
        }
        if (timeoutMs != INFINITE && GetTickCount64() - start >= timeoutMs)
            return WAIT_TIMEOUT;
    }
}

bool IsUserAdministrator()
{
    BOOL member = FALSE;
    if (!HvlIsMemberOfAdministrators(&member))
        throw static_cast<DWORD>(GetLastError());
    return member != FALSE;
}

bool IsAdministratorByAccessCheck() { return HvlPassesAdministratorAccessCheck() != FALSE; }

bool HasTimeAndPriorityPrivileges()
{
    BOOL time = FALSE;
    BOOL priority = FALSE;
    if (!HvlHoldsPrivilege("SeSystemtimePrivilege", &time) ||
        !HvlHoldsPrivilege("SeIncreaseBasePriorityPrivilege", &priority))
        return false;
    return time && priority;
}
