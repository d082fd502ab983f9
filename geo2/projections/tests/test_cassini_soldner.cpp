#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/cassini_soldner.h"
#include "family_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Hvl::geo2;
using projtest::Geo;
using projtest::kDeg;
using projtest::kPi;

namespace {
constexpr double links = 0.201166195164;
double cass_deg(double d, double m = 0.0, double s = 0.0)
{
    return (d < 0 ? -1.0 : 1.0) * (std::fabs(d) + m / 60.0 + s / 3600.0) * kDeg;
}
const plane_pair trinidad_origin{cass_deg(-61, 20), cass_deg(10, 26, 30)};
} // namespace

TEST(CassiniSoldner, TrinidadExampleAndProj)
{
    // The note computes in Clarke's links on Clarke 1858.
    const cassini_soldner in_links(datum_ellipsoid("Clarke 1858 (links)", 31706587.88, 294.2606763692654),
                                   trinidad_origin, {430000.0, 325000.0}, 1.0);
    const vertex3 x = in_links.apply(Geo(-62.0, 10.0, 1.0));
    EXPECT_NEAR(x.x, 66644.94, 0.005);
    EXPECT_NEAR(x.y, 82536.22, 0.005);
    const auto note = projtest::ReadTable("proj_cass_note_point.txt");
    ASSERT_EQ(note.size(), 1u);
    EXPECT_NEAR(x.x, note[0][2], 1e-3);
    EXPECT_NEAR(x.y, note[0][3], 1e-3);
    const vertex3 back = in_links.inverse()->apply(x);
    EXPECT_NEAR(back.x / kDeg, -62.0, 1e-9);
    EXPECT_NEAR(back.y / kDeg, 10.0, 1e-9);
    EXPECT_EQ(back.z, 1.0);

    struct cass_case {
        const char* file;
        cassini_soldner projection;
        double inverse_tol;
    };
    const cass_case cases[] = {
        {"proj_cass_2314.txt",
         cassini_soldner(datum_ellipsoid("Clarke 1858", 6378293.645208759, 294.2606763692654), trinidad_origin,
                         {430000.0 * links, 325000.0 * links}, 1.0),
         1e-10},
        // Up to 5 degrees (350 km) from the meridian, where the note's
        // truncated inverse series is 3e-8 rad (0.2 m) from the forward's
        // point, the inverse still gives that point.
        {"proj_cass_wide.txt",
         cassini_soldner(datum_ellipsoid::bessel_1841(), {10.0 * kDeg, 50.0 * kDeg}, {0.0, 0.0}, 1.0), 1e-10},
    };
    for (const cass_case& c : cases) {
        const projtest::table_errors err = projtest::CompareWithTable(c.projection, c.file);
        EXPECT_EQ(err.points, 500u) << c.file;
        EXPECT_LT(err.forward_m, 1e-3) << c.file;
        EXPECT_LT(err.inverse_rad, c.inverse_tol) << c.file;
    }
}

TEST(CassiniSoldner, EquidistantAlongTheCentralMeridian)
{
    // GeodSolve's meridian arc of WGS 84; the order-6 arc series stays
    // within 1 mm of it (0.92 mm at 75 degrees).
    const cassini_soldner p(datum_ellipsoid::wgs_84(), {10.0 * kDeg, 0.0}, {500.0, 600.0}, 0.9996);
    EXPECT_TRUE(p.is_parameter_set(pp_scale_factor));
    std::size_t n = 0;
    for (const auto& r : projtest::ReadTable("geodsolve_meridian_arc.txt")) {
        const vertex3 x = p.apply(Geo(10.0, r[0]));
        EXPECT_DOUBLE_EQ(x.x, 500.0);
        EXPECT_NEAR(x.y, 600.0 + 0.9996 * r[3], 1e-3) << r[0];
        ++n;
    }
    EXPECT_EQ(n, 14u);
    const cassini_soldner t(datum_ellipsoid::wgs_84(), trinidad_origin, {430.0, 325.0}, 1.0);
    EXPECT_FALSE(t.is_parameter_set(pp_scale_factor));
    const vertex3 o = t.apply(vertex3(trinidad_origin.x, trinidad_origin.y, 0.0));
    EXPECT_EQ(o.x, 430.0);
    EXPECT_EQ(o.y, 325.0);
}

