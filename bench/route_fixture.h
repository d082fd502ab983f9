// The benchmarks' route: sections of 50 m winding from (500000, 6500000),
// every fifth one an arc, 1,000 of them unless asked otherwise, and a vessel
// track along it. The route searches all its sections for a position (flag
// 8, as the session's lines and so the driver's main line have it); steady
// tracking, the search around the last active section, is the cheaper
// figure beside it.
#pragma once

#include "geometry/SurveyLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

namespace bench_route {

// How a benchmark searches the route for a fix.
enum class Search {
    Driver,        // all sections, through the index of their boxes (the driver's)
    PlainScan,     // all sections, every one examined (the search before the index)
    SteadyTracking // the sections around the last active one first (flag 8 clear), else all through the index
};

inline const char* SearchName(Search search)
{
    switch (search) {
    case Search::Driver: return "driver's search over all sections";
    case Search::PlainScan: return "plain scan over all sections";
    default: return "steady tracking";
    }
}

// A winding route of 50 m sections, every fifth one an arc.
inline CSurveyLine MakeRoute(int sections = 1000)
{
    std::vector<sSectionRecord> records;
    double x = 500000.0, y = 6500000.0, b = 0.3, kp = 0.0;
    for (int i = 0; i < sections; ++i) {
        const double turn = 0.2 * std::sin(i * 0.05);
        const double nb = b + (i % 5 == 0 ? turn : 0.0);
        const double cb = (b + nb) / 2.0;
        const double ex = x + 50.0 * std::sin(cb), ey = y + 50.0 * std::cos(cb);
        const double r = (i % 5 == 0 && std::fabs(turn) > 1e-3) ? 50.0 / (2.0 * std::sin(turn / 2.0)) : 0.0;
        records.push_back({x, y, 0, ex, ey, 0, r, kp, kp + 50.0, 0, 0});
        x = ex;
        y = ey;
        b = nb;
        kp += 50.0;
    }
    CSurveyLine line;
    line.SetSections(&records);
    return line;
}

inline void SetSearch(CSurveyLine& line, Search search)
{
    line.SetLineFlags(CSurveyLine::eFlagSearchAll, search != Search::SteadyTracking);
    line.SetIndexedSearch(search != Search::PlainScan);
}

// A vessel sailing along the route 12 m to starboard: 4,000 fixes 12.5 m apart.
inline std::vector<std::pair<double, double>> MakeTrack(CSurveyLine& line)
{
    std::vector<std::pair<double, double>> track;
    for (int i = 0; i < 4000; ++i) {
        double px, py;
        line.GetPositionAtKp(i * 12.5 + 3.0, 12.0, &px, &py, nullptr);
        track.emplace_back(px, py);
    }
    return track;
}

// The steering query of one cycle: the active section found for the fix,
// then cross-track, along-track, distance to go, KP and bearing.
inline void SteeringQuery(CSurveyLine& line, double x, double y)
{
    line.FindSection(x, y);
    benchmark::DoNotOptimize(line.GetCrossTrackAt(x, y, 0.0));
    benchmark::DoNotOptimize(line.GetDistanceAlongAt(x, y, 0.0));
    benchmark::DoNotOptimize(line.GetDistanceToGoAt(x, y, 0.0));
    benchmark::DoNotOptimize(line.GetKpAt(x, y));
    benchmark::DoNotOptimize(line.GetBearingAt(x, y));
}

// One fix per iteration along the track, from the route's first section; the
// route's size is the benchmark's first argument. The index (built before
// the timing) is counted in bytes a section.
inline void SteeringCycles(benchmark::State& state, Search search)
{
    const int sections = static_cast<int>(state.range(0));
    CSurveyLine line = MakeRoute(sections);
    const std::vector<std::pair<double, double>> track = MakeTrack(line);
    SetSearch(line, search);
    const size_t indexBytes = line.GetSectionIndexBytes();
    line.SetActiveSection(0);
    size_t k = 0;
    for (auto _ : state) {
        const auto [x, y] = track[k];
        k = (k + 1) % track.size();
        SteeringQuery(line, x, y);
    }
    state.counters["sections"] = sections;
    state.counters["index_bytes_per_section"] = static_cast<double>(indexBytes) / sections;
    state.SetLabel(SearchName(search));
}

} // namespace bench_route
