// The codes whose texts lost values or named them so that other readers
// misread them: every conversion parameter and unit of the dataset read
// back from the text by the library's WKT tree, and the texts moved by PROJ
// (its stored numbers) as PROJ moves the EPSG codes, within a millimetre.
#include "epsg_test_support.h"

#include "foundation/dms_angle.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Radians in a degree, for handing the degrees of PROJ's points to the library's projection.
constexpr double nc_degree = 0.017453292519943295;

// The codes of the table; style 1 where the underscore names matter.
struct named_code {
    epsg_code code;
    // 0 asks for the library's own names, other values for the underscore names. A code stands
    // twice, as 3031 and 2056 do, where both texts are of interest.
    int style;
    const char* why;
};

const named_code named_codes[] = {
    {3031, 1, "polar stereographic B: latitude_of_origin"},
    {3032, 1, "polar stereographic B"},
    {3275, 1, "polar stereographic B"},
    {3293, 1, "polar stereographic B"},
    {3411, 1, "polar stereographic B"},
    {3413, 1, "polar stereographic B"},
    {3976, 1, "polar stereographic B"},
    {3995, 1, "polar stereographic B"},
    {3996, 1, "polar stereographic B"},
    {5890, 1, "polar stereographic B"},
    {3031, 0, "polar stereographic B in the library's own names"},
    {3410, 1, "cylindrical equal area (spherical)"},
    {6933, 1, "cylindrical equal area"},
    {2056, 1, "Hotine variant B"},
    {21781, 1, "Hotine variant B"},
    {29873, 1, "Hotine variant B"},
    {2056, 0, "Hotine variant B in the library's own names"},
    {5221, 0, "Krovak: the cone axis"},
    {5514, 0, "Krovak"},
    {8353, 0, "Krovak"},
    {2065, 0, "Krovak on Ferro"},
    {5513, 0, "Krovak"},
    {8352, 0, "Krovak"},
    {3167, 0, "RSO in Sears chains: the UNIT"},
    {6244, 0, "Colombia Urban: the plane height"},
    {6275, 0, "Colombia Urban"},
};

// Writes the CRS text in one naming style. The style is set for the registry and not passed with
// the call, so it is set before the text is written and put back to 0 afterwards; otherwise later
// crs_wkt calls on this registry would inherit it. A null err is allowed.
std::string text_of(epsg_registry& registry, epsg_code code, int style, std::string* err)
{
    wkt_naming::set_style(registry, style);
    std::string text = registry.crs_wkt(code, false, style != 0 ? 1 : 0, err);
    wkt_naming::set_style(registry, 0);
    return text;
}

// The factor to metres of the unit of a coordinate system's axes.
double axis_unit_factor(const epsg_test::dataset_reader& reader, epsg_code crs)
{
    // Stays 0 when the query has no row, which no real unit factor can match.
    double factor = 0.0;
    // DISTINCT folds the axes that share a unit into one row. The factor is a quotient in the
    // dataset, factor_b over factor_c, and has to be divided out before it can be compared with
    // the one in a UNIT.
    reader.rows("SELECT DISTINCT u.factor_b / u.factor_c FROM epsg_coordinatereferencesystem c JOIN "
                "epsg_coordinateaxis a ON a.coord_sys_code = c.coord_sys_code JOIN epsg_unitofmeasure u ON "
                "u.uom_code = a.uom_code WHERE c.coord_ref_sys_code = " +
                    std::to_string(crs),
                [&](sqlite3_stmt* s) { factor = sqlite3_column_double(s, 0); });
    return factor;
}

