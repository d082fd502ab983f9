// The PRO drawing reader: converting a project whose "GEOIDPOINTS" layer is
// a linked DTM of 100,000 random points (mesh rebuilt from the link graph
// included, the project opened from disk each time), beside the engine's
// own linking of the same layer in the same run. No public reader of PRO
// drawings exists to compare with. Goal: the conversion under 2 s.
#include "dtm/TMProjectFile.h"
#include "dtm/pro_reader.h"
#include "geo2/operations/transform.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int n_points = 100000;

// The project, written once per run; its DTM layer index in layer.
const std::string& project_path(int* layer = nullptr)
{
    static int dtm_layer = -1;
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        const std::filesystem::path folder =
            std::filesystem::path(base && *base ? base : "/tmp") / ("bench_pro_reader_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        const std::string file = (folder / "dtm.pro").string();
        CTMProjectFile project(file.c_str(), 0, 0, 0);
        dtm_layer = project.NewLayer("GEOIDPOINTS");
        CTMProjectFile::Guard guard(project);
        std::mt19937_64 rng(78);
        std::uniform_real_distribution<double> u(0.0, 10000.0), h(-50.0, 50.0);
        for (int k = 0; k < n_points; ++k) {
            int pt = 0, rec = 0;
            const double x = u(rng), y = u(rng);
            TM_NewPtRec(x, y, h(rng), dtm_layer, 0, 0, &pt, &rec);
        }
        project.LinkDtm(dtm_layer, nullptr);
        int lock = 0;
        TM_WriteProject(0, nullptr, &lock);
        std::atexit([] { std::filesystem::remove_all(std::filesystem::path(project_path()).parent_path()); });
        return file;
    }();
    if (layer)
        *layer = dtm_layer;
    return path;
}

void BM_ConvertProDrawing(benchmark::State& state)
{
    const std::string& path = project_path();
    size_t triangles = 0;
    for (auto _ : state) {
        Hvl::cad::pro::reader reader;
        Hvl::cad::group drawing;
        // A few log lines per layer go to standard output as well.
        reader.read(path, drawing, Hvl::geo2::identity());
        const auto& layer = dynamic_cast<const Hvl::cad::group&>(*drawing.children.at(1));
        triangles = dynamic_cast<const Hvl::cad::triangle_mesh&>(*layer.children.at(0)).triangles.size();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_ConvertProDrawing)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EngineLinksTheSameLayer(benchmark::State& state)
{
    int layer = -1;
    const std::string& path = project_path(&layer);
    CTMProjectFile project(path.c_str(), 0, 0, 0);
    CTMProjectFile::Guard guard(project);
    for (auto _ : state) {
        int handle = -1;
        benchmark::DoNotOptimize(TM_DtmLink(layer, &handle));
    }
}
BENCHMARK(BM_EngineLinksTheSameLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
