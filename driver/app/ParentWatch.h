// CParentWatch: notices that the process which started this one has ended.
// A driver whose core is gone must not hold the autopilot's connection open
// and silent; the application ends the driver then as the exit command would.
#pragma once

#include <functional>
#include <thread>

class CParentWatch
{
  public:
    CParentWatch() = default;
    ~CParentWatch();
    CParentWatch(const CParentWatch&) = delete;
    CParentWatch& operator=(const CParentWatch&) = delete;

    // Watches the parent process from a thread of its own that sleeps until
    // the parent ends (or Stop), then calls onEnd once on that thread. A
    // parent that has ended already is reported at once. False when there is
    // no parent to watch (an orphan from the start) or it cannot be watched.
    bool Start(std::function<void()> onEnd);
    // Ends the watch without calling onEnd; waits for its thread.
    void Stop();

  private:
    int m_parent = -1;         // pidfd of the parent
    int m_stop[2] = {-1, -1}; // a pipe whose write end ends the watch
    std::thread m_thread;
};
