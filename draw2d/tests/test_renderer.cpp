/*
 * Runs the renderer over small drawings and compares the canvas calls it records, including their
 * order, points, colours and widths. Most tests take the fixture's view, which maps 100 world
 * units to 0.1 m with y turned over and a margin of half a unit. Each drawing goes through
 * accept(), during which the renderer skips what lies out of view, registers block definitions on
 * entering a group and draws block references through sub-renderers. Hooks and settings on the
 * renderer therefore have to be in place before accept().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "draw2d/model.h"
#include "draw2d/renderer.h"
#include "draw2d/tests/render_fixture.h"

using namespace Hvl::cad::draw2d;
using namespace draw2d_test;

namespace {

constexpr double tight = 1e-12; // canvas metres: rounding of a few operations

void expect_point(const vertex<double>& got, const vertex<double>& want, double tol = tight)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

} // namespace

TEST(renderer_view, world_box_scale_and_rotation)
{
    recording_canvas c;
    const renderer r = make_renderer(c);
    // The margin of 0.0005 m around the canvas is 0.5 world units at the scale of 0.001, hence
    // -0.5 to 100.5.
    EXPECT_NEAR(r.world_box.x_min, -0.5, 1e-9);
    EXPECT_NEAR(r.world_box.y_min, -0.5, 1e-9);
    EXPECT_NEAR(r.world_box.x_max, 100.5, 1e-9);
    EXPECT_NEAR(r.world_box.y_max, 100.5, 1e-9);
    EXPECT_EQ(r.canvas_box, (box{-0.0005, -0.0005, 0.1005, 0.1005}));
    EXPECT_NEAR(r.scale, 0.001, 1e-15);
    EXPECT_EQ(r.view_rotation, 0.0);
    EXPECT_EQ(r.min_spacing, 0.0003);
    EXPECT_EQ(r.sounding_decimals, 1u);
    EXPECT_EQ(r.sounding_sign_mode, 2u);

    // Scaled by 2 and turned by 30° (clockwise on the surface).
    const double a = std::numbers::pi / 6;
    // Both columns have length 2, which is the scale the renderer must recover. The shift (1, 2)
    // affects neither scale nor rotation.
    const conformal_matrix turned(2 * std::cos(a), 2 * std::sin(a), -2 * std::sin(a), 2 * std::cos(a), 1, 2);
    Hvl::cg::area square;
    square.emplace_back(std::vector<vertex<double>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false);
    const renderer t(c, turned, square);
    EXPECT_NEAR(t.scale, 2.0, 1e-12);
    EXPECT_NEAR(t.view_rotation, a, 1e-12);
    // The world box holds the four corners mapped back.
    const conformal_matrix back = turned.inverse();
    // Starts from the empty box so that the first corner sets all four bounds. A turned viewport
    // needs all its corners, because two opposite ones would not span the box.
    box want = empty_box;
    for (const auto& v : square.front())
        include(want, back(v));
    EXPECT_NEAR(t.world_box.x_min, want.x_min, 1e-12);
    EXPECT_NEAR(t.world_box.y_max, want.y_max, 1e-12);
    EXPECT_EQ(t.canvas_box, (box{0, 0, 4, 4}));
}

TEST(renderer_view, sub_canvas_viewport_and_failures)
{
    recording_canvas c;
    Hvl::canvas::testing::recording_subcanvas sub(0.03, 0.015, {3930, 3930});
    // Without a viewport argument the view is the sub-canvas's own size, here without the margin
    // of the fixture's view.
    const renderer on_sub(sub, conformal_matrix());
    EXPECT_EQ(on_sub.canvas_box, (box{0, 0, 0.03, 0.015}));

    try {
        renderer none(c, view_matrix, Hvl::cg::area());
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "cad::renderer: no viewport shape given");
    }
    try {
        // The determinant is 1 · 4 - 2 · 2 = 0. The renderer needs the inverse for its world box,
        // so it fails while being constructed and not later while drawing.
        renderer singular(c, conformal_matrix(1, 2, 2, 4, 0, 0), canvas_size{0.1, 0.1});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "conformal_matrix::inverse: determinant is 0");
    }
    renderer r = make_renderer(c);
    // Replaces the scale taken from the matrix: 1:500 gives 0.002 instead of 0.001.
    r.set_scale_denominator(500);
    EXPECT_EQ(r.scale, 1.0 / 500);
}

// A position on the edge of the world box is outside; just inside it is drawn.
TEST(renderer_visibility, position_must_lie_strictly_inside)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // Reads the limit from the renderer instead of writing -0.5, so that the comparison meets
    // exactly the number the renderer uses.
    const double edge = r.world_box.x_min;
    add_icon(g, edge, 50, 1);
    add_icon(g, 50, r.world_box.y_max, 1);
    add_icon(g, edge + 1e-6, 50, 1);
    // This icon is well inside the view, so only its flag keeps it from being drawn.
    add_icon(g, 50, 50, 1).hidden = true;
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"fill_ellipse"});
    expect_point(c.calls[0].points[0], on_canvas(edge + 1e-6, 50));
}

TEST(renderer_visibility, zero_bounds_never_hide)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group root;
    // The circle inside would be visible and has no bounds of its own. It goes undrawn because a
    // group outside the view is not entered.
    root.bounds = {500, 500, 600, 600}; // far outside: the whole group is skipped
    add_circle(root, 50, 50, 10);
    root.accept(r);
    EXPECT_TRUE(c.calls.empty());

    // All-zero bounds mean "not measured" and must not be taken for a tiny box at the origin, or
    // drawings that skipped the measuring pass would lose their contents.
    group unset; // nothing measured: every bound all zero
    auto& l = unset.add(std::make_unique<line>());
    l.vertices = {{10, 10}, {20, 20}};
    add_circle(unset, 50, 50, 10);
    unset.add(std::make_unique<group>()).add(std::make_unique<line>()).vertices = {{30, 30}, {40, 30}};
    unset.accept(r);
    EXPECT_EQ(c.ops(), (std::vector<std::string>{"draw_polyline", "draw_arc", "draw_polyline"}));

    c.calls.clear();
    group outside;
    auto& far_line = outside.add(std::make_unique<line>());
    far_line.vertices = {{200, 200}, {300, 300}};
    far_line.bounds = {200, 200, 300, 300};
    auto& far_circle = add_circle(outside, 50, 50, 10);
    // The circle's centre is in the middle of the view, so this shows that its bounds decide and
    // not its position.
    far_circle.bounds = {r.world_box.x_max, 40, 120, 60}; // touching the edge counts as outside
    outside.accept(r);
    EXPECT_TRUE(c.calls.empty());
}

TEST(renderer_icons, predefined_shapes)
{
    const vertex<double> centre = on_canvas(50, 50);
    // Half the side of the square icon, 0.0018 m. Icon sizes are canvas metres and do not depend
    // on the view's scale.
    const double h = 0.0009;
    struct shape_case {
        std::uint32_t shape;
        std::vector<std::string> ops;
    };
    const shape_case cases[] = {
        {0, {"fill_ellipse"}},
        {1, {"fill_ellipse"}},
        {2, {"draw_ellipse"}},
        {3, {"fill_polygon"}},
        {4, {"draw_polygon"}},
        {5, {"draw_polyline", "draw_polyline"}},
        {6, {"draw_polyline", "draw_polyline"}},
        {7, {"draw_polyline", "draw_polyline", "draw_polyline"}},
        {8, {"draw_polyline", "draw_polyline", "draw_polyline"}},
        {9, {"fill_ellipse"}},
        {1000, {"fill_ellipse"}},
    };
    for (const shape_case& sc : cases) {
        SCOPED_TRACE(sc.shape);
        // Each shape gets its own canvas and renderer, so calls[0] belongs to the shape under
        // test.
        recording_canvas c;
        renderer r = make_renderer(c);
        group g;
        add_icon(g, 50, 50, sc.shape).color = color(0.2f, 0.4f, 0.6f, 1);
        g.accept(r);
        ASSERT_EQ(c.ops(), sc.ops);
        const recorded_call& first = c.calls[0];
        EXPECT_EQ(first.colours[0], color(0.2f, 0.4f, 0.6f, 1));
        switch (sc.shape) {
        case 0:
            EXPECT_EQ(first.numbers, (std::vector<double>{0.00054, 0.00054, 0.0}));
            break;
        case 1:
            EXPECT_EQ(first.numbers, (std::vector<double>{0.0018, 0.0018, 0.0}));
            break;
        case 2:
            // The stroke width passes through a float. Widening 0.0003f gives a slightly different
            // number than the double 0.0003, so an exact comparison needs the same detour.
            EXPECT_EQ(first.numbers, (std::vector<double>{0.0018, 0.0018, double(0.0003f), 0.0}));
            break;
        case 3:
        case 4: {
            const std::vector<vertex<double>> square = {{centre.x - h, centre.y - h},
                                                        {centre.x + h, centre.y - h},
                                                        {centre.x + h, centre.y + h},
                                                        {centre.x - h, centre.y + h}};
            EXPECT_EQ(first.points, square);
            break;
        }
        case 5:
            // The plus sign's arms reach 0.00126 m from the centre, 1.4 times the half side h; the
            // vertical stroke comes first.
            expect_point(first.points[0], {centre.x, centre.y - 0.00126});
            expect_point(first.points[1], {centre.x, centre.y + 0.00126});
            expect_point(c.calls[1].points[0], {centre.x - 0.00126, centre.y});
            expect_point(c.calls[1].points[1], {centre.x + 0.00126, centre.y});
            break;
        case 6: {
            // The diagonal cross keeps the plus sign's arm length: 0.00126 · √0.5 is about 0.00089
            // along each axis.
            const double d = 0.00126 * std::sqrt(0.5);
            expect_point(first.points[0], {centre.x - d, centre.y - d});
            expect_point(first.points[1], {centre.x + d, centre.y + d});
            break;
        }
        case 7:
        case 8: {
            // The shaft runs through the centre, 2 × 0.0036 long, the head at its start;
            // both head strokes leave the head point, a quarter of the half-length long.
            const double sign = sc.shape == 7 ? 1.0 : -1.0;
            expect_point(first.points[0], {centre.x + sign * 0.0036, centre.y});
            expect_point(first.points[1], {centre.x - sign * 0.0036, centre.y});
            for (int k = 1; k <= 2; ++k) {
                expect_point(c.calls[k].points[0], first.points[0]);
                EXPECT_NEAR(segment_length(c.calls[k].points[0], c.calls[k].points[1]), 0.0009, 1e-15);
            }
            break;
        }
        default:
            // Numbers without a shape of their own, here 9 and 1000, fall back to a small dot of
            // 0.0006 m.
            EXPECT_EQ(first.numbers, (std::vector<double>{0.0006, 0.0006, 0.0}));
            break;
        }
    }
}

TEST(renderer_icons, colour_hooks_and_rotation)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    const primitive* seen = nullptr;
    // Only the first primitive is kept, so the later comparison tells which icon reached the fill
    // hook first.
    r.fill_color_hook = [&](const color& base, const primitive& p) {
        if (!seen)
            seen = &p;
        EXPECT_EQ(base, color(0, 0, 0, 1)); // alpha 0 draws opaque black
        return color(0, 1, 0, 1);
    };
    r.line_color_hook = [](const color&, const primitive&) { return color(0, 0, 1, 1); };
    r.line_width_hook = [](float w, const primitive&) { return w * 2; };
    group g;
    auto& filled = add_icon(g, 50, 50, 1);
    filled.color = color(1, 0, 0, 0);
    add_icon(g, 50, 50, 2);
    g.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_ellipse", "draw_ellipse"}));
    EXPECT_EQ(seen, &filled);
    EXPECT_EQ(c.calls[0].colours[0], color(0, 1, 0, 1));
    EXPECT_EQ(c.calls[1].colours[0], color(0, 0, 1, 1));
    // The ring's normal width of 0.0003f doubled by the hook. Doubling a float is exact, so the
    // result equals 0.0006f.
    EXPECT_EQ(c.calls[1].numbers[2], double(0.0006f));

    // A turned icon goes through a rotating adapter about its centre.
    c.calls.clear();
    group turned;
    auto& square = add_icon(turned, 50, 50, 3);
    square.angle = static_cast<float>(std::numbers::pi / 2);
    auto& ring = add_icon(turned, 50, 50, 2);
    ring.angle = 0.25f;
    turned.accept(r);
    const vertex<double> centre = on_canvas(50, 50);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_polygon", "draw_ellipse"}));
    // (−h, −h) from the centre turns a quarter clockwise to (+h, −h).
    expect_point(c.calls[0].points[0], {centre.x + 0.0009, centre.y - 0.0009}, 1e-9);
    // An ellipse states its rotation as the last number, so the angle is visible there and not in
    // its points.
    EXPECT_NEAR(c.calls[1].numbers[3], 0.25, 1e-7);
}

TEST(renderer_icons, rotate_with_view_adds_the_view_rotation)
{
    recording_canvas c;
    const double a = 0.5;
    // Scale 0.001 turned by 0.5 rad. The shift puts the world origin at (0.05, 0.05), the middle
    // of the canvas, so both icons are in view.
    const conformal_matrix turned(0.001 * std::cos(a), 0.001 * std::sin(a), -0.001 * std::sin(a),
                                  0.001 * std::cos(a), 0.05, 0.05);
    renderer r(c, turned, canvas_size{0.1, 0.1});
    group g;
    add_icon(g, 0, 0, 2).rotate_with_view = true;
    add_icon(g, 0, 0, 2);
    g.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"draw_ellipse", "draw_ellipse"}));
    // Neither icon has an angle of its own: the first shows the view's 0.5 rad, the second stays
    // upright at exactly 0.
    EXPECT_NEAR(c.calls[0].numbers[3], a, 1e-12);
    EXPECT_EQ(c.calls[1].numbers[3], 0.0);
}

TEST(renderer_circles, smallest_drawn_circle_and_its_arguments)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    const primitive* hooked = nullptr;
    r.line_color_hook = [&](const color& own, const primitive& p) {
        hooked = &p;
        EXPECT_EQ(own, color(1, 0, 0, 1));
        return color(0, 0, 0, 1);
    };
    group g;
    add_circle(g, 50, 50, 0.05).color = color(1, 0, 0, 1); // mapped diameter 0.0001: too small
    // The mapped diameter is 2 · 0.051 · 0.001 = 0.000102 m, just above the limit of 0.0001 that
    // the circle before it only reaches.
    auto& drawn = add_circle(g, 50, 50, 0.051);
    drawn.color = color(1, 0, 0, 1);
    drawn.width = 0.0007;
    drawn.style = 3;
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_arc"});
    EXPECT_EQ(hooked, &drawn);
    const recorded_call& arc = c.calls[0];
    expect_point(arc.points[0], on_canvas(50, 50));
    EXPECT_NEAR(arc.numbers[0], 0.000102, 1e-15);
    EXPECT_NEAR(arc.numbers[1], 0.000102, 1e-15);
    EXPECT_EQ(arc.numbers[2], 0.0);
    EXPECT_EQ(arc.numbers[3], 2 * std::numbers::pi);
    EXPECT_EQ(arc.numbers[4], double(0.0007f));
    EXPECT_EQ(arc.numbers[5], 0.0);
    EXPECT_EQ(arc.codes, std::vector<std::uint32_t>{0}); // circles are drawn solid
}

// Definitions become known in the order in which groups are entered, so a reference finds only
// symbols from groups visited before it. Unknown names are passed over without an error.
TEST(renderer_blocks, symbols_of_groups_entered_before)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group root;
    add_block(root, "late", conformal_matrix()); // its group comes later: nothing
    auto& early = root.add(std::make_unique<group>());
    early.hidden = true; // hidden, but its definitions still register
    add_circle(early.blocks["mark"], 0, 0, 5).color = color(1, 0, 0, 1);
    add_circle(early, 50, 50, 5);
    auto& late_group = root.add(std::make_unique<group>());
    add_circle(late_group.blocks["late"], 0, 0, 5);
    // Comes after the hidden group, so "mark" is known by now. The placement doubles the symbol
    // and moves its origin to (10, 10).
    auto& placed = add_block(root, "mark", conformal_matrix(2, 0, 0, 2, 10, 10));
    placed.line_color = color(0, 0, 1, 1);
    placed.line_width = 0.001;
    placed.hidden = true; // a block's own flag is not consulted
    add_block(root, "unknown", conformal_matrix());
    root.accept(r);

    // The only arc is the placed "mark": the hidden group's own circle and the references to
    // "late" and "unknown" leave nothing behind.
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_arc"});
    const recorded_call& arc = c.calls[0];
    expect_point(arc.points[0], on_canvas(10, 10));
    EXPECT_NEAR(arc.numbers[0], 0.02, 1e-15); // 2 × 5 world units, doubled by the placement
    // The block's blue replaces the red given in the definition.
    EXPECT_EQ(arc.colours[0], color(0, 0, 1, 1));
    EXPECT_EQ(arc.numbers[4], double(0.001f));
}

TEST(renderer_blocks, block_colours_and_width_inside_the_symbol)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    // The symbol has no text, so this grey must not turn up in any of the colours checked below.
    r.text_color_hook = [](const color&, const primitive&) { return color(0.5f, 0.5f, 0.5f, 1); };
    group root;
    group& symbol = root.blocks["flag"];
    auto& fill = symbol.add(std::make_unique<area>());
    fill.emplace_back(std::vector<vertex<double>>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
    fill.fill_color = color(1, 0, 0, 1);
    fill.line_width = 0.0002;
    add_icon(symbol, 5, 5, 1);
    // Colours and width set on the reference win over those in the symbol: the red fill turns
    // blue, and the outline becomes green at 0.0004 instead of 0.0002.
    auto& b = add_block(root, "flag", conformal_matrix(1, 0, 0, 1, 20, 20));
    b.line_color = color(0, 1, 0, 1);
    b.fill_color = color(0, 0, 1, 1);
    b.line_width = 0.0004;
    root.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_area", "draw_area", "fill_ellipse"}));
    EXPECT_EQ(c.calls[0].colours[0], color(0, 0, 1, 1));
    EXPECT_EQ(c.calls[1].colours[0], color(0, 1, 0, 1));
    EXPECT_EQ(c.calls[1].numbers[0], double(0.0004f));
    // Shape 1 is a filled icon, so it takes the block's fill colour and not its line colour.
    EXPECT_EQ(c.calls[2].colours[0], color(0, 0, 1, 1));
    // The icon's (5, 5) in the symbol plus the shift (20, 20).
    expect_point(c.calls[2].points[0], on_canvas(25, 25));
}

// A symbol that refers to itself, directly or through another, is drawn once: a new
// sub-renderer for each reference would recurse for ever and overflow the stack.
TEST(renderer_blocks, self_reference_draws_once)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group root;
    add_circle(root.blocks["loop"], 0, 0, 5);
    // The inner reference is shifted by 1, so a second round would show as another arc at (21,
    // 20).
    add_block(root.blocks["loop"], "loop", conformal_matrix(1, 0, 0, 1, 1, 0));
    add_circle(root.blocks["a"], 0, 0, 5);
    add_block(root.blocks["a"], "b", conformal_matrix(1, 0, 0, 1, 10, 0));
    add_circle(root.blocks["b"], 0, 0, 5);
    // Closes the ring from "a" to "b" and back. Neither symbol names itself, so comparing a
    // reference only with the symbol directly around it would not stop the recursion.
    add_block(root.blocks["b"], "a", conformal_matrix(1, 0, 0, 1, 10, 0));
    add_block(root, "loop", conformal_matrix(1, 0, 0, 1, 20, 20));
    add_block(root, "a", conformal_matrix(1, 0, 0, 1, 50, 50));
    add_circle(root, 80, 80, 5); // the pass goes on
    root.accept(r);
    // One arc for "loop", one each for "a" and "b", and one for the circle in the root. "b" is
    // drawn at 50 + 10 = 60 because the placements add up.
    ASSERT_EQ(c.ops(), (std::vector<std::string>(4, "draw_arc")));
    expect_point(c.calls[0].points[0], on_canvas(20, 20));
    expect_point(c.calls[1].points[0], on_canvas(50, 50));
    expect_point(c.calls[2].points[0], on_canvas(60, 50));
    expect_point(c.calls[3].points[0], on_canvas(80, 80));
}

TEST(renderer_blocks, singular_placement_throws)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group root;
    // The symbol must exist, since an unknown name would be passed over before its placement is
    // looked at.
    add_circle(root.blocks["s"], 0, 0, 5);
    // The zero linear part squeezes the symbol into one point and has no inverse, which the
    // sub-renderer needs for its world box. The exception leaves accept().
    add_block(root, "s", conformal_matrix(0, 0, 0, 0, 10, 10));
    try {
        root.accept(r);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "conformal_matrix::inverse: determinant is 0");
    }
}

TEST(renderer_blocks, sub_renderer_world_box_is_the_view_in_definition_coordinates)
{
    // A symbol circle just outside the view once placed is skipped by its bounds.
    recording_canvas c;
    renderer r = make_renderer(c);
    group root;
    auto& outside = add_circle(root.blocks["s"], 0, 0, 1);
    // The bounds are in the symbol's own coordinates, so the view has to be brought into the same
    // coordinates before the two are compared.
    outside.bounds = {-1, -1, 1, 1};
    // Shifted by 102, the view ends at 100.5 - 102 = -1.5 for the symbol, left of its bounds,
    // which start at -1. The next placement gives 100.5 - 100 = 0.5, so the bounds overlap the
    // view and the circle is drawn.
    add_block(root, "s", conformal_matrix(1, 0, 0, 1, 102, 50));
    add_block(root, "s", conformal_matrix(1, 0, 0, 1, 100, 50));
    root.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_arc"});
    expect_point(c.calls[0].points[0], on_canvas(100, 50));
}
