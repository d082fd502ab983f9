// Terrain models of the CAD/DTM engine: linking 100,000 random points beside
// GEOS's Delaunay triangulation of the same points, and heights at 1,000,000
// random positions beside the geo2 TIN height shift on the same triangles.
// Goals: linking faster than GEOS and under 1 s; a height at least as fast as
// the TIN shift and under 1 us. The ratios are printed after the runs.
#include "bench/ns_per_point_reporter.h"
#include "cad/cg/delaunay.h"
#include "geo2/grids/tin_shift.h"
#include "dtm/engine/dtm_engine.h"

#include <geos_c.h>

#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int n_points = 100000;
constexpr int n_probes = 1000000;

// Point k has its x at xy[2 * k], its y at xy[2 * k + 1] and its height at z[k]. The flat layout
// lets the triangulation take xy as it stands.
struct terrain_points {
    std::vector<double> xy, z;
    terrain_points()
    {
        // The fixed seed gives the engine, GEOS and the TIN shift the same points. x, y and height
        // come from one generator in turn, so changing the order of the draws changes the terrain.
        std::mt19937_64 rng(74);
        std::uniform_real_distribution<double> u(0.0, 10000.0), h(-50.0, 50.0);
        for (int k = 0; k < n_points; ++k) {
            xy.push_back(u(rng));
            xy.push_back(u(rng));
            z.push_back(h(rng));
        }
    }
};

const terrain_points& points()
{
    // Built on the first call and shared afterwards; the benchmarks make that call before their
    // timed loops.
    static const terrain_points p;
    return p;
}

// Positions as x, y pairs over the same square as the points, from a seed of their own so that
// they do not repeat the points. Near the border a position can lie outside the triangles, so both
// height loops check for a hit before adding.
const std::vector<double>& probes()
{
    static const std::vector<double> v = [] {
        std::mt19937_64 rng(75);
        std::uniform_real_distribution<double> u(0.0, 10000.0);
        std::vector<double> out;
        for (int k = 0; k < 2 * n_probes; ++k) out.push_back(u(rng));
        return out;
    }();
    return v;
}

// A context whose layer 0 holds the points.
int engine_with_points()
{
    int ctx = 0, lock = 0;
    TM_ContextCreate(&ctx);
    // The project and point calls below take no context argument, so the selection has to come
    // first.
    TM_ContextSelect(ctx);
    TM_NewProject("", &lock);
    const auto& p = points();
    for (int k = 0; k < n_points; ++k) {
        int pt = 0, rec = 0;
        TM_NewPtRec(p.xy[2 * k], p.xy[2 * k + 1], p.z[k], 0, 0, 0, &pt, &rec);
    }
    // The caller must pass this to TM_ContextDestroy once its timing is over.
    return ctx;
}

void BM_engine_dtm_link(benchmark::State& state)
{
    int ctx = engine_with_points();
    for (auto _ : state) {
        int handle = -1;
        if (TM_DtmLink(0, &handle) != TM_OK) state.SkipWithError("link failed");
        benchmark::DoNotOptimize(handle);
    }
    state.SetItemsProcessed(state.iterations() * n_points);
    TM_ContextDestroy(ctx);
}
BENCHMARK(BM_engine_dtm_link)->Unit(benchmark::kMillisecond);

// The search index the first height query builds, on top of the link.
void BM_engine_dtm_link_and_index(benchmark::State& state)
{
    int ctx = engine_with_points();
    for (auto _ : state) {
        int handle = -1, found = 0;
        TM_DtmLink(0, &handle);
        // Position (1, 1) only sets off the index build, so a miss does not matter. The link is
        // repeated in each iteration, which gives every query a fresh handle to index.
        TM_GetDtmElevation(handle, 1, 1, nullptr, nullptr, nullptr, nullptr, &found, nullptr);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * n_points);
    TM_ContextDestroy(ctx);
}
BENCHMARK(BM_engine_dtm_link_and_index)->Unit(benchmark::kMillisecond);

