// The transformation a CRS transform finds where the two bases have none of
// their own, and what it says where the one it applies does not hold a
// point, against PROJ's cs2cs (or cct on the named operation) as
// tests/data/make_transform_search_reference.sh stores them: a
// time-dependent Helmert between the geocentric CRS of the two datums runs
// at the point's epoch, and without one the point is refused; Kertau (RSO)
// reaches WGS 84 through Kertau 1968 as the dataset concatenates it; two
// ends on one datum take no datum step on either route; the zero shift at
// the source end leaves the position for the other end's Helmert; a point
// outside every candidate's area of use is moved with status 6 and a
// message naming the transformation.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/cct_points.h"
#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace transform_search {

namespace g = Hvl::geo2;

const char* const reference_file = "transform_search_reference.txt";
constexpr double metres_per_degree = 111320.0;

class TransformSearch : public mgrtest::crs_transform_fixture {};

using mgrtest::over_managers;

std::unique_ptr<g::CrsEntry> wkt_entry(const std::string& text)
{
    return std::make_unique<g::CrsEntry>(mgrtest::guarded_registry(), text);
}

std::string gauss_kruger_text()
{
    std::ifstream in(mgrtest::data_path("gk3.wkt"));
    std::stringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// Each stored point of the case, twice (the second time through the
// replayed steps of the route over the managers), within `within` metres
// (degrees counted as metres of latitude); heights when `heights`.
void expect_case(g::CrsTransform& t, const std::string& name, bool geographic_target, double within,
                 bool heights = false)
{
    const auto points = mgrtest::cct_points(reference_file, name);
    ASSERT_FALSE(points.empty()) << name;
    const double scale = geographic_target ? metres_per_degree : 1.0;
    for (int pass = 0; pass < 2; ++pass)
        for (const mgrtest::cct_point& p : points) {
            double x = p.in[0];
            double y = p.in[1];
            double z = p.in[2];
            t.Transform3D(x, y, z);
            ASSERT_EQ(t.Status(), 0) << name << ": " << t.point_message;
            EXPECT_NEAR(x * scale, p.out[0] * scale, within) << name << " at " << p.in[0] << " " << p.in[1];
            EXPECT_NEAR(y * scale, p.out[1] * scale, within) << name << " at " << p.in[0] << " " << p.in[1];
            if (heights) {
                EXPECT_NEAR(z, p.out[2], within) << name << " at " << p.in[0] << " " << p.in[1];
            }
        }
}

// GDA2020 and ITRF2014 have no transformation of their own: the dataset's
// is between their geocentric CRS, EPSG:8049, time-dependent (6 cm a year
// in Sydney). Each point runs at its epoch, both ways, on the EPSG path and
// over the coordinate managers (whose completions to WGS 84 are zero shifts
// on both datums); at the reference epoch 2020.0 nothing moves. Without an
// epoch the point is refused.
TEST_F(TransformSearch, ATimeDependentTransformationRunsAtThePointsEpoch)
{
    struct row {
        int source;
        int target;
        double epoch;
    };
    const row rows[] = {
        {7843, 7912, 2020.0}, {7843, 7912, 2026.0}, {7843, 7912, 2031.5},
        {7912, 7843, 2020.0}, {7912, 7843, 2026.0}, {7912, 7843, 2031.5},
    };
    for (const row& r : rows) {
        std::ostringstream name;
        name << r.source << "_" << r.target << "_" << std::fixed;
        name.precision(1);
        name << r.epoch;
        SCOPED_TRACE(name.str());
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(route == 0 ? "EPSG path" : "over the managers");
            const auto from = epsg_entry(r.source);
            const auto to = epsg_entry(r.target);
            g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
            ASSERT_TRUE(t.valid) << t.message;
            ASSERT_TRUE(t.built);
            EXPECT_EQ(t.transformation_code, 8049);
            if (route == 1) {
                over_managers(t);
                ASSERT_TRUE(t.valid);
            }

            double x = 151.2077;
            double y = -33.8623;
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), 3);
            EXPECT_NE(t.point_message.find("8049"), std::string::npos) << t.point_message;
            EXPECT_NE(t.point_message.find("no coordinate epoch"), std::string::npos) << t.point_message;
            EXPECT_EQ(x, 151.2077);
            EXPECT_EQ(y, -33.8623);

            t.SetEpoch(r.epoch);
            // Horizontally within 0.1 mm; the EPSG path keeps the height it is given.
            expect_case(t, name.str(), true, 1e-4);
            if (route == 1)
                continue;
            // A rebuild keeps the epoch.
            t.Rebuild();
            ASSERT_TRUE(t.valid);
            expect_case(t, name.str(), true, 1e-4);
        }
    }
}

