// The ".plk" lock file beside a project: line 1 the owner (user, host,
// process id), line 2 the state text. A lock is only held while a read or a
// write runs, never while a project is merely open.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace dtm_engine {
namespace {

std::string user_name()
{
    // Uses the effective user, the one new files belong to, and falls back to a form like
    // "uid1000" when the user database has no entry.
    if (passwd* pw = getpwuid(geteuid())) return pw->pw_name;
    return "uid" + std::to_string(geteuid());
}

std::string host_name()
{
    char buf[256] = {};
    // One byte is held back so that the zero-filled buffer stays terminated even if the host name
    // is cut.
    if (gethostname(buf, sizeof buf - 1) != 0) return "localhost";
    return buf;
}

bool process_alive(long pid)
{
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only tests for the process. EPERM means it exists but belongs
    // to someone else, so it counts as alive.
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
    // A dot counts as an extension only after the last separator: "a/job.x" gives "a/job.plk", but
    // "v1.2/site" gives "v1.2/site.plk".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return project_path + ".plk";
    return project_path.substr(0, dot) + ".plk";
}

// Turns the lock file into a TM_LOCK_* status. The own flag is set only for a lock of this user on
// this host whose process is this one or has ended; remove_own_lock deletes on that flag alone,
// not on the status.
int read_lock_state(const std::string& project_path, bool* own)
{
    if (own) *own = false;
    std::string lp = lock_path_for(project_path);
    struct stat st {};
    // lstat does not follow links, so a symbolic link in the lock's place fails the regular-file
    // test below and reads as unreadable.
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
        // Any state text other than "Locked for Read", even an empty one, counts as writing, the
        // stricter answer.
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
    // O_EXCL makes creation the test itself: if two processes try at once, only one gets the file
    // and the other returns false.
    int fd = open(lp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::string text = owner_line() + "\n" + state_text + "\n";
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // close comes first in the condition so that it runs even after a failed write.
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

int read_file_bytes(const std::string& path, std::vector<uint8_t>& out, bool pause)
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
            // A read interrupted by a signal is repeated, not reported as a failure.
            if (errno == EINTR) continue;
            close(fd);
            return TM_FILE_ERROR;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    close(fd);
    return TM_OK;
}

// Writes a temporary file in the same folder and renames it over the target, so a reader finds
// either the old content or the new. On failure up to the rename the temporary is removed and the
// target stays as it was.
int write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::string tmp = path + ".tmp" + std::to_string(getpid());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return TM_FILE_ERROR;
    bool ok = take_failure("write") == 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete content.
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    ok = ok && take_failure("rename") == 0;
    ok = ok && rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(tmp.c_str());
        return TM_FILE_ERROR;
    }
    // The rename itself is durable once the folder is synced.
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new file is already in place here, so a folder that cannot be opened or synced does not
    // turn the result into an error.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return TM_OK;
}

}  // namespace dtm_engine
