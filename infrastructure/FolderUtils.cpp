/*
 * Lists, creates, copies, deletes and trashes files and folders by path. The walks rest on one
 * helper that takes a complete listing of a folder before anything in it is touched, so the loops
 * may delete or create entries as they go. A missing path is made in two steps, collecting the
 * absent folders upwards and then creating them downwards; copying, trashing and the probe for a
 * creatable file reuse these steps. Results come back as booleans, strings or lists, and no state
 * is kept between calls.
 */
#include "infrastructure/FolderUtils.h"

#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "platform/mfc/FileFind.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/FileSystem.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds a separator only when the folder does not end in one, so "/" and "a" give "/a". An empty
// folder gets one too, which puts the name at the root.
CString Join(const CString& folder, const CString& name)
{
    CString path = folder;
    if (path.IsEmpty() || !IsPathSeparator(path[path.GetLength() - 1]))
        path += HVL_PATH_SEPARATOR;
    return path + name;
}

// A copy of what the finder reported, valid after the search moves on. A link to a folder can have
// both flags set, so code that descends has to test link as well.
struct FolderEntry
{
    CString path;
    CString name;
    bool directory = false;
    bool link = false;
};

// The entries of folder matching pattern, dots skipped.
std::vector<FolderEntry> Entries(const CString& folder, const CString& pattern)
{
    std::vector<FolderEntry> entries;
    CFileFind finder;
    BOOL more = finder.FindFile(Join(folder, pattern));
    while (more) {
        // FindNextFile has to come before the getters: it makes an entry current and returns
        // whether another follows. The last entry is thus still handled in the pass where more
        // turns false.
        more = finder.FindNextFile();
        if (finder.IsDots())
            continue;
        entries.push_back({finder.GetFilePath(), finder.GetFileName(), finder.IsDirectory() != FALSE,
                           finder.IsLink() != FALSE});
    }
    return entries;
}

// Appends each folder before those below it. The pattern applies at every level, so with "a*" the
// folder "b/a1" is not found, because "b" is never entered.
void CollectFolders(std::vector<FolderEntry>& out, const CString& folder, const CString& pattern, bool recursive)
{
    for (const FolderEntry& entry : Entries(folder, pattern)) {
        if (!entry.directory)
            continue;
        out.push_back(entry);
        if (recursive && !entry.link)
            CollectFolders(out, entry.path, pattern, recursive);
    }
}

bool IsExistingFolder(const CString& path)
{
    return IsDirectory(path);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/" and "a" gives an empty path. "/"
// gives itself, which ends the loop in MissingFolders.
CString ParentOf(const CString& path)
{
    const int cut = FindLastPathSeparator(path);
    if (cut < 0)
        return CString();
    if (cut == 0)
        return CString("/");
    return path.Left(cut);
}

// The folders from path upwards that do not exist, innermost first; false
// when no existing folder is reached.
bool MissingFolders(const CString& path, std::vector<CString>& missing)
{
    // For "/a/b/c" where only "/a" exists, missing becomes "/a/b/c", "/a/b". A relative path
    // without an existing part shrinks to an empty string and gives false.
    CString current = path;
    while (!current.IsEmpty()) {
        if (IsExistingFolder(current))
            return true;
        missing.push_back(current);
        const CString parent = ParentOf(current);
        if (parent == current)
            break;
        current = parent;
    }
    return false;
}

// Creates the folders outermost first; the ones made go to made.
bool CreateFolders(const std::vector<CString>& missing, std::vector<CString>& made)
{
    // After a failure made still holds what was created so far, which lets CanCreateFile undo a
    // half-built chain.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!CreateDirectoryA(*it, nullptr))
            return false;
        made.push_back(*it);
    }
    return true;
}

bool CreateBelowExisting(const CString& path)
{
    std::vector<CString> missing;
    std::vector<CString> made;
    return MissingFolders(path, missing) && CreateFolders(missing, made);
}

