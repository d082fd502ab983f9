// Geometry services: offsets against shapely (data/offset_reference.py),
// arcs, stations, areas, SETs from polysegs, inverse, picking and views
// against analytic values.
#include "engine_test_support.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

using namespace engine_test;

namespace {

// Runs the engine's plane geometry and compares what comes back with closed formulas, hand-worked
// points or a reference file. A shape starts as a list of lines or as a SET or PLINE record that
// TM_ComputePolysegRec turns into a polyseg; the polyseg handle then goes to the offset, station,
// area or conversion call, and the element readers fetch the outcome. Throughout, a positive
// offset lies to the right of travel, a positive radius turns right, and a negative point number
// in a SET marks an arc's centre.
constexpr double geo_tol_m = 1e-9;  // plain double arithmetic on metre-sized figures

struct geo_xy {
    double x, y;
};

// Joins consecutive vertices, so n vertices give n - 1 lines. A closed shape has to repeat its
// first vertex at the end; a single vertex leaves the polyseg empty.
int polyseg_of(const std::vector<geo_xy>& line)
{
    int ps = 0;
    EXPECT_EQ(TM_NewPolyseg(&ps), TM_OK);
    for (size_t k = 1; k < line.size(); ++k)
        EXPECT_EQ(TM_AddLine2Polyseg(ps, 0, 0, line[k - 1].x, line[k - 1].y, 0, line[k].x, line[k].y, 0), TM_OK);
    return ps;
}

struct geo_element {
    double x1, y1, x2, y2, r, cx, cy;
};

// Elements count from 1 and the loop ends at the first status other than TM_OK. A failed read
// therefore looks like the end of the polyseg, which is why callers check the size before they
// index.
std::vector<geo_element> elements_of(int ps)
{
    std::vector<geo_element> out;
    for (int k = 1;; ++k) {
        geo_element e{};
        if (TM_GetPolysegElement(ps, k, &e.x1, &e.y1, &e.x2, &e.y2, &e.r, &e.cx, &e.cy) != TM_OK) break;
        out.push_back(e);
    }
    return out;
}

// Takes the first start and then each end, so n elements give n + 1 vertices. A gap between two
// elements would not show here, and arcs are reduced to their end points.
std::vector<geo_xy> vertices_of(int ps)
{
    auto e = elements_of(ps);
    std::vector<geo_xy> out;
    if (e.empty()) return out;
    out.push_back({e.front().x1, e.front().y1});
    for (const auto& el : e) out.push_back({el.x2, el.y2});
    return out;
}

TEST_F(engine_fixture, offsets_of_straight_polylines_equal_shapely_mitre_offsets)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/offset_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string w;
        int id = 0;
        double d = 0;
        // The fixed head of a line: a word, the case number, a word, the offset distance and one
        // more word. The words are read just to step over them.
        s >> w >> id >> w >> d >> w;
        std::vector<geo_xy> input, want;
        std::vector<geo_xy>* into = &input;
        while (s >> w) {
            // Tokens are read as text because a number or this marker may come next. Pairs before
            // the marker are the input line, pairs after it the expected offset.
            if (w == "output") {
                into = &want;
                continue;
            }
            double x = std::stod(w), y = 0;
            s >> y;
            into->push_back({x, y});
        }
        int ps = polyseg_of(input), off = 0;
        ASSERT_EQ(TM_OffsetPolyseg(ps, d, &off), TM_OK) << line;
        auto got = vertices_of(off);
        ASSERT_EQ(got.size(), want.size()) << line;
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, want[k].x, geo_tol_m) << line << " vertex " << k;
            EXPECT_NEAR(got[k].y, want[k].y, geo_tol_m) << line << " vertex " << k;
        }
        ++cases;
    }
    // Without the count, an empty or shortened reference file would pass, as the loop would
    // compare nothing.
    EXPECT_EQ(cases, 9);
}

