// Fuzz entry: a fix record from arbitrary bytes, written and read again.
#include "datafiles/FixData.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CFixData>(data, size);
    return 0;
}
