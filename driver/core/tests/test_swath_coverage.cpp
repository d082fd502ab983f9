// The coverage state's records: construction, the edge line the settings
// choose, clearing and copying.
#include "driver/core/SwathCoverage.h"

#include "definitions/records/DefRecords.h"
#include "driver/core/tests/swath_samples.h"

#include <gtest/gtest.h>

namespace
{

// Exercises sSwathCoverage without a driver: samples built by hand go in through AddSample, and
// the tests read back the kept list, the statistics and the lines derived from them. Port, centre
// and starboard are indices 0, 1 and 2 in the line arrays and in MakeEdgeTrack. The first tests
// set fields directly to pin defaults, line choice, clearing and copying; the later ones work out
// positions and means from a few samples. FindOuterBeams is checked separately, since it takes
// beams and a node result and needs no coverage state.
CSurveyLine Named(const char* name)
{
    CSurveyLine line;
    line.Initialize("", name, CSurveyLine::eLineSingle, -1, 14);
    // Two points give the line one section, which lets the clearing test tell a filled line
    // (section count 1) from an emptied one (0).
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
    // The sides array has three names, so kLineCount must not grow past 3 without another entry
    // here.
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
    // Offtrack 3 takes the centre line whatever the side flag says; for the other values here
    // MoveToStarboard picks between index 0 and index 2. So {1, 2, true} ends at VariableLines[2],
    // and {1, 3, false} at VariableLines[1].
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
        // The lines are named once before the loop, so each row also relies on CopySettings
        // leaving them in place.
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
    // The statistics are fed directly and not through AddSample, so each count of 1 comes from a
    // single Add and does not depend on the sample pushed above.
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

    // Clearing has two levels. ClearSamples empties the list together with its statistics, which
    // must go at the same time or the means would describe samples that no longer exist; the flags
    // and lines stay.
    live.ClearSamples();
    EXPECT_TRUE(live.Samples.empty());
    EXPECT_EQ(live.WidthStatistics.count, 0);
    EXPECT_EQ(live.HeadingStatistics.count, 0);
    EXPECT_TRUE(live.Collecting); // only the samples go
    EXPECT_EQ(live.StraightLines[1].GetSectionCount(), 1);

    // Clear goes further and also resets Collecting, Paused and the lines.
    live.Clear();
    EXPECT_FALSE(live.Collecting);
    EXPECT_FALSE(live.Paused);
    EXPECT_EQ(live.StraightLines[1].GetSectionCount(), 0);
    EXPECT_TRUE(live.Enabled);                   // not part of clearing
    EXPECT_EQ(live.Settings.SectionReducer, 70); // nor the settings
}

// --- Samples, statistics and edge tracks -------------------------------------------------

using driver_test::NodeAt;
using driver_test::SampleAt;

TEST(SwathCoverage, AddSampleKeepsMovingSamplesApart)
{
    sSwathCoverage c;
    struct row {
        const char* legend;
        sCoverageSample sample;
        // The value AddSample should return, true when the sample is kept.
        bool added;
    };
    // The reference result's speed: below 0.5 the vessel counts as stopped.
    auto moving = [](sCoverageSample s, float speed) {
        // The sample is taken by value, so the speed is changed in a copy that is then returned
        // into the row.
        s.ReferenceResult.SetField<float>(NodeResultField::Speed, speed);
        return s;
    };
    // The rows run in order against one coverage, and the legends count units from the first
    // sample, the only one kept until the row at 3. Both limits are inclusive: 3 units and speed
    // 0.5 are accepted. The two slow samples lie 10 units out, so distance alone would let them in
    // and only the speed keeps them away.
    const row rows[] = {
        {"first", SampleAt(0, 0, 0, 5, 6), true},
        {"2 units on", SampleAt(0, 2, 0, 9, 9), false},
        {"2.99 units on", SampleAt(0, 2.99, 0, 9, 9), false},
        {"stopped vessel", moving(SampleAt(0, 10, 0, 5, 5), 0.4f), false},
        {"speed just below 0.5", moving(SampleAt(0, 10, 0, 5, 5), 0.49f), false},
        {"3 units on", SampleAt(0, 3, 0, 7, 4), true},
        {"far on", SampleAt(0, 50, 0, 6, 8), true},
        {"speed 0.5", moving(SampleAt(0, 60, 0, 6, 6), 0.5f), true},
    };
    for (const row& r : rows)
        EXPECT_EQ(c.AddSample(r.sample, 3.0, 0.5), r.added) << r.legend;
    ASSERT_EQ(c.Samples.size(), 4u);
    // The four kept samples have port 5, 7, 6, 6 and starboard 6, 4, 8, 6. The port mean is 24 / 4
    // = 6 and the widths 11, 11, 14, 12 average 48 / 4 = 12. A refused sample that still reached
    // the statistics would show up as a port maximum of 9.
    EXPECT_DOUBLE_EQ(c.PortStatistics.GetMinimum(), 5.0);
    EXPECT_DOUBLE_EQ(c.PortStatistics.GetMean(), 6.0);
    EXPECT_DOUBLE_EQ(c.PortStatistics.GetMaximum(), 7.0);
    EXPECT_DOUBLE_EQ(c.StarboardStatistics.GetMinimum(), 4.0);
    EXPECT_DOUBLE_EQ(c.StarboardStatistics.GetMaximum(), 8.0);
    EXPECT_DOUBLE_EQ(c.WidthStatistics.GetMean(), 12.0);
    c.ClearSamples();
    EXPECT_TRUE(c.Samples.empty());
    // The mean of no values is 0, not the result of a division by zero.
    EXPECT_EQ(c.PortStatistics.GetMean(), 0.0);
}

TEST(SwathCoverage, HeadingStatisticsAroundNorth)
{
    sSwathCoverage c;
    c.AddSample(SampleAt(0, 0, 359.0f, 5, 5), 3.0, 0.5);
    c.AddSample(SampleAt(0, 10, 1.0f, 5, 5), 3.0, 0.5);
    // The plain mean of 359 and 1 is 180, the opposite of the true course. HeadingStatistics180
    // counts 359 as -1, so its mean is 0; near north the two must not be exchanged.
    EXPECT_DOUBLE_EQ(c.HeadingStatistics.GetMean(), 180.0);
    EXPECT_NEAR(c.HeadingStatistics180.GetMean(), 0.0, 1e-9);
}

TEST(SwathCoverage, EdgeTracks)
{
    sSwathCoverage c;
    // Heading 0 puts port to the west: x is 100 - 10 = 90 for port and 100 + 20 = 120 for
    // starboard.
    c.AddSample(SampleAt(100, 200, 0.0f, 10, 20), 3.0, 0.5);
    // Heading 90 puts port to the north: y is 250 + 30 = 280 for port and 250 - 40 = 210 for
    // starboard, while x stays 100. Each sample is offset by its own heading, so the edge tracks
    // are not parallel to the centre track.
    c.AddSample(SampleAt(100, 250, 90.0f, 30, 40), 3.0, 0.5);
    struct row {
        int side;
        const char* name;
        double x0, y0, x1, y1;
    };
    const row rows[] = {
        {0, "port_track", 90, 200, 100, 280},
        {2, "stbd_track", 120, 200, 100, 210},
        {1, "center_track", 100, 200, 100, 250},
    };
    for (const row& r : rows) {
        CSurveyLine line;
        c.MakeEdgeTrack(line, r.side);
        EXPECT_EQ(line.line_name, r.name);
        EXPECT_EQ(line.record_number, -1);
        EXPECT_EQ(line.colour, 14);
        // Asserted, not just expected, because the reads below need section 0 to exist.
        ASSERT_EQ(line.GetSectionCount(), 1) << r.name;
        EXPECT_NEAR(line.GetSectionStartX(0), r.x0, 1e-9) << r.name;
        EXPECT_NEAR(line.GetSectionStartY(0), r.y0, 1e-9) << r.name;
        EXPECT_NEAR(line.GetSectionEndX(0), r.x1, 1e-9) << r.name;
        EXPECT_NEAR(line.GetSectionEndY(0), r.y1, 1e-9) << r.name;
    }
}

namespace
{

// Quality 0 marks a usable beam, so a row names a quality only where that is what it tests.
sXYZData Beam(double x, double y, DWORD quality = 0)
{
    sXYZData b;
    b.dX = x;
    b.dY = y;
    b.nQuality = quality;
    return b;
}

} // namespace

TEST(SwathCoverage, FindOuterBeams)
{
    // The two systems differ only in nSystemType, which decides whether the outer beams are
    // searched for or a lone beam is required.
    sSysDef multibeam{};
    multibeam.nSystemType = 20;
    sSysDef single{};
    single.nSystemType = 1;
    const sNodeResult north = NodeAt(0, 0, 0.0f); // port is west, starboard east
    struct row {
        const char* legend;
        const sSysDef* system;
        std::vector<sXYZData> beams;
        bool found;
        int port, starboard;
    };
    // Port and starboard are indices into the row's beam list, not positions. With all beams on
    // one side, the other edge falls back to the beam nearest the track: for 10, 30, 20 that gives
    // port 0 and starboard 1. Quality 256 still counts as usable while 1 and 2 do not, so the beam
    // at -10 becomes the port edge and those at -50 and 60 are passed over.
    const row rows[] = {
        {"both sides", &multibeam, {Beam(-30, 0), Beam(-10, 0), Beam(-2, 0), Beam(5, 0), Beam(25, 0)}, true, 0, 4},
        {"starboard only: port edge the innermost", &multibeam, {Beam(10, 0), Beam(30, 0), Beam(20, 0)}, true, 0, 1},
        {"port only: starboard edge the innermost", &multibeam, {Beam(-40, 0), Beam(-8, 0), Beam(-20, 0)}, true, 0, 1},
        {"straight ahead counts as starboard", &multibeam, {Beam(-12, 0), Beam(0, 20)}, true, 0, 1},
        {"unusable quality words", &multibeam, {Beam(-50, 0, 1), Beam(-10, 0, 256), Beam(-3, 0), Beam(12, 0), Beam(60, 0, 2)},
         true, 1, 3},
        {"no usable beam", &multibeam, {Beam(-50, 0, 3), Beam(50, 0, 4)}, false, 0, 0},
        {"single beam", &single, {Beam(3, 4)}, true, 0, 0},
        {"single beam, two beams", &single, {Beam(3, 4), Beam(5, 4)}, false, 0, 0},
        {"single beam, bad quality", &single, {Beam(3, 4, 7)}, false, 0, 0},
        {"no system", nullptr, {Beam(3, 4)}, false, 0, 0},
    };
    for (const row& r : rows) {
        // Starting from -1 shows that both indices are written in every case; a failed search
        // leaves 0 and 0, so a caller must go by the return value and not by the indices.
        int port = -1, starboard = -1;
        EXPECT_EQ(FindOuterBeams(r.system, north, r.beams, port, starboard), r.found) << r.legend;
        EXPECT_EQ(port, r.port) << r.legend;
        EXPECT_EQ(starboard, r.starboard) << r.legend;
    }
    // The heading turns the sides: heading east puts the north beam to port.
    int port = -1, starboard = -1;
    EXPECT_TRUE(FindOuterBeams(&multibeam, NodeAt(0, 0, 90.0f), {Beam(0, -20), Beam(0, 30)}, port, starboard));
    EXPECT_EQ(port, 1);
    EXPECT_EQ(starboard, 0);
}
