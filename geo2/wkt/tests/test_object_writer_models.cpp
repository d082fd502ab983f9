// The writer of vertical models, local grids and whole definitions: exact
// node shapes, the local grid name code, the choice of CRS node, and round
// trips (write, build, write) through the builder's entry and the recording
// manager.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/polynomial_transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace {

using Hvl::geo2::vertex3;
using Hvl::geo2::authority;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::engineering_datum;
using Hvl::geo2::engineering_grid;
using Hvl::geo2::geodetic_datum;
using Hvl::geo2::unit_of_measure;
using Hvl::geo2::vertical_datum;
using Hvl::geo2::wkt::object_writer;
using Hvl::geo2::wkt::wkt_object;
namespace w = Hvl::geo2::wkt;
namespace model_kind = Hvl::geo2::model_kind;

// Degrees in one radian, so degrees are divided by it to get radians. Multiplying by 0.01745...
// instead may differ in the last bit, which matters where a round trip is compared exactly.
constexpr double mdl_per_degree = 57.29577951308232; // the writer's and builder's factor
constexpr double mdl_tol_m = 1e-9;                    // 1 nm: rounding of a similarity transform

const std::string mdl_metre = "UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]]";

// Two names are involved: crs names the object itself and is the one that select_datum and the
// transformations use, such as "ED50", while datum goes to the reference and becomes the name of
// the DATUM node, such as "European_Datum_1950". The code belongs to the CRS.
geodetic_datum mdl_datum(const std::string& crs, const std::string& datum, const datum_ellipsoid& e, int32_t code)
{
    geodetic_datum d(crs, e, Hvl::geo2::datum_meridian());
    d.reference().set_name(datum);
    d.set_authority(authority("EPSG", code));
    d.set_unit(unit_of_measure::degree());
    return d;
}

geodetic_datum mdl_ed50()
{
    return mdl_datum("ED50", "European_Datum_1950", datum_ellipsoid("International 1924", 6378388.0, 297.0), 4230);
}

geodetic_datum mdl_wgs84()
{
    // The unit is set here as mdl_datum does it, so that both kinds of test datum are written with
    // the same UNIT.
    geodetic_datum d = geodetic_datum::wgs_84();
    d.set_unit(unit_of_measure::degree());
    return d;
}

// Everything but the kind is fixed, so two models from here can differ in their text only through
// the kind.
Hvl::geo2::geoid_model mdl_geoid_model(int32_t kind)
{
    Hvl::geo2::geoid_grid_bilinear g;
    g.set_name("EGM96 15");
    g.set_model_file("egm96_15.gtx", false);
    g.set_file_format(Hvl::geo2::grid_format::gtx, false);
    g.set_interpolation(Hvl::geo2::interpolation::bilinear, false);
    g.set_hvl_id(96, false);
    return Hvl::geo2::geoid_model(&g, "WGS 84", 0, kind);
}

// The one-point, two-point and scale-and-rotation (mode 0) grids of the
// tests; angles are whole degrees in the builder's own conversion, so that
// they survive the text exactly.
engineering_grid mdl_one_point_grid()
{
    // Local origin, global origin and axis factors come first, the local and global azimuths last.
    // The three axis factors differ from each other and from 1, so an exchanged or dropped scale
    // shows up in the text and in the converted points.
    return engineering_grid({1000.0, 2000.0, 10.0}, {155000.0, 463000.0, 5.0}, {1.0001, 1.0002, 0.95},
                            {1.0, 1.0, 1.0}, 10.0 / mdl_per_degree, 25.0 / mdl_per_degree);
}

engineering_grid mdl_two_point_grid()
{
    // Two local points followed by the two global points they fall on. The local distance is 100
    // and the global one is the root of 70² + 70², about 98.995, so the pair implies a scale near
    // 0.98995 and a turn of 45 degrees. The heights rise by 2 locally and by 2.5 globally.
    return engineering_grid({0.0, 0.0, 0.0}, {100.0, 0.0, 2.0}, {155000.0, 463000.0, 1.0},
                            {155070.0, 463070.0, 3.5});
}

engineering_grid mdl_mode0_grid()
{
    engineering_grid g;
    // No local point is given; the written form has the local origin at 0, 0, 0, both plane scales
    // at 1.0005 and the rotation as a global azimuth of 30 degrees.
    g.define_by_point_scale_and_rotation({155000.0, 463000.0, 0.0}, 1.0005, 30.0 / mdl_per_degree);
    return g;
}

// A manager of one current datum, degrees and metres.
void mdl_fill(wkt_test::recording_manager& m, const geodetic_datum& d)
{
    // add_datum returns the index of the new record, negative on failure. An ASSERT leaves only
    // the function it stands in, so after a failure here the calling test still goes on, with the
    // failure recorded. A datum added before this call keeps its lower index but is not the
    // current one.
    ASSERT_GE(m.add_datum(d), 0);
    m.select_datum(d.name());
    m.set_angle_unit(unit_of_measure::degree());
    m.set_length_unit(unit_of_measure::meter());
}

TEST(WriterModels, Fnv1aPublishedVectors)
{
    // For an empty input no byte is mixed in, so the result is the start value of the hash. The
    // longer inputs also depend on the order of the two steps, xor before multiply, which tells
    // FNV-1a from FNV-1.
    EXPECT_EQ(w::fnv1a_32(""), 0x811c9dc5U);
    EXPECT_EQ(w::fnv1a_32("a"), 0xe40c292cU);
    EXPECT_EQ(w::fnv1a_32("foobar"), 0xbf9cf968U);
}

TEST(WriterModels, GeoidModelShapes)
{
    object_writer writer;
    const std::string body =
        "PARAMETER[\"geoid_model_name\",\"EGM96 15\"],PARAMETER[\"geoid_model_file\",\"egm96_15.gtx\"],"
        "PARAMETER[\"model_datum_name\",\"WGS 84\"],PARAMETER[\"file_format\",\"GTX\"],"
        "PARAMETER[\"file_type\",\"binary\"],PARAMETER[\"file_unit\",UNIT[\"degree\",0.0174532925199433,"
        "AUTHORITY[\"EPSG\",\"9102\"]]],PARAMETER[\"interpolation_method\",\"bilinear\"],"
        "PARAMETER[\"hvl_id\",\"96\"]," +
        mdl_metre;
    // The kinds geoid and geoid_height give the same text, so the kind cannot be told apart when
    // reading back. The height correction differs in the name of the PARAM_MT alone.
    EXPECT_EQ(writer.geoid_model_to_text(mdl_geoid_model(model_kind::geoid)),
              "PARAM_MT[\"Geoid_Height_Model\"," + body + "]");
    EXPECT_EQ(writer.geoid_model_to_text(mdl_geoid_model(model_kind::geoid_height)),
              "PARAM_MT[\"Geoid_Height_Model\"," + body + "]");
    EXPECT_EQ(writer.geoid_model_to_text(mdl_geoid_model(model_kind::height_correction)),
              "PARAM_MT[\"Height_Correction_Model\"," + body + "]");

    Hvl::geo2::geoid_model accurate = mdl_geoid_model(model_kind::geoid);
    accurate.set_transformation_accuracy(0.05, false);
    accurate.method().set_authority(authority("EPSG", 9665));
    const std::string text = writer.geoid_model_to_text(accurate);
    // The accuracy goes in front of hvl_id and not at the end of the parameters, and the authority
    // of the method closes the node after the UNIT. Both places are fixed because the texts are
    // compared character by character.
    EXPECT_NE(text.find("PARAMETER[\"transformation_accuracy\",0.05," + mdl_metre + "],PARAMETER[\"hvl_id\""),
              std::string::npos)
        << text;
    const std::string last = mdl_metre + ",AUTHORITY[\"EPSG\",\"9665\"]]";
    // The subtraction below is unsigned: a text shorter than the expected ending would wrap round
    // to a huge position and make substr throw, so the length is asserted first.
    ASSERT_GT(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);

    EXPECT_EQ(writer.geoid_model_to_text(Hvl::geo2::geoid_model()), "");
    // A fixed offset is refused by the geoid writer, as the offset writer refuses a geoid model in
    // the next test. A caller can therefore try one after the other.
    EXPECT_EQ(writer.geoid_model_to_text(Hvl::geo2::fixed_vertical_offset(1.0, "WGS 84", 0)), "");
}

