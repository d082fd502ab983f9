// The oblique, polar, New Zealand and tangent-plane projections forward and
// reverse beside PROJ's proj_trans_array on the same points in the same run
// (omerc, sterea, stere, nzmg, and cart plus topocentric for the tangent
// plane), and the local grid forward and reverse on their own. The ratios
// to PROJ are printed after the table with the goal: at or below PROJ each
// way.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/local_grid.h"
#include "geo2/projections/new_zealand_map_grid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/tangent_plane.h"
#include "ns_per_point_reporter.h"
#include "proj_array_run.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {
constexpr std::size_t point_count = 4096;
constexpr double deg = 3.14159265358979323846 / 180.0;

struct family {
    std::string name;
    std::function<std::unique_ptr<map_projection>()> make;
    std::string proj;
    double lon_min, lon_max, lat_min, lat_max, h_max;
};

std::vector<family> families()
{
    const datum_ellipsoid everest("Everest 1830 (1967 Definition)", 6377298.556, 300.8017);
    return {
        {"omerc",
         [everest] {
             return std::make_unique<hotine_oblique_mercator>(everest, plane_pair(115.0 * deg, 4.0 * deg), 590476.87,
                                                              442857.65, 0.99984, 53.31582047222222 * deg,
                                                              53.13010236111111 * deg);
         },
         "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.31582047222222 +gamma=53.13010236111111 +k=0.99984 "
         "+x_0=590476.87 +y_0=442857.65 +a=6377298.556 +rf=300.8017",
         109.0, 120.0, 0.0, 8.0, 0.0},
        {"sterea",
         [] {
             return std::make_unique<stereographic>(datum_ellipsoid::bessel_1841(),
                                                    plane_pair(5.38763888888889 * deg, 52.15616055555555 * deg),
                                                    plane_pair(155000.0, 463000.0), 0.9999079);
         },
         "+proj=sterea +lat_0=52.15616055555555 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
         "+ellps=bessel",
         3.0, 7.5, 50.5, 53.7, 0.0},
        {"stere",
         [] {
             return std::make_unique<polar_stereographic>(datum_ellipsoid::wgs_84(), plane_pair(0.0, 90.0 * deg),
                                                          plane_pair(2000000.0, 2000000.0), 0.994);
         },
         "+proj=stere +lat_0=90 +lat_ts=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84", -180.0, 180.0,
         60.0, 89.9, 0.0},
        {"nzmg",
         [] {
             return std::make_unique<new_zealand_map_grid>(datum_ellipsoid::international_1924(),
                                                           plane_pair(173.0 * deg, -41.0 * deg),
                                                           plane_pair(2510000.0, 6023150.0), 1.0);
         },
         "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl", 166.0, 179.0, -47.5, -34.0, 0.0},
        {"tangent",
         [] {
             return std::make_unique<tangent_plane>(datum_ellipsoid::wgs_84(), plane_pair(5.0 * deg, 60.0 * deg),
                                                    plane_pair(0.0, 0.0), 1.0, 100.0, 0.0);
         },
         "+proj=pipeline +ellps=WGS84 +step +proj=cart +step +proj=topocentric +lon_0=5 +lat_0=60 +h_0=100", 4.0, 6.0,
         59.5, 60.5, 500.0},
    };
}

struct prepared {
    std::unique_ptr<map_projection> forward;
    std::unique_ptr<transform> reverse;
    PJ* proj = nullptr;
    std::vector<vertex3> geographic;
    std::vector<vertex3> grid;
};

prepared prepare(const family& f)
{
    prepared p;
    p.forward = f.make();
    p.reverse = p.forward->inverse();
    p.proj = proj_create(PJ_DEFAULT_CTX, f.proj.c_str());
    std::mt19937_64 random(9);
    std::uniform_real_distribution<double> lon(f.lon_min, f.lon_max), lat(f.lat_min, f.lat_max), h(0.0, f.h_max);
    for (std::size_t i = 0; i < point_count; ++i) {
        p.geographic.emplace_back(lon(random) * deg, lat(random) * deg, h(random));
        p.grid.push_back(p.forward->apply(p.geographic.back()));
    }
    return p;
}

