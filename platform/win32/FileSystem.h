// File calls of the Windows API over POSIX: attributes, copy, move, delete,
// folders, and the wildcard match that file searches use.
//
// Attributes: FILE_ATTRIBUTE_DIRECTORY for a folder (also a link to one),
// FILE_ATTRIBUTE_REPARSE_POINT for a symbolic link, FILE_ATTRIBUTE_READONLY
// when the owner may not write, FILE_ATTRIBUTE_NORMAL when none of these
// holds. Hidden, system and archive have no counterpart here and are never
// reported. Every call sets the last error as Windows does.
#pragma once

#include "platform/win32/Types.h"

#include <functional>

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001u;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002u;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x00000004u;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010u;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020u;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr DWORD FILE_ATTRIBUTE_TEMPORARY = 0x00000100u;
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x00000400u;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;

struct SECURITY_ATTRIBUTES;

// The attributes of the entry itself (a link is not followed for the
// reparse bit; the directory and read-only bits are those of its target).
DWORD GetFileAttributesA(LPCSTR path);
// Only the read-only bit has an effect: set, it clears every write bit;
// cleared, it gives the owner's write bit back.
BOOL SetFileAttributesA(LPCSTR path, DWORD attributes);

// Copies content and mode. The copy is written under a temporary name in
// the target's folder and renamed over the target only when complete, so a
// failed copy never leaves a half file in the target's place. With
// failIfExists an existing target is kept (ERROR_FILE_EXISTS).
BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists);
// A rename that keeps an existing target (ERROR_ALREADY_EXISTS); across file
// systems a file is copied completely first and then deleted.
BOOL MoveFileA(LPCSTR existingName, LPCSTR newName);
// Deletes a file or a link (never a folder: ERROR_ACCESS_DENIED).
BOOL DeleteFileA(LPCSTR name);
BOOL CreateDirectoryA(LPCSTR path, const SECURITY_ATTRIBUTES* security);
// Removes an empty folder (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectoryA(LPCSTR path);

// For tests: a hook that sees each call above before it acts, with the call's
// name ("CopyFileA", "MoveFileA", "DeleteFileA", "CreateDirectoryA",
// "RemoveDirectoryA", "SetFileAttributesA") and its paths (second may be
// null). It answers HVL_FILE_CALL_PROCEED to let the call act,
// ERROR_SUCCESS to have the call report success without acting (the hook
// did the work), or an error code the call fails with. Returns the previous
// hook; an empty hook removes it.
inline constexpr DWORD HVL_FILE_CALL_PROCEED = 0xFFFFFFFFu;
using HvlFileCallHook = std::function<DWORD(const char* call, LPCSTR path, LPCSTR otherPath)>;
HvlFileCallHook HvlSetFileCallHook(HvlFileCallHook hook);

// The Windows wildcard match of a name's last component: "*" any run, "?"
// one character, cp1252 letters folded; "x.*" also matches "x", so "*.*"
// matches every name.
bool HvlWildcardMatch(LPCSTR pattern, LPCSTR name);
