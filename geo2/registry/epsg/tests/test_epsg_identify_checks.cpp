// Identification never answers a code whose definition differs from the
// text's: the datum's ellipsoid, prime meridian and angular unit, the
// projection method and its parameters must agree. The registry's own texts
// in every naming style come back as their code or an equivalent one, and
// its texts of Cassini-Soldner and American Polyconic CRS build and move as
// cs2cs moves them in every style.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

constexpr double ic_degree = 0.017453292519943295;

// code -> text of a "code<TAB>text" file; '#' lines are comments.
std::map<epsg_code, std::string> ic_texts(const std::string& path)
{
    std::map<epsg_code, std::string> texts;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        texts[std::stoll(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return texts;
}

const std::string ic_wkt_data = epsg_test::data_dir + "/../../../../wkt/tests/data/";

// The registry's text of the code in a naming style, the style set back to
// the plain one afterwards.
std::string ic_own_text(epsg_registry& registry, epsg_code code, int style)
{
    wkt_naming::set_style(registry, style);
    std::string err;
    std::string text = registry.crs_wkt(code, false, style != 0 ? 1 : 0, &err);
    wkt_naming::set_style(registry, 0);
    EXPECT_FALSE(text.empty()) << code << " style " << style << ": " << err;
    return text;
}

// The text's tree without AUTHORITY elements, its PROJCS renamed when asked,
// so that only the definition can tell the code.
wkt::wkt_object ic_anonymous_tree(const std::string& text, bool renamed)
{
    wkt::wkt_object tree(text);
    tree.remove_all("AUTHORITY");
    if (wkt::wkt_object* projcs = tree.find("PROJCS"); projcs != nullptr && renamed)
        projcs->set_text_value(0, "Renamed projected");
    return tree;
}

epsg_code ic_most_specific(const epsg_crs_codes& codes)
{
    return codes.compound != 0 ? codes.compound : codes.projected != 0 ? codes.projected : codes.geographic;
}

std::string ic_replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// cs2cs moves a Tokyo 1892 point 256 m apart in the Tokyo 1892 and the
// Korean 1985 belts: the Korean codes are another CRS, not a twin.
TEST(EpsgIdentifyChecks, KoreanBeltsAreNoTwinsOfTheTokyoOnes)
{
    std::map<epsg_code, std::pair<double, double>> moved;
    std::ifstream in(epsg_test::data_dir + "/epsg_cs2cs_korea_belts.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        epsg_code code = 0;
        double x = 0.0, y = 0.0;
        row >> code >> x >> y;
        moved[code] = {x, y};
    }
    ASSERT_EQ(moved.size(), 8u);
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    EXPECT_EQ(registry.rotation_target_table().count(5132), 0u); // Tokyo 1892, rotated to Korean 1985
    EXPECT_EQ(registry.rotation_target_table().at(4807), 4275);  // NTF (Paris) stays NTF's twin
    const std::pair<epsg_code, epsg_code> belts[] = {{5169, 2098}, {5170, 2097}, {5171, 2096}, {5172, 5167}};
    for (const auto& [tokyo, korean] : belts) {
        EXPECT_GT(std::hypot(moved[tokyo].first - moved[korean].first, moved[tokyo].second - moved[korean].second),
                  200.0)
            << tokyo;
        for (const int style : {0, 1, 2}) {
            for (const bool renamed : {false, true}) {
                const std::string label = std::to_string(tokyo) + " style " + std::to_string(style);
                wkt::wkt_object tree = ic_anonymous_tree(ic_own_text(registry, tokyo, style), renamed);
                epsg_crs_codes codes;
                EXPECT_TRUE(registry.identify_crs(&tree, codes)) << label;
                EXPECT_EQ(codes.projected, tokyo) << label;
                EXPECT_EQ(codes.geographic, 5132) << label;
            }
        }
    }
}

const std::string ic_proj_22700 =
    "PROJCS[\"Deir ez Zor / Levant Zone\",GEOGCS[\"Deir ez Zor\",DATUM[\"Deir_ez_Zor\",SPHEROID[\"Clarke 1880 "
    "(IGN)\",6378249.2,293.466021293627,AUTHORITY[\"EPSG\",\"7011\"]],AUTHORITY[\"EPSG\",\"6227\"]],PRIMEM["
    "\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],"
    "AUTHORITY[\"EPSG\",\"4227\"]],PROJECTION[\"Lambert_Conic_Near-Conformal\"],PARAMETER[\"Latitude of natural "
    "origin\",34.65],PARAMETER[\"Longitude of natural origin\",37.35],PARAMETER[\"Scale factor at natural "
    "origin\",0.9996256],PARAMETER[\"False easting\",300000],PARAMETER[\"False northing\",300000],UNIT[\"metre\",1,"
    "AUTHORITY[\"EPSG\",\"9001\"]],AXIS[\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"22700\"]]";

// Texts whose code would be wrong: each gives no code or its own.
TEST(EpsgIdentifyChecks, NoCodeOfAnotherDefinition)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::map<epsg_code, std::string> proj = ic_texts(ic_wkt_data + "proj_wkt1.txt");
    ASSERT_EQ(proj.count(4326), 1u);
    ASSERT_EQ(proj.count(32631), 1u);
    const std::string international =
        "SPHEROID[\"International 1924\",6378388,297,AUTHORITY[\"EPSG\",\"7022\"]]";
    const std::string wgs84 = "SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]]";
    const std::string larger = "SPHEROID[\"WGS 84\",6378237,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]]";
    const std::string grs80 = "SPHEROID[\"GRS 1980\",6378137,298.257222101]";
    const std::string flatter = "SPHEROID[\"WGS 84\",6378137,298.2572515]";
    struct wrong_case {
        const char* name;
        std::string text;
        bool renamed;    // PROJCS renamed: only the parameters can tell
        epsg_code code;  // the answer, 0 for none
        epsg_code wrong; // what a match that ignored the difference gave
    };
    const wrong_case cases[] = {
        {"4326 in grads",
         ic_replaced(proj.at(4326), "UNIT[\"degree\",0.0174532925199433", "UNIT[\"grad\",0.01570796326794897"), false,
         0, 4326},
        {"4326 on International 1924", ic_replaced(proj.at(4326), wgs84, international), false, 0, 4326},
        {"32631 on International 1924", ic_replaced(proj.at(32631), wgs84, international), false, 0, 32631},
        {"32631 renamed on International 1924", ic_replaced(proj.at(32631), wgs84, international), true, 0, 32631},
        {"4326 100 m larger", ic_replaced(proj.at(4326), wgs84, larger), false, 0, 4326},
        {"32631 100 m larger", ic_replaced(proj.at(32631), wgs84, larger), false, 0, 32631},
        // The ellipsoid of the named datum by its effect: GRS 1980's
        // semi-minor axis is 0.1 mm off WGS 84's, this one 2 mm.
        {"32631 on GRS 1980", ic_replaced(proj.at(32631), wgs84, grs80), false, 32631, 0},
        {"32631 renamed on GRS 1980", ic_replaced(proj.at(32631), wgs84, grs80), true, 32631, 0},
        {"32631 semi-minor axis 2 mm off", ic_replaced(proj.at(32631), wgs84, flatter), false, 0, 32631},
        // Deprecated CRS on another ellipsoid than their successors'.
        {"2983 ST87 Ouvea on International 1924", ic_own_text(registry, 2983, 0), false, 0, 3164},
        {"29180 SAD69 on GRS 1967", ic_own_text(registry, 29180, 0), false, 0, 29190},
        // Same parameters, another method.
        {"22700 Lambert Conic Near-Conformal", ic_own_text(registry, 22700, 0), true, 22700, 22770},
        {"22700 style 1", ic_own_text(registry, 22700, 1), true, 22700, 22770},
        {"22700 style 2", ic_own_text(registry, 22700, 2), true, 22700, 22770},
        {"29702 Hotine variant B", ic_own_text(registry, 29702, 0), true, 29702, 29701},
        {"29702 style 1", ic_own_text(registry, 29702, 1), true, 29702, 29701},
        // PROJ names the parameters of Lambert Conic Near-Conformal by
        // their EPSG names (projinfo -o WKT1_GDAL --single-line EPSG:22700;
        // cs2cs moves no point of it): a latitude of origin 0.37 degrees
        // off is 41 km.
        {"22700 latitude of origin +0.37", ic_replaced(ic_proj_22700, "origin\",34.65]", "origin\",35.02]"), false, 0,
         22700},
        {"22700 as PROJ writes it", ic_proj_22700, false, 22700, 0},
        // The text's own methods: a Mercator_1SP is no Pseudo-Mercator; on
        // WGS 84 at the equator and Greenwich it is World Mercator.
        {"3857 as Mercator_1SP",
         ic_replaced(ic_own_text(registry, 3857, 1), "Popular_Visualisation_Pseudo_Mercator", "Mercator_1SP"), true,
         3395, 3857},
    };
    for (const wrong_case& c : cases) {
        wkt::wkt_object tree = ic_anonymous_tree(c.text, c.renamed);
        epsg_crs_codes codes;
        EXPECT_EQ(registry.identify_crs(&tree, codes), c.code != 0) << c.name;
        EXPECT_EQ(c.code != 0 ? ic_most_specific(codes) : codes.projected, c.code) << c.name;
        EXPECT_NE(codes.geographic, c.wrong) << c.name;
        EXPECT_NE(codes.projected, c.wrong) << c.name;
    }
    // A TOWGS84 must be one of the CRS's Helmert shifts to WGS 84: ED50's
    // own text with the shift the registry chose, and with Amersfoort's
    // shift to WGS 84 in its place.
    // A registry of its own: the TOWGS84 search loads the areas of use.
    epsg_registry searching(epsg_test::dataset_path);
    ASSERT_TRUE(searching.is_loaded());
    std::string err;
    const std::string ed50 = searching.crs_wkt(4230, true, 0, &err);
    const std::string towgs84 = "TOWGS84[-89.5,-93.8,-123.1,0,0,-0.156,1.2]";
    ASSERT_NE(ed50.find(towgs84), std::string::npos) << ed50;
    const std::string other = ic_replaced(ed50, towgs84, "TOWGS84[565.2369,50.0087,465.658,-0.406857,0.350733,"
                                                         "-1.87035,4.0812]");
    for (const auto& [text, expected] : {std::pair<std::string, epsg_code>{ed50, 4230}, {other, 0}}) {
        wkt::wkt_object tree = ic_anonymous_tree(text, false);
        epsg_crs_codes codes;
        EXPECT_EQ(searching.identify_crs(&tree, codes), expected != 0) << text;
        EXPECT_EQ(codes.geographic, expected) << text;
    }
    // A GEOCCS's X axis points at its prime meridian (cs2cs takes none):
    // 1 degree off is 111 km on the equator.
    const std::string geocentric = epsg_test::file_bytes(epsg_test::data_dir + "/epsg_identify_wkt1_4978.txt");
    for (const auto& [text, expected] :
         {std::pair<std::string, epsg_code>{geocentric, 4978},
          {ic_replaced(geocentric, "PRIMEM[\"Greenwich\",0,", "PRIMEM[\"Greenwich\",1,"), 0}}) {
        wkt::wkt_object tree = ic_anonymous_tree(text, false);
        epsg_crs_codes codes;
        registry.identify_crs(&tree, codes);
        EXPECT_EQ(codes.geocentric, expected) << text;
    }
    // The text's own definition still gives its code.
    for (const epsg_code code : {4326, 32631}) {
        wkt::wkt_object tree = ic_anonymous_tree(proj.at(code), false);
        epsg_crs_codes codes;
        EXPECT_TRUE(registry.identify_crs(&tree, codes)) << code;
        EXPECT_EQ(ic_most_specific(codes), code);
    }
}

// Every Polar Stereographic variant B CRS in the styles other programs
// read (Polar_Stereographic with its standard parallel as
// latitude_of_origin), and PROJ's own WKT1 of three of them.
TEST(EpsgIdentifyChecks, PolarStereographicVariantBInEveryStyle)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> polar;
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    reader.rows("SELECT C.coord_ref_sys_code FROM epsg_coordinatereferencesystem C JOIN epsg_coordoperation O ON "
                "O.coord_op_code=C.projection_conv_code WHERE O.coord_op_method_code=9829 AND C.deprecated=0 "
                "ORDER BY 1;",
                [&](sqlite3_stmt* row) { polar.push_back(sqlite3_column_int(row, 0)); });
    ASSERT_EQ(polar.size(), 28u);
    for (const epsg_code code : polar) {
        for (const int style : {0, 1, 2}) {
            for (const bool renamed : {false, true}) {
                const std::string label =
                    std::to_string(code) + " style " + std::to_string(style) + (renamed ? " renamed" : "");
                wkt::wkt_object tree = ic_anonymous_tree(ic_own_text(registry, code, style), renamed);
                epsg_crs_codes codes;
                EXPECT_TRUE(registry.identify_crs(&tree, codes)) << label;
                EXPECT_EQ(codes.projected, code) << label;
                EXPECT_EQ(codes.projection_method, 9829) << label;
            }
        }
    }
    const std::map<epsg_code, std::string> proj = ic_texts(epsg_test::data_dir + "/epsg_proj_polar_wkt1.txt");
    ASSERT_EQ(proj.size(), 3u);
    for (const auto& [code, text] : proj) {
        wkt::wkt_object tree = ic_anonymous_tree(text, true);
        epsg_crs_codes codes;
        EXPECT_TRUE(registry.identify_crs(&tree, codes)) << code;
        EXPECT_EQ(codes.projected, code);
    }
    // A latitude of origin at the pole is variant A's: no variant B code.
    wkt::wkt_object pole = ic_anonymous_tree(proj.at(3995), true);
    pole.find_named("PARAMETER", "latitude_of_origin")->set_number(1, 90.0);
    epsg_crs_codes codes;
    EXPECT_FALSE(registry.identify_crs(&pole, codes));
    EXPECT_EQ(codes.projected, 0);
}

