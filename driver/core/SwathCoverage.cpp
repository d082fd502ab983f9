#include "driver/core/SwathCoverage.h"

sSwathCoverage::sSwathCoverage()
{
    Clear();
}

void sSwathCoverage::CopySettings(const sCoverageSettings& settings)
{
    if (&settings == &Settings)
        return;
    Settings = settings;
}

CSurveyLine& sSwathCoverage::GetCurrentEdgeLine()
{
    CSurveyLine* lines = Settings.TurnSwathLineType == 1 ? VariableLines : StraightLines;
    if (Settings.TurnSwathOfftrack == 3)
        return lines[kCentre];
    return lines[Settings.MoveToStarboard ? kStarboard : kPort];
}

const CSurveyLine& sSwathCoverage::GetCurrentEdgeLine() const
{
    return const_cast<sSwathCoverage*>(this)->GetCurrentEdgeLine();
}

void sSwathCoverage::ClearSamples()
{
    Samples.clear();
    WidthStatistics.Reset(0.0);
    PortStatistics.Reset(0.0);
    StarboardStatistics.Reset(0.0);
    HeadingStatistics.Reset(0.0);
    HeadingStatistics180.Reset(0.0);
}

void sSwathCoverage::Clear()
{
    Collecting = false;
    Paused = false;
    ClearSamples();
    for (int i = 0; i < kLineCount; ++i) {
        StraightLines[i].Clear();
        VariableLines[i].Clear();
    }
}

bool sSwathCoverage::AddSample(const sCoverageSample& sample, double minDistance, double minSpeed)
{
    (void)sample;
    (void)minDistance;
    (void)minSpeed;
    return false;
}
