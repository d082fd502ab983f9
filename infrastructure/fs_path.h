// Path helpers over the Boost filesystem library for the newer code, which
// keeps paths as UTF-8 std::string: directory tests and creation, the parts
// of a path, relative paths, inside-a-folder tests and the search for files
// by wildcard pattern.
//
// Callers never see the library's path type. "\" is taken as a separator as
// well as "/" (as the library does on the system these paths come from);
// results use "/". Only the functions said to do so let the library's
// filesystem error (boost::filesystem::filesystem_error) through.
#pragma once

#include <string>
#include <vector>

// True when the path exists and is a directory; false on any error.
bool FsIsDirectory(const std::string& path);
// True when the path exists (any kind); false on any error.
bool FsExists(const std::string& path);
// Creates the folder and its missing parents; true when something was
// created, false when nothing was or on an error.
bool FsCreateDirectories(const std::string& path);

// The last element ("b.txt" of "a/b.txt"), the path without it, and the path
// with its extension removed.
std::string FsGetFileName(const std::string& path);
std::string FsGetParentPath(const std::string& path);
std::string FsRemoveExtension(const std::string& path);

// The process's current folder. Throws the library's error.
std::string FsGetCurrentPath();

// The path relative to base (both made weakly canonical first). The path
// comes back unchanged when the relative path is empty, and, unless
// allowParentSteps, when it leaves the base (begins with ".." and is longer
// than ".."). Throws the library's error for a path it cannot resolve.
std::string FsMakeRelative(const std::string& path, const std::string& base, bool allowParentSteps);

// True when path lies strictly inside folder, element by element after
// lexical normalisation; a path equal to the folder is not inside it.
bool FsIsPathInside(const std::string& path, const std::string& folder);

// Removes leading "./" groups and a trailing run of such groups ending in "."
// ("./a/b" gives "a/b", "a/b/." gives "a/b/"); dot segments in the middle stay.
std::string NormalizeDotSegments(const std::string& path);

// Appends the files of folder (and, when recursive, of its sub-folders; never
// the folders themselves) whose full path - the folder as given joined with
// the entry's name - matches the wildcard pattern as a whole, ignoring case:
// "*.TXT" finds "a.txt", a bare "a.txt" finds nothing, "*\a.txt" (or
// "*/a.txt") finds it. Appends the full path, or the file name alone unless
// fullPath. True when something was appended; false for a folder that does not
// exist. The directory iteration lets the library's error through.
bool FsFindFiles(std::vector<std::string>& files, const std::string& folder, const std::string& pattern,
                 bool recursive, bool fullPath);
// FsFindFiles over each folder in order; with stopAtFirstHit it stops after
// the first folder that added something. True when anything was appended.
bool FsFindFilesInFolders(std::vector<std::string>& files, const std::vector<std::string>& folders,
                          const std::string& pattern, bool recursive, bool fullPath, bool stopAtFirstHit);

// Copies the file named fileName from the first folder that holds it (as a
// regular file) into targetFolder, never overwriting; true when that copy
// succeeded. Later folders are not tried.
bool FsCopyFileFromFolders(const std::string& fileName, const std::vector<std::string>& folders,
                           const std::string& targetFolder);
