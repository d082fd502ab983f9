// TRANSFORM nodes into transformation definitions and the PARAM_MT method
// dispatch: naming, datums, the method table, offsets, Molodensky, Norway
// offshore, accuracy and method authority, and the messages of failures.
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

// The two sentences come from two steps of the same failure and are joined without a blank. The
// messages are compared whole, so a change in spacing or order breaks these tests.
const char* const not_supported_then_not_constructed =
    "Transformation not supported.Transformation not constructed.";

// Complete enough to give an ellipsoid and a meridian, unlike the short GEOGCS["A"] nodes used
// elsewhere, which give a name and nothing more.
const char* const ed50_transform_geogcs =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
const char* const wgs84_transform_geogcs =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";

// One PARAM_MT through the dispatch between two named-only datums.
struct dispatched {
    bool ok = false;
    std::unique_ptr<transformation> out;
    // Copied out of the builder, which ends with the call that filled it. It is expected to be
    // empty on success.
    std::string message;
};

dispatched dispatch_param_mt(const std::string& text, const geodetic_datum& source = geodetic_datum(),
                             const geodetic_datum& target = geodetic_datum())
{
    // A builder of its own for each call keeps the messages of one case out of the next.
    object_builder builder;
    dispatched d;
    d.ok = builder.build_param_mt_transformation(node_of(text), d.out, source, target, authority());
    d.message = builder.message_text();
    return d;
}

// Asks the transform that is really created for its code, so a test can tell the stored variant
// from the calculation chosen for it. A result of 0 means that no transform was created.
int32_t transform_method_code(const transformation& t)
{
    const auto forward = t.create_transform();
    return forward ? forward->method_code() : 0;
}

