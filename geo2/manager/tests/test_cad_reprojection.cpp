// Drawings loaded with a transform: only the "WGS84" layers move, each moved
// whole or not at all; positions checked against PROJ's cct values of
// data/reprojection_reference.txt (made by data/make_reprojection_reference.sh).
#include "geo2/manager/cad_reprojection.h"
#include "geo2/manager/tests/survey_crs_fixture.h"

#include "cad/ZmtFile.h"
#include "cad/attributes.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"
#include "infrastructure/HLog.h"
#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Hvl;
using v3 = vertex3d<double, double>;

constexpr double reproj_tol_m = 0.001;   // 1 mm against cct
constexpr double reproj_pi = 3.141592653589793;

// One row of the reference file: the same position before and after the move, so a test feeds in
// the first triple and compares the result with the second.
struct reproj_reference {
    v3 geographic;
    v3 projected;
};

std::vector<reproj_reference> reproj_points()
{
    // The row order is part of the contract, because the tests pick positions by index: 0 to 4 for
    // points and lines, 5 to 7 for the arcs, 10 to 14 for the rest. A row with fewer than six
    // numbers throws from at(), and further columns are ignored. A file that cannot be opened
    // yields an empty list, which the load test's size check catches.
    std::vector<reproj_reference> out;
    for (const auto& r : survey_crs_fixture::data_rows("reprojection_reference.txt"))
        out.push_back({v3(r.at(0), r.at(1), r.at(2)), v3(r.at(3), r.at(4), r.at(5))});
    return out;
}

// The manager is built for EPSG 32631, and set_wgs84_to_current then makes WGS 84 the source side.
// A refusal throws, so a broken setup ends the test here and does not show up later as a wrong
// position.
geo2::coordinate_transform reproj_wgs84_to_utm31()
{
    geo2::coordinate_transform t = survey_crs_fixture::transform_over(32631);
    if (!t.set_wgs84_to_current())
        throw std::runtime_error("no WGS 84 to UTM 31N");
    return t;
}

std::unique_ptr<cad::group> reproj_layer(const char* name, const char* crs)
{
    // A null crs leaves the "wkte" attribute off altogether, which gives an untagged layer rather
    // than one with an empty tag. This attribute is what separates the layers that move from those
    // that stay.
    auto g = std::make_unique<cad::group>();
    g->string_attributes.insert_or_assign(cad::four_cc("name"), name);
    if (crs)
        g->string_attributes.insert_or_assign(cad::four_cc("wkte"), crs);
    return g;
}

template <class T>
T* reproj_add(cad::group& g, std::unique_ptr<T> p)
{
    // The pointer is taken before the move, as p is empty afterwards. The group owns the
    // primitive, so the result may be used only while the group still holds it.
    T* raw = p.get();
    g.children.push_back(std::move(p));
    return raw;
}

std::unique_ptr<cad::point_3d> reproj_point(const v3& v)
{
    auto p = std::make_unique<cad::point_3d>();
    p->x = v.x;
    p->y = v.y;
    p->z = v.z;
    return p;
}

