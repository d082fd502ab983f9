/*
 * Checks the plane helpers for rotation, offsets by bearing, side of a line, projection,
 * intersection and closest approach. Bearings are in degrees clockwise from north, with x east and
 * y north, whereas RotateByAngle turns anticlockwise. Results come back through pointers, and the
 * return value often tells whether they are usable. Several tests reuse the same variables from
 * call to call, so the order of the calls matters there.
 */
#include "geometry/PlaneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Rotations, QuarterHalfAndAngle)
{
    double x = 0, y = 1;
    RotateQuarterClockwise(&x, &y); // north turns to east
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 0);
    RotateQuarterAnticlockwise(&x, &y);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 1);
    RotateHalf(&x, &y);
    EXPECT_DOUBLE_EQ(y, -1);
    x = 1, y = 0;
    RotateByAngle(&x, &y, 90); // mathematical sense
    EXPECT_NEAR(x, 0, 1e-15);
    EXPECT_NEAR(y, 1, 1e-15);
}

TEST(Offsets, ByBearingAndPolar)
{
    double x = 10, y = 20;
    // A zero distance or a zero scale is refused. The point must stay at (10, 20), because the
    // accepted call below moves it by 5 * 2 from there.
    EXPECT_FALSE(OffsetByBearing(&x, &y, 0, 45, 1));
    EXPECT_FALSE(OffsetByBearing(&x, &y, 5, 45, 0));
    EXPECT_TRUE(OffsetByBearing(&x, &y, 5, 90, 2));
    EXPECT_NEAR(x, 20, 1e-12);
    EXPECT_NEAR(y, 20, 1e-12);
    EXPECT_FALSE(OffsetByBearingScaled(&x, &y, 5, 90, 0.0005, 1, 1));
    // Bearing 0 shows up in y, which grows by 10 / 4 = 2.5.
    EXPECT_TRUE(OffsetByBearingScaled(&x, &y, 10, 0, 2, 4, 1));
    EXPECT_NEAR(y, 22.5, 1e-12);
    double px, py, pz;
    PolarToPoint(1, 1, 2, 180, &px, &py);
    EXPECT_NEAR(px, 1, 1e-12);
    EXPECT_NEAR(py, -1, 1e-12);
    PolarToPoint3D(0, 0, 5, 2, 90, 30, &px, &py, &pz);
    // The elevation of 30 degrees leaves 2 * cos(30) = sqrt(3) in the plane and adds 2 * sin(30) =
    // 1 to the height 5.
    EXPECT_NEAR(px, std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(pz, 6, 1e-12);
    // 1 m to the right and 2 m ahead of a vessel heading east.
    RotateOffset(100, 100, 1, 2, 90, &px, &py);
    EXPECT_NEAR(px, 102, 1e-12);
    EXPECT_NEAR(py, 99, 1e-12);
    // The offset is taken relative to the reference point: (6, 7) - (5, 5) = (1, 2), hence the
    // same result as above.
    TransformOffset(100, 100, 5, 5, 6, 7, 90, &px, &py);
    EXPECT_NEAR(px, 102, 1e-12);
    EXPECT_NEAR(py, 99, 1e-12);
}

TEST(Sides, OppositeConventions)
{
    // SideOfLine gives +1 to the right of the direction of travel, and SideOfLineTol gives -1
    // there. Swapping one for the other flips the side.
    EXPECT_EQ(SideOfLine(0, 0, 0, 1, 1, 0), 1);
    EXPECT_EQ(SideOfLine(0, 0, 0, 1, -1, 0), -1);
    EXPECT_EQ(SideOfLine(0, 0, 0, 1, 1e-11, 5), 0);
    EXPECT_EQ(SideOfLineTol(0, 0, 0, 1, 1, 0, 0), -1);
    EXPECT_EQ(SideOfLineTol(0, 0, 0, 1, -1, 0, 0), 1);
    EXPECT_EQ(SideOfLineTol(0, 0, 0, 1, 0.5, 0, 1), 0);
    // The signed offset is positive on the right, and 0 when the two line points coincide.
    EXPECT_DOUBLE_EQ(SignedOffsetFromLine(0, 0, 0, 10, 3, 4), 3);
    EXPECT_DOUBLE_EQ(SignedOffsetFromLine(0, 0, 0, 10, -3, -4), -3);
    EXPECT_DOUBLE_EQ(SignedOffsetFromLine(0, 0, 0, 0, -3, -4), 0);
    EXPECT_DOUBLE_EQ(SignedOffsetFromLine(1, 1, 2, 2, 1, 1), 0);
}

TEST(Projection, ParameterSnapsToEnds)
{
    EXPECT_DOUBLE_EQ(ProjectionParameter(0, 0, 10, 0, 5, 3), 0.5);
    EXPECT_DOUBLE_EQ(ProjectionParameter(0, 0, 10, 0, 10 + 1e-11, 3), 1.0);
    // Only values very near an end snap to it; the parameter is not clamped to 0..1.
    EXPECT_DOUBLE_EQ(ProjectionParameter(0, 0, 10, 0, -20, 3), -2.0);
    EXPECT_DOUBLE_EQ(ProjectionParameter(1, 1, 1, 1, 5, 5), 0.0);
}

TEST(PointInTriangle, EdgesAndCorners)
{
    struct C {
        double x, y;
        // With strict set, points on an edge or a corner are outside; (2, 2) lies on the sloping
        // edge x + y = 4.
        bool strict, in;
    } cases[] = {
        {1, 1, true, true},   {1, 1, false, true},  {2, 0, false, true}, {2, 0, true, false},
        {0, 0, false, true},  {0, 0, true, false},  {5, 5, false, false}, {2, 2, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointInTriangle(c.x, c.y, 0, 0, 4, 0, 0, 4, c.strict), c.in) << c.x << "," << c.y;
    // A degenerate triangle contains the points of its line, even strictly.
    EXPECT_TRUE(PointInTriangle(1, 1, 0, 0, 2, 2, 3, 3, true));
}

TEST(Speed, AcrossMidnight)
{
    EXPECT_DOUBLE_EQ(SpeedFromDelta(3, 4, 0), 0);
    EXPECT_DOUBLE_EQ(SpeedFromDelta(3, 4, 2), 2.5);
    EXPECT_DOUBLE_EQ(SpeedFromDelta(3, 4, -2), 2.5);
    // A step back of exactly half a day counts by its size. One second more is read as passing
    // midnight: -43201 + 86400 = 43199.
    EXPECT_DOUBLE_EQ(SpeedFromDelta(43200, 0, -43200), 1);
    EXPECT_DOUBLE_EQ(SpeedFromDelta(43199, 0, -43201), 1);
    EXPECT_NEAR(AlongTrackDifference(0, 10, 90, 10, 0), 10, 1e-12);
    EXPECT_NEAR(AlongTrackDifference(350, 10, 10, 10, 0), 0, 1e-12);
}

TEST(Intersections, ByBearing)
{
    double x = 9, y = 9;
    // Bearings 10 and 190 are parallel. The failed call also overwrites the 9 in x with 0.
    EXPECT_FALSE(LinesIntersectByBearing(0, 0, 10, 5, 5, 190, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(LinesIntersectByBearing(0, 0, 0, 5, 7, 90, &x, &y));
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_DOUBLE_EQ(y, 7);
    EXPECT_TRUE(LinesIntersectByBearing(0, 0, 45, 10, 0, 315, &x, &y));
    EXPECT_NEAR(x, 5, 1e-9);
    EXPECT_NEAR(y, 5, 1e-9);
    // The crossing (0, 7) lies behind both starting points, so the lines extend both ways.
    EXPECT_TRUE(LinesIntersectByBearing(5, 7, 90, 0, 0, 180, &x, &y));
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_NEAR(y, 7, 1e-12);
}

TEST(Intersections, ByPoints)
{
    double x = 0, y = 0;
    EXPECT_TRUE(LinesIntersect(0, 0, 2, 2, 0, 2, 2, 0, &x, &y));
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    // Determinant 1e-7: below the 1e-6 threshold.
    EXPECT_FALSE(LinesIntersect(0, 0, 1, 0, 0, 1, 1, 1 + 1e-7, &x, &y));
    // The y output may be null.
    EXPECT_TRUE(LinesIntersectByPoints(0, 0, 4, 4, 0, 4, 4, 0, &x, nullptr));
    EXPECT_NEAR(x, 2, 1e-9);
    EXPECT_TRUE(SegmentsIntersectStrict(0, 0, 4, 4, 0, 4, 4, 0, &x, &y));
    EXPECT_FALSE(SegmentsIntersectStrict(0, 0, 4, 4, 0, 4, 1, 3, &x, &y)); // beyond the second
    EXPECT_FALSE(SegmentsIntersectStrict(0, 2, 4, 2, 2, 0, 2, 4, &x, &y)); // axis-parallel
    // Receives 1 when the segment runs towards larger x and 0 when it runs back.
    int east = -1;
    EXPECT_TRUE(SegmentLineIntersect(0, 0, 4, 4, 0, 4, 4, 0, &x, &y, &east));
    EXPECT_EQ(east, 1);
    EXPECT_TRUE(SegmentLineIntersect(4, 4, 0, 0, 0, 4, 4, 0, &x, &y, &east));
    EXPECT_EQ(east, 0);
    // The first pair is bounded: the segment ends at (1, 1), short of the crossing at (2, 2).
    EXPECT_FALSE(SegmentLineIntersect(0, 0, 1, 1, 0, 4, 4, 0, &x, &y, &east));
}

TEST(ClosestApproach, CrossingAndParallel)
{
    double t, d, xa, ya, xb, yb;
    // One heading north from (0, -10), the other west from (10, 0), both at 1.
    EXPECT_NEAR(ClosestApproach(0, -10, 1, 0, 10, 0, 1, 270, &t, &d, &xa, &ya, &xb, &yb), 10, 1e-9);
    EXPECT_NEAR(d, 0, 1e-9);
    EXPECT_NEAR(xa, 0, 1e-9);
    EXPECT_NEAR(ya, 0, 1e-9);
    // Equal velocities never change the distance, so the time is 0 and the distance is today's 5.
    EXPECT_DOUBLE_EQ(ClosestApproach(0, 0, 5, 30, 3, 4, 5, 30, &t, &d, &xa, &ya, &xb, &yb), 0);
    EXPECT_DOUBLE_EQ(d, 5);
    // An approach already past has a negative time.
    EXPECT_LT(ClosestApproach(0, 10, 1, 0, -10, 0, 1, 270, &t, &d, &xa, &ya, &xb, &yb), 0);
}

TEST(SensorOffsets, PolarHelpers)
{
    double d = 0, b = 0;
    // P 10 north of the origin; the line runs east; Q is the foot of (10, 5).
    OffsetFromLineFoot(0, 0, 10, 0, 90, 0, std::hypot(10, 5), std::atan2(10, 5) * 180 / M_PI, &d,
                       &b, true);
    // Q is (10, 0) and P is (0, 10), so the step from Q to P is (-10, 10), which is bearing 315.
    EXPECT_NEAR(d, std::hypot(10, 10), 1e-9);
    EXPECT_NEAR(b, 315, 1e-9);
    OffsetFromLinePoint(0, 0, 10, 0, 90, 0, 10, &d, &b, true);
    EXPECT_NEAR(d, std::hypot(10, 10), 1e-9);
    EXPECT_NEAR(b, 315, 1e-9);
    // With the flag false the bearing runs from (0, 10) to (10, 0), the reverse of the 315 above.
    OffsetBetweenPolarPoints(10, 0, 0, 0, 10, 90, &d, &b, false);
    EXPECT_NEAR(d, std::hypot(10, 10), 1e-9);
    EXPECT_NEAR(b, 135, 1e-9);
}

} // namespace
