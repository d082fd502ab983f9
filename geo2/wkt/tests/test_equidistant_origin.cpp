// Equidistant cylindrical texts with a latitude of origin: northings start
// there, as PROJ reads WKT1's latitude_of_origin, on the sphere, under ESRI's
// authority and on the ellipsoid; PROJ's texts of ESRI's spherical CRS; and
// the writer's text of each builds back into the same projection.
// References: tests/data/equidistant_reference.txt (cs2cs and GeodSolve, by
// make_equidistant_reference.sh) and esri_equidistant_reference.txt
// (projinfo and cs2cs, by make_esri_equidistant_reference.sh).
#include "geo2/grids/projection_holder.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;

// One point of the reference text, with lon and lat in degrees. When northing_only is set, the
// line gave no easting, so x keeps its 0 and must not be compared.
struct reference_point {
    bool northing_only = false;
    double lon = 0, lat = 0, x = 0, y = 0;
};

// The CRS text and its points come from separate lines of the reference file. A name that has
// points but no wkt line is left with an empty wkt.
struct reference_case {
    std::string wkt;
    std::vector<reference_point> points;
};

// Reads tab-separated lines of two forms: "wkt", name, CRS text; or name, values. For example, the
// values "northing 10 20 -> 5" give lon 10, lat 20, y 5 and northing_only. A file that cannot be
// opened gives an empty map, not an error.
std::map<std::string, reference_case> reference_cases(const char* file = "equidistant_reference.txt")
{
    std::map<std::string, reference_case> out;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        // Splitting at tabs alone keeps the blanks inside a CRS text, so a whole WKT stays one
        // field.
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        // Both kinds of line reach their case through operator[], so a case's wkt line may stand
        // before or after its points.
        if (fields[0] == "wkt") {
            out[fields[1]].wkt = fields[2];
            continue;
        }
        std::stringstream values(fields[1]);
        reference_point p;
        std::string word, arrow;
        // rfind with position 0 matches only at the start of the field. The word itself is then
        // read and dropped, as is the arrow, so that the next extraction meets a number.
        if (fields[1].rfind("northing", 0) == 0) {
            p.northing_only = true;
            values >> word >> p.lon >> p.lat >> arrow >> p.y;
        } else {
            values >> p.lon >> p.lat >> arrow >> p.x >> p.y;
        }
        out[fields[0]].points.push_back(p);
    }
    return out;
}

const double degree = M_PI / 180.0;

// The projection takes longitude first and both angles in radians, hence the factor on the file's
// degrees.
g::vertex3 project(const recording_manager& m, const reference_point& p)
{
    return m.map_projection()->apply(g::vertex3(p.lon * degree, p.lat * degree, 0.0));
}

// Compares forward results with the reference to 1e-4, then takes them back through the inverse.
// The 1e-9 degree allowed there is about 0.1 mm on an Earth-sized body.
void expect_reference(const recording_manager& m, const std::string& name, const reference_case& c)
{
    ASSERT_NE(m.map_projection(), nullptr) << name;
    for (const reference_point& p : c.points) {
        const g::vertex3 xy = project(m, p);
        if (!p.northing_only) {
            EXPECT_NEAR(xy.x, p.x, 1e-4) << name << " " << p.lon << " " << p.lat;
        }
        EXPECT_NEAR(xy.y, p.y, 1e-4) << name << " " << p.lon << " " << p.lat;
        // The inverse gets the computed position rather than the reference's rounded one, so the
        // file's rounding does not enter the latitude check.
        const g::vertex3 back = m.map_projection()->inverse()->apply(xy);
        EXPECT_NEAR(back.y / degree, p.lat, 1e-9) << name;
    }
}

TEST(EquidistantOrigin, NorthingsStartAtTheLatitudeOfOriginAsProjReadsIt)
{
    const auto cases = reference_cases();
    // Without this count an empty or unread file would pass, because the loop below would have
    // nothing to test.
    ASSERT_EQ(cases.size(), 5u);
    for (const auto& [name, c] : cases) {
        recording_manager m;
        g::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text("[" + c.wkt + "]", m, true))
            << name << ": " << builder.message_text();
        expect_reference(m, name, c);
    }
}

TEST(EquidistantOrigin, EsrisSphericalCrsAreProjectedAsProjProjectsThem)
{
    const auto cases = reference_cases("esri_equidistant_reference.txt");
    ASSERT_EQ(cases.size(), 18u);
    for (const auto& [name, c] : cases) {
        recording_manager m;
        g::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text("[" + c.wkt + "]", m, true)) << name;
        expect_reference(m, "ESRI:" + name, c);
    }
}

TEST(EquidistantOrigin, TheWritersTextBuildsBackIntoTheSameProjection)
{
    auto all = reference_cases();
    // merge moves over only the names not yet present, so a name found in both files would keep
    // the case of the first.
    all.merge(reference_cases("esri_equidistant_reference.txt"));
    for (const auto& [name, c] : all) {
        recording_manager m;
        g::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text("[" + c.wkt + "]", m, true)) << name;
        g::wkt::object_writer writer;
        // The text is made from the projection and datum that were read, not copied from the
        // input, so whatever reading or writing loses shows up below.
        const std::string text = writer.projected_crs_to_text(m, *m.projection(), *m.datum_at(0), nullptr, true);
        recording_manager again;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text("[" + text + "]", again, true)) << text;
        // The rebuilt projection is held against the outside reference values, not against the
        // first manager, so an error common to both still fails.
        expect_reference(again, name + " written as " + text, c);
    }
}


// On a strongly flattened body the origin's arc moved into the false northing
// is the same arc the projection measures: the origin lands on the false origin
// (Jupiter's flattening 1/15.4; a truncated series there is metres off).
TEST(EquidistantOrigin, OnAFlattenedBodyTheOriginLandsOnTheFalseOrigin)
{
    // The origins lie in both hemispheres, and none equals the standard parallel of 10, so mixing
    // up the two latitudes would move the result.
    for (const double phi0 : {-60.0, 25.0, 40.0, 75.0}) {
        const std::string wkt =
            "PROJCS[\"eqc\",GEOGCS[\"Jupiter\",DATUM[\"Jupiter\",SPHEROID[\"Jupiter\",71492000,15.4144028950]],"
            "PRIMEM[\"Reference_Meridian\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Equirectangular\"],"
            "PARAMETER[\"standard_parallel_1\",10],PARAMETER[\"latitude_of_origin\"," +
            std::to_string(phi0) +
            "],PARAMETER[\"central_meridian\",20],PARAMETER[\"false_easting\",1000],"
            "PARAMETER[\"false_northing\",2000],UNIT[\"metre\",1]]";
        recording_manager m;
        g::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text("[" + wkt + "]", m, true)) << builder.message_text();
        ASSERT_NE(m.map_projection(), nullptr);
        // This is the point on the central meridian at the latitude of origin, so only the false
        // easting 1000 and false northing 2000 may remain.
        const g::vertex3 xy = m.map_projection()->apply(g::vertex3(20 * degree, phi0 * degree, 0.0));
        EXPECT_NEAR(xy.x, 1000.0, 1e-6) << phi0;
        EXPECT_NEAR(xy.y, 2000.0, 1e-6) << phi0;
    }
}

} // namespace
