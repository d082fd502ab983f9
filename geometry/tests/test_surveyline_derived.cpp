// Lines made from lines: polygons, barge tracks, densified arcs and split sections.
#include "geometry/RealPolygon.h"
#include "geometry/SurveyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// One input vertex. The fields stand in the order of AddVertex's first four arguments, so the
// brace lists in the tests read as x, y, z, KP.
struct V {
    double x, y, z, kp;
};

// Builds a line from its vertices: n of them give n - 1 sections, and a single one gives a point
// line although the type asked for is a route. The file name, line name and record number 7 set
// here are what later tests expect to find in derived lines, so they must change together.
CSurveyLine Route(const std::vector<V>& vertices)
{
    CSurveyLine line;
    line.Initialize("route.zmtline", "route", CSurveyLine::eLineRoute, 7, 0);
    for (const V& v : vertices)
        line.AddVertex(v.x, v.y, v.z, v.kp, 0.0, 0.0);
    return line;
}

// Takes the start KP of each section and then the end KP of the last, so n sections give n + 1
// values. A KP jump between two sections does not show in this list, which is why ExpectKps
// compares the joints separately.
std::vector<double> VertexKps(const CSurveyLine& line)
{
    std::vector<double> kps;
    for (const CSection& s : line.GetSections())
        kps.push_back(s.GetStartKp());
    // Without sections there is no last one to ask, and back() on an empty vector is undefined;
    // the result then stays empty.
    if (!line.GetSections().empty())
        kps.push_back(line.GetSections().back().GetEndKp());
    return kps;
}

void ExpectKps(const CSurveyLine& line, const std::vector<double>& expected)
{
    const std::vector<double> kps = VertexKps(line);
    // Guards the indexing of expected below. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(kps.size(), expected.size());
    for (size_t i = 0; i < kps.size(); ++i)
        EXPECT_NEAR(kps[i], expected[i], 1e-9) << "vertex " << i;
    // Sections join: each starts at the KP where the one before ends.
    for (size_t i = 1; i < line.GetSections().size(); ++i)
        EXPECT_EQ(line.GetSections()[i].GetStartKp(), line.GetSections()[i - 1].GetEndKp());
}

} // namespace

// --- Polygons --------------------------------------------------------------------

