// Where the program runs: environment variables, the executable's own path,
// the current folder, the shell's special folders, the temporary folder, the
// user's interface language and the joining of path pieces.
//
// This header also holds the two rules every part of the system shares for
// paths on Linux:
// - Separators: helpers that split a path accept both "\" and "/"; helpers
//   that join use "/". A path that arrives in Windows form from outside (a
//   buffer of the core, a settings file, the registry) goes through
//   ToNativePath once, where it comes in.
// - Special folders: the one table from a shell folder id (CSIDL) to a Linux
//   folder, HvlShellFolderPath. Each folder has an environment override, so
//   tests point all of them into a scratch folder.
//
// Texts are ANSI (cp1252) CStrings. Nothing here throws.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// ---------------------------------------------------------------- separators

inline constexpr char HVL_PATH_SEPARATOR = '/';
inline constexpr const char* HVL_PATH_SEPARATOR_TEXT = "/";

// "\" and "/" both separate folders.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Index of the last (first) separator of the text, or -1.
int FindLastPathSeparator(const CString& path);
int FindFirstPathSeparator(const CString& path, int start = 0);

// The path with every "\" turned into "/".
CString ToNativePath(const CString& path);

// ------------------------------------------------------------ special folders

// Shell folder ids the system asks for. CSIDL_FLAG_CREATE may be added to an
// id: the special folder is then created when missing.
inline constexpr int CSIDL_PERSONAL = 0x0005;              // the user's documents
inline constexpr int CSIDL_APPDATA = 0x001A;               // roaming application data
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001C;         // local application data
inline constexpr int CSIDL_COMMON_APPDATA = 0x0023;        // application data of all users
inline constexpr int CSIDL_PROGRAM_FILES_COMMON = 0x002B;  // shared program files
inline constexpr int CSIDL_PROGRAM_FILES_COMMONX86 = 0x002C;
inline constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;      // documents of all users
inline constexpr int CSIDL_FLAG_CREATE = 0x8000;

// The folder of a shell folder id, without a trailing separator:
//   CSIDL_PERSONAL                 $HOME/Documents
//   CSIDL_APPDATA                  $XDG_CONFIG_HOME, else $HOME/.config
//   CSIDL_LOCAL_APPDATA            $XDG_DATA_HOME, else $HOME/.local/share
//   CSIDL_COMMON_APPDATA           $HVL_COMMON_DATA, else /var/lib/hvl
//   CSIDL_PROGRAM_FILES_COMMON(X86) $HVL_COMMON_PROGRAM_FILES, else /usr/local/lib
//   CSIDL_COMMON_DOCUMENTS         $HVL_COMMON_DOCUMENTS, else the common
//                                  application data folder + "/Documents"
// $HOME, when unset, is the home folder of the user's account. With
// CSIDL_FLAG_CREATE in the id a missing folder is created with its parents.
// FALSE (folder untouched) for an unknown id, or when the folder cannot be
// created.
BOOL HvlShellFolderPath(int csidl, CString& folder);

// ----------------------------------------------------------------- functions

// The variable's value; empty for an empty name, an unset variable or an
// empty value.
CString GetEnvironmentString(const CString& name);

// File name of the running executable; without its extension unless asked.
CString GetModuleFileTitle(bool withExtension);
// Full path of the running executable, or its folder with the trailing
// separator.
CString GetModulePath(bool folderOnly);
// Tests only: the program file GetModulePath and GetModuleFileTitle report
// instead of the executable (null: the executable again), so that files the
// program looks for beside itself can come from a scratch folder.
void HvlSetModulePathForTests(const char* programFile);

// The process's current folder; addBackslash appends a separator ("/").
CString GetCurrentFolder(bool addBackslash);
// Changes the process-wide current folder; a null path changes nothing and
// gives FALSE.
BOOL SetCurrentFolder(LPCSTR path);

// The user's interface language (a LANGID), 9 (English) when unknown.
DWORD GetUserUILanguage();

CString GetCommonProgramFilesFolder();
CString GetDocumentsFolder();
// With withMakerFolder "/HVL" is appended and that one folder created when
// missing (a failure to create it is ignored).
CString GetLocalAppDataFolder(bool withMakerFolder);
// $TMPDIR, else "/tmp", with its trailing separator.
CString GetTempFolder();

// Sets path to the special folder joined with subPath; TRUE when that folder
// exists or, with create, was created with all of its parents. When the
// special folder is unknown, path is left as it was and the result is false.
bool GetSpecialFolderPath(int csidl, const CString& subPath, CString& path, bool create);

// Joins two pieces with exactly one separator between them: an empty piece
// gives the other; when both bring a separator one is dropped; when neither
// does "/" is put between. No separator is rewritten.
CString CombinePath(const CString& first, const CString& second);
