// PROJCS nodes into map projections, correction-grid PARAM_MTs into shift
// grids, engineering PARAM_MTs into engineering grids; and PROJ's own WKT1
// of real systems against PROJ's coordinates.
#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/engineering_grid.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <typeinfo>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;
using wkt_builder_test::proj_wkt1_texts;

constexpr double pb_deg = 0.017453292519943295;

struct pb_projcs_case {
    const char* legend;
    const char* text;
    bool built;
    const char* message;
};

// Minimal valid, then one node broken per row.
const pb_projcs_case pb_projcs_cases[] = {
    {"minimal valid",
     R"(PROJCS["P",PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],)"
     R"(PARAMETER["latitude_of_origin",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0],)"
     R"(UNIT["metre",1]])",
     true, ""},
    // A missing parameter fails the build; it is never read as 0.
    {"a needed parameter missing",
     R"(PROJCS["P",PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],)"
     R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1]])",
     false, "Projection method Transverse_Mercator needs the parameter latitude_of_origin. "
            "Projection could not be created. "},
    {"no parameter", R"(PROJCS["P",PROJECTION["Transverse_Mercator"],UNIT["metre",1]])", false, ""},
    {"parameter without value", R"(PROJCS["P",PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian"]])",
     false, ""},
    {"no projection", R"(PROJCS["P",PARAMETER["central_meridian",3],UNIT["metre",1]])", false, ""},
    {"projection without a name", R"(PROJCS["P",PROJECTION[],PARAMETER["central_meridian",3]])", false, ""},
    {"unknown method", R"(PROJCS["P",PROJECTION["Krovak"],PARAMETER["central_meridian",3]])", false,
     "Projection method Krovak is not supported. Projection could not be created. "},
    {"no unit",
     R"(PROJCS["P",PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",3],)"
     R"(PARAMETER["latitude_of_origin",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0]])",
     true, ""},
};

TEST(WktProjectionBuilder, ProjcsMinimalThenBrokenNodes)
{
    for (const auto& c : pb_projcs_cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        const auto p = builder.build_projection(node_of(c.text), datum_ellipsoid::wgs_84(), unit_of_measure::degree());
        EXPECT_EQ(p != nullptr, c.built);
        EXPECT_EQ(builder.message_text(), c.message);
    }
}

TEST(WktProjectionBuilder, NameAuthorityAndUnits)
{
    object_builder builder;
    const auto p = builder.build_projection(
        node_of(R"(PROJCS["Grid",PROJECTION["Transverse_Mercator",AUTHORITY["EPSG","9807"]],)"
                R"(PARAMETER["central_meridian",3],PARAMETER["false_easting",1000],PARAMETER["false_northing",0],)"
                R"(PARAMETER["latitude_of_origin",50,UNIT["grad",0.015707963267949]],)"
                R"(UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]]])"),
        datum_ellipsoid::wgs_84(), unit_of_measure::degree());
    ASSERT_NE(p, nullptr);
    // Named after the PROJECTION; the PROJCS name is the caller's.
    EXPECT_EQ(p->name(), "Transverse_Mercator");
    EXPECT_EQ(p->get_authority().name(), "EPSG");
    EXPECT_EQ(p->get_authority().code(), 9807);
    EXPECT_EQ(p->linear_unit().factor(), unit_of_measure::us_survey_foot().factor());
    EXPECT_EQ(p->angular_unit().factor(), unit_of_measure::degree().factor());
    // Lengths in the PROJCS's unit, an angle with its own unit.
    EXPECT_NEAR(p->false_origin().x, 304.800609601219, 1e-9);
    EXPECT_NEAR(p->origin().y, 45.0 * pb_deg, 1e-12);
    EXPECT_NEAR(p->origin().x, 3.0 * pb_deg, 1e-14);

    const auto metre = builder.build_projection(
        node_of(R"(PROJCS["P",PROJECTION["Transverse_Mercator"],PARAMETER["false_easting",1000],)"
                R"(PARAMETER["false_northing",0],PARAMETER["central_meridian",3],PARAMETER["latitude_of_origin",0]])"),
        datum_ellipsoid::wgs_84(), unit_of_measure::degree());
    ASSERT_NE(metre, nullptr);
    EXPECT_EQ(metre->linear_unit().factor(), 1.0);
    EXPECT_EQ(metre->false_origin().x, 1000.0);
}

