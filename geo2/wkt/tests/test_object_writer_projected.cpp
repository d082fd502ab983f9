// The writer of projected, vertical and compound CRS: exact PROJCS, VERT_CS
// and COMPD_CS texts through the recording manager, the generated names it
// keeps, and the projection's parameter lists.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/projection_holder.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using Hvl::geo2::authority;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::geodetic_datum;
using Hvl::geo2::unit_of_measure;
using Hvl::geo2::vertical_datum;
using Hvl::geo2::wkt::object_writer;
using Hvl::geo2::wkt::wkt_object;
namespace w = Hvl::geo2::wkt;

// The projection constructors take angles in radians, so the central meridian goes in as 3.0 *
// pcs_deg, and the PARAMETER text shows it again as 3 degrees.
constexpr double pcs_deg = 0.017453292519943295; // EPSG:9102 in radians

// Must agree field by field with pcs_ed50(), since the projected and compound tests splice it into
// their expected texts. The degree factor is expected with 15 significant digits,
// 0.0174532925199433, not with all the digits of pcs_deg.
const std::string pcs_ed50_geogcs =
    "GEOGCS[\"ED50\",DATUM[\"European_Datum_1950\",SPHEROID[\"International 1924\",6378388,297,"
    "AUTHORITY[\"EPSG\",\"7022\"]],AUTHORITY[\"EPSG\",\"6230\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]],"
    "AUTHORITY[\"EPSG\",\"4230\"]]";

// The AUTHORITY inside PROJECTION is that of the method (9807). The code given to the projection
// object, 23031, closes the PROJCS instead. The string has no comma at either end, so the tests
// add the separators.
const std::string pcs_utm31_parameters =
    "PROJECTION[\"Transverse Mercator\",AUTHORITY[\"EPSG\",\"9807\"]],PARAMETER[\"latitude_of_origin\",0],"
    "PARAMETER[\"central_meridian\",3],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",0],"
    "PARAMETER[\"scale_factor\",0.9996]";

// Names and codes sit on two levels. Those of the datum object go to GEOGCS (ED50, 4230), and
// those of reference() go to DATUM (European_Datum_1950, 6230). Swapping them would break
// pcs_ed50_geogcs.
geodetic_datum pcs_ed50()
{
    datum_ellipsoid international("International 1924", 6378388.0, 297.0);
    international.set_authority(authority("EPSG", 7022));
    geodetic_datum d("ED50", international, Hvl::geo2::datum_meridian());
    d.set_authority(authority("EPSG", 4230));
    d.reference().set_name("European_Datum_1950");
    d.reference().set_authority(authority("EPSG", 6230));
    d.set_unit(unit_of_measure::degree());
    return d;
}

// ED50 current, UTM zone 31N as the unnamed projection component.
void pcs_fill_utm31(wkt_test::recording_manager& m)
{
    // The expected index 0 is what lets the tests fetch this datum with datum_at(0). A failing
    // ASSERT returns from this helper alone, and the calling test runs on.
    ASSERT_EQ(m.add_datum(pcs_ed50()), 0);
    m.select_datum("ED50");
    m.set_angle_unit(unit_of_measure::degree());
    // The unit has a factor and a kind but no name. The writer has to complete it from factor 1 to
    // "meter" with EPSG 9001, as the expected PROJCS shows.
    m.set_length_unit(unit_of_measure(1.0, Hvl::geo2::unit_kind_length));
    Hvl::geo2::transverse_mercator utm(pcs_ed50().ellipsoid(), {3.0 * pcs_deg, 0.0}, {500000.0, 0.0}, 0.9996);
    // This name becomes the second half of the generated "ED50 / UTM zone 31N".
    utm.set_name("UTM zone 31N");
    m.set_map_projection(utm);
    m.projection()->set_authority(authority("EPSG", 23031));
}

// The parameter names the VERT_DATUM, while the VERT_CS is "NAP height" for each caller. Tests can
// therefore vary the datum name by itself and see what depends on it.
vertical_datum pcs_vertical(const std::string& datum_name)
{
    vertical_datum v("NAP height");
    v.reference().set_name(datum_name);
    v.reference().set_authority(authority("EPSG", 5109));
    v.set_authority(authority("EPSG", 5709));
    v.set_unit(unit_of_measure::meter());
    v.set_model_reference_name("ED50");
    return v;
}

TEST(WriterProjectedCrs, GeneratedNameIsKeptForTheNextWrite)
{
    wkt_test::recording_manager m;
    pcs_fill_utm31(m);
    object_writer writer;
    const std::string expected = "PROJCS[\"ED50 / UTM zone 31N\"," + pcs_ed50_geogcs + "," + pcs_utm31_parameters +
                                 ",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"23031\"]]";
    // With the last argument true the whole body is written; the null pointer means there is no
    // transformation to put in as TOWGS84. The call also has a side effect: it stores the
    // generated name in the manager, which the next check reads back.
    EXPECT_EQ(writer.projected_crs_to_text(m, *m.projection(), *m.datum_at(0), nullptr, true), expected);
    EXPECT_EQ(m.component_name(w::component_projection, false), "ED50 / UTM zone 31N");
    // The stored name is written, not generated again from a renamed datum.
    geodetic_datum renamed = pcs_ed50();
    renamed.set_name("ED50 (renamed)");
    // A newly generated name would begin with "ED50 (renamed) / ", so the old prefix shows that
    // the stored one was used. With false, the name and the AUTHORITY are all that remain of the
    // PROJCS.
    const std::string again = writer.projected_crs_to_text(m, *m.projection(), renamed, nullptr, false);
    EXPECT_EQ(again, "PROJCS[\"ED50 / UTM zone 31N\",AUTHORITY[\"EPSG\",\"23031\"]]");
}

