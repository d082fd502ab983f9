// The swath lines beside the collected strip: the side decision, the
// straight lines' offsets, the variable line's smoothing, and the moving
// windows against scipy's filters.
#include "driver/core/SwathCoverage.h"
#include "driver/core/tests/swath_samples.h"
#include "geometry/FilterButterworth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <tuple>
#include <map>
#include <sstream>

using driver_test::Point2;
using driver_test::SampleAt;
using driver_test::Vertices;
using driver_test::StripAlong;

namespace
{

// Three samples north from (1000, 2000) to (1000, 2040) with port
// half-widths 10, 20, 30 (and one more sample at 30) and starboard 5, 15, 40.
sSwathCoverage NorthStrip()
{
    sSwathCoverage c;
    c.Enabled = true;
    const double port[] = {10, 20, 30, 20};
    const double starboard[] = {5, 15, 40, 15};
    for (int k = 0; k < 4; ++k)
        c.AddSample(SampleAt(1000, 2000 + k * 40.0 / 3.0, 0.0f, port[k], starboard[k]), 3.0, 0.5);
    return c;
}

} // namespace

TEST(SwathLines, StraightLineOffsets)
{
    struct row {
        LONG offtrack;
        double port, starboard; // the half-width each line uses
    };
    const row rows[] = {{0, 10, 5}, {1, 20, 18.75}, {2, 30, 40}, {3, 0, 0}};
    for (const row& r : rows) {
        for (LONG overlap : {0, 50, 100}) {
            sSwathCoverage c = NorthStrip();
            c.Settings.TurnSwathOfftrack = r.offtrack;
            c.Settings.TurnOverlapPercentage = overlap;
            c.Settings.TurnExtraOfftrack = 2.5;
            c.Settings.TurnMoveDirection = 0; // starboard: the centre line lies to starboard
            c.BuildSwathLines();
            const auto offset = [&](double d) { return d + d * (100 - overlap) / 100.0 + 2.5; };
            const double expectedX[] = {1000 - offset(r.port), 1000 + offset(0), 1000 + offset(r.starboard)};
            for (int i = 0; i < sSwathCoverage::kLineCount; ++i) {
                const CSurveyLine& line = c.StraightLines[i];
                const std::string legend = "offtrack " + std::to_string(r.offtrack) + " overlap " +
                                           std::to_string(overlap) + " line " + std::to_string(i);
                EXPECT_EQ(line.line_name, r.offtrack == 3 ? "autopilot_ref_position_line" : "autopilot_swath_line");
                EXPECT_EQ(line.line_type, CSurveyLine::eLineSingle);
                ASSERT_EQ(line.GetSectionCount(), 1) << legend;
                // Reversed: from the strip's end back to its start.
                EXPECT_NEAR(line.GetSectionStartX(0), expectedX[i], 1e-9) << legend;
                EXPECT_NEAR(line.GetSectionStartY(0), 2040, 1e-9) << legend;
                EXPECT_NEAR(line.GetSectionEndX(0), expectedX[i], 1e-9) << legend;
                EXPECT_NEAR(line.GetSectionEndY(0), 2000, 1e-9) << legend;
            }
        }
    }
}

TEST(SwathLines, SideDecisionAndChosenLine)
{
    // Expected MoveToStarboard for "Turn Always to:" 0..9 for a strip run
    // north and one run east; equal distances go to port.
    const bool north[] = {true, false, false, true, true, true, false, false, false, false};
    const bool east[] = {true, false, false, false, false, true, true, true, false, false};
    for (LONG direction = 0; direction <= 9; ++direction) {
        for (int strip = 0; strip < 2; ++strip) {
            sSwathCoverage c = StripAlong(4, strip == 0 ? 0.0 : 90.0, 10, 20);
            c.Settings.MoveToStarboard = !(strip == 0 ? north : east)[direction];
            c.Settings.TurnMoveDirection = direction;
            c.BuildSwathLines();
            const bool starboard = (strip == 0 ? north : east)[direction];
            EXPECT_EQ(c.Settings.MoveToStarboard, starboard) << "direction " << direction << " strip " << strip;
            // The chosen line lies on that side: 2 half-widths out at 0 % overlap.
            const CSurveyLine& chosen = c.GetCurrentEdgeLine();
            ASSERT_EQ(chosen.GetSectionCount(), 1);
            const double across = strip == 0 ? chosen.GetSectionStartX(0) - 1000 : 2000 - chosen.GetSectionStartY(0);
            EXPECT_NEAR(across, starboard ? 40.0 : -20.0, 1e-9) << "direction " << direction << " strip " << strip;
        }
    }
}

