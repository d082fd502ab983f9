// Geocentric CRS and the empty definition in CRS transforms: the registry's
// GEOCCS texts and PROJ's read into geocentric managers, geographic 3D and
// geocentric positions moved both ways against PROJ's cct
// (tests/data/make_geocentric_reference.sh), and transforms to or from the
// CRS of the empty text refused with a reason.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/crs_transform_fixture.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;

// Returns the WKT by value, so the caller can use the text after the registry is unlocked. An
// unknown code gives an empty string, with the reason in err when the caller passes one.
std::string registry_text(int64_t code, std::string* err = nullptr)
{
    auto r = mgrtest::guarded_registry();
    // The guard holds the registry's mutex until the function returns, so the query below runs
    // wholly under the lock.
    const std::lock_guard lock(*r.mutex);
    return r.registry->crs_wkt(code, false, 0, err);
}

// Builds the entry from the code alone, without going through registry_text. A failure is not
// raised here: it shows in ok and message, which the tests check before they use the entry.
g::CrsEntry epsg_entry(int64_t code)
{
    g::CrsEntry e(mgrtest::guarded_registry());
    e.SetUpFromEpsg(code);
    return e;
}

class GeocentricCrs : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so without the dataset a test
    // stops here with one clear message instead of a row of misleading ones.
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            GTEST_FAIL() << "EPSG dataset cannot be opened";
    }
};

TEST_F(GeocentricCrs, TheRegistryWritesAGeoccsThatBuildsAGeocentricManager)
{
    for (const int64_t code : {4978, 4936, 7789}) {
        const std::string text = registry_text(code);
        // rfind with position 0 can match at the very start and nowhere else, so the result is 0
        // when the text opens with the keyword and npos otherwise.
        ASSERT_EQ(text.rfind("GEOCCS[", 0), 0u) << code << ": " << text;
        // The comma after the 1 pins the factor: a unit of 1000 or of 1.5 would not match.
        EXPECT_NE(text.find("UNIT[\"meter\",1,"), std::string::npos) << text;
        EXPECT_NE(text.find("AXIS[\"Geocentric Z\",NORTH]"), std::string::npos) << text;
        const g::CrsEntry e = epsg_entry(code);
        ASSERT_TRUE(e.ok) << code << ": " << e.message;
        EXPECT_TRUE(e.IsGeocentric());
        EXPECT_EQ(e.epsg_code, code);
        EXPECT_EQ(e.id, static_cast<uint64_t>(code));
        EXPECT_EQ(e.horizontal_unit_factor, 1.0);
        EXPECT_EQ(e.vertical_unit_factor, 1.0);
        ASSERT_TRUE(e.manager);
        EXPECT_TRUE(e.manager->is_geocentric());
        EXPECT_EQ(e.manager->coordinate_kind(true), 4113);
    }
    // Its geographic 3D twin is a GEOGCS with an ellipsoidal height, which
    // the entry takes as the 3D CRS itself: no compound, no geocentric.
    EXPECT_EQ(registry_text(4979).rfind("COMPD_CS[", 0), 0u);
    // The registry's text of 4979 opens with COMPD_CS, yet the entry set up from the code reports
    // no compound. The keyword of the text therefore does not tell what the entry will say.
    const g::CrsEntry twin = epsg_entry(4979);
    ASSERT_TRUE(twin.ok) << twin.message;
    EXPECT_FALSE(twin.IsGeocentric());
    EXPECT_FALSE(twin.compound);
    EXPECT_EQ(twin.epsg_code, 4979);
    EXPECT_EQ(twin.vertical_unit_factor, 1.0);
    ASSERT_TRUE(twin.manager);
    EXPECT_FALSE(twin.manager->is_geocentric());
}

// One pairing of CRSs with the reference points that serve it. Several pairings share a name: the
// three WGS84 ones, 2D code 4326 included, are held against the same six points.
struct geocentric_case {
    const char* name;      // case of geocentric_reference.txt
    int64_t geographic;    // geographic 3D (or 2D) CRS
    int64_t geocentric;    // its geocentric CRS
    bool projinfo_text;    // the geocentric end from PROJ's GEOCCS text
};

