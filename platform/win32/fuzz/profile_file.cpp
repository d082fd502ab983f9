// Fuzz entry: an INI file of arbitrary bytes read by the profile calls: the
// section list, each section's key list and each key's value, into buffers
// of exactly their size (a few small ones too), so that a copy past the end
// is caught by the sanitizer.
#include "platform/win32/Profile.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 600;

namespace {

// The names of a NUL-separated list.
std::vector<std::string> Names(const char* list, DWORD n)
{
    std::vector<std::string> out;
    for (DWORD at = 0; at < n;) {
        const size_t length = std::strlen(list + at);
        out.emplace_back(list + at, length);
        at += static_cast<DWORD>(length) + 1;
    }
    return out;
}

DWORD Read(const char* section, const char* key, DWORD size, const std::string& path, std::unique_ptr<char[]>& out)
{
    out = std::make_unique<char[]>(size ? size : 1);
    const DWORD n = GetPrivateProfileStringA(section, key, "default", out.get(), size, path.c_str());
    if (size && n >= size)
        __builtin_trap();
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = hvl_fuzz::WriteFile("profile.ini", data, size);
    std::unique_ptr<char[]> buffer;
    for (DWORD small : {0u, 1u, 2u, 3u})
        Read(nullptr, nullptr, small, path, buffer);
    const DWORD n = Read(nullptr, nullptr, 4096, path, buffer);
    const std::vector<std::string> sections = Names(buffer.get(), n);
    for (size_t s = 0; s < sections.size() && s < 16; ++s) {
        Read(sections[s].c_str(), nullptr, 2, path, buffer);
        const DWORD k = Read(sections[s].c_str(), nullptr, 4096, path, buffer);
        const std::vector<std::string> keys = Names(buffer.get(), k);
        for (size_t i = 0; i < keys.size() && i < 16; ++i) {
            Read(sections[s].c_str(), keys[i].c_str(), 260, path, buffer);
            Read(sections[s].c_str(), keys[i].c_str(), 3, path, buffer);
        }
    }
    return 0;
}
