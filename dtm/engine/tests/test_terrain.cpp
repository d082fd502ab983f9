// Terrain models: triangles, heights, pruning, staleness, the link graph and
// the project file, against scipy's Delaunay and LinearNDInterpolator (see
// data/terrain_reference.py).
#include "engine_test_support.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

using namespace engine_test;

namespace {

using triple = std::array<int, 3>;

// Reads a reference table, one row per line and one number per word. The failure for an unopened
// file is an EXPECT because ASSERT needs a void function, so the caller then gets an empty table.
// A blank line would become an empty row, which the callers would index past its end.
std::vector<std::vector<double>> terrain_rows(const char* file)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + file);
    EXPECT_TRUE(in.good()) << file;
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::vector<double> row;
        // Each word is taken as text first, so that "nan", the mark for a place without a value,
        // can be told from a number. Other text that is no number makes std::stod throw.
        std::string w;
        while (s >> w) row.push_back(w == "nan" ? NAN : std::stod(w));
        rows.push_back(row);
    }
    return rows;
}

// Point k of the reference set becomes point number k on layer 0.
void load_reference_points()
{
    for (const auto& r : terrain_rows("terrain_points.txt")) {
        int pt = 0;
        new_point(r[1], r[2], r[3], 0, &pt);
        // The reference triangles name points by number, so a shifted numbering would make each
        // later comparison meaningless. ASSERT leaves this helper, not the test that called it.
        ASSERT_EQ(pt, static_cast<int>(r[0]));
    }
}

// Collects a layer's triangles from the dump text, where "dtm 0 triangle 1 2 3" becomes {1, 2, 3}.
// The set makes the order of the triangles irrelevant, but not the order of corners within one:
// both sides of a comparison must list them alike, here ascending.
std::set<triple> dumped_triangles(int layer)
{
    std::set<triple> out;
    std::istringstream in(dump());
    std::string line;
    // The spaces around the layer number are part of the match, so layer 1 does not pick up the
    // lines of layer 10.
    std::string head = "dtm " + std::to_string(layer) + " triangle ";
    while (std::getline(in, line))
        if (line.rfind(head, 0) == 0) {
            triple t;
            std::istringstream s(line.substr(head.size()));
            s >> t[0] >> t[1] >> t[2];
            out.insert(t);
        }
    return out;
}

// Reads the settings, changes two and writes them all back, so the others keep their values. The
// angle is in radians, and the array holds it before the distance, the reverse of the parameters.
// The caller has to link again to see the effect on the triangles.
void set_link_limits(double distance, double angle)
{
    double d[3];
    int i[10];
    char s[4][256];
    ASSERT_EQ(TM_GetLinkSettings(d, i, s), TM_OK);
    d[0] = angle;
    d[1] = distance;
    ASSERT_EQ(TM_SetLinkSettings(d, i, s), TM_OK);
}

// The tests take 1 for a model that matches its points and 0 for one that is absent or stale. The
// flag starts at -1, so a call that leaves it unwritten cannot pass for either.
int dtm_flag(int layer)
{
    int start = 0, handle = 0, tris = 0, flag = -1;
    EXPECT_EQ(TM_CheckDtm(layer, &start, &handle, &tris, &flag), TM_OK);
    return flag;
}

class terrain_test : public engine_fixture {};

TEST_F(terrain_test, triangles_equal_scipy_delaunay)
{
    load_reference_points();
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    EXPECT_EQ(handle, 0);
    std::set<triple> want;
    for (const auto& r : terrain_rows("terrain_triangles.txt"))
        want.insert({static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])});
    EXPECT_EQ(dumped_triangles(0), want);
    int start = 0, tris = 0, flag = 0;
    ASSERT_EQ(TM_CheckDtm(0, &start, &handle, &tris, &flag), TM_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(start, 1);
    // The set from the dump would swallow a triangle stored twice; the engine's own count would
    // show it.
    EXPECT_EQ(tris, static_cast<int>(want.size()));
}

