// CRS texts at the edges of their projections' domains, through the CRS
// transform and the coordinate transform, against PROJ's cs2cs on the same
// texts (tests/data/domain_reference.txt, made by make_domain_reference.sh):
// values where PROJ gives them, and definitions and points beyond a
// method's domain refused with a message that says why, on both roads.
#include "geo2/manager/coordinate_transform.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/manager_normalisation.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/manager_registry_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace domain_test {

namespace g = Hvl::geo2;

// Reads the reference file once, on the first call, and returns a reference to a static map that
// lasts for the whole run. The keys carry a prefix that tells the kind of text: "wkt:" for a
// projected CRS, "geo:" for its geographic CRS, "refused:" for a definition that must fail.
const std::map<std::string, std::string>& texts()
{
    static const std::map<std::string, std::string> lines = mgrtest::keyed_lines("domain_reference.txt");
    return lines;
}

// Picks the names behind "wkt:" keys that have at least one reference point: "wkt:laea_south_pole"
// gives the name "laea_south_pole" if the file lists points for it. A text without points is left
// out, since it has nothing to compare.
std::set<std::string> cases_with_points()
{
    std::set<std::string> names;
    for (const auto& [key, text] : texts())
        if (key.rfind("wkt:", 0) == 0 && !mgrtest::cct_points("domain_reference.txt", key.substr(4)).empty())
            names.insert(key.substr(4));
    return names;
}

// CRS transforms as callers get them: between CRS registered with the
// transform manager (texts without authority have ids of their own there).
class ProjectionDomains : public ::testing::Test {
protected:
    // GTEST_FAIL returns from SetUp at once, and googletest then skips the test body, so no test
    // meets the null catalogue and manager.
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
        catalogue = cattest::make_catalogue(folder);
        manager = std::make_unique<g::TransformManager>(mgrtest::guarded_registry(), nullptr, catalogue.get());
    }
    // A refused definition still gives an entry, with ok false and the reason in its message, so
    // callers check ok themselves before they ask for a transform.
    const g::CrsEntry& entry(const std::string& text)
    {
        const g::CrsEntry* e = manager->RegisterCrs(text);
        EXPECT_NE(e, nullptr);
        return *e;
    }
    // The order of the arguments sets the direction. Both entries have to come from this fixture's
    // manager, because the lookup goes by the ids it gave them.
    g::CrsTransform& transform(const g::CrsEntry& from, const g::CrsEntry& to)
    {
        g::CrsTransform* t = manager->GetTransform(static_cast<uint32_t>(from.id), static_cast<uint32_t>(to.id), 0);
        EXPECT_NE(t, nullptr);
        return *t;
    }

    // The order of these members matters: they are destroyed in reverse, so the manager goes
    // before the catalogue it holds by raw pointer, and the folder goes last.
    cattest::temporary_folder folder;
    std::unique_ptr<g::CrsCatalogue> catalogue;
    std::unique_ptr<g::TransformManager> manager;
};

