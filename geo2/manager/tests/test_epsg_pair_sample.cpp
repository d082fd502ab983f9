// A random sample of EPSG CRS pairs whose areas meet (a fixed seed:
// tests/data/make_epsg_pair_sample.py), a point at the centre of the
// overlap moved on the route the build chooses and over the two
// coordinate managers, against PROJ's cs2cs.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"
#include "tools/test-support/proj_grid_required.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace epsg_pair_sample {

namespace g = Hvl::geo2;

struct sample_row {
    int source = 0, target = 0;
    double x = 0.0, y = 0.0, u = 0.0, v = 0.0;
    bool ballpark = false;
};

std::vector<sample_row> sample_rows()
{
    std::vector<sample_row> rows;
    std::ifstream in(mgrtest::data_path("epsg_pair_sample.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        sample_row r;
        std::string arrow;
        int ballpark = 0;
        fields >> r.source >> r.target >> r.x >> r.y >> arrow >> r.u >> r.v >> ballpark;
        r.ballpark = ballpark != 0;
        rows.push_back(r);
    }
    return rows;
}

// The pairs whose cs2cs value took a proj-data grid, with the grids
// (tests/data/epsg_pair_sample_grids.txt, make_epsg_pair_sample_grids.py).
std::map<std::pair<int, int>, std::vector<std::string>> grid_pairs()
{
    std::map<std::pair<int, int>, std::vector<std::string>> pairs;
    std::ifstream in(mgrtest::data_path("epsg_pair_sample_grids.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        int source = 0, target = 0;
        fields >> source >> target;
        auto& names = pairs[{source, target}];
        for (std::string name; fields >> name;)
            if (name != "-")
                names.push_back(name);
    }
    return pairs;
}

// The sample's row of the pair, null where it has none.
const sample_row* row_of(const std::vector<sample_row>& rows, int source, int target)
{
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const sample_row& r) { return r.source == source && r.target == target; });
    return row != rows.end() ? &*row : nullptr;
}

class EpsgPairSample : public mgrtest::crs_transform_fixture {};

// Metres between two points of the target (degrees counted on the earth).
double apart(bool geographic, double x, double y, double u, double v)
{
    const double de = (x - u) * (geographic ? 111320.0 * std::cos(v * 0.017453292519943295) : 1.0);
    const double dn = (y - v) * (geographic ? 111320.0 : 1.0);
    return std::hypot(de, dn);
}

// Pairs moved by the Helmert-type transformations both libraries take, a
// millimetre or two apart by how each runs them: Lisbon 1890 to WGS 84 (2),
// EPSG:1990, run backward (PROJ transposes the small-angle rotation, the
// library inverts its matrix); Pulkovo 1942 to WGS 84 (20) and ED50 to WGS
// 84 (30) before the target's translation to WGS 84 reversed (PROJ joins the
// two in geocentric coordinates, the library on WGS 84's geographic ones).
// Each row's difference lies between its low mark, above 1 mm, and its
// bound, and its operation is pinned: a bound loosened for the table at
// large, or a row's own, lets no other transformation's millimetres pass.
struct helmert_row {
    int source, target;
    int64_t operation; // the source end's, named by both routes
    double low, bound; // metres from cs2cs
};
const helmert_row helmert_rows[] = {
    {2154, 4904, 1990, 0.0015, 0.0017}, {28404, 4316, 5044, 0.0015, 0.0017}, {2319, 4121, 1784, 0.0022, 0.0024}};

