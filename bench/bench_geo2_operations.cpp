// The geodetic datum operation forward and backward through position items,
// and the bare transforms, beside PROJ's proj_trans_array on +proj=cart on
// the same points in the same run; items_per_second side by side give the ratio.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/datum_operations.h"
#include "geo2/operations/geodetic_datum.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cmath>
#include <random>
#include <vector>

using namespace Hvl::geo2;

namespace {
constexpr std::size_t point_count = 4096;

const std::vector<vertex3>& geographic_points()
{
    static const std::vector<vertex3> points = [] {
        std::mt19937_64 random(36);
        std::uniform_real_distribution<double> lon(-3.14, 3.14), lat(-1.55, 1.55), h(-100.0, 3000.0);
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < point_count; ++i)
            v.emplace_back(lon(random), lat(random), h(random));
        return v;
    }();
    return points;
}

const std::vector<vertex3>& geocentric_points()
{
    static const std::vector<vertex3> points = [] {
        const geographic_to_geocentric forward(datum_ellipsoid::wgs_84());
        std::vector<vertex3> v;
        for (const auto& g : geographic_points())
            v.push_back(forward.apply(g));
        return v;
    }();
    return points;
}

void operation_forward(benchmark::State& state)
{
    geodetic_datum_operation op(geodetic_datum::wgs_84());
    std::vector<position_item> in;
    for (const auto& g : geographic_points())
        in.emplace_back("WGS 84", kind::geographic_radians, g);
    for (auto _ : state)
        for (const auto& p : in)
            benchmark::DoNotOptimize(op.forward(p)->value());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
}

void operation_backward(benchmark::State& state)
{
    geodetic_datum_operation op(geodetic_datum::wgs_84());
    std::vector<position_item> in;
    for (const auto& c : geocentric_points())
        in.emplace_back("WGS 84", kind::geocentric_metres, c);
    for (auto _ : state)
        for (const auto& p : in)
            benchmark::DoNotOptimize(op.backward(p)->value());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
}

void transform_forward(benchmark::State& state)
{
    const geographic_to_geocentric t(datum_ellipsoid::wgs_84());
    for (auto _ : state)
        for (const auto& g : geographic_points())
            benchmark::DoNotOptimize(t.apply(g));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
}

void transform_backward(benchmark::State& state)
{
    const geocentric_to_geographic t(datum_ellipsoid::wgs_84());
    for (auto _ : state)
        for (const auto& c : geocentric_points())
            benchmark::DoNotOptimize(t.apply(c));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
}

void proj_cart(benchmark::State& state, PJ_DIRECTION direction)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* cart = proj_create(context, "+proj=cart +ellps=WGS84");
    std::vector<PJ_COORD> base;
    for (std::size_t i = 0; i < point_count; ++i) {
        const vertex3& v = direction == PJ_FWD ? geographic_points()[i] : geocentric_points()[i];
        base.push_back(proj_coord(v.x, v.y, v.z, 0.0));
    }
    std::vector<PJ_COORD> work(base);
    for (auto _ : state) {
        state.PauseTiming();
        work = base;
        state.ResumeTiming();
        proj_trans_array(cart, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
    proj_destroy(cart);
    proj_context_destroy(context);
}

void proj_forward(benchmark::State& state) { proj_cart(state, PJ_FWD); }
void proj_backward(benchmark::State& state) { proj_cart(state, PJ_INV); }
} // namespace

BENCHMARK(operation_forward);
BENCHMARK(proj_forward);
BENCHMARK(transform_forward);
BENCHMARK(operation_backward);
BENCHMARK(proj_backward);
BENCHMARK(transform_backward);
BENCHMARK_MAIN();
