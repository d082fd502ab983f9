// Every type code of the set-up record through CProjection::Create: the
// class and variant it selects, and a point forwards and back through it.
#include <cmath>
#include <limits>
#include <numbers>
#include <typeinfo>

#include <gtest/gtest.h>

#include "projection/ProjCassini.h"
#include "projection/ProjEqualArea.h"
#include "projection/ProjLambertConic.h"
#include "projection/ProjMercator.h"
#include "projection/ProjRectangular.h"
#include "projection/ProjStereo.h"
#include "projection/ProjTM.h"
#include "projection/ProjTangent.h"
#include "projection_test_support.h"

using namespace projection_test;

TEST(ProjectionFactory, EveryTypeCodeGivesItsClassAndConvertsBothWays)
{
    auto wgs = Wgs84();
    const std::string plate = "Plate Carr\xE9"
                              "e (Spherical Earth)";
    struct {
        int code;
        const std::type_info& type;
        const char* name;
    } cases[] = {
        {1, typeid(ProjTM), "Universal Transverse Mercator (North Hemisphere)"},
        {2, typeid(ProjTM), "Universal Transverse Mercator (South Hemisphere)"},
        {3, typeid(ProjTM), "Transverse Mercator (North Orientated)"},
        {4, typeid(ProjTM), "Transverse Mercator (North Orientated)"},
        {5, typeid(ProjLambert1), "Lambert Conic Conformal (One Standard Parallel)"},
        {6, typeid(ProjLambert2), "Lambert Conic Conformal (Two Standard Parallels)"},
        {7, typeid(ProjMercator), "Mercator"},
        {8, typeid(ProjCassini), "Cassini-Soldner"},
        {9, typeid(ProjOblMercator), "Hotine Oblique Mercator (Variant B)"},
        {10, typeid(ProjStereo), "North Polar Stereographic"},
        {11, typeid(ProjNZMG), "New Zealand Map Grid"},
        {12, typeid(ProjTangent), "Tangent Plane"},
        {13, typeid(ProjOblMercator), "Hotine Oblique Mercator (Variant A)"},
        {14, typeid(ProjRDNAPTRANS), "Oblique Stereographic"},
        {15, typeid(ProjRectangular), "Equirectangular (Spherical Earth)"},
        {16, typeid(ProjRectangular), "Equirectangular (Spherical Earth)"},
        {17, typeid(ProjPolyconic), "American Polyconic"},
        {18, typeid(ProjLambert), "Lambert Azimuthal Equal Area"},
        {19, typeid(ProjAlbers), "Albers Equal Area"},
        {20, typeid(ProjLambert1), "Lambert Conic Conformal (1SP West Orientated)"},
        {21, typeid(ProjLambert2), "Lambert Conic Conformal (2SP Belgium)"},
        {22, typeid(ProjLambert2), "Lambert Conic Conformal (2SP Michigan)"},
        {23, typeid(ProjTM), "Transverse Mercator (South Orientated)"},
    };
    const double p[8] = {0.5, 0.1, 1000.0, 2000.0, 1.0, 0.6, 0.7, 0.0};
    for (const auto& c : cases) {
        auto projection = CProjection::Create(c.code, 0, 0, 0, p, nullptr, wgs.get());
        ASSERT_TRUE(projection) << c.code;
        const CProjection& object = *projection;
        EXPECT_EQ(typeid(object), c.type) << c.code;
        EXPECT_STREQ(projection->GetName(), c.name) << c.code;
        CGeographicCoord g(wgs.get());
        // 60 km from the central meridian: within the Cassini series' millimetre.
        g.Set(0.55, 0.11, 10.0, wgs.get());
        CGridCoord grid(wgs.get());
        projection->GeographicToGrid(g, grid);
        EXPECT_EQ(grid.GetProjection(), projection.get()) << c.code;
        CGeographicCoord back(wgs.get());
        projection->GridToGeographic(grid, back);
        EXPECT_NEAR(back.m_dLatitude, 0.55, 2e-11) << c.code;
        EXPECT_NEAR(back.m_dLongitude, 0.11, 2e-11) << c.code;
        EXPECT_NEAR(back.m_dHeight, 10.0, 1e-6) << c.code;
    }
    const double equator[8] = {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0};
    auto plateCarree = CProjection::Create(16, 0, 0, 0, equator, nullptr, wgs.get());
    EXPECT_EQ(plateCarree->GetName(), plate);
}

TEST(ProjectionFactory, OutOfDomainAndNonFiniteInputNeverFails)
{
    // Poles, the antimeridian, far beyond the window and non-finite values
    // through every class: whatever comes out (NaN, infinity or a guarded
    // value) must come without a fault or a sanitizer report.
    auto wgs = Wgs84();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double pi = std::numbers::pi;
    const double latitudes[] = {pi / 2, -pi / 2, 1.5707963, -1.5707963, 2.0, -3.5, 1e6, inf, -inf, nan, 0.0};
    const double longitudes[] = {pi, -pi, 3 * pi, -7.0, 1e9, inf, nan, 0.0};
    const double lengths[] = {0.0, -1e7, 4e7, 1e15, -1e300, inf, -inf, nan};
    const double definitions[][8] = {{0.5, 0.1, 1000.0, 2000.0, 1.0, 0.6, 0.7, 0.0},
                                     {-pi / 2, pi, 0.0, 0.0, 0.9996, -0.6, 0.6, 0.0},
                                     {0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0}};
    int converted = 0;
    for (const auto& p : definitions) {
        for (int code = 1; code <= 23; ++code) {
            auto projection = CProjection::Create(code, 0, 0, 0, p, nullptr, wgs.get());
            ASSERT_TRUE(projection) << code;
            for (double lat : latitudes) {
                for (double lon : longitudes) {
                    CGeographicCoord g(wgs.get());
                    g.m_dLatitude = lat;
                    g.m_dLongitude = lon;
                    CGridCoord grid(wgs.get());
                    projection->GeographicToGrid(g, grid);
                    (void)projection->GetConvergence(g);
                    (void)projection->GetPointScaleFactor(g);
                    ++converted;
                }
            }
            for (double e : lengths) {
                for (double n : lengths) {
                    CGeographicCoord back(wgs.get());
                    projection->GridToGeographic(Grid(projection.get(), e, n), back);
                    ++converted;
                }
            }
        }
    }
    EXPECT_EQ(converted, 3 * 23 * (11 * 8 + 8 * 8));
}
