// Fuzz entry: a system record from arbitrary bytes, written and read again;
// then the rest of the input as point and transducer records of the system,
// converted into a transducer with pings.
#include "datafiles/System.h"
#include "datafiles/fuzz/record_roundtrip.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CSystem>(data, size);
    // Fixed-size slices of the input become the older records.
    CSystem s;
    size_t at = 0;
    for (int i = 0; i < 16 && at + CPointData::StoredSize <= size; ++i, at += CPointData::StoredSize) {
        CPointData p;
        if (rdkfuzz::Read(p, data + at, CPointData::StoredSize))
            s.m_PointData.Add(p);
    }
    for (int i = 0; i < 8 && at + CTransducerData::StoredSize <= size; ++i, at += CTransducerData::StoredSize) {
        CTransducerData t;
        if (rdkfuzz::Read(t, data + at, CTransducerData::StoredSize))
            s.m_TransducerData.Add(t);
    }
    if (size > 0 && (data[0] & 1))
        s.m_nType = CSystem::TypeDepthOnly;
    s.ConvertLegacyData();
    (void)s.GetValidFootprintCount();
    return 0;
}
