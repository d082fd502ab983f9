#include "platform/win32/Process.h"

#include "platform/win32/Error.h"
#include "platform/win32/Time.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_beepHookLock;
HvlBeepHook g_beepHook;

HvlBeepHook CurrentBeepHook()
{
    std::lock_guard<std::mutex> hold(g_beepHookLock);
    return g_beepHook;
}

} // namespace

HvlBeepHook HvlSetBeepHook(HvlBeepHook hook)
{
    std::lock_guard<std::mutex> hold(g_beepHookLock);
    HvlBeepHook previous = std::move(g_beepHook);
    g_beepHook = std::move(hook);
    return previous;
}

BOOL Beep(DWORD dwFreq, DWORD dwDuration)
{
    if (dwFreq < 37 || dwFreq > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (HvlBeepHook hook = CurrentBeepHook()) {
        hook(dwFreq, dwDuration);
        return TRUE;
    }
    if (isatty(STDERR_FILENO)) {
        const ssize_t written = write(STDERR_FILENO, "\a", 1);
        (void)written; // a bell that cannot ring changes nothing
    }
    std::fprintf(stderr, "Beep: %u Hz for %u ms\n", static_cast<unsigned>(dwFreq), static_cast<unsigned>(dwDuration));
    std::fflush(stderr);
    Sleep(dwDuration);
    return TRUE;
}

void ExitProcess(UINT uExitCode)
{
    std::fflush(nullptr);
    _exit(static_cast<int>(uExitCode));
}
