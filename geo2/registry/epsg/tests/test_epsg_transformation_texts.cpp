// The other transformation texts of the registry: vertical transformations
// read back into geoid models and offsets, the zero geocentric translation,
// a CRS pair with its transformations, templates, Helmert transformations at
// an epoch against PROJ's cct, the candidates between two CRS, and the
// parameter statistics check.
#include "epsg_test_support.h"
#include "epsg_transformation_test_support.h"

#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/operations/coordinate_kind.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace
{

// Checks the writer and the reader together: the text of 7001 is compared whole with one put
// together from the registry's own CRS texts, then parsed back into a vertical datum. A change in
// the order or spelling of the parameters must therefore be made on both sides.
TEST(EpsgVerticalTransformationWkt, GeoidModelOfNapBuildsIntoTheModelFileAndFormat)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string text = registry.transformation_wkt_with_grid_files(7001, 0, true, &messages);
    // The CRS texts report into a string of their own, so that the exact comparison of messages
    // below sees only what the transformation call wrote.
    std::string crs_messages;
    const std::string etrs89 = registry.crs_wkt(4258, false, 0, &crs_messages);
    const std::string nap = registry.crs_wkt(5709, false, 0, &crs_messages);
    EXPECT_EQ(text,
              "TRANSFORM[\"ETRS89_to_NAP_height_1\",PARAM_MT[\"Geoid_Height_Model\","
              "PARAMETER[\"geoid_model_file\",\"naptrans2008.gtx\"],PARAMETER[\"file_format\",\"GTX\"],"
              "PARAMETER[\"interpolation_method\",\"spline\"],PARAMETER[\"transformation_accuracy\",0.01],"
              "AUTHORITY[\"EPSG\",\"9665\"]]," +
                  etrs89 + "," + nap + ",AUTHORITY[\"EPSG\",\"7001\"]]");
    // This note comes with a complete text, so a non-empty message does not mean that the call
    // failed; only an empty text does.
    EXPECT_EQ(messages, "No parameters. ");

    wkt_test::recording_manager manager;
    vertical_datum datum;
    wkt::object_builder builder;
    ASSERT_TRUE(builder.build_vertical_transformation(text, datum, manager)) << builder.message_text();
    ASSERT_EQ(datum.models().size(), 1u);
    // The pointer is borrowed from the datum's model list and is valid only while datum lives. The
    // cast also proves which kind of model the builder made.
    const auto* model = dynamic_cast<const geoid_model*>(datum.models()[0].get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->geoid_model_file(), "naptrans2008.gtx");
    // The text spells the format GTX; lowering the case keeps the check independent of how the
    // format class spells its name.
    EXPECT_EQ(Hvl::to_lower(model->get_geoid()->file_format_name()), "gtx");
    // The datum carries the code of the transformation itself, 7001, not that of the method (9665)
    // or of the height CRS (5709).
    EXPECT_EQ(datum.third_reference().get_authority().code(), 7001);
}

