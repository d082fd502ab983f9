// The builder's entry and its coordinate reference system builders: the
// root dispatch, the messages in the order they stack, what a failure
// leaves in the manager, and the try forms that leave the transform
// manager alone unless the whole definition was built.
#include "geo2/grids/engineering_datum.h"
#include "geo2/grids/projection_holder.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/vertical_datum.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;
using wkt_test::recording_manager;
using wkt_test::recording_transform_manager;

const std::string crs_wgs84 =
    R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
    R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
    R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4326"]])";
const std::string crs_ed50 =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
    R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
// ED50 with its TOWGS84, as EPSG:4230 in PROJ's bound form.
const std::string crs_ed50_towgs84 =
    R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297],)"
    R"(TOWGS84[-87,-98,-121,0,0,0,0]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])";
// The body of UTM 31N after its GEOGCS.
const std::string crs_utm31_body =
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",3],)"
    R"(PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],)"
    R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]])";
const std::string crs_utm31 = R"(PROJCS["WGS 84 / UTM zone 31N",)" + crs_wgs84 + "," + crs_utm31_body +
                              R"(,AUTHORITY["EPSG","32631"]])";
// A null transformation between the two named datums, which the
// definition builder accepts, and one that lacks its target datum.
const std::string crs_good_transform =
    R"(TRANSFORM["ED50 to WGS 84",GEOGCS["ED50"],GEOGCS["WGS 84"],PARAM_MT["Null"]])";
const std::string crs_bad_transform = R"(TRANSFORM["half",GEOGCS["ED50"],PARAM_MT["Null"]])";

struct crs_build {
    bool ok = false;
    std::string message;
};

crs_build crs_build_text(const std::string& text, recording_manager& manager, bool prepare = true)
{
    object_builder builder;
    crs_build b;
    b.ok = builder.build_coordinate_manager_from_text(text, manager, prepare);
    b.message = builder.message_text();
    return b;
}

// Nothing added, nothing prepared: the manager as a fresh one.
void crs_expect_untouched(const recording_manager& m)
{
    EXPECT_EQ(m.datum_count(), 0);
    EXPECT_EQ(m.transformation_count(), 0);
    EXPECT_EQ(m.prepare_calls(), 0);
    EXPECT_EQ(m.initialize_calls(), 0);
    EXPECT_EQ(m.name(), "");
}

TEST(WktCrsBuilderEntry, EmptyOrUnreadableTextsLeaveTheManagerUntouched)
{
    // A text the tree refuses says why.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "WKT object is empty."},         // nothing at all
        {"   \n\t ", "WKT object is empty."}, // white space only
        {R"(GEOGCS["WGS 84",DATUM["WGS_1984")", "WKT object is empty: the WKT text ends inside brackets."},
        {"]]]", "WKT object is empty."}, // closing brackets alone
        {R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,1e999]],UNIT["degree",0.01745]])",
         R"(WKT object is empty: the value 1e999 of SPHEROID["WGS 84"] is no finite number.)"},
        {R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",nan,298.257223563]],UNIT["degree",0.01745]])",
         R"(WKT object is empty: the value nan of SPHEROID["WGS 84"] is no finite number.)"},
        {crs_wgs84 + R"(,TRANSFORM["t",PARAM_MT["Geocentric_Translation",PARAMETER["dx",-inf]]])",
         R"(WKT object is empty: the value inf of PARAMETER["dx"] is no finite number.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        recording_manager m;
        const crs_build b = crs_build_text(c.text, m);
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.message, c.message);
        crs_expect_untouched(m);
    }
}

TEST(WktCrsBuilderEntry, RootWithAKeywordIsRefused)
{
    recording_manager m;
    object_builder builder;
    EXPECT_FALSE(builder.build_coordinate_manager(node_of(crs_wgs84), m, true));
    EXPECT_EQ(builder.message_text(), "Incorrect root WKT object submitted");
    crs_expect_untouched(m);
}

TEST(WktCrsBuilderEntry, MessageTextStartsEmptyForEachBuild)
{
    recording_manager first;
    object_builder builder;
    EXPECT_FALSE(builder.build_coordinate_manager_from_text("", first, true));
    recording_manager second;
    EXPECT_TRUE(builder.build_coordinate_manager_from_text(crs_wgs84, second, true));
    EXPECT_EQ(builder.message_text(), "");
}