void BM_geos_delaunay(benchmark::State& state)
{
    GEOSContextHandle_t g = GEOS_init_r();
    const auto& p = points();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(g, n_points, 2);
    for (int k = 0; k < n_points; ++k) GEOSCoordSeq_setXY_r(g, seq, static_cast<unsigned>(k), p.xy[2 * k], p.xy[2 * k + 1]);
    // The line string takes ownership of the sequence, so destroying the line below frees both.
    GEOSGeometry* line = GEOSGeom_createLineString_r(g, seq);  // any geometry: only its coordinates count
    for (auto _ : state) {
        GEOSGeometry* t = GEOSDelaunayTriangulation_r(g, line, 0.0, 0);
        benchmark::DoNotOptimize(t);
        // Freed within the loop, so the GEOS figure includes releasing the result.
        GEOSGeom_destroy_r(g, t);
    }
    state.SetItemsProcessed(state.iterations() * n_points);
    GEOSGeom_destroy_r(g, line);
    GEOS_finish_r(g);
}
BENCHMARK(BM_geos_delaunay)->Unit(benchmark::kMillisecond);

void BM_engine_dtm_elevation(benchmark::State& state)
{
    int ctx = engine_with_points();
    int handle = -1;
    TM_DtmLink(0, &handle);
    // The search index is built by the first query after linking, once.
    TM_GetDtmElevation(handle, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const auto& q = probes();
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < n_probes; ++k) {
            int found = 0;
            double z = 0;
            TM_GetDtmElevation(handle, q[2 * k], q[2 * k + 1], nullptr, nullptr, nullptr, nullptr, &found, &z);
            if (found) sum += z;
        }
        // Keeps the sum in use, so that the compiler cannot drop the queries as dead code.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n_probes);
    TM_ContextDestroy(ctx);
}
BENCHMARK(BM_engine_dtm_elevation)->Unit(benchmark::kMillisecond);

void BM_geo2_tin_shift(benchmark::State& state)
{
    const auto& p = points();
    Hvl::geo2::tin_mesh mesh;
    // Points go in by their number in p, because the triangles below refer to them by that index.
    for (int k = 0; k < n_points; ++k) mesh.points.push_back({p.xy[2 * k], p.xy[2 * k + 1], p.z[k]});
    auto t = Hvl::delaunay::triangulate(p.xy);
    // The triangles are a flat list, three point indices each: indices 0 to 2 make the first, 3 to
    // 5 the second. Testing k + 2 also copes with an empty list, where size() - 2 would wrap
    // around.
    for (size_t k = 0; k + 2 < t.triangles.size(); k += 3)
        mesh.triangles.push_back({t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]});
    Hvl::geo2::tin_shift shift;
    // The model is set before the loop, so the timing covers only prepare and apply.
    shift.set_model(mesh, {});
    const auto& q = probes();
    for (auto _ : state) {
        double sum = 0;
        for (int k = 0; k < n_probes; ++k) {
            Hvl::geo2::vertex3 v{q[2 * k], q[2 * k + 1], 0.0};
            if (shift.prepare(v)) sum += shift.apply(v).z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n_probes);
}
BENCHMARK(BM_geo2_tin_shift)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    NsPerPointReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered functions. Times are nanoseconds per item, hence the
    // conversion below: 500 ns a point times 100,000 points, divided by 1e6, is 50 ms.
    double link = reporter.time_of("BM_engine_dtm_link"), geos = reporter.time_of("BM_geos_delaunay");
    double height = reporter.time_of("BM_engine_dtm_elevation"), tin = reporter.time_of("BM_geo2_tin_shift");
    // Both figures must be above zero, which also keeps the ratio from dividing by zero; a run
    // filtered to one side has nothing to compare.
    if (link > 0 && geos > 0)
        std::printf("link of %d points: %.1f ms, GEOS %.1f ms, engine/GEOS %.2f\n", n_points, link * n_points / 1e6,
                    geos * n_points / 1e6, link / geos);
    if (height > 0 && tin > 0)
        std::printf("height: %.1f ns a position, TIN shift %.1f ns, engine/TIN %.2f\n", height, tin, height / tin);
    benchmark::Shutdown();
    return 0;
}