// Copies a link as a link: the same target text, in place of whatever file
// or link stood at the destination.
bool CopyLink(const CString& source, const CString& destination)
{
    std::vector<char> target(4096);
    // readlink writes no terminating zero, so one byte of the buffer is kept back for it.
    const ssize_t length = ::readlink(source, target.data(), target.size() - 1);
    if (length < 0)
        return false;
    target[static_cast<size_t>(length)] = '\0';
    struct stat info{};
    // symlink fails when the name is taken, so a file or link there goes first, while a folder is
    // refused. lstat also sees a link whose target is gone.
    if (::lstat(destination, &info) == 0) {
        if (S_ISDIR(info.st_mode) || ::unlink(destination) != 0)
            return false;
    }
    return ::symlink(target.data(), destination) == 0;
}

// Device and inode together identify a folder however its path is spelled. While known is false
// the two numbers must not be compared.
struct Identity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;
};

Identity IdentityOf(const CString& path)
{
    struct stat info{};
    if (::stat(path, &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, true};
}

// Copies one level and calls itself for sub-folders, handing skip down unchanged. Links are tested
// before folders, since a link to a folder would otherwise be entered. Without recursive, folders
// are passed over and do not count as failures.
bool CopyContents(const CString& source, const CString& destination, bool recursive, bool stopAtFirstError,
                  CString& failedPath, const Identity& skip)
{
    bool result = true;
    for (const FolderEntry& entry : Entries(source, "*.*")) {
        const bool wasOk = result;
        const CString target = Join(destination, entry.name);
        bool failedHere = false; // the failure's path is this entry's
        if (entry.link) {
            if (!CopyLink(entry.path, target)) {
                result = false;
                failedHere = true;
            }
        } else if (entry.directory) {
            if (!recursive)
                continue;
            // Copying "/a" into "/a/b" would otherwise make "/a/b/b", find it again when listing
            // "/a/b", and go deeper without end.
            const Identity self = IdentityOf(entry.path);
            // The destination inside its own source is not copied again.
            if (skip.known && self.known && self.device == skip.device && self.inode == skip.inode)
                continue;
            if (!CreateFolderPathOnShare(target)) {
                result = false;
                if (wasOk)
                    failedPath = entry.path;
            } else if (!CopyContents(entry.path, target, recursive, stopAtFirstError, failedPath, skip)) {
                result = false;
            }
        } else if (!CopyFileA(entry.path, target, FALSE)) {
            result = false;
            failedHere = true;
        }
        // Handles only the change from success to failure at this level. When a sub-folder's copy
        // failed, the nested call has set failedPath, so failedHere stays false and the deeper
        // path is kept.
        if (wasOk && !result) {
            if (failedHere)
                failedPath = entry.path;
            if (stopAtFirstError)
                break;
        }
    }
    return result;
}

// A relative XDG_DATA_HOME is treated like an unset one, as it would make the trash depend on the
// current folder.
std::string DataHome()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/')
        return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// RFC 2396 escaping of a path, as a .trashinfo file's Path key wants it.
std::string EscapePath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes from 0x80 up give valid indexes into kHex: the UTF-8 bytes C3 A9
    // become "%C3%A9", a space "%20".
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-_.!~*'()", c))
            out += static_cast<char>(c);
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The absolute path of an item, the item itself not resolved (a link goes
// to the trash as a link).
std::string AbsoluteItemPath(const CString& path)
{
    std::string native = ToNativePath(path).str();
    // A trailing slash would make the later lstat follow a link to a folder, and would leave the
    // name below empty.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    // Only the parent is resolved, so it must exist, or the result is empty. A bare "x" has the
    // parent "." and becomes the current folder's path plus "/x".
    const size_t cut = native.rfind('/');
    const std::string parent = cut == std::string::npos ? "." : (cut == 0 ? "/" : native.substr(0, cut));
    const std::string name = cut == std::string::npos ? native : native.substr(cut + 1);
    char* resolved = ::realpath(parent.c_str(), nullptr);
    if (!resolved)
        return std::string();
    std::string absolute = resolved;
    std::free(resolved);
    if (absolute != "/")
        absolute += '/';
    return absolute + name;
}

// Moves an item that lies on another file system: a complete copy, then the
// original removed.
bool MoveByCopy(const CString& from, const CString& to)
{
    struct stat info{};
    if (::lstat(from, &info) != 0)
        return false;
    if (S_ISLNK(info.st_mode))
        return CopyLink(from, to) && ::unlink(from) == 0;
    if (!S_ISDIR(info.st_mode))
        return CopyFileA(from, to, TRUE) && DeleteFileA(from);
    CString failed;
    // The empty identity means that no folder is skipped. If the copy fails, the partial copy is
    // cleared away and the original has not been touched yet.
    if (!CreateDirectoryA(to, nullptr) || !CopyContents(from, to, true, true, failed, {})) {
        DeleteFolderContents(to);
        RemoveDirectoryA(to);
        return false;
    }
    DeleteFolderContents(from);
    return RemoveDirectoryA(from) != FALSE;
}

} // namespace

CString FindFirstFileInFolder(const CString& folder, const CString& pattern)
{
    for (const FolderEntry& entry : Entries(folder, pattern))
        if (!entry.directory)
            return entry.path;
    return CString();
}

bool ListFolders(CStringArray& out, const CString& folder, const CString& pattern, bool recursive, bool fullPath)
{
    out.RemoveAll();
    std::vector<FolderEntry> folders;
    CollectFolders(folders, folder, pattern, recursive);
    for (const FolderEntry& entry : folders)
        out.Add(fullPath ? entry.path : entry.name);
    return out.GetSize() > 0;
}

bool ListFiles(CStringArray& out, const CString& folder, const CString& pattern, bool recursive, bool fullPath)
{
    out.RemoveAll();
    std::vector<CString> searched{folder};
    if (recursive) {
        std::vector<FolderEntry> folders;
        // Collected with "*.*" and not with the caller's pattern, so a search for "*.txt" also
        // looks into folders whose own names do not match.
        CollectFolders(folders, folder, "*.*", true);
        for (const FolderEntry& entry : folders)
            if (!entry.link)
                searched.push_back(entry.path);
    }
    for (const CString& each : searched)
        for (const FolderEntry& entry : Entries(each, pattern))
            if (!entry.directory)
                out.Add(fullPath ? entry.path : entry.name);
    return out.GetSize() > 0;
}

bool CanCreateFile(const CString& path)
{
    if (path.IsEmpty())
        return false;
    if (FileExists(path))
        return true;
    std::vector<CString> missing;
    std::vector<CString> made;
    const CString folder = ParentOf(ToNativePath(path));
    bool ok = folder.IsEmpty() || (MissingFolders(folder, missing) && CreateFolders(missing, made));
    if (ok) {
        // Exclusively: a file made meanwhile by someone else is theirs.
        const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(path);
        } else {
            // EEXIST means the file appeared after the check above, so a file can exist there.
            ok = errno == EEXIST;
        }
    }
    // Innermost first, because RemoveDirectoryA takes only empty folders. This also runs when the
    // chain was only partly made.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        RemoveDirectoryA(*it);
    return ok;
}

