// Projected CRS as PROJ writes them in WKT1_ESRI, one for each projection
// name it writes, moved from their own GEOGCS (no datum step) and back, on
// the route the build chooses and over the two coordinate managers, against
// cs2cs (tests/data/esri_wkt1_reference.txt, make_esri_wkt1_reference.sh):
// within 1 mm, in the PROJCS's linear unit, or refused with a message. A
// projected CRS never answers in radians (ESRI's Plate_Carree is PROJ's
// eqc).
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace esri_wkt1_routes {

namespace g = Hvl::geo2;

struct esri_row {
    std::string code;
    double lon = 0.0, lat = 0.0;
    double x = 0.0, y = 0.0;
    std::string geogcs, projcs;
};

std::vector<esri_row> esri_rows()
{
    std::vector<esri_row> rows;
    std::ifstream in(mgrtest::data_path("esri_wkt1_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        esri_row r;
        std::string point, moved;
        std::getline(fields, r.code, '\t');
        std::getline(fields, point, '\t');
        std::getline(fields, moved, '\t');
        std::getline(fields, r.geogcs, '\t');
        std::getline(fields, r.projcs, '\t');
        std::istringstream(point) >> r.lon >> r.lat;
        std::istringstream(moved) >> r.x >> r.y;
        rows.push_back(r);
    }
    return rows;
}

// The methods the library does not compute: refused, never moved.
bool unsupported(const std::string& projcs)
{
    for (const char* name : {"PROJECTION[\"Krovak\"]", "PROJECTION[\"Behrmann\"]",
                             "PROJECTION[\"Cylindrical_Equal_Area\"]"})
        if (projcs.find(name) != std::string::npos)
            return true;
    return false;
}

class EsriWkt1Routes : public mgrtest::crs_transform_fixture {};

TEST_F(EsriWkt1Routes, EveryProjectionNameGivesCs2csOrIsRefused)
{
    const std::vector<esri_row> rows = esri_rows();
    ASSERT_GE(rows.size(), 26u);
    int moved = 0;
    for (const esri_row& r : rows) {
        SCOPED_TRACE(r.code);
        const auto geographic = std::make_unique<g::CrsEntry>(mgrtest::guarded_registry(), r.geogcs);
        const auto projected = std::make_unique<g::CrsEntry>(mgrtest::guarded_registry(), r.projcs);
        ASSERT_TRUE(geographic->ok) << geographic->message;
        if (unsupported(r.projcs)) {
            // No entry, or a transform that moves nothing, with the reason.
            if (!projected->ok) {
                EXPECT_NE(projected->message, "");
                continue;
            }
            g::CrsTransform t(mgrtest::guarded_registry(), nullptr, geographic.get(), projected.get());
            double x = r.lon;
            double y = r.lat;
            if (t.valid)
                t.Transform2D(x, y);
            EXPECT_TRUE(!t.valid || t.Status() != 0);
            EXPECT_NE(t.message + t.point_message, "");
            continue;
        }
        ASSERT_TRUE(projected->ok) << projected->message;
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(route == 0 ? "the build's route" : "over the managers");
            g::CrsTransform forward(mgrtest::guarded_registry(), nullptr, geographic.get(), projected.get());
            g::CrsTransform backward(mgrtest::guarded_registry(), nullptr, projected.get(), geographic.get());
            ASSERT_TRUE(forward.valid) << forward.message;
            ASSERT_TRUE(backward.valid) << backward.message;
            if (route == 1) {
                mgrtest::over_managers(forward);
                mgrtest::over_managers(backward);
                ASSERT_TRUE(forward.valid);
                ASSERT_TRUE(backward.valid);
            }
            double x = r.lon;
            double y = r.lat;
            forward.Transform2D(x, y);
            ASSERT_EQ(forward.Status(), 0) << forward.point_message;
            EXPECT_NEAR(x, r.x, 1e-3);
            EXPECT_NEAR(y, r.y, 1e-3);
            x = r.x;
            y = r.y;
            backward.Transform2D(x, y);
            ASSERT_EQ(backward.Status(), 0) << backward.point_message;
            EXPECT_NEAR(x, r.lon, 1e-8);
            EXPECT_NEAR(y, r.lat, 1e-8);
            ++moved;
        }
    }
    EXPECT_GE(moved, 2 * 22);
}

// All of them registered in one transform manager, in the file's order and
// in reverse: each moves from its own GEOGCS as cs2cs does, whatever stands
// beside it (GEOGCS texts on one ellipsoid and different datums among them).
TEST_F(EsriWkt1Routes, InOneTransformManagerInEitherOrder)
{
    std::vector<esri_row> rows;
    for (const esri_row& r : esri_rows())
        if (!unsupported(r.projcs))
            rows.push_back(r);
    ASSERT_GE(rows.size(), 22u);
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "as listed" : "reversed");
        cattest::temporary_folder folder;
        const auto catalogue = cattest::make_catalogue(folder);
        g::TransformManager manager(mgrtest::guarded_registry(), nullptr, catalogue.get());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const esri_row& r = rows[order == 0 ? i : rows.size() - 1 - i];
            SCOPED_TRACE(r.code);
            const g::CrsHandle crs(manager.RegisterCrs(r.projcs));
            g::CrsTransform* t = manager.TransformFromGeographic(&crs);
            ASSERT_NE(t, nullptr);
            double x = r.lon;
            double y = r.lat;
            t->Transform2D(x, y);
            EXPECT_EQ(t->Status(), 0) << t->point_message;
            EXPECT_NEAR(x, r.x, 1e-3);
            EXPECT_NEAR(y, r.y, 1e-3);
        }
    }
}

} // namespace esri_wkt1_routes