TEST(WriterProjectedCrs, RefusedWithoutProjectionObject)
{
    wkt_test::recording_manager m;
    m.add_datum(pcs_ed50());
    object_writer writer;
    // A plain projection that has a name but no concrete projection such as transverse_mercator
    // behind it. The name alone is not enough to write a PROJCS.
    Hvl::geo2::projection empty("UTM zone 31N");
    EXPECT_EQ(writer.projected_crs_to_text(m, empty, *m.datum_at(0), nullptr, true), "");
    // The refusal must also leave the manager untouched, because a name stored here would be
    // picked up by a later write.
    EXPECT_EQ(m.component_name(w::component_projection, false), "");
}

TEST(WriterProjectedCrs, UnitCompletedAndCorrectionGridBeforeIt)
{
    wkt_test::recording_manager m;
    pcs_fill_utm31(m);
    // An unnamed unit of the international foot's factor is the EPSG foot.
    m.set_length_unit(unit_of_measure(0.3048, Hvl::geo2::unit_kind_length));
    Hvl::geo2::shift_projected grid;
    grid.set_x_file("east.grd");
    grid.set_y_file("north.grd");
    m.set_correction_grid(grid);
    object_writer writer;
    wkt_object node;
    ASSERT_TRUE(writer.write_projected_crs(m, *m.projection(), *m.datum_at(0), nullptr, node, true));
    std::vector<std::string> keywords;
    for (const auto& c : node.children())
        keywords.push_back(c.keyword());
    // The five PARAMETER entries are the two origin angles, the two false offsets and the scale
    // factor. The grid's PARAM_MT must stand after them and before the linear UNIT.
    const std::vector<std::string> order = {"GEOGCS",    "PROJECTION", "PARAMETER", "PARAMETER", "PARAMETER",
                                            "PARAMETER", "PARAMETER",  "PARAM_MT",  "UNIT",      "AUTHORITY"};
    EXPECT_EQ(keywords, order);
    EXPECT_EQ(node.find_child("PARAM_MT")->name(), "grid_shift");
    // The GEOGCS holds a degree UNIT of its own one level deeper; the one looked up here is the
    // direct child of the PROJCS.
    EXPECT_EQ(node.find_child("UNIT")->to_wkt(false), "UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]");
}

TEST(WriterProjectedCrs, TowgsGoesIntoTheDatum)
{
    wkt_test::recording_manager m;
    pcs_fill_utm31(m);
    const Hvl::geo2::transformation_matrix t(-87.0, -98.0, -121.0, unit_of_measure::meter());
    object_writer writer;
    const std::string text = writer.projected_crs_to_text(m, *m.projection(), *m.datum_at(0), &t, true);
    // The fragment runs from the end of SPHEROID to the end of DATUM, which pins TOWGS84 between
    // the two. The three translations are filled up with four zeros for the rotations and the
    // scale.
    EXPECT_NE(text.find("297,AUTHORITY[\"EPSG\",\"7022\"]],TOWGS84[-87,-98,-121,0,0,0,0],AUTHORITY[\"EPSG\",\"6230\"]]"),
              std::string::npos)
        << text;
}

TEST(WriterVerticalCrs, AxisByTheLowerCaseWordDepth)
{
    struct Case {
        const char* datum_name;
        const char* axis;
    };
    // The CRS name is the same in each row, so the datum name decides the axis. The match is
    // case-sensitive: "depth" gives DOWN, while "Depth" falls back to height and UP.
    const Case cases[] = {
        {"Mean Sea Level depth", "AXIS[\"depth\",DOWN]"},
        {"Mean Sea Level Depth", "AXIS[\"height\",UP]"},
        {"Normaal Amsterdams Peil", "AXIS[\"height\",UP]"},
    };
    object_writer writer;
    for (const Case& c : cases) {
        const vertical_datum v = pcs_vertical(c.datum_name);
        EXPECT_EQ(writer.vertical_crs_to_text(v, true),
                  "VERT_CS[\"NAP height\",VERT_DATUM[\"" + std::string(c.datum_name) +
                      "\",2005,AUTHORITY[\"EPSG\",\"5109\"]]," + c.axis +
                      ",UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"5709\"]]")
            << c.datum_name;
    }
    // The short form drops VERT_DATUM, AXIS and UNIT and keeps the name and the code.
    EXPECT_EQ(writer.vertical_crs_to_text(pcs_vertical("x"), false), "VERT_CS[\"NAP height\",AUTHORITY[\"EPSG\",\"5709\"]]");
}

