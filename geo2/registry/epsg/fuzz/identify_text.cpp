// Fuzz entry: the input as the WKT CRS text the registry identifies, on a
// registry without dataset (the codes come from AUTHORITY elements only, so
// no query runs and every input costs the same). Nothing may crash or hang;
// a text the WKT readers refuse is identified as nothing.
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Hvl::geo2;
    static epsg_registry registry{std::string()};
    const std::string text(reinterpret_cast<const char*>(data), size);
    epsg_crs_codes codes;
    const bool valid = registry.identify_crs_text(text, codes);
    std::string reason;
    if (!wkt::wkt_object().parse(text, reason) && (valid || codes.geographic != 0 || codes.projected != 0))
        std::abort();
    if (valid && !codes.horizontal_identified)
        std::abort();
    return 0;
}
