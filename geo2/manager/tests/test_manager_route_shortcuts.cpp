// The route over the two coordinate managers where its steps to WGS 84
// change nothing, against PROJ's cct on PROJ's own pipeline of the pair
// (tests/data/make_manager_route_reference.sh): two ends on one geographic
// CRS completed alike move through their projections only, and a zero shift
// between GRS 1980 and WGS 84 leaves a geographic position as it is. Ends
// that only share a datum name, or a zero shift between ellipsoids that
// differ, still go through WGS 84. The proj-data grids are found by bare
// name.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace route_shortcuts {

namespace g = Hvl::geo2;

const char* const reference_file = "manager_route_reference.txt";
// 1 mm: in metres, or as degrees of latitude.
constexpr double tolerance = 1e-3;
constexpr double metres_per_degree = 111320.0;

class ManagerRouteShortcuts : public mgrtest::crs_transform_fixture {};

using mgrtest::over_managers;

std::unique_ptr<g::CrsEntry> wkt_entry(const std::string& text)
{
    return std::make_unique<g::CrsEntry>(mgrtest::guarded_registry(), text);
}

// Each stored point, twice: the first conversion between two ends runs the
// operations, the next ones their replayed steps.
void expect_reference(g::CrsTransform& t, const std::string& name, bool geographic_target,
                      double within = tolerance)
{
    const auto points = mgrtest::cct_points(reference_file, name);
    ASSERT_FALSE(points.empty()) << name;
    const double scale = geographic_target ? metres_per_degree : 1.0;
    for (int pass = 0; pass < 2; ++pass)
        for (const mgrtest::cct_point& p : points) {
            double x = p.in[0];
            double y = p.in[1];
            t.Transform2D(x, y);
            ASSERT_EQ(t.Status(), 0) << name << ": " << t.point_message;
            EXPECT_NEAR(x * scale, p.out[0] * scale, within) << name << " pass " << pass;
            EXPECT_NEAR(y * scale, p.out[1] * scale, within) << name << " pass " << pass;
        }
}

// A Gauss-Kruger zone on Bessel 1841 under names and without codes the
// registry knows, so that no transformation completes it: its TOWGS84 is
// its way to WGS 84.
std::string gauss_kruger(int zone, const char* towgs84)
{
    const std::string meridian = std::to_string(3 * zone);
    const std::string easting = std::to_string(zone) + "500000";
    return "PROJCS[\"Test Gauss-Kruger zone " + std::to_string(zone) +
           "\",GEOGCS[\"Test Bessel\",DATUM[\"Test_Bessel_datum\",SPHEROID[\"Bessel 1841\",6377397.155,"
           "299.1528128],TOWGS84[" +
           towgs84 +
           "]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
           "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\"," +
           meridian + "],PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\"," + easting +
           "],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";
}

TEST_F(ManagerRouteShortcuts, EndsOnOneGeographicCrsMoveThroughTheirProjectionsOnly)
{
    if (!std::filesystem::exists(mgrtest::proj_grid("BETA2007.gsb")))
        HVL_SKIP_WITHOUT_REFERENCE("proj-data's BETA2007.gsb is not installed");
    for (const auto& [source, target] : {std::pair{31467, 31468}, std::pair{31468, 31467}}) {
        const std::string name = std::to_string(source) + "_" + std::to_string(target);
        SCOPED_TRACE(name);
        const auto from = epsg_entry(source);
        const auto to = epsg_entry(target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        // Both ends were completed with the grid, and both stop at DHDN.
        EXPECT_NE(t.source->WktText().find("BETA2007"), std::string::npos) << t.source->WktText();
        EXPECT_EQ(t.source->wgs84_datum_name, t.source->datum_name);
        EXPECT_EQ(t.target->wgs84_datum_name, t.target->datum_name);
        expect_reference(t, name, false);
    }
}

TEST_F(ManagerRouteShortcuts, AZeroShiftBetweenGrs80AndWgs84LeavesTheGeographicPosition)
{
    const auto etrs89 = epsg_entry(4258);
    const auto wgs84 = epsg_entry(4326);
    // Taken for WGS 84 (the default), or completed with the dataset's zero
    // shift, 1149, where the equivalence is off.
    for (const bool equivalence : {true, false}) {
        SCOPED_TRACE(equivalence ? "equivalent" : "by 1149");
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, etrs89.get(), wgs84.get());
        t.wgs84_equivalence = equivalence;
        over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_EQ(t.source->WktText().find("AUTHORITY[\"EPSG\",\"1149\"]") != std::string::npos, !equivalence);
        expect_reference(t, "4258_4326", true);
        // PROJ's no operation: every bit stays.
        for (const mgrtest::cct_point& p : mgrtest::cct_points(reference_file, "4258_4326")) {
            double x = p.in[0];
            double y = p.in[1];
            t.Transform2D(x, y);
            EXPECT_EQ(x, p.in[0]);
            EXPECT_EQ(y, p.in[1]);
        }
    }

    const auto utm_etrs89 = epsg_entry(25832);
    const auto utm_wgs84 = epsg_entry(32632);
    g::CrsTransform projected(mgrtest::guarded_registry(), nullptr, utm_etrs89.get(), utm_wgs84.get());
    over_managers(projected);
    ASSERT_TRUE(projected.valid) << projected.message;
    expect_reference(projected, "25832_32632", false);
}

