// Fuzz entry: a configuration record from arbitrary bytes, written and read again.
#include "datafiles/Configuration.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CConfiguration>(data, size);
    return 0;
}