// Moves every reference point forward and back with two separate transforms, so an error made in
// one direction cannot cancel out in the other.
TEST_F(GeocentricCrs, GeographicAndGeocentricPositionsMoveAsCctMovesThem)
{
    // The texts are looked up by the code written as a decimal string, "4978" for instance. The
    // lookup with at throws if the file has no such key, so a missing text cannot pass as an empty
    // definition.
    const auto projinfo = mgrtest::keyed_lines("geocentric_projinfo.txt");
    const geocentric_case cases[] = {
        {"WGS84", 4979, 4978, false}, {"WGS84", 4979, 4978, true}, {"WGS84", 4326, 4978, false},
        {"GRS80", 4937, 4936, false}, {"GRS80", 4937, 4936, true},
    };
    for (const geocentric_case& c : cases) {
        const g::CrsEntry geographic = epsg_entry(c.geographic);
        const g::CrsEntry geocentric =
            c.projinfo_text ? g::CrsEntry(mgrtest::guarded_registry(), projinfo.at(std::to_string(c.geocentric)))
                            : epsg_entry(c.geocentric);
        ASSERT_TRUE(geographic.ok && geocentric.ok) << c.geocentric << ": " << geocentric.message;
        // Both transforms are given the addresses of the entries, which are declared first in the
        // loop body and so outlive them.
        g::CrsTransform to(mgrtest::guarded_registry(), nullptr, &geographic, &geocentric);
        g::CrsTransform from(mgrtest::guarded_registry(), nullptr, &geocentric, &geographic);
        ASSERT_TRUE(to.valid && from.valid) << to.message << from.message;
        // The two ends share a datum but not a coordinate form. Treating them as identical would
        // hand degrees back as metres.
        EXPECT_FALSE(to.identity);
        const auto points = mgrtest::cct_points("geocentric_reference.txt", c.name);
        // A fixed count keeps the loop below from passing on a file that lost its points.
        ASSERT_EQ(points.size(), 6u);
        const std::string label = std::string(c.name) + " " + std::to_string(c.geographic) + " <-> " +
                                  std::to_string(c.geocentric) + (c.projinfo_text ? " (PROJ's text)" : "");
        for (const mgrtest::cct_point& p : points) {
            double x = p.in[0], y = p.in[1], z = p.in[2];
            to.Transform3D(x, y, z);
            EXPECT_EQ(to.Status(), 0) << label << ": " << to.point_message;
            EXPECT_NEAR(x, p.out[0], 1e-4) << label;
            EXPECT_NEAR(y, p.out[1], 1e-4) << label;
            EXPECT_NEAR(z, p.out[2], 1e-4) << label;
            // The way back starts from cct's metres, not from the result just computed, so the
            // inverse is judged on its own.
            x = p.out[0], y = p.out[1], z = p.out[2];
            from.Transform3D(x, y, z);
            EXPECT_EQ(from.Status(), 0) << label << ": " << from.point_message;
            // 1e-9 degree is 0.1 mm; cct's metres are rounded to 0.1 mm,
            // which near the axis is more of a longitude.
            EXPECT_NEAR((x - p.in[0]) * std::cos(p.in[1] * M_PI / 180.0), 0.0, 1e-8) << label;
            // Latitude needs no cosine: 1e-8 degree is about 1.1 mm everywhere. A longitude at
            // latitude 60 may differ by 2e-8 degree before the check above fails, because its
            // circle is half as long.
            EXPECT_NEAR(y, p.in[1], 1e-8) << label;
            EXPECT_NEAR(z, p.in[2], 2e-4) << label;
        }
        // Two coordinates are no geocentric position.
        double x = 12.0, y = 55.0;
        to.Transform2D(x, y);
        // Status 3 reports a point that was not moved. The transform stays valid, and x still
        // holding 12.0 shows that the caller's value was left alone.
        EXPECT_EQ(to.Status(), 3);
        EXPECT_NE(to.point_message.find("geocentric"), std::string::npos);
        EXPECT_EQ(x, 12.0);
    }
}

