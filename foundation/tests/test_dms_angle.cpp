/*
 * Checks the angle type that splits decimal degrees into parts, the packed number forms, and the
 * rounding and text built on that split. A packed number holds minutes and seconds as digits:
 * D.MMSSss or, as an "integer" form, DDMMSS.ss, with matching forms that stop at the minutes. The
 * split only truncates, so exact-looking output depends on a later rounding step. round_dms and
 * bias_for_truncation change a single angle in place but return a changed copy of a pair. Pairs
 * take longitude first.
 */
#include "foundation/dms_angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Hvl;

namespace
{
constexpr double tol_deg = 1e-12; // far below a micro-second of arc (2.8e-10 deg)
}

TEST(PackedDms, ToDegrees)
{
    // 4 degrees 53 minutes 1.95 seconds, the prime meridian of Amsterdam.
    EXPECT_NEAR(packed_dms_to_degrees(4.530195), 4.883875, tol_deg);
    // The integer form is the packed one with the point moved four places, or two for degrees and
    // minutes. The parts add up as 4 + 53/60 + 1.95/3600 = 4.883875.
    EXPECT_NEAR(integer_dms_to_degrees(45301.95), 4.883875, tol_deg);
    EXPECT_NEAR(packed_dms_to_degrees(-4.530195), -4.883875, tol_deg);
    EXPECT_NEAR(integer_dms_to_degrees(-45301.95), -4.883875, tol_deg);
    // EPSG unit 9110 readings: 52.3030 is 52 deg 30' 30", -4.3000 is -4.5 deg.
    EXPECT_NEAR(packed_dms_to_degrees(52.3030), 52.0 + 30.5 / 60.0, tol_deg);
    EXPECT_NEAR(packed_dms_to_degrees(-4.3000), -4.5, tol_deg);
    EXPECT_NEAR(packed_dm_to_degrees(4.530325), 4.883875, tol_deg);
    EXPECT_NEAR(integer_dm_to_degrees(453.0325), 4.883875, tol_deg);
    EXPECT_NEAR(packed_dm_to_degrees(-52.30), -52.5, tol_deg);
    EXPECT_NEAR(integer_dm_to_degrees(-5230.0), -52.5, tol_deg);
}

TEST(PackedDms, FromDegrees)
{
    // The split alone truncates to 1.949999 seconds; rounding restores 1.95.
    const dms_angle split(4.883875);
    EXPECT_EQ(split.degrees, 4);
    EXPECT_EQ(split.minutes, 53u);
    EXPECT_EQ(split.seconds, 1u);
    EXPECT_NEAR(split.decimal_seconds, 1.949999, 1e-9);
    EXPECT_NEAR(degrees_to_packed_dms(4.883875, 2), 4.530195, tol_deg);
    // This value is 10000 times the packed one, so the tolerance is scaled alike, from 1e-12 to
    // 1e-8; the minutes form below is scaled by 100.
    EXPECT_NEAR(degrees_to_integer_dms(4.883875, 2), 45301.95, 1e-8);
    EXPECT_NEAR(degrees_to_packed_dm(4.883875, 4), 4.530325, tol_deg);
    EXPECT_NEAR(degrees_to_integer_dm(4.883875, 4), 453.0325, 1e-10);
    EXPECT_NEAR(degrees_to_packed_dms(-4.883875, 2), -4.530195, tol_deg);
    EXPECT_NEAR(degrees_to_packed_dm(-4.883875, 4), -4.530325, tol_deg);
}

