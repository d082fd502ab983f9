// Reads a polygon from arbitrary bytes: the only outcomes allowed are a polygon or
// the archive's error, never a read past the end or an allocation the bytes do not
// justify.
#include "geometry/RealPolygon.h"

#include "foundation/archive.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Hvl::ByteVector bytes(data, data + size);
    Hvl::ByteVectorArchive archive(bytes);
    CRealPolygon polygon;
    try {
        polygon.serialize_from(archive);
    } catch (const Hvl::IArchiveException&) {
        return 0;
    }
    // Whatever was read must stand the list operations.
    polygon.Area();
    polygon.GetLength();
    CRealPolygon hull;
    polygon.ConvexHull(hull);
    Hvl::ByteVector again;
    Hvl::ByteVectorArchive out(again);
    polygon.serialize_to(out);
    return 0;
}
