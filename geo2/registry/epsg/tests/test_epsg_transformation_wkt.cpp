// The WKT texts of EPSG transformations: element order byte for byte against
// reviewed golden texts, the read-back through the library's WKT builder
// against PROJ's parameters of the same operations, the reverse direction,
// the unit conversions, the CRS substitution and the messages.
#include "epsg_test_support.h"
#include "epsg_transformation_test_support.h"

#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/coordinate_kind.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/position_item.h"
#include "geo2/operations/transform.h"
#include "geo2/operations/transformation.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace
{

// One reference row. By the indexes the tests use, translations sit at 0 to 2, rotations at 3 to
// 5, the scale difference at 6, translation rates at 7 to 9, rotation rates at 10 to 12 and the
// epoch at 14. A static row therefore needs at least 7 numbers and a time-dependent row 15.
struct tw_proj_helmert {
    // "pv" stands for position vector and "tr" makes the Helmert test skip its convention check;
    // any other word is taken there as coordinate frame.
    std::string convention;
    std::vector<double> values; // x y z rx ry rz s, then the rates and t_epoch
};

// Reads the reference file anew on every call and returns the map by value, so a caller that needs
// several codes keeps one copy. If a code occurs twice, the later row wins.
std::map<epsg_code, tw_proj_helmert> tw_proj_references()
{
    std::map<epsg_code, tw_proj_helmert> out;
    for (const std::string& line : epsg_test::data_rows("epsg_proj_transformations.txt")) {
        std::istringstream row(line);
        epsg_code code = 0;
        // Declared inside the loop so that each row starts with an empty value list; otherwise the
        // numbers of earlier rows would pile up in front.
        tw_proj_helmert h;
        row >> code >> h.convention;
        double v = 0;
        // Takes numbers until the row ends or a token is not a number, which lets static and
        // time-dependent rows of different lengths share one format.
        while (row >> v)
            h.values.push_back(v);
        out[code] = h;
    }
    return out;
}

// code<TAB>mode<TAB>text lines.
std::map<std::pair<epsg_code, int>, std::string> tw_golden()
{
    // The key pairs the code with the writer's mode, so one transformation can have a golden text
    // for each mode.
    std::map<std::pair<epsg_code, int>, std::string> out;
    for (const std::string& line : epsg_test::data_rows("epsg_transformation_golden.txt")) {
        // Only the first two tabs split the row; a later tab would stay in the text. For a row
        // that starts 1314, tab, 0, tab, first is 4 and second is 6: the code is characters 0 to
        // 3, the mode is the single character at 5 and the text starts at 7.
        const size_t first = line.find('\t');
        const size_t second = line.find('\t', first + 1);
        out[{std::stoll(line.substr(0, first)), std::stoi(line.substr(first + 1, second - first - 1))}] =
            line.substr(second + 1);
    }
    return out;
}

// The tolerance is one part in 10^9 with a floor of 1e-12. An expected 446.448 allows about
// 4.5e-7, while an expected 0 would allow nothing without the floor. The floor takes over for
// magnitudes below 0.001.
void tw_expect_relative(double actual, double expected, const std::string& what)
{
    EXPECT_NEAR(actual, expected, std::max(1e-12, std::fabs(expected) * 1e-9)) << what;
}

// A plain function without arguments, so that its address can be handed over as the epoch clock.
// The fixed year makes the time-dependent results independent of the day the test runs.
double tw_fixed_epoch_2010()
{
    return 2010.0;
}

// The epoch clock of the time-dependent transformations, restored afterwards.
struct tw_epoch_clock {
    // Installs the clock through a free function, so it holds beyond the current test's own
    // objects. Keep the guard alive for as long as transforms are created and applied under that
    // epoch.
    explicit tw_epoch_clock(epoch_clock clock) { set_epoch_clock(clock); }
    // Sets nullptr and not a remembered earlier clock, so two guards must not overlap: the inner
    // one would also remove the outer one's clock. Running in the destructor, it also covers a
    // test that leaves early through a failed ASSERT.
    ~tw_epoch_clock() { set_epoch_clock(nullptr); }
};

TEST(EpsgTransformationWkt, GoldenTextsInTheElementOrder)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const auto golden = tw_golden();
    // An empty map would let the loop below run zero times and the test pass without comparing
    // anything.
    ASSERT_FALSE(golden.empty());
    for (const auto& [key, text] : golden) {
        SCOPED_TRACE(std::to_string(key.first) + " mode " + std::to_string(key.second));
        // Passed because the writer reports through it, but not compared: this test is about the
        // text alone, and the messages are checked in the tests further down.
        std::string messages;
        EXPECT_EQ(registry.transformation_wkt_by_code(key.first, key.second, &messages), text);
    }
}

