// Turning tracks: the radius for a short approach, the points sampled along the
// Dubins path, the spacing rule, and tracks the vessel can sail: from the start
// point to the end point, no tighter than the turning radius.

#include "geometry/DubinsPathTrack.h"

#include "geometry/Angles.h"
#include "geometry/DubinsPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using Point = CDubinsPathTrack::sPoint;

constexpr double kTrackPi = 3.14159265358979323846;
// Positions built from the same doubles: a few ulps of projected coordinates.
constexpr double track_tol_m = 1e-6;

CDubinsPathTrack MakeTrack(double sx, double sy, double sb, double ex, double ey, double eb, double radius,
                           bool keepRadius = false)
{
    CDubinsPathTrack track;
    track.m_startX = sx;
    track.m_startY = sy;
    track.m_startBearing = sb;
    track.m_endX = ex;
    track.m_endY = ey;
    track.m_endBearing = eb;
    track.m_radius = radius;
    track.m_keepRadius = keepRadius;
    return track;
}

double Distance(const Point& a, const Point& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// Radius of the circle through three track points; infinite when they lie on a
// line.
double TurnRadius(const Point& a, const Point& b, const Point& c)
{
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (cross == 0.0)
        return std::numeric_limits<double>::infinity();
    return Distance(a, b) * Distance(b, c) * Distance(a, c) / (2.0 * std::fabs(cross));
}

double TightestTurn(const std::vector<Point>& points)
{
    double tightest = std::numeric_limits<double>::infinity();
    for (size_t i = 2; i < points.size(); ++i)
        tightest = std::min(tightest, TurnRadius(points[i - 2], points[i - 1], points[i]));
    return tightest;
}

// Sum of the heading changes between successive chords, degrees.
double TotalTurning(const std::vector<Point>& points)
{
    double total = 0.0;
    for (size_t i = 2; i < points.size(); ++i) {
        const double b0 = BearingFromDelta(points[i - 1].x - points[i - 2].x, points[i - 1].y - points[i - 2].y);
        const double b1 = BearingFromDelta(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        total += std::fabs(AngleDifference(b1, b0));
    }
    return total;
}

// The chords of a sampled arc miss up to the angle between two kept points of
// its turn at each end of the track (degrees).
double TurningTolerance(const CDubinsPathTrack& track, double radius)
{
    return 2.0 * (track.m_arcStep + track.m_minSpacing / radius * 180.0 / kTrackPi);
}

TEST(DubinsTrack, Defaults)
{
    const CDubinsPathTrack track;
    EXPECT_EQ(track.m_radius, 50.0);
    EXPECT_EQ(track.m_runOut, 0.0);
    EXPECT_EQ(track.m_runIn, 0.0);
    EXPECT_EQ(track.m_arcStep, 5);
    EXPECT_EQ(track.m_minSpacing, 1.0);
    EXPECT_FALSE(track.m_keepRadius);
}

// --- Poses and the radius for a short approach -------------------------------------------

TEST(DubinsTrack, TurnPosesAndRadius)
{
    struct Case {
        const char* legend;
        double sx, sy, sb, ex, ey, eb, radius, runOut, runIn;
        bool keepRadius;
        double px, py, qx, qy, r; // start pose, end pose, radius
    };
    const Case cases[] = {
        {"on the new line's extension 100 m behind: along -100, cross 0, radius 0", 0, 0, 0, 0, 100, 0, 50, 0, 0,
         false, 0, 0, 0, 100, 0},
        {"the same kept", 0, 0, 0, 0, 100, 0, 50, 0, 0, true, 0, 0, 0, 100, 50},
        {"along -10 and cross 10 against 22 m: radius 10 / 2.2", 0, 0, 0, 10, 10, 90, 10, 0, 0, false, 0, 0, 10,
         10, 10 / 2.2},
        {"a U-turn is never tightened (180 is not below 135)", 0, 0, 0, 60, 0, 180, 50, 0, 0, false, 0, 0, 60, 0,
         50},
        {"a long approach keeps the radius: along -300 against 110", 0, 0, 0, 300, 300, 90, 50, 0, 0, false, 0, 0,
         300, 300, 50},
        {"bearing to the end 135 off the start bearing: not tightened", 0, 0, 0, 10, -10, 90, 10, 0, 0, false, 0, 0,
         10, -10, 10},
        {"run-out and run-in move the poses along their bearings", 0, 0, 90, 0, 50, 270, 20, 10, 5, false, 10, 0, 5,
         50, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CDubinsPathTrack track = MakeTrack(c.sx, c.sy, c.sb, c.ex, c.ey, c.eb, c.radius, c.keepRadius);
        track.m_runOut = c.runOut;
        track.m_runIn = c.runIn;
        double px, py, pb, qx, qy, qb, r;
        track.ComputeTurnPoses(&px, &py, &pb, &qx, &qy, &qb, &r);
        EXPECT_NEAR(px, c.px, 1e-9);
        EXPECT_NEAR(py, c.py, 1e-9);
        EXPECT_NEAR(pb, c.sb * kTrackPi / 180.0, 1e-12);
        EXPECT_NEAR(qx, c.qx, 1e-9);
        EXPECT_NEAR(qy, c.qy, 1e-9);
        EXPECT_NEAR(qb, c.eb * kTrackPi / 180.0, 1e-12);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_EQ(track.m_radius, c.radius); // the object is not changed
    }
}

// --- A radius of 0: the straight pair of poses ---------------------------------------------

TEST(DubinsTrack, ARadiusThatIsOrBecomesZeroGivesTheStraightPairOfPoses)
{
    struct Case {
        const char* legend;
        CDubinsPathTrack track;
        double runOut, runIn;
        std::vector<Point> expected;
    };
    std::vector<Case> cases = {
        // Along -100, cross 0 and 2.2 x 50 > 100: the radius becomes 0.
        {"tightened to 0 on the new line's extension", MakeTrack(0, 0, 0, 0, 100, 0, 50), 0, 0, {{0, 0}, {0, 100}}},
        {"tightened to 0 between a run-out and a run-in", MakeTrack(0, 0, 0, 0, 120, 0, 50), 20, 30,
         {{0, 0}, {0, 20}, {0, 90}, {0, 120}}},
        {"a radius of 0 configured and kept, whatever the headings", MakeTrack(0, 0, 0, 100, 100, 90, 0, true), 0, 0,
         {{0, 0}, {100, 100}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.legend);
        c.track.m_runOut = c.runOut;
        c.track.m_runIn = c.runIn;
        std::vector<Point> raw = {{7, 7}};
        ASSERT_EQ(c.track.BuildRawTrackPoints(&raw), static_cast<int32_t>(c.expected.size() + 1));
        std::vector<Point> points = {{7, 7}};
        ASSERT_EQ(c.track.BuildTurningTrackPoints(&points), static_cast<int32_t>(c.expected.size()));
        for (size_t k = 0; k < c.expected.size(); ++k) {
            EXPECT_NEAR(raw[k + 1].x, c.expected[k].x, track_tol_m) << k;
            EXPECT_NEAR(raw[k + 1].y, c.expected[k].y, track_tol_m) << k;
            EXPECT_NEAR(points[k].x, c.expected[k].x, track_tol_m) << k;
            EXPECT_NEAR(points[k].y, c.expected[k].y, track_tol_m) << k;
        }
    }
}

TEST(DubinsTrack, KeptRadiusOnAStraightApproachGivesTheTwoEnds)
{
    const CDubinsPathTrack track = MakeTrack(0, 0, 0, 0, 100, 0, 50, true);
    std::vector<Point> points;
    ASSERT_EQ(track.BuildTurningTrackPoints(&points), 2);
    EXPECT_NEAR(points[0].x, 0, track_tol_m);
    EXPECT_NEAR(points[0].y, 0, track_tol_m);
    EXPECT_NEAR(points[1].x, 0, track_tol_m);
    EXPECT_NEAR(points[1].y, 100, track_tol_m);
}

// --- Sampling ------------------------------------------------------------------------------------

TEST(DubinsTrack, HalfCircleSamplesAndSpacing)
{
    // One right half circle of radius 10: samples 5 degrees (0.872 m) apart.
    CDubinsPathTrack track = MakeTrack(0, 0, 0, 20, 0, 180, 10, true);
    std::vector<Point> raw;
    ASSERT_EQ(track.BuildRawTrackPoints(&raw), 38); // start, 36 samples from 0 to 175 degrees, end
    EXPECT_NEAR(Distance(raw[0], raw[1]), 0.0, 1e-9); // the start twice: as the path's and as a sample
    EXPECT_NEAR(Distance(raw[2], raw[3]), 20.0 * std::sin(2.5 * kTrackPi / 180.0), 1e-9);
    EXPECT_NEAR(raw.back().x, 20.0, 1e-9);
    EXPECT_NEAR(raw.back().y, 0.0, 1e-9);

    // A spacing of 1 drops every second sample: every 10 degrees, 1.743 m apart.
    std::vector<Point> points;
    ASSERT_EQ(track.BuildTurningTrackPoints(&points), 19);
    for (size_t i = 0; i < points.size(); ++i) {
        const double a = (10.0 * i) * kTrackPi / 180.0;
        EXPECT_NEAR(points[i].x, 10.0 - 10.0 * std::cos(a), 1e-9) << i;
        EXPECT_NEAR(points[i].y, 10.0 * std::sin(a), 1e-9) << i;
    }

    // With no spacing every raw point stays, the doubled start among them.
    track.m_minSpacing = 0.0;
    EXPECT_EQ(track.BuildTurningTrackPoints(&points), 38);
}

TEST(DubinsTrack, ArcEndIsSampledWhateverTheStep)
{
    // A right quarter circle of radius 100 then 50 m straight east: 90 degrees in
    // steps of 7 leaves 6 degrees to the arc's end, which the track keeps.
    CDubinsPathTrack track = MakeTrack(0, 0, 0, 150, 100, 90, 100, true);
    track.m_arcStep = 7;
    std::vector<Point> raw;
    ASSERT_EQ(track.BuildRawTrackPoints(&raw), 1 + 13 + 1 + 1); // start, 0..84 degrees, arc end, straight end
    EXPECT_NEAR(raw[13].x, 100.0 - 100.0 * std::cos(84.0 * kTrackPi / 180.0), 1e-9);
    EXPECT_NEAR(raw[14].x, 100.0, 1e-9);
    EXPECT_NEAR(raw[14].y, 100.0, 1e-9);
    EXPECT_NEAR(raw[15].x, 150.0, 1e-9);
}

TEST(DubinsTrack, NearlyFullCircleIsSampled)
{
    // The end pose 2 m ahead and 0.5 m to the left, 20 degrees to port, radius
    // 10: the path's middle arc loops 356 degrees and still gives its points.
    const CDubinsPathTrack track = MakeTrack(0, 0, 0, -0.5, 2, 340, 10, true);
    double px, py, pb, qx, qy, qb, r;
    track.ComputeTurnPoses(&px, &py, &pb, &qx, &qy, &qb, &r);
    const DubinsPath path = DubinsSolver(r).BuildPath(px, py, pb, qx, qy, qb);
    double longest = 0.0;
    for (const DubinsSegment& s : path.segments)
        longest = std::max(longest, s.length / std::fabs(s.radius == 0 ? 1 : s.radius) * (s.type != 0));
    ASSERT_GT(longest * 180.0 / kTrackPi, 350.0);

    std::vector<Point> points;
    ASSERT_GT(track.BuildTurningTrackPoints(&points), 30); // every 10 degrees, spacing 1 on 0.87 m steps
    EXPECT_NEAR(points.back().x, -0.5, track_tol_m);
    EXPECT_NEAR(points.back().y, 2.0, track_tol_m);
    double turned = 0.0;
    for (const DubinsSegment& s : path.segments)
        turned += s.type != 0 ? s.length / std::fabs(s.radius) * 180.0 / kTrackPi : 0.0;
    EXPECT_NEAR(TotalTurning(points), turned, TurningTolerance(track, 10.0));
    EXPECT_GE(TightestTurn(points), 10.0 * (1 - 1e-9));
}

TEST(DubinsTrack, TinyArcStaysTiny)
{
    // A straight run on projected coordinates whose end bearing is 1e-7 rad off:
    // the path's arcs sweep next to nothing and must not be sampled as loops.
    const double x0 = 512345.678, y0 = 6543210.987, b = 37.25;
    const double x1 = x0 + 400.0 * std::sin(b * kTrackPi / 180.0), y1 = y0 + 400.0 * std::cos(b * kTrackPi / 180.0);
    for (double off : {1e-7, -1e-7, 1e-9, -1e-9}) {
        SCOPED_TRACE(off);
        const CDubinsPathTrack track = MakeTrack(x0, y0, b, x1, y1, b + off * 180.0 / kTrackPi, 50, true);
        std::vector<Point> points;
        const int32_t n = track.BuildTurningTrackPoints(&points);
        ASSERT_GE(n, 2);
        EXPECT_LE(n, 4);
        EXPECT_LT(TotalTurning(points), 1e-3);
        EXPECT_NEAR(points.back().x, x1, track_tol_m);
        EXPECT_NEAR(points.back().y, y1, track_tol_m);
    }
}

TEST(DubinsTrack, RunOutAndRunInAddTheUnmovedEnds)
{
    CDubinsPathTrack track = MakeTrack(0, 0, 0, 100, 0, 180, 40);
    track.m_runOut = 10;
    track.m_runIn = 10;
    std::vector<Point> points;
    ASSERT_GE(track.BuildTurningTrackPoints(&points), 4);
    EXPECT_NEAR(points[0].x, 0, track_tol_m);
    EXPECT_NEAR(points[0].y, 0, track_tol_m);
    EXPECT_NEAR(points[1].x, 0, track_tol_m); // the moved start pose
    EXPECT_NEAR(points[1].y, 10, track_tol_m);
    EXPECT_NEAR(points[points.size() - 2].x, 100, track_tol_m); // the moved end pose
    EXPECT_NEAR(points[points.size() - 2].y, 10, track_tol_m);
    EXPECT_NEAR(points.back().x, 100, track_tol_m);
    EXPECT_NEAR(points.back().y, 0, track_tol_m);
}

TEST(DubinsTrack, SpacingKeepsTheEnd)
{
    // The half circle of 20 m chord, spaced wider than the track: the first and
    // the last point remain.
    CDubinsPathTrack track = MakeTrack(0, 0, 0, 20, 0, 180, 10, true);
    track.m_minSpacing = 1000.0;
    std::vector<Point> points;
    ASSERT_EQ(track.BuildTurningTrackPoints(&points), 2);
    EXPECT_NEAR(points[1].x, 20.0, track_tol_m);

    // Spacing 1.5 on samples 0.872 m apart: the sample before the end gives way
    // to the end rather than the end to it.
    track.m_minSpacing = 1.5;
    ASSERT_GT(track.BuildTurningTrackPoints(&points), 2);
    EXPECT_NEAR(points.back().x, 20.0, track_tol_m);
    EXPECT_NEAR(points.back().y, 0.0, track_tol_m);
    for (size_t i = 1; i + 1 < points.size(); ++i)
        EXPECT_GE(Distance(points[i - 1], points[i]), 1.5) << i;
}

TEST(DubinsTrack, StepBelowOneCountsAsOne)
{
    CDubinsPathTrack track = MakeTrack(0, 0, 0, 20, 0, 180, 10, true);
    track.m_minSpacing = 0.0;
    std::vector<Point> raw;
    for (int32_t step : {0, -5}) {
        track.m_arcStep = step;
        raw.clear();
        EXPECT_EQ(track.BuildRawTrackPoints(&raw), 1 + 180 + 1) << step;
    }
}

// --- Tracks the vessel can sail -----------------------------------------------------------

TEST(DubinsTrack, TurnsBetweenLines)
{
    struct Case {
        const char* legend;
        double sx, sy, sb, ex, ey, eb, radius, runOut, runIn;
        int32_t step;
        double turnRadius; // what the tightening rule leaves
    };
    const Case cases[] = {
        {"U-turn onto the next line 200 m across", 0, 1000, 0, 200, 1000, 180, 50, 20, 30, 5, 50},
        {"U-turn onto a line closer than two radii", 0, 0, 0, 60, 0, 180, 50, 0, 0, 5, 50},
        {"U-turn in steps of 30 degrees", 0, 0, 0, 300, -40, 180, 80, 0, 0, 30, 80},
        {"quarter turn after a long approach", 0, 0, 0, 300, 300, 90, 50, 0, 0, 5, 50},
        {"short approach, radius tightened", 0, 0, 0, 10, 10, 90, 10, 0, 0, 5, 10 / 2.2},
        {"joining a line at a slant", 0, 0, 30, 150, 400, 10, 40, 0, 0, 7, 40},
        {"U-turn on projected coordinates", 500000, 6500000, 45, 500300, 6500100, 225, 50, 10, 10, 3, 50},
        {"turn to the left behind the vessel", 0, 0, 90, -50, 120, 270, 35, 0, 0, 5, 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CDubinsPathTrack track = MakeTrack(c.sx, c.sy, c.sb, c.ex, c.ey, c.eb, c.radius);
        track.m_runOut = c.runOut;
        track.m_runIn = c.runIn;
        track.m_arcStep = c.step;
        double px, py, pb, qx, qy, qb, r;
        track.ComputeTurnPoses(&px, &py, &pb, &qx, &qy, &qb, &r);
        EXPECT_NEAR(r, c.turnRadius, 1e-9);

        std::vector<Point> points;
        const int32_t n = track.BuildTurningTrackPoints(&points);
        ASSERT_GE(n, 3);
        ASSERT_EQ(static_cast<size_t>(n), points.size());
        EXPECT_NEAR(points.front().x, c.sx, track_tol_m);
        EXPECT_NEAR(points.front().y, c.sy, track_tol_m);
        EXPECT_NEAR(points.back().x, c.ex, track_tol_m);
        EXPECT_NEAR(points.back().y, c.ey, track_tol_m);
        // Relative round-off of circles through points 1 m apart on projected
        // coordinates.
        EXPECT_GE(TightestTurn(points), c.turnRadius * (1 - 1e-6));
        for (size_t i = 1; i + 1 < points.size(); ++i)
            EXPECT_GE(Distance(points[i - 1], points[i]), track.m_minSpacing) << i;

        // The track turns as far as the path does, to within the angle between
        // kept points at each end.
        const DubinsPath path = DubinsSolver(r).BuildPath(px, py, pb, qx, qy, qb);
        double turned = 0.0;
        for (const DubinsSegment& s : path.segments)
            turned += s.type != 0 ? s.length / std::fabs(s.radius) * 180.0 / kTrackPi : 0.0;
        EXPECT_NEAR(TotalTurning(points), turned, TurningTolerance(track, r));
    }
}

} // namespace