struct ic_moved_point {
    epsg_code code, base;
    double lon, lat, x, y, factor;
};

std::vector<ic_moved_point> ic_cassini_polyconic_points()
{
    std::vector<ic_moved_point> points;
    std::ifstream in(epsg_test::data_dir + "/epsg_cs2cs_cassini_polyconic.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        ic_moved_point p{};
        row >> p.code >> p.base >> p.lon >> p.lat >> p.x >> p.y >> p.factor;
        points.push_back(p);
    }
    return points;
}

// The Cassini-Soldner and American Polyconic CRS in every style: built by
// the library's builder, the text's map projection moves the base CRS's
// points where cs2cs moves them, and the text is identified as its code.
TEST(EpsgIdentifyChecks, CassiniAndPolyconicTextsMoveInEveryStyle)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::vector<ic_moved_point> points = ic_cassini_polyconic_points();
    ASSERT_EQ(points.size(), 57u);
    for (const int style : {0, 1, 2}) {
        epsg_code previous = 0;
        for (const ic_moved_point& p : points) {
            const std::string label = std::to_string(p.code) + " style " + std::to_string(style);
            const std::string text = ic_own_text(registry, p.code, style);
            if (p.code != previous) {
                previous = p.code;
                for (const bool renamed : {false, true}) {
                    wkt::wkt_object tree = ic_anonymous_tree(text, renamed);
                    epsg_crs_codes codes;
                    EXPECT_TRUE(registry.identify_crs(&tree, codes)) << label;
                    EXPECT_EQ(codes.projected, p.code) << label << (renamed ? " renamed" : "");
                    EXPECT_EQ(codes.geographic, p.base) << label;
                }
            }
            wkt_test::recording_manager manager;
            wkt::object_builder builder;
            ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, manager, true))
                << label << ": " << builder.message_text();
            const map_projection* projection = manager.map_projection();
            ASSERT_NE(projection, nullptr) << label;
            const vertex3 grid = projection->apply(vertex3(p.lon * ic_degree, p.lat * ic_degree, 0.0));
            EXPECT_NEAR(grid.x, p.x * p.factor, 1e-3) << label;
            EXPECT_NEAR(grid.y, p.y * p.factor, 1e-3) << label;
        }
    }
}