TEST_F(terrain_test, heights_equal_linear_nd_interpolator_and_outside_is_missing)
{
    load_reference_points();
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    constexpr double tol_m = 1e-9;  // both interpolate the same plane
    int inside = 0;
    for (const auto& r : terrain_rows("terrain_heights.txt")) {
        int p1 = -1, p2 = -1, p3 = -1, tri = -1, found = -1;
        double z = 0;
        ASSERT_EQ(TM_GetDtmElevation(handle, r[0], r[1], &p1, &p2, &p3, &tri, &found, &z), TM_OK);
        // A NaN height marks a query outside the hull. The call itself must still succeed there
        // and report the miss through found, the missing elevation and point number 0.
        if (std::isnan(r[2])) {
            EXPECT_EQ(found, 0) << r[0] << " " << r[1];
            EXPECT_EQ(z, TM_MISSING_ELEVATION);
            EXPECT_EQ(p1, 0);
        } else {
            ++inside;
            ASSERT_EQ(found, 1) << r[0] << " " << r[1];
            EXPECT_NEAR(z, r[2], tol_m);
            EXPECT_GT(p1, 0);
            EXPECT_GT(tri, 0);
        }
    }
    // Guards against a pass by default: a table that is empty or all NaN would never reach the
    // height comparison.
    EXPECT_GT(inside, 700);
}

// A ring of eleven points around eight inner ones: the ring's gap at 120
// degrees leaves one long hull edge (points 4-5, 20 m), and point 20 just
// inside the chord 9-10 a sliver hull triangle (172 degrees).
void load_pruning_fixture()
{
    // The row order gives the point numbers, row 0 being point 1: the ring is 1 to 11, the inner
    // points 12 to 19. The ring's radii differ slightly (20, 20.30, 19.92 and so on), since points
    // on one exact circle have no unique Delaunay triangulation.
    const double xy[20][2] = {{0, 20},
                              {10.148749721567869, 17.578150151056047},
                              {17.254116549868879, 9.9616688346959776},
                              {19.722255595301679, 0},
                              {10.119773066893522, -17.5279611129267},
                              {0, -19.790037593721937},
                              {-9.9072794331644474, -17.159911343023005},
                              {-17.543724862976944, -10.128874272228481},
                              {-20.119022171939186, 0},
                              {-17.07072968035807, 9.8557903762180672},
                              {-9.9776501461278766, 17.281796993240494},
                              {0.5, 0.3},
                              {8.1, 3.2},
                              {-6.3, 7.4},
                              {2.2, -9.1},
                              {-8.8, -4.4},
                              {5.6, -5.9},
                              {-2.1, 9.6},
                              {9.5, -1.3},
                              {-18.256554864500455, 4.8382355023787547}};
    for (const auto& p : xy) new_point(p[0], p[1], 0.1 * p[0] + 0.2 * p[1]);
}

