// The parameter maps of EPSG conversions, their normal form, the comparison
// tree and parameter codes by WKT name.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Checks how the registry turns a stored conversion into a map from WKT parameter names to
// numbers, with UNIT holding the EPSG code of the linear unit. Angles come in degrees unless the
// caller asks for another unit, while lengths and scales stay as stored. Such maps are then
// brought to a normal form, so that two spellings of one projection compare equal, and can be
// written out as a PROJCS tree. The tests on the dataset use one shared registry and only query
// it.
void expect_map_near(const parameter_map& actual, const parameter_map& expected)
{
    // The loop below walks the expected names only, so the size check is what catches a surplus
    // parameter. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [name, value] : expected) {
        // Checked first because at() throws on a missing name, which would end the test without
        // naming the parameter.
        ASSERT_EQ(actual.count(name), 1u) << name;
        EXPECT_NEAR(actual.at(name), value, 1e-9) << name;
    }
}

TEST(EpsgConversionParameters, ConversionsOfTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // UTM zone 31N.
    expect_map_near(registry.conversion_parameters(16031), {{"UNIT", 9001},
                                                            {"central_meridian", 3},
                                                            {"false_easting", 500000},
                                                            {"false_northing", 0},
                                                            {"latitude_of_origin", 0},
                                                            {"scale_factor", 0.9996}});
    // RD New: the origin in packed DMS (52.09222085, 5.23155).
    const parameter_map rd = registry.conversion_parameters(19914);
    EXPECT_NEAR(rd.at("latitude_of_origin"), 52.0 + 9.0 / 60 + 22.178 / 3600, 1e-12);
    // In packed DMS the decimals are minutes and seconds: 5.23155 reads as 5 degrees, 23 minutes,
    // 15.5 seconds, about 5.38764 degrees. Taken as plain decimals it would be off by more than a
    // tenth of a degree.
    EXPECT_NEAR(rd.at("central_meridian"), 5.0 + 23.0 / 60 + 15.5 / 3600, 1e-12);
    EXPECT_EQ(rd.at("UNIT"), 9001);
    // New York Long Island: US survey feet.
    parameter_map long_island = registry.conversion_parameters(15345);
    EXPECT_EQ(long_island.at("UNIT"), 9003);
    // The dataset has the northern parallel first, and conversion_parameters keeps that order.
    // Only the normalisation below puts the smaller one first.
    EXPECT_NEAR(long_island.at("standard_parallel_1"), 41.0 + 2.0 / 60, 1e-12);
    EXPECT_NEAR(long_island.at("standard_parallel_2"), 40.0 + 40.0 / 60, 1e-12);
    // Works on the map in place, which is why this map is not const.
    epsg_registry::normalise_projection_parameters({9802}, long_island);
    EXPECT_NEAR(long_island.at("standard_parallel_1"), 40.0 + 40.0 / 60, 1e-12);
    EXPECT_NEAR(long_island.at("standard_parallel_2"), 41.0 + 2.0 / 60, 1e-12);
    // An unknown conversion gives an empty map and sets no error.
    EXPECT_TRUE(registry.conversion_parameters(1).empty());
    EXPECT_EQ(registry.last_error(), "");
}

