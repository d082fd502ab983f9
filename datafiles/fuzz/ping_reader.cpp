// Fuzz entry: a ping from arbitrary bytes, written and read again, then its
// footprints walked by index and by beam, merged into a copy and
// interpolated against it.
#include "datafiles/Ping.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CPing>(data, size, [](CPing& p) {
        CPing other(p);
        other.m_dTime += 1.0;
        double x, y, z;
        try {
            for (INT_PTR i = 0; i < p.m_FootPrints.GetSize(); ++i) {
                p.GetFootPrintCorrectedPosition(i, x, y, z);
                p.GetFootPrintRawPositionByBeam(p.m_FootPrints[i].m_nBeam, x, y, z);
            }
        } catch (CInvalidArgException* e) {
            e->Delete(); // fewer offsets than footprints
        }
        try {
            CPing merged;
            merged.MergeFootPrints(&other, TRUE);
            CPing between;
            between.Interpolate(p, other, 0.0, 1.0, 0.5);
            (void)p.GetNadirZ(1);
            (void)p.GetMeanFootPrintZ();
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    });
    return 0;
}