TEST(WktCrsBuilderEntry, GeographicCrsBecomesTheCurrentNamedDatum)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_wgs84, m);
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_EQ(m.datum_count(), 1);
    EXPECT_EQ(m.datum_name(0), "WGS 84");
    EXPECT_EQ(m.datum_at(0)->reference().name(), "WGS_1984");
    EXPECT_EQ(m.current_datum(), m.datum_at(0));
    EXPECT_EQ(m.name(), "WGS 84");
    EXPECT_EQ(m.component_name(component_current_datum, false), "WGS 84");
    EXPECT_NEAR(m.angle_unit().factor(), 0.017453292519943295, 1e-16); // the GEOGCS's degree
    EXPECT_EQ(m.angle_unit().kind(), unit_kind_angle);
    EXPECT_TRUE(m.is_initialized());
}

TEST(WktCrsBuilderEntry, TwoGeographicCrsAddBothAndTheFirstIsCurrent)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_ed50 + "," + crs_wgs84, m);
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_EQ(m.datum_count(), 2);
    EXPECT_EQ(m.datum_name(0), "ED50");
    EXPECT_EQ(m.datum_name(1), "WGS 84");
    EXPECT_EQ(m.find_current_datum_index(), 0);
    EXPECT_EQ(m.name(), "ED50");
}

TEST(WktCrsBuilderEntry, RootLevelVerticalCrsIsNotPartOfTheDefinition)
{
    recording_manager m;
    const crs_build b =
        crs_build_text(crs_wgs84 + R"(,VERT_CS["broken",VERT_DATUM[],UNIT["nothing"]],LOCAL_CS["x"])", m);
    EXPECT_TRUE(b.ok) << b.message;
    EXPECT_EQ(b.message, "");
    EXPECT_EQ(m.vertical_record_count(), 0);
    EXPECT_EQ(m.datum_count(), 1);
}

TEST(WktCrsBuilderEntry, PrepareIsOptionalAndInitializeAlwaysFollows)
{
    struct prepare_case {
        const char* legend;
        std::string text;
        bool prepare;
        bool ok;
        int32_t prepare_calls;
        int32_t initialize_calls; // prepare_operations initialises as well
    };
    const prepare_case cases[] = {
        {"prepared", crs_wgs84, true, true, 1, 2},
        {"not prepared", crs_wgs84, false, true, 0, 1},
        // A failed build still leaves its manager prepared and initialised.
        {"failed, prepared", crs_bad_transform + "," + crs_wgs84, true, false, 1, 2},
    };
    for (const prepare_case& c : cases) {
        SCOPED_TRACE(c.legend);
        recording_manager m;
        EXPECT_EQ(crs_build_text(c.text, m, c.prepare).ok, c.ok);
        EXPECT_EQ(m.prepare_calls(), c.prepare_calls);
        EXPECT_EQ(m.initialize_calls(), c.initialize_calls);
        EXPECT_TRUE(m.is_initialized());
    }
}

TEST(WktCrsBuilderEntry, FailingTransformDoesNotStopTheLaterNodes)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_ed50 + "," + crs_bad_transform + "," + crs_wgs84 + "," +
                                           crs_good_transform,
                                       m);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.message, "");
    // The GEOGCS after the failure and the TRANSFORM after it are both in.
    EXPECT_EQ(m.datum_count(), 2);
    ASSERT_EQ(m.transformation_count(), 1);
    EXPECT_EQ(m.transformation_at_const(0)->name(), "ED50 to WGS 84");
    // Without success nothing is made current and the manager stays nameless.
    EXPECT_EQ(m.current_datum(), nullptr);
    EXPECT_EQ(m.name(), "");
}

TEST(WktCrsBuilderEntry, EngineeringTransformWithoutItsGridFails)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_wgs84 + R"(,TRANSFORM["engineering"])", m);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.message, "Not of type param_mt and name of engineering grid. ");
}

