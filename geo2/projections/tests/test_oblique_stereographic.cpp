#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "oblique_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Hvl::geo2;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

namespace {
// Amersfoort / RD New.
stereographic rd_new()
{
    return stereographic(datum_ellipsoid::bessel_1841(), {5.38763888888889 * kDeg, 52.15616055555555 * kDeg},
                         {155000.0, 463000.0}, 0.9999079);
}
} // namespace

TEST(ObliqueStereographic, RdNewMatchesProjNearAndFarBothWays)
{
    const stereographic p = rd_new();
    const auto near = projtest::CompareColumnsWithTable(p, "proj_sterea_rd.txt", 2, 0, 9000);
    EXPECT_LT(near.forward, 1e-4);
    EXPECT_LT(near.reverse, 1e-4);
    // More than 90 degrees of sphere longitude away: the inverse must not
    // fold the longitude back to the origin's side.
    const auto far = projtest::CompareColumnsWithTable(p, "proj_sterea_rd.txt", 2, 9000);
    EXPECT_EQ(far.rows, 1000U);
    EXPECT_LT(far.forward, 1e-3);
    EXPECT_LT(far.reverse, 1e-3);
}

TEST(ObliqueStereographic, GuidanceNoteExampleOfRdNew)
{
    // 53 N, 6 E: the note's 196105.283, 557057.739 (PROJ's sterea agrees).
    const vertex3 x = rd_new().apply(Geo(6.0, 53.0));
    EXPECT_NEAR(x.x, 196105.283, 0.001);
    EXPECT_NEAR(x.y, 557057.739, 0.001);
}

TEST(ObliqueStereographic, OriginBothWaysAndTheOriginBranchOfTheInverse)
{
    const stereographic p = rd_new();
    const vertex3 o = p.apply(Geo(5.38763888888889, 52.15616055555555, 3.0));
    EXPECT_NEAR(o.x, 155000.0, 1e-8);
    EXPECT_NEAR(o.y, 463000.0, 1e-8);
    const auto rev = p.inverse();
    struct row {
        double offset;
        bool exact;
    };
    for (const row r : {row{0.0, true}, row{5e-5, true}, row{1e-3, false}}) {
        const vertex3 g = rev->apply(vertex3(155000.0 + r.offset, 463000.0 + r.offset, 3.0));
        EXPECT_EQ(g.z, 3.0);
        if (r.exact) {
            EXPECT_EQ(g.x, 5.38763888888889 * kDeg) << r.offset;
            EXPECT_EQ(g.y, 52.15616055555555 * kDeg) << r.offset;
        } else {
            EXPECT_NE(g.x, 5.38763888888889 * kDeg);
            EXPECT_NEAR(g.x, 5.38763888888889 * kDeg, 1e-9);
            EXPECT_NEAR(g.y, 52.15616055555555 * kDeg, 1e-9);
        }
    }
}

TEST(ObliqueStereographic, ClosedScaleAndConvergenceMatchProj)
{
    const stereographic p = rd_new();
    const scale_pair k0 = p.point_scale_factor(Geo(5.38763888888889, 52.15616055555555));
    EXPECT_NEAR(k0.first, 0.9999079, 1e-12);
    EXPECT_EQ(p.convergence(Geo(5.38763888888889, 52.15616055555555)), 0.0);
    projtest::CompareFactorsWithTable(p, "proj_factors_sterea.txt", 2e-8, 1e-7);
    // A longitude a whole turn away gives the same values.
    const vertex3 g = Geo(6.5, 51.0), turned = Geo(6.5 + 720.0, 51.0);
    EXPECT_NEAR(p.convergence(turned), p.convergence(g), 1e-12);
    EXPECT_NEAR(p.point_scale_factor(turned).first, p.point_scale_factor(g).first, 1e-12);
}

TEST(ObliqueStereographic, IdentityOfBothTwins)
{
    const stereographic p = rd_new();
    const auto rev = p.inverse();
    EXPECT_EQ(p.method_code(), 9809);
    EXPECT_EQ(rev->method_code(), -9809);
    EXPECT_EQ(rev->method_name(), "Oblique Stereographic");
    EXPECT_EQ(p.tag(), make_tag("fost"));
    EXPECT_EQ(rev->tag(), make_tag("rost"));
    EXPECT_EQ(rev->target_kind(), kind::geographic_radians);
    EXPECT_EQ(rev->clone()->type(), rev->type());
}

TEST(ObliqueStereographic, NotifiedOriginChangeAndBadInput)
{
    stereographic p = rd_new();
    p.set_origin({0.1, -0.6}, true);
    const vertex3 o = p.apply(vertex3(0.1, -0.6, 0.0));
    EXPECT_NEAR(o.x, 155000.0, 1e-8);
    EXPECT_NEAR(o.y, 463000.0, 1e-8);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(p.apply(vertex3(0.1, nan, 0.0)).y));
    EXPECT_TRUE(std::isnan(p.inverse()->apply(vertex3(nan, 0.0, 0.0)).x));
    // The antipode of the origin has no image; a finite or infinite value,
    // never a crash.
    (void)p.apply(vertex3(0.1 + kPi, 0.6, 0.0));
}

// Points within a few metres of a pole come back where they were, within
// 0.1 mm on the ground: the sphere latitude of the inverse is taken from
// its sine and cosine (the arc sine alone is off by up to 1 cm within 1 m
// of the pole), and the forward's conformal latitude holds right up to the
// pole (in the last 2e-5 rad as well).
TEST(ObliqueStereographic, RoundTripNearAPoleIsExact)
{
    const stereographic origins[] = {
        rd_new(),
        stereographic(datum_ellipsoid::grs_1980(), {10.0 * kDeg, 89.999 * kDeg}, {2e6, 2e6}, 0.994),
        stereographic(datum_ellipsoid::grs_1980(), {-40.0 * kDeg, -75.0 * kDeg}, {0.0, 0.0}, 1.0),
    };
    const double earth_radius = 6371000.0;
    for (const stereographic& p : origins) {
        const auto rev = p.inverse();
        const double pole = p.origin().y >= 0.0 ? 1.0 : -1.0;
        for (const double metres : {0.3, 0.6, 1.0, 5.0, 40.0, 110.0}) {
            for (const double lon : {-170.0, -60.0, 5.0, 95.0, 150.0}) {
                const double lat = pole * (kPi / 2.0 - metres / earth_radius);
                const vertex3 grid = p.apply(vertex3(lon * kDeg, lat, 0.0));
                const vertex3 g = rev->apply(grid);
                const double along = (g.y - lat) * earth_radius;
                const double across = projtest::AngleDiff(g.x, lon * kDeg) * std::cos(lat) * earth_radius;
                EXPECT_LT(std::hypot(along, across), 1e-4)
                    << "origin " << p.origin().y / kDeg << ", " << metres << " m from the pole at " << lon;
            }
        }
    }
}