// Goes through the forms a vertical text can take. The blocks share one message string, and those
// that compare it whole rely on the clear at their start.
TEST(EpsgVerticalTransformationWkt, FormatsOffsetsAndTheirDirections)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    {
        SCOPED_TRACE("a capital ending names no format");
        messages.clear();
        const std::string text = registry.transformation_wkt_with_grid_files(10084, 0, true, &messages);
        // The searched piece spans two neighbouring parameters on purpose: the accuracy must
        // follow the file name directly, so a file_format or interpolation_method written between
        // them would fail the test.
        EXPECT_NE(
            text.find(
                "PARAMETER[\"geoid_model_file\",\"WW15MGH.GRD\"],PARAMETER[\"transformation_accuracy\""),
            std::string::npos)
            << text;
        EXPECT_NE(messages.find("File format unknown. "), std::string::npos);
    }
    // 4440 is the source and 5767 the target of 4441. Both texts are made once here and serve the
    // forward and the reversed case, where only their order changes.
    const std::string up = registry.crs_wkt(4440, false, 0, &messages);
    const std::string down = registry.crs_wkt(5767, false, 0, &messages);
    {
        SCOPED_TRACE("a vertical offset from a vertical CRS");
        messages.clear();
        const std::string text = registry.transformation_wkt_with_grid_files(4441, 0, true, &messages);
        EXPECT_NE(text.find("PARAM_MT[\"Fixed_Height_Offset\",PARAMETER[\"vertical_offset\",0.06],"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("]]," + up + "," + down + ",AUTHORITY[\"EPSG\",\"4441\"]]"), std::string::npos);
        // The source is a vertical CRS, so no geographic one is found for it; the text is written
        // all the same, with the vertical CRS in its place.
        EXPECT_EQ(messages, "No corresponding geographic 2d CRS was found. ");
    }
    {
        SCOPED_TRACE("the offset reversed");
        messages.clear();
        // A negative code asks for the reverse. The offset changes sign (0.06 becomes -0.06) and
        // the two CRS swap places, but the authority keeps the positive code 4441.
        const std::string text = registry.transformation_wkt_with_grid_files(-4441, 0, true, &messages);
        EXPECT_NE(text.find("PARAMETER[\"vertical_offset\",-0.06],"), std::string::npos) << text;
        EXPECT_NE(text.find("]]," + down + "," + up + ",AUTHORITY[\"EPSG\",\"4441\"]]"), std::string::npos);
    }
    {
        SCOPED_TRACE("a geoid model is not reversed");
        messages.clear();
        std::string forward_messages;
        const std::string forward =
            registry.transformation_wkt_with_grid_files(7001, 0, true, &forward_messages);
        // Asking for the reverse of a geoid model returns the forward text unchanged. Only the
        // message tells a caller that the direction was not turned, so it must not be dropped.
        EXPECT_EQ(registry.transformation_wkt_with_grid_files(-7001, 0, true, &messages), forward);
        EXPECT_EQ(messages, "Not Reversible. Original order used. No parameters. ");
    }
    {
        SCOPED_TRACE("mode 1");
        messages.clear();
        const std::string text = registry.transformation_wkt_with_grid_files(7001, 1, true, &messages);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. In mode 1 the file name is itself the name of a parameter, with the value 0.
        EXPECT_EQ(text.rfind("GEOGTRAN[\"ETRS89_to_NAP_height_1\",METHOD[\"Geoid_Height_Model\"],"
                             "PARAMETER[\"naptrans2008.gtx\",0],GEOGCS[",
                             0),
                  0u)
            << text;
    }
    {
        SCOPED_TRACE("no such transformation");
        messages.clear();
        EXPECT_EQ(registry.transformation_wkt_with_grid_files(16031, 0, true, &messages), "");
        EXPECT_EQ(messages, "No transform found. ");
    }
}

// The transformation has no row to take a name from, so its name is made from the two CRS names,
// with spaces turned into underscores: NAD83 and WGS 84 give NAD83_TO_WGS_84.
TEST(EpsgZeroTranslation, NamedAfterTheTwoCrsAndBuildingIntoANullShift)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    // The third argument is 1 here, where the other tests pass 0. The chain text embeds the CRS in
    // this form in both of its modes, so the expected text must be built with the same value.
    const std::string nad83 = registry.crs_wkt(4269, false, 1, &messages);
    const std::string wgs84 = registry.crs_wkt(4326, false, 1, &messages);
    // The CRS calls above were given the same string; clearing it lets the later check show that
    // the chain itself reports nothing.
    messages.clear();
    const std::string text = registry.transformation_chain_wkt(0, 4269, 4326, &messages);
    EXPECT_EQ(
        text,
        "TRANSFORM[\"NAD83_TO_WGS_84\"," + nad83 + "," + wgs84 +
            ",PARAM_MT[\"geocentric_translation\",PARAMETER[\"dx\",0],PARAMETER[\"dy\",0],"
            "PARAMETER[\"dz\",0],PARAMETER[\"transformation_accuracy\",0],AUTHORITY[\"EPSG\",\"9603\"]]]");
    EXPECT_EQ(messages, "");
    const auto built = epsg_test::build_transformation(text);
    ASSERT_TRUE(built->ok) << built->message;
    // The zero translation is read back as an ordinary Helmert matrix, not as a special type; that
    // it moves nothing shows only in its identity test.
    const auto* helmert = dynamic_cast<const transformation_matrix*>(built->definition.get_transformation());
    ASSERT_NE(helmert, nullptr);
    EXPECT_TRUE(helmert->is_identity());

    const std::string mode1 = registry.transformation_chain_wkt(1, 4269, 4326, &messages);
    EXPECT_EQ(mode1, "GEOGTRAN[\"NAD83_TO_WGS_84\"," + nad83 + "," + wgs84 +
                         ",METHOD[\"Geocentric_Translation\"],PARAMETER[\"X_Axis_Translation\",0],"
                         "PARAMETER[\"Y_Axis_Translation\",0],PARAMETER[\"Z_Axis_Translation\",0]]");
    // A CRS paired with itself needs no transformation: the text is empty and the message stays as
    // it was. The preset words would reveal both an overwrite and an addition.
    messages = "kept. ";
    EXPECT_EQ(registry.transformation_chain_wkt(0, 4326, 4326, &messages), "");
    EXPECT_EQ(messages, "kept. ");
}