// A SET with a right-turning quarter arc of radius 10 about the origin
// between two tangent straights: west of it heading east, then south.
int arc_set()
{
    int p1 = 0, p2 = 0, c = 0, p3 = 0, p4 = 0;
    new_point(-10, 10, 0, 0, &p1);
    new_point(0, 10, 0, 0, &p2);
    new_point(0, 0, 0, 0, &c);
    new_point(10, 0, 0, 0, &p3);
    new_point(10, -10, 0, 0, &p4);
    // The negated centre stands between the two ends of its arc, p2 and p3. Five entries thus
    // describe three elements: straight, arc, straight.
    int entries[] = {p1, p2, -c, p3, p4};
    int set = 0;
    EXPECT_EQ(TM_NewSetRec(0, 0, 5, entries, &set), TM_OK);
    return set;
}

TEST_F(engine_fixture, an_offset_arc_keeps_its_centre_and_changes_its_radius)
{
    int set = arc_set(), ps = 0, n = 0;
    double start = 0;
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, &start, &n, &ps), TM_OK);
    // The centre of a right turn lies on the side of positive offsets, so the new radius is 10 -
    // d: 2 gives 8, -3 gives 13, and 9.5 still leaves 0.5.
    struct {
        double d, radius;
    } cases[] = {{2.0, 8.0}, {-3.0, 13.0}, {9.5, 0.5}};
    for (auto c : cases) {
        int off = 0;
        ASSERT_EQ(TM_OffsetPolyseg(ps, c.d, &off), TM_OK) << c.d;
        auto e = elements_of(off);
        ASSERT_EQ(e.size(), 3u) << c.d;
        EXPECT_NEAR(e[1].r, c.radius, geo_tol_m);
        EXPECT_NEAR(e[1].cx, 0, geo_tol_m);
        EXPECT_NEAR(e[1].cy, 0, geo_tol_m);
        EXPECT_NEAR(e[1].x1, 0, geo_tol_m);
        EXPECT_NEAR(e[1].y1, c.radius, geo_tol_m);
        EXPECT_NEAR(e[1].x2, c.radius, geo_tol_m);
        EXPECT_NEAR(e[1].y2, 0, geo_tol_m);
        // The free ends move square to their straights. The first runs east and keeps x = -10; the
        // last runs south and keeps y = -10.
        EXPECT_NEAR(e[0].x1, -10, geo_tol_m);
        EXPECT_NEAR(e[2].y2, -10, geo_tol_m);
    }
    // To the centre and past it: no copy.
    for (double d : {10.0, 12.0}) {
        // Starting from -1 shows that the refused call itself sets the handle to 0. The radius
        // would be 0 for d = 10 and -2 for d = 12.
        int off = -1;
        EXPECT_EQ(TM_OffsetPolyseg(ps, d, &off), TM_INVALID_RECORD) << d;
        EXPECT_EQ(off, 0);
    }
}

TEST_F(engine_fixture, an_offset_corner_between_a_straight_and_an_arc_meets_on_both)
{
    // North-east up to (0, 10), then clockwise about the origin to (10, 0):
    // a 45 degree corner, no tangent.
    int a = 0, b = 0, c = 0, e = 0;
    new_point(-10, 0, 0, 0, &a);
    new_point(0, 10, 0, 0, &b);
    new_point(0, 0, 0, 0, &c);
    new_point(10, 0, 0, 0, &e);
    int entries[] = {a, b, -c, e};
    int set = 0, ps = 0, n = 0, off = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 4, entries, &set), TM_OK);
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, nullptr, &n, &ps), TM_OK);
    ASSERT_EQ(TM_OffsetPolyseg(ps, 2.0, &off), TM_OK);
    auto el = elements_of(off);
    ASSERT_EQ(el.size(), 2u);
    double jx = el[0].x2, jy = el[0].y2;
    // Compared exactly, because both elements must carry the very same joint; even a rounding
    // difference would be a gap in the line.
    EXPECT_EQ(jx, el[1].x1);
    EXPECT_EQ(jy, el[1].y1);
    // The straight is x - y = -10. Moving it 2 to the right adds the square root of 2 to x and
    // takes as much from y, giving about -7.17.
    EXPECT_NEAR(jx - jy, -10 + 2 * std::sqrt(2.0), geo_tol_m);  // on the offset straight
    EXPECT_NEAR(std::hypot(jx, jy), 8, geo_tol_m);               // on the offset circle
    // The offset straight meets the circle of radius 8 twice, near (0.79, 7.96) and (-7.96,
    // -0.79). The first lies by the old corner (0, 10); the other would pass both checks above and
    // still be the wrong joint.
    EXPECT_GT(jx, 0);                                            // the crossing beside the corner
    EXPECT_NEAR(el[1].r, 8, geo_tol_m);
}