// The fixture: a "WGS84" layer holding one primitive of every kind (a group
// nested two deep among them), three layers that must stay, and a root child
// that is no group.
cad::group reproj_fixture(const std::vector<reproj_reference>& r)
{
    // The load test reads everything back by index, so the order of additions matters. In "geo" it
    // is point 0, cloud 1, mesh 2, polyline 3, arcs 4, nested groups 5. In the root it is "geo" 0,
    // the two near-miss tags 1 and 2, the untagged layer 3 and the loose point 4.
    cad::group root;
    auto geo = reproj_layer("geo", "WGS84");
    reproj_add(*geo, reproj_point(r[0].geographic));
    auto cloud = std::make_unique<cad::point_cloud>();
    cloud->points = {r[1].geographic, r[2].geographic};
    reproj_add(*geo, std::move(cloud));
    auto mesh = std::make_unique<cad::triangle_mesh>();
    mesh->points = {r[0].geographic, r[1].geographic, r[2].geographic};
    mesh->triangles.push_back({0u, 1u, 2u});
    reproj_add(*geo, std::move(mesh));
    auto polyline = std::make_unique<cad::line>();
    polyline->push_back(std::make_unique<cad::geom::line>(std::vector<vertex<double>>{
        {r[3].geographic.x, r[3].geographic.y}, {r[4].geographic.x, r[4].geographic.y}}));
    polyline->push_back(std::make_unique<cad::geom::line_3d>(
        std::vector<v3>{r[0].geographic, r[1].geographic, r[2].geographic}));
    reproj_add(*geo, std::move(polyline));
    // Arcs about r[5] through r[7] (angle 0) and r[6] (angle pi/2), radius 0.01 degrees.
    auto arcs = std::make_unique<cad::line>();
    // Only centre, radius and angles are set for the 2D arc. The load test nevertheless checks its
    // start and end points, so these have to be derived somewhere between writing and the end of
    // loading.
    auto a2 = std::make_unique<cad::geom::arc>();
    a2->centre_x = r[5].geographic.x;
    a2->centre_y = r[5].geographic.y;
    a2->radius = 0.01;
    a2->start_angle = 0.0;
    a2->end_angle = reproj_pi / 2;
    arcs->push_back(std::move(a2));
    auto a3 = std::make_unique<cad::geom::arc_3d>();
    a3->centre_x = r[5].geographic.x;
    a3->centre_y = r[5].geographic.y;
    a3->centre_z = 5.0;
    a3->radius = 0.01;
    a3->start_angle = 0.0;
    a3->end_angle = reproj_pi / 2;
    a3->start.z = 5.0;  // the file keeps the end heights; the centre's is their mean
    a3->end.z = 5.0;
    arcs->push_back(std::move(a3));
    auto ellipse = std::make_unique<cad::geom::elliptical_arc>();
    ellipse->centre_x = r[5].geographic.x;
    ellipse->centre_y = r[5].geographic.y;
    ellipse->semi_axis_x = 0.01;
    ellipse->semi_axis_y = 0.01;
    ellipse->start_angle = reproj_pi / 2;
    ellipse->end_angle = reproj_pi;
    arcs->push_back(std::move(ellipse));
    // Three control points with degree 2 need 3 + 2 + 1 = 6 knots. Repeating 0 and 1 three times
    // each clamps the curve to its first and last control point.
    arcs->push_back(std::make_unique<cad::geom::spline>(
        std::vector<v3>{r[10].geographic, r[11].geographic, r[12].geographic}, std::vector<double>{0, 0, 0, 1, 1, 1},
        2u));
    reproj_add(*geo, std::move(arcs));
    auto outer = std::make_unique<cad::group>();
    auto inner = std::make_unique<cad::group>();
    auto ring = std::make_unique<cad::area>();
    // The first vertex is repeated as the fourth to close the ring, and the load test counts on
    // four vertices coming back.
    ring->rings.emplace_back();
    ring->rings.back().geometry.push_back(std::make_unique<cad::geom::line>(std::vector<vertex<double>>{
        {r[10].geographic.x, r[10].geographic.y},
        {r[11].geographic.x, r[11].geographic.y},
        {r[12].geographic.x, r[12].geographic.y},
        {r[10].geographic.x, r[10].geographic.y}}));
    reproj_add(*inner, std::move(ring));
    reproj_add(*inner, reproj_point(r[13].geographic));
    reproj_add(*outer, std::move(inner));
    reproj_add(*geo, std::move(outer));
    root.children.push_back(std::move(geo));

    // Near misses of the tag, one in lower case and one with a space. Both have to stay, which
    // pins the comparison to the exact text "WGS84".
    for (const char* crs : {"wgs84", "WGS 84"}) {
        auto other = reproj_layer(crs, crs);
        reproj_add(*other, reproj_point(r[0].geographic));
        root.children.push_back(std::move(other));
    }
    auto untagged = reproj_layer("plain", nullptr);
    reproj_add(*untagged, reproj_point(r[14].geographic));
    root.children.push_back(std::move(untagged));
    // This point has geographic coordinates that would visibly change if it were moved, but it
    // hangs directly on the root and belongs to no layer.
    root.children.push_back(reproj_point(r[0].geographic));
    return root;
}