// The second argument is the EPSG code of the angle unit wanted. A stored unit that differs is
// converted through its size: 52 grads times 0.9 gives 46.8 degrees. Packed DMS is unpacked first
// and then converted, so 5.38764 degrees becomes about 5.98627 grads.
TEST(EpsgConversionParameters, AnglesComeInTheCallersUnit)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // 27572's conversion keeps grads, as its base GEOGCS does.
    const parameter_map in_grads = registry.conversion_parameters(18082, 9105);
    // Compared exactly: when the stored unit is the one asked for, the value must not take a
    // detour through degrees and pick up rounding.
    EXPECT_EQ(in_grads.at("latitude_of_origin"), 52.0);
    EXPECT_EQ(in_grads.at("central_meridian"), 0.0);
    const parameter_map in_degrees = registry.conversion_parameters(18082);
    EXPECT_NEAR(in_degrees.at("latitude_of_origin"), 46.8, 1e-12);
    EXPECT_EQ(in_degrees.at("central_meridian"), 0.0);
    // 22391's conversion keeps grads on a base in degrees.
    const parameter_map carthage = registry.conversion_parameters(18181);
    // Stored as 40 and 11 grads, which are 36 and 9.9 degrees.
    EXPECT_NEAR(carthage.at("latitude_of_origin"), 36.0, 1e-12);
    EXPECT_NEAR(carthage.at("central_meridian"), 9.9, 1e-12);
    // Linear values and scales are never converted.
    EXPECT_EQ(carthage.at("false_easting"), 500000.0);
    EXPECT_NEAR(registry.conversion_parameters(18082, 9105).at("scale_factor"), 0.99987742, 1e-15);
    // Packed DMS in grads.
    EXPECT_NEAR(registry.conversion_parameters(19914, 9105).at("central_meridian"),
                (5.0 + 23.0 / 60 + 15.5 / 3600) / 0.9, 1e-12);
}