TEST_F(terrain_test, pruning_removes_the_long_edge_and_the_sliver_at_the_hull_only)
{
    load_pruning_fixture();
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    // Linked before the limits are set, this is the full model that the pruned one is measured
    // against.
    std::set<triple> full = dumped_triangles(0);
    // The next hull triangle past the long edge has 16.2 m and 118 degrees.
    set_link_limits(18.0, 170.0 * M_PI / 180.0);
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    std::set<triple> pruned = dumped_triangles(0);
    std::set<triple> removed;
    // Both inputs must be sorted in the same order, which std::set guarantees.
    std::set_difference(full.begin(), full.end(), pruned.begin(), pruned.end(),
                        std::inserter(removed, removed.begin()));
    ASSERT_EQ(removed.size(), 2u);
    // The difference shows just what was lost. This adds that nothing new came in: pruning drops
    // triangles and does not join the remaining points afresh.
    EXPECT_TRUE(std::includes(full.begin(), full.end(), pruned.begin(), pruned.end()));
    EXPECT_EQ(removed, (std::set<triple>{{4, 5, 19}, {9, 10, 20}}));

    // The link graph and the triangles agree: every link on a triangle, and
    // every mutually linked triple with no point inside a triangle.
    std::set<std::pair<int, int>> links;
    for (int pt = 1; pt <= 20; ++pt) {
        int n = 0;
        ASSERT_EQ(TM_NumLinksAtPnt(pt, &n), TM_OK) << pt;
        for (int k = 1; k <= n; ++k) {
            int q = 0;
            ASSERT_EQ(TM_LinkPnt(pt, k, &q), TM_OK);
            // Each link is met from both of its ends; putting the smaller number first makes 4-19
            // and 19-4 one entry.
            links.insert({std::min(pt, q), std::max(pt, q)});
        }
        int q = 0;
        // Links are counted from 1, so n is the last valid index and n + 1 the first refused one.
        EXPECT_EQ(TM_LinkPnt(pt, n + 1, &q), TM_OUT_OF_RANGE);
    }
    std::set<std::pair<int, int>> edges;
    for (const auto& t : pruned) {
        // No sorting is needed here, because the corners of a dumped triangle ascend and so match
        // the smaller-first links.
        edges.insert({t[0], t[1]});
        edges.insert({t[1], t[2]});
        edges.insert({t[0], t[2]});
    }
    EXPECT_EQ(links, edges);
    // No hull pruning opened a hole: the triples of links equal the
    // triangles, no linked triple here holding a point.
    std::set<triple> triples;
    // With a < b in each link and c starting at b + 1, a triple is found once and with ascending
    // corners, as in the dump.
    for (auto [a, b] : links)
        for (int c = b + 1; c <= 20; ++c)
            if (links.count({a, c}) && links.count({b, c})) triples.insert({a, b, c});
    EXPECT_EQ(triples, pruned);

    // The test hook rebuilds the same triangles from the links, each given twice.
    std::vector<int> pairs;
    for (auto [a, b] : links) pairs.insert(pairs.end(), {a, b, b, a});
    // The count is in pairs, not in integers: three links given both ways are 12 integers and
    // count as 6.
    ASSERT_EQ(TM_TestSetDtmLinks(0, static_cast<int>(pairs.size() / 2), pairs.data()), TM_OK);
    EXPECT_EQ(dumped_triangles(0), pruned);
}

