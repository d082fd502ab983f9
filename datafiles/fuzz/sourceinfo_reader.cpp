// Fuzz entry: a footprint source-info container from arbitrary bytes, walked
// with its iterator, written and read again.
#include "datafiles/FootPrintInfo.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<FootPrintInfo::Container>(data, size, [](FootPrintInfo::Container& c) {
        FootPrintInfo::ContainerIterator it(c);
        FootPrintInfo::Entry e;
        BYTE mark;
        size_t n = 0;
        while (it.Next(e, mark))
            ++n;
        (void)n;
    });
    return 0;
}
