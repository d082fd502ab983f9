// Gives a test, and the child processes it starts, a kernel-object namespace
// of its own, so that no object of another test (or of a live core) is met.
// Header-only: test programs of every library include it.
#pragma once

#include <atomic>
#include <cstdlib>
#include <string>
#include <unistd.h>

class ScopedKernelNamespace {
public:
    explicit ScopedKernelNamespace(const std::string& tag)
    {
        static std::atomic<int> counter{0};
        const char* old = std::getenv("HVL_KERNEL_NAMESPACE");
        m_hadNamespace = old != nullptr;
        m_saved = old ? old : "";
        m_name = tag + std::to_string(getpid()) + "n" + std::to_string(++counter);
        setenv("HVL_KERNEL_NAMESPACE", m_name.c_str(), 1);
    }
    ~ScopedKernelNamespace()
    {
        if (m_hadNamespace)
            setenv("HVL_KERNEL_NAMESPACE", m_saved.c_str(), 1);
        else
            unsetenv("HVL_KERNEL_NAMESPACE");
    }
    ScopedKernelNamespace(const ScopedKernelNamespace&) = delete;
    ScopedKernelNamespace& operator=(const ScopedKernelNamespace&) = delete;

    const std::string& name() const { return m_name; }

private:
    std::string m_name;
    std::string m_saved;
    bool m_hadNamespace = false;
};
