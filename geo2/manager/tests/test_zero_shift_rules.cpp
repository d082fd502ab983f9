// The rules of the zero shift on both routes, the one the build chooses and
// the one over the two coordinate managers: a datum no dataset joins to WGS
// 84 moves by a ballpark, said so with status 7 and a message, and a
// refused point stays refused.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zero_shift_rules {

namespace g = Hvl::geo2;

class ZeroShiftRules : public mgrtest::crs_transform_fixture {};

// A GEOGCS of a datum no dataset knows, without AUTHORITY or TOWGS84: no
// transformation joins it to WGS 84, on either route, whatever its
// ellipsoid (on GRS 1980 too, which is no WGS 84) and whatever the target.
std::string island_on(const char* spheroid)
{
    return std::string("GEOGCS[\"Island datum\",DATUM[\"Island\",SPHEROID[") + spheroid +
           "]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
}

TEST_F(ZeroShiftRules, ADatumNoDatasetKnowsMovesByABallparkOnBothRoutes)
{
    struct island_case {
        const char* spheroid;
        int target;
    };
    const island_case cases[] = {
        {"\"International 1924\",6378388,297", 4326},
        {"\"GRS 1980\",6378137,298.257222101", 4230},
        {"\"GRS 1980\",6378137,298.257222101", 4258},
        {"\"GRS 1980\",6378137,298.257222101", 4326},
        {"\"Clarke 1866\",6378206.4,294.9786982138982", 4230},
    };
    for (const island_case& c : cases) {
        SCOPED_TRACE(std::string(c.spheroid) + " to EPSG:" + std::to_string(c.target));
        const g::CrsEntry source(mgrtest::guarded_registry(), island_on(c.spheroid));
        const auto target = epsg_entry(c.target);
        ASSERT_TRUE(source.ok) << source.message;
        double moved[2][2] = {};
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(mgrtest::route_name(route));
            const auto made = mgrtest::on_route(&source, target.get(), route);
            g::CrsTransform& t = *made;
            ASSERT_TRUE(t.valid) << t.message;
            double x = 10.0;
            double y = 50.0;
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), g::CrsTransform::ballpark_status);
            EXPECT_EQ(t.StatusText(), "Ballpark Transformation");
            EXPECT_NE(t.point_message.find("Point moved by a ballpark"), std::string::npos) << t.point_message;
            EXPECT_NE(t.point_message.find("Island"), std::string::npos) << t.point_message;
            moved[route][0] = x;
            moved[route][1] = y;
        }
        EXPECT_NEAR(moved[0][0], moved[1][0], 1e-8);
        EXPECT_NEAR(moved[0][1], moved[1][1], 1e-8);
    }
}

// SAD69 / UTM zone 23S (deprecated) has no transformation to WGS 84 in the
// dataset: the chosen route's zero TOWGS84 (code 100) is a ballpark, which
// keeps the geographic coordinates as PROJ's does, (-45, -27.122377460) at
// (500000, 7000000) (echo "500000 7000000" | cs2cs -f %.9f EPSG:29183
// EPSG:4326); a change of ellipsoid would put it 0.57 m away.
TEST_F(ZeroShiftRules, TheZeroShiftFallbackIsABallpark)
{
    const auto from = epsg_entry(29183);
    const auto to = epsg_entry(4326);
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
    ASSERT_TRUE(t.valid) << t.message;
    EXPECT_EQ(t.transformation_code, 100);
    double x = 500000.0;
    double y = 7000000.0;
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), g::CrsTransform::ballpark_status);
    EXPECT_NE(t.point_message.find("Point moved by a ballpark"), std::string::npos) << t.point_message;
    EXPECT_NEAR(x, -45.0, 1e-8);
    EXPECT_NEAR(y, -27.122377460, 1e-8);

    // A point that is no position stays refused (status 3), never a
    // ballpark, and is handed back as given.
    x = std::numeric_limits<double>::quiet_NaN();
    y = 7000000.0;
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), 3) << t.point_message;
    EXPECT_NE(t.point_message.find("Point refused"), std::string::npos) << t.point_message;
    EXPECT_EQ(y, 7000000.0);
    // The next good point is a ballpark again.
    x = 500000.0;
    y = 7000000.0;
    t.Transform2D(x, y);
    EXPECT_EQ(t.Status(), g::CrsTransform::ballpark_status);
}

} // namespace zero_shift_rules
