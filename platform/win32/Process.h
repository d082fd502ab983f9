// The sound and the end of the process, as the Windows calls of the same name.
#pragma once

#include "platform/win32/Types.h"

#include <functional>

// Rings the terminal bell when standard error is a terminal, writes one line
// naming the tone to standard error, and returns after the tone's duration.
// FALSE (ERROR_INVALID_PARAMETER) for a frequency outside 37 to 32767 Hz.
BOOL Beep(DWORD dwFreq, DWORD dwDuration);

// Tests hear the tones: while a hook is set, each tone Beep accepts is handed
// to it instead of ringing, logging and waiting. Returns the hook set before;
// an empty hook restores the bell.
using HvlBeepHook = std::function<void(DWORD dwFreq, DWORD dwDuration)>;
HvlBeepHook HvlSetBeepHook(HvlBeepHook hook);

// Ends the process at once with the exit code. The standard streams are
// flushed; no destructor and no exit handler runs, since another thread may
// still be using the objects they would destroy. Named kernel objects the
// process held are renewed by the next process that opens them.
[[noreturn]] void ExitProcess(UINT uExitCode);
