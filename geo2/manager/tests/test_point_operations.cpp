// The operation a point takes and the one the transform names for it, on
// both routes: one grid choice in both directions, the dataset's operation
// found on the chosen route where the managers find it, the candidate that
// took the point named, a point no operation moved flagged, a conversion
// within one datum no ballpark, a ballpark that keeps the geographic
// coordinates, and a refused point that stays refused and as given
// (tests/data/point_operation_reference.txt, made by
// make_point_operation_reference.sh with cct and cs2cs).
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"
#include "geo2/manager/tests/grid_tree_settings.h"
#include "tools/test-support/proj_grid_required.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace point_operations {

namespace g = Hvl::geo2;

std::pair<double, double> stored(const std::string& name)
{
    static const auto values = [] {
        std::map<std::string, std::pair<double, double>> out;
        std::ifstream in(mgrtest::data_path("point_operation_reference.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key;
            double a = 0.0, b = 0.0;
            if (line[0] != '#' && fields >> key >> a >> b)
                out[key] = {a, b};
        }
        return out;
    }();
    const auto found = values.find(name);
    EXPECT_NE(found, values.end()) << name;
    return found != values.end() ? found->second : std::pair<double, double>{0.0, 0.0};
}

// Pairs of the Hong Kong 1963 grid's ESRI text (a Cassini the EPSG path
// does not take) and of an unknown datum on GRS 1980 written by projinfo.
std::string hk1963_grid_esri()
{
    return "PROJCS[\"Hong_Kong_1963_Grid_System\",GEOGCS[\"GCS_Hong_Kong_1963\",DATUM[\"D_Hong_Kong_1963\","
           "SPHEROID[\"Clarke_1858\",6378293.64520876,294.260676369261]],PRIMEM[\"Greenwich\",0.0],"
           "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Cassini\"],PARAMETER[\"False_Easting\","
           "40243.5777560424],PARAMETER[\"False_Northing\",19069.9335151258],PARAMETER[\"Central_Meridian\","
           "114.178555555556],PARAMETER[\"Scale_Factor\",1.0],PARAMETER[\"Latitude_Of_Origin\",22.3121333333333],"
           "UNIT[\"Meter\",1.0]]";
}
const char* const grs80_datum = "DATUM[\"Unknown based on GRS80 ellipsoid\",SPHEROID[\"GRS 1980\",6378137,"
                                "298.257222101,AUTHORITY[\"EPSG\",\"7019\"]]],PRIMEM[\"Greenwich\",0,AUTHORITY["
                                "\"EPSG\",\"8901\"]]";

class PointOperations : public mgrtest::crs_transform_fixture {
protected:
    struct moved_point {
        double x = 0.0, y = 0.0;
        int status = -1;
        int64_t named = -1;
        std::string message;
    };
    static moved_point move(const std::string& from, const std::string& to, int route, double x, double y)
    {
        const auto source = mgrtest::entry_of_definition(from);
        const auto target = mgrtest::entry_of_definition(to);
        moved_point m;
        const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, x, y);
        EXPECT_TRUE(t->valid) << t->message;
        m.x = x;
        m.y = y;
        m.status = t->Status();
        m.named = t->point_transformation;
        m.message = t->point_message;
        return m;
    }
};

// DHDN and ETRS89 take BETA2007 in both directions, also from a projected
// ETRS89 end, where the way from ETRS89 took the 3 m Helmert 1776 (0.17 m
// off at this point) with status 0. The EPSG path names DHDN to ETRS89 (8),
// EPSG:15948; the managers complete DHDN with DHDN to WGS 84 (4), 15949, on
// the same grid.
bool names_beta2007(int64_t code) { return code == 15948 || code == 15949; }

TEST_F(PointOperations, EtrsToDhdnTakesTheGridTheOtherWayTakes)
{
    HVL_REQUIRE_PROJ_GRID("BETA2007.gsb");
    const auto on_dhdn = stored("etrs89_to_dhdn_15948");
    const struct {
        const char* from;
        std::pair<double, double> point;
    } cases[] = {{"EPSG:4258", {12.535, 51.8627}},
                 {"EPSG:3034", stored("etrs89_in_3034")},
                 {"EPSG:25832", stored("etrs89_in_25832")}};
    for (const auto& c : cases) {
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(std::string(c.from) + " -> 4314, " + mgrtest::route_name(route));
            const moved_point m = move(c.from, "EPSG:4314", route, c.point.first, c.point.second);
            EXPECT_EQ(m.status, 0) << m.message;
            EXPECT_TRUE(names_beta2007(m.named)) << m.named;
            EXPECT_LE(mgrtest::metres_apart_in_degrees(m.x, m.y, on_dhdn.first, on_dhdn.second), 1e-3);
            // And back to where it started, by the same grid.
            const moved_point back = move("EPSG:4314", "EPSG:4258", route, m.x, m.y);
            EXPECT_TRUE(names_beta2007(back.named)) << back.named;
            EXPECT_LE(mgrtest::metres_apart_in_degrees(back.x, back.y, 12.535, 51.8627), 1e-3);
        }
    }
}