// Whether two projected CRS are one definition: on the same base CRS with
// conversions of equal parameters, by one method or by its deprecated
// form (9842 beside 1028).
bool ic_equivalent(epsg_code a, epsg_code b)
{
    if (a == b)
        return true;
    epsg_test::dataset_reader reader;
    std::vector<std::string> rows;
    for (const epsg_code code : {a, b}) {
        std::string row;
        reader.rows("SELECT C.source_geogcrs_code,REPLACE(O.coord_op_method_code,9842,1028),V.parameter_code,"
                    "V.parameter_value,"
                    "V.uom_code FROM epsg_coordinatereferencesystem C JOIN epsg_coordoperation O ON "
                    "O.coord_op_code=C.projection_conv_code JOIN epsg_coordoperationparamvalue V ON "
                    "V.coord_op_code=O.coord_op_code WHERE C.coord_ref_sys_code=" +
                        std::to_string(code) + " ORDER BY V.parameter_code;",
                    [&](sqlite3_stmt* s) {
                        for (int i = 0; i < 5; ++i)
                            row += epsg_test::dataset_reader::text(s, i) + " ";
                        row += "|";
                    });
        rows.push_back(row);
    }
    return !rows[0].empty() && rows[0] == rows[1];
}

// Whether two projected CRS say the same in a text without TOWGS84: bases on
// one ellipsoid and prime meridian, axes in one unit, conversions by one
// method (or its deprecated form) of equal values (a scale factor's number
// whatever unit the dataset coded it in, a length's metres: the text states
// it in the axes' unit; a 0 written or left out alike).
bool ic_same_definition(epsg_code a, epsg_code b)
{
    if (a == b)
        return true;
    epsg_test::dataset_reader reader;
    std::vector<std::string> rows;
    for (const epsg_code code : {a, b}) {
        std::string row;
        reader.rows("SELECT D.ellipsoid_code||' '||(SELECT group_concat(DISTINCT uom_code) FROM "
                    "epsg_coordinateaxis WHERE coord_sys_code=C.coord_sys_code),D.prime_meridian_code,REPLACE(REPLACE(O.coord_op_method_code,9842,1028),"
                    "9823,1029),CASE WHEN U.unit_of_meas_type='length' THEN "
                    "ROUND(V.parameter_value*U.factor_b/U.factor_c,6) ELSE V.parameter_value END "
                    "FROM epsg_coordinatereferencesystem C JOIN "
                    "epsg_coordinatereferencesystem B ON B.coord_ref_sys_code=C.source_geogcrs_code JOIN epsg_datum D "
                    "ON D.datum_code=B.datum_code JOIN epsg_coordoperation O ON O.coord_op_code=C.projection_conv_code "
                    "LEFT JOIN epsg_coordoperationparamvalue V ON V.coord_op_code=O.coord_op_code AND "
                    "V.parameter_value<>0 LEFT JOIN epsg_unitofmeasure U ON U.uom_code=V.uom_code "
                    "WHERE C.coord_ref_sys_code=" +
                        std::to_string(code) + " ORDER BY V.parameter_code;",
                    [&](sqlite3_stmt* s) {
                        for (int i = 0; i < 4; ++i)
                            row += epsg_test::dataset_reader::text(s, i) + " ";
                        row += "|";
                    });
        rows.push_back(row);
    }
    return !rows[0].empty() && rows[0] == rows[1];
}

