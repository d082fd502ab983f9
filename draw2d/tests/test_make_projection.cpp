/*
 * Builds small cad trees in memory, converts them with d2::make_projection and checks the draw2d
 * tree that comes back. The helpers at the top make source lines and full circles and hang them
 * under a parent group; attributes are then set under four_cc keys before the conversion reads
 * them. Results are read by index through as_group and child_as, so the order in which a test adds
 * children matters to its checks. One test expects exceptions to leave the conversion, and another
 * passes a recording visitor and compares the calls it receives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "cad/primitives.h"
#include "draw2d/blocks.h"
#include "draw2d/make_projection.h"
#include "draw2d/tests/render_fixture.h"
#include "foundation/hex.h"

namespace
{

namespace cad = Hvl::cad;
namespace d2 = Hvl::cad::draw2d;
using cad::four_cc;
using mp_vertex3 = Hvl::vertex3d<double, double>;

// The reference is taken before the move because `child` is null afterwards. It stays valid while
// the parent owns the object, even when `children` grows, as only the owning pointers are moved.
// Tests use it to set attributes on a child that is already in the tree.
template <class Kind> Kind& mp_add(cad::group& parent, std::unique_ptr<Kind> child)
{
    Kind& ref = *child;
    parent.children.push_back(std::move(child));
    return ref;
}

std::unique_ptr<cad::line> mp_polyline(std::vector<Hvl::vertex<double>> vertices)
{
    auto l = std::make_unique<cad::line>();
    l->push_back(std::make_unique<cad::geom::line>(std::move(vertices)));
    return l;
}

// A single arc sweeps from 0 to 2π, so its start and end meet. The circle tests rely on this full
// sweep and vary only the radius.
std::unique_ptr<cad::line> mp_full_circle(double radius, double cx = 0.0, double cy = 0.0)
{
    auto l = std::make_unique<cad::line>();
    auto a = std::make_unique<cad::geom::arc>();
    a->start_angle = 0.0;
    a->end_angle = 2 * std::numbers::pi;
    a->radius = radius;
    a->centre_x = cx;
    a->centre_y = cy;
    l->push_back(std::move(a));
    return l;
}

using draw2d_test::as_group;
using draw2d_test::child_as;

// An empty projection function leaves the coordinates unchanged; the two flags leave hidden items
// out and geographic mode off. The result is null when the root itself is hidden, so a test must
// expect a tree before it dereferences the pointer.
std::unique_ptr<d2::primitive> project_plain(const cad::primitive& root, const std::string& unit = "m")
{
    return d2::make_projection(root, {}, 0.01, false, false, unit);
}

TEST(MakeProjection, HiddenRootAndShowHidden)
{
    cad::group root;
    root.int_attributes[four_cc("hide")] = 1;
    EXPECT_EQ(project_plain(root), nullptr);
    EXPECT_NE(d2::make_projection(root, {}, 0.01, true, false, "m"), nullptr);
    cad::group visible;
    cad::line& hidden_line = mp_add(visible, mp_polyline({{0, 0}, {1, 1}}));
    // A hidden child is dropped from its parent, which remains as a group without children. Only
    // hiding the root gives a null pointer.
    hidden_line.int_attributes[four_cc("hide")] = 1;
    EXPECT_TRUE(as_group(project_plain(visible)).children.empty());
}

// Colour and width are set on the root, style and font size on the layer between, so the line has
// to gather its look from two levels of ancestors. The second line sets its own `lcol`, which must
// win over the root's red.
TEST(MakeProjection, StylesAreHandedDown)
{
    cad::group root;
    root.id = 7;
    root.colour_attributes[four_cc("lcol")] = Hvl::color(1, 0, 0, 1);
    root.double_attributes[four_cc("lwid")] = 0.001;
    auto layer = std::make_unique<cad::group>();
    layer->int_attributes[four_cc("styl")] = 2;
    layer->double_attributes[four_cc("fsiz")] = 12.0;
    cad::line& l = mp_add(*layer, mp_polyline({{0, 0}, {10, 5}}));
    l.id = 9;
    l.string_attributes[four_cc("text")] = "A";
    cad::line& own = mp_add(*layer, mp_polyline({{0, 0}, {1, 1}}));
    own.colour_attributes[four_cc("lcol")] = Hvl::color(0, 0, 1, 1);
    // The layer is handed over last because `layer` is null after the move and could no longer be
    // filled through it.
    root.children.push_back(std::move(layer));

    const auto made = project_plain(root);
    const d2::group& top = as_group(made);
    EXPECT_EQ(top.id, 7u);
    ASSERT_EQ(top.children.size(), 1u);
    const auto& inner = child_as<d2::group>(top, 0);
    const auto& line = child_as<d2::line>(inner, 0);
    EXPECT_EQ(line.id, 9u);
    EXPECT_EQ(line.vertices, (std::vector<Hvl::vertex<double>>{{0, 0}, {10, 5}}));
    EXPECT_EQ(line.color, Hvl::color(1, 0, 0, 1));
    EXPECT_EQ(line.width, 0.001);
    EXPECT_EQ(line.style, 2u);
    EXPECT_EQ(line.label().font_size, 12.0f);
    // Nothing in this tree sets an alignment, so 10 is the value the conversion supplies by
    // itself.
    EXPECT_EQ(line.label().alignment, 10u);
    EXPECT_EQ(line.icon_placement, static_cast<std::uint32_t>(-1)); // neither icpl nor icnn
    EXPECT_EQ(child_as<d2::line>(inner, 1).color, Hvl::color(0, 0, 1, 1));
}

// Each child is one case under a root with `icpl` 1. The first has its own `icnn`, so the root's 1
// applies; the second has its own `icpl`, and that 0 replaces the root's; the third has neither,
// so the inherited 1 is not used and the placement is -1 as an unsigned value, 4294967295.
TEST(MakeProjection, IconPlacementOnlyWithIcpnOrIcnn)
{
    cad::group root;
    root.int_attributes[four_cc("icpl")] = 1;
    mp_add(root, mp_polyline({{0, 0}, {1, 1}})).string_attributes[four_cc("icnn")] = "buoy";
    mp_add(root, mp_polyline({{0, 0}, {1, 1}})).int_attributes[four_cc("icpl")] = 0;
    mp_add(root, mp_polyline({{0, 0}, {1, 1}}));
    const auto made = project_plain(root);
    const auto& g = as_group(made);
    EXPECT_EQ(child_as<d2::line>(g, 0).icon_placement, 1u);
    EXPECT_EQ(child_as<d2::line>(g, 1).icon_placement, 0u);
    EXPECT_EQ(child_as<d2::line>(g, 2).icon_placement, static_cast<std::uint32_t>(-1));
}

// The root gets three children: a definition, a group named just `%%b_` and a block reference. The
// definition leaves the children for `blocks`, keyed by its full name, so one block and two
// children remain. The prefix with nothing after it does not make a group a definition.
TEST(MakeProjection, BlockDefinitionsGoToBlocks)
{
    cad::group root;
    root.children.push_back(std::make_unique<cad::group>(d2::make_block_definition("buoy")));
    auto& definition = dynamic_cast<cad::group&>(*root.children.back());
    // The line is added to the definition, not to the root, so it ends up inside the block and is
    // not drawn as a child beside it.
    mp_add(definition, mp_polyline({{-1, 0}, {1, 0}}));
    mp_add(root, std::make_unique<cad::group>()).string_attributes[four_cc("name")] = "%%b_";
    d2::add_block_reference(root, {5, 6, 0}, "buoy", 0.5, 2.0);

    const auto made = project_plain(root);
    const auto& g = as_group(made);
    ASSERT_EQ(g.blocks.size(), 1u);
    ASSERT_EQ(g.blocks.at("%%b_buoy").children.size(), 1u);
    ASSERT_EQ(g.children.size(), 2u); // the group named exactly "%%b_" and the reference's point
    EXPECT_NO_THROW(child_as<d2::group>(g, 0));
    const auto& point_group = child_as<d2::group>(g, 1);
    ASSERT_EQ(point_group.children.size(), 2u);
    const auto& ref = child_as<d2::block>(point_group, 0);
    EXPECT_EQ(ref.symbol, "%%b_buoy");
    // The reference was added with 0.5 and 2.0 as its last arguments, the angle in radians and the
    // scale. That gives a ≈ 1.755, b ≈ -0.959 and c ≈ 0.959, compared with a tolerance for
    // rounding, while e and f must equal the reference's position exactly.
    EXPECT_NEAR(ref.placement.a, 2 * std::cos(0.5), 1e-15);
    EXPECT_NEAR(ref.placement.b, -2 * std::sin(0.5), 1e-15);
    EXPECT_NEAR(ref.placement.c, 2 * std::sin(0.5), 1e-15);
    EXPECT_EQ(ref.placement.e, 5.0);
    EXPECT_EQ(ref.placement.f, 6.0);
    EXPECT_NO_THROW(child_as<d2::point>(point_group, 1));
}

// The projection has to reach both children of the reference's group: x = 2 · 5 + 100 = 110 and y
// = 3 · 6 = 18. A block left at the unprojected (5, 6) would stand apart from its own point.
TEST(MakeProjection, BlockReferenceStandsAtTheProjectedPoint)
{
    cad::group root;
    d2::add_block_reference(root, {5, 6, 0}, "buoy", 0.0, 1.0);
    const d2::projection_function stretched = [](const mp_vertex3& p) {
        return mp_vertex3(2 * p.x + 100, 3 * p.y, p.z);
    };
    const auto made = d2::make_projection(root, stretched, 0.01, false, false, "m");
    const auto& point_group = child_as<d2::group>(as_group(made), 0);
    const auto& ref = child_as<d2::block>(point_group, 0);
    const auto& shown = child_as<d2::point>(point_group, 1);
    EXPECT_EQ(ref.placement.e, 110.0);
    EXPECT_EQ(ref.placement.f, 18.0);
    EXPECT_EQ(shown.position, (Hvl::vertex<double>(110.0, 18.0)));
}

TEST(MakeProjection, PointsWithRadiiAndIcons)
{
    cad::group root;
    cad::point_3d& p = root.add_point({3, 4, 0});
    p.double_attributes[four_cc("rad1")] = 25.0;
    p.double_attributes[four_cc("rad2")] = 12.5;
    p.int_attributes[four_cc("icid")] = 3;
    p.double_attributes[four_cc("icag")] = 0.25;
    p.int_attributes[four_cc("icar")] = 2;
    p.colour_attributes[four_cc("lcol")] = Hvl::color(0, 1, 0, 1);
    const auto made = project_plain(root);
    const auto& g = child_as<d2::group>(as_group(made), 0);
    // Two radius circles, the icon and the point itself, in that order; the indexes below depend
    // on it.
    ASSERT_EQ(g.children.size(), 4u);
    const auto& first = child_as<d2::line>(g, 0);
    // The label is the radius followed by the unit that project_plain passes. A whole number loses
    // its decimals, so 25.0 reads 25, while 12.5 keeps its fraction.
    EXPECT_EQ(first.label().text, u"25 m");
    EXPECT_EQ(child_as<d2::line>(g, 1).label().text, u"12.5 m");
    EXPECT_EQ(first.color, Hvl::color(0, 1, 0, 1));
    // Distances are measured from (3, 4), so this checks the centre of the traced circle as well
    // as its radius.
    for (const auto& v : first.vertices)
        EXPECT_NEAR(std::hypot(v.x - 3, v.y - 4), 25.0, 1e-9);
    const auto& icon = child_as<d2::icon_predefined>(g, 2);
    EXPECT_EQ(icon.shape, 3u);
    EXPECT_EQ(icon.angle, 0.25f);
    EXPECT_TRUE(icon.rotate_with_view);
    EXPECT_EQ(icon.position, (Hvl::vertex<double>(3, 4)));
    EXPECT_EQ(child_as<d2::point>(g, 3).position, (Hvl::vertex<double>(3, 4)));
}

// `icar` turns the icon with the view at 2, from whichever map holds it: a
// zmt file stores it as a double.
TEST(MakeProjection, IconRotationModeFromEitherAttributeMap)
{
    // An empty optional leaves that attribute unset, so a row can fill either map, both or
    // neither. The 2.5 row shows that a double is not cut down to 2, and in the last row the
    // 32-bit 1 hides a double 2 that would turn the icon on its own.
    const struct {
        const char* legend;
        std::optional<std::int32_t> as_int;
        std::optional<double> as_double;
        bool rotates;
    } cases[] = {
        {"none", {}, {}, false},
        {"32-bit 2", 2, {}, true},
        {"32-bit 1", 1, {}, false},
        {"double 2", {}, 2.0, true},
        {"double 1", {}, 1.0, false},
        {"double 2.5", {}, 2.5, false},
        {"the 32-bit value first", 1, 2.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        cad::group root;
        cad::point_3d& p = root.add_point({3, 4, 0});
        p.int_attributes[four_cc("icid")] = 3;
        if (c.as_int)
            p.int_attributes[four_cc("icar")] = *c.as_int;
        if (c.as_double)
            p.double_attributes[four_cc("icar")] = *c.as_double;
        const auto made = project_plain(root);
        const auto& g = child_as<d2::group>(as_group(made), 0);
        // No radius is set here, so the icon comes first and the point second.
        ASSERT_EQ(g.children.size(), 2u);
        EXPECT_EQ(child_as<d2::icon_predefined>(g, 0).rotate_with_view, c.rotates);
    }
}

// The final argument, 2.0, multiplies the radius that is traced but not the one in the label: the
// circle has 1000 m while the text still reads 500 m.
TEST(MakeProjection, GeodesicRadiusCircleMatchesGeographicLib)
{
    cad::group root;
    root.add_point({10, 50, 0}).double_attributes[four_cc("rad1")] = 500.0;
    const auto made = d2::make_projection(root, {}, 0.01, 2, false, true, "m", 2.0);
    const auto& circle = child_as<d2::line>(child_as<d2::group>(as_group(made), 0), 0);
    ASSERT_EQ(circle.vertices.size(), 130u);
    EXPECT_EQ(circle.vertices.front(), circle.vertices.back());
    EXPECT_EQ(circle.label().text, u"500 m");
    // tests/data/radius_circle.txt, made by tests/data/make_radius_circle.py (1000 m = 500 × 2).
    std::ifstream in(HVL_TEST_DATA_DIR "/radius_circle.txt");
    ASSERT_TRUE(in);
    // The loop covers indexes 0 to 128. The last vertex, at 129, has no entry in the file and is
    // covered by the check that it equals the first.
    for (std::size_t i = 0; i < 129; ++i) {
        double lon, lat;
        ASSERT_TRUE(in >> lon >> lat);
        // Within 1e-8 degrees (about 1 mm): the geodesic routines this rests on reach 1000 m
        // some 0.5 mm short of GeographicLib here.
        EXPECT_NEAR(circle.vertices[i].x, lon, 1e-8) << i;
        EXPECT_NEAR(circle.vertices[i].y, lat, 1e-8) << i;
    }
}

TEST(MakeProjection, FullCircleArcsBelowTheLimitBecomeCircles)
{
    struct circle_case {
        double radius;
        bool geographic;
        bool circle;
    };
    // Without geographic mode 999.9 becomes a circle and 1000.0 does not, so the limit itself is
    // excluded. In geographic mode the limit is far lower: 999.9 is refused and 0.004 still
    // passes.
    const circle_case cases[] = {
        {999.9, false, true}, {1000.0, false, false}, {999.9, true, false}, {0.004, true, true}};
    for (const auto& c : cases) {
        cad::group root;
        mp_add(root, mp_full_circle(c.radius, 1.0, 2.0));
        const auto made = d2::make_projection(root, {}, 1.0, false, c.geographic, "m");
        const auto& g = as_group(made);
        ASSERT_EQ(g.children.size(), 1u);
        // The pointer form of the cast gives null for another kind, which is an expected outcome
        // for two of the cases.
        const auto* circle = dynamic_cast<const d2::circle*>(g.children[0].get());
        EXPECT_EQ(circle != nullptr, c.circle) << c.radius << " " << c.geographic;
        if (circle) {
            EXPECT_EQ(circle->radius, c.radius);
            EXPECT_EQ(circle->center, (Hvl::vertex<double>(1.0, 2.0)));
        }
    }
}

// Two areas go in and one comes out, since an area without rings yields no child.
TEST(MakeProjection, AreasWithHolesAndWithoutEdges)
{
    cad::group root;
    auto a = std::make_unique<cad::area>();
    a->colour_attributes[four_cc("fcol")] = Hvl::color(0, 0, 1, 0.5f);
    cad::area_edge outer, hole;
    outer.geometry.push_back(std::make_unique<cad::geom::line>(
        std::vector<Hvl::vertex<double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    // `inner` is what turns into `hole` in the result; the rings keep their order, so the hole is
    // found at index 1.
    hole.inner = true;
    hole.geometry.push_back(
        std::make_unique<cad::geom::line>(std::vector<Hvl::vertex<double>>{{2, 2}, {4, 2}, {4, 4}, {2, 2}}));
    a->rings.push_back(std::move(outer));
    a->rings.push_back(std::move(hole));
    root.children.push_back(std::move(a));
    root.children.push_back(std::make_unique<cad::area>());
    const auto made = project_plain(root);
    const auto& g = as_group(made);
    ASSERT_EQ(g.children.size(), 1u);
    const auto& area = child_as<d2::area>(g, 0);
    ASSERT_EQ(area.rings().size(), 2u);
    EXPECT_FALSE(area.rings()[0].hole);
    EXPECT_TRUE(area.rings()[1].hole);
    // The closing vertex that repeats the first is kept, so the triangle counts 4.
    EXPECT_EQ(area.rings()[1].size(), 4u);
    EXPECT_EQ(area.fill_color, Hvl::color(0, 0, 1, 0.5f));
}

TEST(MakeProjection, ValuedLinesCloudsAndMeshesTakeTheScale)
{
    cad::group root;
    // Two parts of the scale carry a key, 0 and 100; the first and last carry none. It is set on
    // the root only, so the line, the cloud and the mesh must all inherit it.
    root.string_attributes[four_cc("cscl")] = "000000|0:0000FF|100:FF0000|FFFFFF";
    mp_add(root, mp_polyline({{0, 0}, {1, 1}})).double_attributes[four_cc("comd")] = 50.0;
    auto cloud = std::make_unique<cad::point_cloud>();
    cloud->points = {{1, 2, 3}, {4, 5, 6}};
    cloud->int_attributes[1021] = 1;
    cloud->int_attributes[1024] = 2;
    cloud->double_attributes[four_cc("lbas")] = 0.5;
    root.children.push_back(std::move(cloud));
    auto mesh = std::make_unique<cad::triangle_mesh>();
    mesh->points = {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}};
    mesh->triangles.push_back({0, 1, 2});
    root.children.push_back(std::move(mesh));

    const auto made = project_plain(root);
    const auto& g = as_group(made);
    const auto& line = child_as<d2::line>(g, 0);
    // The line's `comd` of 50 lies halfway between the keys 0 and 100, so red and blue each come
    // out as 0.5. The label must take the mixed colour too.
    EXPECT_FLOAT_EQ(line.color.r, 0.5f);
    EXPECT_FLOAT_EQ(line.color.b, 0.5f);
    EXPECT_EQ(line.label().color, line.color);
    const auto& c = child_as<d2::point_cloud>(g, 1);
    ASSERT_EQ(c.points.size(), 2u);
    EXPECT_EQ(c.points[1].z, 6.0f);
    EXPECT_EQ(c.world_size, 0.5f);
    // The size counts all four parts of the `cscl` string, including the two without keys.
    EXPECT_EQ(c.color_map.size(), 4u);
    ASSERT_NE(c.find_attribute(1024), nullptr);
    EXPECT_EQ(*c.find_attribute(1024), 2);
    const auto& m = child_as<d2::triangle_mesh>(g, 2);
    EXPECT_EQ(m.points.size(), 3u);
    EXPECT_EQ(m.triangles.size(), 1u);
    EXPECT_EQ(m.color_map.size(), 4u);
}

TEST(MakeProjection, ScaleErrorsEndTheConversion)
{
    cad::group bad;
    // The leading `#` is not a hex digit, so the first colour cannot be read. The error must come
    // out of make_projection and not be swallowed.
    bad.string_attributes[four_cc("cscl")] = "#000000|0:0000FF|FFFFFF";
    mp_add(bad, mp_polyline({{0, 0}, {1, 1}})).double_attributes[four_cc("comd")] = 1.0;
    EXPECT_THROW(project_plain(bad), Hvl::hex_error);
    cad::group empty_scale;
    // Both parts are valid colours but neither has a key, so there is no entry from which to
    // answer the line's `comd` of 1.0.
    empty_scale.string_attributes[four_cc("cscl")] = "FF0000|0000FF";
    mp_add(empty_scale, mp_polyline({{0, 0}, {1, 1}})).double_attributes[four_cc("comd")] = 1.0;
    EXPECT_THROW(project_plain(empty_scale), d2::color_map_type::empty_error);
}

// Appends one word per call and ignores both arguments, so the string shows the kind and the order
// of the calls. Each word ends in a space, which the expected strings must repeat, even at the
// end.
class recording_tandem : public d2::tandem_visitor
{
  public:
    void on_area(const cad::area&, d2::area&) override { calls += "area "; }
    void on_circle(const cad::line&, d2::circle&) override { calls += "circle "; }
    void on_line(const cad::line&, d2::line&) override { calls += "line "; }
    std::string calls;
};

TEST(MakeProjection, TandemIsToldOfEveryLineCircleAndArea)
{
    cad::group root;
    mp_add(root, mp_polyline({{0, 0}, {1, 1}}));
    mp_add(root, mp_full_circle(5.0));
    auto a = std::make_unique<cad::area>();
    cad::area_edge ring;
    ring.geometry.push_back(
        std::make_unique<cad::geom::line>(std::vector<Hvl::vertex<double>>{{0, 0}, {1, 0}, {1, 1}, {0, 0}}));
    a->rings.push_back(std::move(ring));
    root.children.push_back(std::move(a));
    // This hidden line must not be reported: the expected strings have no further word after the
    // area.
    mp_add(root, mp_polyline({{0, 0}, {1, 1}})).int_attributes[four_cc("hide")] = 1;
    recording_tandem tandem;
    d2::make_projection(root, {}, 0.01, tandem, false, "m", false);
    EXPECT_EQ(tandem.calls, "line circle area ");
    // A fresh recorder is needed because `calls` only grows. The last argument is now true, which
    // makes the full circle of radius 5 arrive as a line, though it is well under the circle
    // limit.
    recording_tandem as_lines;
    d2::make_projection(root, {}, 0.01, as_lines, false, "m", true);
    EXPECT_EQ(as_lines.calls, "line line area ");
}

} // namespace
