// Albers and Lambert azimuthal equal-area through the factory (codes 19
// and 18) against stored cs2cs values, the tangent and degenerate cones,
// and the aspects of code 18.
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjEqualArea.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

using projection_test::Grs80;

// Angles in degrees; the latitude of origin in radians for the pole limits.
std::unique_ptr<CProjection> MakeEqualArea(int code, CDatumEllipsoid* ellipsoid, double lat0Rad, double lon0, double fe,
                                  double fn, double phi1 = 0.0, double phi2 = 0.0)
{
    const double p[8] = {lat0Rad, lon0 * kDeg, fe, fn, 1.0, phi1 * kDeg, phi2 * kDeg, 0.0};
    return CProjection::Create(code, 0, 0, 0, p, nullptr, ellipsoid);
}

} // namespace

TEST(ProjEqualArea, AlbersAndLambertAgainstPROJBothWays)
{
    auto grs = Grs80();
    auto wgs = Wgs84();
    std::map<std::string, std::pair<CDatumEllipsoid*, std::unique_ptr<CProjection>>> cases;
    cases["AE"] = {grs.get(), MakeEqualArea(19, grs.get(), 45.0 * kDeg, -126.0, 1000000.0, 0.0, 50.0, 58.5)}; // EPSG:3005
    cases["AS"] = {grs.get(), MakeEqualArea(19, grs.get(), -32.0 * kDeg, 132.0, 0.0, 0.0, -18.0, -36.0)};
    cases["AT"] = {grs.get(), MakeEqualArea(19, grs.get(), 40.0 * kDeg, 10.0, 0.0, 0.0, 40.0, 40.0)};
    cases["LA"] = {grs.get(), MakeEqualArea(18, grs.get(), 52.0 * kDeg, 10.0, 4321000.0, 3210000.0)}; // EPSG:3035
    cases["LN"] = {wgs.get(), MakeEqualArea(18, wgs.get(), std::numbers::pi / 2, 0.0, 0.0, 0.0)};
    cases["LS"] = {wgs.get(), MakeEqualArea(18, wgs.get(), -std::numbers::pi / 2, 0.0, 0.0, 0.0)};
    std::map<std::string, int> rows;
    for (const auto& r : ReadReferenceRows("legacy/equal_area_cs2cs.txt")) {
        ++rows[r[0]];
        auto& [datum, p] = cases.at(r[0]);
        ExpectReferencePoint(*p, datum, std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                             r[0] + " " + r[1] + " " + r[2]);
    }
    EXPECT_EQ(rows, (std::map<std::string, int>{{"AE", 6}, {"AS", 4}, {"AT", 3}, {"LA", 5}, {"LN", 4}, {"LS", 3}}));
    EXPECT_LT(dynamic_cast<ProjAlbers*>(cases["AS"].second.get())->m_dN, 0.0);
    EXPECT_STREQ(cases["AE"].second->GetName(), "Albers Equal Area");
    EXPECT_STREQ(cases["LA"].second->GetName(), "Lambert Azimuthal Equal Area");
    EXPECT_EQ(cases["AE"].second->IsConformal(), 0);
    EXPECT_EQ(cases["LA"].second->IsConformal(), 0);

    std::ostringstream report;
    cases["AE"].second->Dump(report);
    EXPECT_NE(report.str().find("Standard parallel 1:  50:00:00.0000N\nStandard parallel 2:  58:30:00.0000N\n"),
              std::string::npos)
        << report.str();
}

