#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "projection/Coord.h"
#include "projection/tests/projection_test_support.h"
#include "projection/DatumEllipsoid.h"
#include "projection/GeodeticKernels.h"
#include "reference_file.h"

namespace {

using projection_test::kPi;
using projection_test::kDeg;

constexpr double kTolerance = 1.5696105811844187e-14; // the series tolerance of the set-up's geodesics
constexpr double kDistanceTol = 1e-4;                 // 0.1 mm
constexpr double kAzimuthTol = 1e-9;                  // rad

double AngleDifference(double a, double b)
{
    return std::remainder(a - b, 2 * kPi);
}

struct KernelEllipsoid {
    const char* file;
    double a, inverseFlattening;
};
const KernelEllipsoid kEllipsoids[] = {
    {"wgs84", 6378137.0, 298.257223563},      // EPSG:7030
    {"intl1924", 6378388.0, 297.0},           // EPSG:7022
    {"clarke1866", 6378206.4, 294.9786982139}, // EPSG:7008
};

TEST(Geodesics, InverseAgainstGeodSolve)
{
    for (const KernelEllipsoid& e : kEllipsoids) {
        CDatumEllipsoid ellipsoid(e.file, e.a, 0.0, e.inverseFlattening, 1.0, 1.0);
        const auto rows = projection_test::ReadReferenceNumbers(std::string("geodesic_inverse_") + e.file + ".txt");
        ASSERT_GE(rows.size(), 10u) << e.file;
        for (const auto& r : rows) {
            double s, azimuth12, azimuth21;
            GeodesicInverse(ellipsoid, r[0] * kDeg, r[1] * kDeg, r[2] * kDeg, r[3] * kDeg, kTolerance, s, azimuth12,
                            azimuth21);
            const std::string legend = std::string(e.file) + " " + std::to_string(r[0]) + " " + std::to_string(r[1]) +
                                       " " + std::to_string(r[2]) + " " + std::to_string(r[3]);
            EXPECT_NEAR(s, r[6], kDistanceTol) << legend;
            EXPECT_GE(azimuth12, 0.0);
            EXPECT_LT(azimuth12, 2 * kPi);
            EXPECT_GE(azimuth21, 0.0);
            EXPECT_LT(azimuth21, 2 * kPi);
            EXPECT_NEAR(AngleDifference(azimuth12, r[4] * kDeg), 0.0, kAzimuthTol) << legend;
            // GeodSolve gives the forward azimuth at point 2; ours points back.
            EXPECT_NEAR(AngleDifference(azimuth21, r[5] * kDeg + kPi), 0.0, kAzimuthTol) << legend;
        }
    }
}

TEST(Geodesics, DirectAgainstGeodSolve)
{
    for (const KernelEllipsoid& e : kEllipsoids) {
        CDatumEllipsoid ellipsoid(e.file, e.a, 0.0, e.inverseFlattening, 1.0, 1.0);
        const auto rows = projection_test::ReadReferenceNumbers(std::string("geodesic_direct_") + e.file + ".txt");
        ASSERT_GE(rows.size(), 6u) << e.file;
        for (const auto& r : rows) {
            double phi2, lambda2, azimuth21;
            GeodesicDirect(ellipsoid, r[0] * kDeg, r[1] * kDeg, r[2] * kDeg, r[3], kTolerance, phi2, lambda2,
                           azimuth21);
            const std::string legend = std::string(e.file) + " " + std::to_string(r[0]) + " " + std::to_string(r[2]) +
                                       " " + std::to_string(r[3]);
            // 1.5e-11 rad is 0.1 mm on the earth.
            EXPECT_NEAR(phi2, r[4] * kDeg, 1.6e-11) << legend;
            EXPECT_NEAR(AngleDifference(lambda2, r[5] * kDeg), 0.0, 1.6e-11 / std::cos(phi2)) << legend;
            EXPECT_GE(lambda2, -kPi);
            EXPECT_LE(lambda2, kPi);
            EXPECT_NEAR(AngleDifference(azimuth21, r[6] * kDeg + kPi), 0.0, kAzimuthTol) << legend;
        }
    }
}

TEST(Geodesics, NearlyAntipodalPairsStayFinite)
{
    CDatumEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    const double pairs[][4] = {{0.0, 0.0, 0.5, 179.7}, {10.0, 0.0, -10.0, 179.9}, {0.0, 0.0, 0.0, 180.0},
                               {45.0, 20.0, -45.0, -160.0}};
    for (const auto& p : pairs) {
        double s, azimuth12, azimuth21;
        GeodesicInverse(wgs84, p[0] * kDeg, p[1] * kDeg, p[2] * kDeg, p[3] * kDeg, kTolerance, s, azimuth12, azimuth21);
        EXPECT_TRUE(std::isfinite(s) && std::isfinite(azimuth12) && std::isfinite(azimuth21)) << p[0] << " " << p[3];
        EXPECT_GT(s, 19000000.0);
        EXPECT_LT(s, 20100000.0);
    }
}

TEST(Geodesics, SphereLikeEllipsoidGivesTheHaversineDistance)
{
    CDatumEllipsoid sphere("Sphere", 6371000.0, 0.0, 0.0, 1.0, 1.0);
    double s, azimuth12, azimuth21, sigma, sphere12, sphere21;
    GeodesicInverse(sphere, 0.3, 0.1, -0.6, 1.9, kTolerance, s, azimuth12, azimuth21);
    SphereInverse(0.3, 0.1, -0.6, 1.9, sigma, sphere12, sphere21);
    EXPECT_NEAR(s, 6371000.0 * sigma, 1e-6);
    EXPECT_NEAR(azimuth12, sphere12, 1e-14);
    EXPECT_NEAR(azimuth21, sphere21, 1e-14);
}

TEST(Geodesics, PoleCases)
{
    CDatumEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    // North from 89 degrees to just the pole's distance ends on the pole.
    double s, azimuth12, azimuth21;
    GeodesicInverse(wgs84, 89.0 * kDeg, 25.0 * kDeg, 90.0 * kDeg, 25.0 * kDeg, kTolerance, s, azimuth12, azimuth21);
    EXPECT_EQ(azimuth12, 0.0);
    EXPECT_EQ(azimuth21, kPi);
    double phi2, lambda2, back;
    GeodesicDirect(wgs84, 89.0 * kDeg, 25.0 * kDeg, 0.0, s, kTolerance, phi2, lambda2, back);
    EXPECT_DOUBLE_EQ(phi2, kPi / 2);
    EXPECT_DOUBLE_EQ(lambda2, 25.0 * kDeg);
    EXPECT_EQ(back, kPi);
    GeodesicDirect(wgs84, -89.0 * kDeg, 25.0 * kDeg, kPi, s, kTolerance, phi2, lambda2, back);
    EXPECT_DOUBLE_EQ(phi2, -kPi / 2);
    EXPECT_EQ(back, 0.0);

    // 300 km north from 89 degrees crosses the pole (the direct table holds
    // GeodSolve's end point); at 89.9995 degrees the reduced latitude holds.
    GeodesicInverse(wgs84, 89.9995 * kDeg, 10.0 * kDeg, 89.9990 * kDeg, 100.0 * kDeg, kTolerance, s, azimuth12,
                    azimuth21);
    EXPECT_NEAR(s, 124.0, 1.0);
    EXPECT_TRUE(std::isfinite(azimuth12));
}

TEST(SphereProblems, MeridianAndDirect)
{
    double sigma, azimuth12, azimuth21;
    SphereInverse(0.2, 0.5, 0.7, 0.5, sigma, azimuth12, azimuth21);
    EXPECT_DOUBLE_EQ(sigma, 0.5);
    EXPECT_EQ(azimuth12, 0.0);
    EXPECT_EQ(azimuth21, kPi);
    SphereInverse(0.7, 0.5, 0.2, 0.5, sigma, azimuth12, azimuth21);
    EXPECT_EQ(azimuth12, kPi);
    EXPECT_EQ(azimuth21, 0.0);

    double phi2, lambda2, back;
    SphereDirect(0.2, 0.5, 1.1, 0.4, phi2, lambda2, back);
    SphereInverse(0.2, 0.5, phi2, lambda2, sigma, azimuth12, azimuth21);
    EXPECT_NEAR(sigma, 0.4, 1e-14);
    EXPECT_NEAR(azimuth12, 1.1, 1e-14);
    EXPECT_NEAR(azimuth21, back, 1e-14);
}

TEST(GeodeticKernels, EdgeCases)
{
    struct Zone {
        double meridian;
        int zone;
    };
    const Zone zones[] = {{3, 31},       {-177, 1},         {177, 60},  {4, -999}, {2.9995, -999}, {183, 61},
                          {357, 90},     {-183, -999},      {361, -999}, {3.0005, 31},
                          {14.999999999999998, 33},           // 15 from a radian conversion
                          {std::nextafter(-3.0, -4.0), 30}, // -3 from a radian conversion
                          {-3.0005, 30}, {std::nan(""), -999}};
    for (const Zone& z : zones)
        EXPECT_EQ(UtmZoneFromCentralMeridian(z.meridian), z.zone) << z.meridian;
    for (int zone = 1; zone <= 60; ++zone)
        EXPECT_EQ(UtmZoneFromCentralMeridian(CentralMeridianOfUtmZone(zone) * kDeg * 57.29577951308232), zone);
    EXPECT_EQ(CentralMeridianOfUtmZone(0), -999.0);
    EXPECT_EQ(CentralMeridianOfUtmZone(61), -999.0);
    EXPECT_EQ(CentralMeridianOfUtmZone(31), 3.0);

    EXPECT_NEAR(PackedDmsToDegrees(52.3030), 52.0 + 30.0 / 60 + 30.0 / 3600, 1e-9);
    EXPECT_NEAR(PackedDmsToDegrees(-4.3000), -4.5, 1e-9);
    EXPECT_NEAR(PackedDmsToDegrees(2.201402500), 2.0 + 20.0 / 60 + 14.025 / 3600, 1e-9); // Paris

    struct Angle {
        double given, twoPi, pi;
    };
    const Angle angles[] = {{-0.5, 2 * kPi - 0.5, -0.5}, {7.0, 7.0 - 2 * kPi, 7.0 - 2 * kPi}, {kPi, kPi, kPi},
                            {-kPi, kPi, kPi},           {2 * kPi, 0.0, 0.0}};
    for (const Angle& a : angles) {
        EXPECT_DOUBLE_EQ(NormalizeAngleTwoPi(a.given), a.twoPi) << a.given;
        EXPECT_DOUBLE_EQ(NormalizeAnglePi(a.given), a.pi) << a.given;
    }
    EXPECT_EQ(GeodesicSeries(2, 0.0067, 1.0033, 0.5, 0.1, 0.4, kTolerance), 0.0);
    EXPECT_DOUBLE_EQ(GeodesicSeries(0, 0.0, 1.0, 0.5, 0.1, 0.4, kTolerance), 0.3);
}

TEST(IntersectGeodesics, LandsOnBothLines)
{
    CDatumEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0);
    const double a[2] = {52.0 * kDeg, 4.0 * kDeg}, b[2] = {52.2 * kDeg, 4.3 * kDeg};
    const double c[2] = {52.2 * kDeg, 4.0 * kDeg}, d[2] = {51.95 * kDeg, 4.35 * kDeg};
    for (int direction : {1, 0}) {
        double phi = 52.1 * kDeg, lambda = 4.16 * kDeg;
        EXPECT_EQ(IntersectGeodesics(wgs84, a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1], phi, lambda, direction,
                                     direction),
                  0);
        double s, lineAzimuth, pointAzimuth, back;
        const double* start1 = direction > 0 ? a : b;
        const double* end1 = direction > 0 ? b : a;
        const double* start2 = direction > 0 ? c : d;
        const double* end2 = direction > 0 ? d : c;
        GeodesicInverse(wgs84, start1[0], start1[1], end1[0], end1[1], 1e-14, s, lineAzimuth, back);
        GeodesicInverse(wgs84, start1[0], start1[1], phi, lambda, 1e-14, s, pointAzimuth, back);
        EXPECT_NEAR(AngleDifference(pointAzimuth, lineAzimuth), 0.0, 1e-9) << direction;
        GeodesicInverse(wgs84, start2[0], start2[1], end2[0], end2[1], 1e-14, s, lineAzimuth, back);
        GeodesicInverse(wgs84, start2[0], start2[1], phi, lambda, 1e-14, s, pointAzimuth, back);
        EXPECT_NEAR(AngleDifference(pointAzimuth, lineAzimuth), 0.0, 1e-9) << direction;
    }

    // A line heading due north: azimuths near 0 and near 2 pi are one direction.
    double phi = 52.1 * kDeg, lambda = 4.001 * kDeg;
    IntersectGeodesics(wgs84, a[0], a[1], 52.3 * kDeg, a[1], 52.2 * kDeg, 3.9 * kDeg, d[0], d[1], phi, lambda, 1, 1);
    EXPECT_NEAR(lambda, 4.0 * kDeg, 1e-10);
    EXPECT_GT(phi, 52.0 * kDeg);
    EXPECT_LT(phi, 52.2 * kDeg);

    // An estimate on the start point is left alone.
    phi = a[0];
    lambda = a[1];
    IntersectGeodesics(wgs84, a[0], a[1], b[0], b[1], c[0], c[1], d[0], d[1], phi, lambda, 1, 1);
    EXPECT_EQ(phi, a[0]);
    EXPECT_EQ(lambda, a[1]);
}

