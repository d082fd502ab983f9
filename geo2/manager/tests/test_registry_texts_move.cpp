// The registry's texts of Cassini-Soldner and American Polyconic CRS, which
// go over the coordinate managers, move points from their base CRS as
// cs2cs does in every naming style, as an entry set up from the code does.
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/registry/epsg/epsg_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace texts_move_test {

namespace g = Hvl::geo2;

struct cs2cs_point {
    int code, base;
    double lon, lat, x, y, factor;
};

// echo "lat lon" | cs2cs -f %.6f EPSG:<base> EPSG:<code>: the registry's
// test data (epsg_make_identify_reference.py there), and the registry's
// other Cassini-Soldner and polyconic CRS (make_cassini_polyconic_reference.py),
// among them bases nothing links to WGS 84, where a style 1 or 2 text met its
// base over WGS 84's ellipsoid (2066, 3407, and 8044 and 8045 on Ferro), and
// 3366, in metres on 3407's conversion in Clarke's feet.
std::vector<cs2cs_point> cs2cs_points()
{
    std::vector<cs2cs_point> points;
    for (const char* file : {"/../../../registry/epsg/tests/data/epsg_cs2cs_cassini_polyconic.txt",
                             "/cassini_polyconic_reference.txt"}) {
        std::ifstream in(std::string(HVL_TEST_DATA_DIR) + file);
        EXPECT_TRUE(in.good()) << file;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream row(line);
            cs2cs_point p{};
            row >> p.code >> p.base >> p.lon >> p.lat >> p.x >> p.y >> p.factor;
            points.push_back(p);
        }
    }
    return points;
}

std::string styled_text(int64_t code, int style)
{
    const auto r = mgrtest::guarded_registry();
    const std::lock_guard lock(*r.mutex);
    g::wkt_naming::set_style(*r.registry, style);
    std::string text = r.registry->crs_wkt(code, false, style != 0 ? 1 : 0, nullptr);
    g::wkt_naming::set_style(*r.registry, 0);
    return text;
}

TEST(RegistryTextsMove, CassiniAndPolyconicInEveryStyle)
{
    MGRTEST_REQUIRE_DATASET();
    const std::vector<cs2cs_point> points = cs2cs_points();
    ASSERT_EQ(points.size(), 91u);
    for (const int style : {0, 1, 2}) {
        for (const cs2cs_point& p : points) {
            const std::string label = std::to_string(p.code) + " style " + std::to_string(style);
            // The base set up from its code, and from its code's text.
            g::CrsEntry coded(mgrtest::guarded_registry());
            ASSERT_TRUE(coded.SetUpFromEpsg(p.base)) << label;
            const g::CrsEntry texted(mgrtest::guarded_registry(), styled_text(p.base, 0));
            ASSERT_TRUE(texted.ok) << label << ": " << texted.message;
            const g::CrsEntry crs(mgrtest::guarded_registry(), styled_text(p.code, style));
            ASSERT_TRUE(crs.ok) << label << ": " << crs.message;
            for (const g::CrsEntry* base : {static_cast<const g::CrsEntry*>(&coded), &texted}) {
                g::CrsTransform t(mgrtest::guarded_registry(), nullptr, base, &crs);
                ASSERT_TRUE(t.valid) << label;
                double x = p.lon;
                double y = p.lat;
                t.Transform2D(x, y);
                EXPECT_EQ(t.Status(), 0) << label << ": " << t.StatusText() << " " << t.point_message;
                EXPECT_NEAR(x * p.factor, p.x * p.factor, 1e-3) << label;
                EXPECT_NEAR(y * p.factor, p.y * p.factor, 1e-3) << label;
            }
        }
    }
}

// The same texts registered in one transform manager, every style of every
// CRS beside the others, its base in every style: each moves from its base
// as cs2cs does and back, with status 0, whatever was registered before it.
TEST(RegistryTextsMove, CassiniAndPolyconicInEveryStyleInOneTransformManager)
{
    MGRTEST_REQUIRE_DATASET();
    const std::vector<cs2cs_point> points = cs2cs_points();
    ASSERT_EQ(points.size(), 91u);
    cattest::temporary_folder folder;
    const auto catalogue = cattest::make_catalogue(folder);
    g::TransformManager manager(mgrtest::guarded_registry(), nullptr, catalogue.get());
    struct styles {
        int base, crs;
    };
    for (const styles style : {styles{1, 0}, styles{2, 0}, styles{0, 1}, styles{0, 2}, styles{1, 1},
                               styles{2, 2}, styles{0, 0}, styles{1, 2}, styles{2, 1}}) {
        for (const cs2cs_point& p : points) {
            const std::string label = std::to_string(p.code) + " style " + std::to_string(style.crs) +
                                      " from base style " + std::to_string(style.base);
            const g::CrsHandle base(manager.RegisterCrs(styled_text(p.base, style.base)));
            const g::CrsHandle crs(manager.RegisterCrs(styled_text(p.code, style.crs)));
            ASSERT_TRUE(base.IsValid() && crs.IsValid()) << label;
            // Each way, the metres a unit of the far end stands for (a
            // degree of latitude on the way back).
            struct leg {
                g::CrsTransform* t;
                double x, y, to_x, to_y, metres;
                const char* way;
            };
            for (const leg& l : {leg{manager.GetTransform(base, crs), p.lon, p.lat, p.x, p.y, p.factor, ""},
                                 leg{manager.TransformFromGeographic(&crs), p.lon, p.lat, p.x, p.y, p.factor, ""},
                                 leg{manager.GetTransform(crs, base), p.x, p.y, p.lon, p.lat, 111320.0, " back"},
                                 leg{manager.TransformToGeographic(&crs), p.x, p.y, p.lon, p.lat, 111320.0, " back"}}) {
                ASSERT_NE(l.t, nullptr) << label << l.way;
                double x = l.x;
                double y = l.y;
                l.t->Transform2D(x, y);
                EXPECT_EQ(l.t->Status(), 0) << label << l.way << ": " << l.t->StatusText() << " " << l.t->point_message;
                EXPECT_NEAR(x * l.metres, l.to_x * l.metres, 1e-3) << label << l.way;
                EXPECT_NEAR(y * l.metres, l.to_y * l.metres, 1e-3) << label << l.way;
            }
        }
    }
}

} // namespace texts_move_test