// An epoch that is no number or lies outside 1900-2200 is refused, on both
// routes: the points that need one are refused with status 3 and a message
// naming the range (1e30 and -1e9 moved Sydney by thousands of kilometres),
// until an epoch in the range is given, which moves them as cs2cs does.
TEST_F(TransformSearch, AnEpochNoTransformationCanMeanIsRefused)
{
    const double refused[] = {1e30, -1e9, 1899.99, 2200.01, std::nan(""), INFINITY, -INFINITY};
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(route == 0 ? "EPSG path" : "over the managers");
        const auto from = epsg_entry(7843);
        const auto to = epsg_entry(7912);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        if (route == 1)
            over_managers(t);
        for (const double epoch : refused) {
            SCOPED_TRACE(epoch);
            t.SetEpoch(epoch);
            double x = 151.2077;
            double y = -33.8623;
            double z = 0.0;
            t.Transform3D(x, y, z);
            EXPECT_EQ(t.Status(), 3);
            EXPECT_NE(t.point_message.find("1900-2200"), std::string::npos) << t.point_message;
            EXPECT_EQ(x, 151.2077);
            EXPECT_EQ(y, -33.8623);
            // After a good epoch, a bad one takes it away again.
            t.SetEpoch(2026.0);
            expect_case(t, "7843_7912_2026.0", true, 1e-4);
        }
    }
}

