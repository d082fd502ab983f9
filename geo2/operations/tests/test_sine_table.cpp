// The node-table sine and cosine agree with the library's within one unit
// in the last place (and 1e-18 near their zeros), and hand every angle
// outside their reach to it.
#include "geo2/operations/sine_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Hvl::geo2;

namespace {

// One unit in the last place of v, and no less than 1e-18: near a zero of
// the sine or the cosine away from angle 0 the error is one of absolute
// size (the rounding of the difference's term, 3.9e-3 at most).
double sine_table_ulp(double v)
{
    const double a = std::fabs(v);
    return std::max(std::nextafter(a, std::numeric_limits<double>::infinity()) - a, 1e-18);
}

void expect_within_one_ulp(double angle)
{
    double s = 0.0, c = 0.0;
    table_sincos(angle, s, c);
    EXPECT_LE(std::fabs(s - std::sin(angle)), sine_table_ulp(std::sin(angle))) << "angle " << angle;
    EXPECT_LE(std::fabs(c - std::cos(angle)), sine_table_ulp(std::cos(angle))) << "angle " << angle;
}

TEST(SineTable, NodesHalfwaysAndEdgesOfTheReach)
{
    for (const double angle : {1.0 / 128, -1.0 / 128, 201.0 / 128, 1.5 / 128, -2.5 / 128, 0.5 / 128, 1e-300,
                               -1e-12, 1.5707963267948966, -1.5707963267948966, 3.14, -3.14, 3.0 + 0.5 / 128,
                               0.78539816339744828, 1.0})
        expect_within_one_ulp(angle);
}

TEST(SineTable, ZeroKeepsItsSign)
{
    double s = 1.0, c = 0.0;
    table_sincos(-0.0, s, c);
    EXPECT_EQ(s, 0.0);
    EXPECT_TRUE(std::signbit(s));
    EXPECT_EQ(c, 1.0);
    table_sincos(0.0, s, c);
    EXPECT_FALSE(std::signbit(s));
    EXPECT_EQ(c, 1.0);
}

TEST(SineTable, AnglesBeyondTheReachAreTheLibrarys)
{
    const double inf = std::numeric_limits<double>::infinity();
    for (const double angle : {3.1400000000000006, -3.1400000000000006, 3.141592653589793, -3.141592653589793, 7.5,
                               -100.25, 1e300}) {
        double s = 0.0, c = 0.0;
        table_sincos(angle, s, c);
        EXPECT_EQ(s, std::sin(angle)) << angle;
        EXPECT_EQ(c, std::cos(angle)) << angle;
    }
    for (const double angle : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        double s = 0.0, c = 0.0;
        table_sincos(angle, s, c);
        EXPECT_TRUE(std::isnan(s)) << angle;
        EXPECT_TRUE(std::isnan(c)) << angle;
    }
}

// Over the whole reach and near zero: never more than one unit off; over
// the reach off at all in only about one case of a hundred (small values
// away from angle 0 differ more often, by absolute amounts below 1e-18).
TEST(SineTable, RandomAnglesWithinOneUnitInTheLastPlace)
{
    std::mt19937_64 random(128);
    std::uniform_real_distribution<double> wide(-3.14, 3.14);
    std::uniform_real_distribution<double> narrow(-0.01, 0.01);
    int differing_wide = 0;
    int wide_count = 0;
    for (int i = 0; i < 200000; ++i) {
        const bool is_wide = i % 4 != 0;
        const double angle = is_wide ? wide(random) : narrow(random);
        double s = 0.0, c = 0.0;
        table_sincos(angle, s, c);
        const double es = std::sin(angle), ec = std::cos(angle);
        ASSERT_LE(std::fabs(s - es), sine_table_ulp(es)) << "angle " << angle;
        ASSERT_LE(std::fabs(c - ec), sine_table_ulp(ec)) << "angle " << angle;
        if (is_wide) {
            ++wide_count;
            if (s != es || c != ec)
                ++differing_wide;
        }
    }
    EXPECT_LT(differing_wide, wide_count / 60);
}

} // namespace