TEST(WktCrsBuilderEntry, DatumWithTowgs84LinksToAWgs84Record)
{
    struct towgs84_case {
        const char* legend;
        std::string text;
        int32_t datum_count;
        const char* wgs84_name;
    };
    const towgs84_case cases[] = {
        // No WGS 84 record yet: one is made on the WGS 84 ellipsoid.
        {"made", crs_ed50_towgs84, 2, "WGS 84"},
        // An earlier record named with the words is used as it is.
        {"found", crs_wgs84 + "," + crs_ed50_towgs84, 2, "WGS 84"},
        {"ITRF", R"(GEOGCS["ITRF2008",DATUM["ITRF2008",SPHEROID["GRS 1980",6378137,298.257222101]]],)" +
                     crs_ed50_towgs84,
         2, "ITRF2008"},
    };
    for (const towgs84_case& c : cases) {
        SCOPED_TRACE(c.legend);
        recording_manager m;
        const crs_build b = crs_build_text(c.text, m);
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(m.datum_count(), c.datum_count);
        const int32_t wgs84 = m.find_datum_index(c.wgs84_name);
        ASSERT_GE(wgs84, 0);
        EXPECT_DOUBLE_EQ(m.datum_at(wgs84)->ellipsoid().semi_major_axis(), 6378137.0);
        ASSERT_EQ(m.transformation_count(), 1);
        const transformation_definition* t = m.transformation_at_const(0);
        EXPECT_EQ(t->source_reference().name(), "ED50");
        EXPECT_EQ(t->target_reference().name(), c.wgs84_name);
        ASSERT_NE(t->get_transformation(), nullptr);
    }
}

TEST(WktCrsBuilderEntry, CompoundCrsNamesTheManager)
{
    recording_manager m;
    const crs_build b = crs_build_text(R"(COMPD_CS["ED50 + height",)" + crs_ed50 +
                                           R"(,AUTHORITY["EPSG","7409"]])",
                                       m);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(m.name(), "ED50 + height");
    EXPECT_EQ(m.component_name(component_own_name, false), "ED50 + height");
    EXPECT_EQ(m.get_authority().name(), "EPSG");
    EXPECT_EQ(m.get_authority().code(), 7409);
    EXPECT_EQ(m.datum_name(0), "ED50");
}

// WKT1 has no ellipsoidal height in a GEOGCS: GDAL writes a geographic 3D CRS
// as the compound of its GEOGCS and a VERT_CS on a vertical datum of type 2002.
// Such a compound is the 3D CRS by what it holds, whatever its names: it builds
// as the GEOGCS with three axes does, no vertical datum, and is the GEOGCS
// named and coded as the compound.
TEST(WktCrsBuilderEntry, AGeogcsWithAnEllipsoidalHeightIsTheGeographic3dCrs)
{
    const auto vertical = [](const std::string& name, const std::string& type, const std::string& unit) {
        return R"(VERT_CS[")" + name + R"(",VERT_DATUM["Ellipsoid",)" + type + "]," + unit +
               R"(,AXIS["Ellipsoidal height",UP]])";
    };
    const std::string metre = R"(UNIT["metre",1,AUTHORITY["EPSG","9001"]])";
    const std::string us_foot = R"(UNIT["US survey foot",0.304800609601219])";
    const std::string degree = R"(UNIT["degree",0.0174532925199433])";
    struct kind_case {
        const char* legend;
        std::string text;
        bool geographic_3d;
    };
    const kind_case cases[] = {
        {"GDAL's form", R"(COMPD_CS["WGS 84",)" + crs_wgs84 + "," + vertical("Ellipsoid (metre)", "2002", metre) +
                            R"(,AUTHORITY["EPSG","4979"]])",
         true},
        {"another name, US survey feet, no code",
         R"(COMPD_CS["c",)" + crs_wgs84 + "," + vertical("h", "2002", us_foot) + "]", true},
        {"the ellipsoid's name on an orthometric datum",
         R"(COMPD_CS["WGS 84",)" + crs_wgs84 + "," + vertical("Ellipsoid (metre)", "2005", metre) + "]", false},
        {"an angular unit", R"(COMPD_CS["c",)" + crs_wgs84 + "," + vertical("Ellipsoid", "2002", degree) + "]",
         false},
        {"a projected base", R"(COMPD_CS["c",)" + crs_utm31 + "," + vertical("Ellipsoid", "2002", metre) + "]",
         false},
        {"no vertical part", R"(COMPD_CS["c",)" + crs_wgs84 + "]", false},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.legend);
        const wkt_object tree(c.text);
        ASSERT_NE(tree.first_child(), nullptr);
        wkt_object geographic;
        EXPECT_EQ(object_builder::geographic_3d_of_compound(*tree.first_child(), geographic), c.geographic_3d);
        EXPECT_EQ(object_builder::ellipsoidal_height_of(*tree.first_child()) != nullptr, c.geographic_3d);
        if (!c.geographic_3d)
            continue;
        EXPECT_EQ(geographic.keyword(), "GEOGCS");
        EXPECT_EQ(geographic.name(), tree.first_child()->name());
        EXPECT_EQ(geographic.find_child("VERT_CS"), nullptr);
        recording_manager m;
        const crs_build b = crs_build_text(c.text, m);
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(m.vertical_record_count(), 0);
        EXPECT_EQ(m.name(), tree.first_child()->name());
        ASSERT_EQ(m.datum_count(), 1);
        EXPECT_EQ(m.datum_at(0)->ellipsoid().semi_major_axis(), 6378137.0);
    }
    // The code is the compound's, the 3D CRS's; the GEOGCS's own is the 2D one.
    const wkt_object gdal(cases[0].text);
    wkt_object geographic;
    ASSERT_TRUE(object_builder::geographic_3d_of_compound(*gdal.first_child(), geographic));
    int codes = 0;
    for (const wkt_object& child : geographic.children())
        if (child.keyword() == "AUTHORITY") {
            EXPECT_EQ(child.value(1), "4979");
            ++codes;
        }
    EXPECT_EQ(codes, 1);
    // The GEOGCS with three axes that stored texts may hold builds the same.
    std::string three_axes = crs_wgs84;
    three_axes.replace(three_axes.find("UNIT["),
                       0, R"(AXIS["latitude",NORTH],AXIS["longitude",EAST],AXIS["ellipsoidal",UP],)");
    recording_manager older;
    const crs_build b = crs_build_text(three_axes, older);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(older.vertical_record_count(), 0);
    EXPECT_EQ(older.name(), "WGS 84");
}

