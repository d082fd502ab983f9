// Plate Carree and Equirectangular through the factory (codes 15 and 16)
// against stored cs2cs values, and the set-up of radius and reference
// latitude.
#include <cmath>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjRectangular.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

// The origin goes in as degrees and is converted here, but latTsRad is already in radians, so
// callers write 30.0 * kDeg themselves. It takes the sixth slot of the parameter array and the
// radius the seventh.
std::unique_ptr<CProjection> MakeSphere(int code, CDatumEllipsoid* ellipsoid, double lat0, double lon0, double fe,
                                        double fn, double k, double latTsRad, double radius)
{
    const double p[8] = {lat0 * kDeg, lon0 * kDeg, fe, fn, k, latTsRad, radius, 0.0};
    return CProjection::Create(code, 0, 0, 0, p, nullptr, ellipsoid);
}

} // namespace

TEST(ProjRectangular, PlateCarreeAndEquirectangularAgainstPROJBothWays)
{
    auto wgs = Wgs84();
    auto pc = MakeSphere(15, wgs.get(), 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 6371000.0);
    auto eq = MakeSphere(16, wgs.get(), 10.0, -20.0, 100000.0, 200000.0, 1.0, 30.0 * kDeg, 0.0);
    int rows = 0;
    for (const auto& r : ReadReferenceRows("legacy/eqc_cs2cs.txt")) {
        ++rows;
        // Any tag other than PC is taken as code 16, so a third tag in the table needs a case of
        // its own here.
        CProjection* p = r[0] == "PC" ? pc.get() : eq.get();
        ExpectReferencePoint(*p, wgs.get(), std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                             r[0] + " " + r[1] + " " + r[2], 1e-4, 1e-12, 1e-12);
    }
    // Without the count an empty table would pass, as the loop would check nothing.
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(pc->GetConvergence(Geo(wgs.get(), 40.0, 50.0)), 0.0);
    EXPECT_EQ(pc->IsConformal(), 0);
}

TEST(ProjRectangular, ReferenceLatitudeAndRadiusDecideVariantAndFactors)
{
    auto wgs = Wgs84();
    // The literal is split because a hex escape swallows every hex digit after it: written in one
    // piece, the e after \xE9 would become part of the escape.
    const std::string plate = "Plate Carr\xE9"
                              "e (Spherical Earth)";
    ASSERT_EQ(plate.size(), 30u);
    EXPECT_EQ(static_cast<unsigned char>(plate[10]), 0xE9);
    // A radius of zero or below falls back to 6371000, while 1.0 is kept. A reference latitude of
    // pi/2 or -2.0 counts as 0, which gives cosine 1 and the Plate Carree name; 0.5 and pi/3 keep
    // their cosine.
    struct {
        double latTs, radius;
        const char* name;
        double radiusAfter, cosAfter;
    } cases[] = {
        {0.0, 6371000.0, plate.c_str(), 6371000.0, 1.0},
        {0.5, 0.0, "Equirectangular (Spherical Earth)", 6371000.0, std::cos(0.5)},
        {std::numbers::pi / 3, -5.0, "Equirectangular (Spherical Earth)", 6371000.0, 0.5},
        {std::numbers::pi / 2, 6378137.0, plate.c_str(), 6378137.0, 1.0},
        {-2.0, 1.0, plate.c_str(), 1.0, 1.0},
    };
    for (const auto& c : cases) {
        // Both codes must give the same result, as the reference latitude chooses the variant and
        // not the code.
        for (int code : {15, 16}) {
            auto p = MakeSphere(code, wgs.get(), 0.0, 0.0, 0.0, 0.0, 2.0, c.latTs, c.radius);
            auto* r = dynamic_cast<ProjRectangular*>(p.get());
            ASSERT_TRUE(r);
            EXPECT_STREQ(p->GetName(), c.name) << c.latTs;
            EXPECT_EQ(r->m_dRadius, c.radiusAfter);
            EXPECT_NEAR(r->m_dCosReferenceLatitude, c.cosAfter, 1e-15);
            EXPECT_EQ(r->m_dNorthingFactor, 2.0 * c.radiusAfter);
            // With scale 2, radius 6371000 and latitude pi/3 the northing factor is 12742000 and
            // the easting factor half of that, 6371000.
            EXPECT_NEAR(r->m_dEastingFactor, 2.0 * c.radiusAfter * c.cosAfter, 1e-6);
        }
    }
    // The point (0, 1 deg) lies R pi/180 east; the latitude of origin takes the false northing.
    auto p = MakeSphere(15, wgs.get(), 12.0, 0.0, 500.0, 700.0, 1.0, 0.0, 6371000.0);
    CGridCoord grid(wgs.get());
    p->GeographicToGrid(Geo(wgs.get(), 12.0, 1.0), grid);
    // One degree on this sphere is about 111194.93 m, so the easting is about 111694.93.
    EXPECT_NEAR(grid.m_dEasting, 500.0 + 6371000.0 * std::numbers::pi / 180, 1e-8);
    EXPECT_EQ(grid.m_dNorthing, 700.0);

    std::ostringstream report;
    // The radius is given as 0, so the report has to show the value that replaced it, in the
    // stream's default six digits.
    MakeSphere(16, wgs.get(), 0.0, 0.0, 0.0, 0.0, 1.0, std::numbers::pi / 3, 0.0)->Dump(report);
    EXPECT_NE(report.str().find("Reference latitude:   60:00:00.0000N\nRadius earth sphere:  6.371e+06\n"),
              std::string::npos)
        << report.str();
}
