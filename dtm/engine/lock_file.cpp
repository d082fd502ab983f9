// The ".plk" lock file beside a project: line 1 the owner (user, host,
// process id), line 2 the state text. A lock is only held while a read or a
// write runs, never while a project is merely open (the adapter refuses to
// write past any lock but a read lock, and removes read locks); a write
// instead compares the file with what its context last read or wrote.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <climits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dtm_engine {
namespace {

std::string user_name()
{
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return "uid" + std::to_string(geteuid());
}

std::string host_name()
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

bool process_alive(long pid)
{
    if (pid <= 0) return false;
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string owner_line()
{
    return user_name() + " " + host_name() + " " + std::to_string(getpid());
}

std::string lock_path_for(const std::string& project_path)
{
    size_t slash = project_path.find_last_of("/\\");
    size_t dot = project_path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return project_path + ".plk";
    return project_path.substr(0, dot) + ".plk";
}

int read_lock_state(const std::string& project_path, bool* own)
{
    if (own) *own = false;
    std::string lp = lock_path_for(project_path);
    struct stat st {};
    if (lstat(lp.c_str(), &st) != 0) return errno == ENOENT ? TM_LOCK_NONE : TM_LOCK_UNREADABLE;
    if (!S_ISREG(st.st_mode)) return TM_LOCK_UNREADABLE;
    std::ifstream in(lp);
    std::string owner, state;
    if (!in || !std::getline(in, owner)) return TM_LOCK_UNREADABLE;
    std::getline(in, state);
    if (!owner.empty() && owner.back() == '\r') owner.pop_back();
    if (!state.empty() && state.back() == '\r') state.pop_back();

    std::istringstream fields(owner);
    std::string user, host;
    long pid = 0;
    if (!(fields >> user >> host >> pid)) return TM_LOCK_UNREADABLE;
    if (user != user_name()) return TM_LOCK_OTHER_USER;
    if (host == host_name()) {
        if (pid == getpid()) {
            if (own) *own = true;
            return TM_LOCK_NONE;
        }
        if (process_alive(pid)) return state == "Locked for Read" ? TM_LOCK_OTHER_READING : TM_LOCK_OTHER_WRITING;
        if (own) *own = true;
    }
    // Our user's lock left by a process that has ended, or one from another
    // host whose process we cannot see (never removed).
    return TM_LOCK_OWN_LEFTOVER;
}

bool create_lock(const std::string& project_path, const char* state_text, bool replace_own)
{
    if (take_failure("lock_create")) return false;
    std::string lp = lock_path_for(project_path);
    if (replace_own) unlink(lp.c_str());
    int fd = open(lp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string text = owner_line() + "\n" + state_text + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = close(fd) == 0 && ok;
    if (!ok) unlink(lp.c_str());
    return ok;
}

void remove_own_lock(const std::string& project_path)
{
    bool own = false;
    read_lock_state(project_path, &own);
    if (own) unlink(lock_path_for(project_path).c_str());
}

bool names_fit(const std::string& project_path)
{
    auto fits = [](const std::string& path) {
        size_t begin = 0;
        while (begin <= path.size()) {
            size_t end = path.find('/', begin);
            if (end == std::string::npos) end = path.size();
            if (end - begin > NAME_MAX) return false;
            begin = end + 1;
        }
        return true;
    };
    return fits(project_path) && fits(lock_path_for(project_path));
}

namespace {

file_stamp stamp_from(const std::string& path, const struct stat& st)
{
    file_stamp s;
    s.kind = file_stamp::present;
    s.path = path;
    s.dev = static_cast<uint64_t>(st.st_dev);
    s.ino = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<uint64_t>(st.st_size);
    s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens and flocks the file the path names, making sure that it still names
// it once held (a writer may have put another in place meanwhile). exists:
// a file stands there, held its identity; fd -1 also when it stands there
// but cannot be opened (it is then compared by its identity alone).
int hold_target(const std::string& path, int& fd, bool& exists, struct stat& held)
{
    fd = -1;
    for (int attempt = 0; attempt < 3; ++attempt) {
        exists = false;
        int f = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) {
            if (errno == ENOENT) return TM_OK;
            if (stat(path.c_str(), &held) != 0) return errno == ENOENT ? TM_OK : TM_FILE_ERROR;
            exists = true;
            return S_ISREG(held.st_mode) ? TM_OK : TM_FILE_ERROR;
        }
        // Another failure than a held lock is a file system without locks:
        // the lock file alone keeps writers apart there.
        if (flock(f, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            close(f);
            return TM_LOCKED;
        }
        if (fstat(f, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(f);
            return TM_FILE_ERROR;
        }
        struct stat now {};
        bool gone = false;
        if (stat(path.c_str(), &now) == 0) {
            if (same_file(now, held)) {
                fd = f;
                exists = true;
                return TM_OK;
            }
        } else {
            gone = errno == ENOENT;
        }
        close(f);
        if (gone) return TM_OK;
    }
    return TM_LOCKED;
}

}  // namespace

file_stamp stamp_of(const std::string& path)
{
    file_stamp s;
    s.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) return stamp_from(path, st);
    if (errno == ENOENT) s.kind = file_stamp::absent;
    return s;
}

int read_file_bytes(const std::string& path, std::vector<uint8_t>& out, bool pause, file_stamp* stamp)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return TM_FILE_ERROR;
    // A write renamed over the path meanwhile replaces the name, not this
    // open file: the read sees the whole project it opened.
    if (pause) call_pause_hook(1);
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return TM_FILE_ERROR;
    }
    out.clear();
    uint8_t buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return TM_FILE_ERROR;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    if (stamp) *stamp = stamp_from(path, st);
    return TM_OK;
}

namespace {

// The temporary file takes the target's place: renamed over an existing one;
// linked where there was none, so that a file another writer created
// meanwhile is never replaced unseen (TM_CHANGED).
int put_in_place(const std::string& tmp, const std::string& path, bool create)
{
    if (take_failure("rename")) return TM_FILE_ERROR;
    if (!create) return rename(tmp.c_str(), path.c_str()) == 0 ? TM_OK : TM_FILE_ERROR;
    if (link(tmp.c_str(), path.c_str()) == 0) {
        unlink(tmp.c_str());
        return TM_OK;
    }
    if (errno == EEXIST) return TM_CHANGED;
    // A file system without hard links: the rename is all there is.
    if (errno == EPERM || errno == EOPNOTSUPP || errno == EMLINK)
        return rename(tmp.c_str(), path.c_str()) == 0 ? TM_OK : TM_FILE_ERROR;
    return TM_FILE_ERROR;
}

int write_new_file(const std::string& path, const std::function<bool(const byte_sink&)>& produce, bool create,
                   file_stamp& written)
{
    // Beside the target, its name cut where the suffix would make it longer
    // than a file name may be.
    std::string suffix = ".tmp" + std::to_string(getpid());
    size_t slash = path.find_last_of('/');
    size_t name_begin = slash == std::string::npos ? 0 : slash + 1;
    size_t name_length = std::min(path.size() - name_begin, NAME_MAX - suffix.size());
    std::string tmp = path.substr(0, name_begin + name_length) + suffix;
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return TM_FILE_ERROR;
    bool ok = take_failure("write") == 0;
    const byte_sink sink = [fd](const uint8_t* bytes, size_t size) {
        size_t done = 0;
        while (done < size) {
            ssize_t n = write(fd, bytes + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    };
    ok = ok && produce(sink);
    ok = ok && fsync(fd) == 0;
    struct stat mine {};
    ok = ok && fstat(fd, &mine) == 0;
    ok = close(fd) == 0 && ok;
    int status = ok ? put_in_place(tmp, path, create) : TM_FILE_ERROR;
    if (status != TM_OK) {
        unlink(tmp.c_str());
        return status;
    }
    // The rename itself is durable once the folder is synced.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    // Moving the file changes its ctime: the stamp is of the file in place.
    // Should another file stand there already, the one we wrote is all we
    // know, and the next write will find the difference.
    struct stat now {};
    written = stamp_from(path, stat(path.c_str(), &now) == 0 && same_file(now, mine) ? now : mine);
    return TM_OK;
}

}  // namespace

int write_file_checked(const std::string& path, const std::function<bool(const byte_sink&)>& produce,
                       const file_stamp& expected, file_stamp& written)
{
    int fd = -1;
    bool exists = false;
    struct stat held {};
    int status = hold_target(path, fd, exists, held);
    if (status != TM_OK) return status;
    if (expected.path == path) {
        if (expected.kind == file_stamp::absent && exists) status = TM_CHANGED;
        // A file gone since costs no other writer anything: it is written again.
        if (expected.kind == file_stamp::present && exists && !(stamp_from(path, held) == expected))
            status = TM_CHANGED;
    }
    if (status == TM_OK) {
        call_pause_hook(2);
        status = write_new_file(path, produce, !exists, written);
    }
    if (fd >= 0) close(fd);
    return status;
}

}  // namespace dtm_engine