TEST(WriterModels, VerticalOffsetInItsUnit)
{
    object_writer writer;
    // The value is given in feet and has to come out as 1.25 again, not as 0.381, which is the
    // same length in metres. Of the two UNIT nodes in the text one belongs to the parameter and
    // the other to the PARAM_MT.
    Hvl::geo2::fixed_vertical_offset offset(1.25, unit_of_measure::foot(), "ED50", 0);
    offset.set_vertical_unit(unit_of_measure::foot());
    const std::string foot = "UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]";
    EXPECT_EQ(writer.vertical_offset_to_text(offset), "PARAM_MT[\"Vertical_Offset\",PARAMETER[\"vertical_offset\",1.25," +
                                                          foot + "]," + foot + ",AUTHORITY[\"EPSG\",\"9616\"]]");
    EXPECT_EQ(writer.vertical_offset_to_text(Hvl::geo2::fixed_vertical_offset()), "");
    EXPECT_EQ(writer.vertical_offset_to_text(mdl_geoid_model(model_kind::geoid)), "");
}

TEST(WriterModels, VerticalTransformAloneAndConcatenated)
{
    wkt_test::recording_manager m;
    mdl_fill(m, mdl_wgs84());
    vertical_datum v("EGM96 height");
    v.reference().set_name("EGM96 geoid");
    v.set_unit(unit_of_measure::meter());
    // The third reference supplies the name of the TRANSFORM and the AUTHORITY at its end; the
    // other names of the vertical datum go into its VERT_CS.
    v.third_reference().set_name("WGS 84 to EGM96 height");
    v.third_reference().set_authority(authority("EPSG", 10084));
    object_writer writer;
    EXPECT_EQ(writer.vertical_transform_to_text(v, m), "") << "no model";

    // Models whose nodes cannot be written: no TRANSFORM, not one without models.
    vertical_datum unwritable = v;
    Hvl::geo2::fixed_vertical_offset odd(0.5, "WGS 84", 0);
    // A fixed offset marked as a height correction fits no writer: the offset writer does not take
    // the kind and the geoid writer does not take the object. The copy was made before v got any
    // model, so this is its only one.
    odd.set_model_kind(model_kind::height_correction, false);
    ASSERT_NE(unwritable.add_model(odd), nullptr);
    EXPECT_EQ(writer.vertical_transform_to_text(unwritable, m), "");

    ASSERT_NE(v.add_model(mdl_geoid_model(model_kind::geoid)), nullptr);
    const std::string geoid = writer.geoid_model_to_text(*v.models().front());
    // The part after the method is the same for one model and for several: the CRS of the
    // manager's datum as the source, the vertical CRS as the target, then the authority. Building
    // it once shows that a second model changes the method alone.
    const std::string tail = "," + writer.geographic_crs_to_text(*m.datum_at(0), nullptr, true) + "," +
                             writer.vertical_crs_to_text(v, true) + ",AUTHORITY[\"EPSG\",\"10084\"]]";
    EXPECT_EQ(writer.vertical_transform_to_text(v, m), "TRANSFORM[\"WGS 84 to EGM96 height\"," + geoid + tail);

    // One model stands directly in the TRANSFORM, while two are wrapped in a CONCAT_MT in the
    // order in which they were added. The new model is read with back(), so this relies on
    // add_fixed_offset_model appending.
    ASSERT_NE(v.add_fixed_offset_model(0.5, "WGS 84", 0), nullptr);
    const std::string offset = writer.vertical_offset_to_text(*v.models().back());
    EXPECT_EQ(writer.vertical_transform_to_text(v, m),
              "TRANSFORM[\"WGS 84 to EGM96 height\",CONCAT_MT[" + geoid + "," + offset + "]" + tail);
}

TEST(WriterModels, VerticalTransformOfAProjectedGridRefersToThePROJCS)
{
    wkt_test::recording_manager m;
    mdl_fill(m, mdl_ed50());
    m.set_map_projection(Hvl::geo2::transverse_mercator(mdl_ed50().ellipsoid(), {3.0 / mdl_per_degree, 0.0},
                                                        {500000.0, 0.0}, 0.9996));
    vertical_datum v("height");
    Hvl::geo2::geoid_grid_bilinear g;
    g.set_model_file("local.gtx", false);
    g.set_file_format(Hvl::geo2::grid_format::gtx, false);
    g.set_interpolation(Hvl::geo2::interpolation::bilinear, false);
    // The file unit is what makes this a grid in plane coordinates. The model in mdl_geoid_model
    // sets none and is written with degrees, and its TRANSFORM refers to the GEOGCS.
    g.set_file_unit_code(Hvl::geo2::file_unit::metres, false);
    ASSERT_NE(v.add_geoid_model(g, "ED50", 0), nullptr);
    object_writer writer;
    wkt_object node;
    ASSERT_TRUE(writer.write_vertical_transform(v, m, node));
    EXPECT_NE(node.find_child("PROJCS"), nullptr) << node.to_wkt(false);
    // A PROJCS contains a GEOGCS of its own. The check works because find_child looks at the
    // direct children, unlike find_recursive.
    EXPECT_EQ(node.find_child("GEOGCS"), nullptr);
}

