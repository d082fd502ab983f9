// Resident memory of what the search over all sections adds to a long
// route: the index of the sections' boxes, the length sums a long line
// keeps and the gates the search keeps between positions. Each measurement
// makes a fresh route of 10,000 or 100,000 sections (as the benchmarks'
// route), reads the process's resident memory (VmRSS of /proc/self/status),
// runs the steering query of one cycle at a few fixes along it (the first
// search over all sections builds what it keeps), and reads it again; the
// difference a section is the figure. Each measurement runs in a process of
// its own (this program again, with "--measure"), so that no memory an
// earlier one freed is taken again unseen. The driver's configuration (the
// index) and the plain scan (no index; its gates and sums all the same)
// run alternately in the same minutes, and the route with its sections
// alone is the base of both. The index's own count (GetSectionIndexBytes:
// the index and the sums) is reported beside, so that the gates show as
// what the resident memory adds above it.
#include "bench/route_fixture.h"
#include "bench/run_self.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The process's resident memory in bytes, 0 when it cannot be read.
double ResidentBytes()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0.0;
    char line[256];
    double kib = 0.0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtod(line + 6, nullptr);
            break;
        }
    std::fclose(status);
    return kib * 1024.0;
}

// Fixes 12 m to starboard at eight places along the route, taken from a
// route of their own (so that the measured one has built nothing before),
// which stays while the measurement runs: memory it freed would be taken
// again unseen.
std::vector<std::pair<double, double>> Fixes(CSurveyLine& route, int sections)
{
    std::vector<std::pair<double, double>> fixes;
    for (int i = 0; i < 8; ++i) {
        double x = 0.0, y = 0.0;
        route.GetPositionAtKp((i + 0.5) * sections * 50.0 / 8.0, 12.0, &x, &y, nullptr);
        fixes.emplace_back(x, y);
    }
    return fixes;
}

struct Added {
    double resident = 0.0; // bytes a section
    double counted = 0.0;  // the index's own count, bytes a section
};

// One measurement on a fresh route, in this process.
Added Measure(int sections, bench_route::Search search)
{
    CSurveyLine guide = bench_route::MakeRoute(sections);
    const std::vector<std::pair<double, double>> fixes = Fixes(guide, sections);
    CSurveyLine route = bench_route::MakeRoute(sections);
    bench_route::SetSearch(route, search);
    route.SetActiveSection(0);
    const double before = ResidentBytes();
    for (const auto& [x, y] : fixes)
        bench_route::SteeringQuery(route, x, y);
    const double after = ResidentBytes();
    Added added;
    added.resident = (after - before) / sections;
    added.counted = static_cast<double>(route.GetSectionIndexBytes()) / sections;
    return added;
}

// One measurement in a process of its own; zeros when it fails.
Added MeasureApart(int sections, bench_route::Search search)
{
    Added added;
    std::string count = std::to_string(sections);
    std::string mode = search == bench_route::Search::Driver ? "driver" : "plain";
    std::string text;
    if (!RunSelf({"--measure", count, mode}, text))
        return added;
    std::sscanf(text.c_str(), "%lf %lf", &added.resident, &added.counted);
    return added;
}

// Each iteration measures the driver's configuration and the plain scan,
// in turn; the counters are the means over the iterations.
void BM_RouteSearchMemory(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    Added driver, plain;
    int runs = 0;
    for (auto _ : state) {
        const Added d = MeasureApart(sections, bench_route::Search::Driver);
        const Added p = MeasureApart(sections, bench_route::Search::PlainScan);
        driver.resident += d.resident;
        driver.counted += d.counted;
        plain.resident += p.resident;
        ++runs;
    }
    state.counters["sections"] = sections;
    state.counters["search_resident_bytes_per_section"] = driver.resident / runs;
    state.counters["index_count_bytes_per_section"] = driver.counted / runs;
    state.counters["plain_scan_resident_bytes_per_section"] = plain.resident / runs;
    state.SetLabel("resident memory the search adds (index, length sums, gates)");
}

BENCHMARK(BM_RouteSearchMemory)->Arg(10000)->Arg(100000)->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // One measurement: "--measure <sections> driver|plain" prints the bytes
    // a section the search added and the index's own count.
    if (argc == 4 && std::strcmp(argv[1], "--measure") == 0) {
        const Added added = Measure(std::atoi(argv[2]), std::strcmp(argv[3], "driver") == 0
                                                            ? bench_route::Search::Driver
                                                            : bench_route::Search::PlainScan);
        std::printf("%.3f %.3f\n", added.resident, added.counted);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
