// Fuzz entry: one footprint record from arbitrary bytes, written and read again.
#include "datafiles/FootPrint.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CFootPrint>(data, size);
    return 0;
}
