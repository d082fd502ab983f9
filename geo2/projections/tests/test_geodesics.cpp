#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/sphere.h"
#include "projections_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Hvl::geo2;
using projtest::AngleDiff;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

namespace {
constexpr double geodesic_tol_m = 1e-4;     // 0.1 mm, as the geodesics promise
constexpr double azimuth_tol_rad = 1e-9;    // about 6 mm at 6,000 km
} // namespace

TEST(Geodesics, InverseAndDirectMatchGeodSolveOnThousandPairs)
{
    const auto rows = projtest::ReadTable("geodsolve_wgs84.txt");
    ASSERT_EQ(rows.size(), 1000u);
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    double worst_s = 0.0, worst_az = 0.0, worst_p = 0.0;
    for (const auto& r : rows) {
        const vertex3 p1 = Geo(r[1], r[0]), p2 = Geo(r[3], r[2]);
        const distance_azimuth inv = geodesic_inverse(wgs, p1, p2);
        worst_s = std::max(worst_s, std::fabs(inv.first - r[5]));
        worst_az = std::max(worst_az, std::fabs(AngleDiff(inv.second, r[4] * kDeg)));
        EXPECT_GE(inv.second, 0.0);
        EXPECT_LT(inv.second, 2.0 * kPi);
        double az = r[4] * kDeg;
        if (az < 0.0)
            az += 2.0 * kPi;
        const vertex3 q = geodesic_direct(wgs, p1, r[5], az);
        // Position error in metres on the ellipsoid (radius 6.4e6 m).
        const double dn = (q.y - r[6] * kDeg) * 6.4e6;
        const double de = AngleDiff(q.x, r[7] * kDeg) * 6.4e6 * std::cos(q.y);
        worst_p = std::max(worst_p, std::hypot(dn, de));
        EXPECT_GE(q.x, -kPi);
        EXPECT_LT(q.x, kPi);
    }
    EXPECT_LT(worst_s, geodesic_tol_m);
    EXPECT_LT(worst_az, azimuth_tol_rad);
    EXPECT_LT(worst_p, geodesic_tol_m);
}

// Iterations that stop without converging throw, not return a distance 20 km
// off on the equator 0.5 degrees short of antipodal.
TEST(Geodesics, NearlyAntipodalPairsThrowInsteadOfWrongDistance)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const vertex3 p1 = Geo(0.0, 0.0), p2 = Geo(179.5, 0.0);
    try {
        const distance_azimuth r = geodesic_inverse(wgs, p1, p2);
        // If it does come back, it must be right (GeodSolve: 19980861.908891 m).
        EXPECT_NEAR(r.first, 19980861.908891, geodesic_tol_m);
    } catch (const undefined_result& e) {
        EXPECT_EQ(e.where(), p2);
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
    }
    // A slightly off-equator nearly antipodal pair never gives a silent result
    // outside the true distance range either.
    EXPECT_THROW(geodesic_inverse(wgs, Geo(0.0, 0.3), Geo(179.7, -0.3)), undefined_result);
}

TEST(Geodesics, ZeroFlatteningEqualsTheSphere)
{
    const ellipsoid round(6371000.0, 0.0);
    const sphere s(6371000.0);
    const vertex3 p1 = Geo(10.0, 50.0), p2 = Geo(-60.0, -20.0);
    const distance_azimuth a = geodesic_inverse(round, p1, p2), b = sphere_inverse(s, p1, p2);
    EXPECT_EQ(a.first, b.first);
    EXPECT_EQ(a.second, b.second);
    const vertex3 q = geodesic_direct(round, p1, 5.0e6, 2.0), r = sphere_direct(s, p1, 5.0e6, 2.0);
    EXPECT_EQ(q, r);
}