TEST(EpsgTransformationWkt, HelmertTextsBuildIntoProjsParameters)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const auto references = tw_proj_references();
    for (const epsg_code code : {1314, 1672, 1133, 1753}) {
        SCOPED_TRACE(code);
        // A reference into the local map, which outlives the loop. A code absent from the
        // reference file makes at() throw, so the test fails instead of comparing against zeros.
        const auto& proj = references.at(code);
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(code, 0, &messages);
        EXPECT_EQ(messages, "");
        const auto built = epsg_test::build_transformation(text);
        // Must stop the test here, since the lines below read the definition that only a
        // successful build fills.
        ASSERT_TRUE(built->ok) << built->message;
        EXPECT_EQ(built->definition.get_authority().code(), code);
        // The pointer refers into the built object and is valid only while that lives. The cast
        // also checks the kind of transformation: another class would give null.
        const auto* helmert =
            dynamic_cast<const transformation_matrix*>(built->definition.get_transformation());
        ASSERT_NE(helmert, nullptr);
        // Index i walks both triples at once: values[i] is a translation and values[3 + i] the
        // rotation about the same axis.
        for (int i = 0; i < 3; ++i) {
            tw_expect_relative(helmert->translations()[i], proj.values[i], "translation");
            tw_expect_relative(helmert->rotations()[i], proj.values[3 + i], "rotation");
        }
        tw_expect_relative(helmert->scale_difference(), proj.values[6], "scale");
        // Rows marked "tr" are still compared number by number above, so they too need seven
        // values; only the rotation convention goes unchecked for them.
        if (proj.convention != "tr") {
            EXPECT_EQ(helmert->convention(), proj.convention == "pv" ? helmert_convention::position_vector
                                                                     : helmert_convention::coordinate_frame);
        }
    }
}

// Geographic offsets come out in degrees, so that the builder moves the
// point by them: PROJ's pipelines (projinfo -s EPSG:4600 -t EPSG:4326
// -o PROJ; -s EPSG:4120 -t EPSG:4121) apply geogoffset +dlat=-18 +dlon=4.4
// and +dlat=-5.86 +dlon=0.28, arc-seconds.
TEST(EpsgTransformationWkt, GeographicOffsetsBuildIntoProjsShift)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // One arc-second in radians, pi / 180 / 3600. The offsets in the cases are multiplied by it
    // because the transform works on radians.
    constexpr double arc_second = 4.84813681109536e-06;
    struct offsets_case {
        epsg_code code;
        double latitude;
        double longitude; // arc-seconds, the way the code runs
    };
    // The third case is the first one run backwards, so both of its signs are flipped; it checks
    // that a negative code reaches the built transform and not just the text.
    const offsets_case cases[] = {{1447, -18.0, 4.4}, {1891, -5.86, 0.28}, {-1447, 18.0, -4.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(c.code, 0, &messages);
        EXPECT_EQ(messages, "");
        EXPECT_NE(text.find("PARAM_MT[\"geographic_offset_2d\""), std::string::npos) << text;
        const auto built = epsg_test::build_transformation(text);
        ASSERT_TRUE(built->ok) << built->message;
        const transformation* t = built->definition.get_transformation();
        ASSERT_NE(t, nullptr);
        const auto forward = t->create_transform();
        ASSERT_NE(forward, nullptr);
        // The point is in radians with longitude in x and latitude in y.
        const vertex3 moved = forward->apply(vertex3(-1.1, 0.3, 0.0));
        // Subtracting the start leaves the shift itself: for 1447 that is 4.4 arc-seconds, about
        // 2.133e-5 radians. Doubles near 1.1 are spaced 2.2e-16 apart, so 1e-15 leaves room for
        // only a few rounding steps.
        EXPECT_NEAR(moved.x + 1.1, c.longitude * arc_second, 1e-15);
        // For 1447 the latitude shift is -18 arc-seconds, about -8.727e-5 radians. A mix-up of the
        // two axes would fail here and on the line above.
        EXPECT_NEAR(moved.y - 0.3, c.latitude * arc_second, 1e-15);
    }
}

