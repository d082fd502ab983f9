// Fuzz entry: the bytes as WKT into a CRS entry and, when it is set up, a
// transform from it to WGS 84 (EPSG:4326) with one point through it. The
// registry is the committed EPSG dataset the build names. Nothing may crash
// or leave a sanitizer report; failures are answers.
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

Hvl::geo2::predefined::guarded_registry fuzz_registry()
{
#ifdef HVL_EPSG_DATASET
    static Hvl::geo2::epsg_registry registry(HVL_EPSG_DATASET);
    static std::recursive_mutex mutex;
    return {&registry, &mutex};
#else
    return Hvl::geo2::predefined::shared_epsg_registry();
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto registry = fuzz_registry();
    static const Hvl::geo2::CrsEntry wgs84 = [&] {
        Hvl::geo2::CrsEntry e(registry);
        e.SetUpFromEpsg(4326);
        return e;
    }();
    Hvl::geo2::CrsEntry entry(registry, text);
    (void)Hvl::geo2::CrsHandle(&entry).FullWktText();
    if (!entry.ok)
        return 0;
    Hvl::geo2::CrsTransform transform(registry, nullptr, &entry, &wgs84);
    double x = entry.projected ? 500000.0 : 3.0;
    double y = entry.projected ? 5000000.0 : 45.0;
    double z = 10.0;
    transform.Transform3D(x, y, z);
    return 0;
}