// A sample of the current projected CRS of every method the registry
// writes: the text in each style, without its AUTHORITY elements and with
// its name or without it, is identified as its code or an equivalent one.
TEST(EpsgIdentifyChecks, OwnTextsOfEveryMethodInEveryStyle)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    std::map<epsg_code, std::vector<epsg_code>> by_method;
    reader.rows("SELECT O.coord_op_method_code,C.coord_ref_sys_code FROM epsg_coordinatereferencesystem C JOIN "
                "epsg_coordoperation O ON O.coord_op_code=C.projection_conv_code WHERE C.deprecated=0 AND "
                "C.coord_ref_sys_kind='projected' AND C.coord_ref_sys_code<32767 ORDER BY 1,2;",
                [&](sqlite3_stmt* row) {
                    std::vector<epsg_code>& codes = by_method[sqlite3_column_int(row, 0)];
                    // The first, the middle and the last of the method's.
                    codes.push_back(sqlite3_column_int(row, 1));
                });
    // Methods the identification knows no WKT name of.
    const std::map<epsg_code, const char*> unnamed = {
        {1041, "Krovak (North Orientated): the name rules give Krovak, 9819"},
        {1042, "Krovak Modified: the name rules give Krovak, 9819"},
        {1043, "Krovak Modified (North Orientated): the name rules give Krovak, 9819"},
        {1051, "Lambert Conic Conformal (2SP Michigan): the name rules give 2SP, 9802"},
        {1052, "Colombia Urban: no name rule"},
        {9813, "Laborde: the registry writes no text"},
        {9833, "Hyperbolic Cassini-Soldner: no name rule"},
        {9836, "Geocentric/topocentric conversions: no projection"},
        {9837, "Geographic/topocentric conversions: no projection"},
        {9838, "Vertical Perspective: no name rule, on a geographic 3D base"},
    };
    int written = 0;
    for (const auto& [method, all] : by_method) {
        if (unnamed.count(method) != 0)
            continue;
        const std::vector<epsg_code> sample = {all.front(), all[all.size() / 2], all.back()};
        for (const epsg_code code : sample) {
            for (const int style : {0, 1, 2}) {
                wkt_naming::set_style(registry, style);
                std::string err;
                const std::string text = registry.crs_wkt(code, false, style != 0 ? 1 : 0, &err);
                wkt_naming::set_style(registry, 0);
                if (text.empty())
                    continue;
                ++written;
                for (const bool renamed : {false, true}) {
                    const std::string label = std::to_string(code) + " method " + std::to_string(method) +
                                              " style " + std::to_string(style) + (renamed ? " renamed" : "");
                    wkt::wkt_object tree = ic_anonymous_tree(text, renamed);
                    epsg_crs_codes codes;
                    registry.identify_crs(&tree, codes);
                    // The underscore styles name 9834 Cylindrical_Equal_Area,
                    // which other readers take for the ellipsoidal 9835: on
                    // 3410's sphere that is the spherical one (cs2cs puts
                    // style 1 and 2 texts of 3410 on 3410), so they are found.
                    // The WKT builder reads the underscore styles' variant C
                    // (Polar_Stereographic with a standard parallel) as
                    // variant B, and an equidistant cylindrical text in
                    // ESRI's dialect as the spherical form, as PROJ does:
                    // those texts move points off their CRS's.
                    if (method == 9830 && style != 0)
                        EXPECT_EQ(codes.projected, 0) << label;
                    else if (method == 1028 && style == 2)
                        EXPECT_EQ(codes.projected, 0) << label;
                    else
                        EXPECT_TRUE(ic_equivalent(codes.projected, code)) << label << " gave " << codes.projected;
                }
            }
        }
    }
    EXPECT_GT(written, 100);
}

