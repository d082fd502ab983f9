#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "projection/AuxLatitudes.h"
#include "projection/tests/projection_test_support.h"

namespace {

using projection_test::kDeg;

const double kGrs80E = std::sqrt(0.00669438002290); // GRS 80, EPSG:7019

std::string Dms(int mode, double degrees)
{
    char buffer[24];
    return FormatDms(mode, degrees * kDeg, buffer, sizeof buffer);
}

TEST(AuxLatitudes, InverseAfterForwardReturnsTheLatitude)
{
    for (double degrees = -89.0; degrees <= 89.0; degrees += 7.25) {
        const double phi = degrees * kDeg;
        // 1e-10 rad (0.6 mm) covers the stop rule of the iterations.
        EXPECT_NEAR(InverseIsometricLatitude(IsometricLatitude(phi, kGrs80E), kGrs80E), phi, 1e-10) << degrees;
        EXPECT_NEAR(InverseConformalLatitude(ConformalLatitude(phi, kGrs80E), kGrs80E), phi, 1e-10) << degrees;
        EXPECT_NEAR(InverseAuthalicLatitude(AuthalicLatitude(phi, kGrs80E, 0), kGrs80E, 0), phi, 1e-10) << degrees;
        EXPECT_NEAR(InverseAuthalicLatitude(AuthalicLatitude(phi, kGrs80E, 6), kGrs80E, 6), phi, 1e-9) << degrees;
        EXPECT_NEAR(InverseIsometricLatitudeSphere(IsometricLatitudeSphere(phi)), phi, 1e-14) << degrees;
        // Modes 0 and 6 agree to 1e-9 rad on GRS 80 both ways.
        EXPECT_NEAR(AuthalicLatitude(phi, kGrs80E, 0), AuthalicLatitude(phi, kGrs80E, 6), 1e-9) << degrees;
        EXPECT_NEAR(InverseAuthalicLatitude(phi, kGrs80E, 0), InverseAuthalicLatitude(phi, kGrs80E, 6), 1e-9)
            << degrees;
    }
    EXPECT_NEAR(InverseAuthalicLatitude(0.7, kGrs80E, 0), InverseAuthalicLatitude(0.7, kGrs80E, 6), 1e-9);
}

TEST(AuxLatitudes, SmallAnglesPassThrough)
{
    const double e = kGrs80E;
    for (double angle : {5e-9, -5e-9, 0.0}) {
        EXPECT_EQ(IsometricLatitude(angle, e), angle);
        EXPECT_EQ(IsometricLatitudeSphere(angle), angle);
        EXPECT_EQ(ConformalLatitude(angle, e), angle);
        EXPECT_EQ(AuthalicLatitude(angle, e, 0), angle);
        EXPECT_EQ(InverseIsometricLatitude(angle, e), angle);
        EXPECT_EQ(InverseConformalLatitude(angle, e), angle);
        EXPECT_EQ(InverseAuthalicLatitude(angle, e, 6), angle);
    }
    // Just above the threshold the functions compute.
    EXPECT_NE(ConformalLatitude(2e-8, e), 2e-8);
}

TEST(AuxLatitudes, SphereAndPoles)
{
    // On a sphere every auxiliary latitude is the latitude, q is 2 sin(phi).
    for (double phi : {-1.2, 0.3, 1.5}) {
        EXPECT_NEAR(ConformalLatitude(phi, 0.0), phi, 1e-15);
        EXPECT_NEAR(InverseConformalLatitude(phi, 0.0), phi, 1e-15);
        EXPECT_NEAR(AuthalicLatitude(phi, 0.0, 0), phi, 1e-12);
        EXPECT_EQ(InverseAuthalicLatitude(phi, 0.0, 0), phi);
        EXPECT_NEAR(AuthalicQ(phi, 0.0), 2.0 * std::sin(phi), 1e-15);
    }
    EXPECT_NEAR(AuthalicLatitude(std::numbers::pi / 2, kGrs80E, 0), std::numbers::pi / 2, 1e-15);
    const double pole = InverseAuthalicLatitude(std::numbers::pi / 2, kGrs80E, 0);
    EXPECT_FALSE(std::isnan(pole));
    EXPECT_NEAR(pole, std::numbers::pi / 2, 1e-6);
    EXPECT_TRUE(std::isnan(InverseConformalLatitude(std::nan(""), kGrs80E)));
    EXPECT_TRUE(std::isnan(InverseAuthalicLatitude(std::nan(""), kGrs80E, 0)));
}

TEST(AuxLatitudes, PolarStereoAndQ)
{
    const double e = kGrs80E;
    const double phi = 1.2;
    const double s = std::sin(phi);
    EXPECT_NEAR(PolarStereoT(phi, e), std::tan(std::numbers::pi / 4 - phi / 2) / std::pow((1 - e * s) / (1 + e * s), e / 2),
                1e-15);
    EXPECT_NEAR(PolarStereoT(-phi, e), PolarStereoT(phi, e), 1e-15); // symmetric about the equator
    EXPECT_NEAR(PolarStereoT(0.0, e), 1.0, 1e-15);
    EXPECT_NEAR(AuthalicQ(-phi, e), -AuthalicQ(phi, e), 1e-15);
    EXPECT_EQ(AuthalicQ(0.0, e), 0.0);
}

TEST(FormatDms, FiveModes)
{
    struct Case {
        int mode;
        double degrees;
        const char* text;
    };
    const Case cases[] = {
        {0, 52.5, "52:30:00.0000"},
        {0, -52.5, "52:30:00.0000"},
        {1, -0.5, " 0:30:00.0000S"},
        {1, 52.5, "52:30:00.0000N"},
        {2, 4.25, "  4:15:00.0000E"},
        {2, -123.456789, "123:27:24.4404W"},
        {3, 0.0, "+0:00:00.0000"},
        {3, -1.25, "-1:15:00.0000"},
        {4, -1.25, "-1:15:00.0000"},
        {4, 1.25, " 1:15:00.0000"},
        {7, 1.25, "?1:15:00.0000"},
        {1, 0.99999999, " 1:00:00.0000N"},  // the rounding carries into degrees
        {1, 1.0 + 1.0 / 60, " 1:01:00.0000N"}, // split in integers: no "0:60.0000"
        {2, 10.0 + 20.0 / 60, " 10:20:00.0000E"},
        {0, 999.99999999, "1000:00:00.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dms(c.mode, c.degrees), c.text) << c.mode << " " << c.degrees;

    char small[6];
    EXPECT_STREQ(FormatDms(1, 52.5 * kDeg, small, sizeof small), "52:30");
    EXPECT_EQ(FormatDms(1, 1.0, nullptr, 10), nullptr);
    char buffer[40];
    FormatDms(1, std::nan(""), buffer, sizeof buffer); // no crash, some text
    FormatDms(2, 1e300, buffer, sizeof buffer);
}

} // namespace