TEST(WriterModels, EngineeringGridForms)
{
    object_writer writer;
    const std::string degree = "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]]";
    // The one-point form has azimuths and scales but no second points; the two-point form below
    // has second points and neither azimuths nor scales, since these follow from the points.
    EXPECT_EQ(writer.engineering_grid_to_text(mdl_one_point_grid()),
              "PARAM_MT[\"engineering\",PARAMETER[\"x_local\",1000],PARAMETER[\"y_local\",2000],"
              "PARAMETER[\"z_local\",10],PARAMETER[\"x_global\",155000],PARAMETER[\"y_global\",463000],"
              "PARAMETER[\"z_global\",5],PARAMETER[\"azimuth_local\",10," +
                  degree + "],PARAMETER[\"azimuth_global\",25," + degree +
                  "],PARAMETER[\"x_scale\",1.0001],PARAMETER[\"y_scale\",1.0002],PARAMETER[\"z_scale\",0.95]]");
    // The heights of the second points come after both plane pairs and not next to their own x and
    // y, an order the exact comparison fixes.
    EXPECT_EQ(writer.engineering_grid_to_text(mdl_two_point_grid()),
              "PARAM_MT[\"engineering\",PARAMETER[\"x_local\",0],PARAMETER[\"y_local\",0],"
              "PARAMETER[\"z_local\",0],PARAMETER[\"x_global\",155000],PARAMETER[\"y_global\",463000],"
              "PARAMETER[\"z_global\",1],PARAMETER[\"x_local_to\",100],PARAMETER[\"y_local_to\",0],"
              "PARAMETER[\"x_global_to\",155070],PARAMETER[\"y_global_to\",463070],"
              "PARAMETER[\"z_local_to\",2],PARAMETER[\"z_global_to\",3.5]]");
    // Level second points and a height scale of 1 write neither.
    const engineering_grid level({0.0, 0.0, 0.0}, {100.0, 0.0, 0.0}, {155000.0, 463000.0, 0.0},
                                 {155070.0, 463070.0, 0.0});
    EXPECT_EQ(writer.engineering_grid_to_text(level).find("z_local_to"), std::string::npos);
    // With all factors at 1 the check is for z_scale alone; whether x_scale and y_scale are
    // written at 1 is left open here.
    const engineering_grid flat({0.0, 0.0, 0.0}, {1.0, 2.0, 0.0}, {1.0, 1.0, 1.0}, {1.0, 1.0, 1.0}, 0.0, 0.0);
    EXPECT_EQ(writer.engineering_grid_to_text(flat).find("z_scale"), std::string::npos);

    // A grid given by a scale and a rotation is written as its one-point grid.
    EXPECT_EQ(writer.engineering_grid_to_text(mdl_mode0_grid()),
              "PARAM_MT[\"engineering\",PARAMETER[\"x_local\",0],PARAMETER[\"y_local\",0],"
              "PARAMETER[\"z_local\",0],PARAMETER[\"x_global\",155000],PARAMETER[\"y_global\",463000],"
              "PARAMETER[\"z_global\",0],PARAMETER[\"azimuth_local\",0," +
                  degree + "],PARAMETER[\"azimuth_global\",30," + degree +
                  "],PARAMETER[\"x_scale\",1.0005],PARAMETER[\"y_scale\",1.0005]]");

    // The values are still those of a good one-point grid; the definition mode by itself makes the
    // writer refuse, so no grid of this mode is passed off as a one-point one.
    engineering_grid p6 = mdl_one_point_grid();
    p6.set_definition_mode(Hvl::geo2::local_grid_mode::p6_right, false);
    EXPECT_EQ(writer.engineering_grid_to_text(p6), "");
}

// Built back by the builder, each grid equals the written one (the mode-0
// grid the one-point grid it stands for) and converts positions alike.
TEST(WriterModels, EngineeringGridsBuildBackUnchanged)
{
    // same_fields is false where the text cannot bring back the original fields: the
    // scale-and-rotation grid returns in the one_point mode, and then only its mode, its text and
    // its conversions are compared.
    struct Case {
        const char* legend;
        engineering_grid grid;
        bool same_fields;
    };
    const Case cases[] = {
        {"one point with a height scale", mdl_one_point_grid(), true},
        {"two points with heights", mdl_two_point_grid(), true},
        {"scale and rotation", mdl_mode0_grid(), false},
    };
    object_writer writer;
    // The first probe is the global origin shared by the grids, where scale and rotation drop out.
    // The last lies about 1414 m away from it, so that an error in either would show.
    const vertex3 probes[] = {{155000.0, 463000.0, 0.0}, {155123.4, 462876.5, 12.5}, {154000.0, 464000.0, -3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        wkt_object node;
        ASSERT_TRUE(writer.write_engineering_grid(c.grid, node));
        w::object_builder builder;
        engineering_grid built;
        ASSERT_TRUE(builder.build_engineering_grid(node, built)) << builder.message_text();
        // The cast selects the comparison of the base class local_grid_item, which is the one used
        // for values in this document.
        if (c.same_fields)
            EXPECT_TRUE(static_cast<const Hvl::geo2::local_grid_item&>(built) == c.grid);
        else
            EXPECT_EQ(built.definition_mode(), Hvl::geo2::local_grid_mode::one_point);
        // The text of the rebuilt grid is compared with the flat text of the first node, so
        // writing once more must add, drop and round nothing further.
        EXPECT_EQ(writer.engineering_grid_to_text(built), node.to_wkt(false));
        for (const vertex3& p : probes) {
            const vertex3 a = c.grid.apply(p), b = built.apply(p);
            EXPECT_NEAR(a.x, b.x, mdl_tol_m);
            EXPECT_NEAR(a.y, b.y, mdl_tol_m);
            EXPECT_NEAR(a.z, b.z, mdl_tol_m);
        }
    }
}

TEST(WriterModels, LocalGridNameCodeIsStableAndFollowsEveryValue)
{
    object_writer writer;
    const engineering_grid grid = mdl_one_point_grid();
    // The datum has an empty name on purpose, so the code can come from nothing but the values of
    // the grid.
    const engineering_datum site("", &grid);
    const std::string code = writer.local_grid_name_code(site);
    // Eight hexadecimal digits hold 32 bits, the width of fnv1a_32 above. The length is asserted
    // because a code with leading zeros cut would be shorter, and the names made from it would
    // vary in form.
    ASSERT_EQ(code.size(), 8u);
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos) << code;
    // A copy of the datum has the same values and has to give the same code, so the code does not
    // depend on where the object lies in memory.
    EXPECT_EQ(writer.local_grid_name_code(engineering_datum(site)), code);
    EXPECT_EQ(writer.local_grid_name_code(engineering_datum("no grid")), "");

    using change = std::function<void(engineering_grid&)>;
    // Each entry alters one value of the one-point grid and keeps the others, for example local x
    // from 1000 to 1000.5. A value left out of the code would make its entry repeat the code of
    // the unchanged grid.
    const std::pair<const char*, change> changes[] = {
        {"local x", [](engineering_grid& g) { g.set_local_origin({1000.5, 2000.0, 10.0}, false); }},
        {"global height", [](engineering_grid& g) { g.set_global_origin({155000.0, 463000.0, 6.0}, false); }},
        {"azimuth", [](engineering_grid& g) { g.set_local_azimuth(11.0 / mdl_per_degree, false); }},
        {"y scale", [](engineering_grid& g) { g.set_local_axis_factors({1.0001, 1.0003, 0.95}, false); }},
        {"height scale", [](engineering_grid& g) { g.set_local_axis_factors({1.0001, 1.0002, 1.0}, false); }},
    };
    std::set<std::string> seen = {code};
    for (const auto& [legend, apply] : changes) {
        engineering_grid g = mdl_one_point_grid();
        apply(g);
        g.update_definition(Hvl::geo2::local_grid_mode::none);
        const std::string changed = writer.local_grid_name_code(engineering_datum("", &g));
        // insert reports false for a code that is already in the set. As the set begins with the
        // code of the unchanged grid, every change is compared with that one and with the changes
        // before it.
        EXPECT_TRUE(seen.insert(changed).second) << legend << " gives " << changed;
    }
}