struct pb_mercator_case {
    const char* legend;
    const char* text;
    bool pseudo;
};

#define PB_MERCATOR                                                                                                   \
    R"(PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],)"                      \
    R"(PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1])"

// PROJ writes EPSG:3395 and 3857 with one method and parameters; only the
// rest of the PROJCS tells the pseudo-Mercator.
const pb_mercator_case pb_mercator_cases[] = {
    {"world mercator", R"(PROJCS["WGS 84 / World Mercator",)" PB_MERCATOR R"(,AUTHORITY["EPSG","3395"]])", false},
    {"name", R"(PROJCS["WGS 84 / Pseudo-Mercator",)" PB_MERCATOR "]", true},
    {"name in another case", R"(PROJCS["popular visualisation CRS / Mercator",)" PB_MERCATOR "]", true},
    {"authority 3857", R"(PROJCS["M",)" PB_MERCATOR R"(,AUTHORITY["EPSG","3857"]])", true},
    {"authority 3785", R"(PROJCS["M",)" PB_MERCATOR R"(,AUTHORITY["EPSG","3785"]])", true},
    {"authority 3857 of another name", R"(PROJCS["M",)" PB_MERCATOR R"(,AUTHORITY["ESRI","3857"]])", false},
    {"extension on a sphere",
     R"(PROJCS["M",)" PB_MERCATOR R"(,EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +wktext"]])",
     true},
    {"extension on an ellipsoid",
     R"(PROJCS["M",)" PB_MERCATOR R"(,EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6356752.3142 +wktext"]])", false},
    {"extension of another projection",
     R"(PROJCS["M",)" PB_MERCATOR R"(,EXTENSION["PROJ4","+proj=tmerc +a=6378137 +b=6378137"]])", false},
    {"a transverse Mercator keeps its method",
     R"(PROJCS["Pseudo-Mercator",PROJECTION["Transverse_Mercator"],PARAMETER["central_meridian",0],)"
     R"(PARAMETER["latitude_of_origin",0],PARAMETER["false_easting",0],PARAMETER["false_northing",0]])",
     false},
};

TEST(WktProjectionBuilder, PseudoMercatorFromTheProjcs)
{
    for (const auto& c : pb_mercator_cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        const auto p = builder.build_projection(node_of(c.text), datum_ellipsoid::wgs_84(), unit_of_measure::degree());
        ASSERT_NE(p, nullptr);
        const map_projection& made = *p;
        EXPECT_EQ(typeid(made) == typeid(pseudo_mercator), c.pseudo);
    }
}

struct pb_grid_case {
    const char* legend;
    const char* parameters;
    bool ok;
    uint16_t components, coordinate_kind;
    const char *x_file, *y_file, *height_file;
    double x_factor, y_factor, z_factor;
};