TEST(ProjEqualArea, OriginsMapToTheFalseOriginAndBack)
{
    auto grs = Grs80();
    for (int code : {19, 18}) {
        auto p = MakeEqualArea(code, grs.get(), 45.0 * kDeg, -126.0, 1000.0, 2000.0, 50.0, 58.5);
        CGridCoord grid(grs.get());
        p->GeographicToGrid(Geo(grs.get(), 45.0, -126.0), grid);
        EXPECT_NEAR(grid.m_dEasting, 1000.0, 1e-8) << code;
        EXPECT_NEAR(grid.m_dNorthing, 2000.0, 1e-8) << code;
        CGeographicCoord back(grs.get());
        p->GridToGeographic(Grid(p.get(), 1000.0, 2000.0), back);
        EXPECT_NEAR(back.m_dLatitude, 45.0 * kDeg, 1e-11) << code;
        EXPECT_NEAR(back.m_dLongitude, -126.0 * kDeg, 1e-12) << code;
    }
    // The Albers guard is the cone's apex (t = 0), outside the domain: it
    // gives the origin.
    auto albers = MakeEqualArea(19, grs.get(), 45.0 * kDeg, -126.0, 1000.0, 2000.0, 50.0, 58.5);
    const double rho0 = dynamic_cast<ProjAlbers*>(albers.get())->m_dRho0;
    CGeographicCoord apex(grs.get());
    albers->GridToGeographic(Grid(albers.get(), 1000.0, 2000.0 + rho0), apex);
    EXPECT_EQ(apex.m_dLatitude, 45.0 * kDeg);
    EXPECT_EQ(apex.m_dLongitude, -126.0 * kDeg);
}

TEST(ProjEqualArea, SymmetricAlbersParallelsGiveNaNNotTheLastPosition)
{
    auto grs = Grs80();
    auto p = MakeEqualArea(19, grs.get(), 0.0, 0.0, 0.0, 0.0, 30.0, -30.0);
    CGridCoord grid = Grid(p.get(), 123.0, 456.0, 7.0);
    p->GeographicToGrid(Geo(grs.get(), 10.0, 10.0, 5.0), grid);
    EXPECT_TRUE(std::isnan(grid.m_dEasting) && std::isnan(grid.m_dNorthing));
    EXPECT_EQ(grid.m_dHeight, 5.0);
    CGeographicCoord back = Geo(grs.get(), 1.0, 2.0, 3.0);
    p->GridToGeographic(Grid(p.get(), 10.0, 20.0, 9.0), back);
    EXPECT_TRUE(std::isnan(back.m_dLatitude) && std::isnan(back.m_dLongitude));
    EXPECT_EQ(back.m_dHeight, 9.0);
}

TEST(ProjEqualArea, Code18AspectsByTheLatitudeOfOrigin)
{
    auto wgs = Wgs84();
    struct {
        double lat0;
        int aspect;
        double stored;
    } cases[] = {{1.5707, 0, 1.5707},
                 {1.5707763267948966, 1, std::numbers::pi / 2},
                 {-1.5707763267948966, 2, -std::numbers::pi / 2},
                 {0.3, 0, 0.3}};
    for (const auto& c : cases) {
        auto p = MakeEqualArea(18, wgs.get(), c.lat0, 0.0, 0.0, 0.0);
        auto* l = dynamic_cast<ProjLambert*>(p.get());
        ASSERT_TRUE(l);
        EXPECT_EQ(l->m_nAspect, c.aspect) << c.lat0;
        EXPECT_EQ(p->m_dLatitudeOfOrigin, c.stored) << c.lat0;
    }
    // North polar: the meridian 90 deg east of the origin's runs due east; the false origin is the pole.
    auto north = MakeEqualArea(18, wgs.get(), 1.5707763267948966, 20.0, 100.0, 200.0);
    CGridCoord grid(wgs.get());
    north->GeographicToGrid(Geo(wgs.get(), 70.0, 110.0), grid);
    EXPECT_GT(grid.m_dEasting, 100.0 + 1e6);
    EXPECT_NEAR(grid.m_dNorthing, 200.0, 1e-9);
    CGeographicCoord back(wgs.get());
    north->GridToGeographic(Grid(north.get(), 100.0, 200.0), back);
    EXPECT_EQ(back.m_dLatitude, std::numbers::pi / 2);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    north->GeographicToGrid(Geo(wgs.get(), nan, 0.0), grid);
    EXPECT_TRUE(std::isnan(grid.m_dEasting));
    north->GridToGeographic(Grid(north.get(), nan, 0.0), back);
    EXPECT_TRUE(std::isnan(back.m_dLatitude));
}
