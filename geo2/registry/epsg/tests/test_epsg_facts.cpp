// Dataset facts by code and the projected and vertical CRS candidates.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Hvl::geo2;
using epsg_test::dataset_reader;
using epsg_test::shared_registry;

namespace {

TEST(EpsgFacts, DatasetVersion)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string text;
    // The number comes back as the result and the full description through the reference.
    EXPECT_DOUBLE_EQ(registry.dataset_version(text), 9.6);
    EXPECT_EQ(text, "EPSG Geodetic Database v9.6, Release Date: 2019-02-21");
}

TEST(EpsgFacts, EmptyVersionHistoryLeavesTheText)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    EPSG_REQUIRE_LOADED(fixture.registry);
    // A filled string shows that an empty history leaves the caller's text alone. The result is
    // then 0.0, and this is not recorded as an error.
    std::string text = "kept";
    EXPECT_EQ(fixture.registry.dataset_version(text), 0.0);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(fixture.registry.last_error(), "");
}

TEST(EpsgFacts, CrsAreaKindAndMembership)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    EXPECT_EQ(registry.crs_area_code(4326), 1262);
    EXPECT_EQ(registry.crs_area_code(28992), 1275);
    // Code 0 and an unknown code both give 0, so the result alone does not tell them apart.
    EXPECT_EQ(registry.crs_area_code(0), 0);
    EXPECT_EQ(registry.crs_area_code(1), 0);
    const std::pair<epsg_code, const char*> kinds[] = {
        {4326, "geographic 2D"}, {4979, "geographic 3D"}, {4978, "geocentric"}, {28992, "projected"},
        {5709, "vertical"},      {7415, "compound"},      {5800, "engineering"}, {1, ""},
    };
    for (const auto& [code, kind] : kinds)
        EXPECT_EQ(registry.crs_kind(code), kind) << code;
    // Geographic 3D counts as geographic along with 2D, while geocentric 4978 does not.
    EXPECT_TRUE(registry.is_geographic_crs_code(4979));
    EXPECT_TRUE(registry.is_geographic_crs_code(4326));
    EXPECT_FALSE(registry.is_projected_crs_code(4979));
    EXPECT_TRUE(registry.is_projected_crs_code(28992));
    EXPECT_FALSE(registry.is_geographic_crs_code(4978));
    // None of the lookups above, including those for codes that do not exist, may leave an error
    // behind.
    EXPECT_EQ(registry.last_error(), "");
}

TEST(EpsgFacts, CodeZeroAsksNothingOfAClosedDataset)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    registry.close();
    // The order matters: code 0 is asked first, while the error text is still empty. The same
    // question for 4326 then reaches the closed database and records SQLITE_MISUSE.
    EXPECT_EQ(registry.crs_area_code(0), 0);
    EXPECT_EQ(registry.last_error(), "");
    EXPECT_EQ(registry.crs_area_code(4326), 0);
    EXPECT_EQ(registry.last_error(), "SQLITE_MISUSE");
    EXPECT_EQ(registry.vertical_crs_code_by_direction(5109, 9001, true), 0);
    // The vector starts with one entry to show that a failed query neither clears it nor adds to
    // it.
    std::vector<epsg_code> codes{1};
    EXPECT_FALSE(registry.method_parameter_codes(9807, codes));
    EXPECT_EQ(codes, (std::vector<epsg_code>{1}));
    EXPECT_TRUE(registry.is_geographic_crs_code(4326)); // the sets stay
}

TEST(EpsgFacts, RealizationEpochReadsTheYear)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    EXPECT_EQ(registry.realization_epoch(6258), 1989); // "1989-01-01"
    EXPECT_EQ(registry.realization_epoch(6326), 0);    // ''
    // Code 0 gives 0, the same result as a datum whose epoch text is empty.
    EXPECT_EQ(registry.realization_epoch(0), 0);
}