TEST(EpsgTransformationWkt, ReverseHelmertPutsTheTargetFirstAndNegatesTheQuantities)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string text = registry.transformation_wkt_by_code(-1314, 0, &messages);
    // rfind with position 0 can match only at the start, so this is a prefix test. The operation
    // keeps its forward name although WGS 84, the forward target, now comes first.
    EXPECT_EQ(text.rfind("TRANSFORM[\"OSGB_1936_to_WGS_84_6\",GEOGCS[\"WGS 84\"", 0), 0u);
    // The authority names the dataset's positive code, so the text alone shows its direction by
    // the order of the two CRSs and the signs of the values, not by the code.
    EXPECT_TRUE(text.ends_with("]],AUTHORITY[\"EPSG\",\"1314\"]]")) << text;
    const auto built = epsg_test::build_transformation(text);
    ASSERT_TRUE(built->ok) << built->message;
    EXPECT_EQ(built->definition.source_reference().name(), "WGS 84");
    const auto* helmert = dynamic_cast<const transformation_matrix*>(built->definition.get_transformation());
    ASSERT_NE(helmert, nullptr);
    // Copied by value on purpose: the map is a temporary that dies at the end of this statement,
    // and a reference into it would dangle.
    const auto proj = tw_proj_references().at(1314);
    for (int i = 0; i < 3; ++i) {
        // Each quantity of the forward operation changes sign, for example an x translation of
        // 446.448 becomes -446.448. The rotation convention stays out of it, since negating the
        // angles already reverses the rotation to first order.
        tw_expect_relative(helmert->translations()[i], -proj.values[i], "translation");
        tw_expect_relative(helmert->rotations()[i], -proj.values[3 + i], "rotation");
    }
    tw_expect_relative(helmert->scale_difference(), -proj.values[6], "scale");
}

TEST(EpsgTransformationWkt, TimeDependentFrameCarriesRatesAndEpochInPerYearUnits)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const auto references = tw_proj_references();
    for (const epsg_code code : {6276, 7790}) {
        SCOPED_TRACE(code);
        const auto& proj = references.at(code);
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(code, 0, &messages);
        EXPECT_EQ(messages, "");
        // The two codes cover both rotation conventions of the time-dependent method: 6276 uses
        // the coordinate frame and 7790 the position vector.
        EXPECT_NE(text.find(code == 6276 ? "PARAM_MT[\"time_dependent_coordinate_frame\","
                                         : "PARAM_MT[\"time_dependent_position_vector\","),
                  std::string::npos);
        const auto built = epsg_test::build_transformation(text);
        ASSERT_TRUE(built->ok) << built->message;
        const auto* epoch =
            dynamic_cast<const transformation_matrix_epoch*>(built->definition.get_transformation());
        ASSERT_NE(epoch, nullptr);
        for (int i = 0; i < 3; ++i) {
            // The reference_ accessors give the values at the reference epoch, before any rate is
            // applied, so no epoch clock has to be set in this test.
            tw_expect_relative(epoch->reference_translations()[i], proj.values[i], "translation");
            tw_expect_relative(epoch->reference_rotations()[i], proj.values[3 + i], "rotation");
            // The rates are compared with numbers in PROJ's units, so a rate left in another unit,
            // such as millimetres per year, would be off by a factor of 1000.
            tw_expect_relative(epoch->parameter_rates().translations[i], proj.values[7 + i], "rate");
            tw_expect_relative(epoch->parameter_rates().rotations[i], proj.values[10 + i], "rotation rate");
        }
        tw_expect_relative(epoch->reference_scale_difference(), proj.values[6], "scale");
        // Compared exactly, without the tolerance: the epoch is a date that no unit conversion
        // should touch.
        EXPECT_EQ(epoch->reference_epoch(), proj.values[14]);
    }
}