// The pair text is a plain join by commas: source CRS, target CRS, one Helmert text for each code,
// then one zero translation for each CRS pair.
TEST(EpsgZeroTranslation, CrsPairJoinsTheCrsTheHelmertTextsAndTheChains)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string expected = registry.crs_wkt(5332, false, 0, &messages) + "," +
                                 registry.crs_wkt(7789, false, 0, &messages) + "," +
                                 registry.helmert_transformation_wkt(7790, 0, &messages) + "," +
                                 registry.transformation_chain_wkt(0, 4269, 4326, &messages);
    EXPECT_EQ(registry.crs_pair_wkt(5332, 7789, {7790}, {{4269, 4326}}, &messages), expected);
    // With both lists empty only the two CRS remain, and no comma is left at the end.
    EXPECT_EQ(registry.crs_pair_wkt(5332, 7789, {}, {}, &messages),
              registry.crs_wkt(5332, false, 0, &messages) + "," +
                  registry.crs_wkt(7789, false, 0, &messages));
}

// A template takes its name from the caller exactly as given, spaces included, unlike the zero
// translation, which makes its own. The method supplies the parameters, all set to zero.
TEST(EpsgTransformationTemplate, ZeroParametersOfTheMethod)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string ed50 = registry.crs_wkt(4230, false, 0, &messages);
    const std::string wgs84 = registry.crs_wkt(4326, false, 0, &messages);
    messages.clear();
    EXPECT_EQ(registry.transformation_template_wkt("ED50 to WGS 84", 0, 9603, 4230, 4326, &messages),
              "TRANSFORM[\"ED50 to WGS 84\"," + ed50 + "," + wgs84 +
                  ",PARAM_MT[\"geocentric_translation\",PARAMETER[\"dx\",0],PARAMETER[\"dy\",0],PARAMETER["
                  "\"dz\",0],"
                  "PARAMETER[\"transformation_accuracy\",0],AUTHORITY[\"EPSG\",\"9603\"]]]");
    // Mode 1 keeps the method name in lower case here, while the zero translation chain writes
    // Geocentric_Translation in the same mode; a shared writer would have to keep both spellings.
    EXPECT_EQ(registry.transformation_template_wkt("T", 1, 9603, 4230, 4326, &messages),
              "GEOGTRAN[\"T\"," + ed50 + "," + wgs84 +
                  ",METHOD[\"geocentric_translation\"],PARAMETER[\"X_Axis_Translation\",0],"
                  "PARAMETER[\"Y_Axis_Translation\",0],PARAMETER[\"Z_Axis_Translation\",0]]");
    EXPECT_EQ(messages, "");
    // Not every method has a template: 9614 gives an empty text and a message.
    EXPECT_EQ(registry.transformation_template_wkt("T", 0, 9614, 4230, 4326, &messages), "");
    EXPECT_EQ(messages, "No transform found. ");
}

// One row of the data file: the transformation, the epoch to fix it at, a geocentric point, and
// where PROJ moves that point.
struct tt_epoch_point {
    epsg_code code;
    double epoch;
    vertex3 in, out;
};

std::vector<tt_epoch_point> tt_epoch_points()
{
    std::vector<tt_epoch_point> out;
    for (const std::string& line : epsg_test::data_rows("epsg_proj_epoch_points.txt")) {
        std::istringstream row(line);
        tt_epoch_point p{};
        // The fields are read by position, so their order must match the columns of the data file.
        row >> p.code >> p.epoch >> p.in.x >> p.in.y >> p.in.z >> p.out.x >> p.out.y >> p.out.z;
        out.push_back(p);
    }
    return out;
}

