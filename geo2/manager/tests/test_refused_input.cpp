// Input that is no position or no definition is refused with a status and a
// message that says why, on every road: CRS transforms on the EPSG path
// (with a projection or a Helmert) and over the coordinate managers, the
// coordinate transform, and the transform manager's registration of texts
// and codes. Valid limits (the poles) still convert.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/objects/geo_error.h"
#include "geo2/wkt/object_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace refused_test {

namespace g = Hvl::geo2;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct point_case {
    const char* legend;
    int source;
    int target;
    bool epsg_path;
    double x, y;
    const char* why; // nullptr: the point converts
    int status = 0; // of a point that converts
};

class RefusedInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    }
    static g::CrsEntry entry(int code) { return g::CrsEntry(mgrtest::guarded_registry(), mgrtest::projinfo(code)); }
};

TEST_F(RefusedInput, PointsThatAreNoPositionOnEveryPath)
{
    const std::string latitude = "the latitude is beyond 90 degrees";
    const std::string finite = "a coordinate is not a finite number";
    const point_case cases[] = {
        // WGS 84 to UTM 31N: the projection alone.
        {"latitude 91 to UTM", 4326, 32631, true, 3.0, 91.0, "on input: the latitude"},
        {"latitude -95 to UTM", 4326, 32631, true, 3.0, -95.0, "on input: the latitude"},
        // Half a degree, and a tenth of a micro-degree, beyond the pole: the
        // slack of the check is for a pole in a rounded unit factor only.
        {"latitude 90.5 to UTM", 4326, 32631, true, 3.0, 90.5, "on input: the latitude"},
        {"latitude -90.0000001 to UTM", 4326, 32631, true, 3.0, -90.0000001, "on input: the latitude"},
        {"NaN longitude to UTM", 4326, 32631, true, nan, 50.0, "on input: a coordinate"},
        {"infinite latitude to UTM", 4326, 32631, true, 3.0, inf, "on input: a coordinate"},
        {"the north pole to UTM", 4326, 32631, true, 3.0, 90.0, nullptr},
        // ED50 to WGS 84: a Helmert, which would wrap 91 over the pole.
        {"latitude 91 through a Helmert", 4230, 4326, true, 3.0, 91.0, "on input: the latitude"},
        {"latitude 90.5 through a Helmert", 4230, 4326, true, 3.0, 90.5, "on input: the latitude"},
        {"NaN latitude through a Helmert", 4230, 4326, true, 3.0, nan, "on input: a coordinate"},
        {"infinite latitude through a Helmert", 4230, 4326, true, 3.0, -inf, "on input: a coordinate"},
        // No ED50 transformation's area of use holds the pole: moved, and said so.
        {"the south pole through a Helmert", 4230, 4326, true, 3.0, -90.0, nullptr,
         g::CrsTransform::outside_area_status},
        {"an infinite easting from UTM", 32631, 4326, true, inf, 5e6, "on input: a coordinate"},
        // Trinidad's Cassini goes over the coordinate managers.
        {"latitude 91 to the Cassini", 4326, 30200, false, -61.3, 91.0, "on input: the latitude"},
        {"latitude 90.5 to the Cassini", 4326, 30200, false, -61.3, 90.5, "on input: the latitude"},
        {"latitude -90.0000001 to the Cassini", 4326, 30200, false, -61.3, -90.0000001,
         "on input: the latitude"},
        {"NaN easting from the Cassini", 30200, 4326, false, nan, 300000.0, "on input: a coordinate"},
        {"a point of Trinidad", 4326, 30200, false, -61.3, 10.5, nullptr},
    };
    const auto registry = mgrtest::guarded_registry();
    for (const point_case& c : cases) {
        SCOPED_TRACE(c.legend);
        const g::CrsEntry source = entry(c.source);
        const g::CrsEntry target = entry(c.target);
        g::CrsTransform t(registry, nullptr, &source, &target);
        ASSERT_TRUE(t.valid);
        EXPECT_EQ(t.built, c.epsg_path);
        for (bool three_d : {false, true}) {
            double x = c.x;
            double y = c.y;
            double z = 10.0;
            if (three_d)
                t.Transform3D(x, y, z);
            else
                t.Transform2D(x, y);
            if (!c.why) {
                EXPECT_EQ(t.Status(), c.status) << t.point_message;
                EXPECT_EQ(t.point_message.empty(), c.status == 0);
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
                continue;
            }
            EXPECT_EQ(t.Status(), 3) << x << " " << y;
            EXPECT_NE(t.point_message.find(c.why), std::string::npos) << t.point_message;
            EXPECT_TRUE(t.point_message.find(latitude) != std::string::npos ||
                        t.point_message.find(finite) != std::string::npos)
                << t.point_message;
        }
    }
}