TEST(EpsgTransformationWkt, ReverseTimeDependentKeepsItsEpochAndUndoesTheForwardShift)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string reverse_text = registry.transformation_wkt_by_code(-6276, 0, &messages);
    EXPECT_EQ(messages, "");
    // The reference epoch is a date and not a quantity of the shift, so reversing must leave it at
    // 1994 while the rates change sign.
    EXPECT_NE(reverse_text.find("PARAMETER[\"t_0\",1994]"), std::string::npos);
    EXPECT_NE(reverse_text.find("PARAMETER[\"rate_ex\",-0.0015461]"), std::string::npos);
    EXPECT_EQ(reverse_text.rfind("TRANSFORM[\"ITRF2008_to_GDA94_1\",GEOGCS[\"GDA94\"", 0), 0u);
    // Must be a named object created before the transforms: an unnamed temporary would restore the
    // clock at once. At 2010.0 the rates act over 16 years from the epoch 1994.
    const tw_epoch_clock clock(tw_fixed_epoch_2010);
    const auto forward =
        epsg_test::build_transformation(registry.transformation_wkt_by_code(6276, 0, &messages));
    const auto reverse = epsg_test::build_transformation(reverse_text);
    ASSERT_TRUE(forward->ok && reverse->ok) << forward->message << reverse->message;
    // Geocentric coordinates in metres, since the Helmert parameters act on x, y and z and not on
    // angles.
    const vertex3 start(-4646000.0, 2553000.0, -3531000.0);
    const vertex3 moved = forward->definition.get_transformation()->create_transform()->apply(start);
    // PROJ's cct moves it to these at 2010.0 (epsg_proj_epoch_points.txt).
    EXPECT_NEAR(moved.x, -4645999.494298062, 1e-4);
    EXPECT_NEAR(moved.y, 2553000.085447285, 1e-4);
    EXPECT_NEAR(moved.z, -3531000.771791279, 1e-4);
    const vertex3 back = reverse->definition.get_transformation()->create_transform()->apply(moved);
    // Looser than the 1e-4 above because a Helmert shift with negated parameters is the inverse
    // only to first order; small products of rotation, scale and translation remain.
    EXPECT_NEAR(back.x, start.x, 1e-3);
    EXPECT_NEAR(back.y, start.y, 1e-3);
    EXPECT_NEAR(back.z, start.z, 1e-3);
}

TEST(EpsgTransformationWkt, OtherCasesOfTheWriter)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    {
        SCOPED_TRACE("a conversion's code");
        // Starts non-empty to show that the writer appends to the caller's string and does not
        // overwrite it. Callers that want the messages of one call must pass a fresh or cleared
        // string.
        std::string messages = "kept. ";
        EXPECT_EQ(registry.transformation_wkt_by_code(16031, 0, &messages), "");
        EXPECT_EQ(messages, "kept. No transform found. ");
    }
    {
        SCOPED_TRACE("a longitude rotation in packed DMS");
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(1258, 0, &messages);
        // The value is in decimal degrees: 74 degrees 4 minutes 51.3 seconds is 74 + 4/60 +
        // 51.3/3600 = 74.080916666667. Read as plain degrees, a packed number would give a
        // different fraction. The method has an empty name here and yet yields no message.
        EXPECT_NE(text.find("PARAM_MT[\"\",PARAMETER[\"Longitude_Offset\",-74.080916666667],"),
                  std::string::npos)
            << text;
        EXPECT_EQ(messages, "");
    }
    {
        SCOPED_TRACE("the substitute CRS takes its rotation partner's place");
        std::string messages;
        const std::string plain = registry.transformation_wkt_by_code(1193, 0, &messages);
        // The last argument, 4275, asks for the substitution. The same call without it is the
        // control: its text must not mention 4807 at all.
        const std::string substituted = registry.transformation_wkt_by_code(1193, 0, &messages, 4275);
        EXPECT_EQ(plain.find("AUTHORITY[\"EPSG\",\"4807\"]"), std::string::npos);
        // The expected CRS text comes from the registry itself, so this checks which CRS is put in
        // the first place and not how a CRS is spelled.
        const std::string paris = registry.crs_wkt(4807, false, 0, &messages);
        EXPECT_EQ(substituted.rfind("TRANSFORM[\"NTF_to_WGS_84_1\"," + paris + ",", 0), 0u) << substituted;
    }
    {
        SCOPED_TRACE("Molodensky-Badekas position vector; reversed, its evaluation point stays");
        std::string messages;
        const std::string forward = registry.transformation_wkt_by_code(6935, 0, &messages);
        // Both directions share one message string, so the empty check at the end of the block
        // covers the two calls together.
        const std::string reverse = registry.transformation_wkt_by_code(-6935, 0, &messages);
        EXPECT_NE(forward.find("PARAM_MT[\"molodensky_badekas_position_vector\",PARAMETER[\"cx\",3777505.028],"),
                  std::string::npos)
            << forward;
        EXPECT_NE(forward.find("PARAMETER[\"dx\",0.208],"), std::string::npos);
        // The same cx as forward: the evaluation point is a position about which the rotation is
        // taken, so negating it would move the point to the other side of the earth. Only dx and
        // the other shift quantities change sign.
        EXPECT_NE(reverse.find("PARAM_MT[\"molodensky_badekas_position_vector\",PARAMETER[\"cx\",3777505.028],"),
                  std::string::npos)
            << reverse;
        EXPECT_NE(reverse.find("PARAMETER[\"dx\",-0.208],"), std::string::npos);
        EXPECT_EQ(messages, "");
    }
    {
        SCOPED_TRACE("NTv2 names its file and has no numbers");
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(1313, 0, &messages);
        EXPECT_NE(text.find("PARAM_MT[\"ntv2\",PARAMETER[\"latitude_and_longitude_difference_file\","
                            "\"NTv2_0.gsb\"],PARAMETER[\"transformation_accuracy\","),
                  std::string::npos)
            << text;
        // The message does not mean failure: the text above is complete, and the method simply has
        // a file where others have numbers.
        EXPECT_EQ(messages, "No parameters. ");
    }
}

