// Reads a survey line from outside bytes, then asks it what the driver asks
// every cycle, so that a blob that loads never makes a query misbehave.
#include "foundation/archive.h"
#include "geometry/SurveyLine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Hvl::ByteVector bytes(data, data + size);
    CSurveyLine line;
    try {
        Hvl::ByteVectorArchive ar(bytes);
        line.serialize_from(ar);
    } catch (const Hvl::IArchiveException&) {
        return 0;
    }
    double x = 0.0, y = 0.0, z = 0.0, a = 0.0, c = 0.0, t = 0.0;
    line.FindSection(12.5, -7.25);
    line.GetCrossTrackAt(12.5, -7.25, 45.0);
    line.GetDistanceToGoAt(12.5, -7.25, 0.0);
    line.GetKpAt(12.5, -7.25);
    line.GetSpeedComponentsAt(12.5, -7.25, 3.0, 90.0, &a, &c, &t, 0);
    line.GetPositionAtKp(100.0, 5.0, &x, &y, &z);
    line.Reverse(true);
    Hvl::ByteVector out;
    Hvl::ByteVectorArchive back(out);
    line.serialize_to(back);
    return 0;
}
