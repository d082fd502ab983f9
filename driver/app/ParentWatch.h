// CParentWatch: notices that the core which started this process has ended.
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

    // Watches the core, the process of id core that started this one (0: the
    // parent this process had when it was loaded), from a thread of its own
    // that sleeps until the core ends (or Stop), then calls onEnd once on that
    // thread. A core in this very process needs no watch (true). False when
    // the core has gone already (this process is no longer its child) or
    // cannot be watched: onEnd is not called then, the caller ends.
    bool Start(unsigned core, std::function<void()> onEnd);
    // Ends the watch without calling onEnd; waits for its thread.
    void Stop();

    // Whether core (a prefix's process id, 0 for none) is a live process
    // that did not start this one: neither this process nor its parent, now
    // or when the program was loaded. A core that has ended (a zombie too)
    // is not: its driver ends as on the exit command.
    static bool IsForeignCore(unsigned core);

    // The core's process id of a link prefix "%08X_%04d"; 0 for another form.
    static unsigned CoreOfPrefix(const char* prefix);

  private:
    int m_parent = -1;         // pidfd of the core
    int m_stop[2] = {-1, -1}; // a pipe whose write end ends the watch
    std::thread m_thread;
};
