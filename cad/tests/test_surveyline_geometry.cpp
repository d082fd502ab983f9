// Survey lines into CAD geometry and back.

#include "cad/survey_line_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Hvl::cad;
using Hvl::cad::geom::sSurveyLinePoint;
using Hvl::cad::geom::surveyline_visitor;
using P3 = Hvl::vertex3d<double, double>;

namespace {

constexpr double tol_m = 1e-9; // metres; arc ends are recomputed from centre and angle

// A radius of 0 makes a straight section, a positive one a clockwise arc and a negative one a
// counter-clockwise arc. The initializer below relies on the field order of sSectionRecord.
sSectionRecord section(P3 s, P3 e, double radius, double kp0, double kp1, double v1, double v2)
{
    return {s.x, s.y, s.z, e.x, e.y, e.z, radius, kp0, kp1, v1, v2};
}

// Taken by value because SetSections wants a pointer to a modifiable vector, which a braced list
// at the call site cannot provide.
CSurveyLine survey_line_of(std::vector<sSectionRecord> records)
{
    CSurveyLine l;
    l.SetSections(&records);
    return l;
}

const std::vector<double>& arr(const geom::vertex_attributes& piece, attribute_code code)
{
    // The static empty vector lets a missing array come back by reference, so a test can compare
    // it like an empty one.
    static const std::vector<double> none;
    auto it = piece.double_arrays.find(code);
    return it == piece.double_arrays.end() ? none : it->second;
}

// The way back has two steps: each piece adds its points to the visitor in line order, then
// make_survey_line turns neighbouring points into sections. With close set, a last section leads
// back to the first point.
CSurveyLine back(const line& l, bool close = false)
{
    surveyline_visitor v;
    for (const auto& piece : l)
        piece->accept(v);
    CSurveyLine out;
    v.make_survey_line(out, close);
    return out;
}

void expect_same_sections(const CSurveyLine& expected, const CSurveyLine& actual)
{
    // A differing count ends this helper before it indexes past the shorter line, but the calling
    // test carries on.
    ASSERT_EQ(expected.GetSectionCount(), actual.GetSectionCount());
    for (int i = 0; i < expected.GetSectionCount(); ++i) {
        const sSectionRecord a = expected.GetSections()[i].GetRecord();
        const sSectionRecord b = actual.GetSections()[i].GetRecord();
        SCOPED_TRACE(i);
        EXPECT_NEAR(a.startX, b.startX, tol_m);
        EXPECT_NEAR(a.startY, b.startY, tol_m);
        EXPECT_NEAR(a.startZ, b.startZ, tol_m);
        EXPECT_NEAR(a.endX, b.endX, tol_m);
        EXPECT_NEAR(a.endY, b.endY, tol_m);
        EXPECT_NEAR(a.endZ, b.endZ, tol_m);
        // Radius, KPs and values must come back exactly, while the coordinates get a tolerance
        // because arc ends are computed again from centre and angle.
        EXPECT_EQ(a.radius, b.radius);
        EXPECT_EQ(a.startKp, b.startKp);
        EXPECT_EQ(a.endKp, b.endKp);
        EXPECT_EQ(a.value1, b.value1);
        EXPECT_EQ(a.value2, b.value2);
    }
}

// A route of straight runs and arcs both ways, heights rising, KPs continuous and every
// section carrying the same two values.
const P3 A(0, 0, 1), B(100, 0, 2), C(150, -50, 3), D(150, -150, 4), E(190, -190, 5), F(300, -190, 6);
// Lengths of the two quarter arcs, radius times pi / 2, so that the KPs advance by the true length
// along the curve: about 78.54 for B-C.
const double quarter50 = 50 * std::numbers::pi / 2, quarter40 = 40 * std::numbers::pi / 2;
const double kB = 100, kC = kB + quarter50, kD = kC + 100, kE = kD + quarter40, kF = kE + 110;

// Heading east at B, the route bends right to run south (radius 50), then left at D to run east
// again (radius -40).
CSurveyLine mixed_route()
{
    return survey_line_of({section(A, B, 0, 0, kB, 2.5, -1.25), section(B, C, 50, kB, kC, 2.5, -1.25),
                    section(C, D, 0, kC, kD, 2.5, -1.25), section(D, E, -40, kD, kE, 2.5, -1.25),
                    section(E, F, 0, kE, kF, 2.5, -1.25)});
}

} // namespace