TEST_F(ProjectionDomains, ValuesOfCs2csOnTheSameTextsBothWaysOnBothRoads)
{
    const std::set<std::string> names = cases_with_points();
    // A fixed count keeps a short or empty reference file from passing with nothing compared. It
    // has to change when a case with points is added or removed.
    ASSERT_EQ(names.size(), 7U);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Metres. The fourth-order transverse Mercator series is within 2 cm
        // of PROJ 60 to 80 degrees from the central meridian; at a flattening
        // of 1/20 PROJ's own series is 0.6 mm off the exact form.
        const double tolerance =
            name.rfind("tmerc_far", 0) == 0 ? 0.03 : name.find("flattening") != std::string::npos ? 2e-3 : 1e-3;
        // Each case with points needs a "geo:" text beside its "wkt:" one; at() throws if it is
        // missing.
        const g::CrsEntry& geographic = entry(texts().at("geo:" + name));
        const g::CrsEntry& projected = entry(texts().at("wkt:" + name));
        ASSERT_TRUE(geographic.ok) << geographic.message;
        ASSERT_TRUE(projected.ok) << projected.message;
        ASSERT_NE(geographic.id, projected.id);
        g::CrsTransform& forward = transform(geographic, projected);
        g::CrsTransform& backward = transform(projected, geographic);
        ASSERT_TRUE(forward.valid && backward.valid) << forward.message << backward.message;
        // The second road starts from the projected text alone. This local manager hides the
        // fixture's member of the same name down to the end of the loop body, while entry() and
        // transform() go on using the member.
        auto manager = g::coordinate_manager_from_wkt_normalised(mgrtest::guarded_registry(),
                                                                 texts().at("wkt:" + name), g::authority());
        ASSERT_NE(manager, nullptr);
        // One transform for each direction, both over the same manager, as the direction is a
        // setting of the object.
        g::coordinate_transform to_grid, to_geographic;
        to_grid.add_manager_and_use(*manager);
        to_geographic.add_manager_and_use(*manager);
        ASSERT_TRUE(to_grid.set_geographic_to_grid());
        ASSERT_TRUE(to_geographic.set_grid_to_geographic());
        for (const mgrtest::cct_point& p : mgrtest::cct_points("domain_reference.txt", name)) {
            SCOPED_TRACE(std::to_string(p.in[0]) + " " + std::to_string(p.in[1]));
            // Input is longitude then latitude in degrees, output easting then northing.
            // Transform2D overwrites its arguments, hence the copies.
            double x = p.in[0], y = p.in[1];
            forward.Transform2D(x, y);
            EXPECT_EQ(forward.Status(), 0) << forward.point_message;
            EXPECT_NEAR(x, p.out[0], tolerance);
            EXPECT_NEAR(y, p.out[1], tolerance);
            const g::vertex3 grid = to_grid.forward(g::vertex3(p.in[0], p.in[1], 0.0));
            EXPECT_TRUE(to_grid.last_succeeded()) << to_grid.last_refusal();
            EXPECT_NEAR(grid.x, p.out[0], tolerance);
            EXPECT_NEAR(grid.y, p.out[1], tolerance);

            // The way back starts from the PROJ grid values and not from the ones just computed,
            // so an error in the forward step cannot cancel itself out here.
            x = p.out[0];
            y = p.out[1];
            backward.Transform2D(x, y);
            EXPECT_EQ(backward.Status(), 0) << backward.point_message;
            const g::vertex3 back = to_geographic.forward(g::vertex3(p.out[0], p.out[1], 0.0));
            EXPECT_TRUE(to_geographic.last_succeeded()) << to_geographic.last_refusal();
            // The tolerance in metres turned into degrees: 1e-8 degrees is about a millimetre on
            // the ground, so 1e-3 gives 1e-8 and 0.03 gives 3e-7.
            const double degrees = 1e-8 * tolerance / 1e-3;
            EXPECT_NEAR(y, p.in[1], degrees);
            EXPECT_NEAR(back.y, p.in[1], degrees);
            // The longitude of a pole is any.
            if (std::fabs(p.in[1]) < 90.0) {
                // Meridians converge towards the poles, so the same distance on the ground is more
                // degrees of longitude: at latitude 60 the cosine is 0.5 and the tolerance
                // doubles.
                EXPECT_NEAR(x, p.in[0], degrees / std::cos(p.in[1] * M_PI / 180.0));
                EXPECT_NEAR(back.x, p.in[0], degrees / std::cos(p.in[1] * M_PI / 180.0));
            }
        }
    }
}

TEST_F(ProjectionDomains, DefinitionsBeyondTheMethodsRangeAreRefusedNamingTheParameter)
{
    // Keys are the names behind "refused:". The first two reasons concern the ellipsoid itself and
    // quote its name, so those texts must call it "s"; the others come from the projection
    // refusing its parameters.
    const std::map<std::string, std::string> why = {
        {"inverse_flattening_1", "Inverse flattening of ellipsoid \"s\" is not above 1"},
        {"negative_inverse_flattening", "Inverse flattening of ellipsoid \"s\" is negative"},
        {"laea_centre_91", "refused its parameters: the latitude of origin (of the centre) is beyond 90 degrees"},
        {"hotine_centre_at_pole", "refused its parameters: the latitude of the projection centre is at or beyond a pole"},
        {"flattening_1_17",
         "refused its parameters: the flattening of the ellipsoid is beyond the accuracy of the transverse Mercator"},
        {"flattening_near_1",
         "refused its parameters: the flattening of the ellipsoid is beyond the accuracy of the transverse Mercator"},
    };
    for (const auto& [name, reason] : why) {
        SCOPED_TRACE(name);
        const g::CrsEntry& refused = entry(texts().at("refused:" + name));
        EXPECT_FALSE(refused.ok);
        // Looks for the reason inside the message, so the words around it may differ.
        EXPECT_NE(refused.message.find(reason), std::string::npos) << refused.message;
    }
}