// A compound whose VERT_CS is on a vertical datum is no geographic 3D CRS.
TEST(WktCrsBuilderEntry, AnOrthometricHeightStaysAVerticalDatum)
{
    recording_manager m;
    const crs_build b = crs_build_text(R"(COMPD_CS["WGS 84 + EGM96 height",)" + crs_wgs84 +
                                           R"(,VERT_CS["EGM96 height",VERT_DATUM["EGM96 geoid",2005],)"
                                           R"(UNIT["metre",1],AXIS["Up",UP]]])",
                                       m);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(m.vertical_record_count(), 1);
    EXPECT_EQ(m.name(), "WGS 84 + EGM96 height");
}

TEST(WktCrsBuilderEntry, MessagesStackFromTheInnermostBuilderOutwards)
{
    const std::string two_value_spheroid =
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137]],PRIMEM["Greenwich",0]])";
    struct stacking_case {
        const char* legend;
        std::string text;
        const char* message;
    };
    const stacking_case cases[] = {
        {"PROJCS over a SPHEROID of two values", R"(PROJCS["x",)" + two_value_spheroid + "," + crs_utm31_body + "]",
         "Not enough parameters in ellipsoid. "
         "Could not construct Geographic CRS"
         "Geographic CRS failure inside a Projected CRS. "
         "Creation of Projected Survey CRS failed. "},
        {"root GEOGCS", two_value_spheroid,
         "Not enough parameters in ellipsoid. "
         "Could not construct Geographic CRS"
         "Creation of Geographic Survey CRS failed. "},
        {"GEOGCS in a COMPD_CS", R"(COMPD_CS["c",)" + two_value_spheroid + "]",
         "Not enough parameters in ellipsoid. "
         "Could not construct Geographic CRS"
         "Geographic CRS failure inside a Compound CRS. "
         "Creation of Compound Survey CRS failed. "},
        {"PROJCS in a COMPD_CS", R"(COMPD_CS["c",PROJCS["p",)" + two_value_spheroid + "," + crs_utm31_body + "]]",
         "Not enough parameters in ellipsoid. "
         "Could not construct Geographic CRS"
         "Geographic CRS failure inside a Projected CRS. "
         "Projected CRS failure inside a Compound CRS. "
         "Creation of Compound Survey CRS failed. "},
        {"PROJCS without a datum of this build", R"(PROJCS["p",)" + crs_utm31_body + "]",
         "Not of type proj_cs. Creation of Projected Survey CRS failed. "},
        {"PROJCS without PARAMETER", R"(PROJCS["p",)" + crs_wgs84 + R"(,PROJECTION["Transverse_Mercator"]])",
         "Projection could not be created. Creation of Projected Survey CRS failed. "},
        // Nothing of a kind the builder reads: the keyword is named.
        {"an unknown top-level keyword", R"(GEOGCZ["G",DATUM["D",SPHEROID["S",6378137,298.257223563]]])",
         "Unknown keyword \"GEOGCZ\": no coordinate reference system was built. "},
        {"a WKT2 keyword", R"(GEOGCRS["WGS 84",DATUM["World Geodetic System 1984"]])",
         "Unknown keyword \"GEOGCRS\": no coordinate reference system was built. "},
        // The factory's refusal is reported by it and by the PROJCS.
        {"PROJCS of an unknown method",
         R"(PROJCS["p",)" + crs_wgs84 + R"(,PROJECTION["No_Such_Method"],PARAMETER["false_easting",1]])",
         "Projection method No_Such_Method is not supported. Projection could not be created. "
         "Projection could not be created. Creation of Projected Survey CRS failed. "},
    };
    for (const stacking_case& c : cases) {
        SCOPED_TRACE(c.legend);
        recording_manager m;
        const crs_build b = crs_build_text(c.text, m);
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.message, c.message);
    }
}

