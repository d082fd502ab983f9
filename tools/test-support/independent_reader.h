// The independent readers the tests run: Python scripts beside their
// fixtures that read our bytes knowing only the format. They run with one
// interpreter, the one their reference outputs were made with, Debian's
// /usr/bin/python3 (each folder's README names it alike), never the first
// python3 on PATH. Without it the test skips, or fails under the
// reference-data switch (reference_data.h).
#pragma once

#include "tools/test-support/reference_data.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace hvl_test
{

inline constexpr char kPython3[] = "/usr/bin/python3";

struct reader_output {
    std::string text; // standard output
    int status = -1;  // exit status, -1 when it did not exit
};

// Runs the script with its arguments (words without blanks or quotes, as the
// tests' scratch paths are) and gives what it printed and its exit status.
inline reader_output RunPythonReader(const std::string& script, const std::string& arguments)
{
    reader_output out;
    const std::string command = std::string(kPython3) + " " + script + " " + arguments;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char chunk[4096];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.text.append(chunk, n);
    const int status = ::pclose(pipe);
    out.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

} // namespace hvl_test

// Returns from the test with a skip (a failure under the switch) where the
// interpreter is absent.
#define HVL_REQUIRE_PYTHON3()                                                                                \
    do {                                                                                                     \
        if (::access(::hvl_test::kPython3, X_OK) != 0)                                                       \
            HVL_SKIP_WITHOUT_REFERENCE(                                                                      \
                ::hvl_test::kPython3 << " is absent for the independent reader (apt-get install python3)");  \
    } while (0)
