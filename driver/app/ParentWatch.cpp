#include "driver/app/ParentWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdint>

namespace
{

// Taken as the program is loaded, before any start-up work: a core that dies
// later during start-up leaves this process re-parented, which Start sees.
const pid_t g_parentAtLoad = ::getppid();

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

CParentWatch::~CParentWatch()
{
    Stop();
}

unsigned CParentWatch::CoreOfPrefix(const char* prefix)
{
    if (!prefix)
        return 0;
    unsigned id = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = prefix[i];
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return 0;
        id = id * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                        : std::toupper(c) - 'A' + 10);
    }
    return prefix[8] == '_' ? id : 0;
}

bool CParentWatch::IsForeignCore(unsigned core)
{
    if (core == 0 || core > static_cast<unsigned>(INT32_MAX))
        return false;
    const pid_t id = static_cast<pid_t>(core);
    if (id == ::getpid() || id == g_parentAtLoad || id == ::getppid())
        return false;
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, id, 0));
    if (pidfd < 0)
        return false; // no such process (or not ours to ask about)
    // A pidfd is readable once its process has ended.
    pollfd p{pidfd, POLLIN, 0};
    int rc = 0;
    while ((rc = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    ::close(pidfd);
    return rc == 0;
}

bool CParentWatch::Start(unsigned core, std::function<void()> onEnd)
{
    Stop();
    if (core != 0 && core == static_cast<unsigned>(::getpid()))
        return true;
    const pid_t parent = core != 0 ? static_cast<pid_t>(core) : g_parentAtLoad;
    // The core starts its drivers itself: once this process has another
    // parent (init or a subreaper took it over), the core has ended.
    if (parent <= 1 || ::getppid() != parent)
        return false;
    // A pidfd names this very process, also after its id is reused.
    m_parent = static_cast<int>(::syscall(SYS_pidfd_open, parent, 0));
    if (m_parent < 0)
        return false;
    ::fcntl(m_parent, F_SETFD, FD_CLOEXEC);
    if (::pipe2(m_stop, O_CLOEXEC) != 0) {
        CloseFd(m_parent);
        return false;
    }
    // The core may have ended before the pidfd was taken; then the pidfd
    // names whatever process has the id now, and this one was re-parented.
    if (::getppid() != parent) {
        CloseFd(m_parent);
        CloseFd(m_stop[0]);
        CloseFd(m_stop[1]);
        return false;
    }
    m_thread = std::thread([this, onEnd = std::move(onEnd)] {
        pollfd fds[2] = {{m_parent, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        for (;;) {
            const int rc = ::poll(fds, 2, -1);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc < 0 || fds[1].revents != 0)
                return; // stopped (or the watch itself failed: no verdict)
            if (fds[0].revents != 0)
                break;
        }
        onEnd();
    });
    return true;
}

void CParentWatch::Stop()
{
    if (m_thread.joinable()) {
        const char byte = 0;
        while (::write(m_stop[1], &byte, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    CloseFd(m_parent);
    CloseFd(m_stop[0]);
    CloseFd(m_stop[1]);
}