TEST(WriterCompoundCrs, GeographicNameGeneratedAndKept)
{
    wkt_test::recording_manager m;
    m.add_datum(pcs_ed50());
    // The manager's own authority closes the COMPD_CS; those of the datum and the vertical CRS
    // stay inside their own nodes.
    m.set_authority(authority("EPSG", 7415));
    object_writer writer;
    const vertical_datum v = pcs_vertical("Normaal Amsterdams Peil");
    const std::string text = writer.compound_geographic_crs_to_text(m, v, *m.datum_at(0), nullptr);
    EXPECT_EQ(text, "COMPD_CS[\"ED50 + NAP height\"," + pcs_ed50_geogcs + "," + writer.vertical_crs_to_text(v, true) +
                        ",AUTHORITY[\"EPSG\",\"7415\"]]");
    EXPECT_EQ(m.name(), "ED50 + NAP height");
    vertical_datum renamed = v;
    renamed.set_name("other");
    // A name generated anew would be "ED50 + other". The rfind call with position 0 tests for a
    // prefix, so the changed VERT_CS further on does not matter.
    EXPECT_EQ(writer.compound_geographic_crs_to_text(m, renamed, *m.datum_at(0), nullptr).rfind(
                  "COMPD_CS[\"ED50 + NAP height\"", 0),
              0u);
}

TEST(WriterCompoundCrs, ProjectedNameFromTheRecordsOwnName)
{
    wkt_test::recording_manager m;
    pcs_fill_utm31(m);
    // Differs on purpose from the projection object's "UTM zone 31N". The compound name is built
    // from this stored component name, with the datum name put in front.
    m.set_component_name(w::component_projection, "UTM 31");
    object_writer writer;
    const vertical_datum v = pcs_vertical("Normaal Amsterdams Peil");
    const std::string text = writer.compound_projected_crs_to_text(m, v, *m.projection(), *m.datum_at(0), nullptr);
    // The expected parts are written after the compound text and from the same manager, so the
    // names left there by the first call must still yield the same PROJCS. No authority was set on
    // this manager, hence the bare closing bracket.
    EXPECT_EQ(text, "COMPD_CS[\"ED50 / UTM 31 + NAP height\"," +
                        writer.projected_crs_to_text(m, *m.projection(), *m.datum_at(0), nullptr, true) + "," +
                        writer.vertical_crs_to_text(v, true) + "]");
    EXPECT_EQ(m.name(), "ED50 / UTM 31 + NAP height");

    // Without a projection object the COMPD_CS holds only what was written.
    wkt_test::recording_manager bare;
    bare.add_datum(pcs_ed50());
    Hvl::geo2::projection none("UTM 31");
    vertical_datum unnamed = v;
    // An empty vertical name adds no " + " part, so the compound name is the datum name alone.
    unnamed.set_name("");
    EXPECT_EQ(writer.compound_projected_crs_to_text(bare, unnamed, none, *bare.datum_at(0), nullptr),
              "COMPD_CS[\"ED50\"," + writer.vertical_crs_to_text(unnamed, true) + "]");
}

TEST(WriterProjectedCrs, ParameterLists)
{
    const Hvl::geo2::transverse_mercator utm(datum_ellipsoid(), {3.0 * pcs_deg, 0.0}, {500000.0, 0.0}, 0.9996);
    object_writer::projection_values values;
    ASSERT_TRUE(object_writer::projection_parameter_values(utm, values));
    // Pairs of id and value, with the angle still in radians: this list is not converted to
    // degrees as the WKT text is. The comparison is exact, so the values must pass through
    // unchanged.
    const object_writer::projection_values expected = {
        {Hvl::geo2::pp_latitude_of_origin, 0.0}, {Hvl::geo2::pp_longitude_of_origin, 3.0 * pcs_deg},
        {Hvl::geo2::pp_false_easting, 500000.0}, {Hvl::geo2::pp_false_northing, 0.0},
        {Hvl::geo2::pp_scale_factor, 0.9996}};
    EXPECT_EQ(values, expected);

    Hvl::geo2::transverse_mercator coded = utm;
    coded.set_authority(authority("EPSG", 16031));
    object_writer::projection_texts all, without_name;
    ASSERT_TRUE(object_writer::projection_parameter_names(coded, false, all));
    ASSERT_TRUE(object_writer::projection_parameter_names(coded, true, without_name));
    // The name (id 0) is not marked by naming the projection, so both agree.
    EXPECT_EQ(all, without_name);
    const auto has = [&](int32_t id, const std::string& text) {
        return std::find(all.begin(), all.end(), std::make_pair(id, text)) != all.end();
    };
    EXPECT_TRUE(has(Hvl::geo2::pp_authority_name, "EPSG"));
    EXPECT_TRUE(has(Hvl::geo2::pp_authority_code, "16031"));
    // Lengths in this list are texts with four decimals, unlike the plain 500000 in the WKT.
    EXPECT_TRUE(has(Hvl::geo2::pp_false_easting, "500000.0000"));
    // Strictly rising ids also rule out duplicates.
    for (size_t i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].first, all[i].first);
}

} // namespace
