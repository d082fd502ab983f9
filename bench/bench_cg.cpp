// Area boolean operations beside GEOS (the engine shapely runs), on two 10,000-vertex
// star-shaped rings around nearby centres whose boundaries cross many times, and the
// Delaunay triangulation of 100,000 random points.
#include "cad/cg/area_boolean.h"
#include "cad/cg/delaunay.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

// Times two area boolean operations, each run by Hvl and by GEOS on the same two fixed-seed rings,
// and a Delaunay triangulation on its own. The rings are built once and kept in function statics,
// so both sides see identical vertices. The Hvl runs use the areas directly, while the GEOS runs
// first convert them to polygons outside the timed loop, through a context that must outlive those
// polygons. In both, freeing the result counts in the time.
Hvl::cg::area star(double cx, double cy, unsigned seed, int n = 10000)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(80.0, 120.0);
    Hvl::cg::area_ring ring;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * std::numbers::pi * i / n;
        const double r = radius(rng);
        ring.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return Hvl::cg::area{ring};
}

const Hvl::cg::area& subject()
{
    static const Hvl::cg::area a = star(0.0, 0.0, 1);
    return a;
}

const Hvl::cg::area& clip()
{
    static const Hvl::cg::area a = star(7.0, 3.0, 2);
    return a;
}

struct geos {
    GEOSContextHandle_t ctx = GEOS_init_r();
    ~geos() { GEOS_finish_r(ctx); }
    GEOSGeometry* polygon(const Hvl::cg::area& a) const
    {
        const Hvl::cg::area_ring& r = a.front();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(r.size() + 1), 2);
        // A GEOS linear ring must end on its first point, which the area ring does not repeat.
        // With 10,000 vertices, i runs up to 10,000 and the modulo brings that last step back to
        // vertex 0, giving 10,001 coordinates.
        for (unsigned i = 0; i <= r.size(); ++i) {
            const auto& v = r[i % r.size()];
            GEOSCoordSeq_setXY_r(ctx, seq, i, v.x, v.y);
        }
        // The ring takes ownership of the sequence and the polygon takes ownership of the ring, so
        // the caller destroys just the polygon.
        return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
    }
};

void run_hvl(benchmark::State& state, int code)
{
    for (auto _ : state) {
        Hvl::cg::area r;
        Hvl::cg::area_binary_operation(code, subject(), clip(), r);
        benchmark::DoNotOptimize(r.data());
    }
}

void run_geos(benchmark::State& state, bool intersection)
{
    geos g;
    GEOSGeometry* a = g.polygon(subject());
    GEOSGeometry* b = g.polygon(clip());
    for (auto _ : state) {
        GEOSGeometry* r = intersection ? GEOSIntersection_r(g.ctx, a, b) : GEOSUnion_r(g.ctx, a, b);
        benchmark::DoNotOptimize(r);
        GEOSGeom_destroy_r(g.ctx, r);
    }
    GEOSGeom_destroy_r(g.ctx, a);
    GEOSGeom_destroy_r(g.ctx, b);
}

void BM_hvl_intersection(benchmark::State& s) { run_hvl(s, Hvl::cg::area_op_intersection); }
void BM_geos_intersection(benchmark::State& s) { run_geos(s, true); }
void BM_hvl_union(benchmark::State& s) { run_hvl(s, Hvl::cg::area_op_union); }
void BM_geos_union(benchmark::State& s) { run_geos(s, false); }

void BM_delaunay_100k(benchmark::State& state)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    // Flat coordinates, two per point, filled once so that generating them stays out of the
    // timing.
    std::vector<double> coords(200000);
    for (double& v : coords)
        v = u(rng);
    for (auto _ : state) {
        const Hvl::delaunay::triangulation t = Hvl::delaunay::triangulate(coords);
        benchmark::DoNotOptimize(t.triangles.data());
    }
}

} // namespace

BENCHMARK(BM_hvl_intersection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_geos_intersection)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hvl_union)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_geos_union)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_delaunay_100k)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
