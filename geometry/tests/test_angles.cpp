/*
 * Pins down how the angle helpers behave at their edges: which end of each range is kept, what
 * tiny negatives round to, and what zero, NaN and oversized input give. Each test stands alone and
 * shares no mutable state; tables of cases print their input on failure so the bad row can be
 * found. Exact comparison is used where the arithmetic should land on the value, a tolerance where
 * pi or trigonometry enters.
 */
#include "geometry/Angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case1 {
    double in;
    double out;
};

TEST(NormalizeAngle360, ReducesIntoHalfOpenRange)
{
    const Case1 cases[] = {
        {0.0, 0.0},     {360.0, 0.0},   {-360.0, 0.0},  {720.0, 0.0},     {3600.0, 0.0},
        {-1.0, 359.0},  {370.0, 10.0},  {7200.5, 0.5},  {-7200.5, 359.5}, {359.5, 359.5},
        {-3601.0, 359.0},
        // A tiny negative angle plus 360 rounds to 360.0, which is outside [0, 360).
        {-1e-14, 0.0},
    };
    for (const auto& c : cases) {
        // The range checks are not redundant: EXPECT_DOUBLE_EQ accepts a few units in the last
        // place, so a minute negative result would still pass as 0.
        const double r = NormalizeAngle360(c.in);
        EXPECT_DOUBLE_EQ(r, c.out) << c.in;
        EXPECT_GE(r, 0.0) << c.in;
        EXPECT_LT(r, 360.0) << c.in;
    }
}

TEST(NormalizeAngle360, NaNUnchangedAndHugeValuesFinish)
{
    EXPECT_TRUE(std::isnan(NormalizeAngle360(kNaN)));
    // The truncation form loses the remainder of huge angles; the result must still
    // land in range (and the call must return).
    for (double a : {1e20, -1e20, 1e300, -1e300}) {
        const double r = NormalizeAngle360(a);
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 360.0);
    }
}