// The time-dependent transformation is reduced to plain seven parameters at the given epoch, and
// the built transform must then move the point as PROJ does.
TEST(EpsgTransformationAtEpoch, SevenParametersMoveAPointAsProjsPipelineAtThatEpoch)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const auto points = tt_epoch_points();
    // The exact count keeps the loop below from passing without having checked anything.
    ASSERT_EQ(points.size(), 2u);
    for (const auto& p : points) {
        SCOPED_TRACE(p.code);
        std::string messages;
        const std::string text = registry.transformation_at_epoch_wkt(p.code, 0, p.epoch, &messages);
        // The two methods take rotations with opposite signs, so the method name has to agree with
        // the values; a wrong name would turn the point the wrong way.
        EXPECT_NE(
            text.find(p.code == 6276 ? "PARAM_MT[\"Coordinate_Frame\"," : "PARAM_MT[\"Position_Vector\","),
            std::string::npos)
            << text;
        // The rates are already worked into the seven values. If a rate or the reference epoch
        // stayed in the text, a reader could apply the motion a second time.
        EXPECT_EQ(text.find("rate_"), std::string::npos);
        EXPECT_EQ(text.find("t_0"), std::string::npos);
        const auto built = epsg_test::build_transformation(text);
        ASSERT_TRUE(built->ok) << built->message;
        // The reader must not build the epoch-dependent kind, since the epoch has been used up in
        // writing the text.
        ASSERT_EQ(dynamic_cast<const transformation_matrix_epoch*>(built->definition.get_transformation()),
                  nullptr);
        const vertex3 moved = built->definition.get_transformation()->create_transform()->apply(p.in);
        // The tolerance is a tenth of a millimetre on coordinates in metres.
        EXPECT_NEAR(moved.x, p.out.x, 1e-4);
        EXPECT_NEAR(moved.y, p.out.y, 1e-4);
        EXPECT_NEAR(moved.z, p.out.z, 1e-4);
    }
    std::string messages;
    // The 16 years in the sum below run from the reference epoch 1994 to 2010: 16 times 0.00142 is
    // 0.02272, and -0.08468 plus that is -0.06196.
    const std::string at_2010 = registry.transformation_at_epoch_wkt(6276, 0, 2010.0, &messages);
    // dx: -0.08468 m + 16 years of 0.00142 m.
    EXPECT_NE(at_2010.find("PARAMETER[\"dx\",-0.06196]"), std::string::npos) << at_2010;
}

TEST(EpsgTransformationAtEpoch, EarlyEpochsAndStaticTransformations)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages = "kept. ";
    // An epoch as early as 1979.9 is turned down without any message, so the empty text is the
    // only sign a caller gets.
    EXPECT_EQ(registry.transformation_at_epoch_wkt(6276, 0, 1979.9, &messages), "");
    EXPECT_EQ(messages, "kept. ");
    // 1672 has no rates, so the epoch does not matter: it gives its stored parameters instead of
    // being refused.
    const std::string fixed = registry.transformation_at_epoch_wkt(1672, 0, 2020.0, &messages);
    EXPECT_NE(fixed.find("PARAM_MT[\"\",PARAMETER[\"dx\",565.04],"), std::string::npos) << fixed;
    EXPECT_NE(fixed.find("PARAMETER[\"ex\",0.40939438743924]"), std::string::npos);
    EXPECT_TRUE(fixed.ends_with("]],AUTHORITY[\"EPSG\",\"1672\"]]")) << fixed;
}

TEST(EpsgTransformationCandidates, BothDirectionsInTheRowsOrder)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The rows run from 4277 to 4326, so a request in the other direction gets their codes
    // negated, ready to be passed on as reversed transformations.
    const auto osgb = registry.transformation_codes_between(4326, 4277);
    EXPECT_EQ(std::set<epsg_code>(osgb.begin(), osgb.end()),
              (std::set<epsg_code>{-1195, -1196, -1197, -1198, -1199, -1314, -5622}));
    // The set comparison ignores order and repeats; the size adds that no code is listed twice.
    EXPECT_EQ(osgb.size(), 7u);
    const auto nad = registry.transformation_codes_between(4267, 4269);
    EXPECT_EQ(std::set<epsg_code>(nad.begin(), nad.end()),
              (std::set<epsg_code>{1241, 1243, 1312, 1313, 1462, 1573}));
    EXPECT_EQ(nad.size(), 6u);
    // Reversal is not offered for every row: the six codes found from 4267 to 4269 do not come
    // back negated when the CRS are swapped, unlike those of 4277 above.
    EXPECT_TRUE(registry.transformation_codes_between(4269, 4267).empty());
    // Forward codes come before the reversed ones.
    const auto both = registry.transformation_codes_between(4277, 4326);
    ASSERT_FALSE(both.empty());
    // This also holds when there are no reversed codes at all; it rules out only a negative code
    // ahead of a positive one.
    EXPECT_TRUE(std::is_partitioned(both.begin(), both.end(), [](epsg_code c) { return c > 0; }));
}

