// The geo2 library's start and stop on the build's data tree (the shipped
// model descriptions, predefined_info.wkt, settings.xml and the EPSG v9.6
// dataset), in a scratch copy of the shared folders.
//
// The first start of a process also creates the EPSG registry instance and
// opens the whole dataset; the instance then lives until the process ends,
// so later starts find it loaded. BM_Geo2Start/iterations:1 therefore runs
// once, as the program's first benchmark (run the program whole, without a
// filter that leaves it out); BM_EpsgDatasetOpen repeats the part of it that the
// later starts no longer pay: a registry constructed on the tree's dataset.
#include "scratch_environment.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/predefined_store.h"
#include "geo2/registry/registry_instance.h"
#include "geo2/registry/startup.h"
#include "infrastructure/Environment.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path shell_folder(int csidl)
{
    CString folder;
    HvlShellFolderPath(csidl, folder);
    return fs::path(folder.str());
}

// The data tree copied where the start looks for it, once per process.
bool install_data_tree()
{
    static const bool installed = [] {
        const fs::path tree = HVL_GEO_DATA_TREE;
        const fs::path documents = shell_folder(CSIDL_COMMON_DOCUMENTS) / "HVL/Shared/Geo";
        const fs::path settings = shell_folder(CSIDL_PROGRAM_FILES_COMMON) / "HVL/Geo";
        std::error_code ec;
        fs::create_directories(documents, ec);
        fs::create_directories(settings, ec);
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(tree / "documents/HVL/Shared/Geo", documents, options, ec);
        if (ec)
            return false;
        fs::copy(tree / "programfiles/HVL/Geo", settings, options, ec);
        return !ec;
    }();
    return installed;
}

ScratchEnvironment& environment()
{
    static ScratchEnvironment scratch;
    return scratch;
}

// What a start must have filled: the dataset, the model lists and the index.
bool started_on_the_tree()
{
    const Hvl::geo2::epsg_registry* registry = Hvl::geo2::predefined::epsg_registry_instance();
    return Hvl::geo2::is_started() && registry && registry->is_loaded() &&
           !Hvl::geo2::predefined::geoid_model_store_instance()->empty() &&
           !Hvl::geo2::predefined::definition_store_instance()->empty();
}

bool prepare(benchmark::State& state)
{
    environment();
    if (!install_data_tree()) {
        state.SkipWithError("the data tree could not be copied");
        return false;
    }
    return true;
}

void BM_Geo2Start(benchmark::State& state)
{
    if (!prepare(state))
        return;
    for (auto _ : state) {
        Hvl::geo2::start();
        state.PauseTiming();
        const bool complete = started_on_the_tree();
        Hvl::geo2::stop();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the start left the dataset or the stores empty");
            break;
        }
    }
}
// Registered first with one iteration: the process's first start.
BENCHMARK(BM_Geo2Start)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geo2Start)->Unit(benchmark::kMillisecond);

void BM_Geo2StartStop(benchmark::State& state)
{
    if (!prepare(state))
        return;
    for (auto _ : state) {
        Hvl::geo2::start();
        Hvl::geo2::stop();
    }
}
BENCHMARK(BM_Geo2StartStop)->Unit(benchmark::kMillisecond);

void BM_Geo2Stop(benchmark::State& state)
{
    if (!prepare(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        Hvl::geo2::start();
        state.ResumeTiming();
        Hvl::geo2::stop();
    }
}
BENCHMARK(BM_Geo2Stop)->Unit(benchmark::kMillisecond);

void BM_EpsgDatasetOpen(benchmark::State& state)
{
    if (!prepare(state))
        return;
    Hvl::geo2::start(); // the settings that find the dataset
    const std::string path = Hvl::geo2::predefined::epsg_dataset_path();
    Hvl::geo2::stop();
    for (auto _ : state) {
        Hvl::geo2::epsg_registry registry(path);
        if (!registry.is_loaded()) {
            state.SkipWithError("the tree's dataset did not load");
            break;
        }
        benchmark::DoNotOptimize(registry.crs_name_table().size());
    }
}
BENCHMARK(BM_EpsgDatasetOpen)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
