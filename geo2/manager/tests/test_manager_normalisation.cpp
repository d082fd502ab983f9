// Coordinate managers built from foreign-named WKT brought into the EPSG
// dataset's names; the name clean-up on WKT text as tables.
#include "geo2/manager/manager_normalisation.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;

// A prefix is an H, one letter or digit and an underscore, at the very start only. It is removed
// once, so "HD_HG_x" keeps its HG, and the remaining underscores become spaces. "HG" without an
// underscore is no prefix, and "HG_" leaves an empty name.
TEST(ManagerNormalisation, DisplayFormsAsATable)
{
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"HG_WGS_84", "WGS 84"},          {"HP_ED50_UTM_zone_31N", "ED50 UTM zone 31N"},
        {"HG_", ""},                      {"HG", "HG"},
        {"", ""},                         {"HD_HG_x", "HG x"},
        {"H3_ITRF2014", "ITRF2014"},      {"Plain name", "Plain name"},
        {"XHG_a", "XHG a"},               {"HV_NAP_height", "NAP height"},
    };
    for (const auto& [name, display] : rows)
        EXPECT_EQ(g::strip_foreign_name_prefix(name), display) << name;

    // In whole WKT the clean-up depends on the keyword. Names of systems, datums, projections and
    // transforms change, while those of PARAMETER and PARAM_MT keep their underscores, as
    // "false_easting" and "position_vector" show, because they are identifiers. The rest of the
    // text has to come back character for character.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"PROJCS[\"HP_My_grid\",GEOGCS[\"HG_WGS_84\",DATUM[\"HD_WGS_1984\"]],PARAMETER[\"false_easting\",0],"
         "PROJECTION[\"Transverse_Mercator\"]]",
         "PROJCS[\"My grid\",GEOGCS[\"WGS 84\",DATUM[\"WGS 1984\"]],PARAMETER[\"false_easting\",0],"
         "PROJECTION[\"Transverse Mercator\"]]"},
        {"TRANSFORM[\"HG_a_to_b\",PARAM_MT[\"position_vector\",PARAMETER[\"x_axis\",1]]]",
         "TRANSFORM[\"a to b\",PARAM_MT[\"position_vector\",PARAMETER[\"x_axis\",1]]]"},
        {"AXIS[\"Easting\",EAST]", "AXIS[\"Easting\",EAST]"},
    };
    for (const auto& [text, normalised] : texts)
        EXPECT_EQ(g::normalise_wkt_names(text), normalised) << text;
}

TEST(ManagerNormalisation, EpsgDatumAndNames)
{
    // Stands first because the registry and the expected names below come from the dataset.
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    // A foreign-named WGS 84 with its EPSG authority, on a sphere: the EPSG
    // names and the datum's own ellipsoid come back.
    const std::string text = "GEOGCS[\"HG_WGS_84\",DATUM[\"HD_WGS_1984\",SPHEROID[\"Sphere\",6371000,0]],"
                             "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"EPSG\",\"4326\"]]";
    // The empty authority gives no hint from outside, so the identification rests on what the WKT
    // itself holds.
    auto manager = g::coordinate_manager_from_wkt_normalised(registry, text, g::authority());
    ASSERT_NE(manager, nullptr);
    const g::geodetic_datum* datum = manager->current_datum();
    ASSERT_NE(datum, nullptr);
    EXPECT_EQ(datum->name(), "WGS 84");
    EXPECT_EQ(datum->reference().name(), "World Geodetic System 1984");
    // The DATUM node has no authority of its own; 6326 is reached through the system's code, 4326.
    EXPECT_EQ(datum->reference().get_authority().code(), 6326);
    EXPECT_EQ(datum->reference().get_authority().name(), "EPSG");
    // The text gave a sphere of radius 6371000, so this value shows that the ellipsoid was
    // replaced and not just renamed.
    EXPECT_DOUBLE_EQ(datum->ellipsoid().semi_major_axis(), 6378137.0);
    EXPECT_EQ(manager->name(), "WGS 84");

    // A datum without authority that the registry identifies as NAD27.
    const std::string nad27 = "GEOGCS[\"HG_My_NAD27\",DATUM[\"North_American_Datum_1927\",SPHEROID[\"Clarke 1866\","
                              "6378206.4,294.978698213898]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    auto identified = g::coordinate_manager_from_wkt_normalised(registry, nad27, g::authority());
    ASSERT_NE(identified->current_datum(), nullptr);
    EXPECT_EQ(identified->current_datum()->name(), mgrtest::dataset_registry().name_by_code(4267));
    // The text holds no code at all and its system name is foreign, so 6267 can only come from
    // identifying the datum.
    EXPECT_EQ(identified->current_datum()->reference().get_authority().code(), 6267);

    // Nothing the registry knows: display forms.
    const std::string own = "GEOGCS[\"HG_Own_datum\",DATUM[\"HD_Own_datum\",SPHEROID[\"Sphere\",6371000,0]],"
                            "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    auto display = g::coordinate_manager_from_wkt_normalised(registry, own, g::authority());
    // Without a match only the prefix and the underscores go: "HG_Own_datum" becomes "Own datum".
    EXPECT_EQ(display->current_datum()->name(), "Own datum");
}