TEST(EpsgTransformationWkt, NtvTwoTextBuildsTheGridShiftOfHgridshift)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string text = registry.transformation_wkt_by_code(15948, 0, &messages);
    EXPECT_EQ(messages, "No parameters. ");
    const auto built = epsg_test::build_transformation(text);
    ASSERT_TRUE(built->ok) << built->message;
    const auto* grid = dynamic_cast<const transformation_grid*>(built->definition.get_transformation());
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->shift(), nullptr);
    const shift_grid* ntv2 = grid->shift();
    EXPECT_EQ(grid_format_name(ntv2->file_format()), "ntv2");
    // The text carries the bare file name without a folder, which is why the test has to supply
    // the path below.
    EXPECT_EQ(ntv2->x_file(), "BETA2007.gsb");
    EXPECT_EQ(built->definition.get_authority().code(), 15948);
    EXPECT_EQ(grid->method_authority().code(), 9615);

    // The shift the text names, on proj-data's copy of the file, moves the
    // points as PROJ's hgridshift does.
    const std::string file = std::string(HVL_PROJ_DATA_DIR) + "/" + ntv2->x_file();
    // Everything about the text itself has been checked by now; only the comparison of moved
    // points depends on this file.
    if (!std::filesystem::exists(file))
        HVL_SKIP_WITHOUT_REFERENCE(file << " is absent (apt-get install proj-data)");
    // The shift is reached through a pointer to const, so the full path is set on a clone and the
    // transformation built from the text stays as it was.
    auto on_file = ntv2->clone();
    on_file->set_file(file);
    operation* op = on_file->get_operation();
    ASSERT_NE(op, nullptr);
    constexpr double degree = 0.017453292519943295;
    // Counts the rows compared. An empty or shortened reference file would otherwise pass; the
    // check after the loop demands at least six rows.
    int checked = 0;
    for (const std::string& line :
         epsg_test::data_rows("../../../../grids/tests/data/hgridshift_BETA2007.txt")) {
        std::istringstream row(line);
        double lon = 0, lat = 0, h = 0, forward_lon = 0, forward_lat = 0;
        // The height column is read only to get past it to the expected results; the point is
        // passed with height 0.
        row >> lon >> lat >> h >> forward_lon >> forward_lat;
        // The rows are in degrees and the operation expects radians, hence the factor on the way
        // in and on the expected values below.
        const position_item* out = op->forward(
            position_item("", kind::geographic_radians, vertex3(lon * degree, lat * degree, 0.0)));
        ASSERT_TRUE(out->is_valid());
        EXPECT_NEAR(out->value().x, forward_lon * degree, 1e-11); // about 0.06 mm
        EXPECT_NEAR(out->value().y, forward_lat * degree, 1e-11);
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

TEST(EpsgTransformationWkt, ModeOneWritesGeogtranWithMethodAndFileNamesAsParameters)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string helmert = registry.transformation_wkt_by_code(1314, 1, &messages);
    const std::string osgb = registry.crs_wkt(4277, false, 0, &messages);
    const std::string wgs84 = registry.crs_wkt(4326, false, 0, &messages);
    // The parameters stand in alphabetical order of their names, so each axis has its rotation
    // before its translation. The values keep the dataset's units, such as the scale difference of
    // -20.489, and are not converted to radians or plain ratios.
    EXPECT_EQ(helmert, "GEOGTRAN[\"OSGB_1936_to_WGS_84_6\"," + osgb + "," + wgs84 +
                           ",METHOD[\"position_vector\"],PARAMETER[\"Scale_Difference\",-20.489],"
                           "PARAMETER[\"X_Axis_Rotation\",0.15],"
                           "PARAMETER[\"X_Axis_Translation\",446.448],PARAMETER[\"Y_Axis_Rotation\",0.247],"
                           "PARAMETER[\"Y_Axis_Translation\",-125.157],PARAMETER[\"Z_Axis_Rotation\",0.842],"
                           "PARAMETER[\"Z_Axis_Translation\",542.06],"
                           "AUTHORITY[\"EPSG\",\"1314\"]]");
    // The writers append, so anything left by the calls above would make the check for empty
    // messages below meaningless.
    messages.clear();
    const std::string grid = registry.transformation_wkt_by_code(15948, 1, &messages);
    // In this mode the file name becomes the name of a parameter whose value is a plain 0. Because
    // of that parameter the "No parameters. " message of mode 0 does not appear, as the next check
    // shows.
    EXPECT_NE(grid.find(",METHOD[\"ntv2\"],PARAMETER[\"BETA2007.gsb\",0],AUTHORITY[\"EPSG\",\"15948\"]]"),
              std::string::npos)
        << grid;
    EXPECT_EQ(messages, "");
}

