/*
 * Answers questions about files by asking the file system, and takes path texts apart or rebuilds
 * them without touching it. The two halves are largely independent: the first goes through stat,
 * folder scans, a probe file or a child process, the second works on CString values alone. The
 * extension functions share LastDotBehindSeparator, so they agree on what an extension is, and the
 * With... variants run their in-place counterparts on a copy. No state is kept between calls.
 */
#include "infrastructure/FileUtils.h"

#include "infrastructure/Environment.h"
#include "platform/mfc/File.h"
#include "platform/mfc/FileFind.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/CodePage.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. ShellOpenFile passes it on so that the child
// inherits the environment.
extern char** environ;

namespace {

bool HasWildcards(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// True when an entry of the folder matches the pattern.
bool FolderHasMatch(const std::string& folder, const std::string& pattern)
{
    // An empty folder text means the current folder; a folder that cannot be opened counts as
    // having no match.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (HvlWildcardMatch(pattern.c_str(), name.c_str())) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Index of the "." that starts the extension, or -1. A dot in a folder name does not count: in
// "a.b/c" the dot is at 1 and the separator at 3, so the result is -1. Without a separator the
// comparison is against -1, so a dot at index 0 counts and ".txt" is all extension.
int LastDotBehindSeparator(const CString& path)
{
    int dot = path.ReverseFind('.');
    return dot > FindLastPathSeparator(path) ? dot : -1;
}

bool IsInvalidFileNameChar(char c)
{
    switch (c) {
    case '\\': case '?': case '*': case '/': case '&': case ':': case '>': case '<': case '"': case '|':
        return true;
    default:
        return false;
    }
}

// Separators and ":" pass here, since they are legal in a path; MakeValidPath deals with the
// colons in a second pass.
bool IsInvalidPathChar(char c)
{
    switch (c) {
    case '?': case '*': case '>': case '<': case '"': case '|':
        return true;
    default:
        return false;
    }
}

// Components of a path split at either separator, empty ones dropped.
std::vector<std::string> Components(const CString& path)
{
    // "/a//b/" gives "a" and "b". The leading separator is lost, so a caller that cares whether
    // the path is rooted must test that on the text itself.
    std::vector<std::string> parts;
    std::string current;
    for (char c : path.str()) {
        if (IsPathSeparator(c)) {
            if (!current.empty())
                parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        parts.push_back(current);
    return parts;
}

} // namespace

bool FileExists(LPCSTR name, LPCSTR folder)
{
    const bool hasName = name && *name;
    if (!hasName && !folder)
        return false;
    CString full = hasName ? CString(name) : CString("*.*");
    if (folder)
        full = CombinePath(folder, full);

    int cut = FindLastPathSeparator(full);
    // Three cases: no separator means the current folder, a separator at index 0 means the root
    // (the text before it would be empty), otherwise the folder is what stands before the
    // separator.
    std::string dir = cut < 0 ? std::string(".") : (cut == 0 ? std::string("/") : ToNativePath(full.Left(cut)).str());
    std::string last = full.Mid(cut + 1).str();
    // A path that ends in a separator names no entry, so it is reported as not found.
    if (last.empty())
        return false;
    // The exact name is tried first, which spares the folder scan in the common case. When it
    // fails, the scan can still find the name in another letter case. With wildcards only the scan
    // can answer.
    if (!HasWildcards(last)) {
        struct stat st;
        std::string exact = dir + "/" + last;
        if (::stat(exact.c_str(), &st) == 0)
            return true;
    }
    return FolderHasMatch(dir, last);
}

bool FileExists(LPCSTR name, LPCSTR folder, CFileFind* finder)
{
    if (finder == nullptr)
        return FileExists(name, folder);
    // A lent finder goes with a folder only; it stays open on the matches.
    if (folder == nullptr)
        return false;
    const bool hasName = name && *name;
    return finder->FindFile(CombinePath(folder, hasName ? CString(name) : CString("*.*"))) != FALSE;
}

bool IsDirectory(LPCSTR path)
{
    // stat follows links, so a link to a folder counts as a folder.
    struct stat st;
    return path && *path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFolderReadOnly(LPCSTR folder)
{
    if (!folder)
        return true;
    // mkstemps needs the six X directly before the suffix, and its second argument is the suffix
    // length: the 4 below stands for ".tmp" and must change along with it.
    std::string probe = CombinePath(folder, "~1BBC170.XXXXXX.tmp").str();
    std::vector<char> name(probe.begin(), probe.end());
    name.push_back('\0');
    // mkstemps creates the file exclusively under a fresh name: an existing
    // file, or a link planted under a guessable name, is never opened.
    int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return true;
    ::close(fd);
    // Deleting is part of the test; if it fails, the probe file stays in the folder.
    return ::unlink(name.data()) != 0;
}

bool HasFileAccess(LPCSTR path, DWORD& desiredAccess)
{
    if (!path || !*path)
        return false;
    // Each generic bit adds its group of file rights, then the generic bits are cleared:
    // 0x80000000 becomes 0x80120089 and then 0x00120089. That holds FILE_READ_DATA and
    // FILE_READ_EA, so R_OK is asked below.
    DWORD mask = desiredAccess;
    if (mask & GENERIC_READ)
        mask |= FILE_GENERIC_READ;
    if (mask & GENERIC_WRITE)
        mask |= FILE_GENERIC_WRITE;
    if (mask & GENERIC_EXECUTE)
        mask |= FILE_GENERIC_EXECUTE;
    if (mask & GENERIC_ALL)
        mask |= FILE_ALL_ACCESS;
    mask &= ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    // Handed back before the test, so the caller gets the mapped mask even when access is denied;
    // a null or empty path leaves it untouched.
    desiredAccess = mask;

    int mode = 0;
    if (mask & (FILE_READ_DATA | FILE_READ_EA))
        mode |= R_OK;
    if (mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES))
        mode |= W_OK;
    // Bits outside these three groups ask for nothing: a mask of FILE_READ_ATTRIBUTES alone leaves
    // mode at 0, and then only existence is tested.
    if (mask & FILE_EXECUTE)
        mode |= X_OK;
    // The effective ids decide, as the process token does.
    return ::faccessat(AT_FDCWD, path, mode == 0 ? F_OK : mode, AT_EACCESS) == 0;
}

BOOL OpenAndCloseFile(LPCSTR name, UINT openFlags)
{
    // The constructor opens the file, so a failure leaves as an exception and the return value
    // carries no further information.
    CFile file(name, openFlags);
    file.Close();
    return TRUE;
}

LONGLONG GetFileSize64(LPCSTR path)
{
    struct stat st;
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<LONGLONG>(st.st_size);
}

bool ShellOpenFile(LPCSTR path)
{
    struct stat st;
    // A path that names nothing is refused before a process is started.
    if (!path || !*path || ::stat(path, &st) != 0)
        return false;
    // The path is one argument of its own: no shell ever sees it.
    char program[] = "xdg-open";
    // argv takes non-const char pointers, hence the writable copy; the + 1 includes the
    // terminator.
    std::vector<char> argument(path, path + std::char_traits<char>::length(path) + 1);
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid;
    if (::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    // Blocks until xdg-open ends; its exit code decides the result.
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CString GetFileNameFromPath(const CString& path, bool withoutExtension)
{
    int cut = FindLastPathSeparator(path);
    if (cut < 0)
        return path;
    CString name = path.Mid(cut + 1);
    if (withoutExtension) {
        // The search runs in the name alone, so dots in folders do not matter, and only the last
        // extension goes: "a.d/b.tar.gz" gives "b.tar".
        int dot = name.ReverseFind('.');
        if (dot >= 0)
            name = name.Left(dot);
    }
    return name;
}

CString GetFolderFromPath(const CString& path, bool withoutBackslash)
{
    int cut = FindLastPathSeparator(path);
    if (cut < 0)
        return CString();
    // For "dir/x" the cut is 3, giving "dir/" or "dir". For "/x" without the separator the result
    // is empty, the same as for a path with no folder.
    return path.Left(withoutBackslash ? cut : cut + 1);
}

CString RemoveFileExtension(const CString& path)
{
    int dot = LastDotBehindSeparator(path);
    return dot < 0 ? path : path.Left(dot);
}

bool HasFileExtension(const CString& path) { return LastDotBehindSeparator(path) >= 0; }

CString GetFileExtension(const CString& path, bool withDot)
{
    int dot = LastDotBehindSeparator(path);
    if (dot < 0)
        return CString();
    return path.Mid(withDot ? dot : dot + 1);
}

void SetFileExtension(CString& path, const CString& extension, bool onlyIfMissing)
{
    if (onlyIfMissing && HasFileExtension(path))
        return;
    // The old extension goes first, so an empty new one just removes it. Only the last one is
    // replaced: "a.tar.gz" with "zip" becomes "a.tar.zip".
    path = RemoveFileExtension(path);
    if (extension.IsEmpty())
        return;
    if (extension.GetAt(0) != '.')
        path += '.';
    path += extension;
}

CString WithFileExtension(const CString& path, const CString& extension, bool onlyIfMissing)
{
    CString copy = path;
    SetFileExtension(copy, extension, onlyIfMissing);
    return copy;
}

void ReplaceFileExtension(CString& path, const CString& oldExtension, const CString& newExtension)
{
    CString from = oldExtension;
    CString to = newExtension;
    if (from.IsEmpty() || from.GetAt(0) != '.')
        from.Insert(0, '.');
    if (to.IsEmpty() || to.GetAt(0) != '.')
        to.Insert(0, '.');
    from.MakeLower();
    to.MakeLower();
    // The upper-case pass runs only when this one replaced nothing. The new extension takes the
    // case of the pass that matched: "A.TXT" from "txt" to "Bak" becomes "A.BAK".
    if (path.Replace(from, to) > 0)
        return;
    from.MakeUpper();
    to.MakeUpper();
    path.Replace(from, to);
}

CString WithReplacedFileExtension(const CString& path, const CString& oldExtension, const CString& newExtension)
{
    CString copy = path;
    ReplaceFileExtension(copy, oldExtension, newExtension);
    return copy;
}

void SplitPath(const CString& path, CString* drive, CString* folder, CString* name, CString* extension)
{
    int start = 0;
    CString d;
    if (path.GetLength() >= 2 && path.GetAt(1) == ':') {
        d = path.Left(2);
        start = 2;
    }
    CString rest = path.Mid(start);
    // Without a separator cut is -1, so the folder becomes Left(0), empty, and the file Mid(0),
    // the whole rest; no special case is needed. "C:\dir\a.tar.gz" splits into "C:", "\dir\",
    // "a.tar" and ".gz".
    int cut = FindLastPathSeparator(rest);
    CString f = rest.Left(cut + 1);
    CString file = rest.Mid(cut + 1);
    int dot = file.ReverseFind('.');
    CString n = dot < 0 ? file : file.Left(dot);
    CString e = dot < 0 ? CString() : file.Mid(dot);
    // The outputs are written after every part has been cut, so one of them may be the path object
    // itself.
    if (drive)
        *drive = d.Left(2);
    if (folder)
        *folder = f.Left(255);
    if (name)
        *name = n.Left(255);
    if (extension)
        *extension = e.Left(255);
}

CString GetFirstWord(const CString& text)
{
    int space = text.Find(' ');
    return space < 0 ? text : text.Left(space);
}

CString MakeValidFileName(const CString& name, bool replace, char replacement)
{
    CString out;
    for (char c : name.str()) {
        if (!IsInvalidFileNameChar(c))
            out += c;
        else if (replace)
            out += replacement;
    }
    return out;
}

// Relies on the default of dropping bad characters: any drop makes the cleaned name shorter than
// the original.
bool IsValidFileName(const CString& name) { return !name.IsEmpty() && MakeValidFileName(name) == name; }

CString MakeValidPath(const CString& path, bool replace, char replacement)
{
    CString cleaned;
    for (char c : path.str()) {
        if (!IsInvalidPathChar(c))
            cleaned += c;
        else if (replace)
            cleaned += replacement;
    }
    // A drive prefix keeps its colon; every other colon goes.
    int keep = FindFirstPathSeparator(cleaned) == 2 ? 3 : 0;
    // The drive is looked for in the cleaned text, and its three characters skip the colon pass:
    // "C:\a:b?" gives "C:\ab", or "C:\a_b_" with replace. "C:a" has no separator at index 2, so
    // its colon goes too.
    CString out = cleaned.Left(keep);
    const CString rest = cleaned.Mid(keep);
    for (char c : rest.str()) {
        if (c != ':')
            out += c;
        else if (replace)
            out += replacement;
    }
    return out;
}

bool HasNoLeadingDot(const CString& name) { return !name.IsEmpty() && name.GetAt(0) != '.'; }

CString ShortenPath(const CString& path, int maxLength)
{
    if (path.GetLength() <= maxLength)
        return path;
    int cut = FindFirstPathSeparator(path);
    if (cut < 0)
        return path;
    const int head = cut + 1; // the text up to and including the first separator
    CString current = path;
    // "C:\aa\bbb\c.txt" (15 characters) with maxLength 12 has head 3: the first round gives
    // "C:\...\bbb\c.txt", which is 16, the second "C:\...\c.txt", which is 12. A round can
    // lengthen the text when the folder is shorter than the three dots.
    for (;;) {
        int next = FindFirstPathSeparator(current, cut + 1);
        if (next < 0)
            return current;
        current = current.Left(head) + "..." + current.Mid(next);
        // Index of the separator right behind the dots. The next search starts after it; otherwise
        // it would find the same separator again and the loop would not advance.
        cut = head + 3;
        if (current.GetLength() <= maxLength)
            return current;
    }
}

int MakeRelativePath(const CString& fromPath, const CString& toPath, CString& relativePath)
{
    relativePath.Empty();
    if (fromPath.IsEmpty() || toPath.IsEmpty())
        return 0;
    const bool fromRooted = IsPathSeparator(fromPath.GetAt(0));
    const bool toRooted = IsPathSeparator(toPath.GetAt(0));
    if (fromRooted != toRooted)
        return 0;
    std::vector<std::string> from = Components(fromPath);
    std::vector<std::string> to = Components(toPath);
    // The text decides, not the file system: a folder whose name holds a dot, such as "v1.2", is
    // taken as a file.
    if (HasFileExtension(fromPath) && !from.empty())
        from.pop_back(); // a file: its folder is where the path starts
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    // Rooted paths share at least the root, so no common component is needed. Others must agree in
    // the first one: "C:\a" and "D:\a" differ there and give 0.
    if (common == 0 && !fromRooted)
        return 0;
    std::string out;
    // "." is set only when no step up follows, so the first ".." below starts an empty text. From
    // "/a/b/x.txt" to "/a/c/y.txt" one component is common, "b" gives "..", and the result is
    // "../c/y.txt".
    if (common == from.size())
        out = ".";
    for (size_t i = common; i < from.size(); ++i)
        out += out.empty() ? ".." : "/..";
    for (size_t i = common; i < to.size(); ++i)
        out += "/" + to[i];
    relativePath = CString(out);
    return 1;
}

bool IsEqualNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }
