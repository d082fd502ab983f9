#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/projection_formulas.h"
#include "geo2/projections/sphere.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Hvl::geo2;
using projtest::kDeg;
using projtest::kPi;

namespace {
constexpr double round_trip_tol_rad = 1.5696105811844188e-11; // 0.1 mm at the mean radius
} // namespace

TEST(ProjectionFormulas, AuxiliaryLatitudesRoundTrip)
{
    const double e = datum_ellipsoid::wgs_84().eccentricity();
    for (double deg = -89.5; deg <= 89.5; deg += 0.5) {
        const double phi = deg * kDeg;
        EXPECT_NEAR(latitude_from_conformal(conformal_latitude(phi, e), e), phi, round_trip_tol_rad) << deg;
        EXPECT_NEAR(latitude_from_isometric(isometric_latitude(phi, e), e), phi, round_trip_tol_rad) << deg;
        EXPECT_NEAR(latitude_from_authalic(authalic_latitude(phi, e), e), phi, round_trip_tol_rad) << deg;
        // t and its fixed-point inverse.
        const double t = lambert_t(phi, e);
        double x = kPi / 2.0 - 2.0 * std::atan(t);
        for (int i = 0; i < 20; ++i)
            x = latitude_from_t_step(x, e, t);
        EXPECT_NEAR(x, phi, round_trip_tol_rad) << deg;
    }
    for (double tiny : {0.0, 1e-8, -1e-8, 5e-9}) {
        EXPECT_EQ(isometric_latitude(tiny, e), tiny);
        EXPECT_EQ(conformal_latitude(tiny, e), tiny);
        EXPECT_EQ(authalic_latitude(tiny, e), tiny);
        EXPECT_EQ(geocentric_latitude(tiny, e), tiny);
        EXPECT_EQ(latitude_from_isometric(tiny, e), tiny);
        EXPECT_EQ(latitude_from_conformal(tiny, e), tiny);
        EXPECT_EQ(latitude_from_authalic(tiny, e), tiny);
    }
}

TEST(ProjectionFormulas, ConformalFunctionsAtTheirBounds)
{
    const double e = 0.08181919084262149;
    EXPECT_EQ(lambert_t(kPi / 2.0, e), 0.0);
    EXPECT_EQ(lambert_t(2.0, e), 0.0);
    EXPECT_EQ(lambert_t(-2.0, e), lambert_t(-kPi / 2.0, e));
    EXPECT_EQ(conformal_scale_m(kPi / 2.0, e), 0.0);
    EXPECT_EQ(conformal_scale_m(-kPi / 2.0, e), 0.0);
    EXPECT_EQ(latitude_of_scale(1.0, e), 0.0);
    EXPECT_NEAR(conformal_scale_m(latitude_of_scale(0.6, e), e), 0.6, 1e-12);
    EXPECT_EQ(latitude_of_scale(0.6, e, -1.0), -latitude_of_scale(0.6, e));
    EXPECT_EQ(latitude_from_t_step(0.3, e, 0.0), kPi / 2.0);
    EXPECT_EQ(latitude_from_t_step(kPi / 2.0, e, 0.5), kPi / 2.0);
    EXPECT_EQ(conformal_t(0.4, e), lambert_t(0.4, e));
    EXPECT_EQ(parallel_m(0.4, e), conformal_scale_m(0.4, e));
    EXPECT_NEAR(latitude_from_isometric_sphere(isometric_latitude_sphere(0.7)), 0.7, 1e-15);
}

// GeodSolve's meridian distances; the order-6 series drop terms in e^8
// (about 0.2 mm at the pole), the longer ones stay within 0.01 mm.
TEST(ProjectionFormulas, MeridianArcsAgainstGeodSolveWithinTheirTruncation)
{
    constexpr double order6_tol_m = 1e-3;
    constexpr double order10_tol_m = 1e-5;
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    for (const auto& r : projtest::ReadTable("geodsolve_meridian.txt")) {
        const double phi = r[0] * kDeg;
        EXPECT_NEAR(meridian_arc(wgs, phi, 6), r[1], order6_tol_m) << r[0];
        EXPECT_NEAR(meridian_arc_n(wgs, phi, 6), r[1], order6_tol_m) << r[0];
        EXPECT_NEAR(meridian_arc(wgs, phi, 10), r[1], order10_tol_m) << r[0];
        EXPECT_NEAR(meridian_arc_n(wgs, phi, 10), r[1], order10_tol_m) << r[0];
        if (r[0] < 90.0) {
            EXPECT_NEAR(latitude_from_meridian_arc(wgs, r[1], 10), phi, round_trip_tol_rad) << r[0];
            // The footpoint series: order 6 to 1e-9 rad (6 mm), the full one to 0.1 mm.
            EXPECT_NEAR(footpoint_latitude(wgs, meridian_arc(wgs, phi, 6), 6), phi, 1e-9) << r[0];
            EXPECT_NEAR(footpoint_latitude(wgs, meridian_arc(wgs, phi, 10), 10), phi, round_trip_tol_rad) << r[0];
            EXPECT_NEAR(footpoint_latitude_n(wgs, meridian_arc_n(wgs, phi, 6), 6), phi, 1e-9) << r[0];
            EXPECT_NEAR(footpoint_latitude_n(wgs, meridian_arc_n(wgs, phi, 10), 10), phi, round_trip_tol_rad)
                << r[0];
        }
    }
    EXPECT_NEAR(parallel_arc(wgs, 0.0, 1.0), 6378137.0, 1e-6);
    EXPECT_DOUBLE_EQ(rectifying_radius_of_axes(4.0, 4.0), 4.0);
    EXPECT_NEAR(rectifying_radius_of_axes(8.0, 1.0), 5.187094581745, 1e-11); // ((8^1.5 + 1) / 2)^(2/3)
}

TEST(ProjectionFormulas, ConformalSphereRoundTrip)
{
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    const conformal_sphere gauss(bessel, 52.156160556 * kDeg, 5.387638889 * kDeg);
    EXPECT_GT(gauss.n(), 1.0);
    for (double lat : {-60.0, 0.0, 10.0, 52.0, 80.0})
        for (double lon : {-20.0, 5.0, 40.0}) {
            const vertex3 g = projtest::Geo(lon, lat, 7.0);
            const vertex3 s = gauss.to_sphere(g);
            EXPECT_EQ(s.z, 7.0);
            const vertex3 back = gauss.from_sphere(s);
            EXPECT_NEAR(back.y, g.y, round_trip_tol_rad) << lat;
            EXPECT_NEAR(back.x, g.x, 1e-15) << lon;
        }
    // At the pole limit the latitude passes unchanged.
    const vertex3 pole(0.1, kPi / 2.0, 0.0);
    EXPECT_EQ(gauss.to_sphere(pole).y, pole.y);
}

TEST(ProjectionFormulas, UtmZoneArithmetic)
{
    EXPECT_EQ(utm_zone_central_meridian(1), -177.0);
    EXPECT_EQ(utm_zone_central_meridian(60), 177.0);
    EXPECT_EQ(utm_zone_central_meridian(0), 0.0);
    EXPECT_EQ(utm_zone_central_meridian(61), 0.0);
    struct zone_case {
        double lon;
        bool strict;
        int zone;
    };
    const zone_case cases[] = {{3.0005, true, 31}, {4.0, true, 0},      {4.0, false, 31},  {-177.0, true, 1},
                               {177.0, true, 60},  {183.0, true, 1},    {-180.5, false, 0}, {360.5, false, 0},
                               {359.9, false, 30}, {-180.0, false, 1}, {3.002, true, 0}};
    for (const zone_case& c : cases)
        EXPECT_EQ(utm_zone_from_longitude(c.lon, c.strict), c.zone) << c.lon << " " << c.strict;
    EXPECT_EQ(utm_zone(3.0, 84.5, false), 0);
    EXPECT_EQ(utm_zone(3.0, -80.5, true), 0);
    EXPECT_EQ(utm_zone(3.0, 84.0, true), 31);
    EXPECT_EQ(zone_central_meridian_of(200.0), 201.0);
    EXPECT_EQ(zone_central_meridian_of(4.0), 3.0);
    EXPECT_EQ(zone_central_meridian_of(400.0), 0.0);
}

