// CrsTransform::TransformPoints per point over a fixed list of EPSG pairs,
// on both routes, beside PROJ's proj_trans_array in the same run: the
// transform as it builds (the EPSG path where it applies), the same pair
// built over the two coordinate managers and WGS 84, and PROJ's
// proj_create_crs_to_crs of the pair (axes as GIS order, its own choice of
// operation). The grids of proj-data are found by bare name. 1,000 points
// per pair lie in the middle half of the intersection of the two areas of
// use (PROJ moves them from the source's geographic CRS into the source).
// After the runs a table gives each pair's times, ratios to PROJ and the
// largest difference from PROJ's result (a different operation chosen
// shows there), then per route the median and largest ratio beside the
// goal: a median of at most 1.0 and no pair above 3. With
// HVL_BENCH_RESULTS=<file> every result of both routes is written there
// (hexadecimal floats), for a bit-exact comparison of two builds.
#include "geo2/grids/grid_shift_operations.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/objects/area_of_use.h"
#include "geo2/operations/transform.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/tests/dataset_registry.h"
#include "ns_per_point_reporter.h"
#include "tools/test-support/proj_data_settings.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;

constexpr std::size_t point_count = 1000;
// Each run's minimum time, as Google Benchmark appends it to the run's name.
constexpr double min_time_s = 0.05;
const char* const min_time = "/min_time:0.050";
const char* const proj_data = HVL_PROJ_DATA_DIR;

// The pairs: same datum and projection (the identity PROJ reduces to a few
// ns), projections on one datum, Helmert shifts, legacy choices, proj-data
// grids, and the pairs whose choice of transformation was mended.
const std::pair<int, int> pairs[] = {
    {2451, 6677},   {26910, 3157},  {25832, 32632}, {4258, 4326},   {26917, 32617}, {28355, 32755},
    {4326, 32631},  {32631, 4326},  {32631, 23031}, {4258, 3035},   {2193, 4167},   {27700, 4277},
    {4277, 27700},  {31467, 31468}, {2154, 4171},   {31468, 31467}, {4326, 3395},   {4326, 32661},
    {4326, 3031},   {3067, 4258},   {2056, 4150},   {23031, 32631}, {23032, 25832}, {4230, 4326},
    {27700, 4326},  {4277, 4258},   {4267, 4326},   {26717, 26917}, {4202, 4326},   {4203, 4326},
    {4326, 4203},   {4301, 4326},   {4284, 4326},   {4240, 32647},  {4272, 4326},   {27200, 2193},
    {4272, 2193},   {4275, 27572},  {4313, 27572},  {27572, 2154},  {4314, 4258},   {31467, 25832},
    {4149, 4326},   {4618, 4326},   {29193, 31983}, {4248, 4326},   {24047, 32647}, {4230, 31287},
    {31287, 4326},  {2100, 4326},   {3006, 4326},   {28992, 4326},  {4289, 4258},   {2180, 4326},
    {21781, 4326},  {32633, 3034},
};

g::CrsEntry epsg_entry(int code)
{
    g::CrsEntry e(regtest::guarded_dataset_registry());
    e.SetUpFromEpsg(code);
    return e;
}

struct pair_run {
    int source = 0;
    int target = 0;
    std::string name;
    std::unique_ptr<g::CrsEntry> from, to;
    std::unique_ptr<g::CrsTransform> as_built, over_managers;
    PJ* pj = nullptr;
    std::vector<double> x, y;
    double largest_difference[2] = {-1.0, -1.0};
    bool geographic_target = false;
};

// The middle half of the intersection of the two areas of use, in degrees.
bool sample_box(int source, int target, double box[4])
{
    const auto r = regtest::guarded_dataset_registry();
    const std::lock_guard lock(*r.mutex);
    double out[4] = {-180.0, -90.0, 180.0, 90.0};
    for (const int code : {source, target}) {
        g::degree_area area(std::string(), Hvl::unit::degrees(-180.0), Hvl::unit::degrees(180.0), Hvl::unit::degrees(-90.0),
                            Hvl::unit::degrees(90.0));
        if (!r.registry->load_area(r.registry->crs_area_code(code), area))
            return false;
        out[0] = std::max(out[0], area.west().value());
        out[1] = std::max(out[1], area.south().value());
        out[2] = std::min(out[2], std::min(area.east().value(), 180.0));
        out[3] = std::min(out[3], area.north().value());
    }
    if (out[0] >= out[2] || out[1] >= out[3])
        return false;
    const double qx = (out[2] - out[0]) / 4.0;
    const double qy = (out[3] - out[1]) / 4.0;
    box[0] = out[0] + qx;
    box[1] = out[1] + qy;
    box[2] = out[2] - qx;
    box[3] = out[3] - qy;
    return true;
}

