/*
 * Feeds lines, arcs, ellipses and splines to a projecting visitor and checks the points it appends
 * to one output list. Curves are split by bisection until they keep to a tolerance, so many
 * expected sizes are a power of two plus one. In planar mode pieces are simply appended, while in
 * geographic mode coordinates are degrees, segments follow the geodesic, and gaps between
 * successive pieces are bridged. Expected geodesic and spline points come from a data file that is
 * loaded once and shared by the tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "draw2d/geometry_projection.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/sphere.h"

using Hvl::vertex;
using Hvl::vertex3d;
using Hvl::cad::draw2d::projection_function;
using Hvl::cad::geom::geometry_projection;

namespace
{

namespace geom = Hvl::cad::geom;
constexpr double gp_pi = std::numbers::pi;

using gp_points = std::vector<vertex<double>>;

// Leaves points as they are, so the output can be compared directly with the source geometry.
const projection_function gp_identity = [](const vertex3d<double, double>& p) { return p; };

// Projects the pieces of one line with one visitor.
gp_points project_pieces(const std::vector<const geom::primitive*>& pieces, double tolerance, bool geographic,
                         const projection_function& projection = gp_identity,
                         Hvl::cad::draw2d::vertex_attribute_map* attributes = nullptr)
{
    gp_points out;
    // The visitor writes into out and, if given, into attributes. It has to be the same visitor
    // for all pieces, because bridging a gap needs the end of the piece before.
    geometry_projection v(projection, tolerance, out, attributes, geographic);
    for (const auto* piece : pieces)
        piece->accept(v);
    return out;
}

// Angles are radians, clockwise from +y, so a point is centre + radius × (sin, cos). Angle 0 is
// north and a quarter turn is east.
geom::arc make_arc(double start, double end, double radius, bool counter_clockwise, double cx = 0.0,
                   double cy = 0.0)
{
    geom::arc a;
    a.start_angle = start;
    a.end_angle = end;
    a.radius = radius;
    a.counter_clockwise = counter_clockwise;
    a.centre_x = cx;
    a.centre_y = cy;
    return a;
}

geom::line make_polyline(gp_points vertices)
{
    return geom::line(std::move(vertices));
}

// One spline with its samples: values[i] is the curve point expected at parameter u[i], so both
// lists have the same length.
struct reference_spline {
    geom::spline spline;
    std::vector<double> u;
    gp_points values;
};

struct geometry_reference {
    gp_points bisected;
    std::vector<reference_spline> splines;
};

// tests/data/geometry_projection.txt, made by tests/data/make_geometry_projection.py.
const geometry_reference& load_reference()
{
    // Parsed on the first call and kept for the rest of the run. If the lambda throws, the static
    // stays uninitialised and the next call tries again.
    static const geometry_reference reference = [] {
        geometry_reference r;
        std::ifstream in(HVL_TEST_DATA_DIR "/geometry_projection.txt");
        if (!in)
            throw std::runtime_error("missing geometry_projection.txt");
        std::string text;
        while (std::getline(in, text)) {
            std::istringstream row(text);
            std::string kind;
            row >> kind;
            // The first word selects the row's layout: one bisection point, or a whole spline.
            // Other rows are skipped. The order of the rows counts, since tests pick splines by
            // index.
            if (kind == "bisect") {
                vertex<double> p;
                row >> p.x >> p.y;
                r.bisected.push_back(p);
            } else if (kind == "spline") {
                reference_spline s;
                std::size_t knot_count = 0;
                row >> s.spline.degree >> knot_count;
                s.spline.knots.resize(knot_count);
                for (double& k : s.spline.knots)
                    row >> k;
                // A spline has knots = control points + degree + 1, so a cubic with 8 knots has 4
                // control points. The row must hold at least degree + 1 knots, or the subtraction
                // goes below zero.
                s.spline.control_points.resize(knot_count - s.spline.degree - 1);
                for (auto& c : s.spline.control_points)
                    row >> c.x >> c.y;
                double u, x, y;
                // The samples fill the rest of the row, with no count in front. The loop ends when
                // a full triple can no longer be read, so a partial one is not stored.
                while (row >> u >> x >> y) {
                    s.u.push_back(u);
                    s.values.push_back({x, y});
                }
                r.splines.push_back(std::move(s));
            }
        }
        return r;
    }();
    return reference;
}

// The vertices 0.001 apart must survive a tolerance of 100: planar polylines are not thinned.
TEST(GeometryProjection, PlanarPolylineKeepsEveryVertexAndItsValues)
{
    const projection_function doubled = [](const vertex3d<double, double>& p) {
        return vertex3d<double, double>(2 * p.x, 2 * p.y + p.z, 0.0);
    };
    geom::line flat = make_polyline({{0, 0}, {0.001, 0}, {5, 5}, {5.0001, 5}, {9, 1}});
    flat.double_arrays[7] = {1, 2, 3, 4, 5};
    geom::line_3d raised({{1, 1, 10}, {2, 2, 20}});
    Hvl::cad::draw2d::vertex_attribute_map values;
    // Starts with a value already present to show that the visitor appends. The 0 stays in front
    // of the five values from flat, and raised, which carries none, adds nothing.
    values[7] = {0};
    const gp_points out = project_pieces({&flat, &raised}, 100.0, false, doubled, &values);
    ASSERT_EQ(out.size(), 7u);
    EXPECT_EQ(out[2], (vertex<double>(10, 10)));
    EXPECT_EQ(out[5], (vertex<double>(2, 12))); // the 3-D vertex hands its z to the projection
    EXPECT_EQ(values.at(7), (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(project_pieces({}, 0.1, false).empty());
    const geom::line empty;
    EXPECT_TRUE(project_pieces({&empty}, 0.1, false).empty());
}

TEST(GeometryProjection, PlanarCircleBisectsToTheTolerance)
{
    const geom::arc circle = make_arc(0.0, 2 * gp_pi, 10.0, false, 100.0, 200.0);
    const gp_points out = project_pieces({&circle}, 0.1, false);
    // Chords stray from the arc by r(1 − cos(half their angle)). With 16 chords that is 10 × (1 −
    // cos 11.25°) = 0.19, above 0.1; with 32 it is 0.048. So bisection stops at 32 chords, or 33
    // points.
    ASSERT_EQ(out.size(), 33u);
    EXPECT_NEAR(out.front().x, 100.0, 1e-12);
    EXPECT_NEAR(out.front().y, 210.0, 1e-12);
    EXPECT_NEAR(out.back().x, out.front().x, 1e-9);
    EXPECT_NEAR(out.back().y, out.front().y, 1e-9);
    // Clockwise from +y: a quarter on, the point lies east of the centre.
    EXPECT_NEAR(out[8].x, 110.0, 1e-9);
    EXPECT_NEAR(out[8].y, 200.0, 1e-9);
    for (const auto& p : out)
        EXPECT_NEAR(std::hypot(p.x - 100.0, p.y - 200.0), 10.0, 1e-9);
    // The exact full circle stays one even with the counter-clockwise flag.
    const geom::arc flagged = make_arc(0.0, 2 * gp_pi, 10.0, true);
    // Taking the flag literally would ask for the other part of the circle, and for a full turn
    // nothing is left over.
    EXPECT_EQ(project_pieces({&flagged}, 0.1, false).size(), 33u);
}

TEST(GeometryProjection, ArcSweeps)
{
    // Half a circle gets 16 chords of the same 11.25° as the full one, hence 17 points. The start
    // and end rules show in the counts: an end below the start is raised by a turn, and the flag
    // selects the complementary sweep.
    struct sweep_case {
        double start, end;
        bool ccw;
        std::size_t points;
    };
    const sweep_case cases[] = {
        {1.0, 1.0, false, 0},    // equal angles: nothing
        {1.0, 1.0, true, 33},    // equal angles, counter-clockwise: a full circle
        {0.0, gp_pi, false, 17}, // a half
        {gp_pi, 0.0, false, 17}, // the end raised by a turn
        {0.0, gp_pi, true, 17},  // the other half
    };
    for (const auto& c : cases) {
        const geom::arc a = make_arc(c.start, c.end, 10.0, c.ccw);
        EXPECT_EQ(project_pieces({&a}, 0.1, false).size(), c.points)
            << c.start << " " << c.end << " " << c.ccw;
    }
    const geom::arc ccw_half = make_arc(0.0, gp_pi, 10.0, true);
    const gp_points out = project_pieces({&ccw_half}, 0.1, false);
    // Index 8 is the middle of the 16 chords. The half from 0 to π that the flag leaves out would
    // have +10 here.
    EXPECT_NEAR(out[8].x, -10.0, 1e-9); // through the west
}

TEST(GeometryProjection, ArcValuesFollowTheRunningLength)
{
    geom::arc half = make_arc(0.0, gp_pi, 10.0, false);
    // Two values are the start and end of a linear run along the arc. With 16 equal chords each
    // step adds 16 / 16 = 1, so point i gets the value i.
    half.double_arrays[1] = {0.0, 16.0};
    half.double_arrays[2] = {1.0, 2.0, 3.0}; // not two values: skipped
    Hvl::cad::draw2d::vertex_attribute_map values;
    const gp_points out = project_pieces({&half}, 0.1, false, gp_identity, &values);
    ASSERT_EQ(out.size(), 17u);
    ASSERT_EQ(values.at(1).size(), 17u);
    EXPECT_FALSE(values.contains(2));
    for (std::size_t i = 0; i < 17; ++i)
        EXPECT_NEAR(values.at(1)[i], static_cast<double>(i), 1e-9); // equal chords
    // A zero radius has no length: every point keeps the start value.
    geom::arc dot = make_arc(0.0, 1.0, 0.0, false);
    dot.double_arrays[1] = {3.0, 4.0};
    Hvl::cad::draw2d::vertex_attribute_map dot_values;
    project_pieces({&dot}, 0.1, false, gp_identity, &dot_values);
    // Interpolating by length / total would divide zero by zero here. The lookup with at() also
    // demands that the values were written at all.
    for (const double v : dot_values.at(1))
        EXPECT_EQ(v, 3.0);
}

TEST(GeometryProjection, ArcAnglesThatAreNotFiniteGiveNothing)
{
    const double inf = std::numeric_limits<double>::infinity();
    // An infinite end can't be brought above the start by adding turns, and NaN compares false
    // with everything, so both need a check of their own.
    const geom::arc a = make_arc(0.0, -inf, 10.0, false);
    const geom::arc b = make_arc(std::nan(""), 1.0, 10.0, false);
    EXPECT_TRUE(project_pieces({&a, &b}, 0.1, false).empty());
    // A huge difference is one arc, not millions of turns.
    const geom::arc c = make_arc(1e12, 0.0, 10.0, false);
    // The end lies about 1.6e11 turns below the start, so raising it one turn at a time would
    // practically never finish.
    EXPECT_FALSE(project_pieces({&c}, 0.1, false).empty());
}

TEST(GeometryProjection, ArcThreeDimensionalIsDrawnFlat)
{
    geom::arc_3d a;
    a.start_angle = 0.0;
    a.end_angle = gp_pi;
    a.radius = 10.0;
    // Has to be ignored: the comparison below is exact, point for point, with an arc that has no
    // z.
    a.centre_z = 99.0;
    const geom::arc flat = make_arc(0.0, gp_pi, 10.0, false);
    EXPECT_EQ(project_pieces({&a}, 0.1, false), project_pieces({&flat}, 0.1, false));
}

TEST(GeometryProjection, EllipticalArcs)
{
    geom::elliptical_arc e;
    e.centre_x = 1.0;
    e.centre_y = 2.0;
    e.semi_axis_x = 20.0;
    e.semi_axis_y = 10.0;
    e.rotation = 0.3;
    e.start_angle = 0.5;
    // A sweep of 5e-8 radians counts as empty, although start and end differ.
    e.end_angle = 0.5 + 5e-8;
    EXPECT_TRUE(project_pieces({&e}, 0.1, false).empty());
    e.end_angle = 2.0;
    // The same formula holds in both modes: an ellipse is laid out in plain coordinate units even
    // when geographic, unlike the circular arcs, whose radius is then in metres.
    for (const bool geographic : {false, true}) {
        const gp_points out = project_pieces({&e}, 0.01, geographic);
        ASSERT_GT(out.size(), 2u);
        // The offset (20 sin t, 10 cos t) on the unrotated axes, turned counter-clockwise by 0.3
        // and moved to the centre. Here t is the ellipse's parameter, not the true direction of
        // the point.
        const auto on_ellipse = [&](double t) {
            return vertex<double>(
                1.0 + 20.0 * std::sin(t) * std::cos(0.3) - 10.0 * std::cos(t) * std::sin(0.3),
                2.0 + 20.0 * std::sin(t) * std::sin(0.3) + 10.0 * std::cos(t) * std::cos(0.3));
        };
        EXPECT_NEAR(out.front().x, on_ellipse(0.5).x, 1e-9);
        EXPECT_NEAR(out.front().y, on_ellipse(0.5).y, 1e-9);
        EXPECT_NEAR(out.back().x, on_ellipse(2.0).x, 1e-9);
        EXPECT_NEAR(out.back().y, on_ellipse(2.0).y, 1e-9);
    }
    // Counter-clockwise: the long way round from the end angle.
    e.counter_clockwise = true;
    const gp_points ccw = project_pieces({&e}, 0.01, false);
    // The flag swaps the ends: the run begins at t = 2.0 and goes on past a full turn to 0.5.
    EXPECT_NEAR(ccw.front().x,
                1.0 + 20.0 * std::sin(2.0) * std::cos(0.3) - 10.0 * std::cos(2.0) * std::sin(0.3), 1e-9);
}

TEST(GeometryProjection, GeographicSegmentsFollowTheGeodesic)
{
    // So short a segment stays within the tolerance of its chord and gets no points in between.
    const geom::line close = make_polyline({{1.0, 1.0}, {1.001, 1.001}});
    EXPECT_EQ(project_pieces({&close}, 0.01, true).size(), 2u);

    const gp_points& reference = load_reference().bisected;
    const geom::line long_line = make_polyline({{-30.0, 10.0}, {40.0, 60.0}});
    const gp_points out = project_pieces({&long_line}, 0.01, true);
    // The file holds just the points between the ends, so output index i + 1 matches reference
    // index i and the two line ends make up the difference.
    ASSERT_EQ(out.size(), reference.size() + 2);
    EXPECT_EQ(out.front(), (vertex<double>(-30.0, 10.0)));
    EXPECT_EQ(out.back(), (vertex<double>(40.0, 60.0)));
    for (std::size_t i = 0; i < reference.size(); ++i) {
        EXPECT_NEAR(out[i + 1].x, reference[i].x, 1e-9) << i;
        EXPECT_NEAR(out[i + 1].y, reference[i].y, 1e-9) << i;
    }
}

TEST(GeometryProjection, GeographicPiecesAreJoinedOnlyAcrossGaps)
{
    const geom::line first = make_polyline({{0.0, 0.0}, {0.001, 0.0}});
    const geom::line meeting = make_polyline({{0.001, 0.0}, {0.002, 0.0}});
    // The pieces meet exactly, so there is no bridge. The shared point is kept twice, once from
    // each piece.
    EXPECT_EQ(project_pieces({&first, &meeting}, 0.01, true).size(), 4u);

    const geom::line apart = make_polyline({{40.0, 50.0}, {40.001, 50.0}});
    const gp_points out = project_pieces({&first, &apart}, 0.01, true);
    ASSERT_GT(out.size(), 4u);
    EXPECT_EQ(out[1], (vertex<double>(0.001, 0.0)));
    EXPECT_EQ(out[out.size() - 2], (vertex<double>(40.0, 50.0)));
    // Checks the bridge alone: the first two and last two points belong to the pieces, and what
    // lies between must stay strictly inside the gap in longitude.
    for (std::size_t i = 2; i + 2 < out.size(); ++i) {
        EXPECT_GT(out[i].x, 0.001);
        EXPECT_LT(out[i].x, 40.0);
    }
    // Planar pieces are never joined.
    EXPECT_EQ(project_pieces({&first, &apart}, 0.01, false).size(), 4u);
}

TEST(GeometryProjection, GeographicArcsAreGeodesicCircles)
{
    // A radius of 1000 m about (10°, 50°): every point 1000 m from the centre.
    const geom::arc circle = make_arc(0.0, 2 * gp_pi, 1000.0, false, 10.0, 50.0);
    // The radius is metres but the tolerance is in the degrees of the output coordinates.
    const gp_points out = project_pieces({&circle}, 1e-4, true);
    ASSERT_GT(out.size(), 8u);
    // North of the centre first: 1000 m of latitude at 50° is about 0.008993°.
    EXPECT_NEAR(out.front().x, 10.0, 1e-12);
    EXPECT_NEAR(out.front().y, 50.0 + 1000.0 / 111229.0, 1e-5);
    // The end is joined to what follows: a line starting there gets no bridge.
    const geom::line onward = make_polyline({out.back(), {out.back().x + 0.0001, out.back().y}});
    EXPECT_EQ(project_pieces({&circle, &onward}, 1e-4, true).size(), out.size() + 2);
}

TEST(GeometryProjection, SplinePointsMatchScipy)
{
    for (const auto& r : load_reference().splines) {
        // Evaluation presumes a valid knot vector, so this has to hold before spline_point is
        // called.
        ASSERT_TRUE(geom::spline_is_evaluable(r.spline));
        for (std::size_t i = 0; i < r.u.size(); ++i) {
            const vertex<double> got = geom::spline_point(r.spline, r.u[i]);
            EXPECT_NEAR(got.x, r.values[i].x, 1e-12) << r.u[i];
            EXPECT_NEAR(got.y, r.values[i].y, 1e-12) << r.u[i];
        }
    }
}

TEST(GeometryProjection, SplineRunsOverItsKnotsAndJoinsAtTheirEnds)
{
    // Knots on [2, 5]: the curve starts at S(2) and ends at S(5), whatever S(0) and S(1) are.
    const auto& r = load_reference().splines.at(2);
    ASSERT_EQ(r.spline.knots.front(), 2.0);
    const gp_points planar = project_pieces({&r.spline}, 0.001, false);
    ASSERT_GT(planar.size(), 2u);
    // The start must match exactly, as the line built below from r.values.front() has to meet the
    // spline without a gap. The end may differ by rounding, which is why the following line starts
    // at planar.back() instead.
    EXPECT_EQ(planar.front(), r.values.front());
    EXPECT_NEAR(planar.back().x, r.values.back().x, 1e-12);
    EXPECT_NEAR(planar.back().y, r.values.back().y, 1e-12);

    // Geographic: a line ending at S(2) and one starting at S(5) need no bridges.
    const geom::line before = make_polyline({{-0.001, 0.0}, r.values.front()});
    const geom::line after = make_polyline({planar.back(), {planar.back().x + 0.001, planar.back().y}});
    const gp_points joined = project_pieces({&before, &r.spline, &after}, 0.001, true);
    // Two points from each line and nothing else, which also means the spline gives as many points
    // in geographic mode as in planar mode.
    EXPECT_EQ(joined.size(), planar.size() + 4);
}

// Distance from p to the polyline.
double gp_distance_to_polyline(const vertex<double>& p, const gp_points& line)
{
    // Stays infinite for a line of fewer than two points, so a caller's upper bound then fails
    // instead of passing unnoticed.
    double best = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const vertex<double>& a = line[i];
        const vertex<double>& b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length2 = dx * dx + dy * dy;
        // Position of the foot of the perpendicular, 0 at a and 1 at b. A zero-length segment
        // counts as the point a, avoiding a division by zero. Clamping keeps the foot on the
        // segment: for p = (12, 3) and a segment from (0, 0) to (10, 0), 1.2 becomes 1 and the
        // distance is √13, not 3.
        const double along = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
        const double t = std::clamp(along, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

// The S-bend of the every-kind fixture has its middle on its chord and its
// quarter points 7 units off: drawn, it follows scipy's curve, not the chord.
TEST(GeometryProjection, SBendWithItsMiddleOnTheChordIsDrawnCurved)
{
    const auto& r = load_reference().splines.at(3);
    ASSERT_EQ(r.spline.control_points.front().x, 325.0);
    // Sample k belongs to u = k/128, so 64 is the middle and 32 the first quarter point. A test of
    // the middle alone would take this curve for straight.
    ASSERT_EQ(r.u.size(), 129u);
    EXPECT_NEAR(r.values[64].y, -62.5, 1e-12) << "the middle on the chord";
    EXPECT_GT(std::fabs(r.values[32].y + 62.5), 7.0) << "the quarter point off it";
    // Neither tolerance may be made much smaller: past seven halvings the vertices fall between
    // the 129 samples, and the 1e-9 match below fails for a correct curve.
    for (const double tolerance : {0.5, 0.05}) {
        SCOPED_TRACE(tolerance);
        const gp_points drawn = project_pieces({&r.spline}, tolerance, false);
        ASSERT_GT(drawn.size(), 4u);
        // Every vertex is a point of the curve (at u = k/128 while the depth is
        // at most 7), and every sample of the curve lies near the polyline.
        for (const vertex<double>& v : drawn) {
            double nearest = std::numeric_limits<double>::infinity();
            for (const vertex<double>& sample : r.values)
                nearest = std::min(nearest, std::hypot(v.x - sample.x, v.y - sample.y));
            EXPECT_LT(nearest, 1e-9) << v.x << " " << v.y;
        }
        double worst = 0.0;
        for (const vertex<double>& sample : r.values)
            worst = std::max(worst, gp_distance_to_polyline(sample, drawn));
        EXPECT_LT(worst, tolerance) << "the curve strays from what is drawn";
    }
    // However curved, a spline still gives at most 2047 interior points.
    EXPECT_EQ(project_pieces({&r.spline}, 1e-12, false).size(), 2049u);
}

// A cubic straight on its first half bends 4.5 units at its third quarter
// point: its middle and first quarter point lie on the chord, so only the
// second quarter point tells that it is no straight line.
TEST(GeometryProjection, ASplineBentOnlyOnItsSecondHalfIsDrawnCurved)
{
    const auto& r = load_reference().splines.at(4);
    ASSERT_EQ(r.u.size(), 129u);
    EXPECT_NEAR(r.values[64].y, 0.0, 1e-12) << "the middle on the chord";
    EXPECT_NEAR(r.values[32].y, 0.0, 1e-12) << "the first quarter point on it";
    EXPECT_NEAR(r.values[96].y, 4.5, 1e-12) << "the second quarter point off it";
    // Both tolerances lie below the bend of 4.5, so the curve has to be split even with the
    // coarser one.
    for (const double tolerance : {1.0, 0.05}) {
        SCOPED_TRACE(tolerance);
        const gp_points drawn = project_pieces({&r.spline}, tolerance, false);
        ASSERT_GT(drawn.size(), 2u) << "drawn as its chord";
        double worst = 0.0;
        for (const vertex<double>& sample : r.values)
            worst = std::max(worst, gp_distance_to_polyline(sample, drawn));
        EXPECT_LT(worst, tolerance) << "the curve strays from what is drawn";
    }
}

TEST(GeometryProjection, SplinesThatCannotBeEvaluatedGiveNothing)
{
    const auto& good = load_reference().splines.at(0).spline;
    // Each copy breaks one condition and leaves the rest intact: knots in rising order, finite
    // knots, a knot count that fits the control points, and a degree of at least one. Working on
    // copies keeps the shared reference unchanged for other tests.
    geom::spline decreasing = good;
    decreasing.knots[5] = 0.5;
    geom::spline not_finite = good;
    not_finite.knots[4] = std::nan("");
    geom::spline short_knots = good;
    short_knots.knots.pop_back();
    geom::spline no_degree = good;
    no_degree.degree = 0;
    for (const geom::spline* s : {&decreasing, &not_finite, &short_knots, &no_degree}) {
        EXPECT_FALSE(geom::spline_is_evaluable(*s));
        EXPECT_TRUE(project_pieces({s}, 0.01, false).empty());
    }
}

TEST(GeometryProjection, ProjectionErrorsPropagate)
{
    // An exception from the projection has to pass through the visitor to the caller, not be
    // swallowed and leave a shortened line.
    const projection_function failing = [](const vertex3d<double, double>&) -> vertex3d<double, double> {
        throw std::domain_error("outside the projection");
    };
    const geom::line l = make_polyline({{0, 0}, {1, 1}});
    EXPECT_THROW(project_pieces({&l}, 0.1, false, failing), std::domain_error);
}

} // namespace

namespace
{

TEST(GeometryProjection, UnsolvableGeodesicKeepsTheEndPoints)
{
    // Nearly antipodal ends: the geodesic routines give no answer, so nothing is bisected.
    const double deg = gp_pi / 180.0;
    // Confirms the premise first: if the routine could solve this pair, the count below would
    // prove nothing. It takes radians, while the line's vertices are degrees.
    EXPECT_THROW(Hvl::geo2::geodesic_inverse(Hvl::geo2::ellipsoid(6378137.0, 298.257223563),
                                             {0.0, 0.5 * deg, 0.0}, {179.7 * deg, -0.5 * deg, 0.0}),
                 Hvl::geo2::undefined_result);
    const geom::line across = make_polyline({{0.0, 0.5}, {179.7, -0.5}});
    // Unlike an error from the projection, the undefined_result does not reach the caller. The
    // segment falls back to a straight one between its two vertices.
    EXPECT_EQ(project_pieces({&across}, 0.01, true).size(), 2u);
}

} // namespace
