// The NTv2 position shift per point on BETA2007.gsb, forward and backward
// through the grid position operation, beside PROJ's proj_trans with
// +proj=hgridshift on the same grid and points in the same run; and the
// EGM96 height shift per point on egm96_15.gtx through the grid height
// operation beside +proj=vgridshift through proj_trans_array, at random
// world points and along a track. items_per_second side by side give the
// ratio.
#include "geo2/grids/grid_shift_operations.h"
#include "proj_array_run.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {

constexpr std::size_t grid_point_count = 100000;
constexpr double grid_degree = 0.017453292519943295;
const std::string beta2007 = std::string(HVL_PROJ_DATA_DIR) + "/BETA2007.gsb";
const std::string egm96 = std::string(HVL_PROJ_DATA_DIR) + "/egm96_15.gtx";

// Inside the grid (5.5 to 15.67 E, 47 to 55.3 N), in radians.
const std::vector<vertex3>& grid_points()
{
    static const std::vector<vertex3> points = [] {
        std::mt19937_64 random(2007);
        std::uniform_real_distribution<double> lon(5.52 * grid_degree, 15.64 * grid_degree);
        std::uniform_real_distribution<double> lat(47.02 * grid_degree, 55.28 * grid_degree);
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < grid_point_count; ++i)
            v.emplace_back(lon(random), lat(random), 0.0);
        return v;
    }();
    return points;
}

// Each item through the operation, forwards or backwards.
void geo2_run(benchmark::State& state, grid_shift_operation& op, const std::vector<vertex3>& points, bool backward)
{
    if (op.shifts().size() == 0) {
        state.SkipWithError("the grid cannot be read");
        return;
    }
    std::vector<position_item> in;
    for (const auto& p : points)
        in.emplace_back("", kind::geographic_radians, p);
    for (auto _ : state)
        for (const auto& p : in)
            benchmark::DoNotOptimize((backward ? op.backward(p) : op.forward(p))->value());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

// Each point through PROJ's operation of the definition, one proj_trans a point.
void proj_run(benchmark::State& state, const std::string& definition, const std::vector<vertex3>& points,
              PJ_DIRECTION direction)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* shift = proj_create(context, definition.c_str());
    if (!shift) {
        state.SkipWithError(("PROJ cannot create " + definition).c_str());
        proj_context_destroy(context);
        return;
    }
    std::vector<PJ_COORD> in;
    for (const auto& p : points)
        in.push_back(proj_coord(p.x, p.y, p.z, 0.0));
    for (auto _ : state)
        for (const auto& c : in)
            benchmark::DoNotOptimize(proj_trans(shift, direction, c));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
    proj_destroy(shift);
    proj_context_destroy(context);
}

// Random world points within the grid, or a track along 52 N in steps of
// 0.0009 degrees (about 60 m, a survey line's fixes), in radians.
const std::vector<vertex3>& height_points(bool track)
{
    static const std::vector<vertex3> world = [] {
        std::mt19937_64 random(96);
        std::uniform_real_distribution<double> lon(-179.9 * grid_degree, 179.7 * grid_degree);
        std::uniform_real_distribution<double> lat(-89.9 * grid_degree, 89.9 * grid_degree);
        std::uniform_real_distribution<double> h(-100.0, 1000.0);
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < grid_point_count; ++i)
            v.emplace_back(lon(random), lat(random), h(random));
        return v;
    }();
    static const std::vector<vertex3> line = [] {
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < grid_point_count; ++i)
            v.emplace_back((2.0 + 0.0009 * static_cast<double>(i)) * grid_degree, 52.0 * grid_degree, 10.0);
        return v;
    }();
    return track ? line : world;
}

const double unit_factors[3] = {1.0, 1.0, 1.0};

void ntv2(benchmark::State& state, bool backward)
{
    grid_position_operation op(kind::geographic_degrees, interpolation_bilinear, interpolation_none, "ntv2",
                               unit_factors, 0.0, beta2007, "");
    geo2_run(state, op, grid_points(), backward);
}

void gtx_height(benchmark::State& state, bool track, bool backward)
{
    grid_height_operation op(kind::geographic_degrees, interpolation_bilinear, interpolation_none, "gtx",
                             unit_factors, 0.0, egm96);
    geo2_run(state, op, height_points(track), backward);
}

void ntv2_forward(benchmark::State& state) { ntv2(state, false); }
void ntv2_backward(benchmark::State& state) { ntv2(state, true); }
void proj_ntv2_forward(benchmark::State& state)
{
    proj_run(state, "+proj=hgridshift +grids=" + beta2007, grid_points(), PJ_FWD);
}
void proj_ntv2_backward(benchmark::State& state)
{
    proj_run(state, "+proj=hgridshift +grids=" + beta2007, grid_points(), PJ_INV);
}
void gtx_height_world(benchmark::State& state) { gtx_height(state, false, false); }
void gtx_height_track(benchmark::State& state) { gtx_height(state, true, false); }
void gtx_height_world_backward(benchmark::State& state) { gtx_height(state, false, true); }
// PROJ's vgridshift through proj_trans_array, its fastest path.
void proj_vgridshift(benchmark::State& state, bool track, PJ_DIRECTION direction)
{
    PJ_CONTEXT* context = proj_context_create();
    PJ* shift = proj_create(context, ("+proj=vgridshift +multiplier=1 +grids=" + egm96).c_str());
    RunProjArray(state, shift, direction, height_points(track));
    proj_destroy(shift);
    proj_context_destroy(context);
}
void proj_vgridshift_world(benchmark::State& state) { proj_vgridshift(state, false, PJ_FWD); }
void proj_vgridshift_track(benchmark::State& state) { proj_vgridshift(state, true, PJ_FWD); }
void proj_vgridshift_world_backward(benchmark::State& state) { proj_vgridshift(state, false, PJ_INV); }

} // namespace

BENCHMARK(ntv2_forward)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_ntv2_forward)->Unit(benchmark::kMillisecond);
BENCHMARK(ntv2_backward)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_ntv2_backward)->Unit(benchmark::kMillisecond);
BENCHMARK(gtx_height_world)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_vgridshift_world)->Unit(benchmark::kMillisecond);
BENCHMARK(gtx_height_track)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_vgridshift_track)->Unit(benchmark::kMillisecond);
BENCHMARK(gtx_height_world_backward)->Unit(benchmark::kMillisecond);
BENCHMARK(proj_vgridshift_world_backward)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