PJ* gis_order(PJ_CONTEXT* context, PJ* pj)
{
    if (!pj)
        return nullptr;
    PJ* normalised = proj_normalize_for_visualization(context, pj);
    proj_destroy(pj);
    return normalised;
}

// Points in the source CRS: geographic points of the box on the source's own
// geographic CRS, moved into the source by PROJ.
bool make_points(PJ_CONTEXT* context, pair_run& run)
{
    double box[4];
    if (!sample_box(run.source, run.target, box))
        return false;
    PJ* source = proj_create(context, ("EPSG:" + std::to_string(run.source)).c_str());
    PJ* base = source ? proj_crs_get_geodetic_crs(context, source) : nullptr;
    PJ* into = base ? gis_order(context, proj_create_crs_to_crs_from_pj(context, base, source, nullptr, nullptr))
                    : nullptr;
    std::mt19937_64 random(static_cast<uint64_t>(run.source) * 100000u + static_cast<uint64_t>(run.target));
    std::uniform_real_distribution<double> lon(box[0], box[2]);
    std::uniform_real_distribution<double> lat(box[1], box[3]);
    for (std::size_t i = 0; i < point_count && into; ++i) {
        const PJ_COORD c = proj_trans(into, PJ_FWD, proj_coord(lon(random), lat(random), 0.0, 0.0));
        run.x.push_back(c.xy.x);
        run.y.push_back(c.xy.y);
    }
    proj_destroy(into);
    proj_destroy(base);
    proj_destroy(source);
    return run.x.size() == point_count && std::isfinite(run.x[0]);
}

// The same pair over the two coordinate managers: the EPSG path's operations
// dropped and the managers' route built in its place.
void build_over_managers(g::CrsTransform& t)
{
    if (!t.built)
        return;
    t.built = false;
    t.source_projection_inverse.reset();
    t.target_projection.reset();
    t.datum_step.reset();
    t.grid_step.reset();
    t.grid_cell = nullptr;
    t.valid = t.BuildFromManagers();
}

