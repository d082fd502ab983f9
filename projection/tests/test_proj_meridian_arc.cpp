// Cassini-Soldner and American polyconic through the factory against
// stored cs2cs values, the fold over the pole both ways, and the equator
// and origin cases of the polyconic.
#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "projection/ProjCassini.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

// The series to e^6 differs from PROJ's arc by up to 0.8 mm at 60 deg.
constexpr double kArcTol_m = 1e-3;
constexpr double kLink_m = 0.201166195164; // Clarke's link

std::unique_ptr<CProjection> MakeArcProjection(int type, CDatumEllipsoid* ellipsoid, double lat0, double lon0, double fe,
                                  double fn, double k0 = 1.0)
{
    const double p[8] = {lat0 * kDeg, lon0 * kDeg, fe, fn, k0, 0.0, 0.0, 0.0};
    return CProjection::Create(type, 0, 0, 0, p, nullptr, ellipsoid);
}

struct Definition {
    std::unique_ptr<CDatumEllipsoid> ellipsoid;
    std::unique_ptr<CProjection> projection;
    double unit_m; // metres per grid unit
};

// The definitions of meridian_arc_cs2cs.txt by tag.
std::map<std::string, Definition> Definitions()
{
    std::map<std::string, Definition> d;
    // Clarke 1858 with its axes in links (EPSG:30200's unit).
    const double a = 6378293.64520876, b = 6356617.98767984;
    auto clarke = std::make_unique<CDatumEllipsoid>("Clarke 1858", a, 0.0, a / (a - b), 1.0, kLink_m);
    auto trinidad = MakeArcProjection(8, clarke.get(), 10.0 + 26.5 / 60, -61.0 - 20.0 / 60, 430000.0, 325000.0);
    d["trinidad"] = {std::move(clarke), std::move(trinidad), kLink_m};
    auto bessel = std::make_unique<CDatumEllipsoid>("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    auto soldner = MakeArcProjection(8, bessel.get(), 52.41864827777778, 13.62720366666667, 40000.0, 10000.0);
    d["soldner"] = {std::move(bessel), std::move(soldner), 1.0};
    auto grs80 = std::make_unique<CDatumEllipsoid>("GRS 1980", 6378137.0, 0.0, 298.257222101, 1.0, 1.0);
    auto brazil = MakeArcProjection(17, grs80.get(), 0.0, -54.0, 5000000.0, 10000000.0);
    d["brazil"] = {std::move(grs80), std::move(brazil), 1.0};
    auto clarke66 = std::make_unique<CDatumEllipsoid>("Clarke 1866", 6378206.4, 6356583.8, 1.0);
    auto poly30 = MakeArcProjection(17, clarke66.get(), 30.0, -96.0, 100000.0, 200000.0);
    d["poly30"] = {std::move(clarke66), std::move(poly30), 1.0};
    return d;
}

} // namespace

TEST(ProjMeridianArc, AgainstPROJBothWays)
{
    auto defs = Definitions();
    int rows = 0;
    for (const auto& r : ReadReferenceRows("conic_cylindric/meridian_arc_cs2cs.txt")) {
        ++rows;
        Definition& d = defs.at(r[0]);
        CDatumEllipsoid* datum = d.ellipsoid.get();
        CProjection* p = d.projection.get();
        const double lat = std::stod(r[1]), lon = std::stod(r[2]);
        const double e = std::stod(r[3]), n = std::stod(r[4]);
        const double tol = kArcTol_m / d.unit_m;
        CGridCoord grid(datum);
        p->GeographicToGrid(Geo(datum, lat, lon), grid);
        EXPECT_NEAR(grid.m_dEasting, e, tol) << r[0] << " " << lat << " " << lon;
        EXPECT_NEAR(grid.m_dNorthing, n, tol) << r[0] << " " << lat << " " << lon;

        CGeographicCoord back(datum);
        p->GridToGeographic(Grid(p, e, n), back);
        const double radius = datum->m_dSemiMajorAxis;
        EXPECT_NEAR(back.m_dLatitude * radius, lat * kDeg * radius, tol) << r[0] << " " << lat << " " << lon;
        EXPECT_NEAR(back.m_dLongitude * radius * std::cos(lat * kDeg), lon * kDeg * radius * std::cos(lat * kDeg), tol)
            << r[0] << " " << lat << " " << lon;
    }
    EXPECT_EQ(rows, 23);
}

// Points more than 90 deg from the central meridian, north and south, with
// origins of both variants, convert forwards and back to themselves. They
// lie near the far half of the central meridian, where the series hold;
// without the inverse's unfold their latitude came back mirrored.
TEST(ProjMeridianArc, BeyondThePoleForwardsAndBack)
{
    auto wgs = Wgs84();
    for (int type : {8, 17}) {
        for (double lat0 : {20.0, -20.0}) {
            auto p = MakeArcProjection(type, wgs.get(), lat0, 10.0, 500000.0, 1000000.0);
            ASSERT_TRUE(p);
            for (double lat : {85.0, 60.0, 5.0, -35.0, -80.0}) {
                for (double dlon : {178.0, 176.5, -177.0, -179.5}) {
                    CGridCoord grid(wgs.get());
                    p->GeographicToGrid(Geo(wgs.get(), lat, 10.0 + dlon), grid);
                    CGeographicCoord back(wgs.get());
                    p->GridToGeographic(grid, back);
                    SCOPED_TRACE(testing::Message() << type << " lat0 " << lat0 << " at " << lat << " " << dlon);
                    EXPECT_NEAR(back.m_dLatitude, lat * kDeg, 1e-8); // the Cassini series 3.5 deg out
                    double dl = back.m_dLongitude - (10.0 + dlon) * kDeg;
                    dl = std::remainder(dl, 2 * std::numbers::pi);
                    EXPECT_NEAR(dl * std::cos(lat * kDeg), 0.0, 1e-8);
                }
            }
        }
    }
}