// With proj-data's CHENYX06_etrs.gsb in the data tree's Shift folder
// (the dataset names it CHENyx06_ETRS.gsb), LV03 -> ETRS89-LCC is moved by
// the grid and names it, where the grid's transformation was named and the
// point came back unmoved with status 0 (167 m off); without the grid a
// Helmert moves it.
TEST_F(PointOperations, AGridInTheTreeMovesThePointByTheGrid)
{
    HVL_REQUIRE_PROJ_GRID("CHENYX06_etrs.gsb");
    const auto on_grid = stored("lv03_in_3034_7674");
    for (const bool present : {true, false}) {
        mgrtest::grid_tree tree(present);
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(std::string(present ? "with" : "without") + " the grid, " + mgrtest::route_name(route));
            const moved_point m = move("EPSG:21781", "EPSG:3034", route, 600000.0, 200000.0);
            EXPECT_EQ(m.status, 0) << m.message;
            const double off = std::hypot(m.x - on_grid.first, m.y - on_grid.second);
            if (present) {
                EXPECT_EQ(m.named, 7674);
                EXPECT_LE(off, 1e-3);
            } else {
                EXPECT_NE(m.named, 7674);
                EXPECT_NE(m.named, 0);
                EXPECT_LE(off, 1.0);
            }
        }
    }
}

// Each route names the operation that moved the point, the candidate whose
// area holds it (not the build's choice), within 1 mm of cct running it.
TEST_F(PointOperations, TheOperationNamedIsTheOneThatMovedThePoint)
{
    const struct {
        const char* from;
        double x, y;
        int64_t named;
        const char* reference;
    } cases[] = {
        // DB_REF reaches WGS 84 by DB_REF to ETRS89 (1) only: the chosen
        // route finds it as the managers do, not a ballpark 205-244 m off.
        {"EPSG:5681", 10.0, 51.0, 5826, "db_ref_5826"},
        // MGI 1901: the build chooses 3962, whose area the point is outside
        // of; 7676 takes it (3962 is 4.35 m away).
        {"EPSG:3906", 20.142, 44.7695, 7676, "mgi1901_7676"},
        // Monte Mario (Rome), longitude east of Rome: 1169 takes the point.
        {"EPSG:4806", -2.604, 39.079, 1169, "monte_mario_1169"},
    };
    for (const auto& c : cases) {
        const auto expected = stored(c.reference);
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(std::string(c.from) + " -> 4326, " + mgrtest::route_name(route));
            const moved_point m = move(c.from, "EPSG:4326", route, c.x, c.y);
            EXPECT_EQ(m.status, 0) << m.message;
            EXPECT_EQ(m.named, c.named);
            EXPECT_LE(mgrtest::metres_apart_in_degrees(m.x, m.y, expected.first, expected.second), 1e-3);
        }
    }
    const auto not_taken = stored("mgi1901_3962");
    const moved_point m = move("EPSG:3906", "EPSG:4326", 0, 20.142, 44.7695);
    EXPECT_GT(mgrtest::metres_apart_in_degrees(m.x, m.y, not_taken.first, not_taken.second), 4.0);
}

// NTF -> RGF93 far outside the grid of RGF93 to NTF (2), with no other
// transformation of the dataset between the two: nothing moved the point,
// and it says so (cs2cs: a ballpark), never status 0.
TEST_F(PointOperations, APointNoOperationMovedIsFlagged)
{
    HVL_REQUIRE_PROJ_GRID("ntf_r93.gsb");
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(mgrtest::route_name(route));
        const moved_point m = move("EPSG:4275", "EPSG:4171", route, 60.0, -40.0);
        EXPECT_NE(m.status, 0);
        EXPECT_NE(m.message, "");
        EXPECT_NE(m.named, 15958);
    }
    // Inside the grid the grid moves it and is named.
    const moved_point inside = move("EPSG:4275", "EPSG:4171", 0, 2.38, 46.2);
    EXPECT_EQ(inside.status, 0) << inside.message;
    EXPECT_EQ(inside.named, 15958);
}

