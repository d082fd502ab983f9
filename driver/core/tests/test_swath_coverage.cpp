// The coverage state's records: construction, the edge line the settings
// choose, clearing and copying.
#include "driver/core/SwathCoverage.h"

#include <gtest/gtest.h>

namespace
{

CSurveyLine Named(const char* name)
{
    CSurveyLine line;
    line.Initialize("", name, CSurveyLine::eLineSingle, -1, 14);
    line.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
    line.AddPoint(10.0, 0.0, 0.0, 0.0, 0.0);
    return line;
}

} // namespace

TEST(SwathCoverage, ConstructionValues)
{
    const sSwathCoverage coverage;
    EXPECT_FALSE(coverage.Enabled);
    EXPECT_FALSE(coverage.Collecting);
    EXPECT_FALSE(coverage.IsPaused());
    EXPECT_TRUE(coverage.Samples.empty());
    EXPECT_EQ(coverage.Settings.TurnSwathOfftrack, 0);
    EXPECT_TRUE(coverage.Settings.MoveToStarboard);
    EXPECT_EQ(coverage.Settings.SmoothHeadingIterator, 1);
    EXPECT_EQ(coverage.Settings.SectionReducer, 50);
}

TEST(SwathCoverage, CurrentEdgeLine)
{
    sSwathCoverage coverage;
    const char* sides[] = {"port", "centre", "stbd"};
    for (int i = 0; i < sSwathCoverage::kLineCount; ++i) {
        coverage.StraightLines[i] = Named((std::string("straight ") + sides[i]).c_str());
        coverage.VariableLines[i] = Named((std::string("variable ") + sides[i]).c_str());
    }
    struct row {
        LONG lineType;
        LONG offtrack;
        bool starboard;
        const char* expected;
    };
    const row rows[] = {
        {0, 0, false, "straight port"}, {0, 0, true, "straight stbd"}, {0, 3, true, "straight centre"},
        {1, 0, false, "variable port"}, {1, 2, true, "variable stbd"}, {1, 3, false, "variable centre"},
        {2, 0, true, "straight stbd"}, // only type 1 is the variable lines
    };
    for (const row& r : rows) {
        sCoverageSettings settings;
        settings.TurnSwathLineType = r.lineType;
        settings.TurnSwathOfftrack = r.offtrack;
        settings.MoveToStarboard = r.starboard;
        coverage.CopySettings(settings);
        EXPECT_EQ(coverage.GetCurrentEdgeLine().line_name, r.expected) << r.lineType << " " << r.offtrack;
    }
}

TEST(SwathCoverage, ClearAndCopy)
{
    sSwathCoverage live;
    live.Enabled = true;
    live.Collecting = true;
    live.Paused = true;
    EXPECT_TRUE(live.IsPaused());
    sCoverageSample sample;
    sample.SwathWidth = 42.0;
    live.Samples.push_back(sample);
    live.WidthStatistics.Add(42.0);
    live.HeadingStatistics.Add(90.0);
    live.StraightLines[1] = Named("centre");
    live.Settings.SectionReducer = 70;

    const sSwathCoverage applied = live; // the copy taken when collecting stops
    EXPECT_TRUE(applied.Enabled);
    ASSERT_EQ(applied.Samples.size(), 1u);
    EXPECT_EQ(applied.Samples[0].SwathWidth, 42.0);
    EXPECT_EQ(applied.WidthStatistics.count, 1);
    EXPECT_EQ(applied.StraightLines[1].GetSectionCount(), 1);
    EXPECT_EQ(applied.Settings.SectionReducer, 70);

    live.ClearSamples();
    EXPECT_TRUE(live.Samples.empty());
    EXPECT_EQ(live.WidthStatistics.count, 0);
    EXPECT_EQ(live.HeadingStatistics.count, 0);
    EXPECT_TRUE(live.Collecting); // only the samples go
    EXPECT_EQ(live.StraightLines[1].GetSectionCount(), 1);

    live.Clear();
    EXPECT_FALSE(live.Collecting);
    EXPECT_FALSE(live.Paused);
    EXPECT_EQ(live.StraightLines[1].GetSectionCount(), 0);
    EXPECT_TRUE(live.Enabled);                   // not part of clearing
    EXPECT_EQ(live.Settings.SectionReducer, 70); // nor the settings
}
