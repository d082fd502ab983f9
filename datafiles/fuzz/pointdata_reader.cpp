// Fuzz entry: a point data record and a transducer data record, each from
// the arbitrary bytes, written and read again.
#include "datafiles/PointData.h"
#include "datafiles/TransducerData.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CPointData>(data, size);
    rdkfuzz::RoundTrip<CTransducerData>(data, size);
    return 0;
}