TEST_F(engine_fixture, an_offset_drops_a_short_element_that_turns_round_and_joins_past_it)
{
    // East, a short south-east step, then south; offset 2 to the inside.
    int ps = polyseg_of({{0, 0}, {10, 0}, {11, -1}, {11, -10}}), off = 0;
    ASSERT_EQ(TM_OffsetPolyseg(ps, 2.0, &off), TM_OK);
    auto v = vertices_of(off);
    ASSERT_EQ(v.size(), 3u);
    // Moved inward, the step lies on x + y = 10 - 2 * sqrt(2), about 7.17. It would meet y = -2 at
    // x = 9.17 and x = 9 at y = -1.83, so it would run north-west, against its own direction. It
    // is dropped and its neighbours meet at (9, -2).
    const geo_xy want[] = {{0, -2}, {9, -2}, {9, -10}};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[k].x, want[k].x, geo_tol_m) << k;
        EXPECT_NEAR(v[k].y, want[k].y, geo_tol_m) << k;
    }
    // To the outside the step stays.
    ASSERT_EQ(TM_OffsetPolyseg(ps, -2.0, &off), TM_OK);
    // Outward the step would run from about (10.83, 2) to (13, -0.17), still south-east, so all
    // three elements remain.
    EXPECT_EQ(vertices_of(off).size(), 4u);
}

TEST_F(engine_fixture, a_closed_polyseg_offsets_into_a_closed_one)
{
    // Clockwise, so the right of travel is inside.
    int ps = polyseg_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), off = 0;
    ASSERT_EQ(TM_OffsetPolyseg(ps, 1.0, &off), TM_OK);
    auto v = vertices_of(off);
    // The closing corner is mitred like the others. Treated as an open line, the offset would
    // start at (1, 0) and end at (0, 1) instead of meeting at (1, 1).
    const geo_xy want[] = {{1, 1}, {1, 9}, {9, 9}, {9, 1}, {1, 1}};
    ASSERT_EQ(v.size(), 5u);
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(v[k].x, want[k].x, geo_tol_m) << k;
        EXPECT_NEAR(v[k].y, want[k].y, geo_tol_m) << k;
    }
    int flag = 0;
    ASSERT_EQ(TM_IsPolysegClosed(off, &flag), TM_OK);
    EXPECT_EQ(flag, 1);
    double area = 0;
    ASSERT_EQ(TM_AreaOfPolyseg(off, nullptr, &area, nullptr, nullptr), TM_OK);
    // The side of 10 loses 1 at both ends: 8 * 8 = 64.
    EXPECT_NEAR(area, 64, geo_tol_m);
}