bool CreateFolderPath(const CString& path)
{
    const CString native = ToNativePath(path);
    // Tested before the form of the path, so a relative path succeeds when its folder is already
    // there and fails when it would have to be made.
    if (IsExistingFolder(native))
        return true;
    if (native.IsEmpty() || native[0] != '/')
        return false; // no drive: a relative path
    return CreateBelowExisting(native);
}

bool CreateFolderPathOnShare(const CString& path)
{
    const CString native = ToNativePath(path);
    if (IsExistingFolder(native))
        return true;
    if (native.GetLength() > 2 && native[0] == '/' && native[1] == '/') {
        // The share root: "//server/share".
        const int server = native.Find('/', 2);
        if (server < 0)
            return false;
        const int share = native.Find('/', server + 1);
        const CString root = share < 0 ? native : native.Left(share);
        if (!IsExistingFolder(root))
            return false;
        return CreateBelowExisting(native);
    }
    return CreateFolderPath(native);
}

// Sub-folders are emptied first, as RemoveDirectoryA needs. Single failures are not reported and
// do not stop the walk; they show when the caller's removal of the folder itself fails.
void DeleteFolderContents(const CString& folder)
{
    for (const FolderEntry& entry : Entries(folder, "*.*")) {
        if (entry.directory && !entry.link) {
            DeleteFolderContents(entry.path);
            RemoveDirectoryA(entry.path);
        } else {
            DeleteFileA(entry.path); // a link goes, never what it points to
        }
    }
}