TEST(WriterModels, FittedCsNameAndDatumByOutputMode)
{
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        wkt_test::recording_manager m;
        mdl_fill(m, mdl_wgs84());
        // The site gets a datum name but no name of its own, which is the case in which the writer
        // has to make up "Local Grid" and the code.
        engineering_datum site;
        site.reference().set_name("Site datum");
        site.reference().set_authority(authority("HVL", 7));
        // The grid is created with new and handed over as a raw pointer; the test does not delete
        // it, so ownership passes to the datum.
        site.set_operation(new engineering_grid(mdl_one_point_grid()), false);
        m.set_engineering_datum(site);
        object_writer writer(mode);
        const std::string code = writer.local_grid_name_code(site);
        const std::string text = writer.crs_to_text(m, *m.datum_at(0), nullptr, false);
        // The DATUM of a local grid is written in mode 1 only; in mode 0 the PARAM_MT follows
        // straight after the name.
        const std::string datum = mode == 1 ? "DATUM[\"Site datum\",AUTHORITY[\"HVL\",\"7\"]]," : "";
        EXPECT_EQ(text, "FITTED_CS[\"Local Grid " + code + "\"," + datum +
                            writer.engineering_grid_to_text(mdl_one_point_grid()) + "," +
                            writer.geographic_crs_to_text(*m.datum_at(0), nullptr, true) + "]");
        // Writing changes the manager: the name made up for the grid is stored as the name of its
        // engineering datum component. Code that writes a definition cannot treat the manager as
        // untouched afterwards.
        EXPECT_EQ(m.component_name(w::component_engineering_datum, false), "Local Grid " + code);
        // The second call finds the stored name and must not build another from it, or the text
        // would change with each write.
        EXPECT_EQ(writer.crs_to_text(m, *m.datum_at(0), nullptr, false), text);
        // With the last argument true the local grid is passed over and the text begins with the
        // CRS below it.
        EXPECT_EQ(writer.crs_to_text(m, *m.datum_at(0), nullptr, true).rfind("GEOGCS[", 0), 0u);
    }
}

TEST(WriterWholeDefinition, OneGeographicDatumIsOneGeogcs)
{
    wkt_test::recording_manager m;
    mdl_fill(m, mdl_wgs84());
    object_writer writer;
    // A single datum needs no container and no TRANSFORM, so the full form and the TOWGS84 form
    // agree. The writer has default metadata here and adds no METADATA, which the tests without a
    // fixed timestamp rely on.
    EXPECT_EQ(writer.coordinate_manager_to_text(m, false), writer.geographic_crs_to_text(mdl_wgs84(), nullptr, true));
    EXPECT_EQ(writer.coordinate_manager_to_text(m, true), writer.geographic_crs_to_text(mdl_wgs84(), nullptr, true));

    wkt_test::recording_manager empty;
    EXPECT_EQ(writer.coordinate_manager_to_text(empty, false), "");
    wkt_test::recording_transform_manager none;
    EXPECT_EQ(writer.transform_manager_to_text(none, false), "");
    // One coordinate manager inside a transform manager adds no level of its own: the text is just
    // that of the inner manager.
    none.add_coordinate_manager(m);
    EXPECT_EQ(writer.transform_manager_to_text(none, false), writer.coordinate_manager_to_text(m, false));
}

TEST(WriterWholeDefinition, CurrentDatumFirstThenTransformsAndMetadataLast)
{
    wkt_test::recording_manager m;
    // WGS 84 is added first and ED50 is made current after it, so the order of adding and the
    // written order differ. With the two the other way round the test could not tell them apart.
    ASSERT_EQ(m.add_datum(mdl_wgs84()), 0);
    mdl_fill(m, mdl_ed50());
    ASSERT_GE(m.add_transformation_between(
                  "ED50", "WGS 84",
                  std::make_unique<Hvl::geo2::transformation_matrix>(-87.0, -98.0, -121.0, unit_of_measure::meter())),
              0);
    object_writer writer;
    // This name does not survive: the writer puts the name of the current datum in its place,
    // which is checked after the write. The version and the timestamp are kept as set.
    writer.metadata.name = "hvl";
    writer.metadata.version = 2.0;
    writer.metadata.timestamp = "2024-03-05T14:07:09";
    wkt_object node;
    // In the full form the node is a plain container whose children are the top-level nodes, so
    // their order can be read from children().
    ASSERT_TRUE(writer.write_coordinate_manager(m, node, false));
    std::vector<std::string> order;
    for (const auto& c : node.children())
        order.push_back(c.keyword() + " " + c.name());
    const std::vector<std::string> expected = {"GEOGCS ED50", "GEOGCS WGS 84", "TRANSFORM ED50 to WGS 84",
                                               "METADATA ED50"};
    EXPECT_EQ(order, expected);
    EXPECT_EQ(writer.metadata.name, "ED50");

    // The TOWGS84 form: one CRS, its DATUM carrying the transformation.
    wkt_object towgs84;
    // Now the node is the GEOGCS itself. WGS 84 and the transformation have no nodes of their own:
    // the three shifts go into the DATUM, filled up to seven values with zeros, and METADATA
    // becomes the last child of the GEOGCS.
    ASSERT_TRUE(writer.write_coordinate_manager(m, towgs84, true));
    EXPECT_EQ(towgs84.keyword(), "GEOGCS");
    EXPECT_EQ(towgs84.find_child("DATUM")->find_child("TOWGS84")->to_wkt(false), "TOWGS84[-87,-98,-121,0,0,0,0]");
    EXPECT_EQ(towgs84.children().back().keyword(), "METADATA");
}

TEST(WriterWholeDefinition, CrsOfADatumByRequestedKind)
{
    wkt_test::recording_manager m;
    ASSERT_EQ(m.add_datum(mdl_wgs84()), 0);
    mdl_fill(m, mdl_ed50());
    m.set_map_projection(Hvl::geo2::transverse_mercator(mdl_ed50().ellipsoid(), {3.0 / mdl_per_degree, 0.0},
                                                        {500000.0, 0.0}, 0.9996));
    object_writer writer;
    // The kinds used are 4 for a projected CRS and 2 for a geographic one. A refusal is turned
    // into the word "none", so each check below is a single comparison.
    const auto keyword = [&](const std::string& datum, int32_t kind) {
        wkt_object node;
        return writer.write_crs_of_datum(m, datum, kind, node) ? node.keyword() : std::string("none");
    };
    EXPECT_EQ(keyword("ED50", 4), "PROJCS");
    // Asking for the geographic kind gives the GEOGCS even for the datum that has a projection.
    EXPECT_EQ(keyword("ED50", 2), "GEOGCS");
    EXPECT_EQ(keyword("WGS 84", 2), "GEOGCS");
    // The projection belongs to the current datum, so a projected CRS of another datum is refused
    // and not replaced by a geographic one.
    EXPECT_EQ(keyword("WGS 84", 4), "none");
    EXPECT_EQ(keyword("ed50", 4), "none") << "only the exact current name is the current datum";
    EXPECT_EQ(keyword("Amersfoort", 2), "none");
}