const pb_grid_case pb_grid_cases[] = {
    {"projected grid", R"(PARAMETER["coordinates","topocentric"],PARAMETER["Easting_Difference_File","e.grd"],)"
                       R"(PARAMETER["Northing_Difference_File","n.grd"],PARAMETER["x_factor","0.5"])",
     true, 0x000F, 4116, "e.grd", "n.grd", "", 0.5, 1, 1},
    {"one file for both", R"(PARAMETER["coordinates","geographic"],PARAMETER["easting_northing_difference_file","b.gsb"])",
     true, 0x000F, 530, "b.gsb", "b.gsb", "", 1, 1, 1},
    {"geographic files", R"(PARAMETER["latitude_difference_file","a.las"],PARAMETER["longitude_difference_file","o.los"])",
     true, 0x000F, 0, "o.los", "a.las", "", 1, 1, 1},
    {"both geographic in one", R"(PARAMETER["latitude_longitude_difference_file","g.gsb"])", true, 0x000F, 0, "g.gsb",
     "g.gsb", "", 1, 1, 1},
    {"another difference file sets none", R"(PARAMETER["height_difference_file","h"],PARAMETER["z_factor","x"])",
     true, 0x000F, 0, "", "", "", 1, 1, 0},
    {"geoid", R"(PARAMETER["geoid_model_file","egm.gtx"],PARAMETER["y_factor","2"])", true, 0x00F0, 0, "", "",
     "egm.gtx", 1, 2, 1},
    {"projected coordinates are unknown", R"(PARAMETER["coordinates","projected"],PARAMETER["x_factor","2"])", false,
     0, 0, "", "", "", 1, 1, 1},
    {"an empty value with a unit", R"(PARAMETER["x_factor","",UNIT["unity",1]],PARAMETER["y_factor","2"])", false, 0, 0, "", "", "", 1, 1, 1},
    {"no parameters", "", false, 0, 0, "", "", "", 1, 1, 1},
};

TEST(WktProjectionBuilder, CorrectionGridParameters)
{
    for (const auto& c : pb_grid_cases) {
        SCOPED_TRACE(c.legend);
        std::string text = R"(PARAM_MT["Horizontal_Offset_Model")";
        if (*c.parameters)
            text += std::string(",") + c.parameters;
        text += "]";
        object_builder builder;
        shift_grid grid;
        const shift_grid fresh;
        EXPECT_EQ(builder.build_correction_grid(node_of(text), grid), c.ok);
        EXPECT_EQ(builder.message_text(), "");
        if (!c.ok) {
            EXPECT_TRUE(grid == fresh);
            continue;
        }
        EXPECT_EQ(grid.components(), c.components);
        EXPECT_EQ(grid.coordinate_kind(), c.coordinate_kind);
        EXPECT_EQ(grid.x_file(), c.x_file);
        EXPECT_EQ(grid.y_file(), c.y_file);
        EXPECT_EQ(grid.height_file(), c.height_file);
        EXPECT_EQ(grid.value_factors()[0], c.x_factor);
        EXPECT_EQ(grid.value_factors()[1], c.y_factor);
        EXPECT_EQ(grid.value_factors()[2], c.z_factor);
    }
}

TEST(WktProjectionBuilder, CorrectionGridFormatInterpolationAndSearch)
{
    const wkt_object projcs = node_of(
        R"(PROJCS["P",PARAM_MT["Other"],PARAM_MT["grid_shift_rd",PARAMETER["easting_difference_file","x.grd"],)"
        R"(PARAMETER["file_format","eednnd"],PARAMETER["interpolation_method","spline"]],)"
        R"(PARAM_MT["Horizontal_Offset_Model",PARAMETER["easting_difference_file","second.grd"]]])");
    object_builder builder;
    shift_grid grid;
    bool present = false;
    EXPECT_TRUE(builder.find_correction_grid(projcs.children(), grid, present));
    EXPECT_TRUE(present);
    EXPECT_EQ(grid.x_file(), "x.grd");
    EXPECT_EQ(grid.file_format(), grid_format_from_name("eednnd"));
    EXPECT_EQ(grid.interpolation(), interpolation::spline);

    // Present but not buildable, and not present at all.
    const wkt_object broken = node_of(R"(PROJCS["P",PARAM_MT[" Horizontal Offset Model"]])");
    EXPECT_FALSE(builder.find_correction_grid(broken.children(), grid, present));
    EXPECT_TRUE(present);
    const wkt_object none = node_of(R"(PROJCS["P",PARAM_MT["Other"],PARAMETER["x_factor","1"]])");
    EXPECT_FALSE(builder.find_correction_grid(none.children(), grid, present));
    EXPECT_FALSE(present);
    EXPECT_FALSE(builder.build_correction_grid(node_of(R"(PARAM_MT["Other",PARAMETER["x_factor","1"]])"), grid));
    EXPECT_EQ(builder.message_text(), "");
}