TEST(CassiniSoldner, AQuarterTurnFromTheMeridianThrows)
{
    const cassini_soldner p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    for (double dl : {kPi / 2.0 - 5e-9, -kPi / 2.0 + 5e-9, kPi / 2.0, 2.5 * kPi}) {
        try {
            p.apply(vertex3(dl, 0.3, 4.0));
            ADD_FAILURE() << dl;
        } catch (const undefined_result& error) {
            EXPECT_EQ(error.where().x, dl);
            EXPECT_STREQ(error.what(), "geo2::error: result not defined");
        }
    }
    EXPECT_TRUE(std::isfinite(p.apply(vertex3(0.5, 0.3, 0.0)).x));
    // Beyond a quarter turn the series are evaluated as they stand: the
    // easting keeps the sign of the longitude difference.
    EXPECT_GT(p.apply(vertex3(2.0, 0.3, 0.0)).x, 0.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::isnan(p.apply(vertex3(nan, 0.3, 0.0)).x));
    EXPECT_TRUE(std::isnan(p.inverse()->apply(vertex3(0.0, nan, 0.0)).y));
}

// ESRI:54028 World_Cassini 5-89 degrees from the meridian: the inverse gives
// the point cct's forward took to each grid position, beside cct's inverse
// where that answers within the quarter turn (where it refuses or lands
// beyond, the forward's point still comes back). Beyond the quarter turn the
// forward series fold over the near half, so the inverse refuses what only
// a farther point maps to, the reach named in its message.
TEST(CassiniSoldner, WorldCassiniInverseIsTheForwardsPointWithinAQuarterTurn)
{
    const cassini_soldner p(datum_ellipsoid::wgs_84(), {0.0, 0.0}, {0.0, 0.0}, 1.0);
    const std::unique_ptr<transform> back = p.inverse();
    const double a = 6378137.0;
    const auto apart_m = [&](const vertex3& g, double lon, double lat) {
        return std::hypot(g.y - lat * kDeg, projtest::AngleDiff(g.x, lon * kDeg) * std::cos(lat * kDeg)) * a;
    };
    const auto expect_refused = [&](double e, double n) {
        try {
            const vertex3 g = back->apply(vertex3(e, n, 0.0));
            ADD_FAILURE() << e << " " << n << " came back as " << g.x / kDeg << " " << g.y / kDeg;
        } catch (const operation_error& error) {
            EXPECT_NE(error.text().find("only points within 90 degrees of longitude of the central meridian"),
                      std::string::npos)
                << error.text();
        }
    };
    std::size_t within = 0, beside_cct = 0, beyond = 0;
    for (const auto& r : projtest::ReadTable("proj_cass_world.txt")) {
        ASSERT_GE(r.size(), 4u);
        const vertex3 x = p.apply(Geo(r[0], r[1]));
        EXPECT_NEAR(x.x, r[2], 1e-3) << r[0] << " " << r[1];
        EXPECT_NEAR(x.y, r[3], 1e-3) << r[0] << " " << r[1];
        if (std::fabs(r[0]) >= 90.0) {
            expect_refused(r[2], r[3]);
            ++beyond;
            continue;
        }
        const vertex3 g = back->apply(vertex3(r[2], r[3], 0.0));
        EXPECT_LT(apart_m(g, r[0], r[1]), 1e-3) << r[0] << " " << r[1];
        if (r.size() == 6 && std::fabs(r[4]) < 90.0) {
            EXPECT_LT(apart_m(g, r[4], r[5]), 1e-3) << r[0] << " " << r[1];
            ++beside_cct;
        }
        ++within;
    }
    EXPECT_EQ(within, 88u);
    EXPECT_EQ(beside_cct, 77u);
    EXPECT_EQ(beyond, 3u);
    // On the meridian beyond the pole no point within the quarter turn maps.
    expect_refused(0.0, 10050000.0);
}
