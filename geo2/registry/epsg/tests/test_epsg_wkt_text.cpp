// The WKT text helpers and keywords, the projection names, the naming
// styles and the two code lists.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Both helpers are called on the class, without a registry object, so no dataset has to be open.
// Codes are plain numbers here: zero and a negative code are written like the rest and give no
// error or empty text.
TEST(EpsgWktText, AuthorityAndQuoting)
{
    const std::pair<epsg_code, const char*> cases[] = {
        {4326, "AUTHORITY[\"EPSG\",\"4326\"]"},
        {0, "AUTHORITY[\"EPSG\",\"0\"]"},
        {5000000000LL, "AUTHORITY[\"EPSG\",\"5000000000\"]"}, // above 2^32: written whole
        {-1753, "AUTHORITY[\"EPSG\",\"-1753\"]"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(epsg_registry::authority_text(code), text) << code;
    // Nothing inside the text is escaped or doubled. The last sample holds a double quote of its
    // own and must come out as "15°51'30"N", with just one quote added at each end.
    for (const std::string text : {"", "S-JTSK [JTSK03]", "15°51'30\"N"}) {
        EXPECT_EQ(epsg_registry::quoted(text), "\"" + text + "\"");
        EXPECT_EQ(epsg_registry::quoted_format(text), epsg_registry::quoted(text));
    }
}

TEST(EpsgWktText, WktParameterNames)
{
    // An empty name stands for a code without a WKT1 parameter name. The look-up goes by exact
    // code, not by range: 8833 is named but 8834 is not, 1036 is but 1035 is not. Several codes
    // share one name (8801, 8821 and 8828), so a name cannot be turned back into its code.
    const std::pair<epsg_code, const char*> cases[] = {
        {1038, "scale_factor"},       {8801, "latitude_of_origin"}, {8821, "latitude_of_origin"},
        {8828, "latitude_of_origin"}, {8833, "central_meridian"},   {8813, "azimuth"},
        {8814, "rectified_grid_angle"}, {8818, "pseudo_standard_parallel_1"}, {8832, "standard_parallel_1"},
        {8824, "standard_parallel_2"}, {8831, "zone_width"},        {8803, ""},
        {8834, ""},                   {1037, ""},                   {0, ""},
        // Krovak's co-latitude of the cone axis under WKT1's name, Colombia
        // Urban's plane height: no value of a conversion is left out.
        {1036, "azimuth"},            {1039, "projection_plane_origin_height"}, {1035, ""},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(epsg_registry::wkt_parameter_name(code), name) << code;
}

TEST(EpsgWktText, TransformationMethodKeywords)
{
    // Unlike the tests after it, this one does not ask for EPSG_REQUIRE_LOADED, so the keywords
    // are expected whether or not that check would pass.
    const epsg_registry& registry = shared_registry();
    // Each row holds the codes that must share one keyword; the last row holds codes that must
    // give none, among them 0.
    const std::pair<std::vector<epsg_code>, const char*> rows[] = {
        {{1031, 1035, 9603}, "geocentric_translation"},
        {{1032, 1038, 9607}, "coordinate_frame"},
        {{1033, 1037, 9606}, "position_vector"},
        {{1034, 1039, 9636}, "molodensky_badekas_coordinate_frame"},
        {{1061, 1062, 1063}, "molodensky_badekas_position_vector"},
        {{1053, 1054, 1055}, "time_dependent_position_vector"},
        {{1056, 1057, 1058}, "time_dependent_coordinate_frame"},
        {{1065}, "time_specific_position_vector"},
        {{1066}, "time_specific_coordinate_frame"},
        {{9604}, "standard_molodensky"},
        {{9605}, "abridged_molodensky"},
        {{9613}, "nadcon"},
        {{9615}, "ntv2"},
        {{9619}, "geographic_offset_2d"},
        {{9620}, "norway_offshore_interpolation"},
        {{9660}, "geographic_offset_3d"},
        {{9614, 9601, 1030, 9661, 0}, ""}, // 9614 is an accepted grid method all the same
    };
    for (const auto& [codes, keyword] : rows)
        for (const epsg_code code : codes)
            EXPECT_EQ(registry.transformation_method_keyword(code), keyword) << code;
}

TEST(EpsgWktText, ParameterNamesAndKeywords)
{
    const epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Code 8605 is followed through the chain: from the code to the dataset's name, to the
    // identifier with underscores and capitals, to the keyword "dx". The look-up by code must end
    // at the same keyword as the one by identifier.
    EXPECT_EQ(registry.parameter_name(8605), "X-axis translation");
    EXPECT_EQ(registry.parameter_identifier(8605), "X_Axis_Translation");
    EXPECT_EQ(registry.parameter_keyword("X_Axis_Translation"), "dx");
    EXPECT_EQ(registry.parameter_keyword_by_code(8605), "dx");
    // No short form such as "dx" here: the identifier comes back in lower case, so the capitals of
    // "OF" disappear.
    EXPECT_EQ(registry.parameter_keyword("Latitude_OF_Natural_Origin"), "latitude_of_natural_origin");
    EXPECT_EQ(registry.parameter_name(1), "");
    EXPECT_EQ(registry.parameter_identifier(1), "");
    EXPECT_EQ(epsg_registry::accepted_methods(), accepted_method_codes());
    // The number is pinned as well, because the comparison above would still hold if both lists
    // gained or lost the same method. A deliberate change to the accepted methods has to change 22
    // too.
    EXPECT_EQ(epsg_registry::accepted_methods().size(), 22u);
}

TEST(EpsgWktText, ProjectionNames)
{
    const epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The two names are checked separately because neither follows from the other. Methods 9810,
    // 9829 and 9830 share the underscore name "Polar_Stereographic" and differ only in the spaced
    // one, so the underscore name alone does not identify a method.
    struct row {
        epsg_code method;
        const char* underscore;
        const char* spaced;
    };
    const row rows[] = {
        {9807, "Transverse_Mercator", "Transverse Mercator"},
        {9824, "Transverse_Mercator", "Transverse Mercator"},
        {1044, "Mercator_Variant_C", "Mercator Variant C"}, // the dataset's name in mode-4 form
        {9826, "Lambert_Conformal_Conic_1SP_West", "Lambert Conformal Conic 1SP WEST"},
        {9810, "Polar_Stereographic", "Polar Stereographic Variant A"},
        {9829, "Polar_Stereographic", "Polar Stereographic Variant B"},
        {9830, "Polar_Stereographic", "Polar Stereographic Variant C"},
        // The underscore names other WKT1 readers know; the spaced ones stay.
        {9815, "Hotine_Oblique_Mercator_Azimuth_Center", "Oblique Mercator"},
        {9834, "Cylindrical_Equal_Area", "Lambert Cylindrical Equal Area Spherical"},
        {9835, "Cylindrical_Equal_Area", "Lambert Cylindrical Equal Area"},
        {9813, "", ""},  // Laborde: no projection of the library
        {9819, "Krovak", "Krovak"},
        {1, "", ""},     // in no table
        {-9807, "", ""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(registry.underscore_projection_name(r.method), r.underscore) << r.method;
        EXPECT_EQ(registry.projection_name(r.method), r.spaced) << r.method;
    }
    // The fallback: words of up to three letters in capitals.
    EXPECT_EQ(registry.underscore_projection_name(1065), "Time_Specific_Position_Vector_Transform_Geocen");
    // Digits count towards the length of a word: "TO" has two characters and stays in capitals,
    // while "Egm2008" has seven and keeps only its first capital. For the same reason "Ntv2"
    // below, with three letters and a digit, is not "NTV2".
    EXPECT_EQ(registry.underscore_projection_name(1025), "Geographic3d_TO_Gravityrelatedheight_Egm2008");
    EXPECT_EQ(registry.projection_name(9615), "Ntv2");
    EXPECT_EQ(registry.underscore_projection_name(9602), "Geographic_Geocentric_Conversions");
    EXPECT_EQ(registry.projection_name(9821), "Lambert Azimuthal Equal Area Spherical");
}

TEST(EpsgWktText, NamingStyles)
{
    // A registry of its own, because set_style changes the registry it is given and other tests
    // read names from the shared one.
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    using set = epsg_registry::naming_prefix_set;
    // Compares member by member, so a member added to naming_prefix_set goes unchecked until it is
    // added here too.
    const auto same = [](const set& a, const set& b) {
        return a.geographic == b.geographic && a.projected == b.projected && a.vertical == b.vertical &&
               a.compound == b.compound && a.datum == b.datum && a.style == b.style &&
               a.identifier_mode == b.identifier_mode;
    };
    // The order of the calls matters. Style 3 is expected to show the prefixes and identifier mode
    // that style 2 has just set, so moving it or dropping style 2 changes what it should be
    // compared with.
    wkt_naming::set_style(registry, 1);
    EXPECT_TRUE(same(registry.naming_prefixes(), set{"HG_", "HP_", "HV_", "HC_", "HD_", 1, 0}));
    wkt_naming::set_style(registry, 2);
    EXPECT_TRUE(same(registry.naming_prefixes(), set{"GCS_", "", "", "", "D_", 2, 4}));
    wkt_naming::set_style(registry, 3); // only the style integer changes
    EXPECT_TRUE(same(registry.naming_prefixes(), set{"GCS_", "", "", "", "D_", 3, 4}));
    // Style 0 must bring back a default-constructed set, so nothing of style 2 or 3 may stay
    // behind.
    wkt_naming::set_style(registry, 0);
    EXPECT_TRUE(same(registry.naming_prefixes(), set{}));
}

TEST(EpsgWktText, VerticalTransformationsList)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> others;
    std::vector<epsg_code> verticals;
    ASSERT_TRUE(registry.list_vertical_transformations(others, verticals));
    const auto has = [](const std::vector<epsg_code>& list, epsg_code code) {
        return std::find(list.begin(), list.end(), code) != list.end();
    };
    // Each code is looked for in both lists, since a transformation put into both would otherwise
    // pass unnoticed.
    for (const epsg_code code : {10084, 7001, 4441})
        EXPECT_TRUE(has(verticals, code) && !has(others, code)) << code;
    EXPECT_TRUE(has(others, 1314) && !has(verticals, 1314));

    epsg_registry closed{std::string()};
    // The values 1 and 2 are markers: a failed call must leave both lists as they were.
    // codes_of_query, tested below, does the opposite and empties its list on failure.
    others = {1};
    verticals = {2};
    EXPECT_FALSE(closed.list_vertical_transformations(others, verticals));
    EXPECT_EQ(others, std::vector<epsg_code>{1});
    EXPECT_EQ(verticals, std::vector<epsg_code>{2});
}

TEST(EpsgWktText, CodesOfQueryReadsAndNothingElse)
{
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> codes;
    ASSERT_TRUE(registry.codes_of_query(
        "SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code<5000 "
        "ORDER BY coord_ref_sys_code;",
        codes));
    // The limit of 5000 keeps the expected list short, and the ORDER BY makes its order certain;
    // without it SQL promises no order of rows.
    EXPECT_EQ(codes, (std::vector<epsg_code>{4326, 4978, 4979}));

    const char* refused[] = {
        "ATTACH DATABASE 'other.db' AS other;",
        "PRAGMA writable_schema=1;",
        "INSERT INTO epsg_area (area_code) VALUES (1);",
        "DELETE FROM epsg_area;",
    };
    for (const char* sql : refused) {
        // Filled before each statement, so that an empty list afterwards proves that the refused
        // call cleared it and did not merely leave it empty.
        codes = {7};
        EXPECT_FALSE(registry.codes_of_query(sql, codes)) << sql;
        // SQLite reports this code when a statement is denied authorization, so the check tells a
        // refusal apart from a syntax error or a missing table.
        EXPECT_EQ(registry.last_error(), "SQLITE_AUTH") << sql;
        EXPECT_TRUE(codes.empty());
    }
    // Only the first of two statements runs: the delete never happens.
    ASSERT_TRUE(registry.codes_of_query("SELECT area_code FROM epsg_area WHERE area_code=1262; DELETE FROM epsg_area;",
                                        codes));
    EXPECT_EQ(codes, std::vector<epsg_code>{1262});
    // The count comes back as the single "code" of a one-row result. Had the DELETE above run, it
    // would be 0 and the check for more than 1 would fail.
    EXPECT_TRUE(registry.codes_of_query("SELECT count(*) FROM epsg_area;", codes));
    EXPECT_EQ(codes.size(), 1u);
    EXPECT_GT(codes[0], 1);

    epsg_registry closed{std::string()};
    EXPECT_FALSE(closed.codes_of_query("SELECT 1;", codes));
}

} // namespace
