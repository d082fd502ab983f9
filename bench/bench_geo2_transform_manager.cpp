// The process-wide transform manager: RegisterCrs of PROJ's WKT1 of
// EPSG:23031 new to a fresh manager (parse, identification, set-up) and
// already registered among 100 entries, beside PROJ's proj_create of the
// same text; then GetTransform of a built pair and FindCrs under the
// manager's lock with 1, 2, 4 and 8 threads. The ratios to proj_create are
// printed after the table.
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/tests/dataset_registry.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

namespace g = Hvl::geo2;

std::string projinfo_text(const std::string& code)
{
    std::ifstream in(std::string(HVL_MANAGER_TEST_DATA) + "/projinfo_wkt1.txt");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(code + "\t", 0) == 0)
            return line.substr(code.size() + 1);
    return std::string();
}

// A catalogue with no files: everything in memory.
std::unique_ptr<g::CrsCatalogue> memory_catalogue()
{
    return std::make_unique<g::CrsCatalogue>(regtest::guarded_dataset_registry(), nullptr, std::string(),
                                             std::string(), std::string());
}

const std::string& text_23031()
{
    static const std::string text = projinfo_text("23031");
    return text;
}

void BM_RegisterCrsNew(benchmark::State& state)
{
    auto catalogue = memory_catalogue();
    for (auto _ : state) {
        g::TransformManager manager(regtest::guarded_dataset_registry(), nullptr, catalogue.get());
        benchmark::DoNotOptimize(manager.RegisterCrs(text_23031()));
    }
}
BENCHMARK(BM_RegisterCrsNew)->Unit(benchmark::kMicrosecond);

void BM_RegisterCrsKnown(benchmark::State& state)
{
    auto catalogue = memory_catalogue();
    g::TransformManager manager(regtest::guarded_dataset_registry(), nullptr, catalogue.get());
    for (int zone = 1; zone <= 60; ++zone)
        manager.CrsIdFromWkt(regtest::dataset_registry().crs_wkt(32600 + zone, false, 0, nullptr));
    for (int zone = 1; zone <= 39; ++zone)
        manager.CrsIdFromWkt(regtest::dataset_registry().crs_wkt(32700 + zone, false, 0, nullptr));
    manager.RegisterCrs(text_23031());
    if (manager.CrsCount() != 100)
        state.SkipWithError("the manager does not hold 100 entries");
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.RegisterCrs(text_23031()));
}
BENCHMARK(BM_RegisterCrsKnown)->Unit(benchmark::kMicrosecond);

// The CRS entry's own set-up, which RegisterCrs of a new text runs.
void BM_CrsEntrySetUp(benchmark::State& state)
{
    for (auto _ : state) {
        g::CrsEntry entry(regtest::guarded_dataset_registry(), text_23031());
        benchmark::DoNotOptimize(entry.ok);
    }
}
BENCHMARK(BM_CrsEntrySetUp)->Unit(benchmark::kMicrosecond);

void BM_ProjCreate(benchmark::State& state)
{
    PJ_CONTEXT* context = proj_context_create();
    for (auto _ : state) {
        PJ* crs = proj_create(context, text_23031().c_str());
        benchmark::DoNotOptimize(crs);
        proj_destroy(crs);
    }
    proj_context_destroy(context);
}
BENCHMARK(BM_ProjCreate)->Unit(benchmark::kMicrosecond);

// One manager shared by the threads, with a built pair.
struct shared_manager {
    std::unique_ptr<g::CrsCatalogue> catalogue = memory_catalogue();
    g::TransformManager manager{regtest::guarded_dataset_registry(), nullptr, catalogue.get()};
    uint32_t source = 0;
    uint32_t target = 0;

    shared_manager()
    {
        source = manager.CrsIdFromWkt(text_23031());
        target = manager.CrsIdFromWkt(regtest::dataset_registry().crs_wkt(4326, false, 0, nullptr));
        manager.GetTransform(source, target, 0);
    }
};

shared_manager& lookups()
{
    static shared_manager shared;
    return shared;
}

void BM_GetTransform(benchmark::State& state)
{
    shared_manager& shared = lookups();
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.manager.GetTransform(shared.source, shared.target, 0));
}
BENCHMARK(BM_GetTransform)->ThreadRange(1, 8)->UseRealTime();

void BM_FindCrs(benchmark::State& state)
{
    shared_manager& shared = lookups();
    for (auto _ : state)
        benchmark::DoNotOptimize(shared.manager.FindCrs(shared.source));
}
BENCHMARK(BM_FindCrs)->ThreadRange(1, 8)->UseRealTime();

// Keeps each run's time per iteration for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (!regtest::dataset_registry().is_loaded()) {
        std::fprintf(stderr, "bench_geo2_transform_manager: the EPSG dataset cannot be opened: %s\n", HVL_EPSG_DATASET);
        return 1;
    }
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.times;
    auto ratio = [&t](const char* a, const char* b) {
        auto x = t.find(a);
        auto y = t.find(b);
        if (x != t.end() && y != t.end() && y->second > 0)
            std::printf("%-34s / %-16s %8.3f\n", a, b, x->second / y->second);
    };
    ratio("BM_RegisterCrsNew", "BM_ProjCreate");
    ratio("BM_RegisterCrsKnown", "BM_ProjCreate");
    ratio("BM_CrsEntrySetUp", "BM_ProjCreate");
    ratio("BM_GetTransform/real_time/threads:8", "BM_GetTransform/real_time/threads:1");
    ratio("BM_FindCrs/real_time/threads:8", "BM_FindCrs/real_time/threads:1");
    benchmark::Shutdown();
    return 0;
}
