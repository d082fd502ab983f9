// The transformation a CRS transform chooses between EPSG CRSs set up from
// the registry's own texts, against PROJ's cct on the pipeline of that same
// operation (tests/data/make_transform_choice_reference.sh): a grid whose
// file is not installed gives way to the next candidate or is refused with
// the file's name, a grid whose file is installed is chosen, candidates
// meet the area of the points, a target on the Paris meridian comes back in
// metres, two ends of one definition leave the points where they are, and
// where the choice's area does not hold the area of the points each point
// takes a candidate whose area holds it, on the EPSG path and over the
// managers.
// The proj-data grids are found by bare name.
#include "geo2/manager/crs_transform.h"

#include "geo2/grids/grid_shift_operations.h"
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/crs_transform_fixture.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/operations/transform.h"
#include "geo2/wkt/wkt_object.h"
#include "tools/test-support/proj_data_settings.h"
#include "tools/test-support/proj_grid_required.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;

class CrsTransformChoice : public mgrtest::crs_transform_fixture {};

// 1 mm: in metres, or as degrees of latitude (the larger of the two).
constexpr double tolerance_m = 1e-3;
constexpr double metres_per_degree = 111320.0;

void expect_points(g::CrsTransform& t, const std::string& name, bool geographic_target, double tolerance = tolerance_m,
                   const char* file = "transform_choice_reference.txt", int status = 0)
{
    const auto points = mgrtest::cct_points(file, name);
    ASSERT_FALSE(points.empty()) << name;
    const double scale = geographic_target ? metres_per_degree : 1.0;
    for (const mgrtest::cct_point& p : points) {
        double x = p.in[0];
        double y = p.in[1];
        t.Transform2D(x, y);
        EXPECT_EQ(t.Status(), status) << name << " " << t.point_message;
        EXPECT_NEAR(x * scale, p.out[0] * scale, tolerance) << name << " at " << p.in[0] << " " << p.in[1];
        EXPECT_NEAR(y * scale, p.out[1] * scale, tolerance) << name << " at " << p.in[0] << " " << p.in[1];
    }
}

bool names_transformation(const g::CrsEntry& e, int code)
{
    return e.WktText().find("AUTHORITY[\"EPSG\",\"" + std::to_string(code) + "\"]") != std::string::npos;
}

// The transformations each end was completed with over the managers (0: not checked).
void expect_completed_with(const g::CrsTransform& t, int source_code, int target_code)
{
    if (source_code != 0) {
        EXPECT_TRUE(names_transformation(*t.source, source_code)) << t.source->WktText();
    }
    if (target_code != 0) {
        EXPECT_TRUE(names_transformation(*t.target, target_code)) << t.target->WktText();
    }
}

using mgrtest::over_managers;

TEST_F(CrsTransformChoice, PairsAgainstProjOnTheOperationChosen)
{
    HVL_REQUIRE_PROJ_GRID("nzgd2kgrid0005.gsb");
    struct row {
        const char* legend;
        int source;
        int target;
        const char* reference;
        bool epsg_path;
        int code; // the EPSG path's transformation; 0 none
        int completed_source; // a transformation the managers complete an end with; 0 none
        int completed_target;
        double tolerance;
    };
    // 3 mm where a Helmert with rotations of 5 arc-seconds runs in reverse:
    // the managers invert the transformation they hold exactly, PROJ's
    // +inv uses the transposed rotation matrix (2-3 mm apart in Austria).
    constexpr double reverse_helmert_m = 3e-3;
    const row rows[] = {
        {"WGS 84 to AGD84: the legacy grid 1804 is not installed, AGD84 to WGS 84 (7) in reverse", 4326, 4203,
         "4326_4203", true, 1669, 0, 0, tolerance_m},
        {"NTF to NTF (Paris) Lambert II over the managers: metres", 4275, 27572, "4275_27572", false, 0, 0, 0, tolerance_m},
        {"CH1903+ to NTF (Paris) Lambert Centre over the managers: metres", 4150, 27562, "4150_27562", false, 0, 1676,
         1193, tolerance_m},
        {"ED50 in Austria: ED50 to WGS 84 (2) of Austria's area, not Norway's 1450; MGI's (8) at 15E", 4230, 31287,
         "4230_31287",
         false, 0, 1134, 1618, reverse_helmert_m},
        {"Indian 1975 to UTM 47N: 1812 of Thailand, not the Bongkot field's 1537", 4240, 32647, "4240_32647", true,
         1812, 0, 0, tolerance_m},
        {"NZGD49 to NZGD2000: the installed NTv2 grid 1568, not the 4 m Helmert", 4272, 4167, "4272_4167", true,
         1568, 0, 0, tolerance_m},
        {"NZMG to NZTM 2000 over the same grid", 27200, 2193, "27200_2193", true, 1568, 0, 0, tolerance_m},
        {"NZGD2000 to NZGD49: the grid backward", 4167, 4272, "4167_4272", true, 1568, 0, 0, tolerance_m},
        {"NZTM 2000 to NZMG: the grid backward", 2193, 27200, "2193_27200", true, 1568, 0, 0, tolerance_m},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_EQ(t.built, r.epsg_path);
        if (r.code != 0) {
            EXPECT_EQ(t.transformation_code, r.code);
        }
        expect_completed_with(t, r.completed_source, r.completed_target);
        EXPECT_FALSE(names_transformation(*t.source, 1450));
        expect_points(t, r.reference, !to->projected, r.tolerance);
    }
}

