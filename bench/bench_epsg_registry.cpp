// The EPSG registry on the committed v9.6 dataset: constructing it (open
// and every load-time table) beside a fresh PROJ context's CRS list of the
// EPSG authority, a unit by code beside PROJ's unit look-up, and the two
// in-memory look-ups PROJ has no counterpart of (a name to its code, the
// overlap ratio of two areas). Ratios to PROJ are printed after the runs.
#include "ns_per_point_reporter.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <array>
#include <cstdio>

using namespace Hvl::geo2;

namespace {

epsg_registry& loaded_registry()
{
    static epsg_registry registry(HVL_EPSG_DATASET);
    return registry;
}

void BM_Hvl_ConstructRegistry(benchmark::State& state)
{
    for (auto _ : state) {
        epsg_registry registry(HVL_EPSG_DATASET);
        if (!registry.is_loaded()) {
            state.SkipWithError("dataset not loaded");
            break;
        }
        benchmark::DoNotOptimize(registry.crs_name_table().size());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Proj_CrsInfoListFromDatabase(benchmark::State& state)
{
    for (auto _ : state) {
        PJ_CONTEXT* context = proj_context_create();
        int count = 0;
        PROJ_CRS_INFO** list = proj_get_crs_info_list_from_database(context, "EPSG", nullptr, &count);
        if (list == nullptr || count == 0) {
            state.SkipWithError("no CRS list");
            proj_context_destroy(context);
            break;
        }
        benchmark::DoNotOptimize(count);
        proj_crs_info_list_destroy(list);
        proj_context_destroy(context);
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr std::array<epsg_code, 4> unit_codes{9001, 9003, 9102, 9105};
constexpr std::array<const char*, 4> unit_texts{"9001", "9003", "9102", "9105"};

void BM_Hvl_UnitByCode(benchmark::State& state)
{
    const epsg_registry& registry = loaded_registry();
    unit_of_measure unit;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registry.unit_by_code(unit_codes[i++ % unit_codes.size()], unit));
        benchmark::DoNotOptimize(unit.factor());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Proj_UomGetInfoFromDatabase(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    std::size_t i = 0;
    for (auto _ : state) {
        const char* name = nullptr;
        const char* category = nullptr;
        double factor = 0.0;
        if (!proj_uom_get_info_from_database(context, "EPSG", unit_texts[i++ % unit_texts.size()], &name, &factor,
                                             &category)) {
            state.SkipWithError("unit not found");
            break;
        }
        benchmark::DoNotOptimize(factor);
    }
    proj_context_destroy(context);
    state.SetItemsProcessed(state.iterations());
}

void BM_Hvl_CodeByName(benchmark::State& state)
{
    const epsg_registry& registry = loaded_registry();
    const std::array<std::string, 4> names{"GCS_WGS_84", "Amersfoort", "ETRS89", "NAD83(HARN)"};
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(registry.code_by_name(registry.geographic_crs_codes(), names[i++ % names.size()]));
    state.SetItemsProcessed(state.iterations());
}

void BM_Hvl_AreaOverlapRatio(benchmark::State& state)
{
    epsg_registry& registry = loaded_registry();
    registry.load_all_areas();
    const std::array<std::pair<epsg_code, epsg_code>, 3> pairs{{{1275, 1262}, {1094, 2374}, {2330, 1275}}};
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [first, second] = pairs[i++ % pairs.size()];
        benchmark::DoNotOptimize(registry.area_overlap_ratio(first, second));
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_Hvl_ConstructRegistry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Proj_CrsInfoListFromDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hvl_UnitByCode);
BENCHMARK(BM_Proj_UomGetInfoFromDatabase);
BENCHMARK(BM_Hvl_CodeByName);
BENCHMARK(BM_Hvl_AreaOverlapRatio);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NsPerPointReporter report;
    benchmark::RunSpecifiedBenchmarks(&report);
    const double construct = report.time_of("BM_Hvl_ConstructRegistry");
    const double crs_list = report.time_of("BM_Proj_CrsInfoListFromDatabase");
    if (construct > 0.0 && crs_list > 0.0)
        std::printf("registry construction: %.1f ms, PROJ CRS list of a fresh context %.1f ms, ratio %.2f (goal <= 1.0)\n",
                    construct / 1e6, crs_list / 1e6, construct / crs_list);
    const double unit = report.time_of("BM_Hvl_UnitByCode");
    const double proj_unit = report.time_of("BM_Proj_UomGetInfoFromDatabase");
    if (unit > 0.0 && proj_unit > 0.0)
        std::printf("unit_by_code: %.3f us, PROJ proj_uom_get_info_from_database %.3f us, ratio %.4f (goal <= 1.0)\n",
                    unit / 1e3, proj_unit / 1e3, unit / proj_unit);
    if (const double name = report.time_of("BM_Hvl_CodeByName"); name > 0.0)
        std::printf("code_by_name: %.3f us per call (goal < 0.5 us)\n", name / 1e3);
    if (const double overlap = report.time_of("BM_Hvl_AreaOverlapRatio"); overlap > 0.0)
        std::printf("area_overlap_ratio: %.3f us per call (goal < 0.2 us)\n", overlap / 1e3);
    benchmark::Shutdown();
    return 0;
}
