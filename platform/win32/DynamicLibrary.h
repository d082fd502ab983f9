// Run-time libraries: LoadLibraryA, GetProcAddress and FreeLibrary over the
// dynamic loader, plus modules that the system's own stand-ins register
// inside the process under a library name.
//
// A library is opened by absolute path only. A bare name is found only among
// the registered in-process modules and is otherwise refused: the loader's
// search path and the current directory are never searched, so a file
// planted there cannot be run.
#pragma once

#include <cstddef>

#include "platform/win32/Types.h"

using FARPROC = void (*)();

struct InProcessExport {
    LPCSTR name;
    FARPROC address;
};

// Registers (or replaces) the module of that library name and its exports;
// the names are copied. A bare name given to LoadLibraryA finds it, compared
// without regard to case. False for a null or empty name.
BOOL RegisterInProcessModule(LPCSTR libraryName, const InProcessExport* exports, size_t count);
// Removes the registration; handles already given out stay usable.
BOOL UnregisterInProcessModule(LPCSTR libraryName);

// Null with ERROR_MOD_NOT_FOUND for a bare or relative name that no
// registered module has, or a file that cannot be opened;
// ERROR_INVALID_PARAMETER for a null or empty name.
HMODULE LoadLibraryA(LPCSTR fileName);
// Null with ERROR_PROC_NOT_FOUND for a missing export, ERROR_INVALID_HANDLE
// for a handle that is not open.
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// Each successful LoadLibraryA is matched by one FreeLibrary.
BOOL FreeLibrary(HMODULE module);