void time_ours(benchmark::State& state, pair_run& run, g::CrsTransform* t)
{
    if (!t || !t->valid) {
        state.SkipWithError("the transform did not build");
        return;
    }
    std::vector<double> x(run.x.size()), y(run.y.size());
    for (auto _ : state) {
        x = run.x;
        y = run.y;
        t->TransformPoints(static_cast<int>(x.size()), x.data(), y.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(run.x.size()));
}

void time_proj(benchmark::State& state, pair_run& run)
{
    if (!run.pj) {
        state.SkipWithError("proj_create_crs_to_crs failed");
        return;
    }
    std::vector<PJ_COORD> in;
    for (std::size_t i = 0; i < run.x.size(); ++i)
        in.push_back(proj_coord(run.x[i], run.y[i], 0.0, 0.0));
    std::vector<PJ_COORD> work(in.size());
    for (auto _ : state) {
        work = in;
        proj_trans_array(run.pj, PJ_FWD, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// The largest difference from PROJ over the points where both give one: in
// metres, or for a geographic target in degrees times 111 km.
double largest_difference(pair_run& run, g::CrsTransform* t, const char* route, std::FILE* results)
{
    if (!t || !t->valid || !run.pj)
        return -1.0;
    double largest = 0.0;
    for (std::size_t i = 0; i < run.x.size(); ++i) {
        double x = run.x[i];
        double y = run.y[i];
        t->Transform2D(x, y);
        const PJ_COORD c = proj_trans(run.pj, PJ_FWD, proj_coord(run.x[i], run.y[i], 0.0, 0.0));
        if (results)
            std::fprintf(results, "%s %s %zu %d %a %a %a %a\n", run.name.c_str(), route, i, t->Status(), x, y,
                         c.xy.x, c.xy.y);
        if (t->Status() != 0)
            continue;
        if (!std::isfinite(c.xy.x) || c.xy.x == HUGE_VAL)
            continue;
        const double scale = run.geographic_target ? 111000.0 : 1.0;
        largest = std::max(largest, std::hypot((x - c.xy.x) * scale, (y - c.xy.y) * scale));
    }
    return largest;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

class pair_table : public NsPerPointReporter {
public:
    void print(const std::vector<std::unique_ptr<pair_run>>& runs) const
    {
        std::vector<double> ratios[2];
        std::printf("\n%-14s %-8s %6s %9s %9s %9s %7s %7s %12s %12s\n", "pair", "route", "code", "built ns",
                    "mgrs ns", "PROJ ns", "ratio", "mgrs", "|d| built m", "|d| mgrs m");
        for (const auto& run : runs) {
            const double proj = time_of(run->name + "/proj" + min_time);
            const double built = time_of(run->name + "/as_built" + min_time);
            const double managers = time_of(run->name + "/over_managers" + min_time);
            const char* route = run->as_built && run->as_built->valid ? (run->as_built->built ? "EPSG" : "managers")
                                                                      : "refused";
            const double r0 = proj > 0 && built > 0 ? built / proj : 0.0;
            const double r1 = proj > 0 && managers > 0 ? managers / proj : 0.0;
            if (r0 > 0 && run->as_built->built)
                ratios[0].push_back(r0);
            if (r1 > 0)
                ratios[1].push_back(r1);
            const long code = run->as_built ? static_cast<long>(run->as_built->transformation_code) : 0;
            std::printf("%-14s %-8s %6ld %9.1f %9.1f %9.1f %7.2f %7.2f %12.4g %12.4g\n", run->name.c_str(), route,
                        code, built, managers, proj, r0, r1, run->largest_difference[0], run->largest_difference[1]);
        }
        const char* names[2] = {"EPSG path (pairs that take it)", "over the coordinate managers"};
        for (int i = 0; i < 2; ++i) {
            const double m = median(ratios[i]);
            const double top = ratios[i].empty() ? 0.0 : *std::max_element(ratios[i].begin(), ratios[i].end());
            const auto above = std::count_if(ratios[i].begin(), ratios[i].end(), [](double r) { return r > 1.0; });
            std::printf("%s: %zu pairs, median ratio to PROJ %.2f (goal <= 1.0: %s), largest %.2f (goal <= 3: %s), "
                        "%ld above 1.0\n",
                        names[i], ratios[i].size(), m, m <= 1.0 ? "met" : "not met", top,
                        top <= 3.0 ? "met" : "not met", static_cast<long>(above));
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    const auto previous = g::install_settings_source(std::make_shared<hvl_test::proj_data_settings>());
    PJ_CONTEXT* context = proj_context_create();
    proj_context_set_search_paths(context, 1, &proj_data);
    std::vector<std::unique_ptr<pair_run>> runs;
    const char* results_path = std::getenv("HVL_BENCH_RESULTS");
    std::FILE* results = results_path ? std::fopen(results_path, "w") : nullptr;
    for (const auto& [source, target] : pairs) {
        auto run = std::make_unique<pair_run>();
        run->source = source;
        run->target = target;
        run->name = std::to_string(source) + "->" + std::to_string(target);
        if (!make_points(context, *run)) {
            std::printf("%s: no points in both areas of use; left out\n", run->name.c_str());
            continue;
        }
        run->from = std::make_unique<g::CrsEntry>(epsg_entry(source));
        run->to = std::make_unique<g::CrsEntry>(epsg_entry(target));
        run->geographic_target = !run->to->projected;
        run->as_built = std::make_unique<g::CrsTransform>(regtest::guarded_dataset_registry(), nullptr,
                                                          run->from.get(), run->to.get());
        run->over_managers = std::make_unique<g::CrsTransform>(regtest::guarded_dataset_registry(), nullptr,
                                                               run->from.get(), run->to.get());
        build_over_managers(*run->over_managers);
        run->pj = gis_order(context, proj_create_crs_to_crs(context, ("EPSG:" + std::to_string(source)).c_str(),
                                                            ("EPSG:" + std::to_string(target)).c_str(), nullptr));
        run->largest_difference[0] = largest_difference(*run, run->as_built.get(), "as_built", results);
        run->largest_difference[1] = largest_difference(*run, run->over_managers.get(), "over_managers", results);
        runs.push_back(std::move(run));
    }
    if (results)
        std::fclose(results);
    for (auto& run : runs) {
        pair_run* r = run.get();
        benchmark::RegisterBenchmark((r->name + "/as_built").c_str(),
                                     [r](benchmark::State& s) { time_ours(s, *r, r->as_built.get()); })
            ->MinTime(min_time_s);
        benchmark::RegisterBenchmark((r->name + "/over_managers").c_str(),
                                     [r](benchmark::State& s) { time_ours(s, *r, r->over_managers.get()); })
            ->MinTime(min_time_s);
        benchmark::RegisterBenchmark((r->name + "/proj").c_str(), [r](benchmark::State& s) { time_proj(s, *r); })
            ->MinTime(min_time_s);
    }
    benchmark::Initialize(&argc, argv);
    pair_table reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print(runs);
    for (auto& run : runs)
        proj_destroy(run->pj);
    proj_context_destroy(context);
    benchmark::Shutdown();
    g::install_settings_source(previous);
    return 0;
}
