#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/datum_sphere.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "family_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Hvl::geo2;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

TEST(EquidistantCylindrical, WorldEquidistantCylindricalAndTheMeridianArc)
{
    const equidistant_cylindrical world(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    const vertex3 x = world.apply(Geo(10.0, 55.0, 6.0));
    EXPECT_NEAR(x.x, 1113194.91, 0.005);
    EXPECT_NEAR(x.y, 6097230.31, 0.005);
    EXPECT_EQ(x.z, 6.0);
    // Northings are the meridian arc: GeodSolve's to 1e-6 m, and back to
    // the latitude within 1e-14 rad.
    std::size_t n = 0;
    for (const auto& r : projtest::ReadTable("geodsolve_meridian_arc.txt")) {
        const vertex3 g = Geo(-20.0, r[0]);
        const vertex3 p = world.apply(g);
        EXPECT_NEAR(p.y, r[3], 1e-6) << r[0];
        const vertex3 back = world.inverse()->apply(p);
        EXPECT_NEAR(back.y, g.y, 1e-14) << r[0];
        EXPECT_NEAR(back.x, g.x, 1e-15);
        ++n;
    }
    EXPECT_EQ(n, 14u);
    EXPECT_EQ(world.convergence(Geo(100.0, 60.0)), 0.0);
}

TEST(EquidistantCylindrical, StandardParallelRule)
{
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    const equidistant_cylindrical given(wgs, 0.0, 30.0 * kDeg, {0.0, 0.0});
    EXPECT_DOUBLE_EQ(given.standard_parallel_radius(), wgs.parallel_radius(30.0 * kDeg));
    EXPECT_TRUE(given.is_parameter_set(pp_standard_parallel_1));
    EXPECT_FALSE(given.is_parameter_set(pp_latitude_of_origin));
    // A latitude of origin other than 0 is the standard parallel whatever
    // parameter 12 holds; northings still run from the equator.
    equidistant_cylindrical origin(wgs, {0.0, 10.0 * kDeg}, {0.0, 100.0}, 1.0);
    EXPECT_FALSE(origin.is_parameter_set(pp_standard_parallel_1));
    origin.set_standard_parallel_1(40.0 * kDeg, true);
    EXPECT_DOUBLE_EQ(origin.standard_parallel_radius(), wgs.parallel_radius(10.0 * kDeg));
    const vertex3 at_origin = origin.apply(Geo(0.0, 10.0));
    EXPECT_NEAR(at_origin.y, 100.0 + 1105854.833234372, 1e-3);
    // Back to 0: parameter 12 takes over on a notified change.
    origin.set_origin({0.0, 0.0}, true);
    EXPECT_DOUBLE_EQ(origin.standard_parallel_radius(), wgs.parallel_radius(40.0 * kDeg));
}

TEST(EquidistantCylindrical, SphericalFormAgainstProjGaussianRadiusAndVariantThree)
{
    const datum_sphere sphere("Sphere 6371007", 6371007.0);
    const equidistant_cylindrical_spherical s(sphere, {15.0 * kDeg, 0.0}, 30.0 * kDeg, {500000.0, 100000.0}, 1.0);
    EXPECT_EQ(s.radius(), 6371007.0);
    EXPECT_EQ(s.variant(), 2);
    EXPECT_DOUBLE_EQ(s.axis_scales().x, std::cos(30.0 * kDeg));
    const projtest::table_errors err = projtest::CompareWithTable(s, "proj_eqc_sphere.txt");
    EXPECT_EQ(err.points, 300u);
    EXPECT_LT(err.forward_m, 1e-3);
    EXPECT_LT(err.inverse_rad, 1e-12);
    const scale_pair k = s.point_scale_factor(Geo(0.0, 60.0));
    EXPECT_DOUBLE_EQ(k.first, std::cos(30.0 * kDeg) / std::cos(60.0 * kDeg));
    EXPECT_DOUBLE_EQ(k.second, 1.0);
    EXPECT_EQ(s.point_scale_factor(Geo(0.0, 90.0)), scale_pair(0.0, 0.0));
    EXPECT_EQ(s.convergence(Geo(0.0, 60.0)), 0.0);

    // On an ellipsoid with R unset the Gaussian radius at phi1 is taken
    // once; a later change of phi1 keeps it.
    const datum_ellipsoid wgs = datum_ellipsoid::wgs_84();
    equidistant_cylindrical_spherical g(wgs, {0.0, 0.0}, 45.0 * kDeg, {0.0, 0.0}, 1.0);
    EXPECT_DOUBLE_EQ(g.radius(), wgs.gaussian_radius(45.0 * kDeg));
    EXPECT_FALSE(g.is_parameter_set(pp_parameter_17));
    g.set_standard_parallel_1(10.0 * kDeg, true);
    EXPECT_DOUBLE_EQ(g.radius(), wgs.gaussian_radius(45.0 * kDeg));
    EXPECT_DOUBLE_EQ(g.axis_scales().x, std::cos(10.0 * kDeg));
    // A changed k0 resets the axis scales to (k0 c, k0, 1).
    g.set_scale_factor(0.5, true);
    EXPECT_DOUBLE_EQ(g.axis_scales().x, 0.5 * std::cos(10.0 * kDeg));
    EXPECT_DOUBLE_EQ(g.axis_scales().y, 0.5);
    // Variant 3: c = cos(phi1 - phi0) and f = 1 / cos(phi - phi0).
    equidistant_cylindrical_spherical oblique(sphere, {0.0, 20.0 * kDeg}, 50.0 * kDeg, {0.0, 0.0}, 1.0);
    oblique.set_variant(3, true);
    EXPECT_DOUBLE_EQ(oblique.axis_scales().x, std::cos(30.0 * kDeg));
    EXPECT_DOUBLE_EQ(oblique.point_scale_factor(Geo(0.0, 80.0)).first, std::cos(30.0 * kDeg) / std::cos(60.0 * kDeg));
    const vertex3 at = oblique.apply(Geo(0.0, 20.0));
    EXPECT_EQ(at.y, 0.0);
}

TEST(EquidistantCylindrical, PlateCarreeReturnsItsInputBitForBit)
{
    const plate_carree p(datum_ellipsoid::wgs_84());
    const std::unique_ptr<transform> r = p.inverse();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const vertex3& v : {vertex3(0.1, -0.2, 3.0), vertex3(7.5, 4.0, -1.0), vertex3(-1e300, nan, 0.0)}) {
        const vertex3 a = p.apply(v), b = r->apply(v);
        EXPECT_EQ(std::memcmp(&a, &v, sizeof v), 0);
        EXPECT_EQ(std::memcmp(&b, &v, sizeof v), 0);
    }
    EXPECT_FALSE(p.is_parameter_set(pp_latitude_of_origin));
    EXPECT_EQ(p.convergence(Geo(10.0, 10.0)), 0.0);
}