TEST(ManagerNormalisation, ProjectionTransformationAndManagerNames)
{
    MGRTEST_REQUIRE_DATASET();
    const auto registry = mgrtest::guarded_registry();
    const std::string ed50 = mgrtest::crs_wkt(4230);
    // The transformation follows the closing bracket of the compound system, so the text is a list
    // of two objects. The projected system embeds the dataset's own ED50, while its name and its
    // method are spelled the foreign way.
    const std::string projected =
        "COMPD_CS[\"HC_compound\",PROJCS[\"HP_My_grid\"," + ed50 +
        ",PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]],PARAMETER[\"latitude_of_origin\",0],"
        "PARAMETER[\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\",500000],"
        "PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]," +
        mgrtest::crs_wkt(5773) + "]," + mgrtest::transformation_wkt(1311);
    auto manager = g::coordinate_manager_from_wkt_normalised(registry, projected, g::authority());
    ASSERT_NE(manager->map_projection(), nullptr);
    const std::string spaced = mgrtest::dataset_registry().projection_name(9807);
    // An empty name from the dataset would let the comparison below pass on two empty strings.
    ASSERT_FALSE(spaced.empty());
    // The static cast is unchecked and relies on the manager's projection being a projection_item.
    EXPECT_EQ(static_cast<const g::projection_item&>(*manager->map_projection()).method_name(), spaced);

    // The transformations by their datums.
    ASSERT_GT(manager->transformation_count(), 0);
    for (int32_t i = 0; i < manager->transformation_count(); ++i) {
        const g::transformation_definition* d = manager->transformation_at(i);
        EXPECT_EQ(d->name(), d->source_reference().name() + " to " + d->target_reference().name());
    }
    // Without an EPSG authority: "projection + vertical".
    const std::string projection_name = manager->component_name(g::selector_projection, true);
    const std::string vertical_name = manager->component_name(g::selector_vertical_record, true);
    ASSERT_NE(manager->current_vertical_record(), nullptr);
    // The name is put together from the cleaned components, so "HC_compound" from the text does
    // not survive.
    EXPECT_EQ(manager->name(), projection_name + " + " + vertical_name);
    EXPECT_EQ(projection_name.find("HP_"), std::string::npos);

    // An EPSG authority given for the whole: the registry's name.
    auto named = g::coordinate_manager_from_wkt_normalised(registry, mgrtest::crs_wkt(23031), g::authority("EPSG", 23031));
    EXPECT_EQ(named->name(), mgrtest::dataset_registry().name_by_code(23031));
    // The whole system is the projected one, so the projection component carries the same registry
    // name.
    EXPECT_EQ(named->component_name(g::selector_projection, true), mgrtest::dataset_registry().name_by_code(23031));
}

} // namespace
