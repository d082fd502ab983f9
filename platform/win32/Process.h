// The sound and the end of the process, as the Windows calls of the same name.
#pragma once

#include "platform/win32/Types.h"

// Rings the terminal bell when standard error is a terminal, writes one line
// naming the tone to standard error, and returns after the tone's duration.
// FALSE (ERROR_INVALID_PARAMETER) for a frequency outside 37 to 32767 Hz.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

// Ends the process at once with the exit code. The standard streams are
// flushed; no destructor and no exit handler runs, since another thread may
// still be using the objects they would destroy. Named kernel objects the
// process held are renewed by the next process that opens them.
[[noreturn]] void ExitProcess(UINT uExitCode);
