// Fuzz entry: a coverage container from arbitrary bytes, written and read
// again, and walked in key order.
#include "datafiles/RDKCoverageContainer.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CRDKCoverageContainer>(data, size, [](CRDKCoverageContainer& c) {
        CRealPolygon p;
        int s = 0, part = 0;
        for (INT_PTR i = 0; i <= c.GetCount(); ++i)
            c.GetAt(i, p, s, part);
    });
    return 0;
}