TEST(WktCrsBuilderEntry, ProjectedCrsFillsTheProjectionComponent)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_utm31, m);
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_NE(m.map_projection(), nullptr);
    EXPECT_EQ(m.map_projection()->name(), "Transverse_Mercator");
    EXPECT_EQ(m.name(), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(m.component_name(component_projection, false), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(m.projection()->name(), "WGS 84 / UTM zone 31N");
    EXPECT_EQ(m.projection()->get_authority().code(), 32631);
    EXPECT_EQ(m.length_unit().get_authority().code(), 9001);
    EXPECT_EQ(m.projection()->shift_grid(), nullptr);
    // The datum of the PROJCS's GEOGCS is the current one.
    EXPECT_EQ(m.datum_name(m.find_current_datum_index()), "WGS 84");
}

TEST(WktCrsBuilderEntry, ProjectedCrsStandsOnAnEarlierGeographicCrs)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_wgs84 + R"(,PROJCS["bare",)" + crs_utm31_body + "]", m);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_NE(m.map_projection(), nullptr);
    EXPECT_EQ(m.datum_count(), 1);
    // A PROJCS names the manager after the GEOGCS did, and keeps its name.
    EXPECT_EQ(m.name(), "bare");
}

TEST(WktCrsBuilderEntry, ProjectedUnitIsTheProjectionsResolvedUnit)
{
    recording_manager m;
    std::string body = crs_utm31_body;
    body.replace(body.find(R"(UNIT["metre")"), std::string::npos, R"(UNIT["US survey foot",0.304800609601219])");
    const crs_build b = crs_build_text(R"(PROJCS["feet",)" + crs_wgs84 + "," + body + "]", m);
    ASSERT_TRUE(b.ok) << b.message;
    // Read over the metre, the foot would keep the metre's code 9001.
    ASSERT_NE(m.map_projection(), nullptr);
    EXPECT_EQ(m.map_projection()->linear_unit().get_authority().code(), -1);
    EXPECT_EQ(m.length_unit().get_authority().code(), 9003);
}

// The correction grid of a PROJCS, given by a grid_shift PARAM_MT.
std::string crs_with_grid(const std::string& parameters)
{
    return R"(PROJCS["corrected",)" + crs_wgs84 + "," + crs_utm31_body + R"(,PARAM_MT["grid_shift",)" + parameters +
           "]]";
}

TEST(WktCrsBuilderEntry, CorrectionGridIsTakenByTheProjectionComponent)
{
    recording_manager m;
    const crs_build b =
        crs_build_text(crs_with_grid(R"(PARAMETER["coordinates","topocentric"],)"
                                     R"(PARAMETER["easting_northing_difference_file","corr.gsb"])"),
                       m);
    ASSERT_TRUE(b.ok) << b.message;
    const shift_grid* grid = m.projection()->shift_grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->x_file(), "corr.gsb");
    EXPECT_EQ(grid->y_file(), "corr.gsb");
    EXPECT_EQ(m.name(), "corrected");
}

TEST(WktCrsBuilderEntry, CorrectionGridThatCannotBeBuiltFailsTheProjectedCrs)
{
    // Positions would otherwise miss the correction the text asks for.
    const char* const broken[] = {
        R"(PARAMETER["coordinates","projected"],PARAMETER["easting_difference_file","e.grd"])", // unknown kind
        "",                                                                                     // no PARAMETER
    };
    for (const char* parameters : broken) {
        SCOPED_TRACE(parameters);
        recording_manager m;
        const crs_build b = crs_build_text(crs_with_grid(parameters), m);
        EXPECT_FALSE(b.ok);
        EXPECT_EQ(b.message, "Correction grid shift was present, but could not be created."
                             "Creation of Projected Survey CRS failed. ");
        EXPECT_EQ(m.projection()->shift_grid(), nullptr);
    }
}