// Points a micrometre apart at the centre, one after the other: each is
// moved from its own coordinates, the pole's sign following Z as in cct.
TEST_F(GeocentricCrs, EachPointBesideTheLastIsMovedFromItsOwnCoordinates)
{
    const g::CrsEntry geographic = epsg_entry(4979);
    const g::CrsEntry geocentric = epsg_entry(4978);
    ASSERT_TRUE(geographic.ok && geocentric.ok);
    // One transform serves all the points on purpose. A new one for each point would hide a result
    // carried over from the point before.
    g::CrsTransform from(mgrtest::guarded_registry(), nullptr, &geocentric, &geographic);
    ASSERT_TRUE(from.valid) << from.message;
    const auto points = mgrtest::cct_points("geocentric_reference.txt", "centre");
    ASSERT_EQ(points.size(), 5u);
    for (const mgrtest::cct_point& p : points) {
        // std::to_string writes six decimals, so points a micrometre apart still differ in the
        // last digit of the trace.
        SCOPED_TRACE(std::to_string(p.in[0]) + " " + std::to_string(p.in[1]) + " " + std::to_string(p.in[2]));
        double x = p.in[0], y = p.in[1], z = p.in[2];
        from.Transform3D(x, y, z);
        EXPECT_EQ(from.Status(), 0) << from.point_message;
        // Longitude is left out of the comparison because it is undetermined on the axis. Latitude
        // shows which pole was chosen.
        EXPECT_NEAR(y, p.out[1], 1e-9);
        EXPECT_NEAR(z, p.out[2], 1e-4);
    }
}

TEST_F(GeocentricCrs, TheTransformManagerKeepsTheGeocentricCrsApart)
{
    // The folder, the catalogue in it and the manager that gets a plain pointer to the catalogue
    // are declared in this order, so they are destroyed in reverse and the manager goes first.
    cattest::temporary_folder folder;
    const auto catalogue = cattest::make_catalogue(folder);
    g::TransformManager manager(mgrtest::guarded_registry(), nullptr, catalogue.get());
    // Ids come from the texts, not from the codes, so this also shows that the manager can read
    // back what the registry writes. An id of 0 stands for no CRS.
    const uint32_t geographic = manager.CrsIdFromWkt(registry_text(4979));
    const uint32_t geocentric = manager.CrsIdFromWkt(registry_text(4978));
    ASSERT_NE(geographic, 0u);
    ASSERT_NE(geocentric, 0u);
    EXPECT_NE(geographic, geocentric);
    // Written again as the geocentric CRS it is.
    const std::string written = manager.FindCrs(geocentric).CrsWkt();
    EXPECT_EQ(written.rfind("GEOCCS[", 0), 0u) << written;
    g::CrsTransform* t = manager.GetTransform(geographic, geocentric, 0);
    ASSERT_NE(t, nullptr);
    const auto points = mgrtest::cct_points("geocentric_reference.txt", "WGS84");
    ASSERT_FALSE(points.empty());
    // One point is enough here to show that the two ids lead to the right pair of CRSs; the full
    // set of points is covered by the test of the transforms themselves.
    double x = points[0].in[0], y = points[0].in[1], z = points[0].in[2];
    t->Transform3D(x, y, z);
    EXPECT_EQ(t->Status(), 0) << t->point_message;
    EXPECT_NEAR(x, points[0].out[0], 1e-4);
    EXPECT_NEAR(y, points[0].out[1], 1e-4);
    EXPECT_NEAR(z, points[0].out[2], 1e-4);
    // The empty text's CRS is registered, but no transform reaches it.
    EXPECT_EQ(manager.GetTransform(manager.CrsIdFromWkt(""), geographic, 0), nullptr);
}

TEST_F(GeocentricCrs, TransformsToOrFromTheEmptyDefinitionAreRefused)
{
    const g::CrsEntry empty(mgrtest::guarded_registry(), "");
    // The empty definition is a good entry with an id of its own, so the refusals below come from
    // the transform and not from a broken entry.
    ASSERT_TRUE(empty.ok);
    ASSERT_EQ(empty.id, 1u);
    const g::CrsEntry wgs84 = epsg_entry(4326);
    const g::CrsEntry utm = epsg_entry(32631);
    // With both ends empty the message names the source, so the source is examined before the
    // target.
    for (const auto& [source, target, end] :
         {std::tuple{&wgs84, &empty, "target"}, std::tuple{&empty, &utm, "source"}, std::tuple{&empty, &empty, "source"}}) {
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, source, target);
        EXPECT_FALSE(t.valid);
        // Status 1 is there before any point is given and tells that the transform itself is
        // refused. Once a point has been tried the status becomes 3, and the coordinates stay as
        // given.
        EXPECT_EQ(t.Status(), 1);
        EXPECT_NE(t.message.find(std::string(end) + " CRS is the empty definition"), std::string::npos) << t.message;
        double x = 3.0, y = 50.0;
        t.Transform2D(x, y);
        EXPECT_EQ(t.Status(), 3);
        EXPECT_EQ(x, 3.0);
        EXPECT_EQ(y, 50.0);
    }
}

