// Fuzz entry of the listener's decoder: any byte stream, cut in two feeds at
// a point the first byte picks. Every printed line must be one line of
// printable ASCII, whatever arrives.
#include "tools/autopilot-listener/decoder.h"

#include <cstdlib>

namespace {

void check(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        if (line.empty())
            std::abort();
        for (unsigned char c : line)
            if (c < 0x20 || c > 0x7E)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Hvl::autopilot_listener;
    decoder d;
    size_t cut = size ? data[0] % (size + 1) : 0;
    check(d.feed(data, cut));
    check(d.feed(data + cut, size - cut));
    check(d.finish());
    return 0;
}
