// Areas of use: the area table, areas by code and by name (the region
// names, the prefixes, the bound name), the position test, the overlap
// ratio, the centre and the user-defined area.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace Hvl::geo2;
using Hvl::unit::degrees;

namespace {

// Checks the registry's areas of use against the committed dataset and against a small fixture
// dataset. Lookups follow one of two paths: before load_all_areas they ask the dataset, and
// afterwards they go through the in-memory table, where region names count too. Most tests
// therefore build their own registry and load it at a chosen point. A box that crosses the
// antimeridian is kept with its east bound above 180, and the containment, overlap and centre
// tests all build on that form. The user-defined area sits in the same table under code 100000.
double epsg_west_of(const degree_area& a) { return a.west().value(); }
double epsg_east_of(const degree_area& a) { return a.east().value(); }

// An east bound that lies west of the west bound gets 360 added: Fiji's -178.15 becomes 181.85, so
// west stays below east and widths can be taken by plain subtraction.
TEST(EpsgAreas, TableHoldsEveryAreaWithTheAntimeridianRule)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    registry.load_all_areas();
    ASSERT_TRUE(registry.areas_loaded());
    EXPECT_EQ(registry.area_table().size(), 3506u);
    const degree_area& fiji = registry.area_table().at(1094); // Fiji - onshore, 176.81 to -178.15
    EXPECT_EQ(fiji.name(), "Fiji - onshore");
    EXPECT_EQ(fiji.authority_name(), "EPSG");
    EXPECT_EQ(fiji.authority_code(), 1094);
    EXPECT_DOUBLE_EQ(epsg_west_of(fiji), 176.81);
    EXPECT_DOUBLE_EQ(epsg_east_of(fiji), 181.85);
    int crossing = 0;
    int without_bounds = 0;
    for (const auto& [code, area] : registry.area_table()) {
        crossing += epsg_east_of(area) > 180.0;
        // All four bounds must be zero, so an area that merely touches the equator or the
        // Greenwich meridian is not counted.
        without_bounds += epsg_west_of(area) == 0.0 && epsg_east_of(area) == 0.0 && area.south().value() == 0.0 &&
                          area.north().value() == 0.0;
    }
    EXPECT_EQ(crossing, 40);
    EXPECT_EQ(without_bounds, 18); // NULL bounds: zero-size boxes at 0, 0
}

// A longitude is tried as given and also a full turn away: -179 is tried as 181, which lies within
// 176.81 to 181.85, while -170 becomes 190 and stays outside.
TEST(EpsgAreas, ContainsTriesTheOtherSideOfTheAntimeridianAndIncludesEdges)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    registry.load_all_areas();
    degree_area out("", degrees(0), degrees(0), degrees(0), degrees(0));
    EXPECT_TRUE(registry.area_contains("Fiji - onshore", out, -179.0, -17.0)); // as 181
    EXPECT_EQ(out.authority_code(), 1094);
    EXPECT_TRUE(registry.area_contains("Fiji - onshore", out, 178.0, -17.0));
    EXPECT_FALSE(registry.area_contains("Fiji - onshore", out, -170.0, -17.0));
    EXPECT_TRUE(registry.area_contains("Netherlands - onshore", out, 3.2, 53.7)); // a corner
    EXPECT_TRUE(registry.area_contains("Netherlands - onshore", out, 7.22, 50.75));
    // The edge itself belongs to the area but there is no wider tolerance: one ten-millionth of a
    // degree past 7.22 is already outside.
    EXPECT_FALSE(registry.area_contains("Netherlands - onshore", out, 7.2200001, 52.0));
    EXPECT_FALSE(registry.area_contains("no such area", out, 5.0, 52.0));
}