// Each row gives the method codes, a map and its normal form. Several rows state that a map stays
// as it is, and these matter as much as the changes: a rule that reaches too far would make
// different projections compare equal.
TEST(EpsgConversionParameters, Normalisation)
{
    struct row {
        const char* legend;
        std::vector<epsg_code> methods;
        parameter_map in;
        parameter_map out;
    };
    // Has no scale_factor: a neutral Mercator map is replaced as a whole, so the scale of 0 in the
    // row below disappears and is not carried over.
    const parameter_map mercator_default = {{"UNIT", 9001},
                                            {"central_meridian", 0},
                                            {"false_easting", 0},
                                            {"false_northing", 0},
                                            {"latitude_of_origin", 0}};
    // Parallels are put in ascending order even with no method given; the other rules depend on
    // the method code. For 9801 a lone parallel is dropped if there is an origin and becomes the
    // origin if there is none, while a pair is kept and only sorted, so -18 and -35.63 change
    // places.
    const row rows[] = {
        {"parallels exchanged for any method", {},
         {{"standard_parallel_1", 60}, {"standard_parallel_2", 40}},
         {{"standard_parallel_1", 40}, {"standard_parallel_2", 60}}},
        {"parallels in order stay", {9802},
         {{"standard_parallel_1", 40}, {"standard_parallel_2", 60}},
         {{"standard_parallel_1", 40}, {"standard_parallel_2", 60}}},
        {"1SP drops its standard parallel", {9801},
         {{"standard_parallel_1", 45}, {"latitude_of_origin", 45}}, {{"latitude_of_origin", 45}}},
        {"1SP takes a lone parallel as its origin", {9801}, {{"standard_parallel_1", 45}},
         {{"latitude_of_origin", 45}}},
        // cs2cs puts ESRI's text of 22770 with its parallel changed on 22770.
        {"1SP's origin decides over a lone parallel", {9801},
         {{"standard_parallel_1", 45}, {"latitude_of_origin", 0}}, {{"latitude_of_origin", 0}}},
        // ESRI's 7845 with its second parallel changed: in ascending order
        // the changed one is the first, which the 1SP reading keeps.
        {"1SP keeps two parallels", {9801},
         {{"standard_parallel_1", -18}, {"standard_parallel_2", -35.63}, {"latitude_of_origin", 0}},
         {{"standard_parallel_1", -35.63}, {"standard_parallel_2", -18}, {"latitude_of_origin", 0}}},
        {"spherical azimuthal equal area: centre names", {1027},
         {{"central_meridian", 10}, {"latitude_of_origin", 52}},
         {{"longitude_of_center", 10}, {"latitude_of_center", 52}}},
        {"azimuthal equal area: centre names", {9820},
         {{"central_meridian", 10}, {"latitude_of_origin", 52}},
         {{"longitude_of_center", 10}, {"latitude_of_center", 52}}},
        {"neutral Mercator gets the default", {9804},
         {{"UNIT", 9001}, {"scale_factor", 0}}, mercator_default},
        {"empty Pseudo Mercator gets the default", {1024}, {}, mercator_default},
        {"Mercator with a meridian stays", {9804},
         {{"UNIT", 9001}, {"central_meridian", 10}}, {{"UNIT", 9001}, {"central_meridian", 10}}},
        {"Mercator in feet stays", {9805}, {{"UNIT", 9002}}, {{"UNIT", 9002}}},
        {"azimuth copied to the grid angle", {9815},
         {{"azimuth", 90}}, {{"azimuth", 90}, {"rectified_grid_angle", 90}}},
        {"grid angle kept", {9812},
         {{"azimuth", 90}, {"rectified_grid_angle", 89}}, {{"azimuth", 90}, {"rectified_grid_angle", 89}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        // A copy, since the call changes its argument and the rows are const.
        parameter_map map = r.in;
        epsg_registry::normalise_projection_parameters(r.methods, map);
        // Exact comparison is enough, as in these rows values are moved, copied or set but never
        // calculated.
        EXPECT_EQ(map, r.out);
    }
}

// One WKT name stands for different codes depending on the method: false_easting is 8816 for 9815
// but 8806 for 9812. The method therefore has to be passed along with the name.
TEST(EpsgConversionParameters, ParameterCodes)
{
    const epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct row {
        epsg_code method;
        const char* name;
        epsg_code code;
    };
    // Capitals and spaces in a name make no difference, as the first two rows show, and an unknown
    // name gives 0.
    const row rows[] = {
        {9807, "Latitude of origin", 8801}, {9802, "latitude_of_origin", 8821}, {1051, "scale_factor", 1038},
        {9815, "false_easting", 8816},      {9812, "false_easting", 8806},      {9829, "latitude_of_origin", 8832},
        {9823, "latitude_of_center", 8828}, {1044, "central_meridian", 8802},  {9819, "longitude_of_center", 8833},
        {9829, "false_northing", 8827},     {9819, "standard_parallel_1", 8818}, {9805, "standard_parallel_1", 8823},
        {9807, "zone_width", 8831},         {9807, "X-axis translation", 8605}, {9807, "no such parameter", 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(registry.projection_parameter_code(r.method, r.name), r.code) << r.method << " " << r.name;

    std::string name = "xy_plane_rotation";
    epsg_registry::rename_xy_plane_rotation(name);
    EXPECT_EQ(name, "rectified_grid_angle");
    // The renaming is exact with case, unlike the lookup of codes above, so this spelling stays.
    name = "XY_plane_rotation";
    epsg_registry::rename_xy_plane_rotation(name);
    EXPECT_EQ(name, "XY_plane_rotation");
}

TEST(EpsgConversionParameters, ParametersTree)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Without a tree to fill the call reports false.
    EXPECT_FALSE(registry.projection_parameters_tree({}, nullptr));
    // Starts with other content, to show that the call replaces what the tree held and does not
    // add to it.
    wkt::wkt_object tree("GEOGCS[\"old\"]");
    // UNIT is given first but written last, and as a full unit node looked up from its code. The
    // map can hold only numbers, so grid_file has no file name to give and comes out as an empty
    // text instead of 1.
    ASSERT_TRUE(registry.projection_parameters_tree({{"UNIT", 9001}, {"central_meridian", 3}, {"grid_file", 1}},
                                                    &tree));
    EXPECT_EQ(tree.to_wkt(false),
              "PROJCS[PARAMETER[\"central_meridian\",3],PARAMETER[\"grid_file\",\"\"],"
              "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]]");
}

} // namespace
