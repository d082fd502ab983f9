#include "platform/win32/Process.h"

#include "platform/win32/Error.h"
#include "platform/win32/Time.h"

#include <unistd.h>

#include <cstdio>

BOOL Beep(DWORD dwFreq, DWORD dwDuration)
{
    if (dwFreq < 37 || dwFreq > 32767) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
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