// Kertau (RSO) reaches WGS 84 as PROJ takes it: the dataset's concatenation
// EPSG:8659, Kertau (RSO) to Kertau 1968 (1) then Kertau 1968 to WGS 84 (1),
// in either direction and on both routes (no zero shift: 36-211 m).
TEST_F(TransformSearch, KertauRsoGoesThroughKertau1968)
{
    struct row {
        int source;
        int target;
        const char* name;
    };
    const row rows[] = {
        {4326, 3168, "4326_3168"},
        {3168, 4326, "3168_4326"},
        {4751, 4326, "4751_4326"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        ASSERT_TRUE(t.built);
        EXPECT_EQ(t.transformation_code, 8659);
        expect_case(t, r.name, !to->projected, 1e-3);

        over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        const g::CrsEndpoint& kertau = r.source == 4326 ? *t.target : *t.source;
        EXPECT_NE(kertau.WktText().find("AUTHORITY[\"EPSG\",\"15896\"]"), std::string::npos) << kertau.WktText();
        EXPECT_NE(kertau.WktText().find("AUTHORITY[\"EPSG\",\"1158\"]"), std::string::npos) << kertau.WktText();
        expect_case(t, r.name, !to->projected, 1e-3);
    }
}

// Two projected CRS on one datum: the inverse of one projection and the
// other, whatever transformation each end's own area of use would take to
// WGS 84 (ED50's 1133 against 1612 or 1311, NAD27's several), on the EPSG
// path and over the managers, both ways.
TEST_F(TransformSearch, EndsOnOneDatumStopAtTheDatumOnBothRoutes)
{
    const std::pair<int, int> pairs[] = {{23031, 23035}, {23035, 23031}, {23029, 23033},
                                         {23033, 23029}, {26710, 26718}, {26718, 26710}};
    for (const auto& [source, target] : pairs) {
        const std::string name = std::to_string(source) + "_" + std::to_string(target);
        SCOPED_TRACE(name);
        const auto from = epsg_entry(source);
        const auto to = epsg_entry(target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_TRUE(t.built);
        EXPECT_EQ(t.transformation_code, 0);
        EXPECT_EQ(t.datum_step, nullptr);
        expect_case(t, name, false, 1e-3);

        over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_EQ(t.source->wgs84_datum_name, t.source->datum_name);
        EXPECT_EQ(t.target->wgs84_datum_name, t.target->datum_name);
        expect_case(t, name, false, 1e-3);
    }
}

// The zero shift between GRS 1980 and WGS 84 at the source end leaves the
// geographic position as it is for the Helmert at the other end, as PROJ
// runs ETRS89 / UTM 32N to a Bessel text with its TOWGS84; 0.1 mm either
// way, so the points are held to 10 um. The other direction is checked in
// the route's own tests (the zero shift at the target end).
TEST_F(TransformSearch, AZeroShiftAtTheSourceEndLeavesThePositionForTheHelmert)
{
    const auto utm = epsg_entry(25832);
    const auto gk3 = wkt_entry(gauss_kruger_text());
    gk3->id = 100001;
    g::CrsTransform t(mgrtest::guarded_registry(), nullptr, utm.get(), gk3.get());
    over_managers(t);
    ASSERT_TRUE(t.valid) << t.message;
    expect_case(t, "25832_gk3", false, 1e-5);
}

// Where no candidate's area of use holds the point, the build's choice
// moves it (on that operation's values, cct) with status 6 and a message
// that names it; PROJ has no operation there (its ballpark result, 100-400 m
// away, is stored beside the case). A point that a candidate's area holds
// is plain success again, on the same transform; on both routes. Beside a
// grid the operation that moves the point answers for it: the grid inside
// its rectangle, the parametric transformation outside it.
TEST_F(TransformSearch, APointOutsideEveryCandidatesAreaSaysSo)
{
    struct row {
        const char* legend;
        int source;
        int target;
        const char* name;
        int code; // the transformation the build chooses
        int named[2]; // the one each route's message names (0: the status alone is checked)
        double inside[2]; // a point a candidate's area holds, on the source
        bool moved_by_it_over_managers; // the managers' completion is that transformation too
        double tolerance; // to cct, in the target's unit
        const char* grid; // a proj-data grid the row needs
    };
    // Over the managers ED50 reaches WGS 84, whose candidates hold Czechia,
    // but none of the dataset's transformations between ED50 and ETRS89
    // does: flagged as on the EPSG path. Over the managers DHDN's completion
    // runs the same grid as DHDN to WGS 84 (4), EPSG:15949.
    const row rows[] = {
        {"PSAD56 15 degrees south of the Amazon cone shelf", 4248, 32722, "4248_32722_1811", 1811, {1811, 1811},
         {-49.0, 2.0}, true, 1e-3, nullptr},
        {"ED50 in Czechia: Norway's offshore north of 65N", 23033, 3034, "23033_3034_1588", 1588, {1588, 1588},
         {369227.5, 7434723.1}, false, 1e-3, nullptr},
        {"DHDN outside the BETA2007 grid: 1776 moves it", 4314, 4258, "4314_4258_1776", 15948, {1776, 0},
         {10.0, 51.0}, false, 1e-8, "BETA2007.gsb"},
        {"DHDN in the BETA2007 grid, east of Germany", 4314, 4258, "4314_4258_15948", 15948, {15948, 15949},
         {10.0, 51.0}, true, 1e-8, "BETA2007.gsb"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        if (r.grid && !std::filesystem::exists(mgrtest::proj_grid(r.grid)))
            continue;
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        const auto points = mgrtest::cct_points(reference_file, r.name);
        ASSERT_EQ(points.size(), 1u);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        ASSERT_TRUE(t.valid) << t.message;
        EXPECT_EQ(t.transformation_code, r.code);
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(route == 0 ? "EPSG path" : "over the managers");
            if (route == 1)
                over_managers(t);
            double x = points[0].in[0];
            double y = points[0].in[1];
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), g::CrsTransform::outside_area_status);
            EXPECT_EQ(t.StatusText(), "Outside Area of Use");
            if (r.named[route] != 0) {
                EXPECT_NE(t.point_message.find("outside the area of use of EPSG:" + std::to_string(r.named[route])),
                          std::string::npos)
                    << t.point_message;
            }
            if (route == 0 || r.moved_by_it_over_managers) {
                EXPECT_NEAR(x, points[0].out[0], r.tolerance);
                EXPECT_NEAR(y, points[0].out[1], r.tolerance);
            }

            x = r.inside[0];
            y = r.inside[1];
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), 0) << t.point_message;
            EXPECT_EQ(t.point_message, "");
        }
    }
}

} // namespace transform_search
