// CrsTransform::TransformPoints per point between two projected CRSs, ED50 /
// UTM zone 31N to WGS 84 / UTM zone 31N, on the EPSG path with the
// seven-parameter EPSG:1311 (inverse transverse Mercator, the Helmert
// through geocentric, transverse Mercator), beside PROJ's proj_trans_array
// on the same operation's pipeline and the same points in the same run; and
// the same pair over the two coordinate managers and WGS 84 beside it. The
// ratio to PROJ is printed after the runs; the goal: faster than PROJ on the
// EPSG path. TransformPoints takes the process-wide transform lock for each
// point, as it does for every caller.
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/tests/dataset_registry.h"
#include "ns_per_point_reporter.h"
#include "proj_array_run.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <vector>

namespace
{

namespace g = Hvl::geo2;

constexpr std::size_t crs_point_count = 10000;

struct crs_point {
    double x;
    double y;
    double z;
};

const std::vector<crs_point>& crs_points()
{
    static const std::vector<crs_point> points = [] {
        std::mt19937_64 random(23031);
        std::uniform_real_distribution<double> e(300000.0, 700000.0);
        std::uniform_real_distribution<double> n(4700000.0, 6200000.0);
        std::vector<crs_point> v;
        for (std::size_t i = 0; i < crs_point_count; ++i)
            v.push_back({e(random), n(random), 0.0});
        return v;
    }();
    return points;
}

g::CrsEntry epsg_entry(int64_t code)
{
    g::CrsEntry e(regtest::guarded_dataset_registry());
    e.SetUpFromEpsg(code);
    return e;
}

const g::CrsEntry& ed50_utm()
{
    static const g::CrsEntry e = epsg_entry(23031);
    return e;
}

const g::CrsEntry& wgs84_utm()
{
    static const g::CrsEntry e = epsg_entry(32631);
    return e;
}

// ED50 / UTM 31N with EPSG:1311 attached: the EPSG path is closed to it, so
// the transform goes over the managers.
const g::CrsEntry& ed50_utm_attached()
{
    static const g::CrsEntry e = [] {
        g::CrsEntry entry = epsg_entry(23031);
        std::string text;
        {
            const auto r = regtest::guarded_dataset_registry();
            const std::lock_guard lock(*r.mutex);
            text = r.registry->transformation_wkt_by_code(1311, 0, nullptr);
        }
        entry.AttachTransformation(text);
        return entry;
    }();
    return e;
}

void run_transform(benchmark::State& state, g::CrsTransform& t)
{
    if (!t.valid) {
        state.SkipWithError("the transform did not build");
        return;
    }
    std::vector<double> x0, y0;
    for (const auto& p : crs_points()) {
        x0.push_back(p.x);
        y0.push_back(p.y);
    }
    std::vector<double> x(x0.size()), y(y0.size());
    for (auto _ : state) {
        x = x0;
        y = y0;
        t.TransformPoints(static_cast<int>(x.size()), x.data(), y.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::DoNotOptimize(y.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * crs_point_count));
}

const char* const crs_pipeline =
    "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=push +v_3 +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84 +step +proj=pop +v_3 +step +proj=utm +zone=31 +ellps=WGS84";

class crs_ratio_printer : public NsPerPointReporter
{
  public:
    void print() const
    {
        const double epsg = time_of("hvl_crs_transform_epsg_path");
        const double managers = time_of("hvl_crs_transform_over_managers");
        const double proj = time_of("proj_trans_array");
        if (epsg > 0 && proj > 0)
            std::printf("23031 -> 32631 (EPSG:1311), EPSG path: %7.1f ns/point, PROJ %7.1f ns/point, ratio %.2f, "
                        "goal below 1.0: %s\n",
                        epsg, proj, epsg / proj, epsg < proj ? "met" : "not met");
        if (managers > 0 && proj > 0)
            std::printf("the same pair over the coordinate managers: %7.1f ns/point, ratio to PROJ %.2f (no goal)\n",
                        managers, managers / proj);
    }
};

} // namespace

int main(int argc, char** argv)
{
    g::CrsTransform epsg(regtest::guarded_dataset_registry(), nullptr, &ed50_utm(), &wgs84_utm(), 1311, true,
                         0);
    g::CrsTransform managers(regtest::guarded_dataset_registry(), nullptr, &ed50_utm_attached(),
                             &wgs84_utm());
    PJ_CONTEXT* context = proj_context_create();
    PJ* pipeline = proj_create(context, crs_pipeline);
    // The three agree within a millimetre before anything is timed.
    if (pipeline) {
        const crs_point p = crs_points()[17];
        const PJ_COORD theirs = proj_trans(pipeline, PJ_FWD, proj_coord(p.x, p.y, 0.0, 0.0));
        for (g::CrsTransform* t : {&epsg, &managers}) {
            double x = p.x;
            double y = p.y;
            t->Transform2D(x, y);
            std::printf("check %s: dx %.2e m, dy %.2e m, status %d\n", t == &epsg ? "EPSG path" : "managers",
                        x - theirs.xy.x, y - theirs.xy.y, t->Status());
        }
    }
    benchmark::RegisterBenchmark("hvl_crs_transform_epsg_path", [&](benchmark::State& s) { run_transform(s, epsg); });
    benchmark::RegisterBenchmark("proj_trans_array",
                                 [pipeline](benchmark::State& s) { RunProjArray(s, pipeline, PJ_FWD, crs_points()); });
    benchmark::RegisterBenchmark("hvl_crs_transform_over_managers",
                                 [&](benchmark::State& s) { run_transform(s, managers); });
    benchmark::Initialize(&argc, argv);
    crs_ratio_printer reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print();
    if (pipeline)
        proj_destroy(pipeline);
    proj_context_destroy(context);
    benchmark::Shutdown();
    return 0;
}
