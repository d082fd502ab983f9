// Hotine oblique Mercator variants A and B through the factory against
// stored cs2cs values, and what Initialize sets up once.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjMercator.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

std::unique_ptr<CDatumEllipsoid> Everest1967()
{
    return std::make_unique<CDatumEllipsoid>("Everest 1830 (1967)", 6377298.556, 0.0, 300.8017, 1.0, 1.0); // EPSG:7016
}

using projection_test::Grs80;

// Code 9 is variant B, 13 variant A; angles in degrees.
std::unique_ptr<CProjection> MakeHotine(int code, CDatumEllipsoid* ellipsoid, double latc, double lonc,
                                        double alpha, double gamma, double k, double fe, double fn)
{
    const double p[8] = {latc * kDeg, lonc * kDeg, fe, fn, k, alpha * kDeg, gamma * kDeg, 0.0};
    return CProjection::Create(code, 0, 0, 0, p, nullptr, ellipsoid);
}

// EPSG:29873, RSO Borneo.
std::unique_ptr<CProjection> Borneo(CDatumEllipsoid* ellipsoid)
{
    return MakeHotine(9, ellipsoid, 4.0, 115.0, 53.3158204722222, 53.1301023611111, 0.99984, 590476.87, 442857.65);
}

// EPSG:3079, Michigan Oblique Mercator.
std::unique_ptr<CProjection> Michigan(CDatumEllipsoid* ellipsoid)
{
    return MakeHotine(13, ellipsoid, 45.3091666666667, -86.0, 337.25556, 337.25556, 0.9996, 2546731.496,
                      -4354009.816);
}

} // namespace

TEST(ProjOblMercator, VariantsAAndBAgainstPROJBothWays)
{
    auto everest = Everest1967();
    auto grs = Grs80();
    auto b = Borneo(everest.get());
    auto a = Michigan(grs.get());
    ASSERT_TRUE(a && b);
    int rows = 0;
    for (const auto& r : ReadReferenceRows("legacy/omerc_cs2cs.txt")) {
        ++rows;
        const bool variantB = r[0] == "B";
        CDatumEllipsoid* datum = variantB ? everest.get() : grs.get();
        CProjection* p = variantB ? b.get() : a.get();
        ExpectReferencePoint(*p, datum, std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                             r[0] + " " + r[1] + " " + r[2]);
    }
    EXPECT_EQ(rows, 14);
    EXPECT_STREQ(b->GetName(), "Hotine Oblique Mercator (Variant B)");
    EXPECT_STREQ(a->GetName(), "Hotine Oblique Mercator (Variant A)");
    EXPECT_EQ(a->IsConformal(), 1);
    EXPECT_EQ(b->IsConformal(), 1);
}

TEST(ProjOblMercator, TheCentreConvertsToItselfAndInVariantBOntoTheFalseOrigin)
{
    auto everest = Everest1967();
    auto grs = Grs80();
    for (int code : {9, 13}) {
        auto p = MakeHotine(code, everest.get(), 4.0, 115.0, 53.3158204722222, 53.1301023611111, 0.99984,
                            590476.87, 442857.65);
        CGridCoord grid(everest.get());
        p->GeographicToGrid(Geo(everest.get(), 4.0, 115.0), grid);
        if (code == 9) {
            EXPECT_NEAR(grid.m_dEasting, 590476.87, 1e-6);
            EXPECT_NEAR(grid.m_dNorthing, 442857.65, 1e-6);
        }
        CGeographicCoord back(everest.get());
        p->GridToGeographic(grid, back);
        EXPECT_NEAR(back.m_dLatitude, 4.0 * kDeg, 1e-12) << code;
        EXPECT_NEAR(back.m_dLongitude, 115.0 * kDeg, 1e-12) << code;
    }
    // A centre south of the equator: the root of F and uc change sign.
    auto south = MakeHotine(9, grs.get(), -30.0, 140.0, 30.0, 30.0, 1.0, 1000.0, 2000.0);
    CGridCoord grid(grs.get());
    south->GeographicToGrid(Geo(grs.get(), -30.0, 140.0), grid);
    EXPECT_NEAR(grid.m_dEasting, 1000.0, 1e-6);
    EXPECT_NEAR(grid.m_dNorthing, 2000.0, 1e-6);
}

TEST(ProjOblMercator, InitializeLimitsTheLatitudeAndSetsUcForAnAzimuthOf90Degrees)
{
    auto grs = Grs80();
    auto polar = MakeHotine(13, grs.get(), 90.0, 10.0, 20.0, 20.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(polar->m_dLatitudeOfOrigin, 1.5707763267948966);
    auto southPolar = MakeHotine(13, grs.get(), -95.0, 10.0, 20.0, 20.0, 1.0, 0.0, 0.0);
    EXPECT_EQ(southPolar->m_dLatitudeOfOrigin, -1.5707763267948966);

    auto p = MakeHotine(9, grs.get(), 50.0, 10.0, 90.0, 90.0, 0.9996, 0.0, 0.0);
    auto* h = dynamic_cast<ProjOblMercator*>(p.get());
    ASSERT_TRUE(h);
    EXPECT_DOUBLE_EQ(h->m_dUc, h->m_dAOverB * std::numbers::pi / 2);
    EXPECT_NEAR(h->m_dUc, h->m_dAOverB * h->m_dB * (10.0 * kDeg - h->m_dLongitudeNatural), 1e-6);
    CGridCoord grid(grs.get());
    p->GeographicToGrid(Geo(grs.get(), 50.0, 10.0), grid);
    EXPECT_NEAR(grid.m_dEasting, 0.0, 1e-6);
    EXPECT_NEAR(grid.m_dNorthing, 0.0, 1e-6);
}

TEST(ProjOblMercator, ReportAndNaN)
{
    auto everest = Everest1967();
    auto b = Borneo(everest.get());
    std::ostringstream report;
    b->Dump(report);
    EXPECT_NE(report.str().find("Projection:           Hotine Oblique Mercator (Variant B)\n"), std::string::npos);
    EXPECT_NE(report.str().find("Azimuth central line:  53:18:56.9537\n"), std::string::npos) << report.str();
    EXPECT_NE(report.str().find("Rectified skew angle:  53:07:48.3685\n"), std::string::npos) << report.str();

    const double nan = std::numeric_limits<double>::quiet_NaN();
    CGridCoord grid(everest.get());
    b->GeographicToGrid(Geo(everest.get(), nan, 115.0), grid);
    EXPECT_TRUE(std::isnan(grid.m_dEasting) && std::isnan(grid.m_dNorthing));
    CGeographicCoord back(everest.get());
    b->GridToGeographic(Grid(b.get(), nan, 0.0), back);
    EXPECT_TRUE(std::isnan(back.m_dLatitude));
}
