// Fuzz entry: a node data record from arbitrary bytes, written and read
// again, and interpolated against itself moved in time. A copy is shifted
// and its shift removed: without a change of unit that gives the corrected
// position less the shift the record was read with.
#include "datafiles/RDKNodeData.h"
#include "datafiles/fuzz/record_roundtrip.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CRDKNodeData>(data, size, [](CRDKNodeData& d) {
        CRDKNodeData later(d);
        later.m_dTime = d.m_dTime + 1.0;
        later.m_nFlags ^= 0x00800000; // another unit
        CRDKNodeData::Interpolate(d.m_dTime + 0.5, d, later);
        CRDKNodeData moved(d);
        moved.ShiftPosition(0.01, 0.0, 0.0);
        moved.RemoveShift();
        if (moved.GetUnit() == d.GetUnit())
            for (int i = 0; i < 3; ++i)
                if (moved.m_CorrectedPosition[i] != static_cast<int64_t>(d.m_CorrectedPosition[i]) - d.m_Shift[i])
                    __builtin_trap();
        (void)d.GetStatusText();
    });
    return 0;
}
