#include "platform/win32/FileSystem.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex& HookLock()
{
    static std::mutex lock;
    return lock;
}

HvlFileCallHook& Hook()
{
    static HvlFileCallHook hook;
    return hook;
}

// HVL_FILE_CALL_PROCEED, or the result the hook chose for the call.
DWORD AskHook(const char* call, LPCSTR path, LPCSTR otherPath)
{
    HvlFileCallHook hook;
    {
        std::lock_guard<std::mutex> hold(HookLock());
        hook = Hook();
    }
    return hook ? hook(call, path, otherPath) : HVL_FILE_CALL_PROCEED;
}

// Runs the hook; true when the call is decided (result in *result).
bool Hooked(const char* call, LPCSTR path, LPCSTR otherPath, BOOL* result)
{
    const DWORD answer = AskHook(call, path, otherPath);
    if (answer == HVL_FILE_CALL_PROCEED)
        return false;
    SetLastError(answer);
    *result = answer == ERROR_SUCCESS ? TRUE : FALSE;
    return true;
}

BOOL FailWithErrno()
{
    SetLastError(Win32ErrorFromErrno(errno));
    return FALSE;
}

BOOL Succeed()
{
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

bool Valid(LPCSTR path)
{
    if (path && *path)
        return true;
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies the source into a fresh temporary file beside the target; its name
// in temp. errno tells why on failure (the temporary file is gone then).
bool CopyToTemporary(const char* source, const std::string& target, std::string& temp)
{
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info{};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : errno;
        ::close(in);
        errno = error;
        return false;
    }
    std::string name = target;
    const size_t cut = name.rfind('/');
    name.insert(cut == std::string::npos ? 0 : cut + 1, 1, '.');
    name += ".copy-XXXXXX";
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    const int out = ::mkstemp(pattern.data());
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return false;
    }
    temp = pattern.data();
    bool ok = true;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        ok = WriteAll(out, buffer, static_cast<size_t>(n));
    }
    if (ok && ::fchmod(out, info.st_mode & 07777) != 0)
        ok = false;
    const int error = errno;
    ::close(in);
    if (::close(out) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error ? error : EIO;
    }
    return ok;
}

unsigned char FoldChar1252(char c)
{
    return HvlToLower1252(static_cast<BYTE>(c));
}

bool Match(const char* pattern, const char* name)
{
    // Iterative with one back-tracking point per "*": linear in practice and
    // never recursive on long outside names.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && FoldChar1252(*pattern) == FoldChar1252(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

} // namespace

HvlFileCallHook HvlSetFileCallHook(HvlFileCallHook hook)
{
    std::lock_guard<std::mutex> hold(HookLock());
    HvlFileCallHook previous = std::move(Hook());
    Hook() = std::move(hook);
    return previous;
}

bool HvlWildcardMatch(LPCSTR pattern, LPCSTR name)
{
    if (!pattern || !name)
        return false;
    if (Match(pattern, name))
        return true;
    const size_t length = std::strlen(pattern);
    if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0 && std::strchr(name, '.') == nullptr)
        return Match(std::string(pattern, length - 2).c_str(), name);
    return false;
}

DWORD GetFileAttributesA(LPCSTR path)
{
    if (!Valid(path))
        return INVALID_FILE_ATTRIBUTES;
    struct stat entry{};
    if (::lstat(path, &entry) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    struct stat target = entry;
    if (S_ISLNK(entry.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (::stat(path, &target) != 0)
            target = entry; // a dangling link: the link alone
    }
    if (S_ISDIR(target.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    if (!S_ISLNK(target.st_mode) && (target.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    SetLastError(ERROR_SUCCESS);
    return attributes;
}

BOOL SetFileAttributesA(LPCSTR path, DWORD attributes)
{
    BOOL result = FALSE;
    if (!Valid(path))
        return FALSE;
    if (Hooked("SetFileAttributesA", path, nullptr, &result))
        return result;
    struct stat info{};
    if (::stat(path, &info) != 0)
        return FailWithErrno();
    mode_t mode = info.st_mode & 07777;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(0222);
    else
        mode |= S_IWUSR;
    if (mode != (info.st_mode & 07777) && ::chmod(path, mode) != 0)
        return FailWithErrno();
    return Succeed();
}

BOOL CopyFileA(LPCSTR existingName, LPCSTR newName, BOOL failIfExists)
{
    BOOL result = FALSE;
    if (!Valid(existingName) || !Valid(newName))
        return FALSE;
    if (Hooked("CopyFileA", existingName, newName, &result))
        return result;
    struct stat target{};
    if (failIfExists && ::lstat(newName, &target) == 0) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    std::string temp;
    if (!CopyToTemporary(existingName, newName, temp)) {
        if (errno == EISDIR) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        return FailWithErrno();
    }
    int status = 0;
    if (failIfExists) {
        // link() never replaces: a target made meanwhile is kept.
        status = ::link(temp.c_str(), newName);
        const int error = errno;
        ::unlink(temp.c_str());
        if (status != 0) {
            SetLastError(error == EEXIST ? ERROR_FILE_EXISTS : Win32ErrorFromErrno(error));
            return FALSE;
        }
        return Succeed();
    }
    if (::lstat(newName, &target) == 0 && S_ISDIR(target.st_mode)) {
        ::unlink(temp.c_str());
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    status = ::rename(temp.c_str(), newName);
    if (status != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        SetLastError(Win32ErrorFromErrno(error));
        return FALSE;
    }
    return Succeed();
}

BOOL MoveFileA(LPCSTR existingName, LPCSTR newName)
{
    BOOL result = FALSE;
    if (!Valid(existingName) || !Valid(newName))
        return FALSE;
    if (Hooked("MoveFileA", existingName, newName, &result))
        return result;
    if (::renameat2(AT_FDCWD, existingName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0)
        return Succeed();
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno != EXDEV)
        return FailWithErrno();
    struct stat info{};
    if (::lstat(existingName, &info) != 0)
        return FailWithErrno();
    if (!S_ISREG(info.st_mode)) {
        SetLastError(ERROR_NOT_SAME_DEVICE);
        return FALSE;
    }
    // Another file system: the complete copy first, then the delete.
    if (!CopyFileA(existingName, newName, TRUE))
        return FALSE;
    if (::unlink(existingName) != 0)
        return FailWithErrno();
    return Succeed();
}

BOOL DeleteFileA(LPCSTR name)
{
    BOOL result = FALSE;
    if (!Valid(name))
        return FALSE;
    if (Hooked("DeleteFileA", name, nullptr, &result))
        return result;
    struct stat info{};
    if (::lstat(name, &info) == 0 && S_ISDIR(info.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(name) != 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return Succeed();
}

BOOL CreateDirectoryA(LPCSTR path, const SECURITY_ATTRIBUTES*)
{
    BOOL result = FALSE;
    if (!Valid(path))
        return FALSE;
    if (Hooked("CreateDirectoryA", path, nullptr, &result))
        return result;
    if (::mkdir(path, 0777) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return Succeed();
}

BOOL RemoveDirectoryA(LPCSTR path)
{
    BOOL result = FALSE;
    if (!Valid(path))
        return FALSE;
    if (Hooked("RemoveDirectoryA", path, nullptr, &result))
        return result;
    if (::rmdir(path) != 0) {
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : Win32ErrorFromErrno(errno));
        return FALSE;
    }
    return Succeed();
}