TEST(WktCrsBuilderEntry, CrsTextTwinsTakeTheFirstNodeOfTheText)
{
    object_builder builder;
    recording_manager m;
    std::string datum_name;
    unit_of_measure angular_unit;
    EXPECT_TRUE(builder.build_geographic_crs(crs_ed50, datum_name, angular_unit, m));
    EXPECT_EQ(datum_name, "ED50");
    EXPECT_DOUBLE_EQ(angular_unit.factor(), 0.0174532925199433);
    EXPECT_TRUE(builder.build_projected_crs(R"(PROJCS["on ED50",)" + crs_utm31_body + "]", datum_name, m));
    EXPECT_NE(m.map_projection(), nullptr);
    EXPECT_TRUE(builder.build_compound_crs(R"(COMPD_CS["c"])", datum_name, m));
    EXPECT_EQ(m.name(), "c");
    EXPECT_EQ(builder.message_text(), "");

    EXPECT_FALSE(builder.build_compound_crs(crs_ed50, datum_name, m));
    EXPECT_FALSE(builder.build_projected_crs(crs_ed50, datum_name, m));
    EXPECT_EQ(builder.message_text(), "Not of type compoundNot of type proj_cs. ");
}

// A site grid: local (100, 200) at global (500000, 6000000), unrotated,
// unscaled; so a global point maps onto the local one by a shift.
const std::string crs_site_grid =
    R"(PARAM_MT["engineering",PARAMETER["x_local",100],PARAMETER["y_local",200],)"
    R"(PARAMETER["x_global",500000],PARAMETER["y_global",6000000],PARAMETER["x_scale",1],)"
    R"(PARAMETER["y_scale",1],PARAMETER["azimuth_local",0],PARAMETER["azimuth_global",0]])";

constexpr double crs_tol_m = 1e-9; // rounding of a shift by a few km

TEST(WktCrsBuilderLocal, FittedCrsHoldsTheSiteGridAndItsDatum)
{
    recording_manager m;
    const crs_build b = crs_build_text(R"(FITTED_CS["site",)" + crs_site_grid + "," + crs_utm31 +
                                           R"(,DATUM["site datum",AUTHORITY["HVL","7"]]])",
                                       m);
    ASSERT_TRUE(b.ok) << b.message;
    const engineering_datum* site = m.engineering_datum();
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(site->name(), "site");
    EXPECT_EQ(site->reference().name(), "site datum");
    EXPECT_EQ(site->reference().get_authority().code(), 7);
    ASSERT_NE(site->engineering_grid(), nullptr);
    EXPECT_EQ(site->engineering_grid()->name(), "site");
    const vertex3 local = site->engineering_grid()->apply(vertex3(500010, 6000020, 0));
    EXPECT_NEAR(local.x, 110, crs_tol_m);
    EXPECT_NEAR(local.y, 220, crs_tol_m);
    // The projected CRS inside was built as at the root.
    EXPECT_NE(m.map_projection(), nullptr);
    EXPECT_EQ(m.coordinate_kind(false) & coordinate_kind_engineering_bit, coordinate_kind_engineering_bit);
}

TEST(WktCrsBuilderLocal, FailuresInsideAFittedCrs)
{
    struct local_case {
        const char* legend;
        std::string text;
        bool ok;
        const char* message;
        bool has_datum;
    };
    const local_case cases[] = {
        // Without the grid's PARAM_MT there is no engineering datum, and no fault.
        {"no grid", R"(FITTED_CS["site",)" + crs_utm31 + "]", true, "", false},
        {"grid of one parameter", R"(FITTED_CS["site",PARAM_MT["engineering",PARAMETER["x_local",1]],)" + crs_utm31 + "]",
         false, "Not enough parameters in engineering grid. Creation of Local Survey CRS failed. ", false},
        // A failed CRS inside leaves the grid unbuilt.
        {"failing PROJCS", R"(FITTED_CS["site",)" + crs_site_grid + R"(,PROJCS["p",)" + crs_utm31_body + "]]", false,
         "Not of type proj_cs. Creation of Local Survey CRS failed. ", false},
        {"VERT_CS without a name", R"(FITTED_CS["site",)" + crs_site_grid + "," + crs_utm31 + R"(,VERT_CS[]])", false,
         "Not enough parameters in vertical_cs parameter list. Creation of Local Survey CRS failed. ", false},
    };
    for (const local_case& c : cases) {
        SCOPED_TRACE(c.legend);
        recording_manager m;
        const crs_build b = crs_build_text(c.text, m);
        EXPECT_EQ(b.ok, c.ok);
        EXPECT_EQ(b.message, c.message);
        EXPECT_EQ(m.engineering_datum() != nullptr, c.has_datum);
    }
}

