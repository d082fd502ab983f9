// Fuzz entry: the bytes as WKT through the catalogue's AddCrsFromWkt (and the
// plain form), over the committed EPSG dataset where the build names it. The
// answer is a text; nothing may crash.
#include "geo2/manager/crs_catalogue.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace {

Hvl::geo2::CrsCatalogue& fuzz_catalogue()
{
#ifdef HVL_EPSG_DATASET
    static Hvl::geo2::epsg_registry registry(HVL_EPSG_DATASET);
#else
    static Hvl::geo2::epsg_registry registry{std::string()};
#endif
    static std::recursive_mutex mutex;
    // No files: the catalogue works in memory only.
    static Hvl::geo2::CrsCatalogue catalogue({&registry, &mutex}, nullptr, std::string(), std::string(), std::string());
    return catalogue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Hvl::geo2::CrsCatalogue& catalogue = fuzz_catalogue();
    const std::string added = catalogue.AddCrsFromWkt(text, 0);
    if (catalogue.AddCrsFromWkt(added, 0) != added && !added.empty())
        catalogue.AddCrsFromWktPlain(added);
    (void)catalogue.AddUserCrs(text);
    return 0;
}
