// Helpers of the process tests: the child test program, bounded waits and
// the child's output lines.
#pragma once

#include "platform/win32/Kernel.h"
#include "platform/win32/Pipe.h"
#include "tools/test-support/timeout_scale.h"

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace proctest {

inline const char* const kChild = HVL_TEST_CHILD_PATH;
// The wait for a child: only a hang takes it, at the test support's scale.
inline constexpr DWORD kBaseWaitMs = 60000;
inline const DWORD kWaitMs = hvl_test::BoundMs(kBaseWaitMs);

// Polls the condition until it holds or the time (ms at the test support's
// scale) is up.
inline bool WaitUntil(const std::function<bool()>& condition, DWORD ms = kBaseWaitMs)
{
    const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(std::chrono::milliseconds(ms));
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads the pipe to its end.
inline std::string ReadToEnd(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof buffer, &n, nullptr))
        text.append(buffer, n);
    return text;
}

// The child's "argv[i]=" lines.
inline std::vector<std::string> Arguments(const std::string& output)
{
    std::vector<std::string> arguments;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("argv[", 0) == 0)
            arguments.push_back(line.substr(line.find("]=") + 2));
    return arguments;
}

inline bool HasLine(const std::string& output, const std::string& line)
{
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

} // namespace proctest