TEST(WktCrsBuilderLocal, EngineeringTransformGivesTheManagerItsGrid)
{
    recording_manager m;
    const crs_build b = crs_build_text(crs_utm31 + R"(,TRANSFORM["engineering",)" + crs_site_grid + "]", m);
    ASSERT_TRUE(b.ok) << b.message;
    ASSERT_NE(m.engineering_datum(), nullptr);
    ASSERT_NE(m.engineering_datum()->engineering_grid(), nullptr);
    const vertex3 local = m.engineering_datum()->engineering_grid()->apply(vertex3(500000, 6000000, 0));
    EXPECT_NEAR(local.x, 100, crs_tol_m);
    EXPECT_NEAR(local.y, 200, crs_tol_m);
}

TEST(WktCrsBuilderVertical, CompoundVerticalCrsRefersToTheDatumBeforeIt)
{
    recording_manager m;
    const crs_build b = crs_build_text(R"(COMPD_CS["UTM + MSL",)" + crs_utm31 +
                                           R"(,VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005],)"
                                           R"(UNIT["metre",1],AUTHORITY["EPSG","5714"]]])",
                                       m);
    ASSERT_TRUE(b.ok) << b.message;
    const vertical_datum* record = m.find_vertical_record_by_datum_name("WGS 84");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->name(), "MSL height");
    EXPECT_EQ(record->reference().name(), "Mean Sea Level");
    EXPECT_EQ(record->get_authority().code(), 5714);
    EXPECT_EQ(m.name(), "UTM + MSL");

    recording_manager failing;
    const crs_build f = crs_build_text(R"(COMPD_CS["c",)" + crs_wgs84 + R"(,VERT_CS[]])", failing);
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.message, "Not enough parameters in vertical_cs parameter list. "
                         "Vertical CRS failure inside a Compound CRS. "
                         "Creation of Compound Survey CRS failed. ");
    // The compound still names the manager.
    EXPECT_EQ(failing.name(), "c");
}

TEST(WktCrsBuilderVertical, VerticalTransformIsAddedForTheFirstDatum)
{
    const std::string vertical =
        R"(TRANSFORM["to MSL",GEOGCS["WGS 84"],VERT_CS["MSL height",VERT_DATUM["Mean Sea Level",2005]],)"
        R"(PARAM_MT["Vertical_Offset",PARAMETER["vertical_offset",1.25]]])";
    recording_manager m;
    const crs_build b = crs_build_text(crs_wgs84 + "," + crs_ed50 + "," + vertical, m);
    ASSERT_TRUE(b.ok) << b.message;
    const vertical_datum* record = m.find_vertical_record(0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->model_reference_name(), "WGS 84");
    EXPECT_EQ(record->model_reference_index(), 0);
    EXPECT_EQ(record->models().size(), 1u);
    EXPECT_DOUBLE_EQ(record->fixed_offsets(-1), 1.25);
    EXPECT_EQ(m.vertical_record_count(), 1);

    // A failing build adds no vertical record, whatever the TRANSFORM held.
    recording_manager failed;
    EXPECT_FALSE(crs_build_text(crs_wgs84 + "," + vertical + "," + crs_bad_transform, failed).ok);
    EXPECT_EQ(failed.vertical_record_count(), 0);
}