// The kind of the deprecated codes above: every deprecated projected CRS's
// own text, named as it is, gives no code or one the text cannot tell from
// it (a successor on a datum of another code), never a namesake of another
// definition.
TEST(EpsgIdentifyChecks, DeprecatedTextsGiveNoOtherDefinition)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    std::vector<epsg_code> deprecated;
    reader.rows("SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE deprecated=1 AND "
                "coord_ref_sys_kind='projected' AND coord_ref_sys_code<32767 ORDER BY 1;",
                [&](sqlite3_stmt* row) { deprecated.push_back(sqlite3_column_int(row, 0)); });
    ASSERT_GT(deprecated.size(), 100u);
    int answered = 0;
    for (const epsg_code code : deprecated) {
        std::string err;
        const std::string text = registry.crs_wkt(code, false, 0, &err);
        if (text.empty())
            continue;
        wkt::wkt_object tree = ic_anonymous_tree(text, false);
        epsg_crs_codes codes;
        registry.identify_crs(&tree, codes);
        if (codes.projected == 0)
            continue;
        ++answered;
        EXPECT_TRUE(ic_same_definition(codes.projected, code)) << code << " gave " << codes.projected;
    }
    EXPECT_GT(answered, 0);
}

struct ic_changed_row {
    std::string label;
    epsg_code code = 0, expected = 0;
    double moved = 0.0;
    std::string text;
};

std::vector<ic_changed_row> ic_changed_rows()
{
    std::vector<ic_changed_row> rows;
    for (const std::string& line : epsg_test::data_rows("epsg_identify_changed.txt")) {
        std::istringstream fields(line);
        ic_changed_row row;
        std::string code, expected, moved;
        std::getline(fields, row.label, '\t');
        std::getline(fields, code, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, moved, '\t');
        std::getline(fields, row.text);
        row.code = std::stoll(code);
        row.expected = std::stoll(expected);
        row.moved = std::stod(moved);
        rows.push_back(row);
    }
    return rows;
}

// PROJ's WKT1_GDAL and WKT1_ESRI texts of a sample of CRS, as written and
// with one thing changed, named as PROJ names them or renamed: each gives
// the code whose CRS cs2cs finds within 1 mm of the text's, or no code. A
// code answered for a text that cs2cs puts elsewhere would move every
// point by that much.
TEST(EpsgIdentifyChecks, ChangedProjTextsGiveNoCodeOfAnotherPlace)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::vector<ic_changed_row> rows = ic_changed_rows();
    ASSERT_GT(rows.size(), 300u);
    std::map<std::string, int> changes;
    std::map<std::string, int> writers;
    for (const ic_changed_row& row : rows) {
        // The table: a code where cs2cs keeps the point within 1 mm only.
        EXPECT_EQ(row.expected != 0, row.moved <= 1e-3) << row.label;
        wkt::wkt_object tree(row.text);
        ASSERT_NE(tree.first_child(), nullptr) << row.label;
        epsg_crs_codes codes;
        const bool valid = registry.identify_crs(&tree, codes);
        const std::string& keyword = tree.first_child()->keyword();
        const epsg_code answer = keyword == "GEOCCS" ? codes.geocentric : valid ? ic_most_specific(codes) : 0;
        EXPECT_EQ(answer, row.expected) << row.label << " (cs2cs: " << row.moved << " m)";
        if (keyword == "PROJCS" && row.expected == 0) {
            EXPECT_NE(codes.projected, row.code) << row.label;
        }
        // Nor the compound of its geographic base (8802's PROJCS refused is
        // no 5498).
        if (keyword == "COMPD_CS" && row.expected == 0) {
            EXPECT_EQ(codes.compound, 0) << row.label;
        }
        // A text stating an ellipsoidal height is never given a 2D code.
        if (registry.crs_kind(row.code) == "geographic 3D" && codes.geographic != 0) {
            EXPECT_EQ(registry.crs_kind(codes.geographic), "geographic 3D") << row.label;
        }
        ++changes[row.label.substr(row.label.find(' ', row.label.find(' ') + 1) + 1)];
        ++writers[row.label.substr(0, row.label.find(' ', row.label.find(' ') + 1))];
    }
    // Geographic 3D texts of every writer, ESRI's Lambert texts of parallels
    // written either way, ESRI's texts on datums it names its own way.
    for (const char* writer : {"4887 GDAL", "4887 ESRI", "4887 registry", "4979 registry", "8403 GDAL",
                               "7845 WKT1_ESRI", "26986 WKT1_ESRI", "3034 WKT1_ESRI", "22770 WKT1_ESRI",
                               "6341 WKT1_ESRI", "27200 WKT1_ESRI", "3158 WKT1_ESRI", "2070 WKT1_ESRI"})
        EXPECT_GT(writers[writer], 0) << writer;
    // Every kind of change, in both dialects where PROJ writes both.
    for (const char* change : {"as written", "as written renamed", "ellipsoid +100 m", "ellipsoid +0.5 m",
                               "prime meridian +1", "unit grad", "unit US survey foot", "false easting +1234.5",
                               "latitude of origin +0.37", "TOWGS84 of ED50", "TOWGS84 zero", "base Conakry 1905",
                               "base NAD83(CSRS)", "EXTENSION Mercator", "EXTENSION lon_0 10",
                               "vertical unit US survey foot", "unit foot", "standard parallel 1 +0.37",
                               "standard parallel 2 +0.37", "named ED50(ED77)", "EXTENSION UTM south",
                               "EXTENSION UTM north", "height unit foot"})
        EXPECT_GT(changes[change], 0) << change;
}