TEST_F(engine_fixture, stations_positions_and_tangents_along_an_arc)
{
    int set = arc_set(), ps = 0, n = 0;
    double start = 0;
    ASSERT_EQ(TM_ComputePolysegRec(set, 1, 100.0, &start, &n, &ps), TM_OK);
    EXPECT_EQ(start, 100.0);
    // The arc's length, about 15.71. With straights of 10 on both sides and a start at 100, the
    // stations run from 100 to about 135.71.
    double quarter = 10 * std::numbers::pi / 2;
    double h = std::sqrt(0.5);
    // The direction is given as sine and cosine of a bearing clockwise from north, so east is (1,
    // 0) and south (0, -1). The third case is the middle of the arc, the last the very end of the
    // polyseg, which still counts as on it.
    struct {
        double station, x, y, sin_b, cos_b;
        int element;
    } cases[] = {
        {100.0, -10, 10, 1, 0, 1},
        {105.0, -5, 10, 1, 0, 1},
        {110.0 + quarter / 2, 10 * h, 10 * h, h, -h, 2},  // bearing 135 degrees
        {120.0 + quarter, 10, -10, 0, -1, 3},
    };
    for (auto c : cases) {
        int element = 0, o2 = -1;
        double x = 0, y = 0, z = -1, sb = 0, cb = 0;
        ASSERT_EQ(TM_LocateStationOnPolyseg(ps, c.station, &element, &x, &y, &z, &o2, &sb, &cb), TM_OK) << c.station;
        EXPECT_EQ(element, c.element);
        EXPECT_NEAR(x, c.x, geo_tol_m) << c.station;
        EXPECT_NEAR(y, c.y, geo_tol_m) << c.station;
        EXPECT_NEAR(sb, c.sin_b, geo_tol_m) << c.station;
        EXPECT_NEAR(cb, c.cos_b, geo_tol_m) << c.station;
        // A cross line at 90 degrees relative runs along bearing B + 90; its
        // far end lies to the right of travel, its near end to the left.
        double bx = x + std::sin(std::atan2(sb, cb) + std::numbers::pi / 2);
        double by = y + std::cos(std::atan2(sb, cb) + std::numbers::pi / 2);
        // The cross product of the travel direction and the step to (bx, by) is negative when the
        // step goes right. Heading east, the bearing is 90 degrees, the step (0, -1), and the
        // product 1 * -1 - 0 * 0 = -1.
        EXPECT_LT(sb * (by - y) - cb * (bx - x), 0) << "right of travel";
    }
    double x = 0;
    // One unit before the start, and below one past the end: a station off the polyseg is refused
    // and not moved to the nearest end. Outputs that are not wanted may be null.
    EXPECT_EQ(TM_LocateStationOnPolyseg(ps, 99.0, nullptr, &x, nullptr, nullptr, nullptr, nullptr, nullptr),
              TM_OUT_OF_RANGE);
    EXPECT_EQ(TM_LocateStationOnPolyseg(ps, 121.0 + quarter, nullptr, &x, nullptr, nullptr, nullptr, nullptr, nullptr),
              TM_OUT_OF_RANGE);
    // The start station can be set afterwards.
    ASSERT_EQ(TM_StationPolyseg(ps, 0.0, &n), TM_OK);
    double y = 0;
    // Station 5 from a start of 0 is the place that was station 105 before.
    ASSERT_EQ(TM_LocateStationOnPolyseg(ps, 5.0, nullptr, &x, &y, nullptr, nullptr, nullptr, nullptr), TM_OK);
    EXPECT_NEAR(x, -5, geo_tol_m);
}

TEST_F(engine_fixture, area_and_perimeter_of_a_closed_set_with_arcs)
{
    // A circle of radius 10 cut flat by the chords y = -8 and y = 8: two
    // straights and two left-turning arcs about the origin.
    int a = 0, b = 0, c = 0, d = 0, o = 0;
    new_point(-6, -8, 0, 0, &a);
    new_point(6, -8, 0, 0, &b);
    new_point(6, 8, 0, 0, &c);
    new_point(-6, 8, 0, 0, &d);
    new_point(0, 0, 0, 0, &o);
    // Both arcs use the same centre, so -o appears twice, and the first point is repeated to close
    // the figure.
    int entries[] = {a, b, -o, c, d, -o, a};
    int set = 0, ps = 0, n = 0;
    ASSERT_EQ(TM_NewSetRec(0, 0, 7, entries, &set), TM_OK);
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, nullptr, &n, &ps), TM_OK);
    double area = 0, perimeter = 0;
    ASSERT_EQ(TM_AreaOfPolyseg(ps, nullptr, &area, &perimeter, nullptr), TM_OK);
    double theta = 2 * std::acos(0.8);  // the angle each flat chord cuts off
    // A chord cuts off 50 * (theta - sin(theta)), and there are two. With theta about 1.287 and
    // its sine 0.96, that takes 32.7 from 314.16 and leaves about 281.46.
    EXPECT_NEAR(area, std::numbers::pi * 100 - 100 * (theta - std::sin(theta)), geo_tol_m);
    // Two straights of 12, plus arcs covering the remaining 2 * pi - 2 * theta at radius 10: 24 +
    // 37.09, about 61.09.
    EXPECT_NEAR(perimeter, 24 + 20 * (std::numbers::pi - theta), geo_tol_m);

    // Reversed travel gives the same figures.
    int rev = polyseg_of({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}});
    ASSERT_EQ(TM_AreaOfPolyseg(rev, nullptr, &area, &perimeter, nullptr), TM_OK);
    EXPECT_NEAR(area, 100, geo_tol_m);
    EXPECT_NEAR(perimeter, 40, geo_tol_m);
}

