// Helpers on path texts and single files: existence and kind tests, splitting
// a path into folder, name and extension, changing extensions, making names
// valid, shortening paths for display, relative paths and sizes.
//
// Paths are ANSI (cp1252) CStrings. Splitting accepts "\" and "/" as the
// folder separator, joining writes "/" (see infrastructure/Environment.h).
// A null text argument gives an empty result or false. Nothing throws except
// OpenAndCloseFile.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CFileFind;

class CWnd;

// ------------------------------------------------------------ access rights

inline constexpr DWORD FILE_READ_DATA = 0x0001u;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002u;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004u;
inline constexpr DWORD FILE_READ_EA = 0x0008u;
inline constexpr DWORD FILE_WRITE_EA = 0x0010u;
inline constexpr DWORD FILE_EXECUTE = 0x0020u;
inline constexpr DWORD FILE_READ_ATTRIBUTES = 0x0080u;
inline constexpr DWORD FILE_WRITE_ATTRIBUTES = 0x0100u;
inline constexpr DWORD FILE_GENERIC_READ = 0x00120089u;
inline constexpr DWORD FILE_GENERIC_WRITE = 0x00120116u;
inline constexpr DWORD FILE_GENERIC_EXECUTE = 0x001200A0u;
inline constexpr DWORD FILE_ALL_ACCESS = 0x001F01FFu;
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000u;
inline constexpr DWORD GENERIC_ALL = 0x10000000u;

// ------------------------------------------------------- file-system tests

// True when at least one file or folder matches name, which may hold the
// wildcards "*" and "?" in its last component ("x.*" also matches "x"). The
// last component matches without regard to case. With a folder, name is
// looked up in that folder, and without a name any entry of the folder
// counts. The current folder is never changed.
bool FileExists(LPCSTR name, LPCSTR folder = nullptr);

// As above with a lent finder, which stays open on the matches so that its
// owner can step through them (FindNextFile). A lent finder goes with a
// folder only: without one the result is false. The folder and name are
// joined, so the finder's paths begin with the folder.
bool FileExists(LPCSTR name, LPCSTR folder, CFileFind* finder);

// True when the path exists and is a folder.
bool IsDirectory(LPCSTR path);

// True when no probe file can be created in the folder, or it cannot be
// deleted again; a null or missing folder counts as read-only. The probe has
// a unique name and is created exclusively, so no existing file is touched.
bool IsFolderReadOnly(LPCSTR folder);

// True when the calling process may use the file with every right of
// desiredAccess. Generic rights are mapped to the file rights first, and the
// mapped mask is handed back in desiredAccess.
bool HasFileAccess(LPCSTR path, DWORD& desiredAccess);

// Opens the file with the CFile open flags and closes it again: TRUE, or the
// CFileException of the failing open.
BOOL OpenAndCloseFile(LPCSTR name, UINT openFlags);

// The size of a file in bytes; -1 when it is missing or is no plain file.
LONGLONG GetFileSize64(LPCSTR path);

// Opens the file with the program the desktop associates with it; true when
// that succeeded.
bool ShellOpenFile(LPCSTR path);

// --------------------------------------------------------------- path texts

// The part behind the last separator; the whole path when it has none (then
// the extension is kept). withoutExtension drops the last "." and what
// follows when that "." lies behind the last separator.
CString GetFileNameFromPath(const CString& path, bool withoutExtension = false);
// The part up to the last separator, with it unless withoutBackslash; empty
// when the path has none.
CString GetFolderFromPath(const CString& path, bool withoutBackslash = false);
// The path without its extension (a "." behind the last separator).
CString RemoveFileExtension(const CString& path);
bool HasFileExtension(const CString& path);
// The text behind the last "." (with the "." when withDot) when that "."
// lies behind the last separator, else empty.
CString GetFileExtension(const CString& path, bool withDot = false);

// Replaces the extension ("txt" and ".txt" alike); an empty extension leaves
// the path without one. With onlyIfMissing a path that has an extension stays.
void SetFileExtension(CString& path, const CString& extension, bool onlyIfMissing = false);
CString WithFileExtension(const CString& path, const CString& extension, bool onlyIfMissing = false);

// Replaces every occurrence of the old extension (with a leading ".") in the
// path, first in lower case, then, when none was found, in upper case.
void ReplaceFileExtension(CString& path, const CString& oldExtension, const CString& newExtension);
CString WithReplacedFileExtension(const CString& path, const CString& oldExtension, const CString& newExtension);

// Drive ("C:" or empty), folder (with its trailing separator), name and
// extension (with its "."), each cut to the room the C run time's splitter
// gives it (2, 255, 255 and 255 characters). A null output is skipped.
void SplitPath(const CString& path, CString* drive, CString* folder, CString* name, CString* extension);

// The text before the first space; the whole text when there is none.
CString GetFirstWord(const CString& text);

// The name without the characters \ ? * / & : > < " | or, with replace, each
// of them replaced by the replacement character.
CString MakeValidFileName(const CString& name, bool replace = false, char replacement = '_');
// Not empty, and MakeValidFileName leaves it unchanged.
bool IsValidFileName(const CString& name);
// The path without ? * > < " | and without colons except in a leading drive
// ("C:\" or "C:/"), or with each of them replaced.
CString MakeValidPath(const CString& path, bool replace = false, char replacement = '_');
// Not empty and not starting with ".".
bool HasNoLeadingDot(const CString& name);

// The path with its leading folders (behind the first separator) replaced by
// "..." one by one until it is at most maxLength characters long, or no
// folder is left to replace.
CString ShortenPath(const CString& path, int maxLength);
// The path with its leading folders replaced by "\...\" (with the path's own
// separator) one by one until its drawn width in the window's font is at most
// width pixels; -1 is the window's client width less 2 pixels on each side.
// The path unchanged when it fits, when it has no folder, or when drive, name
// and extension alone are too wide.
CString ShortenPathToWidth(const CString& path, const CWnd* window, int width);

// The path that leads from fromPath to toPath ("./x", "../x"). A fromPath with
// an extension is taken as a file (its folder is the start), one without as a
// folder. Returns 1 and sets relativePath, or 0 with relativePath emptied when
// the two paths have no common start.
int MakeRelativePath(const CString& fromPath, const CString& toPath, CString& relativePath);

// Equal when cp1252 letters are folded.
bool IsEqualNoCase(const CString& a, const CString& b);