// Two CRS of one datum change no datum: no ballpark flag, and the
// geographic coordinates as the projections give them.
TEST_F(PointOperations, AConversionWithinOneDatumIsNoBallpark)
{
    const std::string geographic = std::string("GEOGCS[\"unknown\",") + grs80_datum +
                                   ",UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]]]";
    const std::string geocentric = std::string("GEOCCS[\"unknown\",") + grs80_datum +
                                   ",UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Geocentric X\",OTHER],"
                                   "AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric Z\",NORTH]]";
    const auto hk = stored("hk1963_grid_to_4738");
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(mgrtest::route_name(route));
        const moved_point grid = move(hk1963_grid_esri(), "EPSG:4738", route, 40000.0, 20000.0);
        EXPECT_EQ(grid.status, 0) << grid.message;
        EXPECT_LE(mgrtest::metres_apart_in_degrees(grid.x, grid.y, hk.first, hk.second), 1e-3);
        const moved_point back = move("EPSG:4738", hk1963_grid_esri(), route, hk.first, hk.second);
        EXPECT_EQ(back.status, 0) << back.message;
        EXPECT_NEAR(back.x, 40000.0, 1e-3);
        EXPECT_NEAR(back.y, 20000.0, 1e-3);

        // echo "12 55 100" | cct -d 6 +proj=cart +ellps=GRS80
        const auto from = mgrtest::entry_of_definition(geographic);
        const auto to = mgrtest::entry_of_definition(geocentric);
        const auto t = mgrtest::on_route(from.get(), to.get(), route);
        ASSERT_TRUE(t->valid) << t->message;
        double x = 12.0, y = 55.0, z = 100.0;
        t->Transform3D(x, y, z);
        EXPECT_EQ(t->Status(), 0) << t->point_message;
        EXPECT_NEAR(x, 3586525.761058, 1e-4);
        EXPECT_NEAR(y, 762339.584111, 1e-4);
        EXPECT_NEAR(z, 5201465.438293, 1e-4);
    }
}

// A ballpark keeps the geographic coordinates, as PROJ's does, and keeps
// its flag; a point that is no position stays refused (status 3), handed
// back as given, never turned into a ballpark.
TEST_F(PointOperations, ABallparkKeepsTheGeographicCoordinatesAndARefusalStays)
{
    const std::string island = "GEOGCS[\"Island\",DATUM[\"Island datum\",SPHEROID[\"International 1924\",6378388,"
                               "297]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const auto sad69 = stored("sad69_utm23s_ballpark");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(mgrtest::route_name(route));
        // echo "10 50" | cs2cs <the text> EPSG:4326 keeps 10 50.
        const moved_point kept = move(island, "EPSG:4326", route, 10.0, 50.0);
        EXPECT_EQ(kept.status, g::CrsTransform::ballpark_status);
        EXPECT_NE(kept.message.find("ballpark"), std::string::npos) << kept.message;
        EXPECT_LE(mgrtest::metres_apart_in_degrees(kept.x, kept.y, 10.0, 50.0), 1e-6);
        const moved_point ballpark = move("EPSG:29183", "EPSG:4326", route, 500000.0, 7000000.0);
        EXPECT_EQ(ballpark.status, g::CrsTransform::ballpark_status);
        EXPECT_LE(mgrtest::metres_apart_in_degrees(ballpark.x, ballpark.y, sad69.first, sad69.second), 1e-3);

        const struct {
            const char* what;
            double x, y;
        } refused[] = {{"beyond the projection's domain", 1e12, 1e12}, {"no number", nan, 7000000.0}};
        for (const auto& r : refused) {
            SCOPED_TRACE(r.what);
            const moved_point m = move("EPSG:29183", "EPSG:4326", route, r.x, r.y);
            EXPECT_EQ(m.status, 3) << m.message;
            EXPECT_NE(m.message.find("Point refused"), std::string::npos) << m.message;
            EXPECT_EQ(m.named, 0);
            EXPECT_TRUE(std::isnan(r.x) ? std::isnan(m.x) : m.x == r.x);
            EXPECT_EQ(m.y, r.y);
        }
    }
}

} // namespace point_operations
