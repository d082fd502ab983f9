// Fuzz entry: a geodetic record from arbitrary bytes, written and read again.
#include "datafiles/Geodetic.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CGeodetic>(data, size);
    return 0;
}