// Written, built back through the builder's entry and written again.
TEST(WriterWholeDefinition, RoundTripsThroughTheBuilder)
{
    // The last member has a default, so most rows give three values and only the
    // scale-and-rotation row gives the fourth.
    struct Case {
        const char* legend;
        std::function<void(wkt_test::recording_manager&)> fill;
        bool towgs84;
        // A scale-and-rotation grid comes back as the one-point grid it is.
        bool grid_fields_equal = true;
    };
    const datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    // The function made here holds a raw pointer and gives it to a unique_ptr when it runs, so it
    // may run once only: a second run would hand over the same object again. The loop below calls
    // fill once for each case.
    const auto projected = [international](Hvl::geo2::map_projection* p, const char* name) {
        return [=](wkt_test::recording_manager& m) {
            ASSERT_EQ(m.add_datum(mdl_wgs84()), 0);
            mdl_fill(m, mdl_ed50());
            // The name is set through the raw pointer before ownership moves to the manager in the
            // next line.
            p->set_name(name);
            m.set_map_projection(std::unique_ptr<Hvl::geo2::map_projection>(p));
            ASSERT_GE(m.add_transformation_between("ED50", "WGS 84",
                                                   std::make_unique<Hvl::geo2::transformation_matrix>(
                                                       -87.0, -98.0, -121.0, unit_of_measure::meter())),
                      0);
        };
    };
    // The grid is copied into the returned function. The argument is a temporary that is gone by
    // the time fill runs, so capturing the reference would leave it dangling.
    const auto fitted = [](const engineering_grid& grid) {
        return [grid](wkt_test::recording_manager& m) {
            mdl_fill(m, mdl_wgs84());
            m.set_engineering_datum(engineering_datum("Site", &grid));
        };
    };
    std::vector<Case> cases;
    cases.push_back({"geographic", [](wkt_test::recording_manager& m) { mdl_fill(m, mdl_wgs84()); }, false});
    cases.push_back({"UTM 31N, TOWGS84 form",
                     projected(new Hvl::geo2::transverse_mercator(international, {3.0 / mdl_per_degree, 0.0},
                                                                  {500000.0, 0.0}, 0.9996),
                               "UTM zone 31N"),
                     true});
    cases.push_back({"UTM 32S, full form",
                     projected(new Hvl::geo2::transverse_mercator(international, {9.0 / mdl_per_degree, 0.0},
                                                                  {500000.0, 10000000.0}, 0.9996),
                               "UTM zone 32S"),
                     false});
    // A south orientated grid with a nonzero false origin would come back with other signs if
    // writer and builder treated it differently; the probe point below would then land elsewhere.
    cases.push_back({"TM south orientated with a false origin",
                     projected(new Hvl::geo2::transverse_mercator_south(
                                   international, {25.0 / mdl_per_degree, 0.0}, {1000.0, 2000.0}, 1.0),
                               "Lo25"),
                     true});
    // The west orientated variant is a class of its own, so the comparison of types below checks
    // that the text keeps it apart from the ordinary Lambert projection.
    cases.push_back({"Lambert 1SP west",
                     projected(new Hvl::geo2::lambert_conic_conformal_1sp_west(
                                   international, {-4.0 / mdl_per_degree, 45.0 / mdl_per_degree},
                                   {100000.0, 200000.0}, 0.9998),
                               "Lambert west"),
                     true});
    cases.push_back({"FITTED_CS over a one-point grid",
                     fitted(mdl_one_point_grid()),
                     false});
    cases.push_back({"FITTED_CS over a two-point grid",
                     fitted(mdl_two_point_grid()),
                     false});
    cases.push_back({"FITTED_CS over a scale-and-rotation grid",
                     fitted(mdl_mode0_grid()),
                     false, false});
    cases.push_back({"compound CRS with a geoid grid and a fixed offset",
                     [](wkt_test::recording_manager& m) {
                         mdl_fill(m, mdl_wgs84());
                         vertical_datum v("EGM96 height");
                         v.reference().set_name("EGM96 geoid");
                         v.reference().set_authority(authority("EPSG", 5171));
                         v.set_unit(unit_of_measure::meter());
                         v.third_reference().set_name("WGS 84 to EGM96 height");
                         // The model reference is given the name by which the rebuilt record is
                         // looked up at the end of the loop.
                         v.set_model_reference_name("WGS 84");
                         // The geoid model is added before the fixed offset, and the kinds read
                         // back below are expected in the same order.
                         ASSERT_NE(v.add_model(mdl_geoid_model(model_kind::geoid)), nullptr);
                         ASSERT_NE(v.add_fixed_offset_model(0.5, "WGS 84", 0), nullptr);
                         m.add_vertical_datum(v);
                     },
                     false});
    cases.push_back({"full form with Helmert in both conventions",
                     [](wkt_test::recording_manager& m) {
                         // Three datums with ED50 current: Amersfoort is neither the current datum
                         // nor the target, so its CRS and its transformation have to survive the
                         // round trip through the full form alone.
                         ASSERT_EQ(m.add_datum(mdl_wgs84()), 0);
                         ASSERT_EQ(m.add_datum(mdl_datum("Amersfoort", "Amersfoort",
                                                         datum_ellipsoid("Bessel 1841", 6377397.155, 299.1528128),
                                                         4289)),
                                   1);
                         mdl_fill(m, mdl_ed50());
                         namespace convention = Hvl::geo2::helmert_convention;
                         // Only the x rotation and the convention vary. The two conventions give
                         // rotations opposite signs, so a text that lost the convention would be
                         // read back as a turn the other way.
                         const auto helmert = [](double rx, int32_t conv) {
                             return std::make_unique<Hvl::geo2::transformation_matrix>(
                                 565.4171, 50.3319, 465.5524, rx, 0.3, -1.9, 4.07, unit_of_measure::meter(),
                                 unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), conv, 0);
                         };
                         ASSERT_GE(m.add_transformation_between("Amersfoort", "WGS 84",
                                                                helmert(-0.398957, convention::coordinate_frame)),
                                   0);
                         ASSERT_GE(m.add_transformation_between("ED50", "WGS 84",
                                                                helmert(0.398957, convention::position_vector)),
                                   0);
                     },
                     false});
    // The full form of ED50 with one transformation to WGS 84 of each family
    // the writer knows; the grid ones name their files and open none.
    const auto to_wgs84 = [](std::function<std::unique_ptr<Hvl::geo2::transformation>()> make) {
        // A factory is kept instead of the transformation itself because std::function needs a
        // callable that can be copied, and one that holds a unique_ptr cannot be. The object is
        // built when the case runs and then moved into the manager.
        return [make](wkt_test::recording_manager& m) {
            ASSERT_EQ(m.add_datum(mdl_wgs84()), 0);
            mdl_fill(m, mdl_ed50());
            std::unique_ptr<Hvl::geo2::transformation> t = make();
            ASSERT_NE(t, nullptr);
            ASSERT_GE(m.add_transformation_between("ED50", "WGS 84", std::move(t)), 0);
        };
    };
    const auto arcsec = unit_of_measure::arcsecond();
    const auto ppm = unit_of_measure::part_per_million();
    cases.push_back({"full form with Molodensky-Badekas", to_wgs84([=] {
                         // The three values after the rotations are the point about which the
                         // rotation is applied. Fractions such as .5 and .25 are exact in binary,
                         // so they can be compared exactly after passing through the text.
                         auto t = std::make_unique<Hvl::geo2::transformation_matrix>(
                             -83.11, -97.38, -117.22, 0.0276, -0.2167, 0.2147, 3911000.5, 300000.25, 5000000.0,
                             5.9, unit_of_measure::meter(), arcsec, ppm, Hvl::geo2::helmert_convention::coordinate_frame,
                             0);
                         // The method code is set by hand so that the text carries it from the
                         // first write on; otherwise a code completed by the builder could make
                         // the second text differ.
                         t->method().set_authority(authority("EPSG", 1034));
                         return t;
                     }),
                     false});
    cases.push_back({"full form with a time-dependent Helmert", to_wgs84([=] {
                         Hvl::geo2::transformation_matrix_epoch::rates r;
                         // Only some of the rates are given, at different positions in the two
                         // triples, so that values put into the wrong place would show. The
                         // rotation rate of -0.00002 needs enough decimals to survive.
                         r.translations[0] = 0.0001;
                         r.translations[2] = -0.0019;
                         r.rotations[1] = -0.00002;
                         r.scale_difference = 0.00011;
                         return std::make_unique<Hvl::geo2::transformation_matrix_epoch>(
                             1, 2010.0, 2020.5, 0.1, -0.2, 0.3, 0.001, -0.002, 0.003, -0.004, r,
                             unit_of_measure::meter(), arcsec, ppm, Hvl::geo2::helmert_convention::position_vector, 0);
                     }),
                     false});
    cases.push_back({"full form with a polynomial of dim 3 and its area", to_wgs84([] {
                         // Each series has nine coefficients, a 3 by 3 set for the dimension of 3.
                         // The first runs from 0.001 to 0.009, all different, so that exchanged
                         // terms are noticed.
                         std::vector<double> a(9), b(9);
                         for (size_t i = 0; i < 9; ++i) {
                             a[i] = (i + 1) * 1e-3;
                             b[i] = -(i + 1) * 1e-4;
                         }
                         return std::make_unique<Hvl::geo2::transformation_polynomial>(
                             0, a, b, 53.5, -7.5, 0.0, 0.1, 3.6,
                             Hvl::geo2::plain_area("Ireland", -10.56, -5.34, 51.39, 55.43), nullptr);
                     }),
                     false});
    cases.push_back({"full form with 2D geographic offsets", to_wgs84([] {
                         // The third offset of 0 makes this the 2D case; the next one has -4.5
                         // there and has to return as 3D.
                         return std::make_unique<Hvl::geo2::transformation_geographic>(-0.0015, 0.0025, 0.0);
                     }),
                     false});
    cases.push_back({"full form with 3D geographic offsets", to_wgs84([] {
                         return std::make_unique<Hvl::geo2::transformation_geographic>(0.001, -0.002, -4.5);
                     }),
                     false});
    cases.push_back({"full form with standard Molodensky", to_wgs84([international] {
                         // The standard and the abridged form have the same ellipsoids and shifts
                         // and differ in one flag, so the text has to record which of the two
                         // formulas is meant.
                         return std::make_unique<Hvl::geo2::transformation_geographic>(
                             international, datum_ellipsoid(), -87.0, -98.0, -121.0, false, false);
                     }),
                     false});
    cases.push_back({"full form with abridged Molodensky", to_wgs84([international] {
                         return std::make_unique<Hvl::geo2::transformation_geographic>(
                             international, datum_ellipsoid(), -87.0, -98.0, -121.0, true, false);
                     }),
                     false});
    cases.push_back({"full form with the Norway offshore interpolation", to_wgs84([] {
                         return std::make_unique<Hvl::geo2::norway_offshore_transformation>(2);
                     }),
                     false});
    cases.push_back({"full form with NADCON", to_wgs84([] {
                         return std::unique_ptr<Hvl::geo2::transformation>(
                             Hvl::geo2::make_nadcon_transformation("conus"));
                     }),
                     false});
    cases.push_back({"full form with NTv2", to_wgs84([] {
                         return std::unique_ptr<Hvl::geo2::transformation>(
                             Hvl::geo2::make_ntv2_transformation("BETA2007.gsb"));
                     }),
                     false});
    cases.push_back({"full form with the OSTN concatenation", to_wgs84([] {
                         Hvl::geo2::transverse_mercator national_grid(
                             datum_ellipsoid(), {-2.0 / mdl_per_degree, 49.0 / mdl_per_degree}, {400000.0, -100000.0},
                             0.9996012717);
                         national_grid.set_linear_unit(unit_of_measure::meter());
                         // The factory's pointer is wrapped as a pointer to the base class, the
                         // type to_wgs84 expects from every family.
                         return std::unique_ptr<Hvl::geo2::transformation>(
                             Hvl::geo2::make_ostn15_transformation(&national_grid));
                     }),
                     false});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        wkt_test::recording_manager m;
        c.fill(m);
        // METADATA written with a fixed timestamp, so the second text can
        // equal the first.
        const auto fixed_metadata = [](object_writer& w) {
            // Inside this function w is the writer passed in and hides the namespace alias of the
            // same name. An empty timestamp would be replaced by the local time of each write, and
            // the two texts could then differ by a second.
            w.metadata.version = 2.0;
            w.metadata.timestamp = "2024-03-05T14:07:09";
        };
        object_writer writer;
        fixed_metadata(writer);
        const std::string text = writer.coordinate_manager_to_text(m, c.towgs84);
        ASSERT_FALSE(text.empty());
        wkt_test::recording_manager rebuilt;
        w::object_builder builder;
        // The build is asserted because everything after it reads the rebuilt manager; the
        // messages and the text are printed to make a refusal traceable.
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, rebuilt, true))
            << builder.message_text() << "\n"
            << text;
        // A new writer is used so that nothing the first one stored, such as the name put into its
        // metadata, can help the second text to match.
        object_writer again;
        fixed_metadata(again);
        EXPECT_EQ(again.coordinate_manager_to_text(rebuilt, c.towgs84), text);
        if (const Hvl::geo2::map_projection* p = m.map_projection()) {
            ASSERT_NE(rebuilt.map_projection(), nullptr);
            // typeid of the dereferenced pointer gives the class of the object and not of the
            // pointer, so a south orientated grid returned as an ordinary one fails here even if
            // its numbers agree.
            EXPECT_EQ(typeid(*rebuilt.map_projection()), typeid(*p));
            // One probe, 3.5 degrees east and 52 north, serves all projections. It may lie far
            // from the central meridian, 21.5 degrees for the one at 25, which does no harm
            // because just the agreement of two conversions is tested.
            const vertex3 probe(3.5 / mdl_per_degree, 52.0 / mdl_per_degree, 0.0);
            const vertex3 a = p->apply(probe), b = rebuilt.map_projection()->apply(probe);
            EXPECT_NEAR(a.x, b.x, mdl_tol_m);
            EXPECT_NEAR(a.y, b.y, mdl_tol_m);
        }
        if (const engineering_datum* site = m.engineering_datum()) {
            ASSERT_NE(rebuilt.engineering_datum(), nullptr);
            ASSERT_NE(rebuilt.engineering_datum()->engineering_grid(), nullptr);
            // The builder names the grid after its FITTED_CS; every value is kept.
            engineering_grid built = *rebuilt.engineering_datum()->engineering_grid();
            // The name is made equal first, so the comparison that follows depends on the values
            // alone.
            built.set_name(site->engineering_grid()->name());
            // The result of the comparison is itself compared with the expected flag. For the
            // scale-and-rotation grid the two must differ, so a change that made them equal would
            // fail as well.
            EXPECT_EQ(static_cast<const Hvl::geo2::local_grid_item&>(built) == *site->engineering_grid(),
                      c.grid_fields_equal);
            // The conversions have to agree for each grid, including the one whose fields differ,
            // since it is another description of the same transform.
            for (const vertex3& p : {vertex3(155000.0, 463000.0, 0.0), vertex3(155123.4, 462876.5, 12.5)}) {
                const vertex3 a = site->engineering_grid()->apply(p), b = built.apply(p);
                EXPECT_NEAR(a.x, b.x, mdl_tol_m);
                EXPECT_NEAR(a.y, b.y, mdl_tol_m);
                EXPECT_NEAR(a.z, b.z, mdl_tol_m);
            }
        }
        if (m.vertical_record_count() > 0) {
            // The dialect has one name for both geoid kinds: 1 comes back as 11.
            const vertical_datum* v = rebuilt.find_vertical_record_by_datum_name("WGS 84");
            ASSERT_NE(v, nullptr);
            // A null model is entered as -1, which appears as a wrong kind in the failure text
            // instead of being dereferenced.
            std::vector<int32_t> kinds;
            for (const auto& model : v->models())
                kinds.push_back(model ? model->model_kind() : -1);
            EXPECT_EQ(kinds, (std::vector<int32_t>{model_kind::geoid_height, model_kind::fixed_height_offset}));
        }
        // The counts are asserted before the loop because the same index is used for both
        // managers.
        ASSERT_EQ(rebuilt.transformation_count(), m.transformation_count());
        // Each transformation comes back of its class, between the same
        // datums, with the same values and the same written form.
        for (int32_t i = 0; i < m.transformation_count(); ++i) {
            const Hvl::geo2::transformation_definition* a = m.transformation_at_const(i);
            const Hvl::geo2::transformation_definition* b = rebuilt.transformation_at_const(i);
            // All four pointers are tested before the next lines dereference them; one that is
            // null ends the test here.
            ASSERT_TRUE(a && b && a->get_transformation() && b->get_transformation());
            const Hvl::geo2::transformation& ta = *a->get_transformation();
            const Hvl::geo2::transformation& tb = *b->get_transformation();
            EXPECT_EQ(b->source_reference().name(), a->source_reference().name());
            EXPECT_EQ(b->target_reference().name(), a->target_reference().name());
            EXPECT_EQ(typeid(tb), typeid(ta));
            // The builder completes the method's authority and variant from
            // the text; the values themselves must be the ones written.
            EXPECT_EQ(tb.family(), ta.family());
            EXPECT_EQ(tb.coordinate_kind(), ta.coordinate_kind());
            EXPECT_TRUE(tb.source_ellipsoid() == ta.source_ellipsoid());
            EXPECT_TRUE(tb.target_ellipsoid() == ta.target_ellipsoid());
            // The numbers are compared exactly and not within a tolerance, so the decimals the
            // writer chooses must be enough to give back the same double for each value used
            // above.
            EXPECT_EQ(tb.first_offset(), ta.first_offset());
            EXPECT_EQ(tb.second_offset(), ta.second_offset());
            EXPECT_EQ(tb.third_offset(), ta.third_offset());
            EXPECT_EQ(tb.factor(), ta.factor());
            EXPECT_EQ(tb.accuracy(), ta.accuracy());
            object_writer of_a, of_b;
            // Two new writers are used, because writing a transformation also sets the epoch in
            // the writer's metadata.
            EXPECT_EQ(of_b.transformation_to_text(&tb, false), of_a.transformation_to_text(&ta, false));
            // This has to come after the two writes above, which fill metadata.t; before them both
            // writers would hold their defaults and the check would pass without testing anything.
            EXPECT_EQ(of_b.metadata.t, of_a.metadata.t) << "the epoch of a time-dependent Helmert";
        }
    }
}

} // namespace

