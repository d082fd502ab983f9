// The driver's per-cycle question to its active line: find the active section
// for the vessel's position, then cross-track, along-track, distance to go,
// KP and bearing, on a route of 1,000 sections with arcs.
#include "bench/route_fixture.h"

#include <benchmark/benchmark.h>

namespace {

// A vessel sailing along the route 12 m to starboard, one fix per cycle.
void BM_SteeringCycle(benchmark::State& state, bool searchAll)
{
    bench_route::SteeringCycles(state, searchAll);
}

} // namespace

BENCHMARK_CAPTURE(BM_SteeringCycle, around_active_section, false);
BENCHMARK_CAPTURE(BM_SteeringCycle, search_all_sections, true);