struct pb_engineering_case {
    const char* legend;
    const char* text;
    const char* message;
};

const pb_engineering_case pb_engineering_cases[] = {
    {"two parameters", R"(PARAM_MT["engineering",PARAMETER["x_local",1],PARAMETER["y_local",2]])", ""},
    {"another keyword", R"(PARAM_MX["engineering",PARAMETER["x_local",1],PARAMETER["y_local",2]])",
     "Not of type param_mt and name of engineering grid. "},
    {"another name", R"(PARAM_MT["Engineering",PARAMETER["x_local",1],PARAMETER["y_local",2]])",
     "Not of type param_mt and name of engineering grid. "},
    {"one parameter", R"(PARAM_MT["engineering",PARAMETER["x_local",1]])", "Not enough parameters in engineering grid. "},
};

TEST(WktEngineeringGrid, MinimalThenBrokenNodes)
{
    for (const auto& c : pb_engineering_cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        engineering_grid grid;
        EXPECT_EQ(builder.build_engineering_grid(node_of(c.text), grid), *c.message == '\0');
        EXPECT_EQ(builder.message_text(), c.message);
    }
}

void pb_expect_vertex(const vertex3& actual, double x, double y, double z)
{
    EXPECT_NEAR(actual.x, x, 1e-9);
    EXPECT_NEAR(actual.y, y, 1e-9);
    EXPECT_NEAR(actual.z, z, 1e-9);
}

// The grid of an engineering PARAM_MT that must build.
engineering_grid pb_engineering_grid(const std::string& text)
{
    object_builder builder;
    engineering_grid grid;
    EXPECT_TRUE(builder.build_engineering_grid(node_of(text), grid)) << text;
    return grid;
}

TEST(WktEngineeringGrid, OnePointWithAnglesRotationAndHeightScale)
{
    const engineering_grid grid = pb_engineering_grid(R"(PARAM_MT["engineering",PARAMETER["x_local",100],PARAMETER["y_local",200],PARAMETER["z_local",3],)"
                R"(PARAMETER["x_global",1000],PARAMETER["y_global",2000],PARAMETER["z_global",30],)"
                R"(PARAMETER["x_scale",2],PARAMETER["y_scale",4],PARAMETER["z_scale",0.5],)"
                R"(PARAMETER["azimuth_local",10],PARAMETER["azimuth_global",40],AUTHORITY["HVL","77"]])");
    EXPECT_EQ(grid.definition_mode(), 1);
    pb_expect_vertex(grid.scale_factors(), 2, 4, 0.5);
    EXPECT_NEAR(grid.rotation_angle(), 30 * pb_deg, 1e-15);
    EXPECT_EQ(grid.get_authority().code(), 77);
    // The global origin maps onto the local one, heights scaled.
    pb_expect_vertex(grid.apply(vertex3(1000, 2000, 40)), 100, 200, 8);

    // With local_rotation the angles are 0 and the rotation; no z_scale is 1.
    const engineering_grid rotated =
        pb_engineering_grid(R"(PARAM_MT["engineering",PARAMETER["x_scale",1],PARAMETER["local_rotation",90],)"
                            R"(PARAMETER["azimuth_local",10]])");
    EXPECT_NEAR(rotated.local_azimuth(), 0.0, 1e-15);
    EXPECT_NEAR(rotated.global_azimuth(), 90 * pb_deg, 1e-15);
    EXPECT_EQ(rotated.scale_factors().z, 1.0);
}

