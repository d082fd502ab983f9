#include "geometry/Arcs.h"

#include "geometry/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kTol = 1e-9; // metres, far inside double rounding of these sizes

TEST(ArcMeasures, LengthSagittaChord)
{
    EXPECT_NEAR(ArcLength(0, 0, 0, 10, 5), M_PI * 5, kTol);
    EXPECT_NEAR(ArcLength(0, 0, 0, 10, -5), M_PI * 5, kTol);
    EXPECT_DOUBLE_EQ(ArcLength(0, 0, 0, 10.00001, 5), 10.00001); // longer than the diameter
    EXPECT_DOUBLE_EQ(ArcLength(0, 0, 3, 4, std::numeric_limits<double>::quiet_NaN()), 5);
    EXPECT_DOUBLE_EQ(ArcLength(0, 0, 3, 4, 0), 5);
    EXPECT_TRUE(std::isnan(ArcLengthUnchecked(0, 0, 0, 11, 5)));
    EXPECT_NEAR(ArcLengthUnchecked(0, 0, 0, 10, 5), M_PI * 5, kTol);
    EXPECT_NEAR(ArcLength3D(0, 0, 0, 0, 10, 3, 5), std::hypot(M_PI * 5, 3), kTol);
    EXPECT_NEAR(ArcLength3DFromDelta(3, 4, 0, 0), 5, kTol);
    EXPECT_NEAR(ArcSagitta(0, 0, 0, 10, 5), 5, kTol);
    EXPECT_NEAR(ArcSagittaFromDelta(0, 10, -100), 100 - std::sqrt(100 * 100 - 25), kTol);
    EXPECT_DOUBLE_EQ(ArcSagitta(0, 0, 0, 11, 5), 0);
    // A quarter circle of radius 10: length 5 pi, chord 10 sqrt 2 along 45 degrees.
    double chord = 0, bearing = 0;
    EXPECT_NEAR(ArcChord(5 * M_PI, 0, 90, &chord, &bearing), 10 * std::sqrt(2.0), kTol);
    EXPECT_DOUBLE_EQ(bearing, 45);
}

TEST(ArcMeasures, StepAngle)
{
    const double r = 100;
    // A quarter of a 200 pi circumference (157 m) in steps of at most 10 m: 15 steps.
    EXPECT_NEAR(ArcStepAngle(0, 90, &r, 1, 10), 6, 1e-12);
    EXPECT_NEAR(ArcStepAngle(0, 90, &r, 30, 10), 3, 1e-12); // at least 30 steps
    EXPECT_NEAR(ArcStepAngle(45, 45, &r, 1, 10), 360.0 / 62, 1e-12); // whole circle
    EXPECT_DOUBLE_EQ(ArcStepAngle(0, 90, &r, 10000, 10), 0.1);
}

TEST(Centres, BothFormsAgree)
{
    struct C {
        double x0, y0, x1, y1, r, cx, cy;
    } cases[] = {
        {0, 0, 0, 10, 5, 0, 5},          {0, 0, 10, 10, 10, 10, 0},
        {0, 0, 10, 10, -10, 0, 10},      {5, 5, 5, 25, 10, 5, 15},
    };
    for (const auto& c : cases) {
        for (bool fromStart : {true, false}) {
            double cx = 0, cy = 0;
            ArcCentre(&c.x0, &c.y0, &c.x1, &c.y1, &c.r, &cx, &cy, fromStart);
            EXPECT_NEAR(cx, c.cx, 1e-9) << fromStart;
            EXPECT_NEAR(cy, c.cy, 1e-9) << fromStart;
        }
    }
}