bool DeleteToRecycleBin(const CString& path, HWND owner)
{
    const std::string item = AbsoluteItemPath(path);
    struct stat info{};
    if (item.empty() || ::lstat(item.c_str(), &info) != 0)
        return false;
    if (owner != nullptr) {
        CString question;
        question.Format("Are you sure you want to move '%s' to the Recycle Bin?", item.c_str());
        if (MessageBoxA(owner, question, "Delete File", MB_YESNO | MB_ICONQUESTION) != IDYES)
            return true; // the user said no
    }
    const std::string trash = DataHome() + "/Trash";
    const std::string files = trash + "/files";
    const std::string infoFolder = trash + "/info";
    if (!CreateFolderPath(files.c_str()) || !CreateFolderPath(infoFolder.c_str()))
        return false;
    ::chmod(trash.c_str(), 0700);

    const std::string base = item.substr(item.rfind('/') + 1);
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record =
        "[Trash Info]\nPath=" + EscapePath(item) + "\nDeletionDate=" + date + "\n";
    // Tries "a.txt", then "a.txt.2", "a.txt.3" and so on, up to the suffix 99999.
    for (int n = 1; n < 100000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoPath = infoFolder + "/" + name + ".trashinfo";
        // The info file, made exclusively, reserves the name.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
        ::close(fd);
        const std::string target = files + "/" + name;
        struct stat taken{};
        // An item can lie in files/ without an info file. The reservation is then given up and the
        // next number tried, because rename could replace a file of that name.
        if (!written || ::lstat(target.c_str(), &taken) == 0) {
            ::unlink(infoPath.c_str());
            if (!written)
                return false;
            continue;
        }
        // rename cannot cross file systems and reports EXDEV; errno is read before another call
        // can change it. If the item was not moved, its info file is taken back.
        bool moved = ::rename(item.c_str(), target.c_str()) == 0;
        if (!moved && errno == EXDEV)
            moved = MoveByCopy(item.c_str(), target.c_str());
        if (!moved)
            ::unlink(infoPath.c_str());
        return moved;
    }
    return false;
}

bool CopyFolder(const CString& source, const CString& destination, bool recursive)
{
    CString failed;
    return CopyFolderContents(source, destination, recursive, false, failed);
}

bool CopyFolderContents(const CString& source, const CString& destination, bool recursive, bool stopAtFirstError,
                        CString& failedPath)
{
    // The destination's identity is taken once, before anything is copied. stat follows links, so
    // a destination given through a link is recognised as the folder it leads to.
    return CopyContents(source, destination, recursive, stopAtFirstError, failedPath, IdentityOf(destination));
}

bool SetReadOnly(const CString& path, bool readOnly)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Nothing is written when the state is already right. Otherwise the other attributes are
    // written back as they were read.
    if (((attributes & FILE_ATTRIBUTE_READONLY) != 0) == readOnly)
        return true;
    const DWORD wanted =
        readOnly ? (attributes | FILE_ATTRIBUTE_READONLY) : (attributes & ~FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesA(path, wanted) != FALSE;
}

// False can also mean that there was nothing to clear, so it does not by itself show a failure.
bool ClearFileAttributes(LPCSTR path, DWORD mask)
{
    if (path == nullptr || !FileExists(path))
        return false;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & mask) == 0)
        return false;
    return SetFileAttributesA(path, attributes & ~mask) != FALSE;
}

CString MakeUniqueFileName(const CString& folder, const CString& name, const CString& extension, bool withFolder,
                           bool unique)
{
    CString fileName;
    fileName.Format("%s.%s", (LPCSTR)name, (LPCSTR)extension);
    CString full = Join(folder, fileName);
    // "report" and "txt" give "report.txt", then "report (1).txt" when that is taken. The name is
    // found free but not reserved; creating the file is left to the caller.
    for (int count = 1; unique && FileExists(full); ++count) {
        fileName.Format("%s (%d).%s", (LPCSTR)name, count, (LPCSTR)extension);
        full = Join(folder, fileName);
    }
    return withFolder ? full : fileName;
}