TEST(PackedDms, RoundTripWithinHalfAUnit)
{
    // Values such as 10.999999 and -179.9999999 round up into the next degree at few decimals, so
    // the carry is covered for both signs.
    for (double a : {0.0, 4.883875, -4.883875, 52.5043, 10.999999, -179.9999999, 89.1234567, 359.0001}) {
        for (int d = 0; d <= 5; ++d) {
            // Half of the last decimal of a second, in degrees: two decimals give 0.005 / 3600,
            // about 1.4e-6. The added 1e-9 covers the split's own loss of up to a millionth of a
            // second, 2.8e-10 degrees.
            const double half_unit_deg = 0.5 * std::pow(10.0, -d) / 3600.0;
            EXPECT_NEAR(packed_dms_to_degrees(degrees_to_packed_dms(a, d)), a, half_unit_deg + 1e-9)
                << a << " " << d;
            EXPECT_NEAR(integer_dms_to_degrees(degrees_to_integer_dms(a, d)), a, half_unit_deg + 1e-9)
                << a << " " << d;
            const double half_minute_deg = 0.5 * std::pow(10.0, -d) / 60.0;
            EXPECT_NEAR(packed_dm_to_degrees(degrees_to_packed_dm(a, d)), a, half_minute_deg + 1e-9)
                << a << " " << d;
        }
    }
}

TEST(DmsAngle, SignThreshold)
{
    // Tiny negative angles count as zero, so noise from a calculation doesn't turn into a south or
    // west sign. The limit lies between 5e-11 and 2e-10 degrees.
    EXPECT_FALSE(dms_angle(-5e-11).negative);
    EXPECT_FALSE(dms_angle(0.0).negative);
    EXPECT_TRUE(dms_angle(-2e-10).negative);
    EXPECT_EQ(degrees_to_packed_dms(-5e-11, 2), 0.0);
    const dms_angle a(-52.5);
    EXPECT_TRUE(a.negative);
    EXPECT_EQ(a.degrees, 52);
    // The parts hold the size of the angle; the sign is kept only in the negative flag.
    EXPECT_DOUBLE_EQ(a.decimal_degrees, 52.5);
    EXPECT_DOUBLE_EQ(a.decimal_minutes, 30.0);
}

TEST(DmsAngle, UnrepresentableAnglesStayDefined)
{
    // Converting such values to an integer is undefined in C++, so the constructor has to catch
    // them first. Only the ranges of the parts are checked, and the rounding calls just have to
    // complete.
    for (double a :
         {std::numeric_limits<double>::quiet_NaN(), 1e300, -std::numeric_limits<double>::infinity()}) {
        dms_angle d(a);
        EXPECT_LT(d.decimal_seconds, 60.0);
        EXPECT_LT(d.minutes, 60u);
        round_dms(d, 3, 1);
        round_dms(d, 3, 3);
    }
}

TEST(RoundDms, CarryByMode)
{
    // The third argument of round_dms picks the part to round: 3 seconds, 2 minutes, 1 degrees. At
    // two decimals 59.996 s becomes 60.00, so mode 3 has to carry through minute 59 into degree
    // 11.
    const double a = 10.0 + 59.0 / 60.0 + 59.996 / 3600.0;
    dms_angle m3(a);
    round_dms(m3, 2, 3);
    EXPECT_EQ(m3.degrees, 11);
    EXPECT_EQ(m3.minutes, 0u);
    EXPECT_EQ(m3.seconds, 0u);
    EXPECT_EQ(m3.decimal_seconds, 0.0);

    dms_angle m2(a);
    round_dms(m2, 2, 2);
    EXPECT_EQ(m2.degrees, 11);
    EXPECT_EQ(m2.minutes, 0u);
    EXPECT_EQ(m2.decimal_minutes, 0.0);

    dms_angle m1(a);
    round_dms(m1, 2, 1);
    EXPECT_EQ(m1.degrees, 11); // 10.9999... rounds to 11.00
    EXPECT_NEAR(m1.decimal_degrees, 11.0, 1e-12);
}

TEST(RoundDms, FullCircleInModeOne)
{
    dms_angle below(359.6);
    round_dms(below, 1, 1);
    // After rounding, the whole degrees are those nearest to the decimal value, with 360 wrapped
    // to 0. So 359.6 keeps its decimal value while degrees becomes 0; the two fields must not be
    // added together.
    EXPECT_EQ(below.degrees, 0);
    EXPECT_NEAR(below.decimal_degrees, 359.6, 1e-12);

    dms_angle at(359.99);
    // Here the decimal value itself rounds to 360.0, so it wraps to 0 as well.
    round_dms(at, 1, 1);
    EXPECT_EQ(at.degrees, 0);
    EXPECT_EQ(at.decimal_degrees, 0.0);

    dms_angle plain(12.4);
    round_dms(plain, 0, 1);
    EXPECT_EQ(plain.degrees, 12);
    EXPECT_EQ(plain.decimal_degrees, 12.0);
}

