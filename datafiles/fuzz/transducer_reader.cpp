// Fuzz entry: a transducer with its pings from arbitrary bytes, written and
// read again, then counted, searched and its courses taken.
#include "datafiles/Transducer.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CTransducer>(data, size, [](CTransducer& t) {
        CArray<double, double> courses;
        for (INT_PTR i = 0; i < t.m_Pings.GetSize(); ++i)
            t.GetCourses(courses, i, 3);
        (void)t.CountValidPings(-1, -1);
        (void)t.GetLastPing(TRUE);
        CTransducer copy(t);
        copy.MergeBeamParams(t.m_BeamParams);
    });
    return 0;
}