TEST(ProjMeridianArc, OriginVariantNameAndZone)
{
    auto wgs = Wgs84();
    for (int type : {8, 17}) {
        auto north = MakeArcProjection(type, wgs.get(), 30.0, 9.0, 1000.0, 2000.0, 0.9999);
        auto south = MakeArcProjection(type, wgs.get(), -0.2 / kDeg, 9.0, 1000.0, 2000.0);
        auto* n = dynamic_cast<ProjTM*>(north.get());
        auto* s = dynamic_cast<ProjTM*>(south.get());
        ASSERT_TRUE(n && s);
        EXPECT_EQ(n->m_nVariant, 1);
        EXPECT_EQ(s->m_nVariant, 2);
        EXPECT_STREQ(north->GetName(), type == 8 ? "Cassini-Soldner" : "American Polyconic");
        EXPECT_STREQ(south->GetName(), north->GetName());
        EXPECT_EQ(north->GetZone(), 32);
        EXPECT_EQ(north->IsConformal(), 0);
        // The origin gives the false origin, the central meridian the false easting.
        CGridCoord grid(wgs.get());
        north->GeographicToGrid(Geo(wgs.get(), 30.0, 9.0), grid);
        EXPECT_NEAR(grid.m_dEasting, 1000.0, 1e-9);
        EXPECT_NEAR(grid.m_dNorthing, 2000.0, 1e-6);
        north->GeographicToGrid(Geo(wgs.get(), 47.0, 9.0), grid);
        EXPECT_NEAR(grid.m_dEasting, 1000.0, 1e-9);
        // Generic convergence: zero on the central meridian, of the point's sign east of it.
        EXPECT_NEAR(north->GetConvergence(Geo(wgs.get(), 47.0, 9.0)), 0.0, 1e-9);
        EXPECT_GT(north->GetConvergence(Geo(wgs.get(), 47.0, 11.0)) * (type == 8 ? 1 : 1), 0.0);
    }
}

TEST(ProjPolyconic, EquatorWithoutIterating)
{
    auto wgs = Wgs84();
    auto p = MakeArcProjection(17, wgs.get(), 25.0, -54.0, 5000000.0, 10000000.0, 0.9996);
    const auto* poly = dynamic_cast<ProjPolyconic*>(p.get());
    ASSERT_TRUE(poly);
    const double a = wgs->m_dSemiMajorAxis;
    CGridCoord grid(wgs.get());
    p->GeographicToGrid(Geo(wgs.get(), 0.0, -50.0), grid);
    EXPECT_DOUBLE_EQ(grid.m_dNorthing, -poly->m_dM0 * 0.9996 + 10000000.0);
    EXPECT_DOUBLE_EQ(grid.m_dEasting, a * 4.0 * kDeg * 0.9996 + 5000000.0);
    // Within 0.1 mm of the equator's northing: latitude 0 and dl = y/a.
    for (double offset : {0.0, 0.00009 * 0.9996, -0.00009 * 0.9996}) {
        CGeographicCoord back(wgs.get());
        p->GridToGeographic(Grid(p.get(), grid.m_dEasting, grid.m_dNorthing + offset), back);
        EXPECT_EQ(back.m_dLatitude, 0.0) << offset;
        EXPECT_NEAR(back.m_dLongitude, -50.0 * kDeg, 1e-15) << offset;
    }
}

TEST(ProjMeridianArc, NaNAndFarPointsGiveNoCrash)
{
    auto wgs = Wgs84();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int type : {8, 17}) {
        auto p = MakeArcProjection(type, wgs.get(), 10.0, 0.0, 0.0, 0.0);
        CGridCoord grid(wgs.get());
        CGeographicCoord g(wgs.get());
        g.m_dLatitude = nan;
        g.m_dLongitude = 0.1;
        p->GeographicToGrid(g, grid);
        EXPECT_TRUE(std::isnan(grid.m_dNorthing)) << type;
        CGeographicCoord back(wgs.get());
        p->GridToGeographic(Grid(p.get(), nan, 1000.0), back);
        EXPECT_TRUE(std::isnan(back.m_dLatitude) || std::isnan(back.m_dLongitude)) << type;
        // Far outside any grid: whatever the formulas give, but no fault.
        p->GridToGeographic(Grid(p.get(), 4e7, -3e7), back);
        p->GridToGeographic(Grid(p.get(), 1e300, 1e300), back);
    }
}