// The same name can mean different areas before and after loading. "USA" is first the dataset's
// own row 1245, then the region name wins and gives 2374.
TEST(EpsgAreas, RegionNamesCountOnlyOnceTheTableIsLoaded)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    degree_area out("", degrees(0), degrees(0), degrees(0), degrees(0));
    // Before: the dataset's own names only.
    EXPECT_TRUE(registry.area_by_name("USA", out));
    EXPECT_EQ(out.authority_code(), 1245);
    EXPECT_FALSE(registry.area_by_name("CONUS", out));
    // Still 1245 from the lookup before: a name that is not found leaves the output area as it
    // was.
    EXPECT_EQ(out.authority_code(), 1245);
    EXPECT_FALSE(registry.area_by_name("Texas", out));
    // Lookups by name do not fill the table as a side effect; only then is the "before" half of
    // this test meaningful.
    EXPECT_TRUE(registry.area_table().empty());

    registry.load_all_areas();
    EXPECT_TRUE(registry.area_by_name("USA", out));
    EXPECT_EQ(out.authority_code(), 2374);
    EXPECT_EQ(out.name(), "USA - CONUS including EEZ");
    EXPECT_TRUE(registry.area_by_name("CONUS", out));
    EXPECT_EQ(out.authority_code(), 2374);
    EXPECT_TRUE(registry.area_by_name("Texas", out));
    EXPECT_EQ(out.authority_code(), 1412);
    EXPECT_TRUE(registry.area_by_name("USA - Texas", out));
    EXPECT_EQ(out.authority_code(), 1412);
    EXPECT_TRUE(registry.area_by_name("Nederland", out));
    EXPECT_EQ(out.authority_code(), 1172);
    EXPECT_FALSE(registry.area_by_name("nederland", out)); // exact, with case
}

TEST(EpsgAreas, NamesAreBoundNeverPastedIntoTheStatement)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    degree_area out("kept", degrees(1), degrees(2), degrees(3), degrees(4));
    // A real name with an apostrophe has to match as it stands, which shows that the quote reaches
    // the statement as data.
    EXPECT_TRUE(registry.area_by_name("Cote d'Ivoire (Ivory Coast)", out));
    EXPECT_EQ(out.authority_code(), 1075);
    degree_area untouched("kept", degrees(1), degrees(2), degrees(3), degrees(4));
    // Pasted between quotes, the first text would make the condition true for each row and the
    // third would select area 1262. Bound as values, they are just names that no area has.
    for (const char* hostile : {"x' OR '1'='1", "x'; DROP TABLE epsg_area; --", "' OR area_code=1262 OR '"}) {
        EXPECT_FALSE(registry.area_by_name(hostile, untouched)) << hostile;
        EXPECT_EQ(untouched.name(), "kept");
        EXPECT_EQ(epsg_west_of(untouched), 1.0);
    }
    // A name without a match is an ordinary result, not an error, and none of the texts broke the
    // statement's syntax.
    EXPECT_EQ(registry.last_error(), "");
    registry.load_all_areas();
    // Repeated after loading, because the lookup then takes the other path.
    EXPECT_FALSE(registry.area_by_name("x' OR '1'='1", untouched));
    EXPECT_EQ(untouched.name(), "kept");
}

