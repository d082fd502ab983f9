// The INI file reader of the Windows profile calls: sections "[name]" and
// lines "key=value", names compared without regard to case, blanks around
// names and values dropped and one pair of quotes round a value taken off;
// lines beginning with ';' are comments. The first of repeated sections or
// keys counts.
#pragma once

#include "platform/win32/Types.h"

// The value of the key in the section, else the default (null: empty),
// copied into the buffer and cut to size - 1 characters; the result is the
// count copied (0, and nothing written, for a size of 0).
// A null key gives the section's key names, a null section the section
// names, each ended by a NUL and the list by a second one (cut to size - 2,
// the result then size - 2). A missing file reads as an empty one.
DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