TEST(SurveyLineGeometry, StraightSectionsBecomeOnePolyline)
{
    const line l = line_from_survey_line(survey_line_of({section(A, B, 0, 0, 100, 1, 2), section(B, P3(200, 0, 2), 0, 100, 200, 3, 4)}));
    EXPECT_EQ(0u, l.id);
    ASSERT_EQ(1u, l.size());
    const auto* pl = dynamic_cast<const geom::line_3d*>(l[0].get());
    ASSERT_NE(nullptr, pl);
    EXPECT_EQ((std::vector<P3>{A, B, P3(200, 0, 2)}), pl->vertices);
    EXPECT_EQ((std::vector<double>{0, 100, 200}), arr(*pl, kp_array_code));
    // The first section sets its values on both of its points and the second only on its end, so
    // the joint B keeps 1 and not 3. The KPs follow the points: 0, 100, 200.
    EXPECT_EQ((std::vector<double>{1, 1, 3}), arr(*pl, value1_array_code));
    EXPECT_EQ((std::vector<double>{2, 2, 4}), arr(*pl, value2_array_code));
}

// A joint is stored once. When an arc follows, the polyline gives up its last vertex together with
// that vertex's KP, and the arc starts there. The value arrays are not shortened, so they can be
// longer than the vertex list.
TEST(SurveyLineGeometry, StraightThenArcHandsTheJointToTheArc)
{
    const CSurveyLine source = survey_line_of({section(A, B, 0, 0, kB, 7, 8), section(B, C, 50, kB, kC, 7, 8)});
    const line l = line_from_survey_line(source);
    ASSERT_EQ(2u, l.size());
    const auto* pl = dynamic_cast<const geom::line_3d*>(l[0].get());
    const auto* arc = dynamic_cast<const geom::arc_3d*>(l[1].get());
    ASSERT_NE(nullptr, pl);
    ASSERT_NE(nullptr, arc);
    EXPECT_EQ(std::vector<P3>{A}, pl->vertices);
    EXPECT_EQ(std::vector<double>{0}, arr(*pl, kp_array_code)); // B's KP went with B
    EXPECT_EQ(2u, arr(*pl, value1_array_code).size());           // the values stay as they were
    EXPECT_EQ(2u, arr(*pl, value2_array_code).size());
    EXPECT_EQ(B, arc->start);
    EXPECT_EQ(C, arc->end);
    EXPECT_FALSE(arc->counter_clockwise);
    // The radius is 50 and the quarter turn goes right from (100, 0) to (150, -50), so the centre
    // lies straight below B at (100, -50).
    EXPECT_NEAR(100.0, arc->centre_x, tol_m);
    EXPECT_NEAR(-50.0, arc->centre_y, tol_m);
    EXPECT_EQ((std::vector<double>{kB, kC}), arr(*arc, kp_array_code));

    expect_same_sections(source, back(l));
}

TEST(SurveyLineGeometry, ArcThenStraightStartsThePolylineAtItsEnd)
{
    const line l = line_from_survey_line(survey_line_of({section(B, C, 50, kB, kC, 0, 0), section(C, D, 0, kC, kD, 0, 0)}));
    ASSERT_EQ(2u, l.size());
    const auto* pl = dynamic_cast<const geom::line_3d*>(l[1].get());
    ASSERT_NE(nullptr, pl);
    // C is already the end of the arc, so the polyline holds D alone, with D's KP.
    EXPECT_EQ(std::vector<P3>{D}, pl->vertices);
    EXPECT_EQ(std::vector<double>{kD}, arr(*pl, kp_array_code));
}

