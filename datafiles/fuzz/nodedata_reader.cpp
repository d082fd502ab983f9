// Fuzz entry: a node data record from arbitrary bytes, written and read
// again, and interpolated against itself moved in time.
#include "datafiles/RDKNodeData.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CRDKNodeData>(data, size, [](CRDKNodeData& d) {
        CRDKNodeData later(d);
        later.m_dTime = d.m_dTime + 1.0;
        later.m_nFlags ^= 0x00800000; // another unit
        CRDKNodeData::Interpolate(d.m_dTime + 0.5, d, later);
        d.ShiftPosition(0.01, 0.0, 0.0);
        d.RemoveShift();
        (void)d.GetStatusText();
    });
    return 0;
}
