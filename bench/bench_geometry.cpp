// The driver's per-cycle question to its active line: find the active section
// for the vessel's position, then cross-track, along-track, distance to go,
// KP and bearing, on routes of 1,000, 10,000 and 100,000 sections with arcs,
// searching all sections: through the index of the sections' boxes (what the
// driver runs) beside the plain scan that examines every section (the
// reference the index's results equal bit for bit).
#include "bench/route_fixture.h"

#include <benchmark/benchmark.h>

namespace {

// A vessel sailing along the route 12 m to starboard, one fix per cycle.
void BM_SteeringCycle(benchmark::State& state, bench_route::Search search)
{
    bench_route::SteeringCycles(state, search);
}

} // namespace

BENCHMARK_CAPTURE(BM_SteeringCycle, indexed_search_all_sections, bench_route::Search::Driver)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SteeringCycle, plain_scan_all_sections, bench_route::Search::PlainScan)
    ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