TEST(SurveyLineGeometry, MixedRouteComesBackUnchanged)
{
    const CSurveyLine source = mixed_route();
    ASSERT_EQ(5, source.GetSectionCount());
    const line l = line_from_survey_line(source);
    // [A] | arc B-C | [ ] | arc D-E | [F]: the run C-D is D alone (C is the first arc's
    // end), and D goes to the second arc, leaving an empty polyline between the arcs.
    ASSERT_EQ(5u, l.size());
    EXPECT_TRUE(geom::is_arc_3d(*l[1]));
    EXPECT_TRUE(geom::is_arc_3d(*l[3]));
    const auto* between = dynamic_cast<const geom::line_3d*>(l[2].get());
    ASSERT_NE(nullptr, between);
    // A polyline without vertices is a legal piece here, so code that walks the line must not
    // assume a first vertex.
    EXPECT_TRUE(between->vertices.empty());
    EXPECT_EQ(std::vector<P3>{F}, dynamic_cast<const geom::line_3d&>(*l[4]).vertices);
    const CSurveyLine result = back(l);
    // The joint C-D survives as the end of one arc and the start of the next.
    expect_same_sections(source, result);
    EXPECT_EQ(CSurveyLine::eLineRoute, result.line_type);
}

// A straight run after an arc keeps both its values, though the arc carries
// them on its start only (read from the arc, they would be 0).
TEST(SurveyLineGeometry, StraightAfterArcKeepsItsValues)
{
    const CSurveyLine source =
        survey_line_of({section(B, C, 50, kB, kC, 2.5, -1.25), section(C, D, 0, kC, kD, 2.5, -1.25)});
    const CSurveyLine result = back(line_from_survey_line(source));
    ASSERT_EQ(2, result.GetSectionCount());
    // Section 1 starts at C, the arc's last point, and ends at D, the polyline's only vertex, so
    // its values have to come in with the polyline.
    EXPECT_EQ(2.5, result.GetSections()[1].GetRecord().value1);
    EXPECT_EQ(-1.25, result.GetSections()[1].GetRecord().value2);
}

TEST(SurveyLineGeometry, EmptyAndPointLines)
{
    EXPECT_TRUE(line_from_survey_line(CSurveyLine()).empty());

    CSurveyLine point;
    // The point line consists of one section with equal ends. Going to geometry, both ends are
    // kept, so the polyline has two identical vertices.
    point.SetToPoint(5, 6, 7, 1, 2);
    const line l = line_from_survey_line(point);
    ASSERT_EQ(1u, l.size());
    const auto* pl = dynamic_cast<const geom::line_3d*>(l[0].get());
    ASSERT_NE(nullptr, pl);
    EXPECT_EQ((std::vector<P3>{P3(5, 6, 7), P3(5, 6, 7)}), pl->vertices);

    // An arc section without length is skipped.
    CSurveyLine zero_arc;
    // The last argument gives the section a radius of 25 and so makes it an arc; having no length,
    // it yields no piece at all.
    zero_arc.SetToPoint(5, 6, 7, 1, 2, 25.0);
    EXPECT_TRUE(line_from_survey_line(zero_arc).empty());
}