TEST(SurveyLinePolygon, VerticesAndClosing)
{
    struct Case {
        const char* legend;
        std::vector<V> vertices;
        bool close;
        size_t count;
    };
    // Closing appends the first vertex unless the last one already equals it in x, y and z. In the
    // fourth case the last z is 9 against 1 at the start, so a fifth point is added. A single
    // point is never doubled.
    const Case cases[] = {
        {"route of three sections", {{0, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}, {0, 10, 4, 0}}, false, 4},
        {"closed route", {{0, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}, {0, 10, 4, 0}}, true, 5},
        {"route already ending at its start", {{0, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}, {0, 0, 1, 0}}, true, 4},
        {"ends at the start in x and y only", {{0, 0, 1, 0}, {10, 0, 2, 0}, {10, 10, 3, 0}, {0, 0, 9, 0}}, true, 5},
        {"point line", {{5, 6, 7, 0}}, false, 1},
        {"closed point line", {{5, 6, 7, 0}}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const CSurveyLine line = Route(c.vertices);
        CRealPolygon polygon;
        // A leftover point shows that GetPolygon replaces the contents: if it appended, each size
        // would be one too high.
        polygon.Add(99, 99, 99);
        line.GetPolygon(polygon, c.close);
        ASSERT_EQ(polygon.GetSize(), static_cast<int32_t>(c.count));
        // The closing point has no entry of its own in the vertices, so the loop stops before it.
        // For the closed route, with 5 points from 4 vertices, indices 0 to 3 are compared here
        // and index 4 is compared with vertex 0 below.
        for (size_t i = 0; i < std::min(c.count, c.vertices.size()); ++i) {
            EXPECT_EQ(polygon.GetAt(static_cast<int32_t>(i)).x, c.vertices[i].x);
            EXPECT_EQ(polygon.GetAt(static_cast<int32_t>(i)).z, c.vertices[i].z);
        }
        if (c.count > c.vertices.size()) {
            EXPECT_EQ(polygon.GetAt(static_cast<int32_t>(c.count - 1)).x, c.vertices[0].x);
            EXPECT_EQ(polygon.GetAt(static_cast<int32_t>(c.count - 1)).z, c.vertices[0].z);
        }
    }
    // A line without sections still empties the polygon, even when closing is asked for.
    CSurveyLine empty;
    CRealPolygon polygon;
    polygon.Add(1, 1, 1);
    empty.GetPolygon(polygon, true);
    EXPECT_EQ(polygon.GetSize(), 0);
}

// --- Barge tracks ----------------------------------------------------------------

namespace {

// A straight section from (0, 0) to (0, 100), so that right of the line is +x and forward is +y.
// Its z of 5 is there to show that a track does not take it over.
CSurveyLine Northward()
{
    CSurveyLine line;
    line.Initialize("North.zmtline", "north", CSurveyLine::eLineSingle, 3, 0);
    line.SetToSection(0, 0, 5, 0, 100, 5, 0, 100, 0, 0, 0);
    return line;
}

} // namespace

TEST(BargeTrack, OffsetsAndDirection)
{
    struct Case {
        const char* legend;
        // The offset to the right, the offset forward, and the heading in degrees.
        double a, b, heading;
        double sx, sy, ex, ey;
        int32_t record;
        const char* name;
    };
    // The heading only chooses which way along the line counts as forward; it does not turn the
    // offsets. So 3 right and 4 forward at heading 10 move the line by exactly (3, 4). The record
    // number is the length of the offset, sqrt(9 + 16) = 5, and the name gives the forward offset
    // first.
    const Case cases[] = {
        {"10 m to the right, with the line", 10, 0, 0, 10, 0, 10, 100, 10, "Bargetrack (0, 10)"},
        {"heading against the line moves it to the other side", 10, 0, 180, -10, 0, -10, 100, 10,
         "Bargetrack (0, 10)"},
        {"negative heading runs with the line", 10, 0, -1, 10, 0, 10, 100, 10, "Bargetrack (0, 10)"},
        {"right 3, forward 4", 3, 4, 10, 3, 4, 3, 104, 5, "Bargetrack (4, 3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine source = Northward();
        CSurveyLine track;
        // Returns 1 when the track was built, 0 when the same build was already done, and -1 when
        // there is nothing to build from. The position (0, 50) lies on the source line.
        ASSERT_EQ(track.BuildBargeTrack(&source, c.a, c.b, 0, 50, 0, c.heading), 1);
        ASSERT_EQ(track.GetSectionCount(), 1);
        const CSection& s = track.GetSections()[0];
        EXPECT_NEAR(s.GetStart().x, c.sx, 1e-9);
        EXPECT_NEAR(s.GetStart().y, c.sy, 1e-9);
        EXPECT_NEAR(s.GetEnd().x, c.ex, 1e-9);
        EXPECT_NEAR(s.GetEnd().y, c.ey, 1e-9);
        EXPECT_EQ(s.GetStart().z, 0.0);
        EXPECT_EQ(track.record_number, c.record);
        EXPECT_EQ(track.line_name, c.name);
        EXPECT_EQ(track.file_name, "North.zmtline");
        // The same call again is taken as done.
        EXPECT_EQ(track.BuildBargeTrack(&source, c.a, c.b, 0, 50, 0, c.heading), 0);
        // Offsets that differ by less than 5 mm count as the same.
        EXPECT_EQ(track.BuildBargeTrack(&source, c.a + 0.004, c.b, 0, 50, 0, c.heading), 0);
        // The offset is held against the 10 m last built, 6 mm away. Measured from the skipped
        // call before it, the difference would be only 2 mm and nothing would be built.
        EXPECT_EQ(track.BuildBargeTrack(&source, c.a + 0.006, c.b, 0, 50, 0, c.heading), 1);
    }
}

TEST(BargeTrack, NoSourceOrNoPositionClears)
{
    CSurveyLine source = Northward();
    CSurveyLine track;
    // The track must hold a section first, or the clearing below would prove nothing.
    ASSERT_EQ(track.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
    // Position, reference value and heading all zero count as no position.
    EXPECT_EQ(track.BuildBargeTrack(&source, 10, 0, 0, 0, 0, 0), -1);
    EXPECT_EQ(track.GetSectionCount(), 0);
    EXPECT_TRUE(track.file_name.empty());
    // A cleared line is built again, not taken as done.
    EXPECT_EQ(track.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
    EXPECT_EQ(track.BuildBargeTrack(nullptr, 10, 0, 0, 50, 0, 0), -1);
    EXPECT_EQ(track.GetSectionCount(), 0);
    // Position (0, 0) is fine with a reference value or a heading.
    EXPECT_EQ(track.BuildBargeTrack(&source, 10, 0, 0, 0, 1, 0), 1);
}

TEST(BargeTrack, TheBuildRecordBelongsToEachLine)
{
    // The record of the last build belongs to each target line: a second line
    // built from the same source and offsets is built, not reported as done
    // and left as it was.
    CSurveyLine source = Northward();
    CSurveyLine first;
    CSurveyLine second = source; // same file name and reversed state as the source
    ASSERT_EQ(first.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
    ASSERT_EQ(second.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
    // The copied line had its section at x = 0, so 10 shows that it was really rebuilt.
    EXPECT_NEAR(second.GetSections()[0].GetStart().x, 10.0, 1e-9);
    // Each line still knows its own build.
    EXPECT_EQ(first.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 0);
    EXPECT_EQ(second.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 0);

    // Two sources in turn into one line rebuild each time.
    CSurveyLine other = Northward();
    // The two sources now differ in nothing but the record number, so that alone must be enough to
    // cause a new build.
    other.record_number = 4;
    EXPECT_EQ(first.BuildBargeTrack(&other, 10, 0, 0, 50, 0, 0), 1);
    // Only the last build is remembered: going back to the earlier source builds again.
    EXPECT_EQ(first.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
}

TEST(BargeTrack, RouteStaysConnected)
{
    // North, then east, with the joint at (0, 100). Moved 10 m to their right, the sections would
    // run from (10, 0) to (10, 100) and from (0, 90) to (100, 90), which no longer meet.
    CSurveyLine source = Route({{0, 0, 0, 0}, {0, 100, 0, 0}, {100, 100, 0, 0}});
    CSurveyLine track;
    ASSERT_EQ(track.BuildBargeTrack(&source, 10, 0, 0, 50, 0, 0), 1);
    ASSERT_EQ(track.GetSectionCount(), 2);
    const CSection& s0 = track.GetSections()[0];
    const CSection& s1 = track.GetSections()[1];
    EXPECT_NEAR(s0.GetStart().x, 10.0, 1e-9);
    EXPECT_NEAR(s0.GetEnd().x, 10.0, 1e-9);
    EXPECT_NEAR(s0.GetEnd().y, 100.0, 1e-9);
    // The second section, moved 10 m south, starts where the first ends.
    EXPECT_EQ(s1.GetStart().x, s0.GetEnd().x);
    // Compared exactly, because the joint has to be one and the same point. The second section
    // therefore runs aslant from (10, 100) to (100, 90).
    EXPECT_EQ(s1.GetStart().y, s0.GetEnd().y);
    EXPECT_NEAR(s1.GetEnd().x, 100.0, 1e-9);
    EXPECT_NEAR(s1.GetEnd().y, 90.0, 1e-9);
}

// --- Densified arcs --------------------------------------------------------------

TEST(DensifyArcs, QuarterCirclesFollowTheDirectionOfTravel)
{
    struct Case {
        const char* legend;
        double endX, radius, centreX;
        std::vector<double> bearingsFromCentre; // of the inner points, degrees
    };
    // The sign of the radius gives the direction of travel. A step of 20 degrees makes 4 sections
    // of the 90 degrees (4.5 truncated). The inner points are counted by rising bearing: from 270
    // at the start of the clockwise arc, from 0 at the end of the anticlockwise one. The odd 30
    // degrees thus fall to the last section in the first case and to the first section in the
    // second.
    const Case cases[] = {
        {"clockwise", 100, 100, 100, {290, 310, 330}},
        {"anticlockwise", -100, -100, -100, {60, 40, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine line;
        line.SetToSection(0, 0, 10, c.endX, 100, 30, 1000, 1200, c.radius, 0, 0);
        ASSERT_TRUE(line.IsArc(CSurveyLine::eSelFirst));
        CSurveyLine out;
        ASSERT_TRUE(line.DensifyArcs(out, 20));
        ASSERT_EQ(out.GetSectionCount(), 4);
        for (const CSection& s : out.GetSections())
            EXPECT_FALSE(s.IsArc());
        // The arc's own end points are passed on exactly, without going through sine and cosine.
        EXPECT_EQ(out.GetSections()[0].GetStart().x, 0.0);
        EXPECT_EQ(out.GetSections()[3].GetEnd().x, c.endX);
        for (size_t k = 0; k < 3; ++k) {
            // Section 0 starts at the arc's start, so inner point k is the start of section k + 1.
            const sSectionPoint& p = out.GetSections()[k + 1].GetStart();
            const double t = c.bearingsFromCentre[k] * M_PI / 180.0;
            // Bearings count clockwise from north, hence sine for x and cosine for y: 290 degrees
            // about (100, 0) gives about (6.03, 34.20).
            EXPECT_NEAR(p.x, c.centreX + 100.0 * std::sin(t), 1e-9) << k;
            EXPECT_NEAR(p.y, 100.0 * std::cos(t), 1e-9) << k;
            // A quarter, a half and three quarters of the way, in point order.
            EXPECT_NEAR(p.z, 10.0 + 20.0 * static_cast<double>(k + 1) / 4.0, 1e-9) << k;
            EXPECT_NEAR(p.kp, 1000.0 + 200.0 * static_cast<double>(k + 1) / 4.0, 1e-9) << k;
        }
    }
}

TEST(DensifyArcs, StepIsLimited)
{
    CSurveyLine arc;
    arc.SetToSection(0, 0, 0, 100, 100, 0, 0, 157, 100, 0, 0);
    // The step is in degrees. A step of 100 truncates to 0 but still gives 2 sections, the fewest
    // an arc is cut into here. Zero and negative steps give 900, the same as a step of 0.1.
    struct Case {
        double step;
        int32_t sections;
    };
    // m = 90 / step truncated; m - 1 inner points, so m sections.
    for (const Case c : {Case{100, 2}, Case{45, 2}, Case{30, 3}, Case{0, 900}, Case{-5, 900}, Case{0.1, 900}}) {
        CSurveyLine out;
        ASSERT_TRUE(arc.DensifyArcs(out, c.step));
        EXPECT_EQ(out.GetSectionCount(), c.sections) << "step " << c.step;
    }
    // Straight sections pass unchanged.
    const CSurveyLine route = Route({{0, 0, 0, 0}, {0, 100, 0, 0}, {50, 100, 0, 0}});
    CSurveyLine out;
    ASSERT_TRUE(route.DensifyArcs(out, 5));
    EXPECT_EQ(out.GetSectionCount(), 2);
    EXPECT_EQ(out.file_name, "route.zmtline");
}

// --- Split sections --------------------------------------------------------------

TEST(SplitSections, PartsGetInterpolatedKps)
{
    struct Case {
        const char* legend;
        std::vector<V> vertices;
        // The greatest length of a part, in metres rather than in KP.
        double longest;
        std::vector<double> kps;
    };
    // 100 m at no more than 30 m a part makes 4 equal parts of 25 m. The KPs are shared out over
    // the section's own KP range, so a range of 200 gives steps of 50 and a falling range gives
    // negative steps. Sections of 10 or 20 m are within the limit and stay whole.
    const Case cases[] = {
        {"100 m from KP 0", {{0, 0, 0, 0}, {0, 100, 0, 100}}, 30, {0, 25, 50, 75, 100}},
        // Divided sections carry on the section's KPs; they do not restart at 0.
        {"100 m from KP 1000", {{0, 0, 0, 1000}, {0, 100, 0, 1100}}, 30, {1000, 1025, 1050, 1075, 1100}},
        {"KPs at twice the length", {{0, 0, 0, 0}, {0, 100, 0, 200}}, 30, {0, 50, 100, 150, 200}},
        {"falling KPs through zero", {{0, 0, 0, 50}, {0, 100, 0, -50}}, 30, {50, 25, 0, -25, -50}},
        {"divided then whole section, no KP jump",
         {{0, 0, 0, 500}, {0, 100, 0, 600}, {0, 110, 0, 610}},
         30,
         {500, 525, 550, 575, 600, 610}},
        {"whole section keeps its KPs", {{0, 0, 0, 300}, {0, 20, 0, 320}}, 30, {300, 320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const CSurveyLine line = Route(c.vertices);
        CSurveyLine out;
        ASSERT_TRUE(line.SplitSections(out, c.longest));
        ExpectKps(out, c.kps);
        EXPECT_EQ(out.line_name, "route");
        EXPECT_EQ(out.record_number, 7);
        // The parts follow the source's geometry.
        EXPECT_NEAR(out.GetTotalLength(), line.GetTotalLength(), 1e-9);
    }
}

TEST(SplitSections, PointLineOrNoSectionsIsRefused)
{
    CSurveyLine point = Route({{1, 2, 3, 0}});
    ASSERT_EQ(point.line_type, CSurveyLine::eLinePoint);
    // Filled beforehand, so that a refused call can be seen to leave the target alone.
    CSurveyLine out = Route({{0, 0, 0, 0}, {5, 5, 0, 0}});
    EXPECT_FALSE(point.SplitSections(out, 10));
    EXPECT_EQ(out.GetSectionCount(), 1); // untouched
    CSurveyLine empty;
    EXPECT_FALSE(empty.SplitSections(out, 10));
    EXPECT_EQ(out.GetSectionCount(), 1);
}

TEST(SplitSections, ArcBecomesItsChord)
{
    CSurveyLine arc;
    arc.SetToSection(0, 0, 0, 100, 100, 0, 0, 157.08, 100, 0, 0);
    CSurveyLine out;
    ASSERT_TRUE(arc.SplitSections(out, 10));
    // The chord is about 141.4 m, far above the limit of 10 m, and still a single section: an arc
    // is straightened but not divided.
    ASSERT_EQ(out.GetSectionCount(), 1);
    EXPECT_FALSE(out.GetSections()[0].IsArc());
    // The KPs remain those of the arc, 100 * pi / 2 = 157.08, and are not shortened to the chord's
    // length.
    ExpectKps(out, {0, 157.08});
}
