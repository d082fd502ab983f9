// The suite's shared folders: driver settings and definitions, INI files,
// eventing and driver XML, CAD icons, geodesy and geoid models, tide settings
// and colour maps live in a fixed set of folders below a few machine-wide
// roots. A folder is named by its kind number (0 to 31); files are found in
// them by category (0 to 4) or by name.
//
// Roots:
//   0  common documents + "/HVL/Marvo" (the data root)
//   1  the folder of the running program (its installation folder)
//   2  common program files + "/HVL"
//   3  common documents + "/HVL/Shared"
//   4  common program files (x86) + "/HVL"
// Root 1 is the program's own folder, never the working directory, so that
// nothing planted in whatever folder the program is started from gets loaded
// as a definition, setting or geoid model.
//
// Paths are std::string in the file system's own bytes, with "/" separators.
// Every lookup reports failure by its result; nothing throws except
// GetSuiteFileCategory for an unknown category.
#pragma once

#include "platform/mfc/String.h"

#include <string>
#include <vector>

// The folder of a root, without a trailing separator. False when the
// underlying system folder cannot be had; an unknown root gives an empty
// text and true.
bool GetSuiteRootFolder(int root, CString& folder);

// The folder of a kind, with subPath (when not empty) joined below it. With
// create a missing folder is created with its parents (a failure shows as a
// false result); with trailingSeparator the path ends in "/". Returns whether
// the folder exists. An unknown kind gives false and leaves path untouched.
bool GetSuiteFolder(int kind, const std::string& subPath, std::string& path, bool create,
                    bool trailingSeparator);
bool GetSuiteFolderPath(int kind, std::string& path, bool create, bool trailingSeparator);

// The folder kinds of a category (searched in this order) and its file
// patterns (matched in this order against a file's whole path).
struct SuiteFileCategory {
    std::vector<int> kinds;
    std::vector<std::string> patterns;
};

// Throws std::invalid_argument (empty message) for a category outside 0-4.
SuiteFileCategory GetSuiteFileCategory(int category);

// The existing folders of the category, each with a trailing "/", in the
// category's order; empty for an unknown category.
std::vector<std::string> GetExistingCategoryFolders(int category);

// The category's files: every folder in order, every pattern in order. With
// uniqueByName one path per file name is kept, the one found last winning
// (the data root comes last in every category, so its files override), and
// the list is sorted by file name. An unknown category leaves files as it is.
void FindCategoryFiles(int category, std::vector<std::string>& files, bool uniqueByName);

// The first file named fileName (matched without regard to case) in the
// first of the kinds' existing folders that holds one. path is set only when
// one was found.
bool FindFileInSuiteFolders(std::string& path, const std::vector<int>& kinds, const std::string& fileName);
// Over the driver folders, kinds 2, 1, 8.
bool FindFileInDriverFolders(std::string& path, const std::string& fileName);
// Over the settings folders, kinds 16, 15, 14.
bool FindFileInSuiteDataFolders(std::string& path, const std::string& fileName);

// The sorted kind list 0, 4, 7, 13, 16, 17, 18, 19, 26, 29, 31.
std::vector<int> GetSuiteFolderKindSet();