TEST_F(engine_fixture, a_polyseg_with_an_arc_becomes_a_set_with_a_radius_point)
{
    int set = arc_set(), ps = 0, n = 0, off = 0;
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, nullptr, &n, &ps), TM_OK);
    ASSERT_EQ(TM_OffsetPolyseg(ps, 2.0, &off), TM_OK);
    int rec = 0;
    ASSERT_EQ(TM_PolysegToRec(off, 1, 0, 1, 5, 0, TM_SET, 0, 0, 3, 0, &rec), TM_OK);
    int type = 0, count = 0;
    ASSERT_EQ(TM_GetRecInfo(rec, &type, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count), TM_OK);
    EXPECT_EQ(type, TM_SET);
    ASSERT_EQ(count, 5);
    // The arc set moved 2 to the inside: both straights shift, the arc's ends come to radius 8,
    // and the centre stays in third place.
    const double want[5][2] = {{-10, 8}, {0, 8}, {0, 0}, {8, 0}, {8, -10}};
    for (int k = 0; k < 5; ++k) {
        int pt = 0;
        ASSERT_EQ(TM_GetSetPoint(rec, k + 1, &pt), TM_OK);
        // The radius point alone has a negative number; the lookups below need the sign removed.
        EXPECT_EQ(pt < 0, k == 2) << k;
        double x = 0, y = 0, z = 0;
        ASSERT_EQ(TM_GetPtXyz(std::abs(pt), &x, &y, &z), TM_OK);
        EXPECT_NEAR(x, want[k][0], geo_tol_m) << k;
        EXPECT_NEAR(y, want[k][1], geo_tol_m) << k;
        if (k == 2) {
            int prec = 0;
            ASSERT_EQ(TM_PtNum2PtRec(-pt, &prec), TM_OK);
            char name[32] = {};
            ASSERT_EQ(TM_GetRecName(prec, sizeof name, name), TM_OK);
            EXPECT_STREQ(name, "RP");
            char id[32];
            // The dump's label for a record: eight digits and a space, so the text matches this
            // record's own line.
            std::snprintf(id, sizeof id, "record %08d ", prec);
            std::string d = dump();
            size_t at = d.find(id);
            ASSERT_NE(at, std::string::npos);
            // The search is cut at the line's end; otherwise a later record's terrain field could
            // satisfy the check.
            EXPECT_NE(d.substr(at, d.find('\n', at) - at).find(" terrain 0 "), std::string::npos);
        }
    }
    // Its own polyseg is the offset one again.
    int again = 0;
    // Back from points to a polyseg: the radius of 8 must follow from the stored centre and arc
    // ends.
    ASSERT_EQ(TM_ComputePolysegRec(rec, 0, 0.0, nullptr, &n, &again), TM_OK);
    auto e = elements_of(again);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_NEAR(e[1].r, 8, geo_tol_m);
}