void expect_projected(double x, double y, const v3& expected)
{
    EXPECT_NEAR(x, expected.x, reproj_tol_m);
    EXPECT_NEAR(y, expected.y, reproj_tol_m);
}

// The height check can be turned off for primitives that keep their own z when moved, as point
// clouds do.
void expect_projected(const v3& v, const v3& expected, bool with_z = true)
{
    expect_projected(v.x, v.y, expected);
    if (with_z) {
        EXPECT_NEAR(v.z, expected.z, reproj_tol_m);
    }
}

// Both a missing index and an unexpected kind throw, so a changed tree ends the test with an
// exception instead of a null dereference.
template <class T>
const T& reproj_child(const cad::group& g, std::size_t i)
{
    const auto* p = dynamic_cast<const T*>(g.children.at(i).get());
    if (!p)
        throw std::runtime_error("unexpected child kind");
    return *p;
}

template <class T>
const T& reproj_piece(const cad::line& l, std::size_t i)
{
    const auto* p = dynamic_cast<const T*>(l.at(i).get());
    if (!p)
        throw std::runtime_error("unexpected piece kind");
    return *p;
}

// Log lines of severity Error while the object lives.
class reproj_log_capture {
public:
    // SetLevel and SetFlags hand back the previous values, which are kept for the destructor. The
    // handler captures this, so the object must stay where it was made. The public lines member is
    // declared before the subscription and therefore exists before the first line can arrive.
    reproj_log_capture() : level_(HLog::SetLevel(2)), flags_(HLog::SetFlags(HLog::FlagSignal))
    {
        subscription_ = HLog::Subscribe([this](const CHVLTime&, HLog::eSeverity severity, const std::string& line) {
            if (severity == HLog::Error)
                lines.push_back(line);
        });
    }
    ~reproj_log_capture()
    {
        // The handler is disconnected first, so it cannot write to lines while the object goes
        // away. Captures may overlap: locals end in reverse order, so the inner one restores the
        // settings of the outer one before that restores the originals.
        subscription_.Disconnect();
        HLog::SetFlags(flags_);
        HLog::SetLevel(level_);
    }
    std::vector<std::string> lines;

private:
    int level_;
    unsigned flags_;
    HLog::Subscription subscription_;
};

