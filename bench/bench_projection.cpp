// Transverse Mercator per point, UTM zone 31 on WGS 84, forwards and
// backwards, beside PROJ's proj_trans_array on the same points in one run.
// Goal (not tested): faster than PROJ and under 150 ns per point in each
// direction. PROJ is linked here only, as the yardstick.
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/Projection.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kPoints = 4096;

struct Setup {
    std::unique_ptr<CDatumEllipsoid> wgs =
        std::make_unique<CDatumEllipsoid>("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
    std::unique_ptr<CProjection> utm;
    std::vector<CGeographicCoord> geographic;
    std::vector<CGridCoord> grid;
    std::vector<PJ_COORD> lonlat; // PROJ's order for +proj=utm: longitude, latitude in radians

    Setup()
    {
        const double p[8] = {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0, 0.0};
        utm = CProjection::Create(1, 0, 0, 0, p, nullptr, wgs.get());
        for (int i = 0; i < kPoints; ++i) {
            const double lat = (-80.0 + 164.0 * ((i * 37) % kPoints) / kPoints) * kDeg;
            const double lon = (3.0 - 3.0 + 6.0 * ((i * 101) % kPoints) / kPoints) * kDeg;
            CGeographicCoord g(wgs.get());
            g.Set(lat, lon, 0.0, wgs.get());
            geographic.push_back(g);
            CGridCoord out(wgs.get());
            utm->GeographicToGrid(g, out);
            grid.push_back(out);
            lonlat.push_back(proj_coord(lon, lat, 0, 0));
        }
    }
};

Setup& Points()
{
    static Setup setup;
    return setup;
}

void BM_TM_Forward(benchmark::State& state)
{
    Setup& s = Points();
    CGridCoord out(s.wgs.get());
    for (auto _ : state) {
        for (const auto& g : s.geographic) {
            s.utm->GeographicToGrid(g, out);
            benchmark::DoNotOptimize(out.m_dEasting);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_TM_Inverse(benchmark::State& state)
{
    Setup& s = Points();
    CGeographicCoord out(s.wgs.get());
    for (auto _ : state) {
        for (const auto& g : s.grid) {
            s.utm->GridToGeographic(g, out);
            benchmark::DoNotOptimize(out.m_dLatitude);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PROJ(benchmark::State& state, PJ_DIRECTION direction)
{
    Setup& s = Points();
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, "+proj=utm +zone=31 +ellps=WGS84");
    std::vector<PJ_COORD> work(kPoints);
    std::vector<PJ_COORD> input = s.lonlat;
    if (direction == PJ_INV)
        for (int i = 0; i < kPoints; ++i)
            input[i] = proj_coord(s.grid[i].m_dEasting, s.grid[i].m_dNorthing, 0, 0);
    for (auto _ : state) {
        work = input;
        proj_trans_array(pj, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

} // namespace

BENCHMARK(BM_TM_Forward);
BENCHMARK_CAPTURE(BM_PROJ, Forward, PJ_FWD);
BENCHMARK(BM_TM_Inverse);
BENCHMARK_CAPTURE(BM_PROJ, Inverse, PJ_INV);
BENCHMARK_MAIN();
