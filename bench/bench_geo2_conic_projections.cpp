// The conic, cylindrical and azimuthal projection families forward and
// reverse beside PROJ's proj_trans_array with the matching PROJ string, on
// the same points in the same run; the ratios to PROJ are printed after
// the table with the goal: at or below PROJ each way.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/albers_equal_area.h"
#include "geo2/projections/american_polyconic.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "proj_array_run.h"

#include <benchmark/benchmark.h>
#include <proj.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Hvl::geo2;

namespace {
// Points handled in one iteration. The reporter divides by this number, so every benchmark
// registered here has to pass over exactly this many points per iteration.
constexpr std::size_t point_count = 4096;
constexpr double deg = 3.14159265358979323846 / 180.0;

// One projection described twice, by a factory and by a PROJ string, which must carry the same
// parameters for the ratio to mean anything. The name is the key in the store and part of the
// benchmark names, so it has to be unique: a second family of the same name would be given the
// first one's projection.
struct family {
    std::string name;
    // A factory rather than the object itself, because the initializer list in families() copies
    // its elements and a unique_ptr cannot be copied.
    std::function<std::unique_ptr<map_projection>()> make;
    std::string proj;
    // The longitudes run dlon to either side of lon0: -96 with 25 gives -121 to -71.
    double lon0, dlon, lat_lo, lat_hi; // degrees: where the points lie
};

std::vector<family> families()
{
    // The factories run after this function has returned, so they capture the ellipsoids by value.
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const datum_ellipsoid grs = datum_ellipsoid::grs_1980();
    // Angles go to the constructors in radians and into the PROJ strings in degrees, so 33 * deg
    // answers to +lat_1=33. The Mercator ranges stop at 80 degrees because the northing grows
    // without bound towards the poles.
    return {
        {"lcc", [=] { return std::make_unique<lambert_conic_conformal_2sp>(grs, plane_pair{-96 * deg, 23 * deg},
                                                                           plane_pair{0, 0}, 1.0, 33 * deg, 45 * deg); },
         "+proj=lcc +lat_0=23 +lon_0=-96 +lat_1=33 +lat_2=45 +ellps=GRS80", -96, 25, 20, 55},
        {"aea", [=] { return std::make_unique<albers_equal_area>(grs, plane_pair{-96 * deg, 23 * deg},
                                                                 plane_pair{0, 0}, 1.0, 29.5 * deg, 45.5 * deg); },
         "+proj=aea +lat_0=23 +lon_0=-96 +lat_1=29.5 +lat_2=45.5 +ellps=GRS80", -96, 25, 20, 55},
        {"poly", [=] { return std::make_unique<american_polyconic>(wgs, plane_pair{-54 * deg, 0}, plane_pair{0, 0},
                                                                   1.0); },
         "+proj=poly +lat_0=0 +lon_0=-54 +ellps=WGS84", -54, 20, -35, 10},
        {"merc", [=] { return std::make_unique<mercator>(wgs, plane_pair{0, 0}, plane_pair{0, 0}, 1.0); },
         "+proj=merc +lon_0=0 +ellps=WGS84", 0, 180, -80, 80},
        {"webmerc", [=] { return std::make_unique<pseudo_mercator>(wgs, plane_pair{0, 0}, plane_pair{0, 0}, 1.0); },
         "+proj=webmerc +lon_0=0 +ellps=WGS84", 0, 180, -80, 80},
        {"laea", [=] { return std::make_unique<lambert_azimuthal_equal_area>(grs, plane_pair{10 * deg, 52 * deg},
                                                                            plane_pair{0, 0}, 1.0); },
         "+proj=laea +lat_0=52 +lon_0=10 +ellps=GRS80", 10, 30, 30, 75},
        {"cass", [=] { return std::make_unique<cassini_soldner>(wgs, plane_pair{10 * deg, 50 * deg},
                                                               plane_pair{0, 0}, 1.0); },
         "+proj=cass +lat_0=50 +lon_0=10 +ellps=WGS84", 10, 3, 40, 60},
        {"eqc", [=] { return std::make_unique<equidistant_cylindrical_spherical>(
                          datum_ellipsoid("sphere", 6371007.0, 0.0), plane_pair{0, 0}, 30 * deg, plane_pair{0, 0},
                          1.0); },
         "+proj=eqc +R=6371007 +lat_ts=30 +lon_0=0", 0, 180, -85, 85},
    };
}

struct prepared {
    std::unique_ptr<map_projection> forward;
    std::unique_ptr<transform> reverse;
    // A raw handle, not freed with the struct; main destroys it once the runs are over.
    PJ* proj = nullptr;
    // Longitude and latitude in radians with height 0; grid holds the projected point at the same
    // index.
    std::vector<vertex3> geographic;
    std::vector<vertex3> grid;
};

std::map<std::string, prepared>& store()
{
    // Inserting into a std::map leaves references to its other elements valid, so the benchmarks
    // can hold on to one entry while later families are added. A vector could move its elements as
    // it grows.
    static std::map<std::string, prepared> s;
    return s;
}

prepared& prepare(const family& f)
{
    prepared& p = store()[f.name];
    // Indexing the map creates an empty entry on first use; a set forward projection marks an
    // entry that is already filled.
    if (p.forward)
        return p;
    p.forward = f.make();
    p.reverse = p.forward->inverse();
    p.proj = proj_create(PJ_DEFAULT_CTX, f.proj.c_str());
    // The seed depends only on the length of the name, so each run of a build times the same
    // points.
    std::mt19937_64 random(f.name.size() * 7919u);
    std::uniform_real_distribution<double> dlon(-f.dlon, f.dlon), lat(f.lat_lo, f.lat_hi);
    for (std::size_t i = 0; i < point_count; ++i) {
        p.geographic.emplace_back((f.lon0 + dlon(random)) * deg, lat(random) * deg, 0.0);
        // The grid points come from our forward projection, and both libraries get them as input
        // for the reverse, so the two start from identical values.
        p.grid.push_back(p.forward->apply(p.geographic.back()));
    }
    return p;
}

void run_hvl(benchmark::State& state, const transform& t, const std::vector<vertex3>& points)
{
    // Points go through apply one at a time, while PROJ is given them as an array. DoNotOptimize
    // keeps the compiler from dropping results nobody reads.
    for (auto _ : state)
        for (const auto& v : points)
            benchmark::DoNotOptimize(t.apply(v));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * point_count));
}