// The Helmert writer names every method of the family by the one keyword
// table: Molodensky-Badekas position vector (1061) and the time-specific
// coordinate frame (1066) were written PARAM_MT[""] without a message.
TEST(EpsgTransformationWkt, EveryHelmertMethodIsNamed)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::pair<epsg_code, const char*> cases[] = {
        {6935, "molodensky_badekas_position_vector"}, {7702, "time_specific_coordinate_frame"},
        {7703, "time_specific_coordinate_frame"},     {7705, "time_specific_coordinate_frame"},
        {7960, "time_specific_coordinate_frame"},     {7961, "time_specific_coordinate_frame"},
    };
    for (const auto& [code, keyword] : cases) {
        SCOPED_TRACE(code);
        std::string messages;
        const std::string text = registry.transformation_wkt_by_code(code, 0, &messages);
        EXPECT_EQ(messages, "");
        EXPECT_NE(text.find(std::string("PARAM_MT[\"") + keyword + "\","), std::string::npos) << text;
        // The check above finds the right keyword somewhere in the text; this one also rules out
        // an unnamed method element elsewhere in it.
        EXPECT_EQ(text.find("PARAM_MT[\"\""), std::string::npos) << text;
        // The builder reads the time-specific forms by name but builds none
        // of them yet.
        if (code == 6935) {
            const auto built = epsg_test::build_transformation(text);
            EXPECT_TRUE(built->ok) << built->message;
        }
    }
}

TEST(EpsgTransformationWkt, HelmertWriterModeOneKeepsIdentifierNames)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    // Calls the Helmert writer directly, without the lookup by method that the other tests go
    // through.
    const std::string text = registry.helmert_transformation_wkt(6276, 1, &messages);
    EXPECT_NE(
        text.find(
            ",METHOD[\"time_dependent_coordinate_frame\"],PARAMETER[\"Parameter_Reference_Epoch\",1994],"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("PARAMETER[\"Rate_OF_Change_OF_X_Axis_Translation\",0.00142]"), std::string::npos);
    // The accuracy element that mode 0 adds to the text of a grid operation must not appear here.
    EXPECT_EQ(text.find("transformation_accuracy"), std::string::npos);
}

