// GEOCCS texts: read into a geocentric manager with the datum of a GEOGCS
// and the GEOCCS's length unit, written back as a GEOCCS, and refused with a
// message where no geocentric CRS can stand.
#include "geo2/objects/unit_of_measure.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/wkt/coordinate_manager_interface.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;

// projinfo -o WKT1_GDAL --single-line -q EPSG:4978 (PROJ 9.1.1)
const std::string proj_4978 =
    "GEOCCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,AUTHORITY[\"EPSG\",\"7030\"]],"
    "AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"metre\",1,AUTHORITY["
    "\"EPSG\",\"9001\"]],AXIS[\"Geocentric X\",OTHER],AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric Z\",NORTH],"
    "AUTHORITY[\"EPSG\",\"4978\"]]";

// Uses a new builder for each text, so the message belongs to that text alone. It is overwritten
// on success as well as on failure, which lets a test reuse one string for several calls.
bool build(const std::string& text, recording_manager& m, std::string& message)
{
    w::object_builder builder;
    const bool ok = builder.build_coordinate_manager_from_text("[" + text + "]", m, true);
    message = builder.message_text();
    return ok;
}

TEST(GeocentricBuilder, ProjsGeoccsIsAGeocentricManagerAndIsWrittenBackAsOne)
{
    recording_manager m;
    std::string message;
    ASSERT_TRUE(build(proj_4978, m, message)) << message;
    EXPECT_TRUE(m.is_geocentric());
    EXPECT_EQ(m.coordinate_kind(true), w::coordinate_kind_geocentric_internal);
    // Pins the number beside the enumerator, so renumbering the coordinate kinds fails here even
    // though the line above would still hold.
    EXPECT_EQ(m.coordinate_kind(true), 4113);
    ASSERT_EQ(m.datum_count(), 1);
    EXPECT_DOUBLE_EQ(m.datum_at(0)->ellipsoid().semi_major_axis(), 6378137.0);
    EXPECT_EQ(m.length_unit().factor(), 1.0);
    EXPECT_EQ(m.name(), "WGS 84");

    w::object_writer writer;
    const std::string written = writer.crs_to_text(m, *m.datum_at(0), nullptr, false);
    // DATUM has to follow the name directly, since a GEOCCS holds its datum itself and not through
    // a GEOGCS.
    EXPECT_EQ(written.rfind("GEOCCS[\"WGS 84\",DATUM[", 0), 0u) << written;
    EXPECT_NE(written.find("AXIS[\"Geocentric X\",OTHER],AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric Z\",NORTH]"),
              std::string::npos)
        << written;
    EXPECT_EQ(written.find("GEOGCS"), std::string::npos) << written;
    recording_manager again;
    ASSERT_TRUE(build(written, again, message)) << message << "\n" << written;
    EXPECT_TRUE(again.is_geocentric());
    // SPHEROID gives the semi-major axis and the inverse flattening, so the semi-minor axis is
    // derived at each reading. Exact equality therefore needs enough written digits to restore the
    // same doubles.
    EXPECT_EQ(again.datum_at(0)->ellipsoid().semi_minor_axis(), m.datum_at(0)->ellipsoid().semi_minor_axis());

    // In kilometres the unit is the GEOCCS's.
    recording_manager km;
    std::string in_km = proj_4978;
    // The whole UNIT goes, its AUTHORITY included, so that the metre's code 9001 does not stay
    // beside a factor of 1000. If the text were not found, replace would throw instead of testing
    // metres again.
    in_km.replace(in_km.find("UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]"),
                  std::string("UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]").size(), "UNIT[\"kilometre\",1000]");
    ASSERT_TRUE(build(in_km, km, message)) << message;
    EXPECT_EQ(km.length_unit().factor(), 1000.0);
}

TEST(GeocentricBuilder, WhereNoGeocentricCrsCanStandTheTextIsRefused)
{
    const std::string datum = "DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]";
    const std::string vertical = "VERT_CS[\"EGM96 height\",VERT_DATUM[\"EGM96 geoid\",2005],UNIT[\"metre\",1]]";
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"GEOCCS[\"no datum\",PRIMEM[\"Greenwich\",0],UNIT[\"metre\",1]]", "A geocentric CRS needs a DATUM."},
        {"GEOCCS[\"in degrees\"," + datum + ",PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433,"
         "AUTHORITY[\"EPSG\",\"9102\"]]]",
         "must be a length"},
        {"COMPD_CS[\"X Y Z + H\"," + proj_4978 + "," + vertical + "]", "cannot be part of a Compound CRS"},
    };
    // Each expected message is searched for as a part of the whole, so other text may stand around
    // it.
    for (const auto& c : cases) {
        recording_manager m;
        std::string message;
        EXPECT_FALSE(build(c.text, m, message)) << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // A refused text may leave the manager partly filled, but not geocentric without a datum,
        // a state in which datum_at(0) would have nothing to give.
        EXPECT_FALSE(m.is_geocentric() && m.datum_count() == 0);
    }
}

} // namespace
