#include "infrastructure/Environment.h"

#include "platform/win32/Locale.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <filesystem>
#include <mutex>
#include <vector>

namespace {

bool IsExistingDirectory(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The variable's value when set and not empty.
std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string HomeFolder()
{
    std::string home = EnvironmentValue("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return std::string();
}

// A variable that names a folder, else the fallback below the home folder.
std::string FolderFromEnvironment(const char* variable, const char* homeRelative)
{
    std::string value = EnvironmentValue(variable);
    if (!value.empty())
        return value;
    std::string home = HomeFolder();
    if (home.empty())
        return std::string();
    return home + "/" + homeRelative;
}

std::string FolderOrDefault(const char* variable, const char* fallback)
{
    std::string value = EnvironmentValue(variable);
    return value.empty() ? std::string(fallback) : value;
}

std::string WithoutTrailingSeparators(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string ShellFolder(int id)
{
    switch (id) {
    case CSIDL_PERSONAL: {
        std::string home = HomeFolder();
        return home.empty() ? home : home + "/Documents";
    }
    case CSIDL_APPDATA:
        return FolderFromEnvironment("XDG_CONFIG_HOME", ".config");
    case CSIDL_LOCAL_APPDATA:
        return FolderFromEnvironment("XDG_DATA_HOME", ".local/share");
    case CSIDL_COMMON_APPDATA:
        return FolderOrDefault("HVL_COMMON_DATA", "/var/lib/hvl");
    case CSIDL_PROGRAM_FILES_COMMON:
    case CSIDL_PROGRAM_FILES_COMMONX86:
        return FolderOrDefault("HVL_COMMON_PROGRAM_FILES", "/usr/local/lib");
    case CSIDL_COMMON_DOCUMENTS: {
        std::string value = EnvironmentValue("HVL_COMMON_DOCUMENTS");
        if (!value.empty())
            return value;
        return WithoutTrailingSeparators(FolderOrDefault("HVL_COMMON_DATA", "/var/lib/hvl")) + "/Documents";
    }
    default:
        return std::string();
    }
}

bool CreateFolderChain(const std::string& path)
{
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path), ec);
    return !ec && IsExistingDirectory(path);
}

std::mutex g_moduleOverrideLock;
std::string g_moduleOverride;

// The executable's full path as the system reports it.
CString ModuleFileName()
{
    {
        std::lock_guard<std::mutex> guard(g_moduleOverrideLock);
        if (!g_moduleOverride.empty())
            return CString(g_moduleOverride.c_str());
    }
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return CString();
    return CString(exe.string());
}

// Start of the file name: behind the last separator, else behind the last
// ":" (a drive), else 0.
int FileNameStart(const CString& path)
{
    int cut = FindLastPathSeparator(path);
    if (cut < 0)
        cut = path.ReverseFind(':');
    return cut + 1;
}

} // namespace

int FindLastPathSeparator(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i)
        if (IsPathSeparator(path.GetAt(i)))
            return i;
    return -1;
}

int FindFirstPathSeparator(const CString& path, int start)
{
    for (int i = start < 0 ? 0 : start; i < path.GetLength(); ++i)
        if (IsPathSeparator(path.GetAt(i)))
            return i;
    return -1;
}

CString ToNativePath(const CString& path)
{
    CString native = path;
    native.Replace('\\', HVL_PATH_SEPARATOR);
    return native;
}

BOOL HvlShellFolderPath(int csidl, CString& folder)
{
    const bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
    std::string path = ShellFolder(csidl & ~CSIDL_FLAG_CREATE);
    if (path.empty())
        return FALSE;
    path = WithoutTrailingSeparators(path);
    if (create && !IsExistingDirectory(path) && !CreateFolderChain(path))
        return FALSE;
    folder = CString(path);
    return TRUE;
}

CString GetEnvironmentString(const CString& name)
{
    if (name.IsEmpty())
        return CString();
    // A name with a NUL inside cannot be a variable's name.
    if (name.Find('\0') >= 0)
        return CString();
    return CString(EnvironmentValue(name));
}

CString GetModuleFileTitle(bool withExtension)
{
    CString path = ModuleFileName();
    CString title = path.Mid(FileNameStart(path));
    if (!withExtension) {
        int dot = title.ReverseFind('.');
        if (dot >= 0)
            title = title.Left(dot);
    }
    return title;
}

void HvlSetModulePathForTests(const char* programFile)
{
    std::lock_guard<std::mutex> guard(g_moduleOverrideLock);
    g_moduleOverride = programFile ? programFile : "";
}

CString GetModulePath(bool folderOnly)
{
    CString path = ModuleFileName();
    if (!folderOnly)
        return path;
    int start = FileNameStart(path);
    return start > 0 ? path.Left(start) : path;
}

CString GetCurrentFolder(bool addBackslash)
{
    std::error_code ec;
    std::filesystem::path current = std::filesystem::current_path(ec);
    if (ec)
        return CString();
    CString folder(current.string());
    if (addBackslash)
        folder += HVL_PATH_SEPARATOR;
    return folder;
}

BOOL SetCurrentFolder(LPCSTR path)
{
    if (!path)
        return FALSE;
    return ::chdir(path) == 0 ? TRUE : FALSE;
}

DWORD GetUserUILanguage()
{
    LANGID language = GetUserDefaultUILanguage();
    return language != 0 ? language : LANG_ENGLISH;
}

CString GetCommonProgramFilesFolder()
{
    CString folder;
    return HvlShellFolderPath(CSIDL_PROGRAM_FILES_COMMON, folder) ? folder : CString();
}

CString GetDocumentsFolder()
{
    CString folder;
    return HvlShellFolderPath(CSIDL_PERSONAL, folder) ? folder : CString();
}

CString GetLocalAppDataFolder(bool withMakerFolder)
{
    CString folder;
    if (!HvlShellFolderPath(CSIDL_LOCAL_APPDATA, folder))
        return CString();
    if (withMakerFolder) {
        folder = CombinePath(folder, "HVL");
        if (!IsExistingDirectory(folder.str()))
            ::mkdir(folder, 0777); // a failure shows when the folder is used
    }
    return folder;
}

CString GetTempFolder()
{
    std::string folder = WithoutTrailingSeparators(FolderOrDefault("TMPDIR", "/tmp"));
    if (folder != "/")
        folder += '/';
    return CString(folder);
}

bool GetSpecialFolderPath(int csidl, const CString& subPath, CString& path, bool create)
{
    CString folder;
    if (!HvlShellFolderPath(create ? (csidl | CSIDL_FLAG_CREATE) : csidl, folder))
        return false;
    path = CombinePath(folder, subPath);
    if (IsExistingDirectory(path.str()))
        return true;
    if (!create)
        return false;
    return CreateFolderChain(path.str());
}

CString CombinePath(const CString& first, const CString& second)
{
    if (first.IsEmpty())
        return second;
    if (second.IsEmpty())
        return first;
    const bool firstEnds = IsPathSeparator(first.GetAt(first.GetLength() - 1));
    const bool secondStarts = IsPathSeparator(second.GetAt(0));
    if (firstEnds && secondStarts)
        return first + second.Mid(1);
    if (!firstEnds && !secondStarts)
        return first + HVL_PATH_SEPARATOR + second;
    return first + second;
}
