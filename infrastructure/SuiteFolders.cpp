/*
 * Turns a folder kind number into a path and finds the suite's files below such folders. A fixed
 * table gives a kind its root and sub-path; GetSuiteRootFolder obtains the root from the system or
 * from the program's own location, and GetSuiteFolder joins the pieces, creates the folder if
 * asked and tells whether it exists. The searches first resolve their kinds this way, drop the
 * folders that do not exist and only then look for files. The order of the kinds matters: a search
 * by name stops at the first folder with a hit, while a category list kept unique by name lets the
 * last hit win.
 */
#include "infrastructure/SuiteFolders.h"

#include "infrastructure/Environment.h"
#include "infrastructure/fs_path.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace
{

// root is a number for GetSuiteRootFolder, not a kind number, although both are plain ints.
struct FolderKind {
    int root;
    const char* subPath; // below the root; empty for the root itself
};

// Kind number -> root and sub-path. Built once, read-only afterwards.
const std::map<int, FolderKind>& FolderKinds()
{
    // Several numbers may share one folder: kinds 1, 11, 14 and 22 all name root 1 itself. Callers
    // use the numbers directly, so changing an entry moves the folder for each search that lists
    // its kind.
    static const std::map<int, FolderKind> kinds = {
        {0, {0, "Drivers/Settings"}},
        {1, {1, ""}},
        {2, {1, "Drivers/Settings"}},
        {3, {1, "Drivers/Definitions/Input"}},
        {4, {0, "Drivers/Definitions/Input"}},
        {5, {1, "Ini Files"}},
        {6, {1, "Drivers/Definitions/Output"}},
        {7, {0, "Drivers/Definitions/Output"}},
        {8, {1, "XML/Driver"}},
        {9, {1, "Drivers"}},
        {10, {0, "Drivers"}},
        {11, {1, ""}},
        {12, {1, "XML/Eventing"}},
        {13, {0, "Eventing"}},
        {14, {1, ""}},
        {15, {1, "Settings"}},
        {16, {0, "Settings"}},
        {17, {2, "Drivers/Settings"}},
        {18, {3, "Drivers/Settings"}},
        {19, {0, ""}},
        {20, {2, "CadIcons"}},
        {21, {4, "CadIcons"}},
        {22, {1, ""}},
        {23, {2, "Geo"}},
        {24, {4, "Geo"}},
        {25, {3, "Geo"}},
        {26, {3, "Geo/Geoid"}},
        {27, {1, "XML/Driver/Tide"}},
        {28, {2, "Tide"}},
        {29, {3, "Tide"}},
        {30, {1, "Drivers/Schema"}},
        {31, {3, "ColorMaps/Default"}},
    };
    return kinds;
}

// Joins with exactly one "/" between the pieces; an empty piece adds nothing.
std::string JoinPath(const std::string& first, const std::string& second)
{
    // The empty cases come first because back() and front() need a non-empty string. After them
    // "a" and "b", "a/" and "b", "a" and "/b", and "a/" and "/b" all give "a/b".
    if (second.empty())
        return first;
    if (first.empty())
        return second;
    const bool firstEnds = first.back() == '/';
    const bool secondStarts = second.front() == '/';
    if (firstEnds && secondStarts)
        return first + second.substr(1);
    if (!firstEnds && !secondStarts)
        return first + "/" + second;
    return first + second;
}

// Leaves folder untouched when the system folder cannot be had. The create flag goes along with
// each request, whatever create value GetSuiteFolder was given; that value governs only the
// suite's folder below.
bool ShellFolderWithSubPath(int csidl, const char* subPath, CString& folder)
{
    CString shell;
    if (!HvlShellFolderPath(csidl | CSIDL_FLAG_CREATE, shell))
        return false;
    folder = CombinePath(shell, subPath);
    return true;
}

// Catches the library's directory errors: a lookup only reports by result.
bool FindFilesQuietly(std::vector<std::string>& files, const std::string& folder, const std::string& pattern)
{
    try {
        return FsFindFiles(files, folder, pattern, false, true);
    } catch (...) {
        return false;
    }
}

} // namespace

bool GetSuiteRootFolder(int root, CString& folder)
{
    switch (root) {
    case 0:
        return ShellFolderWithSubPath(CSIDL_COMMON_DOCUMENTS, "HVL/Marvo", folder);
    case 1: {
        // The installation folder: the folder of the running program.
        CString module = GetModulePath(true);
        if (module.IsEmpty())
            return false;
        // Trailing separators are stripped so that the root has the same form as the others. The
        // length test keeps the last character, so a program in "/" still gets "/" and not an
        // empty root.
        while (module.GetLength() > 1 && IsPathSeparator(module.GetAt(module.GetLength() - 1)))
            module = module.Left(module.GetLength() - 1);
        folder = module;
        return true;
    }
    case 2:
        return ShellFolderWithSubPath(CSIDL_PROGRAM_FILES_COMMON, "HVL", folder);
    case 3:
        return ShellFolderWithSubPath(CSIDL_COMMON_DOCUMENTS, "HVL/Shared", folder);
    case 4:
        return ShellFolderWithSubPath(CSIDL_PROGRAM_FILES_COMMONX86, "HVL", folder);
    // An unknown root still answers true, so a caller has to test the text as well, as
    // GetSuiteFolder does.
    default:
        folder.Empty();
        return true;
    }
}