TEST_F(terrain_test, same_plan_position_keeps_the_lowest_point_and_radius_points_stay_out)
{
    new_point(0, 0, 1);
    new_point(10, 0, 2);
    new_point(0, 10, 3);
    new_point(10, 0, 9);    // point 4: same place as point 2
    new_point(10, 10, 4);   // point 5
    new_point(5, 5, 100);   // point 6, a radius point
    new_point(20, 20, TM_MISSING_ELEVATION);  // point 7
    // The minus sign marks point 6 as the radius point of the set; 1 and 5 are ordinary entries.
    int entries[] = {1, -6, 5};
    int set = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 3, entries, &set), TM_OK);
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    std::set<int> used;
    for (const auto& t : dumped_triangles(0)) used.insert(t.begin(), t.end());
    // Point 4 gives way to point 2, point 6 is left out as a radius point and point 7 for its
    // missing height, although it would have widened the hull.
    EXPECT_EQ(used, (std::set<int>{1, 2, 3, 5}));
    double z = 0;
    int found = 0;
    // Point 6 lies exactly here, so had it been linked the height would be 100. Point 4's height
    // would show just with the diagonal 2-3, as (9 + 3) / 2 = 6, so the check of the used points
    // is needed as well.
    ASSERT_EQ(TM_GetDtmElevation(handle, 5, 5, nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
    EXPECT_EQ(found, 1);
    EXPECT_NEAR(z, 2.5, 1e-12);  // the diagonal 2-3 or 1-5: both give 2.5 at the middle
}

TEST_F(terrain_test, too_few_points_link_nothing)
{
    new_point(0, 0, 1);
    new_point(1, 0, 1);
    // Starts at a value other than -1, so the check below proves that a failed link writes the
    // handle.
    int handle = 7;
    EXPECT_EQ(TM_DtmLink(0, &handle), TM_NOT_FOUND);
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(dtm_flag(0), 0);
    EXPECT_EQ(TM_GetDtmElevation(0, 0.5, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), TM_NOT_FOUND);
    new_point(2, 0, 1);  // three in a row span no triangle either
    EXPECT_EQ(TM_DtmLink(0, &handle), TM_NOT_FOUND);
    // The first point off the line y = 0, and with it the first possible triangle.
    new_point(1, 1, 1);
    EXPECT_EQ(TM_DtmLink(0, &handle), TM_OK);
    EXPECT_EQ(dtm_flag(0), 1);
}

// Each change of the layer's terrain points makes the DTM stale; writing the
// same values does not.
TEST_F(terrain_test, staleness_follows_the_layers_terrain_points)
{
    // One case: the change to make and whether it must turn the model stale. The lambdas capture
    // nothing, so they convert to plain function pointers; they get the record number of point 2,
    // while TM_PutPtXyz takes its point number.
    struct change {
        const char* what;
        void (*apply)(int rec);
        bool stale;
    };
    const change changes[] = {
        {"same coordinates", [](int) { TM_PutPtXyz(2, 10, 0, 2); }, false},
        {"colour only", [](int rec) { TM_SetRecInfo(rec, 1, 5); }, false},
        {"moved", [](int) { TM_PutPtXyz(2, 10, 0.5, 2); }, true},
        {"new height", [](int) { TM_PutPtXyz(2, 10, 0, 2.5); }, true},
        {"added", [](int) { new_point(30, 30, 1); }, true},
        {"deleted", [](int rec) { TM_DeleteRecs(rec); }, true},
        {"terrain flag cleared", [](int rec) { TM_SetRecInfo(rec, 32, 0); }, true},
        {"moved to another layer", [](int rec) { TM_SetRecInfo(rec, 1024, 1); }, true},
    };
    for (const auto& c : changes) {
        int lock = 0;
        // Each case gets a new project, because a model already stale from the case before would
        // hide what this change does.
        ASSERT_EQ(TM_NewProject("", &lock), TM_OK);
        int layer = 0;
        // The last case moves the point to layer 1, so a second layer has to exist.
        ASSERT_EQ(TM_NewLayer(1, 1, 0, 0, 0, 0, 0, "other", &layer), TM_OK);
        new_point(0, 0, 1);
        int rec = new_point(10, 0, 2);
        new_point(0, 10, 3);
        new_point(10, 10, 4);
        int handle = -1;
        ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
        // Without a current model to begin with, a 0 after the change would prove nothing.
        ASSERT_EQ(dtm_flag(0), 1) << c.what;
        c.apply(rec);
        EXPECT_EQ(dtm_flag(0), c.stale ? 0 : 1) << c.what;
    }
}

TEST_F(terrain_test, a_linked_project_reopens_linked_with_the_same_heights)
{
    load_reference_points();
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    std::string before = dump();
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, path("dtm.pro").c_str(), &lock), TM_OK);
    // Closed before reading, so that what the checks below see has to come from the file.
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    ASSERT_EQ(TM_ReadProject(path("dtm.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(dtm_flag(0), 1);
    for (const auto& r : terrain_rows("terrain_heights.txt")) {
        if (std::isnan(r[2])) continue;
        int found = 0;
        double z = 0;
        ASSERT_EQ(TM_GetDtmElevation(0, r[0], r[1], nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
        ASSERT_EQ(found, 1);
        EXPECT_NEAR(z, r[2], 1e-9);
    }
    // A point moved after reopening still shows.
    TM_PutPtXyz(1, 0, 0, 0);
    // The position written must differ from the stored one, since equal values leave a model
    // current.
    EXPECT_EQ(dtm_flag(0), 0);
}

TEST_F(terrain_test, a_dtm_follows_its_layer_when_an_earlier_layer_goes)
{
    int a = 0, b = 0;
    ASSERT_EQ(TM_NewLayer(1, 1, 0, 0, 0, 0, 0, "a", &a), TM_OK);
    ASSERT_EQ(TM_NewLayer(1, 1, 0, 0, 0, 0, 0, "b", &b), TM_OK);
    new_point(0, 0, 1, b);
    new_point(10, 0, 2, b);
    new_point(0, 10, 3, b);
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(b, &handle), TM_OK);
    ASSERT_EQ(TM_DeleteLayer(a), TM_OK);
    // Deleting the earlier layer moves b down by one, and the model has to be found under the new
    // number; the handle from before the deletion is not used again.
    EXPECT_EQ(dtm_flag(b - 1), 1);
    int found = 0;
    double z = 0;
    ASSERT_EQ(TM_GetDtmElevation(b - 1, 1, 1, nullptr, nullptr, nullptr, nullptr, &found, &z), TM_OK);
    EXPECT_EQ(found, 1);
    // The three points span the plane z = 1 + 0.1x + 0.2y, which gives 1.3 at (1, 1).
    EXPECT_NEAR(z, 1.3, 1e-12);
}

}  // namespace

namespace {

// Changes the base level and the step between levels, and hands the other contour settings back as
// they were read.
void set_contour_steps(double base, double interval)
{
    double d[3];
    int i[13];
    char s1[256], s2[256], s3[16];
    ASSERT_EQ(TM_GetContourSettings(d, i, s1, s2, s3), TM_OK);
    d[0] = base;
    d[2] = interval;
    ASSERT_EQ(TM_SetContourSettings(d, i, s1, s2, s3), TM_OK);
}

// Every position of one list lies within tol of a position of the other at
// the same level, both ways.
void expect_same_point_sets(const std::vector<std::array<double, 3>>& a, const std::vector<std::array<double, 3>>& b,
                            double tol, const char* what)
{
    // Counts the positions in one list without a partner in the other. Levels must agree almost
    // exactly, x and y each within tol. Several positions may share a partner, so repeats and
    // order do not matter, but a stray position shows in one of the two directions.
    auto covered = [tol](const std::vector<std::array<double, 3>>& from, const std::vector<std::array<double, 3>>& in) {
        size_t misses = 0;
        for (const auto& p : from) {
            bool hit = false;
            for (const auto& q : in)
                if (std::abs(p[0] - q[0]) < 1e-12 && std::abs(p[1] - q[1]) <= tol && std::abs(p[2] - q[2]) <= tol) {
                    hit = true;
                    break;
                }
            misses += !hit;
        }
        return misses;
    };
    EXPECT_EQ(covered(a, b), 0u) << what;
    EXPECT_EQ(covered(b, a), 0u) << what;
}

TEST_F(terrain_test, contours_equal_matplotlib_tricontour)
{
    load_reference_points();
    int handle = -1, layer = 0;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    ASSERT_EQ(TM_NewLayer(1, 1, 0, 0, 0, 0, 0, "CONT", &layer), TM_OK);
    set_contour_steps(0.0, 0.5);
    int before = 0;
    TM_GetObjectCount(&before);
    ASSERT_EQ(TM_GenerateContours(0, 0, layer, layer), TM_OK);
    int after = 0;
    TM_GetObjectCount(&after);
    std::vector<std::array<double, 3>> got;
    // The contours are the records added since the first count, numbered from before + 1.
    for (int rec = before + 1; rec <= after; ++rec) {
        int type = 0, on = -1, n = 0;
        ASSERT_EQ(TM_GetRecInfo(rec, &type, &on, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &n), TM_OK);
        ASSERT_EQ(type, TM_PLINE);
        EXPECT_EQ(on, layer);
        double level = 0;
        ASSERT_EQ(TM_PlineGetHeader(rec, nullptr, nullptr, &level), TM_OK);
        // An exact comparison is sound here: multiples of 0.5 have exact binary values, so fmod
        // leaves no rounding remainder.
        EXPECT_EQ(std::fmod(level, 0.5), 0.0);
        for (int k = 1; k <= n; ++k) {
            double x = 0, y = 0;
            ASSERT_EQ(TM_PlineGetCp(rec, k, &x, &y), TM_OK);
            got.push_back({level, x, y});
        }
    }
    std::vector<std::array<double, 3>> want;
    for (const auto& r : terrain_rows("terrain_contours.txt")) want.push_back({r[0], r[1], r[2]});
    // Two empty lists would count as equal.
    ASSERT_FALSE(want.empty());
    expect_same_point_sets(got, want, 1e-9, "contour positions");
}

TEST_F(terrain_test, a_quick_profile_equals_linear_tri_interpolator_at_the_edge_crossings)
{
    load_reference_points();
    int handle = -1;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    auto rows = terrain_rows("terrain_profile.txt");
    // The first row holds the section's two ends, x and y of each; the rows after it hold station
    // and height.
    const auto& s = rows.front();
    int first = 0, lines = 0;
    double length = 0;
    ASSERT_EQ(TM_QuickProfile(0, "*", s[0], s[1], s[2], s[3], &first, &lines, &length), 1);
    EXPECT_EQ(lines, 1);
    EXPECT_NEAR(length, std::hypot(s[2] - s[0], s[3] - s[1]), 1e-12);
    int n = 0, type = 0, status = 0;
    ASSERT_EQ(TM_GetRecInfo(first, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &status, &n), TM_OK);
    EXPECT_EQ(type, TM_PLINE);
    // Both bits of the mask must be set. The cast to unsigned keeps the top bit from being treated
    // as a sign.
    EXPECT_EQ(static_cast<unsigned>(status) & 0x80000080u, 0x80000080u);
    // The row of end points is not a vertex, hence the minus one. It is an ASSERT because the loop
    // below indexes rows by k up to n.
    ASSERT_EQ(static_cast<size_t>(n), rows.size() - 1);
    for (int k = 1; k <= n; ++k) {
        double station = 0, z = 0;
        // In the profile's own drawing x is the distance along the section and y the height.
        ASSERT_EQ(TM_PlineGetCp(first, k, &station, &z), TM_OK);
        EXPECT_NEAR(station, rows[k][0], 1e-9) << k;
        EXPECT_NEAR(z, rows[k][1], 1e-9) << k;
    }
    // A section beside the DTM crosses nothing.
    EXPECT_EQ(TM_QuickProfile(0, "*", 300, 300, 400, 300, &first, &lines, &length), 0);
    EXPECT_EQ(lines, 0);
    // Equal ends give no direction to cut along: that is an error, below zero, unlike a valid
    // section that meets nothing and returns 0.
    EXPECT_LT(TM_QuickProfile(0, "*", 5, 5, 5, 5, &first, &lines, &length), 0);
}

}  // namespace

namespace {

// The terrain section of a stored project is checked like the rest: a
// triangle naming a point the model does not hold, or a model of a layer the
// project does not have, makes the file unreadable rather than a model that
// reads past its points.
TEST_F(terrain_test, a_stored_model_that_names_what_is_not_there_is_refused)
{
    new_point(0, 0, 1);
    new_point(10, 0, 2);
    new_point(0, 10, 3);
    int handle = -1, lock = 0;
    ASSERT_EQ(TM_DtmLink(0, &handle), TM_OK);
    ASSERT_EQ(TM_WriteProject(0, path("t.pro").c_str(), &lock), TM_OK);
    ASSERT_EQ(TM_CloseProject(), TM_OK);
    auto good = file_bytes(dir / "t.pro");
    // The file ends: terrain section (tag 6, length, 1 model: layer, 3
    // points of 28 bytes, 3 triangle entries), end tag, check value.
    const size_t payload = 4 + 4 + 4 + 3 * 28 + 4 + 3 * 4;
    // The offsets are unsigned, so a file too short would make the subtraction below wrap to a
    // huge index.
    ASSERT_GT(good.size(), payload + 20);
    // Counted back from the end: 8 bytes of end tag and check value, the payload of 112, and 12 of
    // tag and length. In a file of 1000 bytes the section starts at 868, its layer number lies at
    // 884 and its last triangle entry at 988.
    const size_t section = good.size() - 8 - payload - 12;
    // Confirms the computed layout before bytes are patched by offset; otherwise a case might
    // damage something else and be refused for that.
    ASSERT_EQ(good[section], 6);
    struct {
        const char* what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"triangle names an unknown point", good.size() - 12, 999},
        {"model of a missing layer", section + 12 + 4, 5},
    };
    for (const auto& c : cases) {
        auto bad = good;
        std::memcpy(&bad[c.at], &c.value, 4);
        // The check value has to fit the changed bytes, or the file could be refused for that
        // alone and the case would say nothing about the model's content.
        engine_test::reseal(bad);
        put_bytes(dir / "bad.pro", bad);
        EXPECT_EQ(TM_ReadProject(path("bad.pro").c_str(), &lock), TM_FORMAT_ERROR) << c.what;
    }
    // The unchanged bytes under the same name must read again, which ties the refusals to the
    // patched values and shows that they do not block a later read.
    put_bytes(dir / "bad.pro", good);
    ASSERT_EQ(TM_ReadProject(path("bad.pro").c_str(), &lock), TM_OK);
    EXPECT_EQ(dtm_flag(0), 1);
}

}  // namespace