// A copy of the committed dataset with a time-dependent geographic
// transformation (method 1057, which no v9.6 operation uses) added.
struct tw_time_dependent_fixture {
    // Must be declared before path: members are initialised in declaration order, and path asks
    // the folder for its file name.
    epsg_test::scratch_folder folder;
    std::string path = folder.file("EPSGGeodeticDataset.db");
    // Stays false unless both opening the copy and running the whole script succeed; the test
    // asserts it before it opens a registry on the copy.
    bool built = false;
    tw_time_dependent_fixture()
    {
        // The rows are added to the copy, so the committed dataset the other tests read is never
        // changed. A failing copy throws and fails the test.
        std::filesystem::copy_file(epsg_test::dataset_path, path);
        sqlite3* db = nullptr;
        // Read-write without the create flag: if the copy were not there, opening fails instead of
        // leaving a new empty database.
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            // Two statements: the operation row, then nine parameter rows. Three of them can be
            // followed into the test: 8605 with 0.1 comes out as dx, 1040 with 0.01 as rate_dx and
            // 1047 with 2005.0 as t_0.
            const char* sql =
                "INSERT INTO epsg_coordoperation (coord_op_code,coord_op_name,coord_op_type,source_crs_code,"
                "target_crs_code,coord_tfm_version,area_of_use_code,coord_op_scope,coord_op_accuracy,"
                "coord_op_method_code,data_source,revision_date,show_operation,deprecated) VALUES "
                "(999001,'Test frame to GDA94','transformation',4283,7844,'Test',1036,'Testing.',0.5,1057,"
                "'EPSG','2024-01-01',1,0);"
                "INSERT INTO epsg_coordoperationparamvalue VALUES (999001,1057,8605,0.1,NULL,9001),"
                "(999001,1057,8606,0.2,NULL,9001),(999001,1057,8607,0.3,NULL,9001),"
                "(999001,1057,8608,1.0,NULL,9104),(999001,1057,8609,2.0,NULL,9104),"
                "(999001,1057,8610,3.0,NULL,9104),(999001,1057,8611,0.5,NULL,9202),"
                "(999001,1057,1040,0.01,NULL,1042),(999001,1057,1047,2005.0,NULL,1029);";
            built = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
        }
        // Runs on both paths, since SQLite can hand back a handle even when opening fails, and
        // closing a null handle does nothing. The connection is closed before the registry opens
        // the file.
        sqlite3_close(db);
    }
};

TEST(EpsgTransformationWkt, ReverseOfATimeDependentGeographicMethodKeepsItsReferenceEpoch)
{
    // Declared before the registry so that it is destroyed after it: the folder with the database
    // has to outlast the open connection.
    tw_time_dependent_fixture fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry registry(fixture.path);
    EPSG_REQUIRE_LOADED(registry);
    std::string messages;
    const std::string forward = registry.transformation_wkt_by_code(999001, 0, &messages);
    const std::string reverse = registry.transformation_wkt_by_code(-999001, 0, &messages);
    EXPECT_NE(forward.find("PARAMETER[\"dx\",0.1],"), std::string::npos) << forward;
    EXPECT_NE(reverse.find("PARAMETER[\"dx\",-0.1],"), std::string::npos) << reverse;
    EXPECT_NE(reverse.find("PARAMETER[\"rate_dx\",-0.01],"), std::string::npos) << reverse;
    EXPECT_NE(reverse.find("PARAMETER[\"t_0\",2005],"), std::string::npos) << reverse;
    // Searches the whole text for a negated epoch, so a sign change would be caught under any
    // parameter name and not just in t_0.
    EXPECT_EQ(reverse.find("-2005"), std::string::npos);
}

TEST(EpsgTransformationWkt, AClosedRegistryWritesNothing)
{
    // A registry of its own, because closing the shared one would break every test that runs after
    // this.
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    registry.close();
    std::string messages;
    EXPECT_EQ(registry.transformation_wkt_by_code(1314, 0, &messages), "");
    // A closed registry gives the same message as an unknown code; only last_error below tells the
    // two apart.
    EXPECT_EQ(messages, "No transform found. ");
    EXPECT_EQ(registry.last_error(), "SQLITE_MISUSE");
}

} // namespace

// The one negative code without a positive counterpart names no
// transformation: every writer that takes a code's magnitude refuses it as
// it refuses any code the dataset lacks (no undefined negation).
TEST(EpsgTransformationWkt, TheLowestSixtyFourBitCodeIsNoTransformation)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // -9223372036854775808. The largest value of the type is 9223372036854775807, so the magnitude
    // of this code does not fit and a plain negation would overflow.
    const epsg_code lowest = std::numeric_limits<epsg_code>::min();
    std::string err;
    EXPECT_EQ(registry.transformation_wkt_by_code(lowest, 0, &err), "");
    EXPECT_EQ(registry.helmert_transformation_wkt(lowest, 0, &err), "");
    EXPECT_EQ(registry.transformation_wkt_with_grid_files(lowest, 0, true, &err), "");
    EXPECT_EQ(registry.transformation_at_epoch_wkt(lowest, 0, 2020.0, &err), "");
    std::string description, accuracy, area, wkt;
    epsg_code method = 0;
    EXPECT_FALSE(registry.describe_transformation(lowest, description, accuracy, area, wkt, 0, method));
}