TEST(EpsgNamedCodes, TextsCarryEveryValueOfTheDataset)
{
    // text_of switches the naming style of the registry it is given, so the test works on one of
    // its own.
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    const epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    for (const named_code& c : named_codes) {
        SCOPED_TRACE(std::to_string(c.code) + " style " + std::to_string(c.style) + ": " + c.why);
        std::string err;
        const std::string text = text_of(registry, c.code, c.style, &err);
        ASSERT_FALSE(text.empty()) << err;
        EXPECT_EQ(err, "");
        const wkt::wkt_object tree(text);
        const wkt::wkt_object* projcs = tree.find("PROJCS");
        ASSERT_NE(projcs, nullptr);
        // The dataset's values in degrees (packed DMS taken apart) or as
        // stored (lengths in the CRS's unit, scales).
        std::vector<double> expected;
        // The path runs from the CRS to its projection conversion and on to that conversion's
        // parameter values, past the registry's own code, so the expected numbers do not depend on
        // what is tested.
        reader.rows("SELECT p.parameter_value, p.uom_code FROM epsg_coordoperationparamvalue p JOIN "
                    "epsg_coordinatereferencesystem c ON c.projection_conv_code = p.coord_op_code WHERE "
                    "c.coord_ref_sys_code = " +
                        std::to_string(c.code),
                    [&](sqlite3_stmt* s) {
                        const double value = sqlite3_column_double(s, 0);
                        const int uom = sqlite3_column_int(s, 1);
                        // Packed 46.30 means 46 degrees 30 minutes, thus 46.5. The tiny addition,
                        // about 2e-14 at 46, keeps a value whose double lies just below its
                        // decimal from losing a minute or second when it is taken apart.
                        expected.push_back(uom == 9110 ? Hvl::packed_dms_to_degrees(value + value * 5e-16) : value);
                    });
        std::vector<double> written;
        // Only direct children of the PROJCS are read. Value 0 of a PARAMETER is its name and
        // value 1 the number.
        for (const wkt::wkt_object& child : projcs->children())
            if (child.keyword() == "PARAMETER")
                written.push_back(child.value_as_double(1));
        // Has to stop the test when the counts differ, since the loop below indexes both lists
        // with one counter.
        ASSERT_EQ(written.size(), expected.size()) << text;
        // Text and query may give the parameters in different orders, so the values are compared
        // sorted, without regard to their names. The names are the matter of the next test.
        std::sort(expected.begin(), expected.end());
        std::sort(written.begin(), written.end());
        // The tolerance is relative above 1 and absolute below: a false easting of 2600000 may be
        // off by 0.00026, a scale near 1 by 1e-10.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(written[i], expected[i], 1e-10 * std::max(1.0, std::fabs(expected[i]))) << text;
        // find_child looks at the PROJCS's own UNIT, the linear one. A search of the whole tree
        // could meet the angular UNIT of the GEOGCS instead.
        const wkt::wkt_object* unit = projcs->find_child("UNIT");
        ASSERT_NE(unit, nullptr) << text;
        EXPECT_NEAR(unit->value_as_double(1), axis_unit_factor(reader, c.code), 1e-12) << text;
    }
    // The vertical CS named in British feet of 1936.
    const std::string poolbeg = registry.crs_wkt(5754, false, 0, nullptr);
    const wkt::wkt_object tree(poolbeg);
    ASSERT_NE(tree.find("UNIT"), nullptr) << poolbeg;
    EXPECT_EQ(tree.find("UNIT")->name(), "British foot (1936)");
    EXPECT_NEAR(tree.find("UNIT")->value_as_double(1), axis_unit_factor(reader, 5754), 1e-12);
    // The factor is checked against the dataset and against the number itself. It differs from the
    // international foot, 0.3048, by only 7.5e-7, which a tolerance of 1e-12 tells apart.
    EXPECT_NEAR(tree.find("UNIT")->value_as_double(1), 0.3048007491, 1e-12);
}

// The names other readers know in the underscore style; the library's own
// names stay in the plain style, and its builder reads both.
TEST(EpsgNamedCodes, UnderscoreStyleNamesOtherReadersKnow)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    struct name_case {
        epsg_code code;
        int style;
        const char* projection;
        const char* parameter; // present
        const char* absent;    // not present
    };
    // The two rows of 3031 mirror each other: the parameter that one style must have is the one
    // the other must not have. Styles 1 and 2 look alike to crs_wkt, which gets 1 for both; only
    // set_style sees the difference.
    const name_case cases[] = {
        {3031, 2, "Polar_Stereographic", "latitude_of_origin", "standard_parallel_1"},
        {3031, 0, "Polar Stereographic Variant B", "standard_parallel_1", "latitude_of_origin"},
        {6933, 2, "Cylindrical_Equal_Area", "standard_parallel_1", "latitude_of_origin"},
        {3410, 2, "Cylindrical_Equal_Area", "standard_parallel_1", "latitude_of_origin"},
        {2056, 2, "Hotine_Oblique_Mercator_Azimuth_Center", "latitude_of_center", "latitude_of_origin"},
        {2056, 0, "Oblique Mercator", "latitude_of_center", "latitude_of_origin"},
        {5514, 0, "Krovak North Orientated", "azimuth", "rectified_grid_angle"},
        {6244, 0, "Colombia Urban", "projection_plane_origin_height", "scale_factor"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " style " + std::to_string(c.style));
        const wkt::wkt_object tree(text_of(registry, c.code, c.style, nullptr));
        ASSERT_NE(tree.find("PROJECTION"), nullptr);
        EXPECT_EQ(tree.find("PROJECTION")->name(), c.projection);
        EXPECT_NE(tree.find_named("PARAMETER", c.parameter), nullptr);
        EXPECT_EQ(tree.find_named("PARAMETER", c.absent), nullptr);
    }
}

// Longitude and latitude in degrees, then PROJ's coordinates in metres, once from the WKT text and
// once from the EPSG code.
struct proj_point {
    double lon, lat, x_text, y_text, x_epsg, y_epsg;
};

// What the data file holds of one code. A field whose kind of line is missing keeps its default,
// so an empty refused means that PROJ read the text.
struct proj_record {
    int style = 0;
    std::string text;
    std::vector<proj_point> points;
    double unit = 0.0;
    std::string refused; // PROJ's message where it cannot read the text
};

