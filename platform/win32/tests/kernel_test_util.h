// Helpers shared by the kernel-object tests: a namespace of their own and
// unique object names.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace kernel_test {

// Moves every kernel object of this test program (and of the children it
// starts, which inherit the environment) into a namespace no live instance
// uses.
inline void use_test_namespace()
{
    if (!std::getenv("HVL_KERNEL_NAMESPACE")) {
        std::string ns = "test" + std::to_string(getpid());
        setenv("HVL_KERNEL_NAMESPACE", ns.c_str(), 1);
    }
}

inline std::string unique_name(const std::string& stem)
{
    static std::atomic<int> counter{0};
    return stem + "_" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
}

// File names in /dev/shm that belong to this test namespace.
inline std::vector<std::string> namespace_files()
{
    std::string prefix = "hvl." + std::to_string(getuid()) + "." + std::getenv("HVL_KERNEL_NAMESPACE") + ".";
    std::vector<std::string> names;
    if (DIR* dir = opendir("/dev/shm")) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The file of a plain object name (letters, digits and underscores only).
inline std::string object_file(const std::string& name)
{
    return "/dev/shm/hvl." + std::to_string(getuid()) + "." + std::getenv("HVL_KERNEL_NAMESPACE") + "." + name;
}

} // namespace kernel_test
