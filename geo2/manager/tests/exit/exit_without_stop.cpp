// A program that starts geo2, moves points through the process-wide
// transform manager and returns from main without stopping the library:
// the process-wide objects go down in the static destruction and the exit
// must be clean (exit status 0, no signal).
#include "geo2/grids/geoid_factory.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/objects/settings_source.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/startup.h"
#include "tools/test-support/reference_switch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

namespace g = Hvl::geo2;

namespace {

// Which of the process-wide catalogue and the grid registries' own statics
// goes down first depends on the order the link gives the static
// initialisers. The catalogue's destructor destroys the loader registry and
// the geoid factory; a handler registered before any other initialiser runs
// after every static destructor and does so again, as a catalogue that went
// down last would.
void destroy_grid_registries()
{
    g::geoid_factory::destroy();
    g::loader_registry::destroy();
}

struct destroyed_last {
    destroyed_last() { std::atexit(destroy_grid_registries); }
};
__attribute__((init_priority(101))) const destroyed_last registries_destroyed_last;

std::string crs_text(int64_t code)
{
    const g::predefined::guarded_registry registry = g::predefined::shared_epsg_registry();
    if (!registry)
        return std::string();
    const std::lock_guard<std::recursive_mutex> lock(*registry.mutex);
    return registry.registry->crs_wkt(code, false, 0, nullptr);
}

} // namespace

int main()
{
    try {
        g::start();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "geo2 does not start: %s\n", error.what());
        return 1;
    }
    if (crs_text(4230).empty()) {
        std::fprintf(stderr, "no EPSG dataset in the geodesy data folders\n");
        return 1;
    }
    g::TransformManager& manager = g::TransformManager::Instance();
    // A Helmert, and the BETA2007 grid of the data tree (grid loaders made).
    const struct {
        int64_t source, target;
        double x, y;
    } pairs[] = {{4230, 32631, 3.0, 52.0}, {31467, 25832, 3500000.0, 5500000.0}};
    for (const auto& pair : pairs) {
        const g::CrsHandle source(manager.RegisterCrs(crs_text(pair.source)));
        const g::CrsHandle target(manager.RegisterCrs(crs_text(pair.target)));
        g::CrsTransform* transform = manager.GetTransform(source, target);
        if (!transform) {
            std::fprintf(stderr, "no transform from %lld to %lld\n", static_cast<long long>(pair.source),
                         static_cast<long long>(pair.target));
            return 1;
        }
        double x = pair.x;
        double y = pair.y;
        transform->Transform2D(x, y);
        if (transform->Status() != 0 || !std::isfinite(x) || !std::isfinite(y)) {
            std::fprintf(stderr, "the point was not moved (status %d)\n", transform->Status());
            return 1;
        }
        std::printf("%lld to %lld: %.3f %.3f (transformation %lld)\n", static_cast<long long>(pair.source),
                    static_cast<long long>(pair.target), x, y, static_cast<long long>(transform->transformation_code));
    }
    // DHDN to ETRS89 over the BETA2007 grid of the data tree (EPSG:15948);
    // without proj-data's grid the run ends here as a skip (77), or fails
    // under the reference-data switch.
    if (g::current_settings()->find_file_in_any_directory("BETA2007.gsb").empty()) {
        std::printf("proj-data grid BETA2007.gsb is absent from the geodesy data folders (apt-get install "
                    "proj-data)%s\n",
                    hvl_test::ReferenceDataRequired() ? hvl_test::kReferenceRequired : "");
        return hvl_test::ReferenceDataRequired() ? 1 : 77;
    }
    const uint32_t dhdn = manager.CrsIdFromWkt(crs_text(31467));
    const uint32_t etrs89 = manager.CrsIdFromWkt(crs_text(25832));
    g::CrsTransform* grid = manager.CreateTransform(dhdn, etrs89, 15948, true, 0);
    double x = 3500000.0;
    double y = 5500000.0;
    if (!grid || (grid->Transform2D(x, y), grid->Status() != 0) || !grid->grid_step) {
        std::fprintf(stderr, "no grid transform from DHDN to ETRS89\n");
        return 1;
    }
    std::printf("31467 to 25832 over BETA2007: %.3f %.3f\n", x, y);
    // No Hvl::geo2::stop(): the static destruction ends the library.
    return 0;
}
