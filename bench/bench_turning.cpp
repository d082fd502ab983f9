// The turning track the driver builds at the end of a line: the reference track
// of the line just surveyed smoothed, the Dubins track onto the next line
// sampled, made a survey line with the new line appended, and its sections
// thinned by Douglas-Peucker, the tolerance raised by 0.1 m until few remain.
// The two survey lines are 1 km long and 100 m apart.
#include "geometry/DubinsPathTrack.h"
#include "geometry/FilterButterworth.h"
#include "geometry/RealPolyDPReducer.h"
#include "geometry/RealPolygon.h"
#include "geometry/SurveyLine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kX0 = 500000.0, kY0 = 6500000.0; // projected coordinates
constexpr double kLineLength = 1000.0;
constexpr double kLineSpacing = 100.0;
constexpr int32_t kSectionLimit = 10; // sections the driver wants at most

CDubinsPathTrack MakeTurn()
{
    // From the end of the northbound line onto the southbound line beside it.
    CDubinsPathTrack track;
    track.m_startX = kX0;
    track.m_startY = kY0 + kLineLength;
    track.m_startBearing = 0.0;
    track.m_endX = kX0 + kLineSpacing;
    track.m_endY = kY0 + kLineLength;
    track.m_endBearing = 180.0;
    track.m_radius = 40.0;
    track.m_runOut = 20.0;
    track.m_runIn = 30.0;
    track.m_arcStep = 5;
    return track;
}

// The vessel's track along the first line, one fix every 2 m, weaving 1.5 m.
std::vector<CDubinsPathTrack::sPoint> MakeReferenceTrack()
{
    std::vector<CDubinsPathTrack::sPoint> fixes;
    for (int i = 0; i <= 500; ++i) {
        const double along = 2.0 * i;
        fixes.push_back({kX0 + 1.5 * std::sin(along / 37.0) + 0.3 * std::sin(along * 1.7), kY0 + along});
    }
    return fixes;
}

void SmoothReferenceTrack(std::vector<CDubinsPathTrack::sPoint>& fixes, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        CFilterButterworth filter; // plane coordinates
        filter.SetSmoothing(3);
        filter.m_aData.SetSize(static_cast<INT_PTR>(fixes.size()));
        for (size_t i = 0; i < fixes.size(); ++i)
            filter.SetDataAt(static_cast<INT_PTR>(i), 1, fixes[i].x, fixes[i].y, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        filter.Run();
        for (size_t i = 0; i < fixes.size(); ++i) {
            CFilterBase::sData d;
            filter.GetDataAt(d, static_cast<INT_PTR>(i));
            fixes[i] = {d.dX, d.dY};
        }
    }
}

int32_t ReduceLineSections(CSurveyLine& line, double limit)
{
    CRealPolygon vertices, reduced;
    line.GetPolygon(vertices, false);
    CRealPolyDPReducer(limit).Reduce(vertices, reduced);
    line.SetFromPolygon(reduced, false);
    return line.GetSectionCount();
}

void BM_TurningTrackPoints(benchmark::State& state)
{
    const CDubinsPathTrack track = MakeTurn();
    std::vector<CDubinsPathTrack::sPoint> points;
    for (auto _ : state)
        benchmark::DoNotOptimize(track.BuildTurningTrackPoints(&points));
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_TurningTrackPoints);

void BM_CompleteTurningTrack(benchmark::State& state)
{
    const CDubinsPathTrack track = MakeTurn();
    const std::vector<CDubinsPathTrack::sPoint> fixes = MakeReferenceTrack();
    int32_t sections = 0, points = 0;
    for (auto _ : state) {
        std::vector<CDubinsPathTrack::sPoint> smoothed = fixes;
        SmoothReferenceTrack(smoothed, 2);
        benchmark::DoNotOptimize(smoothed.data());

        std::vector<CDubinsPathTrack::sPoint> turn;
        points = track.BuildTurningTrackPoints(&turn);
        CSurveyLine line;
        line.Initialize("", "Turning Track to Line 2", 2, 0, 0);
        for (const auto& p : turn)
            line.AddPoint(p.x, p.y, 0.0, 0.0, 0.0, 0.0);
        line.AddPoint(kX0 + kLineSpacing, kY0, 0.0, 0.0, 0.0, 0.0); // the new line's end
        const int32_t n = line.GetSectionCount();
        sections = n;
        for (int i = 0; n > kSectionLimit && i <= 201; ++i) {
            sections = ReduceLineSections(line, 0.1 * i + 0.1);
            if (sections <= kSectionLimit)
                break;
        }
        benchmark::DoNotOptimize(sections);
    }
    state.counters["points"] = points;
    state.counters["sections"] = sections;
}
BENCHMARK(BM_CompleteTurningTrack);

} // namespace

BENCHMARK_MAIN();