TEST(RoundDms, SecondsCarryWrapsTheCircle)
{
    // The carry runs through seconds and minutes to degree 360, which wraps to 0 in this mode too.
    dms_angle a(359.0 + 59.0 / 60.0 + 59.9996 / 3600.0);
    round_dms(a, 3, 3);
    EXPECT_EQ(a.degrees, 0);
    EXPECT_EQ(a.minutes, 0u);
}

TEST(RoundDms, PairIsRoundedAlikeAndCopied)
{
    const dms_angle_pair pair(4.883875, -52.5043);
    const dms_angle_pair rounded = round_dms(pair, 1, 3);
    EXPECT_NEAR(pair.longitude.decimal_seconds, 1.949999, 1e-9); // the source stays
    // 1.949999 lies just below the half and goes to 1.9, though the exact 1.95 would be a tie.
    EXPECT_NEAR(rounded.longitude.decimal_seconds, 1.9, 1e-12);
    EXPECT_NEAR(rounded.latitude.decimal_seconds, 15.5, 1e-12);
    // The whole seconds are rounded from 15.5, not cut off, so they can exceed the decimal
    // seconds.
    EXPECT_EQ(rounded.latitude.seconds, 16u);
    EXPECT_TRUE(rounded.latitude.negative);
}

TEST(BiasForTruncation, LowersAboveHalfAUnit)
{
    dms_angle a(52.5043);
    bias_for_truncation(a, 1);
    // Half a unit is taken off so that later rounding acts like truncation: 15.48 - 0.05 = 15.43
    // rounds to 15.4, not 15.5. The same 0.05 comes off the decimal degrees, counted in degrees.
    EXPECT_NEAR(a.decimal_seconds, 15.48 - 0.05, 1e-9);
    EXPECT_NEAR(a.decimal_degrees, 52.5043 - 0.05, 1e-12);

    // 0.03 s is less than the half unit of 0.05 and would turn negative, so it stays unchanged.
    dms_angle small(0.03 / 3600.0);
    const double before = small.decimal_seconds;
    bias_for_truncation(small, 1);
    EXPECT_EQ(small.decimal_seconds, before);

    const double values[2] = {4.883875, 52.5043};
    const dms_angle_pair biased = bias_for_truncation(dms_angle_pair(values), 2);
    EXPECT_NEAR(biased.longitude.decimal_seconds, 1.949999 - 0.005, 1e-9);
    EXPECT_NEAR(biased.latitude.decimal_seconds, 15.48 - 0.005, 1e-9);
}

TEST(DmsPairText, BothOrdersAndEncodings)
{
    const dms_angle_pair pair(4.883875, 52.5043);
    EXPECT_EQ(format_dms_pair_lat_lon(pair), " 52\xC2\xB0"
                                             "30'15.480\"N   4\xC2\xB0"
                                             "53'01.950\"E");
    EXPECT_EQ(format_dms_pair_lon_lat(pair), "  4\xC2\xB0"
                                             "53'01.950\"E  52\xC2\xB0"
                                             "30'15.480\"N");
    EXPECT_EQ(format_dms_pair_lat_lon_w(pair), u" 52\u00B030'15.480\"N   4\u00B053'01.950\"E");
    EXPECT_EQ(format_dms_pair_lon_lat_w(pair), u"  4\u00B053'01.950\"E  52\u00B030'15.480\"N");

    // With 0 whole degrees, only the sign flag can supply the "S" for -0.25.
    const dms_angle_pair west_south(-123.5, -0.25);
    EXPECT_EQ(format_dms_pair_lat_lon(west_south), "  0\xC2\xB0"
                                                   "15'00.000\"S 123\xC2\xB0"
                                                   "30'00.000\"W");
}
