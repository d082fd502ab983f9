// Fuzz entry: the input as lines of predefined_info.wkt. Parsing must never
// crash or throw; an accepted line has its name trimmed and a rejected one
// leaves the record as it was.
#include "geo2/registry/predefined_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        Hvl::geo2::wkt::predefined_info info;
        info.name = "unchanged";
        const bool accepted = info.parse_line(text.substr(pos, end - pos));
        if (!accepted && info.name != "unchanged")
            std::abort();
        if (accepted && !info.name.empty() &&
            (info.name.front() == ' ' || info.name.back() == ' '))
            std::abort();
        pos = end + 1;
    }
    return 0;
}