TEST_F(engine_fixture, a_reversed_set_keeps_its_arc_turning_the_other_way)
{
    int set = arc_set(), ps = 0, n = 0;
    // Turns round all five entries in place, so the order becomes p4, p3, -c, p2, p1, with the
    // centre still between the arc's ends.
    ASSERT_EQ(TM_SetReverseElems(0, set, 1, 5), TM_OK);
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, nullptr, &n, &ps), TM_OK);
    auto e = elements_of(ps);
    ASSERT_EQ(e.size(), 3u);
    // Exact, since these are the stored coordinates of p4 and no calculation has touched them.
    EXPECT_EQ(e[0].x1, 10);
    EXPECT_EQ(e[0].y1, -10);
    EXPECT_NEAR(e[1].r, -10, geo_tol_m);  // now a left turn about the same centre
    EXPECT_EQ(e[1].cx, 0);
    EXPECT_EQ(e[1].cy, 0);
    double area = 0, length = 0;
    ASSERT_EQ(TM_AreaOfPolyseg(ps, nullptr, &area, &length, nullptr), TM_OK);
    // Two straights of 10 and a quarter circle of 5 * pi, about 35.71: the arc must not turn into
    // the long way round, three quarters of the circle.
    EXPECT_NEAR(length, 20 + 5 * std::numbers::pi, geo_tol_m);
    // The SET has five entries, so a range ending at 6 is refused.
    EXPECT_EQ(TM_SetReverseElems(0, set, 2, 6), TM_OUT_OF_RANGE);
}

TEST_F(engine_fixture, a_polyseg_refused_for_capacity_leaves_no_points_behind)
{
    int set = arc_set(), ps = 0, n = 0;
    ASSERT_EQ(TM_ComputePolysegRec(set, 0, 0.0, nullptr, &n, &ps), TM_OK);
    std::string before = dump();
    ASSERT_EQ(TM_TestCapAdditions(3), TM_OK);  // five points wanted
    int rec = -1;
    EXPECT_EQ(TM_PolysegToRec(ps, 1, 0, 1, 5, 0, TM_SET, 0, 0, 0, 0, &rec), TM_CAPACITY);
    // Comparing whole dumps catches a leftover of any kind that the dump prints, not just points.
    EXPECT_EQ(dump(), before);
    TM_TestCapAdditions(-1);
    int first = 0;
    ASSERT_EQ(TM_FirstAvailablePt(&first), TM_OK);
    // The arc set used the numbers 1 to 5. A next number of 6 shows that the refused call used up
    // none.
    EXPECT_EQ(first, 6);
}

TEST_F(engine_fixture, a_circle_of_radius_10_is_a_closed_regular_polygon_of_chords)
{
    int rec = 0, count = 0;
    ASSERT_EQ(TM_CreatePlineCircle(3, -4, 10.0, 0, 0, &rec), TM_OK);
    ASSERT_EQ(TM_GetRecInfo(rec, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count), TM_OK);
    ASSERT_GE(count, 4);
    // Vertices count from 1; their distance is taken from the centre (3, -4), not from the origin.
    for (int k = 1; k <= count; ++k) {
        double x = 0, y = 0;
        ASSERT_EQ(TM_PlineGetCp(rec, k, &x, &y), TM_OK);
        EXPECT_NEAR(std::hypot(x - 3, y + 4), 10, geo_tol_m) << k;
    }
    int ps = 0, n = 0, flag = 0;
    ASSERT_EQ(TM_ComputePolysegRec(rec, 0, 0.0, nullptr, &n, &ps), TM_OK);
    ASSERT_EQ(TM_IsPolysegClosed(ps, &flag), TM_OK);
    EXPECT_EQ(flag, 1);
    double area = 0, perimeter = 0;
    ASSERT_EQ(TM_AreaOfPolyseg(ps, nullptr, &area, &perimeter, nullptr), TM_OK);
    // The number of chords is the engine's choice, so the figures follow from n: n triangles of 50
    // * sin(2 * pi / n). Four chords would give an area of 200 and a perimeter of about 56.57. A
    // true circle's 314.16 would fail.
    EXPECT_NEAR(area, n / 2.0 * 100 * std::sin(2 * std::numbers::pi / n), geo_tol_m);
    EXPECT_NEAR(perimeter, n * 20 * std::sin(std::numbers::pi / n), geo_tol_m);
}