TEST(SurveyLineGeometry, FullCircleBecomesAPointLineAtItsCentre)
{
    for (bool ccw : {false, true}) {
        geom::arc_3d circle;
        circle.start_angle = 0.0;
        // A sweep of 2 pi makes the arc a full circle. Its two ends coincide, so it is reduced to
        // one point at the centre, with the radius signed by the direction of turn.
        circle.end_angle = 2.0 * std::numbers::pi;
        circle.radius = 12.5;
        circle.centre_x = 40;
        circle.centre_y = 60;
        circle.centre_z = -3;
        circle.counter_clockwise = ccw;
        circle.double_arrays[kp_array_code] = {9};
        circle.double_arrays[value1_array_code] = {4};
        circle.double_arrays[value2_array_code] = {5};
        line l;
        l.push_back(circle.clone());
        const CSurveyLine result = back(l);
        ASSERT_EQ(1, result.GetSectionCount());
        EXPECT_EQ(CSurveyLine::eLinePoint, result.line_type);
        const sSectionRecord r = result.GetSections()[0].GetRecord();
        EXPECT_EQ(40, r.startX);
        EXPECT_EQ(60, r.startY);
        EXPECT_EQ(-3, r.startZ);
        EXPECT_EQ(r.startX, r.endX);
        EXPECT_EQ(ccw ? -12.5 : 12.5, r.radius);
        EXPECT_EQ(4, r.value1);
        EXPECT_EQ(5, r.value2);
        EXPECT_EQ(0, r.startKp); // a point line numbers itself 0 to 1
        EXPECT_EQ(1, r.endKp);
        EXPECT_TRUE(result.file_name.empty());
        EXPECT_TRUE(result.line_name.empty());
        EXPECT_EQ(0, result.record_number);
        EXPECT_EQ(0, result.colour);
    }
}

TEST(SurveyLineGeometry, FullCircleAmongOtherPiecesGivesItsCentreOnly)
{
    geom::arc circle; // 2-D: the centre's height is 0
    circle.start_angle = 0.0;
    circle.end_angle = 2.0 * std::numbers::pi;
    circle.radius = 3;
    circle.centre_x = 10;
    circle.centre_y = 0;
    line l;
    l.push_back(std::make_unique<geom::line>(std::vector<Hvl::vertex<double>>{{0, 0}, {5, 0}}));
    l.push_back(circle.clone());
    surveyline_visitor v;
    for (const auto& piece : l)
        piece->accept(v);
    // The polyline gives (0, 0) and (5, 0), the circle only its centre (10, 0).
    ASSERT_EQ(3u, v.points.size());
    EXPECT_EQ(10, v.points[2].x);
    EXPECT_EQ(0, v.points[2].z);
    EXPECT_EQ(3, v.points[2].radius);
    EXPECT_EQ(1u, v.points[2].full_circle);
    CSurveyLine out;
    v.make_survey_line(out, false);
    // Next to other points the circle no longer makes a point line: its centre is one more vertex,
    // and three points give two sections.
    EXPECT_EQ(2, out.GetSectionCount());
}

TEST(SurveyLineGeometry, ArcPointsAndMissingArrayElements)
{
    geom::arc a; // quarter circle clockwise from bearing 0 to 90 around (0, 0)
    a.start_angle = 0.0;
    a.end_angle = std::numbers::pi / 2;
    a.radius = 10;
    a.counter_clockwise = true;
    a.double_arrays[kp_array_code] = {3};
    surveyline_visitor v;
    a.accept(v);
    ASSERT_EQ(2u, v.points.size());
    EXPECT_NEAR(0, v.points[0].x, tol_m);
    EXPECT_NEAR(10, v.points[0].y, tol_m);
    EXPECT_EQ(3, v.points[0].kp);
    // The radius sits on the point where the arc section begins, negative for counter-clockwise;
    // the end point has 0 because the arc stops there. An array that is absent or too short
    // supplies 0 for the missing elements.
    EXPECT_EQ(-10, v.points[0].radius);
    EXPECT_EQ(0, v.points[0].value1);
    EXPECT_NEAR(10, v.points[1].x, tol_m);
    EXPECT_NEAR(0, v.points[1].y, tol_m);
    EXPECT_EQ(0, v.points[1].kp); // no element 1
    EXPECT_EQ(0, v.points[1].radius);
    EXPECT_EQ(0u, v.points[1].full_circle);
}