// Beside a Helmert at the other end the zero shift is a step of one
// concatenation and changes ellipsoid; beside a grid it stays no change.
// 0.1 mm either way, so the points are held to 10 um (the translations
// invert exactly).
TEST_F(ManagerRouteShortcuts, AZeroShiftBesideAHelmertChangesEllipsoid)
{
    const auto gk3 = wkt_entry(gauss_kruger(3, "598.1,73.7,418.2,0,0,0,0"));
    gk3->id = 100001;
    const auto utm_etrs89 = epsg_entry(25832);
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, gk3.get(), utm_etrs89.get());
    over_managers(t);
    ASSERT_TRUE(t.valid) << t.message;
    expect_reference(t, "gk3_translations_25832", false, 1e-5);

    if (!std::filesystem::exists(mgrtest::proj_grid("BETA2007.gsb")))
        HVL_SKIP_WITHOUT_REFERENCE("proj-data's BETA2007.gsb is not installed");
    const auto dhdn = epsg_entry(31467);
    g::CrsTransform grid(mgrtest::guarded_registry(), nullptr, dhdn.get(), utm_etrs89.get());
    over_managers(grid);
    ASSERT_TRUE(grid.valid) << grid.message;
    EXPECT_NE(grid.source->WktText().find("BETA2007"), std::string::npos);
    expect_reference(grid, "31467_25832", false, 1e-5);

    // The EPSG path alike: UTM 32N's Europe makes a Helmert of part of
    // Germany the search's best, yet Germany's own best is the grid.
    g::CrsTransform epsg_path(mgrtest::guarded_registry(), nullptr, dhdn.get(), utm_etrs89.get());
    ASSERT_TRUE(epsg_path.valid) << epsg_path.message;
    EXPECT_EQ(epsg_path.transformation_code, 15948);
    expect_reference(epsg_path, "31467_25832", false, 1e-5);
}

// A shortcut taken on the datum's name alone would be 35 m off here (one
// TOWGS84 against another), and a zero shift applied as no change between
// International 1924 and WGS 84 would be 90 m off.
TEST_F(ManagerRouteShortcuts, EndsThatDifferInTheirDatumStillGoThroughWgs84)
{
    const auto gk3 = wkt_entry(gauss_kruger(3, "598.1,73.7,418.2,0,0,0,0"));
    const auto gk4 = wkt_entry(gauss_kruger(4, "582,105,414,0,0,0,0"));
    // Two keys, as the catalogue gives unidentified CRSs (one id is one CRS).
    gk3->id = 100001;
    gk4->id = 100002;
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, gk3.get(), gk4.get());
    ASSERT_TRUE(t.valid) << t.message;
    EXPECT_FALSE(t.built);
    EXPECT_EQ(t.source->datum_name, t.target->datum_name);
    EXPECT_NE(t.source->wgs84_datum_name, t.source->datum_name);
    expect_reference(t, "gk3_gk4_translations", false);

    const auto intl = wkt_entry("GEOGCS[\"Zero shift on International 1924\",DATUM[\"Zero_shift_intl\","
                                "SPHEROID[\"International 1924\",6378388,297],TOWGS84[0,0,0,0,0,0,0]],"
                                "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    const auto wgs84 = epsg_entry(4326);
    g::CrsTransform zero(mgrtest::guarded_registry(), nullptr, intl.get(), wgs84.get());
    over_managers(zero);
    ASSERT_TRUE(zero.valid) << zero.message;
    expect_reference(zero, "intl_zero_4326", true);
}

} // namespace route_shortcuts