TEST(WktEngineeringGrid, TwoPointsKeepTheSecondHeights)
{
    const engineering_grid grid = pb_engineering_grid(R"(PARAM_MT["engineering",PARAMETER["x_local",0],PARAMETER["y_local",0],PARAMETER["z_local",10],)"
                R"(PARAMETER["x_local_to",0],PARAMETER["y_local_to",100],PARAMETER["z_local_to",30],)"
                R"(PARAMETER["x_global",500],PARAMETER["y_global",600],PARAMETER["z_global",1],)"
                R"(PARAMETER["x_global_to",600],PARAMETER["y_global_to",600],PARAMETER["z_global_to",11]])");
    EXPECT_EQ(grid.definition_mode(), 2);
    EXPECT_NEAR(grid.rotation_angle(), 90 * pb_deg, 1e-15);
    EXPECT_NEAR(grid.scale_factors().z, 2.0, 1e-15);
    pb_expect_vertex(grid.local_second_point(), 0, 100, 30);
    pb_expect_vertex(grid.global_second_point(), 600, 600, 11);
    pb_expect_vertex(grid.apply(vertex3(600, 600, 11)), 0, 100, 30);

    // Without the heights of the second points they are 0, and the first
    // points' heights then make a height scale of their own.
    const engineering_grid flat =
        pb_engineering_grid(R"(PARAM_MT["engineering",PARAMETER["z_local",10],PARAMETER["x_local_to",0],)"
                            R"(PARAMETER["y_local_to",100],PARAMETER["z_global",1],PARAMETER["y_global_to",100]])");
    EXPECT_EQ(flat.local_second_point().z, 0.0);
    EXPECT_EQ(flat.global_second_point().z, 0.0);
    EXPECT_NEAR(flat.scale_factors().z, 10.0, 1e-12);
}

// PROJ's coordinates of sample points, by EPSG code.
struct pb_proj_point {
    double lon, lat, x, y;
};

std::map<int, std::vector<pb_proj_point>> pb_proj_points()
{
    std::map<int, std::vector<pb_proj_point>> out;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/proj_wkt1_points.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        int code = 0;
        pb_proj_point p{};
        row >> code >> p.lon >> p.lat >> p.x >> p.y;
        out[code].push_back(p);
    }
    return out;
}

TEST(WktProjectionBuilder, ProjWkt1GivesProjCoordinates)
{
    constexpr double tol_m = 1e-3;    // 1 mm
    constexpr double tol_rad = 1e-9;  // 6 mm on the ground
    const auto texts = proj_wkt1_texts();
    const auto points = pb_proj_points();
    ASSERT_EQ(points.size(), 21u);
    int projected = 0;
    for (const auto& [code, text] : texts) {
        wkt_object root(text);
        const wkt_object* projcs = root.find_child("PROJCS");
        if (!projcs)
            continue;
        ++projected;
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        object_builder builder;
        geodetic_datum datum;
        unit_of_measure angular;
        std::unique_ptr<transformation> to_wgs84;
        ASSERT_TRUE(builder.build_geodetic_datum(*projcs->find_child("GEOGCS"), datum, angular, to_wgs84));
        const auto projection = builder.build_projection(*projcs, datum.ellipsoid(), angular);
        if (code == 5514) {
            EXPECT_EQ(projection, nullptr);
            EXPECT_EQ(builder.message_text(),
                      "Projection method Krovak is not supported. Projection could not be created. ");
            continue;
        }
        ASSERT_NE(projection, nullptr) << builder.message_text();
        ASSERT_TRUE(points.count(code));
        const auto reverse = projection->inverse();
        for (const auto& p : points.at(code)) {
            SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
            const vertex3 grid = projection->apply(vertex3(p.lon * pb_deg, p.lat * pb_deg, 0.0));
            EXPECT_NEAR(grid.x, p.x, tol_m);
            EXPECT_NEAR(grid.y, p.y, tol_m);
            const vertex3 back = reverse->apply(vertex3(p.x, p.y, 0.0));
            EXPECT_NEAR(back.x, p.lon * pb_deg, tol_rad);
            EXPECT_NEAR(back.y, p.lat * pb_deg, tol_rad);
        }
    }
    EXPECT_EQ(projected, 22);
}

} // namespace