class family_ratio_reporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table, then notes the time per point by benchmark name: 409600 ns for an
    // iteration becomes 100 ns. The benchmarks must keep the default unit of nanoseconds. With
    // repetitions the plain name holds the last one, and the aggregates come under names of their
    // own, such as one ending in "_median".
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.iterations > 0)
                ns_per_point[r.benchmark_name()] = r.GetAdjustedRealTime() / point_count;
    }
    std::map<std::string, double> ns_per_point;
};
} // namespace

int main(int argc, char** argv)
{
    const std::vector<family> all = families();
    for (const family& f : all) {
        // Projections and points are made before anything is timed. The lambdas keep a reference
        // into the store, which outlives the runs.
        prepared& p = prepare(f);
        benchmark::RegisterBenchmark(("hvl_" + f.name + "_forward").c_str(),
                                     [&p](benchmark::State& s) { run_hvl(s, *p.forward, p.geographic); });
        benchmark::RegisterBenchmark(("proj_" + f.name + "_forward").c_str(),
                                     [&p](benchmark::State& s) { RunProjArray(s, p.proj, PJ_FWD, p.geographic); });
        benchmark::RegisterBenchmark(("hvl_" + f.name + "_reverse").c_str(),
                                     [&p](benchmark::State& s) { run_hvl(s, *p.reverse, p.grid); });
        benchmark::RegisterBenchmark(("proj_" + f.name + "_reverse").c_str(),
                                     [&p](benchmark::State& s) { RunProjArray(s, p.proj, PJ_INV, p.grid); });
    }
    benchmark::Initialize(&argc, argv);
    family_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prefers the median, which exists only when repetitions were asked for, then the plain run; 0
    // means that the benchmark did not run.
    auto time_of = [&](const std::string& name) {
        const auto m = reporter.ns_per_point.find(name + "_median");
        if (m != reporter.ns_per_point.end())
            return m->second;
        const auto p = reporter.ns_per_point.find(name);
        return p != reporter.ns_per_point.end() ? p->second : 0.0;
    };
    for (const family& f : all)
        for (const char* way : {"_forward", "_reverse"}) {
            // Either time is 0 when a filter left that benchmark out, and the line is then
            // skipped. With 80 against 100 ns the ratio is 0.80 and the goal is met; equal times
            // also meet it.
            const double ours = time_of("hvl_" + f.name + way), theirs = time_of("proj_" + f.name + way);
            if (ours > 0.0 && theirs > 0.0)
                std::printf("%-8s %-8s %7.1f ns/point, PROJ %7.1f ns/point, ratio %.2f, goal 1.0: %s\n",
                            f.name.c_str(), way + 1, ours, theirs, ours / theirs,
                            ours <= theirs ? "met" : "not met");
        }
    // Only now, since the registered benchmarks use these handles until the runs have ended.
    for (auto& entry : store())
        proj_destroy(entry.second.proj);
    benchmark::Shutdown();
    return 0;
}