// path is written only once the root is known, but then even if the folder is missing: a false
// result can come with a usable path, for example of a folder still to be made.
bool GetSuiteFolder(int kind, const std::string& subPath, std::string& path, bool create,
                    bool trailingSeparator)
{
    const auto& kinds = FolderKinds();
    auto found = kinds.find(kind);
    if (found == kinds.end())
        return false;

    CString rootText;
    if (!GetSuiteRootFolder(found->second.root, rootText))
        return false;
    // The root comes from the system in the file system's own bytes; it is
    // kept in them, so the result names the folder that exists.
    std::string folder = ToNativePath(rootText).str();
    if (folder.empty())
        return false;

    folder = JoinPath(folder, found->second.subPath);
    if (!subPath.empty()) {
        if (folder.back() != '/')
            folder += '/';
        // The caller's sub-path is converted to the file system's bytes like the root, so both
        // halves of the path are in the same encoding.
        folder = JoinPath(folder, ToNativePath(CString(subPath)).str());
    }

    if (create && !FsExists(folder))
        FsCreateDirectories(folder); // a failure shows in the result

    // The test comes after the creation, so it covers a folder just made, one that was there
    // before and one that could not be made. A plain file of that name counts as missing.
    const bool exists = FsIsDirectory(folder);
    if (trailingSeparator && folder.back() != '/')
        folder += '/';
    path = folder;
    return exists;
}

bool GetSuiteFolderPath(int kind, std::string& path, bool create, bool trailingSeparator)
{
    return GetSuiteFolder(kind, std::string(), path, create, trailingSeparator);
}

SuiteFileCategory GetSuiteFileCategory(int category)
{
    switch (category) {
    case 0:
        return {{11, 9, 10}, {"*/DRIVERS.IO", "*/DRIVERS.IO.json"}};
    case 1:
        return {{5, 3, 4}, {"*.ini"}};
    case 2:
        return {{8, 6, 7}, {"*.XML"}};
    case 3:
        return {{12, 13}, {"*.XML"}};
    case 4:
        return {{30}, {"*.json"}};
    default:
        throw std::invalid_argument("");
    }
}

// Never creates a folder: a category folder that is missing is simply left out of the list.
std::vector<std::string> GetExistingCategoryFolders(int category)
{
    std::vector<std::string> folders;
    SuiteFileCategory entry;
    try {
        entry = GetSuiteFileCategory(category);
    } catch (const std::invalid_argument&) {
        return folders;
    }
    for (int kind : entry.kinds) {
        std::string folder;
        if (GetSuiteFolder(kind, std::string(), folder, false, true))
            folders.push_back(folder);
    }
    return folders;
}

// The result replaces the former content of files in both forms; only an unknown category returns
// before touching it.
void FindCategoryFiles(int category, std::vector<std::string>& files, bool uniqueByName)
{
    SuiteFileCategory entry;
    try {
        entry = GetSuiteFileCategory(category);
    } catch (const std::invalid_argument&) {
        return;
    }
    std::vector<std::string> found;
    for (const std::string& folder : GetExistingCategoryFolders(category))
        for (const std::string& pattern : entry.patterns)
            FindFilesQuietly(found, folder, pattern);

    if (!uniqueByName) {
        files = std::move(found);
        return;
    }
    // Folders are walked in category order and each assignment overwrites the one before. For
    // category 1, a "x.ini" found under kinds 3 and 4 keeps the path from kind 4. Names differing
    // only in case are separate keys.
    std::map<std::string, std::string> byName; // byte order of the names
    for (const std::string& file : found)
        byName[FsGetFileName(file)] = file;
    files.clear();
    for (auto& [name, file] : byName)
        files.push_back(std::move(file));
}

bool FindFileInSuiteFolders(std::string& path, const std::vector<int>& kinds, const std::string& fileName)
{
    std::vector<std::string> folders;
    for (int kind : kinds) {
        std::string folder;
        if (GetSuiteFolder(kind, std::string(), folder, false, true))
            folders.push_back(folder);
    }
    std::vector<std::string> matches;
    const std::string pattern = "*/" + fileName;
    // Leaving at the first folder that reports a hit makes the order of kinds the order of
    // precedence; later folders are not searched.
    for (const std::string& folder : folders)
        if (FindFilesQuietly(matches, folder, pattern))
            break;
    if (matches.empty())
        return false;
    path = matches.front();
    return true;
}

bool FindFileInDriverFolders(std::string& path, const std::string& fileName)
{
    return FindFileInSuiteFolders(path, {2, 1, 8}, fileName);
}

// The data root's Settings folder is asked before the program's own, so a file there hides one of
// the same name in the installation.
bool FindFileInSuiteDataFolders(std::string& path, const std::string& fileName)
{
    return FindFileInSuiteFolders(path, {16, 15, 14}, fileName);
}

// None of these kinds lies below root 1, the program's folder; they belong to roots 0, 2 and 3.
std::vector<int> GetSuiteFolderKindSet()
{
    return {0, 4, 7, 13, 16, 17, 18, 19, 26, 29, 31};
}