// PROJ's geographic and geocentric CRS of one ellipsoid and no datum of the
// dataset ("Unknown based on GRS80 ellipsoid", as projinfo writes them) are
// one datum: on both routes a conversion, status 0, every case of gie's
// cart block within its tolerance, 0.001 mm (tests/data/gie_cart_cases.txt),
// never a ballpark's flag.
TEST_F(GeocentricCrs, GieCartCasesConvertWithoutAFlagOnBothRoutes)
{
    // Slot 0 holds the geographic text and slot 1 the geocentric one, which the file marks with C.
    std::string texts[2];
    // A forward case runs from degrees and height to geocentric metres, an inverse case the other
    // way, so the meaning of in and out depends on the flag.
    struct cart_case {
        bool forward;
        double in[3], out[3];
    };
    std::vector<cart_case> cases;
    for (const std::vector<std::string>& fields : mgrtest::tab_separated_lines("gie_cart_cases.txt")) {
        if (fields.size() == 3 && fields[0] == "T") {
            texts[fields[1] == "C" ? 1 : 0] = fields[2];
        } else if (fields.size() == 3 && (fields[0] == "F" || fields[0] == "I")) {
            cart_case c{fields[0] == "F", {}, {}};
            std::istringstream(fields[1]) >> c.in[0] >> c.in[1] >> c.in[2];
            std::istringstream(fields[2]) >> c.out[0] >> c.out[1] >> c.out[2];
            cases.push_back(c);
        }
    }
    // Lines of an unexpected shape are skipped while reading, so this count is what catches a file
    // that was misread.
    ASSERT_GE(cases.size(), 10u);
    const g::CrsEntry geographic(mgrtest::guarded_registry(), texts[0]);
    const g::CrsEntry geocentric(mgrtest::guarded_registry(), texts[1]);
    ASSERT_TRUE(geographic.ok) << geographic.message;
    ASSERT_TRUE(geocentric.ok) << geocentric.message;
    ASSERT_TRUE(geocentric.IsGeocentric());
    constexpr double tolerance = 1e-6; // metres
    for (int route = 0; route < 2; ++route) {
        const auto to = mgrtest::on_route(&geographic, &geocentric, route);
        const auto from = mgrtest::on_route(&geocentric, &geographic, route);
        ASSERT_TRUE(to->valid && from->valid) << to->message << from->message;
        for (const cart_case& c : cases) {
            SCOPED_TRACE(std::string(mgrtest::route_name(route)) + (c.forward ? ", forward (" : ", inverse (") +
                         std::to_string(c.in[0]) + " " + std::to_string(c.in[1]) + " " + std::to_string(c.in[2]) +
                         ")");
            g::CrsTransform& t = c.forward ? *to : *from;
            double x = c.in[0], y = c.in[1], z = c.in[2];
            t.Transform3D(x, y, z);
            EXPECT_EQ(t.Status(), 0) << t.point_message;
            // A flagged point carries a message, so the empty message is checked along with the
            // status.
            EXPECT_EQ(t.point_message, "");
            if (c.forward) {
                // All three results are metres here, so one distance in space covers them.
                EXPECT_LE(std::hypot(x - c.out[0], y - c.out[1], z - c.out[2]), tolerance)
                    << "(" << x << ", " << y << ", " << z << ")";
            } else {
                // Longitude and latitude come out in degrees and are turned into metres first: the
                // tolerance of 1e-6 m is about 9e-12 degree of latitude. The height is already in
                // metres and is compared on its own.
                EXPECT_LE(mgrtest::metres_apart_in_degrees(x, y, c.out[0], c.out[1]), tolerance)
                    << "(" << x << ", " << y << ")";
                EXPECT_NEAR(z, c.out[2], tolerance);
            }
        }
    }
}

TEST_F(GeocentricCrs, AnUnknownCodeIsNamedInTheRegistrysMessage)
{
    // One code above the dataset's range, zero, and the negative of a code that exists, which must
    // not be taken for 4326.
    for (const int64_t code : {999999, 0, -4326}) {
        // A new string for every code, so a message left by the previous one cannot satisfy the
        // check.
        std::string err;
        EXPECT_EQ(registry_text(code, &err), "");
        EXPECT_NE(err.find("EPSG code " + std::to_string(code) + " is not"), std::string::npos) << err;
    }
}

} // namespace
