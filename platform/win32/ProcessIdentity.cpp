#include "platform/win32/ProcessIdentity.h"

#include "platform/win32/Kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Hvl {

namespace {

// Reads the state letter and the start time of /proc/<pid>/stat. The command
// name in parentheses may hold blanks and parentheses, so parsing starts after
// the last ')'.
bool ReadProcessStat(uint32_t pid, char& state, uint64_t& start_time)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
    std::FILE* f = std::fopen(path, "r");
    if (!f)
        return false;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    const char* p = std::strrchr(buf, ')');
    if (!p)
        return false;
    ++p;
    // Fields after the name: 3 state, then numbers up to 22 start time.
    while (*p == ' ')
        ++p;
    if (!*p)
        return false;
    const char st = *p++;
    unsigned long long value = 0;
    for (int field = 4; field <= 22; ++field) {
        char* next = nullptr;
        value = std::strtoull(p, &next, 10);
        if (next == p)
            return false;
        p = next;
    }
    state = st;
    start_time = value;
    return true;
}

} // namespace

ProcessIdentity CurrentProcessIdentity()
{
    // Cached per process id, so that a forked child does not report its parent.
    thread_local ProcessIdentity self;
    const uint32_t pid = GetCurrentProcessId();
    if (self.pid != pid) {
        self.pid = pid;
        self.start_time = 0;
        char state = 0;
        uint64_t start = 0;
        if (ReadProcessStat(pid, state, start))
            self.start_time = start;
    }
    return self;
}

bool IsProcessRunning(const ProcessIdentity& process)
{
    if (process.pid == 0)
        return false;
    char state = 0;
    uint64_t start = 0;
    if (!ReadProcessStat(process.pid, state, start))
        return false;
    if (state == 'Z' || state == 'X' || state == 'x')
        return false;
    return process.start_time == 0 || process.start_time == start;
}

} // namespace Hvl