TEST(SurveyLineGeometry, SharedEndPointsMergeWithTheLaterValues)
{
    geom::line first(std::vector<Hvl::vertex<double>>{{0, 0}, {10, 0}});
    first.double_arrays[kp_array_code] = {0, 10};
    first.double_arrays[value1_array_code] = {1, 1};
    geom::line second(std::vector<Hvl::vertex<double>>{{10, 0}, {20, 0}});
    second.double_arrays[kp_array_code] = {11, 21};
    second.double_arrays[value1_array_code] = {2, 2};
    surveyline_visitor v;
    first.accept(v);
    second.accept(v);
    // Four vertices become three points: both pieces contain (10, 0), and the merged point takes
    // KP 11 and value 2 from the second piece.
    ASSERT_EQ(3u, v.points.size());
    EXPECT_EQ(11, v.points[1].kp);
    EXPECT_EQ(2, v.points[1].value1);
}

TEST(SurveyLineGeometry, MergeDistance)
{
    struct Case {
        double dx;
        size_t points;
    } cases[] = {{0.0, 1}, {0.003, 1}, {0.0032, 2}, {1.0, 2}};
    // The distances bracket the merge limit: 0.003 still merges, 0.0032 no longer does.
    for (const auto& c : cases) {
        surveyline_visitor v;
        sSurveyLinePoint p;
        p.kp = 1;
        v.add_point(p);
        p.x = c.dx;
        p.kp = 2;
        v.add_point(p);
        EXPECT_EQ(c.points, v.points.size()) << c.dx;
        EXPECT_EQ(2, v.points.back().kp); // a merged point is the later one
    }
    // Height counts: 3-D distance.
    surveyline_visitor v;
    v.add_point(sSurveyLinePoint{});
    sSurveyLinePoint high;
    // x and y are equal, so only a distance that includes the height can keep these two points
    // apart.
    high.z = 0.01;
    v.add_point(high);
    EXPECT_EQ(2u, v.points.size());
}

TEST(SurveyLineGeometry, ClosedRingGetsTheFinalSection)
{
    geom::line ring(std::vector<Hvl::vertex<double>>{{0, 0}, {10, 0}, {10, 10}});
    surveyline_visitor v;
    ring.accept(v);
    CSurveyLine open, closed;
    v.make_survey_line(open, false);
    // The same visitor serves both calls, so make_survey_line has to leave the collected points as
    // they are. The open line has 2 sections; closing adds (10, 10) to (0, 0) as the third.
    v.make_survey_line(closed, true);
    EXPECT_EQ(2, open.GetSectionCount());
    ASSERT_EQ(3, closed.GetSectionCount());
    const sSectionRecord last = closed.GetSections()[2].GetRecord();
    EXPECT_EQ(10, last.startX);
    EXPECT_EQ(10, last.startY);
    EXPECT_EQ(0, last.endX);
    EXPECT_EQ(0, last.endY);
}

TEST(SurveyLineGeometry, FewPoints)
{
    surveyline_visitor v;
    CSurveyLine out;
    out.line_name = "stale";
    // Closing without any points must not invent a section.
    v.make_survey_line(out, true);
    EXPECT_EQ(0, out.GetSectionCount());
    EXPECT_TRUE(out.line_name.empty()); // out starts afresh

    sSurveyLinePoint lone;
    lone.x = 4;
    lone.radius = 2; // not a full circle
    v.add_point(lone);
    v.make_survey_line(out, false);
    // A single point makes a line only if it is marked as a full circle; a radius alone is not
    // enough.
    EXPECT_EQ(0, out.GetSectionCount());

    // Two points on the same spot after a merge-free add: the zero-length section is dropped.
    surveyline_visitor w;
    // Assigning points directly bypasses add_point, which would have merged the two into one.
    w.points = {sSurveyLinePoint{}, sSurveyLinePoint{}};
    w.make_survey_line(out, false);
    EXPECT_EQ(0, out.GetSectionCount());
}
