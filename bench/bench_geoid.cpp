// The geoid model's GetHeight on the file-backed EGM96 grid (proj-data's
// egm96_15.gtx, big-endian, read through the grid's block cache) per point,
// bilinear, at points all over the world and along a ship's track, and the
// same grid imported into memory, beside PROJ's vgridshift on the same
// points in one run; the ratios and their goals are printed at the end.
// PROJ is linked here only, as the yardstick.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "bench/ns_per_point_reporter.h"
#include "geoid/GeoidGridImport.h"
#include "geoid/GeoidModel.h"

#include <fstream>
#include <iterator>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kPoints = 4096;
constexpr char kEgm96[] = "/usr/share/proj/egm96_15.gtx";

// World: a permutation of latitudes and longitudes all over the grid.
// Track: consecutive fixes of a vessel, some 60 m apart, over 2 x 3 degrees.
struct Points {
    std::vector<double> lat, lon; // degrees
    explicit Points(bool track)
    {
        for (int i = 0; i < kPoints; ++i) {
            if (track) {
                lat.push_back(51.0 + 0.0005 * i);
                lon.push_back(2.0 + 0.0008 * i);
            } else {
                lat.push_back(-89.0 + 178.0 * ((i * 37) % kPoints) / kPoints);
                lon.push_back(-179.0 + 358.0 * ((i * 101) % kPoints) / kPoints);
            }
        }
    }
};

const Points& TestPoints(bool track)
{
    static const Points world(false), along(true);
    return track ? along : world;
}

void BM_GeoidModel_GetHeight(benchmark::State& state, bool track)
{
    const Points& p = TestPoints(track);
    // Built-in id 1 as the model's id, so that no catalogue is read.
    CGeoidModel model;
    model.m_nModelId = 1;
    model.m_nCalcOption = 10;
    if (!model.LoadModel(-1, 10, kEgm96, 1.0, 0.0, 28)) {
        state.SkipWithError("egm96_15.gtx not loaded");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kPoints; ++i)
            benchmark::DoNotOptimize(model.GetHeight(p.lat[i], p.lon[i], 0.0));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// The grid imported into memory (the model's import), evaluated by the same
// bilinear interpolation.
void BM_GeoidGrid_InMemory(benchmark::State& state, bool track)
{
    const Points& p = TestPoints(track);
    std::ifstream in(kEgm96, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    sGeoidImportSettings settings;
    settings.nFormat = 28;
    CGeoidGrid grid("egm96");
    if (!ImportGeoidGrid(bytes, settings, grid) || !grid.HasValues()) {
        state.SkipWithError("egm96_15.gtx not imported");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kPoints; ++i)
            benchmark::DoNotOptimize(grid.InterpolateBilinear(p.lat[i], p.lon[i], 0.0));
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PROJ_Vgridshift(benchmark::State& state, bool track)
{
    const Points& p = TestPoints(track);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, "+proj=vgridshift +grids=egm96_15.gtx +multiplier=1");
    if (!pj) {
        state.SkipWithError("PROJ operation not created");
        proj_context_destroy(ctx);
        return;
    }
    std::vector<PJ_COORD> input;
    for (int i = 0; i < kPoints; ++i)
        input.push_back(proj_coord(p.lon[i] * kDeg, p.lat[i] * kDeg, 0.0, 0.0));
    std::vector<PJ_COORD> work(input.size());
    for (auto _ : state) {
        work = input;
        proj_trans_array(pj, PJ_FWD, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

class GeoidRatioReporter : public NsPerPointReporter {
public:
    void PrintRatios() const
    {
        static const struct {
            const char* label;
            const char* ours;
            const char* proj;
            double goal;
        } rows[] = {
            {"file-backed, world points", "BM_GeoidModel_GetHeight/World", "BM_PROJ_Vgridshift/World", 1.5},
            {"file-backed, track", "BM_GeoidModel_GetHeight/Track", "BM_PROJ_Vgridshift/Track", 1.5},
            {"in memory, world points", "BM_GeoidGrid_InMemory/World", "BM_PROJ_Vgridshift/World", 1.0},
            {"in memory, track", "BM_GeoidGrid_InMemory/Track", "BM_PROJ_Vgridshift/Track", 1.0},
        };
        std::printf("\nEGM96 bilinear, ns per point beside PROJ vgridshift\n");
        for (const auto& r : rows) {
            const auto ours = m_nsPerPoint.find(r.ours);
            const auto proj = m_nsPerPoint.find(r.proj);
            if (ours == m_nsPerPoint.end() || proj == m_nsPerPoint.end())
                continue;
            const double ratio = ours->second / proj->second;
            std::printf("  %-26s %8.1f  PROJ %8.1f  ratio %.2f  goal %.1f: %s\n", r.label, ours->second,
                        proj->second, ratio, r.goal, ratio <= r.goal ? "met" : "not met");
        }
    }
};

} // namespace

BENCHMARK_CAPTURE(BM_GeoidModel_GetHeight, World, false);
BENCHMARK_CAPTURE(BM_GeoidModel_GetHeight, Track, true);
BENCHMARK_CAPTURE(BM_GeoidGrid_InMemory, World, false);
BENCHMARK_CAPTURE(BM_GeoidGrid_InMemory, Track, true);
BENCHMARK_CAPTURE(BM_PROJ_Vgridshift, World, false);
BENCHMARK_CAPTURE(BM_PROJ_Vgridshift, Track, true);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GeoidRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
