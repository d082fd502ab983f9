// The series of the geodetic latitude in the conformal and the authalic
// latitude: after the closed forward formulas they give the latitude back
// to the rounding of doubles on every ellipsoid of the earth's shape.
#include "geo2/objects/latitude_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Hvl::geo2;

namespace {

constexpr double series_pi = std::numbers::pi;

double series_conformal(double phi, double e)
{
    return std::atan(std::sinh(std::asinh(std::tan(phi)) - e * std::atanh(e * std::sin(phi))));
}

double series_q(double s, double e)
{
    const double e2 = e * e;
    return (1.0 - e2) * (s / (1.0 - e2 * s * s) + std::atanh(e * s) / e);
}

double series_authalic(double phi, double e)
{
    return std::asin(series_q(std::sin(phi), e) / series_q(1.0, e));
}

double series_sum(const latitude_series& s, double x)
{
    return x + sine_series_sum(s, std::sin(2.0 * x), std::cos(2.0 * x));
}

struct series_shape {
    const char* name;
    double a, inverse_flattening;
};

TEST(LatitudeSeries, InverseOfTheClosedFormsToRounding)
{
    const series_shape shapes[] = {
        {"WGS 84", 6378137.0, 298.257223563},   {"GRS 1980", 6378137.0, 298.257222101},
        {"Clarke 1866", 6378206.4, 294.9786982}, {"Bessel 1841", 6377397.155, 299.1528128},
        {"Airy 1830", 6377563.396, 299.3249646}, {"International 1924", 6378388.0, 297.0},
    };
    for (const series_shape& shape : shapes) {
        const double f = 1.0 / shape.inverse_flattening;
        const double e = std::sqrt(f * (2.0 - f));
        const double n = third_flattening_of_eccentricity(e);
        EXPECT_NEAR(n, f / (2.0 - f), 1e-18) << shape.name;
        const latitude_series conformal = geodetic_from_conformal_series(n);
        const latitude_series authalic = geodetic_from_authalic_series(n);
        double worst_conformal = 0.0, worst_authalic = 0.0;
        for (double deg = -90.0; deg <= 90.0; deg += 0.25) {
            const double phi = deg * series_pi / 180.0;
            worst_conformal = std::fmax(worst_conformal, std::fabs(series_sum(conformal, series_conformal(phi, e)) - phi));
            // Nearer the poles the arc sine of the forward formula loses the
            // digits, not the series.
            if (std::fabs(deg) <= 80.0)
                worst_authalic = std::fmax(worst_authalic, std::fabs(series_sum(authalic, series_authalic(phi, e)) - phi));
        }
        // A coefficient wrong at the fifth order in n would show as 1e-14.
        EXPECT_LT(worst_conformal, 4e-15) << shape.name;
        EXPECT_LT(worst_authalic, 4e-15) << shape.name;
    }
}

TEST(LatitudeSeries, SphereAndLimit)
{
    EXPECT_EQ(third_flattening_of_eccentricity(0.0), 0.0);
    for (double c : geodetic_from_conformal_series(0.0).c)
        EXPECT_EQ(c, 0.0);
    for (double c : geodetic_from_authalic_series(0.0).c)
        EXPECT_EQ(c, 0.0);
    // The first terms: 2n - 2n^2/3 and 4n/3 + 4n^2/45.
    EXPECT_NEAR(geodetic_from_conformal_series(1e-6).c[0], 2e-6 - 2e-12 / 3.0, 1e-17);
    EXPECT_NEAR(geodetic_from_authalic_series(1e-6).c[0], 4e-6 / 3.0 + 4e-12 / 45.0, 1e-17);
    // At the poles the series leaves the latitude as it is.
    EXPECT_NEAR(series_sum(geodetic_from_conformal_series(0.0017), series_pi / 2.0), series_pi / 2.0, 1e-16);
    // e = 0.2 (n near 0.01) is the last shape the series serves.
    EXPECT_LT(third_flattening_of_eccentricity(0.19), series_third_flattening_limit);
    EXPECT_GT(third_flattening_of_eccentricity(0.21), series_third_flattening_limit);
}

} // namespace
