// Reading a projected CRS from WKT into geo2 objects: PROJ's WKT1 of
// EPSG:32631 parsed into the tree, its GEOGCS body built into the geodetic
// datum and its PROJCS into the map projection, per text; beside PROJ's
// proj_create of the same text in the same run.
#include "ns_per_point_reporter.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;

namespace {

const std::string& utm_text()
{
    static const std::string text = [] {
        std::ifstream in(std::string(HVL_WKT_TEST_DATA_DIR) + "/proj_wkt1.txt");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("32631\t", 0) == 0)
                return line.substr(6);
        throw std::runtime_error("EPSG:32631 not in proj_wkt1.txt");
    }();
    return text;
}

void BM_Hvl_ReadProjectedCrs(benchmark::State& state)
{
    const std::string& text = utm_text();
    for (auto _ : state) {
        const wkt_object root(text);
        const wkt_object* projcs = root.find_child("PROJCS");
        object_builder builder;
        geodetic_datum datum;
        unit_of_measure angular;
        std::unique_ptr<transformation> to_wgs84;
        if (!projcs || !builder.build_geodetic_datum(*projcs->find_child("GEOGCS"), datum, angular, to_wgs84)) {
            state.SkipWithError("GEOGCS not built");
            break;
        }
        auto projection = builder.build_projection(*projcs, datum.ellipsoid(), angular);
        if (!projection) {
            state.SkipWithError("projection not built");
            break;
        }
        benchmark::DoNotOptimize(projection.get());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Proj_CreateFromWkt(benchmark::State& state)
{
    const std::string& text = utm_text();
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state) {
        PJ* crs = proj_create(context, text.c_str());
        if (!crs) {
            state.SkipWithError("proj_create failed");
            break;
        }
        benchmark::DoNotOptimize(crs);
        proj_destroy(crs);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Hvl_ReadProjectedCrs);
BENCHMARK(BM_Proj_CreateFromWkt);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NsPerPointReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    const double ours = report.time_of("BM_Hvl_ReadProjectedCrs");
    const double theirs = report.time_of("BM_Proj_CreateFromWkt");
    if (ours > 0.0 && theirs > 0.0)
        std::printf("EPSG:32631 WKT1 read: %.2f us per text, PROJ proj_create %.2f us, ratio %.2f\n", ours / 1000.0,
                    theirs / 1000.0, ours / theirs);
    benchmark::Shutdown();
    return 0;
}
