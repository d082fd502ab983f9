// Helpers for tests that run real processes: the test program starts itself
// again with the role of a child (CorelinkChild.Run) and talks to it through
// two pipes. Every wait has a time-out; those that wait for a child to do
// something (Expect, Wait, Receive) take it at the test support's scale, a
// bound on a hang (Silent, which waits for nothing to come, does not).
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Hvl {
class MultiIPCBuffer;
}

namespace corelink_test {

// Gives a new buffer its first block, under the exclusive lock: id 1, 64
// bytes in 4 records of 16, every byte 0xAB. False when the lock is not had.
bool AddSignatureBlock(Hvl::MultiIPCBuffer& buffer);

// A name no other test run uses (the kernel namespace is per run as well).
std::string UniqueName(const std::string& stem);
// The kernel namespace of this run (HVL_KERNEL_NAMESPACE).
std::string KernelNamespace();
// The file behind a named kernel object of this run.
std::string ShmPath(const std::string& name);
// Joins the kernel namespace ns for a moment, which sweeps what its ended
// processes left (a child that crashed in a namespace of its own leaves
// everything behind, and no other process would ever join it).
void SweepKernelNamespace(const std::string& ns);

using Role = std::function<int(const std::vector<std::string>& args)>;
// Registers a child role at start-up; returns a dummy for static init.
int RegisterRole(const std::string& name, Role role);

class Child {
public:
    Child(const std::string& role, const std::vector<std::string>& args);
    ~Child(); // kills a child that still runs
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Next line the child reported; false on time-out or end.
    bool ReadLine(std::string& line, int timeout_ms);
    // Reads lines until one equals expected; false on time-out.
    bool Expect(const std::string& expected, int timeout_ms);
    // True when the child reports nothing within the time.
    bool Silent(int timeout_ms);
    void Send(const std::string& line);
    // Exit code, or -1 when it has not ended within the time (it is killed).
    int Wait(int timeout_ms);
    void Kill();
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_from_child = -1;
    int m_to_child = -1;
    std::string m_pending;
};

// In a child: report a line to the parent, receive one from it.
void Report(const std::string& line);
bool Receive(std::string& line, int timeout_ms);

} // namespace corelink_test