TEST(Centres, MidpointAndThreePoints)
{
    double mx = 0, my = 0;
    // Starboard quarter circle about (10, 0): its midpoint lies to the left of the chord.
    const double cb = ArcMidpoint(0, 0, 10, 10, 10, &mx, &my);
    EXPECT_NEAR(cb, M_PI / 4, 1e-12);
    EXPECT_NEAR(mx, 10 - 10 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(my, 10 / std::sqrt(2.0), 1e-9);
    ArcMidpoint(0, 0, 0, -10, 0, &mx, &my);
    EXPECT_DOUBLE_EQ(my, -5);
    double cx = 0, cy = 0;
    EXPECT_NEAR(CircleThrough3Points(0, 0, 10, 0, 0, 10, &cx, &cy), std::sqrt(50.0), 1e-12);
    EXPECT_NEAR(cx, 5, 1e-12);
    EXPECT_NEAR(cy, 5, 1e-12);
    cx = 7;
    EXPECT_DOUBLE_EQ(CircleThrough3Points(0, 0, 1, 1, 2, 2, &cx, &cy), -1.0);
    EXPECT_DOUBLE_EQ(cx, 7);
}

TEST(Bearings, ArcBearingsAndBisector)
{
    const double c[2] = {0, 0};
    const double p[2] = {0, 10};
    const double q[2] = {10, 0};
    double b0 = 0, b1 = 0;
    EXPECT_EQ(ArcBearings(&p[0], &p[1], &q[0], &q[1], &c[0], &c[1], &b0, &b1), 0);
    EXPECT_DOUBLE_EQ(b0, 0);
    EXPECT_DOUBLE_EQ(b1, 90);
    // Given the other way round the pair is exchanged and lifted by a turn: the same
    // quarter from north to east.
    EXPECT_EQ(ArcBearings(&q[0], &q[1], &p[0], &p[1], &c[0], &c[1], &b0, &b1), 1);
    EXPECT_DOUBLE_EQ(b0, 360);
    EXPECT_DOUBLE_EQ(b1, 450);
    // North then east: the corner's right-hand bisector points south-east.
    EXPECT_DOUBLE_EQ(VertexBisectorBearing(0, 0, 0, 10, 0, 10, 10, 10), 135);
    // North then west: the right-hand side of the westward segment is to the north.
    EXPECT_DOUBLE_EQ(VertexBisectorBearing(0, 0, 0, 10, 0, 10, -10, 10), 45);
    EXPECT_DOUBLE_EQ(VertexBisectorBearing(0, 0, 0, 10, 0, 10.5, 10, 10), -1.0);
}

TEST(EndPoints, AlongArcsWithOffsets)
{
    double x = 0, y = 0;
    ArcEndPoint(0, 0, 5 * M_PI, 0, 90, &x, &y);
    EXPECT_NEAR(x, 10, kTol);
    EXPECT_NEAR(y, 10, kTol);
    ArcEndPointOffset(0, 0, 2, 5 * M_PI, 0, 90, &x, &y); // 2 m right of eastward: south
    EXPECT_NEAR(x, 10, kTol);
    EXPECT_NEAR(y, 8, kTol);
    // Start 3 m right of a northward track, end 2 m right after turning east.
    ArcPointBetweenOffsets(3, 0, 3, 100, 2, 100 + 5 * M_PI, 0, 90, &x, &y);
    EXPECT_NEAR(x, 10, kTol);
    EXPECT_NEAR(y, 8, kTol);
}

TEST(DeadReckonArc, TurnsAndMirrors)
{
    double x = 0, y = 0;
    EXPECT_FALSE(DeadReckonArc(&x, &y, 0, 0, 1, 10));
    EXPECT_FALSE(DeadReckonArc(&x, &y, 1, 0, 1, 0));
    EXPECT_TRUE(DeadReckonArc(&x, &y, 2, 90, 0, 5));
    EXPECT_NEAR(x, 10, kTol);
    EXPECT_NEAR(y, 0, kTol);
    // A full circle returns to the start.
    x = y = 0;
    EXPECT_TRUE(DeadReckonArc(&x, &y, 1, 30, 1, 360));
    EXPECT_NEAR(x, 0, kTol);
    EXPECT_NEAR(y, 0, kTol);
    // 270 degrees to starboard from heading north on a circle of radius R = 360 / 2 pi
    // ends at (R, -R); the port turn at the mirror (-R, -R).
    const double R = 360 / (2 * M_PI);
    x = y = 0;
    DeadReckonArc(&x, &y, 1, 0, 1, 270);
    EXPECT_NEAR(x, R, 1e-9);
    EXPECT_NEAR(y, -R, 1e-9);
    x = y = 0;
    DeadReckonArc(&x, &y, 1, 0, -1, 270);
    EXPECT_NEAR(x, -R, 1e-9);
    EXPECT_NEAR(y, -R, 1e-9);
    // A quarter turn, then scaled moves.
    x = y = 0;
    DeadReckonArcScaled(&x, &y, 1, 0, 1, 2, 4, 90);
    EXPECT_NEAR(x, R / 2, 1e-9);
    EXPECT_NEAR(y, R / 4, 1e-9);
    EXPECT_FALSE(DeadReckonArcScaled(&x, &y, 1, 0, 1, 0.0001, 4, 90));
}

TEST(PositionAgainstSegment, StraightAndArc)
{
    double along, remaining, offset, length, bearing;
    PositionAgainstSegment(0, 0, 0, 10, 0, -2, -3, &along, &remaining, &offset, &length, &bearing);
    EXPECT_NEAR(along, -3, kTol);
    EXPECT_NEAR(remaining, 13, kTol);
    EXPECT_NEAR(offset, -2, kTol);
    EXPECT_NEAR(length, 10, kTol);
    EXPECT_NEAR(bearing, 0, kTol);
    PositionAgainstSegment(0, 0, 0, 10, 0, 4, 6, &along, &remaining, &offset, &length, &bearing);
    EXPECT_NEAR(along, 6, kTol);
    EXPECT_NEAR(offset, 4, kTol);
    // Starboard quarter arc about (10, 0); the point lies 2 m outside its middle.
    const double s = std::sqrt(0.5);
    for (double r : {10.0, -10.0}) {
        const double cx = r > 0 ? 10 : -10;
        const double ex = r > 0 ? 10 : -10;
        const double px = cx + (r > 0 ? -12 * s : 12 * s);
        PositionAgainstSegment(0, 0, ex, 10, r, px, 12 * s, &along, &remaining, &offset, &length,
                               &bearing);
        EXPECT_NEAR(length, 5 * M_PI, 1e-9) << r;
        EXPECT_NEAR(along, 2.5 * M_PI, 1e-9) << r;
        EXPECT_NEAR(remaining, 2.5 * M_PI, 1e-9) << r;
        EXPECT_NEAR(offset, r > 0 ? -2 : 2, 1e-9) << r; // outside a starboard turn is left
        EXPECT_NEAR(bearing, r > 0 ? 45 : 315, 1e-9) << r;
    }
}

TEST(PointAtChainage, StraightArcAndReversed)
{
    double x = 0, y = 0;
    EXPECT_NEAR(PointAtChainage(105, 0, 0, 100, 0, 10, 110, 0, &x, &y), 0, 1e-12);
    EXPECT_NEAR(y, 5, 1e-12);
    // Starboard quarter circle about (10, 0) from (0, 0) to (10, 10), KP 0 to 5 pi.
    const double L = 5 * M_PI;
    EXPECT_NEAR(PointAtChainage(0, 0, 0, 0, 10, 10, L, 10, &x, &y), 0, 1e-9);
    EXPECT_DOUBLE_EQ(x, 0);
    EXPECT_NEAR(PointAtChainage(L / 2, 0, 0, 0, 10, 10, L, 10, &x, &y), M_PI / 4, 1e-9);
    EXPECT_NEAR(x, 10 - 10 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(y, 10 * std::sqrt(0.5), 1e-9);
    // The same section stored end to start: the point is the same, the bearing turned.
    const double b = PointAtChainage(L / 2, 10, 10, L, 0, 0, 0, -10, &x, &y);
    EXPECT_NEAR(x, 10 - 10 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(y, 10 * std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(b, M_PI / 4 + M_PI, 1e-9);
}

TEST(Circles, LineCircleAndSpecialArcCases)
{
    double xa, ya, xb, yb;
    EXPECT_EQ(LineCircleIntersect(-10, 0, 10, 0, 0, 0, 5, &xa, &ya, &xb, &yb), 2);
    EXPECT_NEAR(std::fabs(xa), 5, 1e-12);
    EXPECT_NEAR(xa + xb, 0, 1e-12);
    EXPECT_EQ(LineCircleIntersect(-10, 5, 10, 5, 0, 0, 5, &xa, &ya, nullptr, nullptr), 1);
    EXPECT_NEAR(xa, 0, 1e-12);
    EXPECT_NEAR(ya, 5, 1e-12);
    EXPECT_EQ(LineCircleIntersect(-10, 6, 10, 6, 0, 0, 5, &xa, &ya, &xb, &yb), 0);
    EXPECT_EQ(xa, 0);

    double x = 0, y = 0;
    int q = 0;
    // A line along the arc's start bearing meets it at the start.
    EXPECT_EQ(ArcSegmentIntersect(10, 0, 90, 0, 0, 0, -5, 0, 20, &x, &y, &q), 1);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    EXPECT_EQ(q, 2);
    // A general crossing is not one of the special cases.
    EXPECT_EQ(ArcSegmentIntersect(10, 0, 90, 0, 0, 1, 0, 2, 20, &x, &y, &q), 0);
    EXPECT_TRUE(IsOnArcSide(0, 0, 0, 1, 1, 2, 2));
    EXPECT_FALSE(IsOnArcSide(1, 0, 0, 1, 1, 1, 0)); // 90 is not <= 45
    EXPECT_TRUE(IsOnArcSide(2, 0, 0, 1, 1, 1, 0));
    EXPECT_TRUE(IsOnArcSide(4, 0, 0, 1, 0, 1, 1));
}

} // namespace