TEST(SwathLines, NothingWithoutCoverage)
{
    sSwathCoverage c = StripAlong(1, 0.0, 10, 10);
    c.BuildSwathLines();
    EXPECT_EQ(c.StraightLines[0].GetSectionCount(), 0);
    double x0, y0, x1, y1, b;
    EXPECT_FALSE(c.GetTrackChord(x0, y0, x1, y1, b));
    sSwathCoverage disabled = StripAlong(5, 0.0, 10, 10);
    disabled.Enabled = false;
    disabled.BuildSwathLines();
    EXPECT_EQ(disabled.StraightLines[2].GetSectionCount(), 0);
}

TEST(SwathLines, TwoSamplesKeepTheVariableLines)
{
    sSwathCoverage c = StripAlong(2, 0.0, 10, 10);
    c.VariableLines[0].Initialize("", "earlier", CSurveyLine::eLineRoute, -1, 14);
    c.VariableLines[0].AddPoint(1, 1, 0, 0, 0);
    c.VariableLines[0].AddPoint(5, 1, 0, 0, 0);
    c.BuildSwathLines();
    EXPECT_EQ(c.VariableLines[0].line_name, "earlier");
    EXPECT_EQ(c.StraightLines[0].GetSectionCount(), 1);
}

namespace
{

std::map<std::string, std::vector<double>> ReadWindowReference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/moving_window_reference.txt");
    EXPECT_TRUE(in) << "moving_window_reference.txt";
    std::map<std::string, std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string key, window;
        fields >> key;
        if (key != "values") {
            fields >> window;
            key += " " + window;
        }
        double v;
        while (fields >> v)
            rows[key].push_back(v);
    }
    return rows;
}

} // namespace

TEST(SwathLines, MovingWindowsAgainstScipy)
{
    const auto reference = ReadWindowReference();
    const std::vector<double>& values = reference.at("values");
    for (int w : {3, 5, 7, 11}) {
        for (const char* kind : {"average", "median"}) {
            std::vector<double> v = values;
            if (std::string(kind) == "average")
                MovingAverage(v, w);
            else
                MovingMedian(v, w);
            const std::vector<double>& expected = reference.at(std::string(kind) + " " + std::to_string(w));
            ASSERT_EQ(v.size(), expected.size());
            for (size_t k = 0; k < v.size(); ++k) {
                // A window of 3 leaves the first value as it was.
                const double want = w == 3 && k == 0 ? values[0] : expected[k];
                EXPECT_NEAR(v[k], want, 1e-12) << kind << " " << w << " at " << k;
            }
        }
    }
    // An even window counts one more; a window below 3 and an empty list
    // are left alone.
    std::vector<double> even = values, odd = values;
    MovingAverage(even, 6);
    MovingAverage(odd, 7);
    EXPECT_EQ(even, odd);
    std::vector<double> two = values, three = values;
    MovingMedian(two, 2);
    MovingMedian(three, 3);
    EXPECT_EQ(two, three);
    for (int w : {-1, 0, 1}) {
        std::vector<double> small = values;
        MovingMedian(small, w);
        MovingAverage(small, w);
        EXPECT_EQ(small, values) << w;
    }
    std::vector<double> empty;
    MovingAverage(empty, 5);
    EXPECT_TRUE(empty.empty());
}

namespace
{

// Samples north with port half-widths that jump about, the heading north;
// enough of them for the Butterworth filter's end padding.
constexpr size_t kJagged = 16;

sSwathCoverage JaggedStrip(LONG damping, LONG trackIterator, LONG headingIterator)
{
    sSwathCoverage c;
    c.Enabled = true;
    const double port[] = {10, 30, 12, 28, 9, 35, 11, 25};
    for (size_t k = 0; k < kJagged; ++k)
        c.AddSample(SampleAt(1000, 2000 + 10.0 * k, 0.0f, port[k % 8] + k % 3, 10), 3.0, 0.5);
    c.Settings.TurnDampingFactor = damping;
    c.Settings.SmoothTrackIterator = trackIterator;
    c.Settings.SmoothHeadingIterator = headingIterator;
    c.Settings.TurnOverlapPercentage = 100; // the line one half-width out
    c.Settings.MoveToStarboard = false;
    c.Settings.TurnMoveDirection = 1;
    c.Settings.TurnSwathLineType = 1;
    return c;
}

} // namespace

TEST(SwathLines, VariableLineWindowsByDamping)
{
    const int average[] = {0, 3, 3, 7, 11};
    const int median[] = {0, 3, 5, 5, 5};
    for (LONG damping = 0; damping <= 5; ++damping) {
        sSwathCoverage c = JaggedStrip(damping, 0, 0);
        c.BuildSwathLines();
        std::vector<double> offsets;
        for (const sCoverageSample& s : c.Samples)
            offsets.push_back(s.PortHalfWidth);
        MovingMedian(offsets, damping <= 4 ? median[damping] : 0);
        MovingAverage(offsets, damping <= 4 ? average[damping] : 0);
        const std::vector<Point2> points = Vertices(c.GetCurrentEdgeLine());
        EXPECT_EQ(c.GetCurrentEdgeLine().line_name, "autopilot_swath_track");
        ASSERT_EQ(points.size(), kJagged) << damping;
        for (size_t k = 0; k < kJagged; ++k) {
            // Reversed: the last sample first.
            const Point2& p = points[kJagged - 1 - k];
            EXPECT_NEAR(p.x, 1000 - offsets[k], 1e-9) << "damping " << damping << " sample " << k;
            EXPECT_NEAR(p.y, 2000 + 10.0 * k, 1e-9) << "damping " << damping << " sample " << k;
        }
    }
}