// Every pair moves within 1 mm of PROJ's result, or says why it does not:
// a point outside the area of use of the transformations (status 6) or a
// zero shift standing for a transformation the dataset lacks (status 7,
// where PROJ takes its ballpark too), each with a message; a CRS or a
// transform that cannot be made says so. Where both libraries apply a
// transformation of the dataset but not the same one, the pair is named
// below with the bound of the difference (the Helmert rows above with
// theirs). A pair whose cs2cs value took a
// proj-data grid is compared only where the grid is installed (a note, or
// a failure under the reference-data switch, names it otherwise).
TEST_F(EpsgPairSample, EveryPairMovesAsPROJOrSaysWhy)
{
    struct chosen_apart {
        int source, target;
        double bound; // metres
    };
    const chosen_apart different_choices[] = {
        // EPSG:4087 is the ellipsoidal method 1028 here; PROJ computes it
        // on the sphere of the semi-major axis (geo2/wkt's README).
        {3197, 4087, 17600.0}, {3208, 4087, 24250.0}, {4087, 32536, 23250.0}, {7334, 4087, 23600.0},
        // Between NAD83 and its realisations (HARN, CSRS, NSRS2007, 2011),
        // GDA, SIRGAS and other WGS 84 equivalents: PROJ takes a grid or a
        // Helmert where the build takes the datums for WGS 84 (0.3-4 m).
        {20007, 32438, 0.66}, {2575, 20029, 0.68}, {2692, 3413, 0.69}, {26960, 3746, 0.75}, {2735, 5938, 0.31},
        {2760, 4483, 0.80}, {2787, 6341, 1.21}, {2817, 8539, 3.28}, {2849, 4431, 3.99}, {3078, 8112, 3.40},
        {31976, 4618, 0.75}, {32038, 3442, 3.03}, {32197, 2810, 1.14}, {32401, 2695, 0.70}, {32457, 2747, 0.64},
        {3365, 26917, 0.93}, {3432, 3175, 0.94}, {3434, 2800, 0.89}, {3441, 5070, 0.93},
        {3978, 3746, 1.03}, {4251, 2165, 1.58}, {6080, 2486, 0.42}, {7259, 2967, 3.16}, {7346, 2792, 0.92},
        {7595, 8180, 3.50}, {7643, 3162, 1.05}, {7791, 4149, 0.47}, {8103, 4324, 1.03}, {8141, 3347, 1.07},
        {3815, 6477, 2.80},
        // The completion of a projected end looks its transformation up for
        // that end's own area (Kuwait and Saudi Arabia 42-48°E): EPSG:1111
        // (Ain el Abd to WGS 84 (2), 18 m), whose area holds it, serves
        // every point, where PROJ takes 1055 (1 m) in Kuwait.
        {20438, 31838, 7.2},
        // NAD83(HARN) to WGS 84 (1), EPSG:1580, is 1 m in the dataset, 2 m in
        // PROJ's, which takes (3), 1901, in Michigan.
        {2898, 3979, 1.03},
        // NAD27 takes the candidate PROJ takes from WGS 84 at the point
        // (cs2cs 4326 -> 26716 agrees within 1 mm); from NSRS2007 PROJ ranks
        // EPSG:1173 (NAD27 to WGS 84 (4)) first.
        {3602, 26716, 1.45},
    };
    const std::vector<sample_row> rows = sample_rows();
    ASSERT_GE(rows.size(), 300u);
    const auto with_grids = grid_pairs();
    ASSERT_GE(with_grids.size(), 3u);
    int agreeing = 0;
    int flagged = 0;
    for (const sample_row& r : rows) {
        SCOPED_TRACE("EPSG:" + std::to_string(r.source) + " -> EPSG:" + std::to_string(r.target));
        const auto grids = with_grids.find({r.source, r.target});
        if (grids != with_grids.end()) {
            const auto absent = std::find_if_not(grids->second.begin(), grids->second.end(),
                                                 hvl_test::proj_data_settings::installed);
            if (absent != grids->second.end()) {
                HVL_NOTE_WITHOUT_REFERENCE(
                    "EPSG:" << r.source << " -> EPSG:" << r.target << ": cs2cs took the proj-data grid "
                            << *absent << ", which is absent (apt-get install proj-data): not compared");
                continue;
            }
        }
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        if (!from->ok || !to->ok) {
            EXPECT_NE(from->message + to->message, "");
            continue;
        }
        double bound = 1e-3;
        for (const chosen_apart& c : different_choices)
            if (c.source == r.source && c.target == r.target)
                bound = c.bound;
        for (const helmert_row& h : helmert_rows)
            if (h.source == r.source && h.target == r.target)
                bound = h.bound;
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(route == 0 ? "the build's route" : "over the managers");
            g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
            if (!t.valid) {
                EXPECT_NE(t.message, "");
                continue;
            }
            if (route == 1)
                mgrtest::over_managers(t);
            double x = r.x;
            double y = r.y;
            t.Transform2D(x, y);
            if (t.Status() != 0) {
                EXPECT_NE(t.point_message, "") << t.Status();
                ++flagged;
                continue;
            }
            const double d = apart(!to->projected, x, y, r.u, r.v);
            EXPECT_LE(d, bound) << "status 0, " << d << " m from cs2cs";
            if (d <= 1e-3)
                ++agreeing;
        }
    }
    EXPECT_GT(agreeing, 150);
    EXPECT_GT(flagged, 100);
}