TEST(WktCrsBuilderProj, EveryProjWkt1TextBuildsAWholeDefinition)
{
    for (const auto& [code, text] : wkt_builder_test::proj_wkt1_texts()) {
        SCOPED_TRACE(code);
        recording_manager m;
        const crs_build b = crs_build_text(text, m);
        const wkt_object top = node_of(text);
        if (code == 5514) {
            // Krovak: no projection of the library reads it.
            EXPECT_FALSE(b.ok);
            continue;
        }
        ASSERT_TRUE(b.ok) << b.message;
        EXPECT_EQ(b.message, "");
        EXPECT_EQ(m.name(), top.name());
        const wkt_object* geographic = top.keyword() == "GEOGCS" ? &top : top.find_child("GEOGCS");
        ASSERT_NE(geographic, nullptr);
        EXPECT_EQ(m.datum_name(0), geographic->name());
        EXPECT_EQ(m.find_current_datum_index(), 0);
        EXPECT_NEAR(m.angle_unit().factor(), 0.017453292519943295, 1e-16);
        if (top.keyword() == "PROJCS") {
            EXPECT_NE(m.map_projection(), nullptr);
            EXPECT_EQ(m.projection()->get_authority().code(), code);
            EXPECT_GT(m.length_unit().factor(), 0.3);
        } else {
            EXPECT_EQ(m.map_projection(), nullptr);
        }
        // Only the bound form carries a transformation to WGS 84.
        const bool bound = text.find("TOWGS84") != std::string::npos;
        EXPECT_EQ(m.transformation_count(), bound ? 1 : 0);
        if (bound) {
            EXPECT_NE(m.transformation_to_wgs84(), nullptr);
        }
    }
}

TEST(WktCrsBuilderProj, CompoundOfProjectedAndVerticalCrs)
{
    const std::string text = wkt_builder_test::proj_wkt1_texts("proj_wkt1_compound.txt").at(5972);
    recording_manager m;
    const crs_build b = crs_build_text(text, m);
    ASSERT_TRUE(b.ok) << b.message;
    EXPECT_EQ(m.name(), "ETRS89 / UTM zone 32N + NN2000 height");
    EXPECT_EQ(m.get_authority().code(), 5972);
    EXPECT_EQ(m.projection()->get_authority().code(), 25832);
    EXPECT_EQ(m.component_name(component_projection, false), "ETRS89 / UTM zone 32N");
    const vertical_datum* height = m.find_vertical_record_by_datum_name("ETRS89");
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->name(), "NN2000 height");
    EXPECT_EQ(height->get_authority().code(), 5941);
    EXPECT_EQ(height->reference().name(), "Norway Normal Null 2000");
}

TEST(WktCrsBuilderTry, AddsACopyOnlyWhenTheWholeDefinitionWasBuilt)
{
    recording_transform_manager transforms;
    object_builder builder;
    ASSERT_TRUE(builder.try_build_coordinate_manager_from_text(crs_utm31, transforms, true));
    ASSERT_EQ(transforms.size(), 1u);
    EXPECT_EQ(transforms.manager_at(0)->name(), "WGS 84 / UTM zone 31N");

    const std::string failing[] = {
        "",
        crs_ed50 + "," + crs_bad_transform,
        R"(PROJCS["p",)" + crs_utm31_body + "]",
        R"(GEOGCS["ED50",DATUM["European_Datum_1950",SPHEROID["International 1924",6378388,297]],)"
        R"(PRIMEM["Greenwich",5e308],UNIT["degree",0.0174532925199433]])",
    };
    for (const std::string& text : failing) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(builder.try_build_coordinate_manager_from_text(text, transforms, true));
        EXPECT_NE(builder.message_text(), "");
        ASSERT_EQ(transforms.size(), 1u);
        EXPECT_EQ(transforms.manager_at(0)->name(), "WGS 84 / UTM zone 31N");
        EXPECT_EQ(transforms.manager_at(0)->datum_count(), 1);
    }

    ASSERT_TRUE(builder.try_build_coordinate_manager_from_text(crs_ed50, transforms, false));
    ASSERT_EQ(transforms.size(), 2u);
    EXPECT_EQ(transforms.manager_at(1)->datum_name(0), "ED50");
    EXPECT_TRUE(transforms.manager_at(1)->is_initialized());
}

TEST(WktCrsBuilderTry, TreeWithAKeywordIsRefusedWithoutMessage)
{
    recording_transform_manager transforms;
    object_builder builder;
    EXPECT_FALSE(builder.try_build_coordinate_manager(node_of(crs_wgs84), transforms, true));
    EXPECT_EQ(builder.message_text(), "");
    EXPECT_EQ(transforms.size(), 0u);

    wkt_object root(crs_wgs84);
    EXPECT_TRUE(builder.try_build_coordinate_manager(root, transforms, true));
    EXPECT_EQ(transforms.size(), 1u);
}

} // namespace