TEST_F(RefusedInput, AHeightThatIsNoNumber)
{
    const g::CrsEntry source = entry(4230);
    const g::CrsEntry target = entry(4326);
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, &source, &target);
    double x = 3.0;
    double y = 52.0;
    double z = nan;
    t.Transform3D(x, y, z);
    EXPECT_EQ(t.Status(), 3);
    EXPECT_EQ(t.point_message, "Point refused on input: a coordinate is not a finite number.");
    // The next point that is one converts and clears the message.
    z = 0.0;
    t.Transform3D(x, y, z);
    EXPECT_EQ(t.Status(), 0);
    EXPECT_TRUE(t.point_message.empty());
}

TEST(RefusedCoordinateTransform, LatitudesBeyondThePolesAndNonFiniteValues)
{
    g::coordinate_transform t;
    t.add_manager_and_use(ed50_fixture::ed50_utm_manager());
    ASSERT_TRUE(t.set_geographic_to_grid());
    struct row {
        g::vertex3 in;
        const char* why;
    };
    const row rows[] = {
        {{3.0, 91.0, 0.0}, "the latitude is beyond 90 degrees"},
        {{3.0, -95.0, 0.0}, "the latitude is beyond 90 degrees"},
        {{3.0, 90.5, 0.0}, "the latitude is beyond 90 degrees"},
        {{3.0, -90.0000001, 0.0}, "the latitude is beyond 90 degrees"},
        {{3.0, 90.0, 0.0}, ""},
        {{3.0, nan, 0.0}, "a coordinate is not a finite number"},
        {{inf, 50.0, 0.0}, "a coordinate is not a finite number"},
        {{3.0, 52.0, nan}, "a coordinate is not a finite number"},
        {{3.0, 52.0, 0.0}, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.in.x) + " " + std::to_string(r.in.y) + " " + std::to_string(r.in.z));
        const g::vertex3 out = t.forward(r.in);
        EXPECT_EQ(t.last_succeeded(), *r.why == '\0');
        EXPECT_EQ(t.last_refusal(), r.why);
        if (*r.why != '\0') {
            EXPECT_EQ(out.x, 0.0);
            EXPECT_EQ(out.y, 0.0);
        }
        // The direct conversion by datum indices says the same.
        t.convert(r.in, 0, 0x8212, 0, 0x802C);
        EXPECT_EQ(t.last_succeeded(), *r.why == '\0');
        EXPECT_EQ(t.last_refusal(), r.why);
    }
}

class RefusedDefinitions : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
        catalogue = cattest::make_catalogue(folder);
        manager = std::make_unique<g::TransformManager>(mgrtest::guarded_registry(), nullptr, catalogue.get());
    }

    cattest::temporary_folder folder;
    std::unique_ptr<g::CrsCatalogue> catalogue;
    std::unique_ptr<g::TransformManager> manager;
};

TEST_F(RefusedDefinitions, TextsThatAreNoDefinitionAreNotTheEmptyCrs)
{
    const std::string wgs84 = mgrtest::projinfo(4326);
    struct row {
        const char* legend;
        std::string text;
        const char* why;
    };
    const std::vector<row> rows = {
        {"garbage", "not a WKT text at all", "The WKT string is not valid."},
        {"truncated", wgs84.substr(0, wgs84.size() / 2), "The WKT string is not valid."},
        {"an unknown top-level keyword", "GEOGCZ" + wgs84.substr(6),
         "Initialization Error: Unknown keyword \"GEOGCZ\": no coordinate reference system was built. "},
    };
    // The empty text stays the empty CRS.
    const g::CrsEntry* empty = manager->RegisterCrs("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->id, 1u);
    const uint32_t utm = manager->CrsIdFromWkt(mgrtest::projinfo(32631));
    const size_t registered = manager->CrsCount();
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const g::CrsEntry* entry = manager->RegisterCrs(r.text);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->id, 0u);
        EXPECT_FALSE(entry->ok);
        EXPECT_EQ(entry->message, r.why);
        EXPECT_FALSE(g::CrsHandle(entry).IsValid());
        EXPECT_EQ(manager->RegisterCrs(r.text), entry);
        EXPECT_EQ(manager->CrsIdFromWkt(r.text), 0u);
        EXPECT_EQ(manager->GetTransform(manager->CrsIdFromWkt(r.text), utm, 0), nullptr);
    }
    EXPECT_EQ(manager->CrsCount(), registered);
}