// A negative code reverses the methods the dataset marks reversible (the
// grids) and writes the others forward with the message (Norway's offshore
// interpolation).
TEST(EpsgTransformationWkt, ReverseFollowsTheDatasetsReversibility)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct reverse_case {
        const char* what;
        epsg_code code;
        const char* first_crs; // of the reverse text
        const char* messages;  // of the reverse text
    };
    const reverse_case cases[] = {
        {"NADCON", 1241, "NAD83", "No parameters. "},
        {"NTv2", 1313, "NAD83", "No parameters. "},
        {"Norway offshore interpolation", 1450, "ED50", "Not Reversible. Original order used. "},
    };
    for (const reverse_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept apart from the reverse messages because the writers append; with one string the
        // comparison below would see the text of both calls.
        std::string forward_messages;
        std::string messages;
        const std::string forward = registry.transformation_wkt_by_code(c.code, 0, &forward_messages);
        const std::string reverse = registry.transformation_wkt_by_code(-c.code, 0, &messages);
        EXPECT_EQ(messages, c.messages);
        // Finds the first CRS of the text, which is the source. The searched string is 9
        // characters long, so the CRS name starts at crs + 9.
        const std::size_t crs = reverse.find(",GEOGCS[\"");
        ASSERT_NE(crs, std::string::npos) << reverse;
        // Compares one character more than the name, the closing quote, so that NAD83 does not
        // also match a longer name that merely begins with it.
        EXPECT_EQ(reverse.compare(crs + 9, std::strlen(c.first_crs) + 1, std::string(c.first_crs) + "\""), 0)
            << reverse;
        // The expected message decides the rule: a method that cannot be reversed must give
        // exactly the forward text, and a reversed one must differ from it.
        if (std::string(c.messages).rfind("Not Reversible", 0) == 0)
            EXPECT_EQ(reverse, forward);
        else
            EXPECT_NE(reverse, forward);
        const std::string authority = "AUTHORITY[\"EPSG\",\"" + std::to_string(c.code) + "\"]]";
        // Without this guard the unsigned subtraction below would wrap around for a text shorter
        // than the authority and substr would throw.
        ASSERT_GE(reverse.size(), authority.size());
        EXPECT_EQ(reverse.substr(reverse.size() - authority.size()), authority);
    }
}

// The reverse of a vertical offset and slope negates the offset and the two
// inclinations; the horizontal CRS code and the evaluation point stay as they
// are (EPSG:4651, Newlyn to EVRF2000: offset 0.07 m, inclination 0.044").
TEST(EpsgTransformationWkt, ReverseOffsetAndSlopeKeepsItsHorizontalCrsAndEvaluationPoint)
{
    auto& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string forward_messages;
    std::string messages;
    const std::string forward = registry.transformation_wkt_by_code(4651, 0, &forward_messages);
    const std::string reverse = registry.transformation_wkt_by_code(-4651, 0, &messages);
    // Returns the raw characters between the comma and the closing bracket, so values are compared
    // as written: PARAMETER["Vertical_Offset",-0.07] gives "-0.07". No rounding can hide a
    // difference.
    const auto parameter = [](const std::string& text, const std::string& name) {
        const std::string key = "PARAMETER[\"" + name + "\",";
        const std::size_t at = text.find(key);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used in a
        // lambda that returns a string. The early return below takes its place.
        EXPECT_NE(at, std::string::npos) << name << " in " << text;
        if (at == std::string::npos)
            return std::string();
        const std::size_t start = at + key.size();
        return text.substr(start, text.find(']', start) - start);
    };
    EXPECT_EQ(parameter(forward, "Horizontal_CRS_Code"), "4258");
    // The code is an identifier stored among the numeric parameters, so a reversal that negated
    // every number would turn it into -4258.
    EXPECT_EQ(parameter(reverse, "Horizontal_CRS_Code"), "4258");
    EXPECT_EQ(parameter(forward, "Vertical_Offset"), "0.07");
    EXPECT_EQ(parameter(reverse, "Vertical_Offset"), "-0.07");
    EXPECT_EQ(parameter(reverse, "Inclination_IN_Latitude"), "-0.044");
    // Compared with the forward text instead of a fixed number. Two missing parameters would both
    // give an empty string, but the lambda has already recorded a failure in that case.
    EXPECT_EQ(parameter(reverse, "cx"), parameter(forward, "cx"));
    EXPECT_EQ(parameter(reverse, "cy"), parameter(forward, "cy"));
}