// Reads lines of a kind, a code and the rest, and gathers them by code, in whatever order they
// come. Blank lines, those starting with # and kinds not known here add no values.
std::map<epsg_code, proj_record> proj_records()
{
    std::map<epsg_code, proj_record> out;
    std::ifstream in(epsg_test::data_dir + "/epsg_proj_named_codes.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind;
        epsg_code code = 0;
        fields >> kind >> code;
        // The first line of a code creates its record. A line whose code cannot be read lands
        // under 0 and so raises the number of records that the test counts.
        proj_record& r = out[code];
        if (kind == "text") {
            fields >> r.style;
            // Drops the one blank after the style, so that getline takes the rest of the line with
            // the blanks inside the WKT names. Left in, it would make the text differ from the
            // registry's.
            fields.ignore(1);
            std::getline(fields, r.text);
        } else if (kind == "point") {
            proj_point p{};
            fields >> p.lon >> p.lat >> p.x_text >> p.y_text >> p.x_epsg >> p.y_epsg;
            r.points.push_back(p);
        } else if (kind == "unit") {
            fields >> r.unit;
        } else if (kind == "refused") {
            fields.ignore(1);
            std::getline(fields, r.refused);
        }
    }
    return out;
}

// Builds the text into a new manager and returns null when the builder fails, so a half-filled
// manager never reaches the caller. The message is handed out in both cases.
std::unique_ptr<wkt_test::recording_manager> built(const std::string& text, std::string& message)
{
    auto manager = std::make_unique<wkt_test::recording_manager>();
    wkt::object_builder builder;
    if (!builder.build_coordinate_manager_from_text(text, *manager, true))
        manager.reset();
    message = builder.message_text();
    return manager;
}

TEST(EpsgNamedCodes, TextsMoveAsProjMovesTheCodes)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    const auto records = proj_records();
    // Checked before the loop, because a missing or shortened data file would otherwise let the
    // test pass with little or nothing compared.
    ASSERT_EQ(records.size(), 52u);
    int moved_by_the_library = 0;
    for (const auto& [code, r] : records) {
        SCOPED_TRACE(std::to_string(code) + " style " + std::to_string(r.style));
        // The text PROJ was given is the one the registry writes.
        EXPECT_EQ(text_of(registry, code, r.style, nullptr), r.text);
        // A vertical CRS has no points to move; its record holds the unit factor PROJ read
        // instead.
        if (code == 5754) {
            EXPECT_NEAR(r.unit, 0.3048007491, 1e-12);
            continue;
        }
        // Krovak (North Orientated) has no WKT1 name PROJ reads with its
        // parameters; the values are in the text all the same.
        const bool north_orientated_krovak = code == 5221 || code == 5514 || code == 8353;
        // Compared as an equality, so it fails both when PROJ refuses another code and when it
        // reads one of these three.
        EXPECT_EQ(!r.refused.empty(), north_orientated_krovak) << r.refused;
        if (north_orientated_krovak)
            continue;
        ASSERT_EQ(r.points.size(), 5u);
        // Both sides are PROJ's stored numbers here. Agreement shows that the text says the same
        // as the code, before the library's own projection comes in.
        for (const proj_point& p : r.points) { // metres
            EXPECT_NEAR(p.x_text, p.x_epsg, 1e-3) << p.lon << " " << p.lat;
            EXPECT_NEAR(p.y_text, p.y_epsg, 1e-3) << p.lon << " " << p.lat;
        }
        // Where the library has the projection, its builder moves the text
        // to PROJ's numbers of the code.
        std::string message;
        const auto manager = built(r.text, message);
        const bool has_projection = manager != nullptr && manager->map_projection() != nullptr;
        const epsg_code method = registry.conversion_method_table().at(registry.projection_conversion_of_crs(code));
        // EPSG's method numbers: 9829 is polar stereographic variant B, 9815 and 9812 are Hotine
        // variants B and A. For other methods the map projection has to be absent, so support
        // added to the builder shows up here as well.
        const bool expected = method == 9829 || method == 9815 || method == 9812;
        EXPECT_EQ(has_projection, expected) << message;
        if (!has_projection)
            continue;
        ++moved_by_the_library;
        // The projection takes longitudes from the CRS's prime meridian
        // (Bern for 21780) and gives metres.
        const double meridian = manager->current_datum()->meridian().longitude();
        for (const proj_point& p : r.points) {
            // The points' longitudes count from Greenwich. For a CRS on Bern, about 7.44 degrees
            // east, a point at that longitude goes in as 0. The meridian is in radians already, so
            // it is subtracted after the conversion.
            const vertex3 grid =
                manager->map_projection()->apply(vertex3(p.lon * nc_degree - meridian, p.lat * nc_degree, 0.0));
            EXPECT_NEAR(grid.x, p.x_epsg, 1e-3) << p.lon << " " << p.lat;
            EXPECT_NEAR(grid.y, p.y_epsg, 1e-3) << p.lon << " " << p.lat;
        }
    }
    // With 5754 and the three Krovak codes among the 52 records, 48 get as far as the builder and
    // 8 of them have methods it does not project.
    EXPECT_EQ(moved_by_the_library, 40);
}

} // namespace