TEST_F(RefusedDefinitions, ASpheroidOfNegativeSemiMajorAxis)
{
    // No authority: an EPSG-identified text would be replaced by the dataset's.
    const std::string text = "GEOGCS[\"Site\",DATUM[\"Site datum\",SPHEROID[\"Broken\",-1,298.257223563]],"
                             "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    const g::CrsEntry* entry = manager->RegisterCrs(text);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->ok);
    EXPECT_NE(entry->message.find("Semi-major axis of ellipsoid \"Broken\" is not a positive length. "),
              std::string::npos)
        << entry->message;
    const uint32_t utm = manager->CrsIdFromWkt(mgrtest::projinfo(32631));
    EXPECT_EQ(manager->GetTransform(static_cast<uint32_t>(entry->id), utm, 0), nullptr);
}

TEST_F(RefusedDefinitions, AnEpsgCodeTheDatasetDoesNotHold)
{
    g::CrsEntry entry(mgrtest::guarded_registry());
    EXPECT_FALSE(entry.SetUpFromEpsg(999999));
    EXPECT_EQ(entry.id, 0u);
    EXPECT_FALSE(entry.ok);
    EXPECT_EQ(entry.message, "EPSG code 999999 is not a coordinate reference system of the dataset.");
    EXPECT_TRUE(entry.SetUpFromEpsg(4326));
    EXPECT_EQ(entry.id, 4326u);
}

} // namespace refused_test

// A definition whose ellipsoid is 63 m across (a damaged semi-major axis)
// leaves no latitude after the projection's inverse of a point 5,000 km
// out; the projections of the next steps refuse what is no number. Every
// conversion between its kinds gives a result or the library's own refusal,
// never a math library's exception.
TEST(RefusedCoordinateManager, AStepLeftWithNoNumberIsTheLibrarysRefusal)
{
    const std::string wkt =
        R"(PROJCS["NZGD2000 / New Zealand Transverse Mercator 2000",GEOGCS["NZGD2000",)"
        R"(DATUM["New_Zealand_Geodetic_Datum_2000",SPHEROID["GRS 1980",63,298.257222101]],)"
        R"(PRIMEM["Greenwich",0],UNIT["degree",0.017453292]],PROJECTION["Transverse_Mercator"],)"
        R"(PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",173],PARAMETER["scale_factor",0.9996],)"
        R"(PARAMETER["false_easting",1600000],PARAMETER["false_northing",10000000],UNIT["metre",1]])";
    g::coordinate_manager manager;
    g::wkt::object_builder builder;
    ASSERT_TRUE(builder.build_coordinate_manager_from_text(wkt, manager, true));
    manager.prepare_if_needed();
    const uint16_t kinds[] = {0x1212, 0x0112, 0x1011, 0x1014, 0x8014, 0x101C, 0x0222};
    int refused = 0;
    for (uint16_t in_kind : kinds)
        for (uint16_t out_kind : kinds) {
            SCOPED_TRACE(std::to_string(in_kind) + " to " + std::to_string(out_kind));
            const bool projected = (in_kind & 0x04) != 0;
            try {
                manager.set_input(projected ? g::vertex3(500000.0, 5000000.0, 10.0)
                                            : g::vertex3(3.0, 45.0, 10.0),
                                  0, in_kind);
                (void)manager.get_output(0, out_kind);
            } catch (const g::geo_error&) {
                ++refused;
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not the library's refusal: " << e.what();
            }
        }
    EXPECT_GT(refused, 0);
}
