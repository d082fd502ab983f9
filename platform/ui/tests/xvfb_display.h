// Test equipment for the window-system calls: an Xvfb server of the test's
// own on a display number it picks itself (-displayfd), with DISPLAY pointed
// at it while the object lives, and a top-level window as another program
// would show it. Every wait is bounded; the server is stopped with the object.
#pragma once

#include "tools/test-support/timeout_scale.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace x11_test {

class XvfbDisplay
{
  public:
    // width x height x 24 on screen 0.
    explicit XvfbDisplay(int width = 1024, int height = 768)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            // Quiet: its warnings about fonts and keymaps are not ours.
            int null = open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, STDOUT_FILENO);
                dup2(null, STDERR_FILENO);
            }
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", geometry.c_str(), "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number when it is ready.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::seconds(60));
        pollfd pfd{fds[0], POLLIN, 0};
        while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&pfd, 1, 100) <= 0)
                continue;
            char buffer[32];
            ssize_t n = read(fds[0], buffer, sizeof(buffer));
            if (n <= 0)
                break;
            number.append(buffer, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos)
            return;
        m_name = ":" + number.substr(0, number.find('\n'));
        if (const char* old = std::getenv("DISPLAY")) {
            m_hadDisplay = true;
            m_oldDisplay = old;
        }
        setenv("DISPLAY", m_name.c_str(), 1);
    }

    ~XvfbDisplay()
    {
        if (m_hadDisplay)
            setenv("DISPLAY", m_oldDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 200 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waitpid(m_pid, &status, WNOHANG) == 0) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
            }
        }
    }

    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool ok() const { return !m_name.empty(); }
    const std::string& name() const { return m_name; }

  private:
    pid_t m_pid = -1;
    std::string m_name;
    bool m_hadDisplay = false;
    std::string m_oldDisplay;
};

// A top-level window of the class with the title and this process's id, as
// a program's main window has them; mapped when asked.
class TestWindow
{
  public:
    TestWindow(const std::string& display, const std::string& className, const std::string& title, bool map = true)
    {
        m_display = XOpenDisplay(display.c_str());
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 10, 10, 200, 100, 0, 0, 0);
        XClassHint hint;
        std::string instance = "instance";
        hint.res_name = instance.data();
        std::string klass = className;
        hint.res_class = klass.data();
        XSetClassHint(m_display, m_window, &hint);
        if (!title.empty()) {
            XStoreName(m_display, m_window, title.c_str());
            Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
            XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_NAME", False), utf8, 8,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
        }
        long pid = static_cast<long>(getpid());
        XChangeProperty(m_display, m_window, XInternAtom(m_display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
        if (map)
            XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    ~TestWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    Display* display() const { return m_display; }
    Window window() const { return m_window; }

    // The window that has the focus now.
    Window Focus() const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        return focus;
    }

  private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

} // namespace x11_test
