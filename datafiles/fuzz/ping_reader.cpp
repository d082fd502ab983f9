// Fuzz entry: a ping from arbitrary bytes, written and read again, then its
// footprints walked by index and by beam and its outer footprints taken
// (none of which may throw), merged into a copy and interpolated against it.
#include "datafiles/Ping.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CPing>(data, size, [](CPing& p) {
        CPing other(p);
        other.m_dTime += 1.0;
        // Every footprint of a ping read has its origin: nothing may throw.
        double x, y, z;
        for (INT_PTR i = 0; i < p.m_FootPrints.GetSize(); ++i) {
            p.GetFootPrintCorrectedPosition(i, x, y, z);
            p.GetFootPrintRawPositionByBeam(p.m_FootPrints[i].m_nBeam, x, y, z);
        }
        double a[6];
        (void)p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5]);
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