TEST_F(ProjectionDomains, PointsBeyondTheDomainAreRefusedWithAReasonOnBothRoads)
{
    // x and y are easting and northing when from_grid is set, otherwise longitude and latitude.
    // The fragment in why must appear in the messages of both roads.
    struct row {
        const char* legend;
        std::string text;
        std::string geographic; // its own geographic CRS: only the projection acts
        bool from_grid;
        double x, y;
        const char* why;
    };
    const std::string wgs84 = mgrtest::projinfo(4326);
    // The values sit at or far past a limit. Zone 31 has its central meridian at 3 degrees, so
    // longitude 93 is exactly 90 away; 1e9 m is some 25 times round the earth; 89.99999999999999
    // is the last double below 90, which a plain comparison with 90 would let through.
    const row rows[] = {
        {"UTM northing 1e9", mgrtest::projinfo(32631), wgs84, true, 500000.0, 1e9, "the northing is more than half a meridian"},
        {"UTM northing -1e9", mgrtest::projinfo(32631), wgs84, true, 500000.0, -1e9,
         "the northing is more than half a meridian"},
        {"UTM easting 1e9", mgrtest::projinfo(32631), wgs84, true, 1e9, 5e6, "the easting is beyond"},
        {"UTM 90 degrees from the central meridian", mgrtest::projinfo(32631), wgs84, false, 93.0, 10.0,
         "90 degrees of longitude from the central meridian"},
        {"World Mercator at 89.99999999999999", texts().at("wkt:world_mercator"), wgs84, false, 0.0, 89.99999999999999,
         "the latitude is at a pole"},
        {"the antipode of a polar LAEA", texts().at("wkt:laea_south_pole"), texts().at("geo:laea_south_pole"), false, 0.0, 90.0,
         "the antipode of the centre"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const g::CrsEntry& grid = entry(r.text);
        ASSERT_TRUE(grid.ok) << grid.message;
        auto manager = g::coordinate_manager_from_wkt_normalised(mgrtest::guarded_registry(), r.text, g::authority());
        ASSERT_NE(manager, nullptr);
        const g::CrsEntry& geographic = entry(r.geographic);
        g::CrsTransform& t = r.from_grid ? transform(grid, geographic) : transform(geographic, grid);
        ASSERT_TRUE(t.valid) << t.message;
        double x = r.x, y = r.y;
        t.Transform2D(x, y);
        // Here the definition is good and the transform valid; it is the single point that is
        // refused, with status 3.
        EXPECT_EQ(t.Status(), 3) << x << " " << y;
        EXPECT_NE(t.point_message.find(r.why), std::string::npos) << t.point_message;

        g::coordinate_transform c;
        c.add_manager_and_use(*manager);
        ASSERT_TRUE(r.from_grid ? c.set_grid_to_geographic() : c.set_geographic_to_grid());
        // "Forward" means in the direction set above, so for rows from the grid it goes from grid
        // to geographic.
        c.forward(g::vertex3(r.x, r.y, 0.0));
        EXPECT_FALSE(c.last_succeeded());
        EXPECT_NE(c.last_refusal().find(r.why), std::string::npos) << c.last_refusal();
    }
    // Nothing to convert with says so too.
    g::coordinate_transform none;
    // No manager was added, so the datum indices 0 refer to nothing, and the call must report that
    // instead of returning quietly.
    none.convert(g::vertex3(3.0, 50.0, 0.0), 0, 0x8212, 0, 0x802C);
    EXPECT_FALSE(none.last_succeeded());
    EXPECT_EQ(none.last_refusal(), "the transform has no coordinate manager or no datum at an end");
}

} // namespace domain_test