TEST(ProjectionFormulas, NormalisingAndBearingsAtTheirBounds)
{
    double lat = 95.0, lon = 170.0;
    normalize_geographic_degrees(lat, lon);
    EXPECT_EQ(lat, 85.0);
    EXPECT_EQ(lon, -10.0);
    lat = -91.0;
    lon = -10.0;
    normalize_geographic_degrees(lat, lon);
    EXPECT_EQ(lat, -89.0);
    EXPECT_EQ(lon, 170.0);
    lat = 0.0;
    lon = 180.0;
    normalize_geographic_degrees(lat, lon);
    EXPECT_EQ(lon, 180.0);
    double rlat = kPi / 2.0 + 5e-9, rlon = kPi + 5e-9;
    normalize_geographic_radians(rlat, rlon);
    EXPECT_EQ(rlat, kPi / 2.0 + 5e-9);
    EXPECT_EQ(rlon, kPi + 5e-9);
    rlat = kPi / 2.0 + 0.1;
    rlon = 0.0;
    normalize_geographic_radians(rlat, rlon);
    EXPECT_NEAR(rlat, kPi / 2.0 - 0.1, 1e-15);
    EXPECT_NEAR(rlon, kPi, 1e-15);
    // Bearings lie in [0, 2 pi): due north is 0, due west 3 pi / 2.
    EXPECT_EQ(grid_bearing(vertex3(0, 0, 0), vertex3(0, 5, 0)), 0.0);
    EXPECT_DOUBLE_EQ(grid_bearing(vertex3(0, 0, 0), vertex3(-5, 0, 0)), 3.0 * kPi / 2.0);
    EXPECT_DOUBLE_EQ(vector_bearing(vertex3(0, -1, 0)), kPi);
    EXPECT_GE(vector_bearing(vertex3(-1e-300, 1, 0)), 0.0);
    EXPECT_LT(vector_bearing(vertex3(-1e-300, 1, 0)), 2.0 * kPi);
    // A chord of length 2 r sin(a): the centre lies at 90 degrees - a off the chord.
    EXPECT_NEAR(bearing_towards_arc_centre(vertex3(0, 10, 0), 10.0), kPi / 3.0, 1e-15);
    EXPECT_EQ(to_zero_two_pi(2.0 * kPi), 0.0);
    EXPECT_EQ(swap_xy(vertex3(1, 2, 3)), vertex3(2, 1, 3));
    EXPECT_EQ(mean_sphere_longitude_span(100.0, kPi / 2.0), 0.0);
    EXPECT_NEAR(mean_sphere_longitude_span(100.0, kPi / 3.0), 200.0 / mean_sphere_radius, 1e-18);
    EXPECT_EQ(mean_sphere_angle(mean_sphere_arc(0.25)), 0.25);
}

TEST(ProjectionFormulas, EnuVariancesEqualTheExplicitRotation)
{
    const double lon = 0.7, lat = -0.4;
    const vertex3 v(4.0, 9.0, 16.0);
    // Rows east, north, up of the rotation from geocentric axes.
    const double r[3][3] = {{-std::sin(lon), std::cos(lon), 0.0},
                            {-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)},
                            {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)}};
    const double d[3] = {v.x, v.y, v.z};
    double diag[3];
    for (int i = 0; i < 3; ++i) {
        diag[i] = 0.0;
        for (int k = 0; k < 3; ++k)
            diag[i] += r[i][k] * d[k] * r[i][k];
    }
    const vertex3 enu = enu_variances(vertex3(lon, lat, 0.0), v);
    EXPECT_NEAR(enu.x, diag[0], 1e-13);
    EXPECT_NEAR(enu.y, diag[1], 1e-13);
    EXPECT_NEAR(enu.z, diag[2], 1e-13);
}

TEST(ProjectionFormulas, VertexEqualIsExactInAllThreeCoordinates)
{
    const vertex3 a(1.0, 2.0, 3.0);
    EXPECT_TRUE(vertex_equal(a, vertex3(1.0, 2.0, 3.0)));
    EXPECT_FALSE(vertex_equal(a, vertex3(std::nextafter(1.0, 2.0), 2.0, 3.0)));
    EXPECT_FALSE(vertex_equal(a, vertex3(1.0, 2.0, 3.0000000001))); // heights count
    EXPECT_TRUE(vertex_equal(vertex3(0.0, -0.0, 0.0), vertex3(-0.0, 0.0, 0.0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(vertex_equal(vertex3(nan, 0, 0), vertex3(nan, 0, 0)));
}