// Where the chosen transformation's area does not hold the area of
// interest, each point takes the candidate cs2cs takes among those whose
// areas hold it; a point none holds takes the build's choice,
// with the status that says it lies outside its area of use.
// PROJ's own choice (cs2cs, stored beside the cases) is the same operation
// at each point but 9E 60N, where PROJ has none and shifts nothing.
TEST_F(CrsTransformChoice, EachPointTakesTheCandidateCs2csTakes)
{
    struct row {
        const char* legend;
        int source;
        int target;
        int chosen; // the build's choice, transformation_code
        const char* reference; // the case, named by the operation that moves its points
        int status = 0;
    };
    const row rows[] = {
        {"ED50 in Austria: ED50 to WGS 84 (2)", 4230, 4326, 1612, "4230_4326_1134"},
        {"ED50 in the Barents Sea: the build's choice itself", 4230, 4326, 1612, "4230_4326_1612"},
        {"ED50 in the Celtic Sea: the common offshore one", 4230, 4326, 1612, "4230_4326_1311"},
        {"ED50 / UTM 32N in Germany: France's, whose area holds the point", 23032, 25832, 1588, "23032_25832_1650"},
        {"ED50 / UTM 32N in Denmark", 23032, 25832, 1588, "23032_25832_1626"},
        {"ED50 / UTM 32N in Norway onshore: no candidate, the build's choice", 23032, 25832, 1588,
         "23032_25832_1588", g::CrsTransform::outside_area_status},
        {"NAD27 west of the Mississippi (no NADCON grid installed)", 4267, 4326, 1172, "4267_4326_1175"},
        {"NAD27 east of the Mississippi: CONUS onshore", 4267, 4326, 1172, "4267_4326_1173"},
        {"PSAD56 in Peru", 4248, 4326, 1201, "4248_4326_1208"},
        {"SAD69 in Peru, outside Brazil's area", 4618, 4326, 1877, "4618_4326_1874"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_TRUE(t.built);
        EXPECT_EQ(t.transformation_code, r.chosen);
        expect_points(t, r.reference, !to->projected, tolerance_m, "transform_choice_reference.txt", r.status);
    }
}

// The route over the managers completes AGD84 with the next candidate when
// the legacy grid is not installed, and moves the points as PROJ does.
TEST_F(CrsTransformChoice, MissingLegacyGridGivesWayOverTheManagers)
{
    const auto wgs84 = epsg_entry(4326);
    const auto agd84 = epsg_entry(4203);
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, wgs84.get(), agd84.get());
    over_managers(t);
    ASSERT_TRUE(t.valid) << t.message;
    EXPECT_FALSE(names_transformation(*t.target, 1804));
    EXPECT_TRUE(names_transformation(*t.target, 1669)) << t.target->WktText();
    expect_points(t, "4326_4203", true);
}