namespace {

// PROJ's WKT1 texts built, written, built again and written again: the
// second text equals the first and both builds convert alike.
TEST(WriterWholeDefinition, ProjTextsWrittenAndBuiltAgain)
{
    std::map<int, std::string> texts = wkt_builder_test::proj_wkt1_texts();
    texts.erase(5514); // Krovak: no projection of the library reads it
    // The compound texts join the same map, so a code found in both sets is tested with its
    // compound text.
    for (const auto& [code, text] : wkt_builder_test::proj_wkt1_texts("proj_wkt1_compound.txt"))
        texts[code] = text;
    // An empty map would let the loop run over nothing and the test pass, so a minimum number of
    // texts is required.
    ASSERT_GT(texts.size(), 10u);
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        wkt_test::recording_manager from_proj;
        w::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, from_proj, true)) << builder.message_text();
        // Both forms are written from one manager that was built once, so the second pass also
        // shows that writing the full form has not spoiled the manager for the TOWGS84 form.
        for (bool towgs84 : {false, true}) {
            SCOPED_TRACE(towgs84 ? "TOWGS84 form" : "full form");
            object_writer writer;
            const std::string written = writer.coordinate_manager_to_text(from_proj, towgs84);
            wkt_test::recording_manager from_ours;
            w::object_builder again;
            ASSERT_TRUE(again.build_coordinate_manager_from_text(written, from_ours, true))
                << again.message_text() << "\n"
                << written;
            // No metadata is set on either writer, and a writer left at its defaults adds no
            // METADATA, so no timestamp can come between the two texts.
            object_writer second;
            EXPECT_EQ(second.coordinate_manager_to_text(from_ours, towgs84), written);

            EXPECT_EQ(from_ours.name(), from_proj.name());
            EXPECT_EQ(from_ours.datum_count(), from_proj.datum_count());
            EXPECT_EQ(from_ours.transformation_count(), from_proj.transformation_count());
            EXPECT_EQ(from_ours.current_datum_name(), from_proj.current_datum_name());
            // EXPECT_DOUBLE_EQ allows a difference of four units in the last place, enough for a
            // factor that went through decimal text.
            EXPECT_DOUBLE_EQ(from_ours.length_unit().factor(), from_proj.length_unit().factor());
            // The two pointers are asserted together, since the checks on reference and ellipsoid
            // below read through both.
            const geodetic_datum* a = from_proj.current_datum();
            const geodetic_datum* b = from_ours.current_datum();
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->reference().name(), a->reference().name());
            EXPECT_DOUBLE_EQ(b->ellipsoid().semi_major_axis(), a->ellipsoid().semi_major_axis());
            EXPECT_DOUBLE_EQ(b->ellipsoid().flattening(), a->ellipsoid().flattening());
            EXPECT_EQ(from_ours.vertical_record_count(), from_proj.vertical_record_count());
            if (const Hvl::geo2::map_projection* p = from_proj.map_projection()) {
                ASSERT_NE(from_ours.map_projection(), nullptr);
                EXPECT_EQ(typeid(*from_ours.map_projection()), typeid(*p));
                // The class alone does not settle the method, so the code of its authority is
                // compared too.
                EXPECT_EQ(from_ours.projection()->get_authority().code(), from_proj.projection()->get_authority().code());
                // A point inside the projection's area: its own origin, moved a little.
                const vertex3 probe(p->origin().x + 0.01, p->origin().y + 0.01, 0.0);
                const vertex3 x = p->apply(probe), y = from_ours.map_projection()->apply(probe);
                // 1 µm: written angles keep a few decimals less than a double.
                constexpr double tol_written_m = 1e-6;
                EXPECT_NEAR(x.x, y.x, tol_written_m);
                EXPECT_NEAR(x.y, y.y, tol_written_m);
            } else {
                // A text without a projection must not gain one on the way, so the rebuilt manager
                // has to have none either.
                EXPECT_EQ(from_ours.map_projection(), nullptr);
            }
        }
    }
}

} // namespace