TEST_F(engine_fixture, inverse_in_all_four_quadrants)
{
    // Azimuths run clockwise from the y axis within 0 to 360 degrees, so (3, 4) gives the angle
    // whose tangent is 3/4, and (-3, 4) gives 323.13, not -36.87. Each pair is 5 long.
    struct {
        double dx, dy, azimuth_deg;
    } cases[] = {{3, 4, 36.86989764584402}, {3, -4, 143.13010235415598}, {-3, -4, 216.86989764584402},
                 {-3, 4, 323.13010235415598}, {0, 5, 0}, {5, 0, 90}, {0, -5, 180}, {-5, 0, 270}};
    for (auto c : cases) {
        double az = -1, dist = -1;
        ASSERT_EQ(TM_Inverse(100, 200, 100 + c.dx, 200 + c.dy, &az, &dist), TM_OK);
        EXPECT_NEAR(az, c.azimuth_deg * std::numbers::pi / 180, 1e-12) << c.dx << " " << c.dy;
        EXPECT_NEAR(dist, 5, 1e-12);
    }
}

TEST_F(engine_fixture, search_object_finds_the_nearest_record_inside_its_box_only)
{
    int pt = new_point(10, 10, 0);
    double xy[] = {0, 0, 20, 0};
    int pl = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 2, xy, &pl), TM_OK);
    // The tolerance is the half width of the box in both directions. A search that finds nothing
    // still returns TM_OK and reports record 0.
    auto search = [](double x, double y, double tol) {
        int found = -1;
        EXPECT_EQ(TM_SearchObject(x, y, 0, tol, tol, 0, 0, 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, &found, 0,
                                  nullptr, nullptr),
                  TM_OK);
        return found;
    };
    EXPECT_EQ(search(10.4, 10.3, 0.5), pt);
    EXPECT_EQ(search(10.6, 10.0, 0.5), 0);   // just outside in x
    EXPECT_EQ(search(5.0, 0.49, 0.5), pl);   // beside the PLINE's middle
    EXPECT_EQ(search(5.0, 0.51, 0.5), 0);
    // The line is 4.5 away and the point 5.5, both within 6. Once the line is deleted, the same
    // search has to fall back to the point.
    EXPECT_EQ(search(10.0, 4.5, 6.0), pl);   // both inside: the PLINE is nearer
    TM_DeleteRecs(pl);
    EXPECT_EQ(search(10.0, 4.5, 6.0), pt);
}

TEST_F(engine_fixture, select_by_view_takes_records_meeting_the_window)
{
    int inside = new_point(5, 5, 0);
    int outside = new_point(50, 50, 0);
    double xy[] = {-10, 2, 20, 2};  // crosses the window without a vertex in it
    int pl = 0;
    ASSERT_EQ(TM_NewPlineRec(0, 0, 2, xy, &pl), TM_OK);
    auto selected = [] {
        int count = 0;
        TM_SelectFlagCount(0, 0, &count);
        return count;
    };
    // One bit per record type, at the position of the type's number.
    const int all = (1 << TM_POINT) | (1 << TM_PLINE);
    ASSERT_EQ(TM_SelectByView(1, all, 0, 3, 0), TM_OK);
    EXPECT_EQ(selected(), 3);  // the window was never set
    ASSERT_EQ(TM_TestSetViewWindow(1, 0, 0, 10, 10), TM_OK);
    ASSERT_EQ(TM_SelectByView(1, all, 0, 3, 0), TM_OK);
    // Falling from 3 to 2 also shows that a new selection replaces the old one; the far point was
    // selected before.
    EXPECT_EQ(selected(), 2);
    int rec = 0;
    ASSERT_EQ(TM_Search4SelectRec(0, 0, 1, 1, &rec), TM_OK);
    EXPECT_EQ(rec, inside);
    // The third argument is the record to start from. Starting behind the first hit passes over
    // the unselected far point and reaches the PLINE.
    ASSERT_EQ(TM_Search4SelectRec(0, 0, inside + 1, 1, &rec), TM_OK);
    EXPECT_EQ(rec, pl);
    (void)outside;
    ASSERT_EQ(TM_SelectByView(1, 1 << TM_PLINE, 0, 3, 0), TM_OK);
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(TM_SelectByView(5, all, 0, 3, 0), TM_OUT_OF_RANGE);
}

}  // namespace