TEST(EpsgAreas, LoadAreaAsksTheDatasetForWhatTheTableLacks)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    degree_area out("", degrees(0), degrees(0), degrees(0), degrees(0));
    EXPECT_TRUE(registry.load_area(1262, out)); // before loading: from the dataset, not stored
    EXPECT_EQ(out.name(), "World");
    EXPECT_TRUE(registry.area_table().empty());
    registry.load_all_areas();
    EXPECT_EQ(registry.area_table().size(), 5u);
    EXPECT_DOUBLE_EQ(epsg_east_of(registry.area_table().at(99101)), 190.0); // 170 to -170

    // An area added to the file after loading is found in the dataset.
    {
        sqlite3* writer = nullptr;
        // A second connection changes the file while the registry still has it open. Without the
        // create flag, a wrong path fails here instead of making a new empty database.
        ASSERT_EQ(sqlite3_open_v2(fixture.path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer,
                               "INSERT INTO epsg_area (area_code,area_name,area_of_use,area_south_bound_lat,"
                               "area_north_bound_lat,area_west_bound_lon,area_east_bound_lon,data_source,revision_date,"
                               "deprecated) VALUES (99999,'Added later','',1,2,3,4,'test','2020-01-01',0);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(writer);
    }
    // The table was loaded before the row was inserted, so this hit can only come from the
    // dataset.
    EXPECT_TRUE(registry.load_area(99999, out));
    EXPECT_EQ(out.name(), "Added later");
    EXPECT_EQ(out.authority_code(), 99999);
    // The area found is handed to the caller but not added to the table, which stays as
    // load_all_areas left it.
    EXPECT_EQ(registry.area_table().count(99999), 0u);
    EXPECT_FALSE(registry.load_area(12345, out));
    EXPECT_EQ(out.authority_code(), 99999);

    registry.close();
    // Code 1262 was found earlier, yet after close neither the code nor the name "World" gives an
    // area.
    EXPECT_FALSE(registry.load_area(1262, out));
    EXPECT_FALSE(registry.area_by_name("World", out));
}

// A region name whose code the table lacks gives no area: a whole-world
// area, given and stored, would make "USA" contain every position on earth.
TEST(EpsgAreas, RegionMissingFromTheTableIsNoArea)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    degree_area out("kept", degrees(1), degrees(2), degrees(3), degrees(4));
    EXPECT_TRUE(registry.area_by_name("USA", out)); // the fixture's own area 1245 "USA", through the dataset
    EXPECT_EQ(out.authority_code(), 1245);
    registry.load_all_areas();
    degree_area untouched("kept", degrees(1), degrees(2), degrees(3), degrees(4));
    // After loading, "USA" stands for 2374, which the fixture lacks. The lookup does not fall back
    // to row 1245, although that row has this very name.
    EXPECT_FALSE(registry.area_by_name("USA", untouched));
    EXPECT_FALSE(registry.area_contains("CONUS", untouched, 5.0, 52.0));
    EXPECT_EQ(untouched.name(), "kept");
    // The failed lookups must not leave an entry behind under the missing code.
    EXPECT_EQ(registry.area_table().count(2374), 0u);
    EXPECT_TRUE(registry.area_by_name("Earth", out)); // 1262 is there
    EXPECT_EQ(out.authority_code(), 1262);
}

// One row of the overlap table. The four bounds are read only when user_area is set, and one of
// the two codes is then 100000.
struct overlap_case {
    const char* legend;
    epsg_code first;
    epsg_code second;
    bool user_area; // set the user-defined area first
    double west, east, south, north;
    double expected;
};

