// Operations on whole folders: listing files and sub-folders (also through
// a tree), creating a chain of missing folders (also below a share root),
// testing whether a file could be created, copying and emptying trees,
// moving an item to the desktop's trash, attributes, and a file name not yet
// taken.
//
// A folder argument is a path without a trailing separator; the walks join
// with "/". Walks never descend into a symbolic link: a link is listed,
// deleted or copied as the link itself, so no walk reaches outside its tree.
// Entries come in the order of their folded names. Nothing here throws.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The full path of the first file (not folder) of the folder matching the
// pattern; empty when none.
CString FindFirstFileInFolder(const CString& folder, const CString& pattern);

// The files matching the pattern in the folder and, when recursive, in every
// folder below it (the folder's own first, then depth first); full paths or
// names. True when the list is not empty.
bool ListFiles(CStringArray& out, const CString& folder, const CString& pattern, bool recursive, bool fullPath);
// The sub-folders matching the pattern, each followed by its own list when
// recursive (a link to a folder is listed, never entered).
bool ListFolders(CStringArray& out, const CString& folder, const CString& pattern, bool recursive, bool fullPath);

// True when the file exists or could be created there; the tree is left as
// it was found (the probe is created exclusively and only a file and folders
// this call made are removed again).
bool CanCreateFile(const CString& path);

// True when the folder exists or was made with all missing parents. The
// path must be absolute (its "drive" is the root).
bool CreateFolderPath(const CString& path);
// As CreateFolderPath, and for a share path "//server/share/..." (or
// "\\server\share\...") whose share root (the first two components) is an
// existing folder.
bool CreateFolderPathOnShare(const CString& path);

// Deletes every file, link and sub-folder inside the folder; the folder stays.
void DeleteFolderContents(const CString& folder);

// Moves a file or folder to the home trash as freedesktop.org lays it
// out ($XDG_DATA_HOME/Trash: the item under a free name in files/,
// its .trashinfo in info/); across file systems it is copied there first and
// removed only after the copy is complete. With an owner window the user is
// asked first. True when it went to the trash or the user said no.
bool DeleteToRecycleBin(const CString& path, HWND owner);

// CopyFolderContents without stopping at errors.
bool CopyFolder(const CString& source, const CString& destination, bool recursive);
// Copies the source's files (and, when recursive, its sub-folders) into the
// existing destination, overwriting files. The destination itself is never
// copied into itself when it lies inside the source. True when every file
// was copied; failedPath names the source path of the first failure.
bool CopyFolderContents(const CString& source, const CString& destination, bool recursive, bool stopAtFirstError,
                        CString& failedPath);

// True when the read-only attribute has the wanted state afterwards.
bool SetReadOnly(const CString& path, bool readOnly);
// True when one of the mask's attributes was set and all are cleared now.
bool ClearFileAttributes(LPCSTR path, DWORD mask);

// "name.extension" (with "folder/" when withFolder); when unique, the first
// of "name (1).extension", "name (2).extension" ... that names no file.
CString MakeUniqueFileName(const CString& folder, const CString& name, const CString& extension, bool withFolder,
                           bool unique);
