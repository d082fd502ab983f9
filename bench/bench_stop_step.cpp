// The driver's step when swath collecting stops: the live coverage of 2,000
// samples handed over to the applied one, the swath lines built (damping
// "Heavy", the track smoothed 10 times, the heading iterator at 4), the
// turning track onto the chosen line thinned to at most 50 sections, and the
// track file and the line file written. It runs on the worker between two
// output cycles. Goal: under 100 ms. The line file keeps no history here, so
// that each pass writes the same file.
#include "driver/core/tests/track_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace driver_test;

namespace {

class StopStep : public TrackTest
{
  public:
    void TestBody() override {}

    bool Begin()
    {
        SetUp();
        Start();
        if (!driver)
            return false;
        view.shared.TurnStart = 2;
        // No history: every pass writes the same line file, not one that
        // grows by a line each pass.
        view.shared.Advanced.KeepHistory = 0;
        view.shared.TurnMinRadius = 40.0;
        view.shared.TurnMaxTurnAngle = 5;
        sNodeResult& vessel = driver->CurrentResult();
        // A slightly winding run north, 2,000 samples 4 m apart, then the
        // vessel 30 m past its end.
        sSwathCoverage& live = driver->LiveCoverage();
        live.Enabled = true;
        for (int k = 0; k < 2000; ++k) {
            const double y = 4.0 * k;
            const double x = 15.0 * std::sin(y / 900.0);
            const double slope = 15.0 / 900.0 * std::cos(y / 900.0); // dx / dy
            const float heading = static_cast<float>(std::fmod(360.0 + std::atan(slope) * 57.29577951308232, 360.0));
            live.AddSample(SampleAt(500000 + x, 5700000 + y, heading, 40 + 5 * std::sin(k * 0.37),
                                    45 + 4 * std::cos(k * 0.21)),
                           3.0, 0.5);
        }
        sCoverageSettings& s = live.Settings;
        s.TurnDampingFactor = 4;
        s.SmoothTrackIterator = 10;
        s.SmoothHeadingIterator = 4;
        s.TurnSwathLineType = 1;
        s.TurnMoveDirection = 0;
        s.SectionReducer = 50;
        vessel = NodeAt(500000, 5700000 + 4.0 * 2000 + 30, -1.0f);
        vessel.SetField<float>(NodeResultField::Course, 0.0f);
        return live.Samples.size() == 2000;
    }

    // What the update step does once the stop rule holds.
    void Stop()
    {
        driver->AppliedCoverage() = driver->LiveCoverage();
        driver->BuildTurningTrack(0);
        driver->SaveTrackFile(0);
    }
    void Lines()
    {
        driver->AppliedCoverage() = driver->LiveCoverage();
        driver->AppliedCoverage().BuildSwathLines();
    }
    void Track() { driver->BuildTurningTrack(0); }
    void Files() { driver->SaveTrackFile(0); }
    int Sections() const { return driver->TurningTrack().GetSectionCount(); }
    void End() { TearDown(); }
};

void BM_StopStep(benchmark::State& state)
{
    StopStep step;
    if (!step.Begin()) {
        state.SkipWithError("the stop step's fixture did not start");
        return;
    }
    for (auto _ : state)
        step.Stop();
    if (step.Sections() == 0 || step.Sections() > 50)
        state.SkipWithError("no turning track of at most 50 sections");
    state.counters["sections"] = step.Sections();
    step.End();
}
BENCHMARK(BM_StopStep)->Unit(benchmark::kMillisecond);

// Its parts: the hand-over with the swath lines, the turning track (which
// builds the lines again), the two files.
void BM_StopStepParts(benchmark::State& state)
{
    StopStep step;
    if (!step.Begin()) {
        state.SkipWithError("the stop step's fixture did not start");
        return;
    }
    step.Stop();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            step.Lines();
            break;
        case 1:
            step.Track();
            break;
        default:
            step.Files();
            break;
        }
    }
    step.End();
}
BENCHMARK(BM_StopStepParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