TEST(SwathLines, ButterworthLevelByDamping)
{
    const int levels[] = {1, 2, 4, 5, 6};
    for (LONG damping = 0; damping <= 4; ++damping) {
        sSwathCoverage raw = JaggedStrip(damping, 0, 0);
        raw.BuildSwathLines();
        std::vector<Point2> expected = Vertices(raw.VariableLines[0]);
        // Two passes of the level on the unfiltered points, in sample order.
        std::reverse(expected.begin(), expected.end());
        for (int pass = 0; pass < 2; ++pass) {
            CFilterButterworth filter(1);
            ASSERT_TRUE(filter.SetSmoothing(levels[damping]));
            filter.m_aData.SetSize(static_cast<INT_PTR>(expected.size()));
            for (size_t k = 0; k < expected.size(); ++k)
                filter.SetDataAt(static_cast<INT_PTR>(k), 1, expected[k].x, expected[k].y, 0, 0, 0, 0, 0, 0, 0, 0, 0);
            filter.Run();
            for (size_t k = 0; k < expected.size(); ++k) {
                CFilterBase::sData e;
                filter.GetDataAt(e, static_cast<INT_PTR>(k));
                expected[k] = {e.dX, e.dY};
            }
        }
        sSwathCoverage smoothed = JaggedStrip(damping, 2, 0);
        smoothed.BuildSwathLines();
        std::vector<Point2> points = Vertices(smoothed.VariableLines[0]);
        std::reverse(points.begin(), points.end());
        ASSERT_EQ(points.size(), expected.size());
        double moved = 0.0;
        for (size_t k = 0; k < points.size(); ++k) {
            EXPECT_NEAR(points[k].x, expected[k].x, 1e-9) << "damping " << damping << " at " << k;
            EXPECT_NEAR(points[k].y, expected[k].y, 1e-9) << "damping " << damping << " at " << k;
            moved += std::fabs(points[k].x - Vertices(raw.VariableLines[0])[kJagged - 1 - k].x);
        }
        EXPECT_GT(moved, 0.1) << "the filter smoothed nothing at damping " << damping;
    }
}

TEST(SwathLines, HeadingIteratorFiveTakesTheChordBearing)
{
    sSwathCoverage c = JaggedStrip(0, 0, 5);
    // Headings that swing 20 degrees either way of the strip.
    for (size_t k = 0; k < c.Samples.size(); ++k)
        c.Samples[k].SwathNodeResult.SetField<float>(NodeResultField::Heading, k % 2 ? 20.0f : 340.0f);
    c.BuildSwathLines();
    const std::vector<Point2> points = Vertices(c.VariableLines[0]);
    ASSERT_EQ(points.size(), kJagged);
    for (size_t k = 0; k < kJagged; ++k) {
        EXPECT_NEAR(points[kJagged - 1 - k].x, 1000 - c.Samples[k].PortHalfWidth, 1e-9) << k;
        EXPECT_NEAR(points[kJagged - 1 - k].y, 2000 + 10.0 * k, 1e-9) << k;
    }
}

TEST(SwathLines, HeadingsAcrossNorthAreUnwrapped)
{
    // Headings 359 and 1 smoothed as -1 and 1: the line stays west of the
    // strip instead of swinging to a mean of 180.
    sSwathCoverage c;
    c.Enabled = true;
    for (int k = 0; k < 9; ++k)
        c.AddSample(SampleAt(1000, 2000 + 10.0 * k, k % 2 ? 1.0f : 359.0f, 20, 20), 3.0, 0.5);
    c.Settings.TurnDampingFactor = 1;
    c.Settings.SmoothTrackIterator = 0;
    c.Settings.SmoothHeadingIterator = 1;
    c.Settings.TurnOverlapPercentage = 100;
    c.Settings.TurnMoveDirection = 1;
    c.BuildSwathLines();
    const std::vector<Point2> points = Vertices(c.VariableLines[0]);
    ASSERT_EQ(points.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_NEAR(points[k].x, 980.0, 0.01) << k;
        EXPECT_NEAR(points[k].y, 2000 + 10.0 * (8 - k), 0.4) << k;
    }
}

