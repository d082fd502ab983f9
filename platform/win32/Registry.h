// The registry: the current user's and the machine's hives, with the Windows
// calls, codes and meanings the system is written against.
//
// Storage. Each hive is one SQLite database file:
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/hvl/registry-user.db (default ~/.config/hvl/, mode 0600)
//   HKEY_LOCAL_MACHINE  $HVL_COMMON_DATA/registry-machine.db (default /var/lib/hvl/)
// HVL_REGISTRY_DIR, when set, holds both files instead (tests use it). The
// variables are read at every call on a predefined root, so a process that
// moves them opens the other files; a key handle stays on the hive it was
// opened in.
//
// Every write is committed before the call returns, and several processes may
// use the same hive at the same time: each write is one short transaction,
// the journal is a write-ahead log and a busy hive is waited for. A value or
// key written by one process is visible to every other at once. Nothing larger
// than one call is atomic.
//
// Names. Key paths are components separated by "\"; an empty component (a
// leading, trailing or doubled "\") is refused with ERROR_BAD_PATHNAME, as is a
// component longer than 255 characters. Key and value names compare without
// case, with the letters of the ANSI code page (cp1252) folded; a name keeps
// the spelling it was created with. A null or empty value name is the key's
// default value.
//
// Views. KEY_WOW64_32KEY on an open or create relative to HKEY_LOCAL_MACHINE
// selects the machine's 32-bit view, a tree of its own; KEY_WOW64_64KEY (or
// neither) the native view. The current user's hive has one view for both.
// Keys opened through a handle stay in that handle's view.
//
// Access. A handle carries the rights it was opened with: reading values
// needs KEY_QUERY_VALUE, writing and deleting values KEY_SET_VALUE, listing
// sub-keys KEY_ENUMERATE_SUB_KEYS, creating sub-keys KEY_CREATE_SUB_KEY;
// otherwise ERROR_ACCESS_DENIED. A hive file that cannot be written (the
// machine's hive without the rights to its folder) answers reads and refuses
// writes with ERROR_ACCESS_DENIED; a hive that does not exist yet reads as
// empty. The predefined roots carry every right and cannot be deleted.
//
// Results are the Windows error codes (platform/win32/Error.h); the calls do
// not change the thread's last error. A handle whose key was deleted (by this
// or another process) answers ERROR_KEY_DELETED; an unknown handle
// ERROR_INVALID_HANDLE.
#pragma once

#include "platform/win32/Types.h"

#include <string>

struct SECURITY_ATTRIBUTES;

using REGSAM = DWORD;
using PHKEY = HKEY*;

// The predefined roots.
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000001u)));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<LONG>(0x80000002u)));

// Standard access rights.
inline constexpr DWORD DELETE = 0x00010000u;
inline constexpr DWORD READ_CONTROL = 0x00020000u;
inline constexpr DWORD STANDARD_RIGHTS_READ = READ_CONTROL;
inline constexpr DWORD STANDARD_RIGHTS_WRITE = READ_CONTROL;
inline constexpr DWORD STANDARD_RIGHTS_ALL = 0x001F0000u;
inline constexpr DWORD STANDARD_RIGHTS_REQUIRED = 0x000F0000u;

// Key access rights.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001u;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002u;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004u;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008u;
inline constexpr REGSAM KEY_NOTIFY = 0x0010u;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020u;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100u;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200u;
inline constexpr REGSAM KEY_READ = 0x00020019u;  // read control, query, enumerate, notify
inline constexpr REGSAM KEY_WRITE = 0x00020006u; // read control, set value, create sub-key
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003Fu;

// Options and dispositions of RegCreateKeyExA.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0000u;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1u;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2u;

// Value types. The store keeps any type number with the bytes as given.
inline constexpr DWORD REG_NONE = 0u;
inline constexpr DWORD REG_SZ = 1u;
inline constexpr DWORD REG_EXPAND_SZ = 2u;
inline constexpr DWORD REG_BINARY = 3u;
inline constexpr DWORD REG_DWORD = 4u;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4u;
inline constexpr DWORD REG_MULTI_SZ = 7u;
inline constexpr DWORD REG_QWORD = 11u;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11u;

// Opens subKey below key, creating every missing key of the path. A null or
// empty subKey opens key itself. options must be REG_OPTION_NON_VOLATILE;
// the class and security arguments are ignored. disposition (may be null)
// receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Creating needs
// KEY_CREATE_SUB_KEY on key when key is an opened handle.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                     const SECURITY_ATTRIBUTES* security, PHKEY result, LPDWORD disposition);

// Opens an existing key; ERROR_FILE_NOT_FOUND when a key of the path is missing.
LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result);

// Closes an opened handle; a predefined root closes as a no-op.
LONG RegCloseKey(HKEY key);

// Reads a value of key (not of a sub-key).
// - type (may be null) receives the stored type.
// - data null, size non-null: *size receives the stored size, ERROR_SUCCESS.
// - data non-null: size must not be null (ERROR_INVALID_PARAMETER); when *size
//   is smaller than the stored size, the result is ERROR_MORE_DATA with the
//   needed size in *size and data untouched; else the stored bytes are copied
//   exactly as written and *size receives their count (a REG_SZ written with
//   its NUL reports the NUL in the size).
// - a missing value: ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Writes (creates or overwrites) a value with the type and size bytes given.
// Overwriting keeps the value's place in the enumeration and the spelling of
// its name.
LONG RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

LONG RegDeleteValueA(HKEY key, LPCSTR valueName);

// Deletes subKey (which needs DELETE rights, as when opened with them) and its
// values. A key that still has sub-keys is refused with ERROR_ACCESS_DENIED,
// a null subKey with ERROR_INVALID_PARAMETER; an empty subKey deletes key
// itself (never a predefined root: ERROR_ACCESS_DENIED).
LONG RegDeleteKeyA(HKEY key, LPCSTR subKey);

// Deletes subKey with all its sub-keys and values in one transaction; with a
// null subKey, the values and sub-keys of key itself (key stays).
LONG RegDeleteTreeA(HKEY key, LPCSTR subKey);

// The sub-key at index, in the order of the names folded to lower case
// (byte order of the folded cp1252 names). name receives the name; *nameLength
// is the room in characters (NUL included) on entry and the length without the
// NUL on success; when the room is too small, ERROR_MORE_DATA. Past the last
// sub-key, ERROR_NO_MORE_ITEMS. keyClass and its length (may be null) receive
// an empty class; lastWrite (may be null) receives a zero time.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWrite);

// The value at index, in the order the values were first created. name and
// *nameLength as for RegEnumKeyExA; type, data and size (each may be null, data
// needs size) as for RegQueryValueExA. When the name or the data does not fit,
// ERROR_MORE_DATA with the needed data size in *size. Past the last value,
// ERROR_NO_MORE_ITEMS.
LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD size);

// Whether key is ancestor or lies below it, in the same hive and view (no
// Windows counterpart: a copy of a key tree uses it to refuse a target inside
// its own source). ERROR_SUCCESS with *within set, or the status of an
// unknown or deleted handle.
LONG HvlRegKeyIsWithin(HKEY key, HKEY ancestor, BOOL* within);

// Writes are committed at once; this also folds the hive's write-ahead log
// into its database file.
LONG RegFlushKey(HKEY key);

// The database file that holds a predefined root's hive now (for tests and
// diagnostics); "" for any other handle.
std::string HvlRegistryHivePath(HKEY root);