TEST(EpsgFacts, MethodParametersAreAppended)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // 42 is a marker and not a parameter of the method. With the five parameters of 9807 behind it
    // the size becomes 6.
    std::vector<epsg_code> codes{42};
    EXPECT_TRUE(registry.method_parameter_codes(9807, codes));
    ASSERT_EQ(codes.size(), 6u);
    EXPECT_EQ(codes.front(), 42);
    // Sorting starts at the second element: the order of the parameters is left open, but the
    // marker has to stay in front.
    std::sort(codes.begin() + 1, codes.end());
    EXPECT_EQ(codes, (std::vector<epsg_code>{42, 8801, 8802, 8805, 8806, 8807}));
    // An unknown method gives false and adds nothing, so the size stays at 6.
    EXPECT_FALSE(registry.method_parameter_codes(1, codes));
    EXPECT_EQ(codes.size(), 6u);
}

TEST(EpsgFacts, VerticalCrsByDatumDirectionAndUnit)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct vertical_case {
        epsg_code datum;
        const char* direction;
        epsg_code unit;
        epsg_code expected;
    };
    // If direction and unit lead to no coordinate system, a datum with a single CRS still gives
    // that one: 5109 with unit 9999 gives 5709. A datum with several, such as 5103, gives 0 and no
    // arbitrary choice.
    const vertical_case cases[] = {
        {5103, "DOWN", 9003, 6358}, // NAVD88 depth (ftUS)
        {5103, "UP", 9001, 5703},   // NAVD88 height
        {5103, "DOWN", 9001, 6357},
        {5103, "UP", 9002, 8228},
        {5103, "up", 9001, 0},      // byte for byte: no coordinate system, five CRS on the datum
        {5103, "UP", 9101, 0},      // no vertical coordinate system for an angle
        {5152, "sideways", 9095, 5754},
        {5109, "UP", 9001, 5709},   // NAP height
        {5109, "any", 9999, 5709},  // the datum's only CRS
        {0, "UP", 9001, 0},
    };
    for (const vertical_case& c : cases)
        EXPECT_EQ(registry.vertical_crs_code(c.datum, c.direction, c.unit), c.expected)
            << c.datum << " " << c.direction << " " << c.unit;
    // The flag stands for the direction: true gives the height CRS 5703 and false the depth CRS
    // 6357, the same codes as "UP" and "DOWN" above.
    EXPECT_EQ(registry.vertical_crs_code_by_direction(5103, 9001, true), 5703);
    EXPECT_EQ(registry.vertical_crs_code_by_direction(5103, 9001, false), 6357);
}

TEST(EpsgFacts, ProjectedCandidatesEqualTheJoin)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    std::vector<std::pair<epsg_code, epsg_code>> expected;
    // The join states the conditions that the candidates have to meet: projected, on the given
    // base, code below 32767, not deprecated, and a conversion of the given method.
    reader.rows("SELECT A.coord_ref_sys_code, A.projection_conv_code FROM epsg_coordinatereferencesystem A JOIN "
                "epsg_coordoperation B ON A.projection_conv_code = B.coord_op_code WHERE "
                "A.coord_ref_sys_kind='projected' AND A.source_geogcrs_code=4326 AND A.coord_ref_sys_code<32767 AND "
                "A.deprecated=0 AND B.coord_op_method_code=9807 AND B.coord_op_type='conversion';",
                [&](sqlite3_stmt* s) { expected.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1)); });
    std::sort(expected.begin(), expected.end());
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(expected.empty());

    auto candidates = registry.projected_crs_candidates(4326, {9807});
    // Both lists are sorted before they are compared, so the order in which the registry returns
    // candidates is left open.
    std::sort(candidates.begin(), candidates.end());
    EXPECT_EQ(candidates, expected);
    EXPECT_EQ(std::count(candidates.begin(), candidates.end(), std::make_pair<epsg_code, epsg_code>(32631, 16031)), 1);

    auto twice = registry.projected_crs_candidates(4326, {9807, 9807});
    // Repeated methods are not merged: each one contributes its candidates again. After sorting,
    // equal pairs stand side by side, so entry i of the join is found at 2i and 2i + 1.
    EXPECT_EQ(twice.size(), 2 * expected.size());
    std::sort(twice.begin(), twice.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(twice[2 * i], expected[i]);
        EXPECT_EQ(twice[2 * i + 1], expected[i]);
    }
    // An empty list of methods means no candidates, not candidates of all methods.
    EXPECT_TRUE(registry.projected_crs_candidates(4326, {}).empty());
    EXPECT_TRUE(registry.projected_crs_candidates(4979, {9807}).empty()); // no projected CRS on a 3D base
}

} // namespace