TEST(CadReprojection, LoadMovesOnlyTheWgs84LayerAndEveryPieceOfIt)
{
    const auto r = reproj_points();
    // The fixture reads up to index 14, so this must stop the test before any element is touched.
    ASSERT_EQ(r.size(), 15u);
    const std::string path = (scratch::NewFolder("geo2_manager_reprojection") / "fixture.zmt").string();
    const cad::group written = reproj_fixture(r);
    zmt::write_zmt_file(std::u16string(path.begin(), path.end()), written);

    // The same file is loaded without a transform as the baseline for the layers that stay.
    // Whatever writing and reading alone change is then in both trees and does not count as a
    // move.
    CZmtFile plain;
    ASSERT_TRUE(plain.Load(path));
    const geo2::coordinate_transform transform = reproj_wgs84_to_utm31();
    CZmtFile file;
    ASSERT_TRUE(file.Load(path, &transform));
    const cad::group& root = file.GetRoot();
    ASSERT_GE(root.children.size(), 5u);
    const auto& geo = reproj_child<cad::group>(root, 0);

    const auto& point = reproj_child<cad::point_3d>(geo, 0);
    expect_projected(point, r[0].projected);
    const auto& cloud = reproj_child<cad::point_cloud>(geo, 1);
    ASSERT_EQ(cloud.points.size(), 2u);
    expect_projected(cloud.points[0], r[1].projected, false);
    expect_projected(cloud.points[1], r[2].projected, false);
    EXPECT_EQ(cloud.points[0].z, r[1].geographic.z);  // a cloud keeps its z
    EXPECT_EQ(cloud.points[1].z, r[2].geographic.z);
    const auto& mesh = reproj_child<cad::triangle_mesh>(geo, 2);
    for (std::size_t i = 0; i < 3; ++i)
        expect_projected(mesh.points.at(i), r[i].projected);

    const auto& polyline = reproj_child<cad::line>(geo, 3);
    const auto& l2 = reproj_piece<cad::geom::line>(polyline, 0);
    ASSERT_EQ(l2.vertices.size(), 2u);  // tolerance 0: no vertex added
    expect_projected(l2.vertices[0].x, l2.vertices[0].y, r[3].projected);
    expect_projected(l2.vertices[1].x, l2.vertices[1].y, r[4].projected);
    const auto& l3 = reproj_piece<cad::geom::line_3d>(polyline, 1);
    ASSERT_EQ(l3.vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expect_projected(l3.vertices[i], r[i].projected);

    // Arcs move whole: centre, stored end points, radius from the moved
    // centre to the moved start, angles the azimuths of the moved ends.
    const auto& arcs = reproj_child<cad::line>(geo, 4);
    // The fixture's arcs run from angle 0 to pi/2, so the reference row for the start has the
    // higher index of the two.
    const v3& c = r[5].projected;
    const v3& s = r[7].projected;  // angle 0
    const v3& e = r[6].projected;  // angle pi/2
    const auto& a2 = reproj_piece<cad::geom::arc>(arcs, 0);
    expect_projected(a2.centre_x, a2.centre_y, c);
    expect_projected(a2.start.x, a2.start.y, s);
    expect_projected(a2.end.x, a2.end.y, e);
    EXPECT_NEAR(a2.radius, std::hypot(s.x - c.x, s.y - c.y), reproj_tol_m);
    // The arguments are x before y, so the angle is counted from the y axis towards the x axis: an
    // offset of (0, 1) gives 0 and (1, 0) gives pi/2. The ellipse's rotation further down uses the
    // usual order, y before x. A tolerance of 1e-6 radians on a radius of little over 1,000 m is
    // about 1 mm, in line with the position tolerance.
    EXPECT_NEAR(a2.start_angle, std::atan2(s.x - c.x, s.y - c.y), 1e-6);
    EXPECT_NEAR(a2.end_angle, std::atan2(e.x - c.x, e.y - c.y), 1e-6);
    // A hundredth of a degree of latitude is about 1.1 km on the ground, while a radius left in
    // degrees would still be 0.01.
    EXPECT_GT(a2.radius, 1000.0);  // metres now, no longer degrees
    const auto& a3 = reproj_piece<cad::geom::arc_3d>(arcs, 1);
    expect_projected(v3(a3.centre_x, a3.centre_y, a3.centre_z), c);
    expect_projected(a3.start.x, a3.start.y, s);
    EXPECT_NEAR(a3.radius, a2.radius, reproj_tol_m);
    EXPECT_NEAR(a3.end_angle, a2.end_angle, 1e-9);
    // The ellipse (a circle here) starts at angle pi/2, at r[6]: its axes
    // become the moved centre-to-start distance, its rotation the turn of
    // that direction.
    const auto& ellipse = reproj_piece<cad::geom::elliptical_arc>(arcs, 2);
    expect_projected(ellipse.centre_x, ellipse.centre_y, c);
    EXPECT_NEAR(ellipse.semi_axis_x, std::hypot(e.x - c.x, e.y - c.y), reproj_tol_m);
    EXPECT_NEAR(ellipse.semi_axis_y, ellipse.semi_axis_x, 1e-9);
    EXPECT_NEAR(ellipse.rotation, std::atan2(e.y - c.y, e.x - c.x), 1e-6);
    // The start angle is compared exactly because it must not change: the turn goes into the
    // rotation alone, and adjusting both would apply it twice.
    EXPECT_EQ(ellipse.start_angle, reproj_pi / 2);
    const auto& spline = reproj_piece<cad::geom::spline>(arcs, 3);
    ASSERT_EQ(spline.control_points.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        expect_projected(spline.control_points[i], r[10 + i].projected);

    // Child 5 is the outer group and its child 0 the inner one, so this shows that the move
    // descends through nested groups.
    const auto& inner = reproj_child<cad::group>(reproj_child<cad::group>(geo, 5), 0);
    const auto& ring = reproj_child<cad::area>(inner, 0);
    const auto& edge = dynamic_cast<const cad::geom::line&>(*ring.rings.front().geometry.front());
    ASSERT_EQ(edge.vertices.size(), 4u);
    expect_projected(edge.vertices[2].x, edge.vertices[2].y, r[12].projected);
    expect_projected(reproj_child<cad::point_3d>(inner, 1), r[13].projected);

    // Every other layer and the root's point are as read, field by field.
    cad::assign_missing_ids(plain.GetRoot());
    // The baseline was given its missing ids just before, because loading with a transform assigns
    // them too. Without that step the written texts could differ by ids alone.
    for (std::size_t i = 1; i < 5; ++i) {
        const cad::primitive& moved = *root.children[i];
        const cad::primitive& read = *plain.GetRoot().children.at(i);
        EXPECT_EQ(zmt::write_zmt_string(moved), zmt::write_zmt_string(read)) << i;
    }
    // Missing ids assigned, the next free id in attribute 1500.
    std::uint32_t highest = 0;
    bool all_set = true;
    // The visitor sees the root as well as its descendants. An id of 0 means not assigned, and the
    // highest id found fixes the expected next free one.
    cad::function_call_visitor ids([&](const cad::primitive& p) {
        highest = std::max(highest, p.id);
        all_set = all_set && p.id != 0;
    });
    root.accept(ids);
    EXPECT_TRUE(all_set);
    EXPECT_EQ(root.get_int_attribute(cad::next_free_id_code, 0), static_cast<std::int32_t>(highest + 1));
}

TEST(CadReprojection, DensificationSplitsOnlySegmentsThatBendBeyondTheTolerance)
{
    // A parabola y + k x^2 bends a segment of length h by k h^2 / 4 at its
    // midpoint: with k = 1 and 0.01 the halving stops after three levels
    // (8 pieces); with k = 1e5 it runs to the limit of ten levels (1,024).
    const cad::reprojection_point_function straight = [](const v3& v) { return v3(2.0 * v.x, 2.0 * v.y, v.z); };
    // The deviations per level are 0.25, 0.0625 and 0.0156, all above 0.01, and then 0.0039, which
    // is within it. Three halvings give 8 pieces and so 9 vertices.
    const cad::reprojection_point_function gentle = [](const v3& v) { return v3(v.x, v.y + v.x * v.x, v.z); };
    // After ten halvings a piece is 1/1024 long and still deviates by about 0.024, more than 0.01.
    // It is therefore the level limit that ends the splitting here, not the tolerance.
    const cad::reprojection_point_function bent = [](const v3& v) { return v3(v.x, v.y + 1e5 * v.x * v.x, v.z); };
    struct Case {
        const cad::reprojection_point_function* function;
        double tolerance;
        std::size_t vertices;
    };
    // The linear map moves a midpoint onto the midpoint of the moved ends, so nothing is split. A
    // tolerance of zero or NaN switches splitting off, shown with the strongest bend so that the
    // two vertices cannot come from a small deviation.
    const Case cases[] = {
        {&straight, 0.01, 2},
        {&gentle, 0.01, 9},
        {&bent, 0.01, 1025},
        {&bent, 0.0, 2},
        {&bent, std::numeric_limits<double>::quiet_NaN(), 2},
        {&bent, 1e5, 2},  // 25,000 is within
    };
    for (const Case& c : cases) {
        // One visitor handles both the 2D and the 3D line, and each line's own vertex list is
        // rewritten in place.
        cad::geom::geom_reprojection_visitor visitor(*c.function, c.tolerance);
        cad::geom::line l2(std::vector<vertex<double>>{{0.0, 0.0}, {1.0, 0.0}});
        l2.accept(visitor);
        EXPECT_EQ(l2.vertices.size(), c.vertices) << c.tolerance;
        cad::geom::line_3d l3(std::vector<v3>{{0.0, 0.0, 1.0}, {1.0, 0.0, 3.0}});
        l3.accept(visitor);
        ASSERT_EQ(l3.vertices.size(), c.vertices) << c.tolerance;
        // In order along the segment, the input ends kept first and last.
        for (std::size_t i = 1; i < l3.vertices.size(); ++i)
            EXPECT_LT(l3.vertices[i - 1].x, l3.vertices[i].x);
        // The test functions pass z through, so the last vertex must still have the input's height
        // of 3.
        EXPECT_EQ(l3.vertices.back().z, 3.0);
    }
    // Each input segment refines on its own; every input vertex occurs once.
    cad::geom::geom_reprojection_visitor visitor(bent, 0.01);
    // The line goes out and back. The first segment gives 1,025 vertices and the second adds
    // 1,024, since the shared middle vertex is not written twice.
    cad::geom::line three(std::vector<vertex<double>>{{0.0, 0.0}, {1.0, 0.0}, {0.0, 0.0}});
    three.accept(visitor);
    EXPECT_EQ(three.vertices.size(), 1025u + 1024u);
}

TEST(CadReprojection, ALayerWithAPointThatCannotMoveStaysAsReadAndIsLogged)
{
    const auto r = reproj_points();
    cad::group root;
    for (const char* name : {"first", "second", "third"}) {
        auto layer = reproj_layer(name, "WGS84");
        reproj_add(*layer, reproj_point(r[0].geographic));
        root.children.push_back(std::move(layer));
    }
    // A position that is no number cannot be converted.
    auto& second = dynamic_cast<cad::group&>(*root.children[1]);
    reproj_add(second, reproj_point(v3(2.0, std::numeric_limits<double>::quiet_NaN(), 0.0)));

    reproj_log_capture log;
    cad::reproject_wgs84_layers(root, reproj_wgs84_to_utm31());
    expect_projected(reproj_child<cad::point_3d>(reproj_child<cad::group>(root, 0), 0), r[0].projected);
    expect_projected(reproj_child<cad::point_3d>(reproj_child<cad::group>(root, 2), 0), r[0].projected);
    // This point could have been converted by itself, as the same position was in the other two
    // layers. It stays because its neighbour failed, and the comparison is exact because the
    // original values must be kept, not converted back.
    const auto& kept = reproj_child<cad::point_3d>(reproj_child<cad::group>(root, 1), 0);
    EXPECT_EQ(kept.x, r[0].geographic.x);
    EXPECT_EQ(kept.y, r[0].geographic.y);
    // There is one line per failed layer, and its count covers the failing points only: 1,
    // although the layer holds two.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("Failed To transform layer second - 1 points could not be transformed"),
              std::string::npos)
        << log.lines[0];

    // A transform without a manager moves nothing and says so for the layer.
    reproj_log_capture again;
    // The default-constructed transform has no manager, so even a valid position fails. The layer
    // is then left and logged in the same way as the one with the NaN.
    cad::group lone;
    auto layer = reproj_layer("lone", "WGS84");
    reproj_add(*layer, reproj_point(r[0].geographic));
    lone.children.push_back(std::move(layer));
    cad::reproject_wgs84_layers(lone, geo2::coordinate_transform());
    EXPECT_EQ(reproj_child<cad::point_3d>(reproj_child<cad::group>(lone, 0), 0).x, r[0].geographic.x);
    ASSERT_EQ(again.lines.size(), 1u);
    EXPECT_NE(again.lines[0].find("Failed To transform layer lone"), std::string::npos);
}

TEST(CadReprojection, ADrawingWithoutLayersStillGetsItsIds)
{
    // Numbering does not depend on a layer having moved. An id already present is kept, so 7 stays
    // and the next free id is 8, while a root without an id gets 1 and the next free id is 2.
    cad::group root;
    root.id = 7;
    cad::reproject_wgs84_layers(root, reproj_wgs84_to_utm31());
    EXPECT_EQ(root.id, 7u);
    EXPECT_EQ(root.get_int_attribute(cad::next_free_id_code, 0), 8);
    cad::group unnumbered;
    cad::reproject_wgs84_layers(unnumbered, reproj_wgs84_to_utm31());
    EXPECT_EQ(unnumbered.id, 1u);
    EXPECT_EQ(unnumbered.get_int_attribute(cad::next_free_id_code, 0), 2);
}

} // namespace
