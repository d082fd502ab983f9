// Mercator variants A and B through the factory against stored cs2cs
// values, and the set-up that Initialize does once.
#include <cmath>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjMercator.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

std::unique_ptr<CProjection> MakeMercator(CDatumEllipsoid* ellipsoid, double lat0Rad, double lon0, double fe,
                                          double fn, double k0)
{
    const double p[8] = {lat0Rad, lon0 * kDeg, fe, fn, k0, 0.0, 0.0, 0.0};
    return CProjection::Create(7, 0, 0, 0, p, nullptr, ellipsoid);
}

} // namespace

TEST(ProjMercator, VariantsAAndBAgainstPROJBothWays)
{
    auto bessel = std::make_unique<CDatumEllipsoid>("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    auto krass = std::make_unique<CDatumEllipsoid>("Krassowsky 1940", 6378245.0, 0.0, 298.3, 1.0, 1.0);
    auto a = MakeMercator(bessel.get(), 0.0, 110.0, 3900000.0, 900000.0, 0.997); // EPSG:3002
    auto b = MakeMercator(krass.get(), 42.0 * kDeg, 51.0, 0.0, 0.0, 1.0);        // EPSG:3388
    int rows = 0;
    for (const auto& r : ReadReferenceRows("conic_cylindric/mercator_cs2cs.txt")) {
        ++rows;
        const bool variantB = r[0] == "B";
        CDatumEllipsoid* datum = variantB ? krass.get() : bessel.get();
        CProjection* p = variantB ? b.get() : a.get();
        // EPSG:3388 lists its northing first.
        const double e = std::stod(r[variantB ? 4 : 3]), n = std::stod(r[variantB ? 3 : 4]);
        ExpectReferencePoint(*p, datum, std::stod(r[1]), std::stod(r[2]), e, n, r[0] + " " + r[1] + " " + r[2], 1e-4,
                             1.6e-11, 1e-12);
    }
    EXPECT_EQ(rows, 12);
    EXPECT_STREQ(a->GetName(), "Mercator");
    EXPECT_EQ(a->IsConformal(), 1);
    EXPECT_EQ(a->GetConvergence(Geo(bessel.get(), 40.0, 130.0)), 0.0);
}

TEST(ProjMercator, InitializeChoosesTheVariantAndRebasesTheFalseOrigin)
{
    auto wgs = Wgs84();
    const double a = wgs->m_dSemiMajorAxis;
    // Standard parallel 0.5 rad: latitude of origin 0, unit scale on the parallel, origin unmoved.
    auto b = MakeMercator(wgs.get(), 0.5, 10.0, 1000.0, 2000.0, 1.0);
    auto* mb = dynamic_cast<ProjMercator*>(b.get());
    ASSERT_TRUE(mb);
    EXPECT_EQ(b->m_dLatitudeOfOrigin, 0.0);
    EXPECT_DOUBLE_EQ(mb->m_dR, a * std::cos(0.5) / wgs->W(std::sin(0.5)));
    EXPECT_NEAR(b->GetPointScaleFactor(Geo(wgs.get(), 0.5 / kDeg, 33.0)), 1.0, 1e-15);
    EXPECT_EQ(b->m_dFalseEasting, 1000.0);
    EXPECT_EQ(b->m_dFalseNorthing, 2000.0);
    CGridCoord grid(wgs.get());
    b->GeographicToGrid(Geo(wgs.get(), 0.0, 12.0), grid);
    EXPECT_EQ(grid.m_dNorthing, 2000.0); // the equator: psi = 0 exactly

    // Scale 0.9996 with latitude 0.5 rad: variant A, and that point takes the false origin.
    auto v = MakeMercator(wgs.get(), 0.5, 10.0, 1000.0, 2000.0, 0.9996);
    auto* ma = dynamic_cast<ProjMercator*>(v.get());
    EXPECT_DOUBLE_EQ(ma->m_dR, 0.9996 * a);
    EXPECT_EQ(v->m_dLatitudeOfOrigin, 0.5);
    v->GeographicToGrid(Geo(wgs.get(), 0.5 / kDeg, 10.0), grid);
    EXPECT_NEAR(grid.m_dEasting, 1000.0, 1e-8);
    EXPECT_NEAR(grid.m_dNorthing, 2000.0, 1e-8);

    std::ostringstream report;
    b->Dump(report);
    EXPECT_NE(report.str().find("Scale:                " + [&] {
        std::ostringstream r;
        r << mb->m_dR;
        return r.str();
    }() + "\n"),
              std::string::npos)
        << report.str();
}