// The ratio is the intersection divided by the size of the first area, so the order of the codes
// matters: the Netherlands within the world gives 1, the world against the Netherlands about
// 11.859 / 64800.
TEST(EpsgAreas, OverlapRatios)
{
    // Sizes are plain products of degrees, with no correction for latitude: 4.02 by 2.95 gives
    // 11.859.
    const double netherlands = (7.22 - 3.2) * (53.7 - 50.75);
    // Code 0 on either side counts as full overlap, a missing code as none. A first area of zero
    // size cannot be divided by, so it gives 1 when it lies wholly within the second area, edges
    // included, and 0 otherwise: the line from 4 to 9 gives 0, not the share of it that is inside.
    const overlap_case cases[] = {
        {"code 0 first", 0, 1262, false, 0, 0, 0, 0, 1.0},
        {"code 0 second", 1262, 0, false, 0, 0, 0, 0, 1.0},
        {"missing code", 1262, 4, false, 0, 0, 0, 0, 0.0},
        {"inner in outer", 1275, 1262, false, 0, 0, 0, 0, 1.0},
        {"outer over inner", 1262, 1275, false, 0, 0, 0, 0, netherlands / (360.0 * 180.0)},
        {"shared edge", 1275, 100000, true, 7.22, 10.0, 50.0, 54.0, 0.0},
        {"half of the Netherlands", 1275, 100000, true, 5.21, 10.0, 50.0, 54.0, (7.22 - 5.21) / (7.22 - 3.2)},
        {"point inside", 100000, 1275, true, 5.0, 5.0, 52.0, 52.0, 1.0},
        {"point on the edge", 100000, 1275, true, 3.2, 3.2, 52.0, 52.0, 1.0},
        {"point outside", 100000, 1275, true, 10.0, 10.0, 52.0, 52.0, 0.0},
        {"point west of 180 in Fiji", 100000, 1094, true, -179.0, -179.0, -17.0, -17.0, 1.0},
        {"line inside", 100000, 1275, true, 4.0, 6.0, 52.0, 52.0, 1.0},
        {"line partly outside", 100000, 1275, true, 4.0, 9.0, 52.0, 52.0, 0.0},
        {"zero-size second area", 1275, 100000, true, 5.0, 5.0, 52.0, 52.0, 0.0},
        {"area without bounds second", 1262, 1353, false, 0, 0, 0, 0, 0.0},
    };
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    for (const overlap_case& c : cases) {
        // Each such row replaces the area stored under 100000, so it has to be set just before the
        // ratio is taken.
        if (c.user_area)
            registry.set_user_defined_area(c.west, c.east, c.south, c.north);
        EXPECT_NEAR(registry.area_overlap_ratio(c.first, c.second), c.expected, 1e-12) << c.legend;
    }
    // This test never calls load_all_areas itself; the calls in the loop have loaded the table
    // when they needed it.
    EXPECT_TRUE(registry.areas_loaded());
    // 170 to 190 (stored) against Fiji 176.81 to 181.85, -20.81 to -12.42:
    // the intersection is 176.81 to 181.85 by -20 to -12.42.
    registry.set_user_defined_area(170.0, -170.0, -20.0, -10.0);
    EXPECT_DOUBLE_EQ(epsg_east_of(registry.area_table().at(100000)), 190.0);
    // Worked out, this is 5.04 * 7.58 / 200, about 0.191.
    EXPECT_NEAR(registry.area_overlap_ratio(100000, 1094), (181.85 - 176.81) * (-12.42 + 20.0) / (20.0 * 10.0), 1e-12);
}

TEST(EpsgAreas, OverlapMovesBoxesAcrossTheAntimeridian)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    // 99101: 170 to -170 stored as 170 to 190, moved to -190 to -170; the
    // intersection with -175 to -165 is -175 to -170.
    registry.set_user_defined_area(-175.0, -165.0, -10.0, 10.0);
    // The intersection is 5 by 20 degrees both times. Divided by the 20 by 20 box it gives 0.25,
    // and by the 10 by 20 user area 0.5.
    EXPECT_NEAR(registry.area_overlap_ratio(99101, 100000), 5.0 * 20.0 / (20.0 * 20.0), 1e-12);
    EXPECT_NEAR(registry.area_overlap_ratio(100000, 99101), 5.0 * 20.0 / (10.0 * 20.0), 1e-12);
    const degree_area& user = registry.area_table().at(100000);
    EXPECT_EQ(user.name(), "USER-DEFINED");
    EXPECT_EQ(user.authority_name(), "EPSG");
    EXPECT_EQ(user.authority_code(), 100000);
}

// The centre is the middle of the stored bounds, brought back below 180 afterwards: 178 to 200
// gives 189, which becomes -171, while 170 to 190 gives exactly 180 and stays.
TEST(EpsgAreas, Centres)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    double longitude = 1.0, latitude = 2.0;
    EXPECT_TRUE(registry.area_centre(99101, longitude, latitude));
    EXPECT_DOUBLE_EQ(longitude, 180.0); // only values above 180 are moved
    EXPECT_DOUBLE_EQ(latitude, 0.0);
    registry.set_user_defined_area(178.0, -160.0, 10.0, 20.0); // east stored as 200
    EXPECT_TRUE(registry.area_centre(100000, longitude, latitude));
    EXPECT_DOUBLE_EQ(longitude, -171.0);
    EXPECT_DOUBLE_EQ(latitude, 15.0);
    // Marker values, to show that an unknown code leaves both outputs alone.
    longitude = latitude = 7.0;
    EXPECT_FALSE(registry.area_centre(4, longitude, latitude));
    EXPECT_EQ(longitude, 7.0);
    EXPECT_EQ(latitude, 7.0);
}

} // namespace
