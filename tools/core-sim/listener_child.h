// The autopilot listener program as a child whose output comes to us line
// by line: the demo's scenario and the end-to-end runs read what the
// autopilot received from it.
#pragma once

#include "tools/autopilot-listener/listener.h"
#include "tools/core-sim/scenario.h"
#include "tools/test-support/timeout_scale.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

// Runs a listener program with its standard output on a pipe and turns that output into lines,
// counts and times a caller can wait for. A reader thread takes the pipe's bytes, cuts them into
// lines and records each under one mutex, then wakes the waiting methods. Callers get copies or
// single values, so they never hold the lock. Stopping ends the process first, which ends the
// output and lets the thread finish; what was recorded stays readable afterwards.
extern char** environ;

namespace Hvl::core_sim {

// When the pipe or the spawn fails, the constructor returns with no thread and no process, so
// callers check started() first.
class listener_child {
public:
    // With stamps the listener notes when each message arrived (its
    // CLOCK_MONOTONIC reading); the lines kept and echoed are without it.
    listener_child(const std::string& program, std::ostream* echo, bool stamps = false) : m_echo(echo)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in this order in the child: the write end becomes stdout, then both
        // original descriptors go, leaving stdout as its one copy of the pipe.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::string port_arg = "0";
        // Without stamps the fourth entry is already null and ends the list there.
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), port_arg.data(),
                        stamps ? const_cast<char*>("--stamp") : nullptr, nullptr};
        pid_t pid = 0;
        const int r = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // Our own write end must go, or read() would never report the end of output and stop()
        // would hang in its join.
        close(fds[1]);
        if (r != 0) {
            close(fds[0]);
            return;
        }
        m_pid = pid;
        m_fd = fds[0];
        m_reader = std::thread([this] { read_lines(); });
    }
    ~listener_child() { stop(); }

    bool started() const { return m_pid > 0; }

    // The port from "listening on 127.0.0.1:PORT"; 0 when none came in time.
    int wait_port()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The end of the output also wakes the wait, so a listener that dies early gives 0 at
        // once.
        m_changed.wait_for(lock, hvl_test::Bound(std::chrono::seconds(60)), [this] { return m_port != 0 || m_ended; });
        return m_port;
    }
    size_t messages()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    // Waits until more than `count` messages came; false after the bound.
    template <class Duration> bool wait_messages_above(size_t count, Duration bound)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait also succeeds when the output ends, hence the second test: with count 2, two
        // messages and an ended listener the result is false.
        return m_changed.wait_for(lock, bound, [&] { return m_messages > count || m_ended; }) &&
               m_messages > count;
    }
    // A second call, such as the destructor's, finds the pid 0, the thread joined and the
    // descriptor -1, and does nothing.
    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(30));
            // Zero means the child still runs; any other result ends the loop.
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= end) {
                    kill(m_pid, SIGKILL);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            m_pid = 0;
        }
        // The join comes before the close, since the thread still reads from m_fd.
        if (m_reader.joinable())
            m_reader.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    std::vector<double> times()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_times;
    }
    // With stamps: when message `index` (counted from 0) arrived at the
    // listener, on CLOCK_MONOTONIC; a negative value when it is not known.
    double message_arrival(size_t index)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return index < m_arrivals.size() ? m_arrivals[index] : -1.0;
    }

private:
    void read_lines()
    {
        std::string pending;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            pending.append(buffer, static_cast<size_t>(n));
            size_t end;
            // One read may hold several lines or part of one: "ab\ncd" hands over "ab" and keeps
            // "cd" for the next read.
            while ((end = pending.find('\n')) != std::string::npos) {
                take(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty())
            take(pending);
        // Locked only now because take() locks the same mutex; waiters thus see the last line
        // before the end.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    void take(std::string line)
    {
        double arrived = -1.0;
        const bool stamped = autopilot_listener::take_arrival_suffix(line, arrived);
        std::lock_guard<std::mutex> lock(m_mutex);
        static const std::string listening = "listening on 127.0.0.1:";
        if (m_port == 0 && line.rfind(listening, 0) == 0)
            m_port = std::atoi(line.c_str() + listening.size());
        if (is_message_line(line)) {
            ++m_messages;
            // An unstamped message still gets an entry, so that index and message number stay in
            // step.
            m_arrivals.push_back(stamped ? arrived : -1.0);
        }
        m_lines.push_back(line);
        m_times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count());
        if (m_echo)
            *m_echo << line << std::endl;
        m_changed.notify_all();
    }

    // Not owned, may be null; the reader thread writes to it, so it must outlive that thread.
    std::ostream* m_echo;
    pid_t m_pid = 0;
    int m_fd = -1;
    std::thread m_reader;
    // Guards the lines, times, arrivals, message count, port and end flag.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    std::vector<double> m_times;
    std::vector<double> m_arrivals; // of the message lines
    const std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
    size_t m_messages = 0;
    int m_port = 0;
    bool m_ended = false;
};

} // namespace Hvl::core_sim