// Texts whose values look like their code's but move points: an axis
// flipped or in the other order, a height pointing down, a parameter under
// PROJ's name, a scale factor times (1 + 1e-6), an angle + 1e-6 degrees, a
// false easting + 1 cm, a datum name the dataset does not hold; and texts
// other readers identify. Each gives the code within 1 mm of it (or the
// current CRS of the same definition: the text's axis order, a deprecated
// CRS's successor), else no code, whatever projinfo answers (ESRI's text of
// 5513, projinfo's 5513, is 1,260 km off it in cs2cs). The table holds
// cs2cs's move and projinfo's answer beside each.
TEST(EpsgIdentifyChecks, TextsMovingPointsOffTheirCodeGiveNoCode)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    int rows = 0;
    int no_code = 0;
    for (const std::string& line : epsg_test::data_rows("epsg_identify_effect.txt")) {
        std::istringstream fields(line);
        std::string label, code, expected, moved, projinfo, text;
        std::getline(fields, label, '\t');
        std::getline(fields, code, '\t');
        std::getline(fields, expected, '\t');
        std::getline(fields, moved, '\t');
        std::getline(fields, projinfo, '\t');
        std::getline(fields, text);
        ++rows;
        epsg_crs_codes codes;
        const bool valid = registry.identify_crs_text(text, codes);
        const epsg_code answer = valid ? ic_most_specific(codes) : 0;
        const std::string legend = label + " (cs2cs: " + moved + " m, projinfo: " + projinfo + ")";
        if (std::stoll(expected) == 0) {
            ++no_code;
            EXPECT_FALSE(valid) << legend << " gave " << answer;
            EXPECT_NE(codes.projected, std::stoll(code)) << legend;
        } else {
            EXPECT_EQ(answer, std::stoll(expected)) << legend;
        }
    }
    EXPECT_GT(rows, 30);
    EXPECT_GT(no_code, 15);
}