// The Helmert rows, each on both routes: the operation named, the difference
// within its marks, the two routes within 0.01 mm of each other.
TEST_F(EpsgPairSample, HelmertRowsAboveAMillimetreKeepTheirOperationAndBounds)
{
    const std::vector<sample_row> rows = sample_rows();
    for (const helmert_row& p : helmert_rows) {
        SCOPED_TRACE("EPSG:" + std::to_string(p.source) + " -> EPSG:" + std::to_string(p.target));
        const sample_row* row = row_of(rows, p.source, p.target);
        ASSERT_NE(row, nullptr);
        const auto from = epsg_entry(p.source);
        const auto to = epsg_entry(p.target);
        ASSERT_TRUE(from->ok && to->ok);
        double moved[2][2] = {};
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(mgrtest::route_name(route));
            double x = row->x;
            double y = row->y;
            const auto t = mgrtest::moved_on_route(from.get(), to.get(), route, x, y);
            ASSERT_TRUE(t->valid) << t->message;
            ASSERT_EQ(t->Status(), 0) << t->point_message;
            EXPECT_EQ(t->point_transformation, p.operation);
            const double d = apart(!to->projected, x, y, row->u, row->v);
            EXPECT_GE(d, p.low);
            EXPECT_LE(d, p.bound);
            moved[route][0] = x;
            moved[route][1] = y;
        }
        EXPECT_LE(apart(!to->projected, moved[0][0], moved[0][1], moved[1][0], moved[1][1]), 1e-5);
    }
}

// Building over the managers again starts from the entries: the points
// keep the area check (3709 -> 26739 outside EPSG:1176, status 6) and the
// per-point candidate (32186 -> 26719, within 1 mm of cs2cs) of the first
// build.
TEST_F(EpsgPairSample, RebuildingOverTheManagersKeepsAreasAndCandidates)
{
    const struct {
        int source, target;
        int status;
    } cases[] = {{3709, 26739, g::CrsTransform::outside_area_status}, {32186, 26719, 0}};
    const std::vector<sample_row> rows = sample_rows();
    for (const auto& c : cases) {
        SCOPED_TRACE("EPSG:" + std::to_string(c.source) + " -> EPSG:" + std::to_string(c.target));
        const sample_row* row = row_of(rows, c.source, c.target);
        ASSERT_NE(row, nullptr);
        const auto from = epsg_entry(c.source);
        const auto to = epsg_entry(c.target);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
        for (int build = 0; build < 3; ++build) {
            SCOPED_TRACE("build " + std::to_string(build));
            if (build > 0)
                mgrtest::over_managers(t);
            ASSERT_TRUE(t.valid) << t.message;
            double x = row->x;
            double y = row->y;
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), c.status) << t.point_message;
            if (c.status == 0)
                EXPECT_LE(apart(!to->projected, x, y, row->u, row->v), 1e-3);
            else
                EXPECT_NE(t.point_message.find("EPSG:1176"), std::string::npos) << t.point_message;
        }
    }
}

// ED50 and Madrid 1870 (Madrid): the dataset's transformations between
// them (EPSG:1026-1028) are polynomials no library here computes, and
// Madrid 1870 reaches WGS 84 only through them. It is a ballpark, on both
// routes, and says so; the point keeps its geographic coordinates, as in
// PROJ's ballpark, but for the Madrid meridian: the dataset's 3.68793889 W,
// PROJ's 3.687375 W, 48 m apart here (ED50's shift at one end and a zero
// shift at the other put it 134-623 m away).
TEST_F(EpsgPairSample, Ed50AndMadrid1870AreABallpark)
{
    int rows = 0;
    for (const sample_row& r : sample_rows()) {
        if (r.source != 4903 && r.target != 4903 && r.source != 2062 && r.target != 2062)
            continue;
        SCOPED_TRACE("EPSG:" + std::to_string(r.source) + " -> EPSG:" + std::to_string(r.target));
        ++rows;
        EXPECT_TRUE(r.ballpark);
        const auto from = epsg_entry(r.source);
        const auto to = epsg_entry(r.target);
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(route == 0 ? "the build's route" : "over the managers");
            g::CrsTransform t(mgrtest::guarded_registry(), nullptr, from.get(), to.get());
            ASSERT_TRUE(t.valid) << t.message;
            if (route == 1)
                mgrtest::over_managers(t);
            double x = r.x;
            double y = r.y;
            t.Transform2D(x, y);
            EXPECT_EQ(t.Status(), g::CrsTransform::ballpark_status);
            EXPECT_EQ(t.StatusText(), "Ballpark Transformation");
            EXPECT_NE(t.point_message.find("Point moved by a ballpark"), std::string::npos) << t.point_message;
            EXPECT_NE(t.point_message.find("Madrid"), std::string::npos) << t.point_message;
            constexpr double meridians_apart_m = 49.0;
            EXPECT_LE(apart(!to->projected, x, y, r.u, r.v), meridians_apart_m) << "(" << x << ", " << y << "), cs2cs (" << r.u
                                                                   << ", " << r.v << ")";
        }
    }
    EXPECT_EQ(rows, 4);
}

} // namespace epsg_pair_sample