TEST(Covariance, PropagationAndLocalFrame)
{
    const double a[9] = {1, 2, 0, 0, 1, 0, 3, 0, 1};
    const double c[6] = {4, 1, 9, 0.5, -2, 16}; // (0,0) (1,0) (1,1) (2,0) (2,1) (2,2)
    double result[6];
    PropagateCovariance(3, a, c, result);
    // A C A^T written out by hand.
    const double full[3][3] = {{4, 1, 0.5}, {1, 9, -2}, {0.5, -2, 16}};
    double ac[3][3] = {}, expected[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                ac[i][j] += a[3 * i + k] * full[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                expected[i][j] += ac[i][k] * a[3 * j + k];
    int index = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j)
            EXPECT_NEAR(result[index++], expected[i][j], 1e-12) << i << j;
    EXPECT_EQ(DotProduct(3, a, a + 3), 2.0);

    CGeographicCoord position(0.9, 0.3, 0.0);
    const double diagonal[10] = {4, 0, 9, 0, 0, 16, 0, 0, 0, 25};
    double local[10];
    CovarianceToLocal(position, diagonal, local);
    double north, east, up;
    VarianceToLocal(position, 4, 9, 16, north, east, up);
    EXPECT_NEAR(local[0], north, 1e-12);
    EXPECT_NEAR(local[2], east, 1e-12);
    EXPECT_NEAR(local[5], up, 1e-12);
    EXPECT_EQ(local[9], 25.0);
    EXPECT_NEAR(local[0] + local[2] + local[5], 29.0, 1e-12); // a rotation keeps the trace
}

} // namespace