// A text that states no definition, or one identification does not read,
// gives no code and says why; the same text with its values gives its code
// and says nothing. (PROJ refuses each of the texts without values: cs2cs
// and projinfo's rows of the same changes are in epsg_identify_effect.txt.)
TEST(EpsgIdentifyChecks, TextsWithoutTheirDefinitionGiveNoCodeAndSayWhy)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // projinfo -o WKT1_GDAL --single-line -q EPSG:32631 (PROJ 9.1.1), AUTHORITY elements left out.
    const std::string geogcs = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                               "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const std::string utm = "PROJCS[\"WGS 84 / UTM zone 31N\"," + geogcs +
                            ",PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER["
                            "\"central_meridian\",3],PARAMETER[\"scale_factor\",0.9996],PARAMETER[\"false_easting\","
                            "500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1],AXIS[\"Easting\",EAST],AXIS["
                            "\"Northing\",NORTH]]";
    const std::string datum = "DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],";
    const std::string projection = "PROJECTION[\"Transverse_Mercator\"],";
    // projinfo -o WKT2_2019 --single-line -q EPSG:4326, its datum ensemble's members left out.
    const std::string wkt2 =
        "GEOGCRS[\"WGS 84\",ENSEMBLE[\"World Geodetic System 1984 ensemble\",ELLIPSOID[\"WGS 84\",6378137,"
        "298.257223563,LENGTHUNIT[\"metre\",1]],ENSEMBLEACCURACY[2.0]],PRIMEM[\"Greenwich\",0,ANGLEUNIT[\"degree\","
        "0.0174532925199433]],CS[ellipsoidal,2],AXIS[\"geodetic latitude (Lat)\",north,ORDER[1],ANGLEUNIT["
        "\"degree\",0.0174532925199433]],AXIS[\"geodetic longitude (Lon)\",east,ORDER[2],ANGLEUNIT[\"degree\","
        "0.0174532925199433]],ID[\"EPSG\",4326]]";
    std::string no_commas = utm;
    std::replace(no_commas.begin(), no_commas.end(), ',', ' ');
    struct row {
        const char* legend;
        std::string text;
        std::string message; // empty: the text gives its code
        epsg_code code;
        epsg_code geographic = 0; // of a failed text
    };
    const row rows[] = {
        {"4326", geogcs, "", 4326},
        {"32631", utm, "", 32631},
        {"a GEOGCS of a name alone", "GEOGCS[\"WGS 84\"]", "GEOGCS[\"WGS 84\"] states no DATUM", 0},
        {"a GEOGCS without DATUM", ic_replaced(geogcs, datum, ""), "GEOGCS[\"WGS 84\"] states no DATUM", 0},
        {"a GEOGCS without SPHEROID",
         ic_replaced(geogcs, "SPHEROID[\"WGS 84\",6378137,298.257223563]", "TOWGS84[0,0,0,0,0,0,0]"),
         "DATUM[\"WGS_1984\"] states no SPHEROID with its axis and flattening", 0},
        {"a SPHEROID without values", ic_replaced(geogcs, "\"WGS 84\",6378137,298.257223563]", "\"WGS 84\"]"),
         "DATUM[\"WGS_1984\"] states no SPHEROID with its axis and flattening", 0},
        {"a PROJCS on a GEOGCS of a name alone", ic_replaced(utm, geogcs, "GEOGCS[\"WGS 84\"]"),
         "GEOGCS[\"WGS 84\"] states no DATUM", 0},
        {"a PROJCS on a GEOGCS without DATUM", ic_replaced(utm, datum, ""), "GEOGCS[\"WGS 84\"] states no DATUM",
         0},
        {"a PROJCS without PROJECTION", ic_replaced(utm, projection, ""),
         "PROJCS[\"WGS 84 / UTM zone 31N\"] states no PROJECTION", 0, 4326},
        {"a PROJCS without GEOGCS", ic_replaced(utm, geogcs + ",", ""),
         "PROJCS[\"WGS 84 / UTM zone 31N\"] states no GEOGCS", 0},
        {"UNIT metre -1", ic_replaced(utm, "UNIT[\"metre\",1]", "UNIT[\"metre\",-1]"),
         "the factor -1 of UNIT[\"metre\"] is no positive number", 0},
        {"UNIT metre 0", ic_replaced(utm, "UNIT[\"metre\",1]", "UNIT[\"metre\",0]"),
         "the factor 0 of UNIT[\"metre\"] is no positive number", 0},
        {"UNIT degree negative", ic_replaced(geogcs, "0.0174532925199433", "-0.0174532925199433"),
         "the factor -0.0174532925199433 of UNIT[\"degree\"] is no positive number", 0},
        {"a negative SPHEROID unit",
         ic_replaced(geogcs, "298.257223563]", "298.257223563,UNIT[\"metre\",-1]]"),
         "the factor -1 of UNIT[\"metre\"] is no positive number", 0},
        {"no commas", no_commas, "not read: the WKT text lacks a comma between two elements", 0},
        {"PRJCS", "PRJCS" + utm.substr(6), "PRJCS is no WKT1 coordinate reference system", 0},
        {"WKT2", wkt2, "GEOGCRS is WKT2: identification reads WKT1 texts (GEOGCS, PROJCS, GEOCCS, COMPD_CS)", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        epsg_crs_codes codes;
        std::string messages;
        EXPECT_EQ(registry.identify_crs_text(r.text, codes, &messages), r.code != 0) << r.text;
        if (r.code != 0) {
            EXPECT_EQ(ic_most_specific(codes), r.code) << r.text;
        } else {
            EXPECT_EQ(codes.projected, 0) << r.text;
            EXPECT_EQ(codes.geographic, r.geographic) << r.text;
        }
        EXPECT_EQ(messages, r.message);
    }
}

// The 1 mm bounds of a text's TOWGS84 translations and, where the text names
// the CRS's own datum, of its semi-minor axis: ED50's text within them is
// 4230, 2 mm or 0.5 m off is no code (the datum shifts or the ellipsoid
// moves the positions by that much).
TEST(EpsgIdentifyChecks, ShiftAndSemiMinorAxisWithinOneMillimetre)
{
    // A registry of its own: the TOWGS84 search loads the areas of use.
    epsg_registry searching(epsg_test::dataset_path);
    ASSERT_TRUE(searching.is_loaded());
    std::string err;
    const std::string ed50 = searching.crs_wkt(4230, true, 0, &err);
    const std::string towgs84 = "TOWGS84[-89.5,-93.8,-123.1,";
    const std::string spheroid = "6378388,297,";
    ASSERT_NE(ed50.find(towgs84), std::string::npos) << ed50;
    ASSERT_NE(ed50.find(spheroid), std::string::npos) << ed50;
    // International 1924's inverse flattening whose semi-minor axis is
    // the given metres longer.
    const auto flattening = [](double longer) {
        const double a = 6378388.0;
        const double b = a * (1.0 - 1.0 / 297.0) + longer;
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", a / (a - b));
        return "6378388," + std::string(text) + ",";
    };
    struct row {
        const char* legend;
        std::string text;
        epsg_code code;
    };
    const row rows[] = {
        {"as written", ed50, 4230},
        {"dx 0.9 mm off", ic_replaced(ed50, towgs84, "TOWGS84[-89.5009,-93.8,-123.1,"), 4230},
        {"dy 0.9 mm off", ic_replaced(ed50, towgs84, "TOWGS84[-89.5,-93.7991,-123.1,"), 4230},
        {"dx 2 mm off", ic_replaced(ed50, towgs84, "TOWGS84[-89.502,-93.8,-123.1,"), 0},
        {"dz 2 mm off", ic_replaced(ed50, towgs84, "TOWGS84[-89.5,-93.8,-123.098,"), 0},
        {"dx 0.5 m off", ic_replaced(ed50, towgs84, "TOWGS84[-90,-93.8,-123.1,"), 0},
        {"semi-minor axis 0.5 mm longer", ic_replaced(ed50, spheroid, flattening(0.0005)), 4230},
        {"semi-minor axis 0.5 mm shorter", ic_replaced(ed50, spheroid, flattening(-0.0005)), 4230},
        {"semi-minor axis 2 mm longer", ic_replaced(ed50, spheroid, flattening(0.002)), 0},
        {"semi-minor axis 7 mm shorter", ic_replaced(ed50, spheroid, flattening(-0.007)), 0},
        {"semi-minor axis 0.72 m longer", ic_replaced(ed50, spheroid, flattening(0.72)), 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        wkt::wkt_object tree = ic_anonymous_tree(r.text, false);
        epsg_crs_codes codes;
        EXPECT_EQ(searching.identify_crs(&tree, codes), r.code != 0) << r.text;
        EXPECT_EQ(codes.geographic, r.code) << r.text;
    }
}

// ESRI's Krovak is Krovak (North Orientated) only with the whole turn to
// east and north (X_Scale -1, Y_Scale 1, XY_Plane_Rotation 90); with one of
// the three as the south-west grid states it the axes are mirrored or
// turned, and no EPSG CRS is the text. (PROJ 9.1.1 reads every ESRI Krovak
// as north orientated, so cs2cs measures none of these.)
TEST(EpsgIdentifyChecks, EsriKrovakIsNorthOrientatedOnlyWithTheWholeTurn)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string esri_5514;
    for (const std::string& line : epsg_test::data_rows("epsg_identify_effect.txt"))
        if (line.rfind("5514 WKT1_ESRI as written\t", 0) == 0)
            esri_5514 = line.substr(line.rfind('\t') + 1);
    ASSERT_FALSE(esri_5514.empty());
    const std::pair<const char*, const char*> half_turns[] = {
        {"\"X_Scale\",-1.0]", "\"X_Scale\",1.0]"},
        {"\"Y_Scale\",1.0]", "\"Y_Scale\",-1.0]"},
        {"\"XY_Plane_Rotation\",90.0]", "\"XY_Plane_Rotation\",0.0]"},
    };
    epsg_crs_codes codes;
    ASSERT_TRUE(registry.identify_crs_text(esri_5514, codes));
    EXPECT_EQ(codes.projected, 5514);
    for (const auto& [from, to] : half_turns) {
        const std::string text = ic_replaced(esri_5514, from, to);
        EXPECT_FALSE(registry.identify_crs_text(text, codes)) << to;
        EXPECT_EQ(codes.projected, 0) << to;
    }
}

} // namespace