// A name in the node wins. An empty name and a missing one are treated alike: the name is then put
// together from the datums as source, " to ", target, which gives "WGS 84 to X".
TEST(WktTransformationDefinition, NamedFromTheNodeOrFromTheTwoDatums)
{
    struct naming_case {
        const char* text;
        const char* name;
    };
    const naming_case cases[] = {
        {R"(TRANSFORM["WGS 84 to X",GEOGCS["WGS 84"],GEOGCS["X"],)"
         R"(PARAM_MT["Position_Vector",PARAMETER["dx",1]]])",
         "WGS 84 to X"},
        {R"(TRANSFORM["My own",GEOGCS["WGS 84"],GEOGCS["X"],PARAM_MT["Position_Vector",PARAMETER["dx",1]]])",
         "My own"},
        {R"(TRANSFORM["",GEOGCS["WGS 84"],GEOGCS["X"],PARAM_MT["Position_Vector",PARAMETER["dx",1]]])",
         "WGS 84 to X"},
        {R"(TRANSFORM[GEOGCS["WGS 84"],GEOGCS["X"],PARAM_MT["Position_Vector",PARAMETER["dx",1]]])",
         "WGS 84 to X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        object_builder builder;
        transformation_definition definition;
        // A null manager is allowed: the definition is built in full and no datum is registered
        // anywhere.
        ASSERT_TRUE(builder.build_transformation_definition(node_of(c.text), definition, nullptr));
        EXPECT_EQ(builder.message_text(), "");
        EXPECT_EQ(definition.name(), c.name);
        EXPECT_EQ(definition.source_reference().name(), "WGS 84");
        EXPECT_EQ(definition.target_reference().name(), "X");
        auto* helmert = dynamic_cast<transformation_matrix*>(definition.get_transformation());
        ASSERT_NE(helmert, nullptr);
        EXPECT_EQ(helmert->translations()[0], 1.0);
        // Non-zero stands for the position vector convention, zero for the coordinate frame one.
        // The tests below rely on the same reading.
        EXPECT_NE(helmert->convention(), 0);
        EXPECT_EQ(helmert->source_reference().name(), "WGS 84");
    }
}

// Two AUTHORITY nodes sit at different levels. The one inside PARAM_MT (9603) belongs to the
// method, the direct child of TRANSFORM (1133) to the definition, and neither may overwrite the
// other.
TEST(WktTransformationDefinition, AuthorityReachesTheDefinition)
{
    object_builder builder;
    transformation_definition definition;
    ASSERT_TRUE(builder.build_transformation_definition(
        node_of(R"(TRANSFORM["A to B",GEOGCS["A"],GEOGCS["B"],)"
                R"(PARAM_MT["Geocentric_Translation",PARAMETER["dx",-87],AUTHORITY["EPSG","9603"]],)"
                R"(AUTHORITY["EPSG","1133"]])"),
        definition, nullptr));
    EXPECT_EQ(definition.get_authority().name(), "EPSG");
    EXPECT_EQ(definition.get_authority().code(), 1133);
    EXPECT_EQ(definition.get_transformation()->method_authority().code(), 9603);
}

TEST(WktTransformationDefinition, TheFirstTwoReadGeogcsAreSourceAndTarget)
{
    struct datums_case {
        const char* geogcs;
        const char* source;
        const char* target;
    };
    // Places are given out in reading order to the GEOGCS nodes that yield a datum. With A, an
    // empty node and C, the empty one takes no place, so C becomes the target; a third usable node
    // is ignored.
    const datums_case cases[] = {
        {R"(GEOGCS["A"],GEOGCS["B"],GEOGCS["C"])", "A", "B"},
        // A GEOGCS with neither name nor children names nothing: its place goes on.
        {R"(GEOGCS[],GEOGCS["B"],GEOGCS["C"])", "B", "C"},
        {R"(GEOGCS["A"],GEOGCS[],GEOGCS["C"])", "A", "C"},
        // One that fails to read leaves its place too, and nothing of itself.
        {R"(GEOGCS["Bad",DATUM["D",SPHEROID["S",6378388,297]],PRIMEM["P"]],GEOGCS["B"],GEOGCS["C"])",
         "B", "C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.geogcs);
        object_builder builder;
        transformation_definition definition;
        // The empty name makes the builder derive one from the datums, so the name check below
        // also proves which two were chosen.
        const std::string text =
            std::string(R"(TRANSFORM["",)") + c.geogcs + R"(,PARAM_MT["Standard_Molodensky",PARAMETER["dx",1]]])";
        ASSERT_TRUE(builder.build_transformation_definition(node_of(text), definition, nullptr));
        EXPECT_EQ(definition.source_reference().name(), c.source);
        EXPECT_EQ(definition.target_reference().name(), c.target);
        EXPECT_EQ(definition.name(), std::string(c.source) + " to " + c.target);
        // Named-only datums keep the ellipsoid of a fresh datum.
        const transformation* t = definition.get_transformation();
        ASSERT_NE(t, nullptr);
        // Guards against values left over from a GEOGCS that was read in part: the failing node
        // states a SPHEROID of its own, and this must not reach the source taken from B.
        EXPECT_EQ(t->source_ellipsoid(), geodetic_datum().ellipsoid());
    }
}

TEST(WktTransformationDefinition, FullGeogcsGiveTheEllipsoidsOfAMolodenskyShift)
{
    object_builder builder;
    transformation_definition definition;
    const std::string text = std::string(R"(TRANSFORM["ED50 to WGS 84",)") + ed50_transform_geogcs + "," + wgs84_transform_geogcs +
                             R"(,PARAM_MT["Standard_Molodensky",PARAMETER["dx",-87],PARAMETER["dy",-98],)"
                             R"(PARAMETER["dz",-121]]])";
    ASSERT_TRUE(builder.build_transformation_definition(node_of(text), definition, nullptr));
    EXPECT_EQ(builder.message_text(), "");
    const transformation* t = definition.get_transformation();
    ASSERT_NE(dynamic_cast<const transformation_geographic*>(t), nullptr);
    // The SPHEROID numbers of the text, 6378388 and 297, have to compare equal to the built-in
    // ellipsoid, whatever name the text gives it.
    EXPECT_EQ(t->source_ellipsoid(), datum_ellipsoid::international_1924());
    EXPECT_EQ(t->target_ellipsoid(), datum_ellipsoid::wgs_84());
    // A Molodensky shift keeps dx, dy and dz in the three general offsets. A Helmert
    // transformation has its own translations and leaves these offsets at 0.
    EXPECT_EQ(t->first_offset(), -87.0);
    EXPECT_EQ(t->third_offset(), -121.0);
    EXPECT_EQ(t->variant(), 1);
    EXPECT_EQ(definition.source_reference().name(), "ED50");
}

// Datums are looked up in the manager by name without regard to case. "ED50" therefore finds the
// held "ed50" and is not added again, and the held spelling stays; only "WGS 84" is new, which
// makes two.
TEST(WktTransformationDefinition, TheManagerReceivesTheDatumsItLacks)
{
    wkt_test::recording_manager manager;
    geodetic_datum held("ed50", datum_ellipsoid::international_1924(), datum_meridian::greenwich());
    ASSERT_EQ(manager.add_datum(held), 0);
    const std::string text = std::string(R"(TRANSFORM["",)") + ed50_transform_geogcs + "," + wgs84_transform_geogcs +
                             R"(,PARAM_MT["Helmert",PARAMETER["dx",1]]])";
    object_builder builder;
    transformation_definition definition;
    ASSERT_TRUE(builder.build_transformation_definition(node_of(text), definition, &manager));
    // The source is known under another case; the target is added whole.
    ASSERT_EQ(manager.datum_count(), 2);
    EXPECT_EQ(manager.datum_name(0), "ed50");
    EXPECT_EQ(manager.datum_name(1), "WGS 84");
    EXPECT_EQ(manager.datum_at(1)->ellipsoid(), datum_ellipsoid::wgs_84());
    // The builder registers datums only. The finished transformation is left in the definition and
    // is not entered in the manager.
    EXPECT_EQ(manager.transformation_count(), 0);

    // A failed definition leaves the manager as it was.
    wkt_test::recording_manager untouched;
    object_builder failing;
    // Both GEOGCS nodes can be read here and only the method is unknown. The count of 0 thus shows
    // that good datums do not stay in the manager when a later part of the definition fails.
    const std::string bad = std::string(R"(TRANSFORM["",)") + ed50_transform_geogcs + "," + wgs84_transform_geogcs +
                            R"(,PARAM_MT["unknown",PARAMETER["dx",1]]])";
    EXPECT_FALSE(failing.build_transformation_definition(node_of(bad), definition, &untouched));
    EXPECT_EQ(untouched.datum_count(), 0);
}

TEST(WktTransformationDefinition, FailuresAndTheirMessages)
{
    struct failure_case {
        const char* legend;
        const char* text;
        const char* message;
    };
    // "Geocentric Translation" with a blank is no name of the method table, so it fails here. The
    // same name builds in the Helmert test below because the EPSG code 9603 selects the method
    // there.
    const failure_case cases[] = {
        {"not a TRANSFORM", R"(PARAM_MT["Helmert",PARAMETER["dx",1]])", "Not of type transform."},
        {"a TRANSFORM without children", R"(TRANSFORM["A to B"])", "Not of type transform."},
        {"one GEOGCS only", R"(TRANSFORM["",GEOGCS["A"],PARAM_MT["Helmert",PARAMETER["dx",1]]])",
         "Transformation definition does not have both from and to datum (geog_cs). "},
        {"a method outside the table", R"(TRANSFORM["",GEOGCS["A"],GEOGCS["B"],PARAM_MT["Geocentric Translation",)"
                                       R"(PARAMETER["dx",1]]])",
         not_supported_then_not_constructed},
        // The later PARAM_MT is built, but the failure of the first stands.
        {"a failing PARAM_MT before a good one",
         R"(TRANSFORM["",GEOGCS["A"],GEOGCS["B"],PARAM_MT["nothing_known",PARAMETER["dx",1]],)"
         R"(PARAM_MT["Helmert",PARAMETER["dx",1]]])",
         not_supported_then_not_constructed},
        {"a CONCAT_MT that is no grid transformation",
         R"(TRANSFORM["",GEOGCS["A"],GEOGCS["B"],CONCAT_MT[PARAM_MT["Helmert",PARAMETER["dx",1]]]])",
         "Construction of grid transformation failed. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        transformation_definition definition;
        definition.set_name("kept");
        EXPECT_FALSE(builder.build_transformation_definition(node_of(c.text), definition, nullptr));
        EXPECT_EQ(builder.message_text(), c.message);
        // After a failure the definition must hold no half-built result: no transformation, and no
        // source name even in the cases where GEOGCS["A"] was read without trouble.
        EXPECT_EQ(definition.get_transformation(), nullptr);
        EXPECT_EQ(definition.source_reference().name(), "");
    }
}

// The method is chosen by its name or by an EPSG code in the AUTHORITY node. Each case checks the
// kind of object, the rotation convention and whether the code was recorded.
TEST(WktParamMtDispatch, HelmertMethodsByNameOrEpsgCode)
{
    struct helmert_case {
        const char* text;
        bool position_vector;
        // Set for the case that gives no "ex", where the first rotation is expected to be 0.
        bool translations_only;
        int32_t method_code; // 0: no method authority set
    };
    // "whatever" is no method name, so the code alone decides in those rows: 9607 gives the
    // coordinate frame convention, 1033 the position vector. The code 9606 under HVL has no such
    // effect, and the name Helmert keeps its coordinate frame.
    const helmert_case cases[] = {
        {R"(PARAM_MT["Helmert",PARAMETER["dx",1],PARAMETER["ex",2]])", false, false, 0},
        {R"(PARAM_MT["Coordinate_Frame",PARAMETER["dx",1],PARAMETER["ex",2]])", false, false, 0},
        {R"(PARAM_MT["Position_Vector",PARAMETER["dx",1],PARAMETER["ex",2]])", true, false, 0},
        // The authority name is compared upper-cased; the method name does not matter then.
        {R"(PARAM_MT["whatever",PARAMETER["dx",1],PARAMETER["ex",2],AUTHORITY["epsg","9607"]])", false, false,
         9607},
        {R"(PARAM_MT["whatever",PARAMETER["dx",1],PARAMETER["ex",2],AUTHORITY["EPSG","1033"]])", true, false,
         1033},
        {R"(PARAM_MT["Geocentric Translation",PARAMETER["dx",1],AUTHORITY["EPSG","9603"]])", false, true, 9603},
        // Another authority's code selects nothing and is not recorded.
        {R"(PARAM_MT["Helmert",PARAMETER["dx",1],PARAMETER["ex",2],AUTHORITY["HVL","9606"]])", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dispatched d = dispatch_param_mt(c.text);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_EQ(d.message, "");
        const auto* m = dynamic_cast<const transformation_matrix*>(d.out.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->convention() != 0, c.position_vector);
        EXPECT_EQ(m->translations()[0], 1.0);
        // The rotation reads back as the 2 of the text under both conventions. The convention is
        // kept beside the values and not worked into their sign, so code that uses the rotations
        // has to look at it.
        EXPECT_EQ(m->rotations()[0], c.translations_only ? 0.0 : 2.0);
        if (c.method_code != 0) {
            EXPECT_EQ(d.out->method_authority().code(), c.method_code);
        } else {
            // An authority that was never set answers with code -1, not 0. The 0 in the table is
            // only this test's own mark for that case.
            EXPECT_EQ(d.out->method().get_authority().code(), -1);
        }
    }
}

// Names match without regard to case, and both the long ending and the short "_PV" select the
// position vector convention. With the unknown name "x" the codes 1061 and 9636 make the same
// choice.
TEST(WktParamMtDispatch, MolodenskyBadekasConventions)
{
    struct badekas_case {
        const char* text;
        bool position_vector;
    };
    const badekas_case cases[] = {
        {R"(PARAM_MT["Molodensky_Badekas",PARAMETER["dx",1],PARAMETER["cx",5]])", false},
        {R"(PARAM_MT["molodensky_badekas_position_vector",PARAMETER["dx",1],PARAMETER["cx",5]])", true},
        {R"(PARAM_MT["Molodensky_Badekas_PV",PARAMETER["dx",1],PARAMETER["cx",5]])", true},
        {R"(PARAM_MT["x",PARAMETER["dx",1],PARAMETER["cx",5],AUTHORITY["EPSG","1061"]])", true},
        {R"(PARAM_MT["x",PARAMETER["dx",1],PARAMETER["cx",5],AUTHORITY["EPSG","9636"]])", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dispatched d = dispatch_param_mt(c.text);
        ASSERT_TRUE(d.ok) << d.message;
        const auto* m = dynamic_cast<const transformation_matrix*>(d.out.get());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->convention() != 0, c.position_vector);
        // "cx" is the first coordinate of the point about which the rotation is evaluated. It must
        // not be mixed with the translation "dx", which is 1 here.
        EXPECT_EQ(m->evaluation_point()[0], 5.0);
    }
}

// This method is built from a name alone, while PARAM_MT["Helmert"] without parameters is refused
// as no PARAM_MT at all.
TEST(WktParamMtDispatch, NullTransformationOnlyWithoutParameters)
{
    const dispatched plain = dispatch_param_mt(R"(PARAM_MT["Null"])");
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.message, "");
    ASSERT_NE(dynamic_cast<const null_transformation*>(plain.out.get()), nullptr);
    EXPECT_EQ(plain.out->family(), 0);
    EXPECT_EQ(plain.out->coordinate_kind(), 4113);
    // A factor of 1 and an offset of 0 are the neutral values, so code that reads them without
    // asking for the type changes nothing.
    EXPECT_EQ(plain.out->factor(), 1.0);
    EXPECT_EQ(plain.out->first_offset(), 0.0);

    // The parameter causes the refusal, not the small letters: "null" without parameters builds in
    // the test of bare collections. Dropping a stated shift of 1 in silence would give wrong
    // coordinates.
    const dispatched with_dx = dispatch_param_mt(R"(PARAM_MT["null",PARAMETER["dx",1]])");
    EXPECT_FALSE(with_dx.ok);
    EXPECT_EQ(with_dx.out, nullptr);
    EXPECT_EQ(with_dx.message, not_supported_then_not_constructed);
}

TEST(WktParamMtDispatch, RefusedParamMtNodes)
{
    struct refused_case {
        const char* text;
        const char* message;
    };
    // A PARAM_MT needs both a name and at least one parameter, and an AUTHORITY does not count as
    // one, even with a code that would select a method. In the last row each step adds its own
    // sentence, so the message grows from the cause outwards.
    const refused_case cases[] = {
        {R"(PARAMETER["dx",1])", "Transformation not of param_mt type."},
        {R"(PARAM_MT[PARAMETER["dx",1]])", "Transformation not of param_mt type."},
        {R"(PARAM_MT["Helmert"])", "Transformation not of param_mt type."},
        {R"(PARAM_MT["Helmert",AUTHORITY["EPSG","9607"]])", "Transformation not of param_mt type."},
        // The time-specific methods are known but never built.
        {R"(PARAM_MT["time_specific_position_vector",PARAMETER["dx",1]])",
         "Time specific transformations not yet implemented. Failed to create time-specific transformation. "
         "Transformation not constructed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dispatched d = dispatch_param_mt(c.text);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.out, nullptr);
        EXPECT_EQ(d.message, c.message);
    }
}

TEST(WktParamMtDispatch, GeographicOffsetsInTheirUnits)
{
    const dispatched d =
        dispatch_param_mt(R"(PARAM_MT["geographic_offset_2d",PARAMETER["ex",0.001],PARAMETER["ey",0.002]])");
    ASSERT_TRUE(d.ok) << d.message;
    EXPECT_EQ(d.message, "");
    ASSERT_NE(dynamic_cast<const transformation_geographic*>(d.out.get()), nullptr);
    EXPECT_EQ(d.out->variant(), 0);
    // "ex" and "ey" fill the first and second offset unchanged. Degrees are only the default unit,
    // held beside the numbers, so a caller has to apply the factor itself.
    EXPECT_EQ(d.out->first_offset(), 0.001);
    EXPECT_EQ(d.out->second_offset(), 0.002);
    EXPECT_EQ(d.out->third_offset(), 0.0);
    EXPECT_EQ(d.out->angular_unit().factor(), unit_of_measure::degree().factor());
    EXPECT_EQ(d.out->linear_unit().factor(), 1.0);

    // The third offset is "dz"; a UNIT of the parameters replaces the default.
    const dispatched three = dispatch_param_mt(
        R"(PARAM_MT["x",PARAMETER["ex",30,UNIT["arc-second",4.84813681109536e-06]],PARAMETER["ey",-20],)"
        R"(PARAMETER["dz",3.5,UNIT["foot",0.3048]],AUTHORITY["EPSG","9660"]])");
    ASSERT_TRUE(three.ok) << three.message;
    // The stated number is kept and the unit carries the scale: 30 with a factor of
    // 4.84813681109536e-06 is about 1.454e-4 radians.
    EXPECT_EQ(three.out->first_offset(), 30.0);
    EXPECT_EQ(three.out->third_offset(), 3.5);
    EXPECT_NEAR(three.out->angular_unit().factor(), 4.84813681109536e-06, 1e-20);
    EXPECT_EQ(three.out->linear_unit().factor(), 0.3048);
    EXPECT_EQ(three.out->method_authority().code(), 9660);
}

// The registry writes the dataset's own parameter names (Anguilla 1957 to
// WGS 84 (1), EPSG:1447: -18" and 4.4"); they are the offsets in latitude
// and longitude, in degrees or in the unit a parameter states.
TEST(WktParamMtDispatch, GeographicOffsetsUnderTheDatasetsNames)
{
    struct named_case {
        const char* text;
        double longitude_radians;
        double latitude_radians;
    };
    constexpr double arc_second = 4.84813681109536e-06;
    // Latitude comes first in the text but is the second coordinate of the vertex. In degrees,
    // -0.005 times 3600 gives -18 arc-seconds and 0.00122222222222222 times 3600 gives 4.4; the
    // accuracy of 10 must not be taken for an offset.
    const named_case cases[] = {
        {R"(PARAM_MT["geographic_offset_2d",PARAMETER["Latitude_Offset",-0.005],)"
         R"(PARAMETER["Longitude_Offset",0.00122222222222222],PARAMETER["transformation_accuracy",10],)"
         R"(AUTHORITY["EPSG","9619"]])",
         4.4 * arc_second, -18.0 * arc_second},
        {R"(PARAM_MT["geographic_offset_2d",PARAMETER["Latitude_Offset",-5.86,UNIT["arc-second",4.84813681109536e-06]],)"
         R"(PARAMETER["Longitude_Offset",0.28,UNIT["arc-second",4.84813681109536e-06]]])",
         0.28 * arc_second, -5.86 * arc_second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const dispatched d = dispatch_param_mt(c.text);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_EQ(d.message, "");
        const auto forward = d.out->create_transform();
        ASSERT_NE(forward, nullptr);
        // The point is longitude, latitude and height, with the angles in radians. Applying the
        // transform tests unit and axis order together, which reading the stored offsets would
        // not.
        const vertex3 moved = forward->apply(vertex3(0.4, 0.3, 0.0));
        // The difference of two numbers near 0.4 carries rounding of about 1e-16, so an exact
        // comparison would fail. The smallest shift tested is above 1e-6 radians, far beyond the
        // tolerance.
        EXPECT_NEAR(moved.x - 0.4, c.longitude_radians, 1e-15);
        EXPECT_NEAR(moved.y - 0.3, c.latitude_radians, 1e-15);
    }

    // Offsets of which no parameter is read would move nothing and pass for
    // the transformation.
    const dispatched unread =
        dispatch_param_mt(R"(PARAM_MT["geographic_offset_2d",PARAMETER["Northing_Offset",-5.86]])");
    EXPECT_FALSE(unread.ok);
    EXPECT_EQ(unread.out, nullptr);
    // Searched for and not compared whole, because further sentences may stand around this one.
    EXPECT_NE(unread.message.find("Geographic offsets without an offset parameter."), std::string::npos)
        << unread.message;
}

TEST(WktParamMtDispatch, MolodenskyFormsByNameAndByEpsgCode)
{
    struct molodensky_case {
        const char* name;
        // A piece of text with its own leading comma, put in just before the closing bracket. An
        // empty string leaves the node without an AUTHORITY.
        const char* authority; // empty: none
        int32_t variant;       // 1 standard, 2 abridged, 3 abridged in two passes
        int32_t transform_code;
    };
    // The code matters only if the name does not settle the form. "Molodensky" leaves it open, so
    // 9604 gives variant 1 and 9605 variant 2, whereas "abridged_molodensky" stays variant 2 even
    // with 9604.
    const molodensky_case cases[] = {
        {"standard_molodensky", "", 1, 9604},
        {"abridged_molodensky", "", 2, 9605},
        {"Abridged", "", 2, 9605},
        {"iterative", "", 3, 9605},
        {"Iterative_Molodensky", "", 3, 9605},
        // A code alone says which form: 9604 is the standard Molodensky
        // (it was built abridged before), 9605 the abridged one.
        {"Molodensky", R"(,AUTHORITY["EPSG","9604"])", 1, 9604},
        {"Molodensky", R"(,AUTHORITY["EPSG","9605"])", 2, 9605},
        // A name of the row decides over the code.
        {"abridged_molodensky", R"(,AUTHORITY["EPSG","9604"])", 2, 9605},
    };
    // A PARAM_MT names no datums, so the ellipsoids checked below can only come from these two
    // arguments.
    geodetic_datum ed50("ED50", datum_ellipsoid::international_1924(), datum_meridian::greenwich());
    geodetic_datum wgs84("WGS 84", datum_ellipsoid::wgs_84(), datum_meridian::greenwich());
    for (const auto& c : cases) {
        const std::string text = std::string(R"(PARAM_MT[")") + c.name +
                                 R"(",PARAMETER["dx",-87],PARAMETER["dy",-98],PARAMETER["dz",-121])" +
                                 c.authority + "]";
        SCOPED_TRACE(text);
        const dispatched d = dispatch_param_mt(text, ed50, wgs84);
        ASSERT_TRUE(d.ok) << d.message;
        EXPECT_EQ(d.message, "");
        EXPECT_EQ(d.out->variant(), c.variant);
        // Variants 2 and 3 share the code 9605. Only the variant checked above tells the abridged
        // form from its two-pass one.
        EXPECT_EQ(transform_method_code(*d.out), c.transform_code);
        EXPECT_EQ(d.out->source_ellipsoid(), datum_ellipsoid::international_1924());
        EXPECT_EQ(d.out->target_ellipsoid(), datum_ellipsoid::wgs_84());
        EXPECT_EQ(d.out->second_offset(), -98.0);
    }
}

TEST(WktParamMtDispatch, NorwayOffshoreVariantFromALeadingOption)
{
    struct norway_case {
        const char* parameters;
        int32_t variant;
    };
    // The option counts only as the first parameter. In the third row it follows the accuracy, so
    // its 1 is passed over and the default variant 2 is used. A leading option that is no number
    // reads as 0 and does not fall back to that default.
    const norway_case cases[] = {
        {R"(PARAMETER["option",1])", 1},
        {R"(PARAMETER["option",3],PARAMETER["transformation_accuracy",1])", 3},
        {R"(PARAMETER["transformation_accuracy",1],PARAMETER["option",1])", 2},
        {R"(PARAMETER["option","none"])", 0},
    };
    for (const auto& c : cases) {
        const std::string text = std::string(R"(PARAM_MT["Norway_Offshore_Interpolation",)") + c.parameters + "]";
        SCOPED_TRACE(text);
        const dispatched d = dispatch_param_mt(text);
        ASSERT_TRUE(d.ok) << d.message;
        ASSERT_NE(dynamic_cast<const norway_offshore_transformation*>(d.out.get()), nullptr);
        EXPECT_EQ(d.out->variant(), c.variant);
    }
}

TEST(WktParamMtDispatch, AccuracyAndMethodAuthorityOnSuccess)
{
    const dispatched d = dispatch_param_mt(R"(PARAM_MT["Position_Vector",PARAMETER["dx",1],)"
                                           R"(PARAMETER["transformation_accuracy",2.5],AUTHORITY["EPSG","9606"]])");
    ASSERT_TRUE(d.ok) << d.message;
    // The accuracy is written as one more PARAMETER among those of the shift, but it ends in a
    // field of its own.
    EXPECT_EQ(d.out->accuracy(), 2.5);
    EXPECT_EQ(d.out->method().get_authority().name(), "EPSG");
    EXPECT_EQ(d.out->method().get_authority().code(), 9606);
}

} // namespace

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

// A node wrapped in a bare collection (no keyword, no values) is unwrapped
// by every builder before the keyword test.
wkt_object transform_bare_collection_of(const wkt_object& node)
{
    // A fresh node has neither keyword nor values, which is what makes the collection bare. The
    // child is the node that the builder should find.
    wkt_object outer;
    outer.add_child(node);
    return outer;
}

TEST(WktTransformationDefinitionBadInput, BareCollectionsAreUnwrapped)
{
    object_builder builder;
    transformation_definition definition;
    // Both entry points are tried, since each has to unwrap for itself before it tests for
    // TRANSFORM or PARAM_MT.
    ASSERT_TRUE(builder.build_transformation_definition(
        transform_bare_collection_of(node_of(R"(TRANSFORM["",GEOGCS["A"],GEOGCS["B"],PARAM_MT["null"]])")), definition,
        nullptr));
    EXPECT_NE(dynamic_cast<const null_transformation*>(definition.get_transformation()), nullptr);

    std::unique_ptr<transformation> out;
    ASSERT_TRUE(builder.build_param_mt_transformation(
        transform_bare_collection_of(node_of(R"(PARAM_MT["Helmert",PARAMETER["dx",3]])")), out, geodetic_datum(),
        geodetic_datum(), authority()));
    EXPECT_EQ(out->first_offset(), 0.0); // a Helmert keeps its translations apart
    // The cast to a reference throws if the object is of another type, so a wrong method fails the
    // test here and no null pointer is read.
    EXPECT_EQ(dynamic_cast<const transformation_matrix&>(*out).translations()[0], 3.0);
}

TEST(WktTransformationDefinitionBadInput, MalformedValuesAreRefusedOrReadAsZero)
{
    struct bad_case {
        const char* legend;
        const char* text;
        // Also tells whether an object must come out: success and a non-null result go together,
        // as do failure and null.
        bool ok;
        const char* message;
    };
    // The last row shows that a number in the place of the name is not read as a code: 9607
    // selects a Helmert method only inside an EPSG AUTHORITY. A PARAMETER without a value counts
    // as none, hence the same message as for a node without parameters.
    const bad_case cases[] = {
        // A value that is no number reads as 0; the method still builds.
        {"a translation in words", R"(PARAM_MT["Helmert",PARAMETER["dx","north"]])", true, ""},
        // A code that is no number selects nothing.
        {"a method code in words", R"(PARAM_MT["x",PARAMETER["dx",1],AUTHORITY["EPSG","ninety"]])", false,
         not_supported_then_not_constructed},
        {"an option beyond 32 bits", R"(PARAM_MT["Norway_Offshore_Interpolation",PARAMETER["option",99999999999]])",
         true, ""},
        {"a PARAMETER without value or unit only", R"(PARAM_MT["Helmert",PARAMETER["dx"]])", false,
         "Transformation not of param_mt type."},
        {"a name that is a number", R"(PARAM_MT[9607,PARAMETER["dx",1]])", false, not_supported_then_not_constructed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        // Starts out null for each case, so a non-null pointer afterwards can only come from this
        // call.
        std::unique_ptr<transformation> out;
        EXPECT_EQ(builder.build_param_mt_transformation(node_of(c.text), out, geodetic_datum(), geodetic_datum(),
                                                        authority()),
                  c.ok);
        EXPECT_EQ(builder.message_text(), c.message);
        EXPECT_EQ(out != nullptr, c.ok);
    }
}

} // namespace
