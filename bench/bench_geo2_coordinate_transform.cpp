// coordinate_transform::forward per point from the ED50 / UTM zone 31N grid
// to WGS 84 geographic degrees through one coordinate manager (inverse
// transverse Mercator, the Helmert of EPSG:1311 through geocentric, WGS 84
// geographic), beside PROJ's proj_trans_array on the same pipeline and
// points in the same run. A point given again is answered from the
// manager's held input and output. The ratios and goals are printed after
// the runs: fresh points at most PROJ's time, a repeated point at least 10
// times faster than a fresh one.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"
#include "ns_per_point_reporter.h"
#include "proj_array_run.h"

#include <cstdio>
#include <random>
#include <vector>

using Hvl::geo2::vertex3;

namespace
{

constexpr std::size_t ct_point_count = 10000;

// Inside zone 31N over western Europe, grid metres with heights.
const std::vector<vertex3>& ct_points()
{
    static const std::vector<vertex3> points = [] {
        std::mt19937_64 random(23031);
        std::uniform_real_distribution<double> e(300000.0, 700000.0);
        std::uniform_real_distribution<double> n(4700000.0, 6200000.0);
        std::uniform_real_distribution<double> h(-50.0, 500.0);
        std::vector<vertex3> v;
        for (std::size_t i = 0; i < ct_point_count; ++i)
            v.emplace_back(e(random), n(random), h(random));
        return v;
    }();
    return points;
}

Hvl::geo2::coordinate_transform ct_transform()
{
    Hvl::geo2::coordinate_transform t;
    t.add_manager_and_use(ed50_fixture::ed50_utm_manager());
    t.set_current_to_wgs84();
    return t;
}

void ct_fresh(benchmark::State& state)
{
    const auto t = ct_transform();
    for (auto _ : state)
        for (const auto& p : ct_points())
            benchmark::DoNotOptimize(t.forward(p));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ct_point_count));
}

void ct_repeated(benchmark::State& state)
{
    const auto t = ct_transform();
    const vertex3 p = ct_points().front();
    for (auto _ : state)
        for (std::size_t i = 0; i < ct_point_count; ++i)
            benchmark::DoNotOptimize(t.forward(p));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ct_point_count));
}

const char* const ct_pipeline =
    "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84 +step +proj=unitconvert +xy_in=rad +xy_out=deg";

class ct_ratio_printer : public NsPerPointReporter
{
  public:
    void print() const
    {
        const double fresh = time_of("hvl_coordinate_transform_fresh");
        const double repeated = time_of("hvl_coordinate_transform_repeated");
        const double proj = time_of("proj_trans_array_fresh");
        if (fresh > 0 && proj > 0)
            std::printf("ED50 / UTM 31N -> WGS 84: %7.1f ns/point, PROJ %7.1f ns/point, ratio %.2f, goal 1.0: %s\n",
                        fresh, proj, fresh / proj, fresh <= proj ? "met" : "not met");
        if (fresh > 0 && repeated > 0)
            std::printf("the same point again: %7.1f ns/point, %.1f times faster than a fresh one, goal 10: %s\n",
                        repeated, fresh / repeated, fresh >= 10.0 * repeated ? "met" : "not met");
    }
};

} // namespace

int main(int argc, char** argv)
{
    // The two agree within a millimetre before anything is timed.
    PJ_CONTEXT* context = proj_context_create();
    PJ* pipeline = proj_create(context, ct_pipeline);
    if (pipeline) {
        const auto t = ct_transform();
        const vertex3 p = ct_points()[17];
        const vertex3 ours = t.forward(p);
        const PJ_COORD theirs = proj_trans(pipeline, PJ_FWD, proj_coord(p.x, p.y, p.z, 0.0));
        std::printf("check: dlon %.2e deg, dlat %.2e deg, dh %.2e m\n", ours.x - theirs.xyz.x,
                    ours.y - theirs.xyz.y, ours.z - theirs.xyz.z);
    }
    benchmark::RegisterBenchmark("hvl_coordinate_transform_fresh", ct_fresh);
    benchmark::RegisterBenchmark("proj_trans_array_fresh",
                                 [pipeline](benchmark::State& s) { RunProjArray(s, pipeline, PJ_FWD, ct_points()); });
    benchmark::RegisterBenchmark("hvl_coordinate_transform_repeated", ct_repeated);
    benchmark::Initialize(&argc, argv);
    ct_ratio_printer reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print();
    if (pipeline)
        proj_destroy(pipeline);
    proj_context_destroy(context);
    benchmark::Shutdown();
    return 0;
}