namespace {

// WKT1 has no ellipsoidal height in a GEOGCS: a text states one by a third
// AXIS (as stored texts may, read in metres as the WKT builder reads them;
// PROJ reads that axis in degrees, and cs2cs refuses the text), or beside an
// ellipsoidal VERT_CS with AUTHORITY elements of the 2D CRS or of codes the
// dataset lacks (GDAL's 8403 names 9069). The answer is the geographic 3D
// CRS of the dataset, or none; never the 2D one.
TEST(EpsgIdentifyChecks, TextsStatingAHeightGiveAGeographic3DCodeOfTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::string wgs84 = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                              "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]";
    const std::string axes = ",AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST]";
    const std::string height = ",AXIS[\"Ellipsoidal height\",UP]";
    // projinfo -o WKT1_GDAL --single-line -q --allow-ellipsoidal-height-as-vertical-crs EPSG:8403 (PROJ 9.1.1)
    const std::string etrf2014 =
        "COMPD_CS[\"ETRF2014 + Ellipsoid (metre)\",GEOGCS[\"ETRF2014\",DATUM[\"European_Terrestrial_Reference_"
        "Frame_2014\",SPHEROID[\"GRS 1980\",6378137,298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],AUTHORITY["
        "\"EPSG\",\"1206\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\","
        "0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"9069\"]],VERT_CS[\"Ellipsoid "
        "(metre)\",VERT_DATUM[\"Ellipsoid\",2002],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS["
        "\"Ellipsoidal height\",UP]]]";
    struct row {
        const char* legend;
        std::string text;
        epsg_code geographic;
    };
    const row rows[] = {
        {"three axes", wgs84 + axes + height + "]", 4979},
        {"three axes renamed", ic_replaced(wgs84, "\"WGS 84\",DATUM", "\"Renamed\",DATUM") + axes + height + "]",
         4979},
        {"three axes with the 2D code", wgs84 + axes + height + ",AUTHORITY[\"EPSG\",\"4326\"]]", 4979},
        {"two axes", wgs84 + axes + "]", 4326},
        {"ESRI's LINUNIT in metres", wgs84 + ",LINUNIT[\"Meter\",1.0]]", 4979},
        {"ESRI's LINUNIT in feet", wgs84 + ",LINUNIT[\"Foot\",0.3048]]", 0},
        {"GDAL's 8403: a 2D code the dataset lacks", etrf2014, 8403},
        {"GDAL's 8403 in feet", ic_replaced(etrf2014, "UNIT[\"metre\",1,", "UNIT[\"foot\",0.3048,"), 0},
        {"a 2D text's code the dataset lacks", wgs84 + ",AUTHORITY[\"EPSG\",\"9069\"]]", 4326},
        {"a 2D text's code of another kind", wgs84 + ",AUTHORITY[\"EPSG\",\"32631\"]]", 4326},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        epsg_crs_codes codes;
        EXPECT_EQ(registry.identify_crs_text(r.text, codes), r.geographic != 0) << r.text;
        EXPECT_EQ(codes.geographic, r.geographic) << r.text;
        EXPECT_EQ(codes.compound, 0);
        EXPECT_EQ(codes.vertical, 0);
    }
}

} // namespace