void run_hvl(benchmark::State& state, const transform& t, const std::vector<vertex3>& points)
{
    for (auto _ : state)
        for (const auto& v : points)
            benchmark::DoNotOptimize(t.apply(v));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * points.size()));
}

std::vector<prepared>& all_prepared()
{
    static std::vector<prepared> p = [] {
        std::vector<prepared> v;
        for (const family& f : families())
            v.push_back(prepare(f));
        return v;
    }();
    return p;
}

const local_grid& site_grid()
{
    static const local_grid g(vertex3(500000.0, 6600000.0, 20.0), vertex3(1.0002, 0.9998, 1.0), 0.3);
    return g;
}

const std::vector<vertex3>& site_points()
{
    static const std::vector<vertex3> v = [] {
        std::mt19937_64 random(10);
        std::uniform_real_distribution<double> d(-5000.0, 5000.0);
        std::vector<vertex3> p;
        for (std::size_t i = 0; i < point_count; ++i)
            p.emplace_back(500000.0 + d(random), 6600000.0 + d(random), d(random) / 100.0);
        return p;
    }();
    return v;
}

class ratio_printer : public NsPerPointReporter {
public:
    void print(const std::vector<family>& fams) const
    {
        for (const family& f : fams)
            for (const char* way : {"forward", "reverse"}) {
                const auto a = m_nsPerPoint.find("hvl_" + f.name + "_" + way);
                const auto b = m_nsPerPoint.find("proj_" + f.name + "_" + way);
                if (a != m_nsPerPoint.end() && b != m_nsPerPoint.end())
                    std::printf("%-8s %-7s %7.1f ns/point, PROJ %7.1f ns/point, ratio %.2f, goal 1.0: %s\n",
                                f.name.c_str(), way, a->second, b->second, a->second / b->second,
                                a->second <= b->second ? "met" : "not met");
            }
        for (const char* way : {"forward", "reverse"}) {
            const auto a = m_nsPerPoint.find(std::string("hvl_local_grid_") + way);
            if (a != m_nsPerPoint.end())
                std::printf("%-8s %-7s %7.1f ns/point\n", "local", way, a->second);
        }
    }
};
} // namespace

int main(int argc, char** argv)
{
    const std::vector<family> fams = families();
    for (std::size_t i = 0; i < fams.size(); ++i) {
        const std::string n = fams[i].name;
        benchmark::RegisterBenchmark(("hvl_" + n + "_forward").c_str(), [i](benchmark::State& s) {
            run_hvl(s, *all_prepared()[i].forward, all_prepared()[i].geographic);
        });
        benchmark::RegisterBenchmark(("proj_" + n + "_forward").c_str(), [i](benchmark::State& s) {
            RunProjArray(s, all_prepared()[i].proj, PJ_FWD, all_prepared()[i].geographic);
        });
        benchmark::RegisterBenchmark(("hvl_" + n + "_reverse").c_str(), [i](benchmark::State& s) {
            run_hvl(s, *all_prepared()[i].reverse, all_prepared()[i].grid);
        });
        benchmark::RegisterBenchmark(("proj_" + n + "_reverse").c_str(), [i](benchmark::State& s) {
            RunProjArray(s, all_prepared()[i].proj, PJ_INV, all_prepared()[i].grid);
        });
    }
    benchmark::RegisterBenchmark("hvl_local_grid_forward",
                                 [](benchmark::State& s) { run_hvl(s, site_grid(), site_points()); });
    benchmark::RegisterBenchmark("hvl_local_grid_reverse", [](benchmark::State& s) {
        static const std::unique_ptr<transform> rev = site_grid().inverse();
        run_hvl(s, *rev, site_points());
    });
    benchmark::Initialize(&argc, argv);
    ratio_printer reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print(fams);
    for (auto& p : all_prepared())
        proj_destroy(p.proj);
    benchmark::Shutdown();
    return 0;
}