TEST(SwathLines, ThreeSamplesKeepTheirOrder)
{
    // The KP line through the second sample has no section: every KP is 0,
    // and the line follows the samples.
    sSwathCoverage c;
    c.Enabled = true;
    c.AddSample(SampleAt(1000, 2000, 0.0f, 10, 10), 3.0, 0.5);
    c.AddSample(SampleAt(1000, 2010, 0.0f, 10, 10), 3.0, 0.5);
    c.AddSample(SampleAt(1000, 2020, 0.0f, 10, 10), 3.0, 0.5);
    c.Settings.TurnDampingFactor = 0;
    c.Settings.SmoothTrackIterator = 0;
    c.Settings.TurnMoveDirection = 1;
    c.Settings.TurnOverlapPercentage = 100;
    c.BuildSwathLines();
    const std::vector<Point2> points = Vertices(c.VariableLines[0]);
    ASSERT_EQ(points.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(points[k].x, 990.0, 1e-9);
        EXPECT_NEAR(points[k].y, 2020.0 - 10.0 * k, 1e-9) << k;
    }
}

// The KP reference line is searched over all its sections for every point.
// On a strip that runs north, turns and comes back south 20 units east, the
// starboard line of each leg (20 units out) lies on the other leg: a search
// around the previous point's section would give the return leg's points
// the return leg's KPs instead of the outbound leg's, where they lie.
TEST(SwathLines, KpReferenceLineIsSearchedOverAllSections)
{
    std::vector<sCoverageSample> samples;
    for (int k = 0; k <= 10; ++k)
        samples.push_back(SampleAt(0, 10.0 * k, 0.0f, 10, 10));
    samples.push_back(SampleAt(3, 107, 45.0f, 10, 10));
    samples.push_back(SampleAt(10, 110, 90.0f, 10, 10));
    samples.push_back(SampleAt(17, 107, 135.0f, 10, 10));
    for (int k = 10; k >= 0; --k)
        samples.push_back(SampleAt(20, 10.0 * k, 180.0f, 10, 10));
    sSwathCoverage c;
    c.Enabled = true;
    for (const sCoverageSample& s : samples)
        ASSERT_TRUE(c.AddSample(s, 3.0, 0.5));
    c.Settings.TurnDampingFactor = 0;
    c.Settings.SmoothTrackIterator = 0;
    c.Settings.SmoothHeadingIterator = 0;
    c.Settings.TurnOverlapPercentage = 0; // 2 half-widths: 20 units out
    c.BuildSwathLines();

    // By hand: each point 20 units to starboard, its KP on a line through
    // the samples 1, 3, 5 ... found afresh (no earlier search behind it),
    // sorted by KP and reversed.
    auto expected = [&](bool searchAll) {
        CSurveyLine kpLine;
        kpLine.Initialize("", "helper", CSurveyLine::eLineRoute, -1, 14);
        for (size_t k = 1; k < samples.size(); k += 2)
            kpLine.AddPoint(samples[k].ReferenceResult.GetField<double>(NodeResultField::Easting),
                            samples[k].ReferenceResult.GetField<double>(NodeResultField::Northing), 0, 0, 0);
        kpLine.SetLineFlags(CSurveyLine::eFlagSearchAll, searchAll);
        std::vector<std::tuple<double, double, double>> points;
        for (const sCoverageSample& s : samples) {
            const double a = (s.SwathNodeResult.GetField<float>(NodeResultField::Heading) + 90.0) * M_PI / 180.0;
            const double x = s.SwathNodeResult.GetField<double>(NodeResultField::Easting) + 20.0 * std::sin(a);
            const double y = s.SwathNodeResult.GetField<double>(NodeResultField::Northing) + 20.0 * std::cos(a);
            CSurveyLine fresh = kpLine;
            points.emplace_back(searchAll ? fresh.GetKpAt(x, y) : kpLine.GetKpAt(x, y), x, y);
        }
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& l, const auto& r) { return std::get<0>(l) < std::get<0>(r); });
        std::vector<Point2> line;
        for (auto it = points.rbegin(); it != points.rend(); ++it)
            line.push_back({std::get<1>(*it), std::get<2>(*it)});
        return line;
    };
    const std::vector<Point2> all = expected(true), around = expected(false);
    const std::vector<Point2> points = Vertices(c.VariableLines[2]);
    ASSERT_EQ(points.size(), all.size());
    bool differs = false;
    for (size_t k = 0; k < all.size(); ++k) {
        EXPECT_NEAR(points[k].x, all[k].x, 1e-9) << k;
        EXPECT_NEAR(points[k].y, all[k].y, 1e-9) << k;
        differs = differs || std::fabs(all[k].x - around[k].x) > 1e-6 || std::fabs(all[k].y - around[k].y) > 1e-6;
    }
    EXPECT_TRUE(differs) << "the strip does not tell the two searches apart";
}