TEST(Geodesics, MeridianEquatorAndCoincidentCases)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    // Meridian: azimuth 0 northwards, pi southwards; the distance is the
    // meridian arc of GeodSolve (0 to 45 degrees: 4984944.377978 m).
    const distance_azimuth north = geodesic_inverse(wgs, Geo(5.0, 0.0), Geo(5.0, 45.0));
    EXPECT_NEAR(north.first, 4984944.377978, geodesic_tol_m);
    EXPECT_EQ(north.second, 0.0);
    const distance_azimuth south = geodesic_inverse(wgs, Geo(5.0, 45.0), Geo(5.0, 0.0));
    EXPECT_NEAR(south.first, 4984944.377978, geodesic_tol_m);
    EXPECT_DOUBLE_EQ(south.second, kPi);
    // Equator: 1 degree of longitude is a * pi / 180.
    const distance_azimuth eq = geodesic_inverse(wgs, Geo(0.0, 0.0), Geo(1.0, 0.0));
    EXPECT_NEAR(eq.first, 6378137.0 * kDeg, geodesic_tol_m);
    EXPECT_NEAR(eq.second, kPi / 2.0, azimuth_tol_rad);
    const vertex3 east = geodesic_direct(wgs, Geo(0.0, 0.0), 6378137.0 * kDeg, kPi / 2.0);
    EXPECT_NEAR(east.x, kDeg, 1e-12);
    EXPECT_NEAR(east.y, 0.0, 1e-12);
    // Coincident points.
    EXPECT_EQ(geodesic_inverse(wgs, Geo(7.0, 33.0), Geo(7.0, 33.0)).first, 0.0);
}

TEST(Geodesics, GreatCircleOverThePoleStopsAtThePole)
{
    const vertex3 a = Geo(20.0, 80.0);
    const vertex3 pole = unit_sphere_direct(a, 15.0 * kDeg, 0.0);
    EXPECT_EQ(pole.x, a.x);
    EXPECT_DOUBLE_EQ(pole.y, kPi / 2.0);
    const vertex3 south_pole = unit_sphere_direct(Geo(20.0, -80.0), 15.0 * kDeg, kPi);
    EXPECT_DOUBLE_EQ(south_pole.y, -kPi / 2.0);
    // Results stay in [-pi, pi) across the antimeridian.
    const vertex3 across = unit_sphere_direct(Geo(179.0, 0.0), 2.0 * kDeg, kPi / 2.0);
    EXPECT_NEAR(across.x, -179.0 * kDeg, 1e-12);
}

TEST(Geodesics, RhumbLinesMatchRhumbSolveOnASphere)
{
    const auto rows = projtest::ReadTable("rhumbsolve_sphere.txt");
    ASSERT_EQ(rows.size(), 100u);
    const sphere s(6371000.0);
    for (const auto& r : rows) {
        const vertex3 p1 = Geo(r[1], r[0]), p2 = Geo(r[3], r[2]);
        const distance_azimuth inv = rhumb_inverse(s, p1, p2);
        EXPECT_NEAR(inv.first, r[5], geodesic_tol_m) << r[0] << " " << r[1];
        EXPECT_NEAR(AngleDiff(inv.second, r[4] * kDeg), 0.0, azimuth_tol_rad);
        const vertex3 q = rhumb_direct(s, p1, r[5], r[4] * kDeg);
        EXPECT_NEAR(q.y, r[7] * kDeg, 1e-10);
        EXPECT_NEAR(AngleDiff(q.x, r[8] * kDeg), 0.0, 1e-10);
    }
    // Along a parallel and along a meridian.
    EXPECT_NEAR(rhumb_inverse(s, Geo(0.0, 60.0), Geo(10.0, 60.0)).first, 6371000.0 * 0.5 * 10.0 * kDeg, 1e-6);
    EXPECT_DOUBLE_EQ(rhumb_inverse(s, Geo(0.0, 60.0), Geo(-10.0, 60.0)).second, 3.0 * kPi / 2.0);
    // Touching the pole latitude: the great circle.
    const vertex3 polar = rhumb_direct(s, Geo(0.0, 89.0), 200000.0, 0.0);
    EXPECT_DOUBLE_EQ(polar.y, kPi / 2.0);
}

TEST(Geodesics, SphereComparesRadiiWithinATenthMillimetre)
{
    EXPECT_TRUE(sphere(6371000.0) == sphere(6371000.00009));
    EXPECT_FALSE(sphere(6371000.0) == sphere(6371000.0002));
    EXPECT_TRUE(sphere(1.0) != sphere(2.0));
}