TEST(EpsgTransformationCandidates, DescriptionOfATransformation)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string description, accuracy, area, wkt;
    epsg_code method = 0;
    ASSERT_TRUE(registry.describe_transformation(1149, description, accuracy, area, wkt, 0, method));
    // The description joins the code, the name and the version of the row with colons.
    EXPECT_EQ(description, "EPSG Code 1149 : ETRS89 to WGS 84 (1) : EPSG-eur");
    EXPECT_EQ(area, "Europe - ETRS89");
    EXPECT_EQ(accuracy, "1");
    EXPECT_EQ(method, 9603);
    std::string messages;
    EXPECT_EQ(wkt, registry.transformation_wkt_by_code(1149, 0, &messages));
    // For a reversed code the description still shows the positive number, while the text is the
    // reversed one. The sign therefore cannot be recovered from the description.
    ASSERT_TRUE(registry.describe_transformation(-1314, description, accuracy, area, wkt, 0, method));
    EXPECT_EQ(description.rfind("EPSG Code 1314 : ", 0), 0u);
    EXPECT_EQ(wkt, registry.transformation_wkt_by_code(-1314, 0, &messages));
    // A code that is not found returns false and leaves the description as it was, so a caller
    // that reuses its strings must check the result first.
    description = "unchanged";
    EXPECT_FALSE(registry.describe_transformation(16031, description, accuracy, area, wkt, 0, method));
    EXPECT_EQ(description, "unchanged");
    // Accuracies are written as short as possible: no trailing zeros, and an exponent for very
    // small values.
    EXPECT_EQ(format_accuracy(999), "999");
    EXPECT_EQ(format_accuracy(0.03), "0.03");
    EXPECT_EQ(format_accuracy(1e-7), "1e-07");
}

// A full set of values for method 9606, by parameter code, all within the stored ranges. Each call
// returns a new map, so a test can remove or change one entry without touching the others.
std::map<epsg_code, double> tt_position_vector_inside()
{
    return {{8605, 1.0}, {8606, 2.0}, {8607, 3.0}, {8608, 0.1}, {8609, 0.2}, {8610, 0.3}, {8611, 1.0}};
}

TEST(EpsgParameterStatistics, RangesOfTheStoredValues)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // An empty result means that all parameters are present and within their ranges.
    EXPECT_EQ(registry.check_parameter_statistics(9606, tt_position_vector_inside(), 0), "");
    for (const int naming : {0, 1}) {
        auto values = tt_position_vector_inside();
        // A missing parameter is reported under the same name in both namings, unlike the range
        // messages further down.
        values.erase(8605);
        EXPECT_EQ(registry.check_parameter_statistics(9606, values, naming),
                  "X_Axis_Translation parameter is missing. ");
    }
    // A longitude has the fixed range -180 to 360 (the dataset's is 0 to 4.4).
    EXPECT_EQ(registry.check_parameter_statistics(9619, {{8601, -1.0}, {8602, 200.0}}, 0), "");
    // -190 lies below the fixed lower bound of -180, while the 200 above is accepted although it
    // is far beyond the stored values.
    EXPECT_EQ(registry.check_parameter_statistics(9619, {{8601, -1.0}, {8602, -190.0}}, 0),
              "Longitude offset is below the minimum normals. ");
    // Values on the bounds are inside; two outside give two messages in code order.
    EXPECT_EQ(registry.check_parameter_statistics(9619, {{8601, -18.0}, {8602, 0.0}}, 0), "");
    auto outside = tt_position_vector_inside();
    outside[8605] = 5000.0;
    outside[8611] = -500.0;
    EXPECT_EQ(
        registry.check_parameter_statistics(9606, outside, 0),
        "X-axis translation is above the maximum normals. Scale difference is below the minimum normals. ");
    EXPECT_EQ(registry.check_parameter_statistics(9606, outside, 1),
              " is above the maximum normals.  is below the minimum normals. ");
    // Only the start is compared: with naming 1 the message opens with the WKT name of the
    // parameter.
    EXPECT_EQ(registry.check_parameter_statistics(9807, {{8801, 1.0e9}}, 1).find("latitude_of_origin"), 0u);
    EXPECT_EQ(registry.check_parameter_statistics(1, {}, 0), "");

    // A registry of its own is closed here, because closing the shared one would take the dataset
    // away from the other tests.
    epsg_registry closed(epsg_test::dataset_path);
    closed.close();
    // On a closed database the result is the name of the SQLite error, so a non-empty result is
    // not always about a parameter.
    EXPECT_EQ(closed.check_parameter_statistics(9606, tt_position_vector_inside(), 0), "SQLITE_MISUSE");
}

} // namespace
