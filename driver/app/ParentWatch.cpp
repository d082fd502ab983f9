#include "driver/app/ParentWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace
{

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

bool CParentWatch::Start(std::function<void()> onEnd)
{
    Stop();
    const pid_t parent = ::getppid();
    if (parent <= 1)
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
    // The parent may have ended before the pidfd was taken; then the pidfd
    // names whatever process has the id now, and this one was re-parented.
    const bool endedAlready = ::getppid() != parent;
    m_thread = std::thread([this, endedAlready, onEnd = std::move(onEnd)] {
        if (!endedAlready) {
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
