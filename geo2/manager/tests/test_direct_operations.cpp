// Pairs whose datums the dataset joins by a direct transformation (a grid,
// a Helmert, a concatenated operation), moved on the route the build
// chooses and over the two coordinate managers: both take the most accurate
// operation that holds the point and whose grid is installed, as PROJ does,
// and land on one point (tests/data/direct_operation_reference.txt,
// make_direct_operation_reference.py, cs2cs).
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace direct_operations {

namespace g = Hvl::geo2;

class DirectOperations : public mgrtest::crs_transform_fixture {};

// Metres, or degrees counted as degrees of latitude (a longitude bound is
// looser by 1 / cos(latitude)).
constexpr double metres_per_degree = 111320.0;

TEST_F(DirectOperations, BothRoutesTakeTheMostAccurateDirectOperation)
{
    HVL_REQUIRE_PROJ_GRID("BETA2007.gsb");
    HVL_REQUIRE_PROJ_GRID("ntf_r93.gsb");
    struct row {
        int source, target;
        int operation;    // the transformation both routes name; 0: not named
        double to_proj;   // bound to cs2cs's point, metres
        const char* why;  // where the bound is not 1 mm
    };
    const row rows[] = {
        {4314, 4258, 15948, 1e-3, "DHDN to ETRS89 (8), the BETA2007 grid, before the 3 m Helmert 1776"},
        {4289, 4230, 4837, 1e-3, "Amersfoort to ED50 (1), 1672 then 1311 reversed, on both routes"},
        {4230, 4289, 4837, 1e-3, "the same the other way"},
        {32015, 3857, 0, 1e-3, ""},
        {32015, 32618, 0, 1e-3, ""},
        {23031, 28992, 4837, 1e-3, "ED50 to Amersfoort by 4837 reversed, not through WGS 84 by 1133 and 1112"},
        {21037, 32737, 0, 1e-3, "Arc 1960: both routes search for the EPSG path's area of interest"},
        // PROJ 9.1 takes Amersfoort to ETRS89 (8), newer than the committed
        // dataset; 1066 (Amersfoort to ETRS89 (2)) is 8 mm from it.
        {3034, 28992, 1066, 0.01, "Amersfoort to ETRS89 (8) is not in the dataset"},
        // The dataset's rgf93_ntf.gsb is proj-data's ntf_r93.gsb, whose
        // header runs NTF to RGF93: RGF93 to NTF (2) applies it backward,
        // NTF to RGF93 forward, before NTF to WGS 84 (1), 1193, 2 m.
        {4275, 4171, 15958, 1e-3, "RGF93 to NTF (2) reversed, the ntf_r93 grid forward"},
        {4275, 2154, 15958, 1e-3, "the same, then Lambert-93"},
        {4171, 4275, 15958, 1e-3, "RGF93 to NTF (2), the ntf_r93 grid backward"},
    };
    int points = 0;
    for (const row& r : rows) {
        const std::string name = std::to_string(r.source) + "_" + std::to_string(r.target);
        SCOPED_TRACE(name + ": " + r.why);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        ASSERT_TRUE(from->ok && to->ok);
        const double scale = to->projected ? 1.0 : metres_per_degree;
        for (const mgrtest::cct_point& p : mgrtest::cct_points("direct_operation_reference.txt", name)) {
            SCOPED_TRACE(std::to_string(p.in[0]) + " " + std::to_string(p.in[1]));
            double moved[2][2] = {};
            for (int route = 0; route < 2; ++route) {
                SCOPED_TRACE(mgrtest::route_name(route));
                const auto made = mgrtest::on_route(from.get(), to.get(), route);
                g::CrsTransform& t = *made;
                ASSERT_TRUE(t.valid) << t.message;
                double x = p.in[0];
                double y = p.in[1];
                t.Transform2D(x, y);
                EXPECT_EQ(t.Status(), 0) << t.point_message;
                if (r.operation != 0) {
                    EXPECT_EQ(t.transformation_code, r.operation);
                }
                EXPECT_NEAR(x * scale, p.out[0] * scale, r.to_proj);
                EXPECT_NEAR(y * scale, p.out[1] * scale, r.to_proj);
                moved[route][0] = x;
                moved[route][1] = y;
            }
            EXPECT_NEAR(moved[0][0] * scale, moved[1][0] * scale, 1e-3);
            EXPECT_NEAR(moved[0][1] * scale, moved[1][1] * scale, 1e-3);
            ++points;
        }
    }
    EXPECT_EQ(points, 17);
}

} // namespace direct_operations