namespace {

// PROJ's text with the differences every writer text has taken out: the
// writer writes no AXIS or EXTENSION of a horizontal CRS, names the metre
// "meter", completes the CRS angle unit to the EPSG degree 9102 (PROJ
// writes 9122), and names the method after the projection class with its
// EPSG code (the class itself is compared after building). PARAMETERs are
// compared apart, as parameter_values below.
void mdl_epsg_degree(wkt_object& node)
{
    // The first value of an AUTHORITY is the name and the second the code, so index 1 is compared.
    // The name itself is not looked at.
    if (node.keyword() == "AUTHORITY" && node.value(1) == "9122")
        node.set_text_value(1, "9102");
    // child returns null past the last index, which ends the loop, so no count is needed.
    for (size_t i = 0; wkt_object* c = node.child(i); ++i)
        mdl_epsg_degree(*c);
}

std::string mdl_common_form(const std::string& text)
{
    // Both the PROJ text and the writer's own text go through this function. Whatever is removed
    // here is no longer compared, so a keyword added to the list has to be checked somewhere else.
    wkt_object root;
    root.parse(text);
    for (const char* keyword : {"AXIS", "EXTENSION", "PROJECTION", "PARAMETER"})
        root.remove_all(keyword);
    root.rename_all("UNIT", "metre", "meter");
    mdl_epsg_degree(root);
    // The indented form puts the nodes on lines of their own, which lets the test framework show a
    // mismatch by line and not as one long string.
    return root.to_wkt(true);
}

std::map<std::string, double> mdl_parameter_values(const std::string& text)
{
    std::map<std::string, double> out;
    wkt_object root;
    root.parse(text);
    // After parse the root is a container and the CRS is its first child. In a compound CRS the
    // horizontal one comes first, so going one level down reaches the PROJCS; for a geographic
    // text the map stays empty.
    const wkt_object* projected = root.first_child();
    if (projected && projected->keyword() == "COMPD_CS")
        projected = projected->first_child();
    if (projected && projected->keyword() == "PROJCS")
        for (const auto& p : projected->children())
            if (p.keyword() == "PARAMETER")
                out[p.name()] = p.value_as_double(1);
    return out;
}

TEST(WriterWholeDefinition, ProjTextsDifferOnlyWhereTheWriterFixesAnotherForm)
{
    // Each remaining difference in the parameters, by EPSG code: PROJ's
    // name (or none) and ours (or none).
    struct difference {
        int code;
        // A null on one side means that this side has no such parameter. Both names given is a
        // renaming, a null in proj is a parameter the writer adds, and a null in ours is one it
        // leaves out.
        const char* proj;
        const char* ours;
        const char* why;
    };
    // The table is exact in both directions: a difference without a row fails, and so does a row
    // whose PROJ parameter is gone. A code may have several rows; 3857 gains latitude_of_origin
    // and loses scale_factor.
    const difference named[] = {
        {3031, "latitude_of_origin", "standard_parallel_1", "polar stereographic B: the parallel of true scale"},
        {3413, "latitude_of_origin", "standard_parallel_1", "polar stereographic B: the parallel of true scale"},
        {3035, "latitude_of_center", "latitude_of_origin", "only Hotine's centre is named a centre"},
        {3035, "longitude_of_center", "central_meridian", "only Hotine's centre is named a centre"},
        {3083, "latitude_of_center", "latitude_of_origin", "only Hotine's centre is named a centre"},
        {3083, "longitude_of_center", "central_meridian", "only Hotine's centre is named a centre"},
        {3395, nullptr, "latitude_of_origin", "Mercator A has its latitude of origin set"},
        {3857, nullptr, "latitude_of_origin", "pseudo-Mercator has its latitude of origin set"},
        {3857, "scale_factor", nullptr, "pseudo-Mercator marks no scale factor of 1"},
    };
    // 15 significant digits in PROJ, 13 decimals of a degree here.
    constexpr double tol_value = 1e-12;
    std::map<int, std::string> texts = wkt_builder_test::proj_wkt1_texts();
    texts.erase(5514); // Krovak: no projection of the library reads it
    for (const auto& [code, text] : wkt_builder_test::proj_wkt1_texts("proj_wkt1_compound.txt"))
        texts[code] = text;
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        wkt_test::recording_manager m;
        w::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, m, true)) << builder.message_text();
        object_writer writer;
        // The TOWGS84 form is the one to compare, because it keeps everything in a single CRS
        // node, as PROJ's texts do.
        const std::string ours = writer.coordinate_manager_to_text(m, true);
        const std::string common = mdl_common_form(text);
        // If the clean-up ever removed too much, two nearly empty texts would be equal and prove
        // nothing; finding GEOGCS shows that the CRS is still there.
        EXPECT_NE(common.find("GEOGCS"), std::string::npos) << common;
        EXPECT_EQ(mdl_common_form(ours), common);
        // The trees are made from the full texts, as the common form has lost the AXIS nodes that
        // are checked next.
        const wkt_object ours_tree(ours), proj_tree(text);
        if (const wkt_object* vertical = ours_tree.find_recursive("VERT_CS")) {
            // The one named difference of a compound: the writer names its
            // vertical axis "height" (PROJ: "Gravity-related height"); the
            // common form drops AXIS with the horizontal ones.
            const wkt_object* proj_vertical = proj_tree.find_recursive("VERT_CS");
            // PROJ's text must have a VERT_CS where ours has one; the pointer is used in the next
            // line.
            ASSERT_NE(proj_vertical, nullptr);
            EXPECT_EQ(proj_vertical->find_child("AXIS")->to_wkt(false), "AXIS[\"Gravity-related height\",UP]");
            EXPECT_EQ(vertical->find_child("AXIS")->to_wkt(false), "AXIS[\"height\",UP]");
        }

        // The expected map starts as PROJ's values and is then changed by the rows for this code
        // until it describes the writer's text.
        std::map<std::string, double> expected = mdl_parameter_values(text);
        for (const difference& d : named) {
            if (d.code != code)
                continue;
            SCOPED_TRACE(d.why);
            // The value stays 0 where PROJ has no such parameter, so an added latitude_of_origin
            // is expected to be 0. In a renaming it takes the number PROJ gave under the old name.
            double value = 0.0;
            if (d.proj) {
                // The count is asserted before the value is read, because operator[] on a missing
                // name would insert it with 0 and hide the outdated row.
                ASSERT_EQ(expected.count(d.proj), 1u) << d.proj;
                value = expected[d.proj];
                expected.erase(d.proj);
            }
            if (d.ours)
                expected[d.ours] = value;
        }
        const std::map<std::string, double> written = mdl_parameter_values(ours);
        // Equal sizes, together with finding each expected name below, mean that the two sets of
        // names are the same, so a parameter the writer adds without a row in the table is
        // noticed.
        ASSERT_EQ(written.size(), expected.size());
        for (const auto& [name, value] : expected) {
            ASSERT_EQ(written.count(name), 1u) << name;
            EXPECT_NEAR(written.at(name), value, tol_value) << name;
        }
    }
}

} // namespace