TEST(NormalizeAngle180, HalfOpenAtMinus180)
{
    // Here the upper end is kept, so -180 becomes 180 and 181 becomes 181 - 360 = -179.
    const Case1 cases[] = {{180.0, 180.0}, {-180.0, 180.0}, {181.0, -179.0}, {-1e-14, 0.0},
                           {540.0, 180.0}, {-90.0, -90.0}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(NormalizeAngle180(c.in), c.out) << c.in;
}

TEST(OtherRanges, GonAndRadians)
{
    EXPECT_DOUBLE_EQ(NormalizeGon400(-100.0), 300.0);
    EXPECT_DOUBLE_EQ(NormalizeGon400(400.0), 0.0);
    // -1e-14 + 400 rounds to exactly 400, so a plain addition would leave the half-open range.
    EXPECT_LT(NormalizeGon400(-1e-14), 400.0);
    EXPECT_DOUBLE_EQ(NormalizeGon200(300.0), -100.0);
    EXPECT_DOUBLE_EQ(NormalizeGon200(200.0), 200.0);
    EXPECT_NEAR(NormalizeRad2Pi(-M_PI / 2), 3 * M_PI / 2, 1e-15);
    EXPECT_LT(NormalizeRad2Pi(-1e-17), 2 * M_PI);
    EXPECT_NEAR(NormalizeRadPi(3 * M_PI / 2), -M_PI / 2, 1e-15);
    // The remainder keeps the sign of its input: -7 + 2 pi is about -0.717 and is not lifted to a
    // positive angle.
    EXPECT_NEAR(ModTwoPi(-7.0), -7.0 + 2 * M_PI, 1e-15);
    EXPECT_DOUBLE_EQ(WrapOnce(-10.0, 360.0), 350.0);
    EXPECT_DOUBLE_EQ(WrapOnce(800.0, 360.0), 440.0); // one step only
    EXPECT_DOUBLE_EQ(WrapOnce(5.0, 0.0), 5.0);
}

TEST(WrapToRange, OnePeriodEitherSide)
{
    // The last argument, 99, comes back when one period is not enough: 800 - 360 = 440 is still
    // above 360. Which end is kept depends on the range: 360 becomes 0 in 0..360, but -180 becomes
    // 180 in -180..180.
    struct C {
        double x, lo, hi, out;
    } cases[] = {
        {-190, -180, 180, 170}, {540, 0, 360, 180}, {800, 0, 360, 99}, {360, 0, 360, 0},
        {-180, -180, 180, 180}, {180, -180, 180, 180}, {-10, 0, 360, 350},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(WrapToRange(c.x, c.lo, c.hi, 99.0), c.out) << c.x;
}

TEST(Differences, WrapAndMeans)
{
    EXPECT_DOUBLE_EQ(AngleDifference(10, 350), 20);
    EXPECT_DOUBLE_EQ(AngleDifference(350, 10), -20);
    // Only one turn is taken off, so 800 gives 440 and not 80.
    EXPECT_DOUBLE_EQ(AngleDifference(800, 0), 440);
    EXPECT_DOUBLE_EQ(PlainDifference(10, 350), -340);
    // The plain average, 180, would point the opposite way.
    EXPECT_DOUBLE_EQ(MeanAngle360(350, 10), 0);
    EXPECT_DOUBLE_EQ(MeanAngle360(10, 30), 20);
    EXPECT_DOUBLE_EQ(MeanAngle180(170, -170), 180);
    EXPECT_DOUBLE_EQ(AngleRate(10, 350, 2), 10);
    EXPECT_DOUBLE_EQ(AngleRate(10, 350, 0), 0);
    EXPECT_TRUE(IsAngleWithin(355, 4, 10));
    EXPECT_FALSE(IsAngleWithin(355, 5, 10)); // strict
}

TEST(IsBetweenBearings, InsideTheSmallerAngle)
{
    // The order of a and b does not matter, and a reference equal to a limit counts as outside.
    struct C {
        double ref, a, b;
        bool inside;
    } cases[] = {
        {0, 350, 10, true}, {0, 10, 350, true}, {180, 350, 10, false}, {10, 10, 20, false},
        {5, 0, 180, false}, // a half turn has no smaller side
        {90, 0, 170, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsBetweenBearings(&c.ref, &c.a, &c.b), c.inside) << c.ref << " " << c.a << " " << c.b;
}

TEST(Interpolation, Angles)
{
    EXPECT_DOUBLE_EQ(InterpolateBearing(0.5, 350, 10), 0);
    EXPECT_DOUBLE_EQ(InterpolateBearing(0.25, 350, 10), 355);
    EXPECT_DOUBLE_EQ(InterpolateAngle360(0, 10, 350, 10, 5), 0);
    // Three quarters of the 20 degree short way from 350 is 365, reduced to 5.
    EXPECT_DOUBLE_EQ(InterpolateAngle360(0, 10, 350, 10, 7.5), 5);
    EXPECT_DOUBLE_EQ(InterpolateAngle360(0, 10, 350, 10, 30), 10); // clamped, no extrapolation
    EXPECT_DOUBLE_EQ(InterpolateAngle180(0, 10, 170, -170, 5), 180);
    EXPECT_DOUBLE_EQ(InterpolateAngle180(0, 10, 170, -170, 7.5), -175);
    // With equal abscissae there is no slope, so the mean of 20 and 40 is expected.
    EXPECT_DOUBLE_EQ(InterpolateAngle360(3, 3, 20, 40, 100), 30); // degenerate abscissae
    // An angle of -1 counts as missing: the other angle is returned alone, or 0 when both are
    // missing.
    EXPECT_DOUBLE_EQ(InterpolateAngleInUnits(0, 1, -1.0, 30, 0.5, 1), 30);
    EXPECT_DOUBLE_EQ(InterpolateAngleInUnits(0, 1, -1.0, -1.0, 0.5, 1), 0);
    EXPECT_DOUBLE_EQ(InterpolateAngleInUnits(0, 1, 30, -1.0, 0.5, 1), 30);
    EXPECT_DOUBLE_EQ(InterpolateAngleInUnits(0, 10, 350, 10, 5, 0), 360); // not reduced
    // Radians: s = 180 / pi degrees per unit.
    EXPECT_NEAR(InterpolateAngleInUnits(0, 1, 6.0, 0.5, 0.5, kRadToDeg),
                6.0 + (0.5 + 2 * M_PI - 6.0) / 2, 1e-12);
}

TEST(Bearings, FromDelta)
{
    // Coincident points give 0. The last case lies so little west of north that it must snap to 0
    // instead of nearly 360.
    struct C {
        double dx, dy, b;
    } cases[] = {{0, 0, 0}, {1, 0, 90}, {0, -1, 180}, {-1, 0, 270}, {1, 1, 45}, {-1e-12, 1, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(BearingFromDelta(c.dx, c.dy), c.b, 1e-12) << c.dx << " " << c.dy;
    EXPECT_NEAR(BearingRadFromDelta(-1, 0), 1.5 * M_PI, 1e-15);
    // Just west of north but outside the 1e-10 guard.
    EXPECT_GT(BearingFromDelta(-1e-9, 1), 359.99);
}

TEST(Bearings, TangentOfArcs)
{
    // Half circle to starboard from (0, 0) to (0, 10): leaves westward, arrives eastward.
    EXPECT_NEAR(TangentBearing(0, 0, 0, 10, 5, true), 270, 1e-9);
    EXPECT_NEAR(TangentBearing(0, 0, 0, 10, 5, false), 90, 1e-9);
    // A negative radius turns to port, which swaps the two half-circle bearings.
    EXPECT_NEAR(TangentBearing(0, 0, 0, 10, -5, true), 90, 1e-9);
    EXPECT_NEAR(TangentBearing(0, 0, 0, 10, -5, false), 270, 1e-9);
    EXPECT_NEAR(TangentBearing(0, 0, 0, 10, 0), 0, 1e-12); // chord
    // Quarter circle of radius 10 to starboard from (0, 0) to (10, 10): north, then east.
    EXPECT_NEAR(TangentBearing(0, 0, 10, 10, 10, true), 0, 1e-9);
    // The chord bears 45 and the half angle is asin(7.07 / 10) = 45 degrees, so the tangents are
    // 45 - 45 = 0 and 45 + 45 = 90.
    EXPECT_NEAR(TangentBearing(0, 0, 10, 10, 10, false), 90, 1e-9);
    // A chord longer than the diameter is treated as a half circle.
    EXPECT_NEAR(TangentBearingFromDelta(0, 30, 5, true), 270, 1e-9);
    EXPECT_NEAR(TangentBearingRad(0, 0, 10, 10, 10, false), M_PI / 2, 1e-12);
}

TEST(Dms, SplitAndJoin)
{
    int32_t d = 0, m = 0;
    double s = 0;
    char h = 0;
    // The sign survives only in the hemisphere letter, since zero degrees cannot carry it.
    DegreesToDms(-0.5, true, &d, &m, &s, &h);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 0, 1e-9);
    EXPECT_EQ(h, 'S');
    DegreesToDms(-0.0, false, &d, &m, &s, &h);
    EXPECT_EQ(h, 'E');
    // 0.5043 * 60 = 30.258 minutes, and 0.258 * 60 = 15.48 seconds.
    DegreesToDms(52.5043, false, &d, &m, &s, &h);
    EXPECT_EQ(d, 52);
    EXPECT_EQ(m, 30);
    EXPECT_NEAR(s, 15.48, 1e-9);
    double mi = 0;
    EXPECT_EQ(DegreesToDm(-4.25, false, &d, &mi, &h), 'W');
    EXPECT_EQ(d, 4);
    EXPECT_DOUBLE_EQ(mi, 15.0);
    EXPECT_DOUBLE_EQ(DmsToDegrees(4, 15, 36, 'w'), -(4 + 15 / 60.0 + 36 / 3600.0));
    EXPECT_DOUBLE_EQ(DmsToDegrees(4, 15, 36, 'N'), 4 + 15 / 60.0 + 36 / 3600.0);
    // The one shared conversion also takes single-precision seconds and the record.
    EXPECT_DOUBLE_EQ(DmsToDegrees(4, 15, 36.0f, 'S'), -(4 + 15 / 60.0 + 36 / 3600.0));
    sDms dms;
    dms.degrees = 4;
    dms.minutes = 15;
    dms.seconds = 36.0f;
    dms.hemisphere = 'W';
    EXPECT_DOUBLE_EQ(DmsToDegrees(dms), -(4 + 15 / 60.0 + 36 / 3600.0));
}

TEST(Rounding, HalfAwayFromZeroAndLimits)
{
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-2.5), -3);
    EXPECT_EQ(RoundToInt(2.4999), 2);
    // Values outside int32 and NaN all give the minimum, so callers cannot tell them from a true
    // minimum.
    EXPECT_EQ(RoundToInt(1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundToInt(-1e12), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundToInt(kNaN), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(RoundToInt(2147483647.0), 2147483647);
    EXPECT_DOUBLE_EQ(RoundToScale(1.2345, 100), 1.23);
    EXPECT_DOUBLE_EQ(RoundToScale(1e10, 100), 1e10); // out of range: unchanged
    EXPECT_DOUBLE_EQ(RoundToStep(7.3, 0.5), 7.5);
    EXPECT_DOUBLE_EQ(RoundToStep(7.3, 0), 0);
    // 1.005 is stored slightly below its decimal value, so it rounds down.
    EXPECT_DOUBLE_EQ(RoundToDecimals(1.005, 2), 1.0);
    EXPECT_DOUBLE_EQ(RoundToDecimals(-1.25, 1), -1.3);
    EXPECT_DOUBLE_EQ(RoundToDecimals(123.456, 0), 123);
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs its own check.
    const double z = RoundToDecimals(-0.004, 2);
    EXPECT_EQ(z, 0.0);
    EXPECT_FALSE(std::signbit(z));
}

} // namespace