// The route over the managers applies the transformations it completes each
// end with (to WGS 84, and back in reverse for the target) as cct applies the
// same operations (tests/data/make_manager_route_reference.sh): geocentric
// translations, Helmerts of both sign conventions, Molodensky-Badekas about
// its evaluation point, the Paris meridian and the projections. PROJ's own
// choice differs on some of these pairs (a grid under another name, a
// transformation the dataset supersedes); each is checked on the operation
// the route applies, the EPSG path's pair beside it on its own.
TEST_F(CrsTransformChoice, TheManagersApplyTheTransformationsTheyCompleteTheEndsWith)
{
    struct row {
        const char* legend;
        int source;
        int target;
        bool managers; // the EPSG path's steps dropped and the managers' route built instead
        int completed_source; // the transformation the source end is completed with; 0 none
        int completed_target;
        int epsg_code; // the EPSG path's transformation; 0 for the managers' route
        const char* reference;
    };
    const row rows[] = {
        {"NTF (Paris) Lambert II to RGF93 Lambert-93: NTF to WGS 84 (1), RGF93's null shift", 27572, 2154, false,
         1193, 1671, 0, "27572_2154"},
        {"RGF93 Lambert-93 to NTF (Paris) Lambert II: the same in reverse", 2154, 27572, false, 1671, 1193, 0,
         "2154_27572"},
        {"BD72 to NTF (Paris) Lambert II: BD72 completed with BD72 to WGS 84 (1), the points taking its (3)", 4313,
         27572, false, 1609, 1193, 0, "4313_27572"},
        {"Amersfoort to ETRS89 over the managers: Amersfoort to WGS 84 (1), the points taking its (4)", 4289, 4258,
         true, 1112, 0, 0, "4289_4258_managers"},
        {"Amersfoort to ETRS89 on the EPSG path: Amersfoort to ETRS89 (2), the points taking its (6)", 4289, 4258,
         false, 0, 0, 1066, "4289_4258_epsg"},
        {"Luxembourg 1930 to WGS 84 over the managers: Molodensky-Badekas about its evaluation point", 4181, 4326,
         true, 1079, 0, 0, "4181_4326_managers"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        if (r.managers) {
            ASSERT_TRUE(t.built);
            over_managers(t);
        }
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_EQ(t.built, r.epsg_code != 0);
        if (r.epsg_code != 0) {
            EXPECT_EQ(t.transformation_code, r.epsg_code);
        }
        expect_completed_with(t, r.completed_source, r.completed_target);
        expect_points(t, r.reference, !to->projected, tolerance_m, "manager_route_reference.txt");
    }
}

// Over the managers too, where the transformation an end is completed with
// does not hold the area of interest, each point takes the candidate cs2cs
// takes among those whose areas hold it: on the source base for the source,
// on WGS 84 for the target. The end keeps the build's completion for the
// points that one holds. Each case is named by the operation that moves its
// point; cct on that operation (make_manager_route_reference.sh), PROJ's
// cs2cs stored beside it. PROJ takes the same operation but at the edge
// case: near an area's edge the point on the source base decides, not its
// position on WGS 84 (1173 just west of 1181's area, where PROJ takes 1181,
// 18 m apart). The points run in one transform, then again the other way
// round: a conversion replayed for one candidate serves no point of another.
TEST_F(CrsTransformChoice, EachPointOverTheManagersTakesTheCandidateCs2csTakes)
{
    struct row {
        const char* legend;
        int source;
        int target;
        int completed_source; // the build's completion of each end
        int completed_target;
        std::vector<std::string> cases;
        const char* file = "manager_route_reference.txt";
    };
    const row rows[] = {
        {"NAD27 / UTM 17N to NAD83 / UTM 17N, NAD27 completed with 1182 of Canada's north", 26717, 26917, 1182,
         1188,
         {"26717_26917_1173", "26717_26917_1182", "26717_26917_15978", "26717_26917_1181", "26717_26917_1173_gulf",
          "26717_26917_1173_edge"}},
        {"NAD83 / UTM 17N to NAD27 / UTM 17N: the target's candidates", 26917, 26717, 1188, 1182,
         {"26917_26717_1173", "26917_26717_1182", "26917_26717_1181"}},
        {"ED50 / UTM 31N to WGS 84 / UTM 31N, ED50 completed with 1612 for the EPSG path's area of interest", 23031,
         32631, 1612, 0, {"23031_32631_1134", "23031_32631_1275", "23031_32631_1139", "23031_32631_1633"}},
        // Geographic sources, on the EPSG path's cases: the same candidates, the same choice per point.
        {"ED50 to WGS 84, ED50 completed with 1612 of Norway's offshore north", 4230, 4326, 1612, 0,
         {"4230_4326_1134", "4230_4326_1612", "4230_4326_1311"}, "transform_choice_reference.txt"},
        {"NAD27 to WGS 84, NAD27 completed with 1172 of Canada", 4267, 4326, 1172, 0,
         {"4267_4326_1175", "4267_4326_1173"}, "transform_choice_reference.txt"},
        {"PSAD56 to WGS 84 in Peru, PSAD56 completed with 1201 of South America", 4248, 4326, 1201, 0,
         {"4248_4326_1208"}, "transform_choice_reference.txt"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        if (t.built)
            over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_FALSE(t.built);
        expect_completed_with(t, r.completed_source, r.completed_target);
        for (const std::string& name : r.cases)
            expect_points(t, name, !to->projected, tolerance_m, r.file);
        for (auto name = r.cases.rbegin(); name != r.cases.rend(); ++name)
            expect_points(t, *name, !to->projected, tolerance_m, r.file);
    }
}

// A grid transformation asked for by code, or attached to a CRS, whose file
// is not installed: refused, the file named, the points left alone.
TEST_F(CrsTransformChoice, GridNotInstalledIsRefusedByName)
{
    HVL_REQUIRE_PROJ_GRID("nzgd2kgrid0005.gsb");
    const auto agd84 = epsg_entry(4203);
    const auto gda94 = epsg_entry(4283);
    const std::string file = "National 84 (02.07.01).gsb";

    g::CrsTransform asked(mgrtest::guarded_registry(), nullptr, agd84.get(), gda94.get(), 1804, true, 0);
    EXPECT_FALSE(asked.valid);
    EXPECT_EQ(asked.Status(), 1);
    EXPECT_EQ(asked.message, "grid file not installed: " + file);
    double x = 147.6;
    double y = -26.3;
    asked.Transform2D(x, y);
    EXPECT_EQ(asked.Status(), 3);
    EXPECT_EQ(x, 147.6);
    EXPECT_EQ(y, -26.3);

    auto attached = epsg_entry(4203);
    attached->AttachTransformation(mgrtest::transformation_wkt(1804));
    ASSERT_TRUE(attached->has_transformation);
    const auto wgs84 = epsg_entry(4326);
    g::CrsTransform carried(mgrtest::guarded_registry(), nullptr, attached.get(), wgs84.get());
    EXPECT_FALSE(carried.valid);
    EXPECT_EQ(carried.Status(), 1);
    EXPECT_EQ(carried.message, "grid file not installed: " + file);

    // The same grid once installed: NZGD49's is, and builds.
    const auto nzgd49 = epsg_entry(4272);
    const auto nzgd2000 = epsg_entry(4167);
    g::CrsTransform installed(mgrtest::guarded_registry(), nullptr, nzgd49.get(), nzgd2000.get(), 1568, true, 0);
    EXPECT_TRUE(installed.valid);
    EXPECT_NE(installed.grid_step, nullptr);
    EXPECT_EQ(installed.message, "");
}

// Two ends of one definition apart from names and codes, with no datum
// transformation between them (PROJ: `projinfo -s EPSG:2451 -t EPSG:6677
// -o PROJ` and the same for 26910 to 3157 print +proj=noop): the points
// stay exactly where they are. A datum transformation between two ends of
// one projection keeps the full route.
TEST_F(CrsTransformChoice, OneDefinitionOnBothEndsLeavesThePoints)
{
    for (const auto& [source, target] : {std::pair{2451, 6677}, std::pair{26910, 3157}}) {
        SCOPED_TRACE(std::to_string(source) + " to " + std::to_string(target));
        const auto from = epsg_entry(source);
        const auto to = epsg_entry(target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid);
        EXPECT_TRUE(t.built);
        EXPECT_EQ(t.datum_step, nullptr);
        double x = 35000.25;
        double y = 4500000.5;
        t.Transform2D(x, y);
        EXPECT_EQ(t.Status(), 0);
        EXPECT_EQ(x, 35000.25);
        EXPECT_EQ(y, 4500000.5);
    }
    // ED50 / UTM 31N to WGS 84 / UTM 31N: one projection, a datum shift.
    const auto ed50 = epsg_entry(23031);
    const auto wgs84 = epsg_entry(32631);
    g::CrsTransform shifted(mgrtest::guarded_registry(), nullptr, ed50.get(), wgs84.get());
    double x = 500000.0;
    double y = 5000000.0;
    shifted.Transform2D(x, y);
    EXPECT_GT(std::hypot(x - 500000.0, y - 5000000.0), 50.0);
    // A point that is no position is refused before anything else.
    const auto jgd2000 = epsg_entry(2451);
    const auto jgd2011 = epsg_entry(6677);
    g::CrsTransform same(mgrtest::guarded_registry(), nullptr, jgd2000.get(), jgd2011.get());
    x = std::nan("");
    y = 0.0;
    same.Transform2D(x, y);
    EXPECT_EQ(same.Status(), 3);
}

} // namespace
