/*
 * Puts adapter_base and rotate_adapter in front of a recording_canvas target, draws through the
 * adapter and checks what the target logged. For plain forwarding, forwarded_cases() supplies a
 * table of calls that run once on a bare recorder and once through the adapter, and the two
 * entries must match. The rotation tests instead check mapped points, added angles, and operations
 * that arrive under another name or unturned. Shorter tests cover the default resolution, bitmap
 * sizes and the decoding of alignment codes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "canvas/adapters.h"
#include "canvas/bitmap.h"
#include "canvas/tests/recording_canvas.h"

using Hvl::color;
using Hvl::vertex;
using namespace Hvl::canvas;
using Hvl::canvas::testing::recorded_call;
using Hvl::canvas::testing::recording_canvas;

namespace {

const color red(1, 0, 0, 1);
// forwarded_cases() hands out lambdas holding raw pointers into this list and two_rings, so both
// must stay alive and unchanged while the cases run.
const std::vector<vertex<double>> three_points = {{0, 0}, {1, 0}, {1, 2}};
const std::vector<ring> two_rings = {{{0, 0}, {2, 0}, {2, 2}}, {{1, 1}, {3, 1}, {3, 3}}};

// A 4 by 4 square with a triangular hole inside it; the second argument of emplace_back is the
// hole flag. Each call builds a new area, so a test can compare a logged one with a fresh copy.
Hvl::cg::area area_with_hole()
{
    Hvl::cg::area a;
    a.emplace_back(std::vector<vertex<double>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, false);
    a.emplace_back(std::vector<vertex<double>>{{1, 1}, {2, 1}, {2, 2}}, true);
    return a;
}

struct forwarded_case {
    const char* op;
    std::function<void(base&, subcanvas_ptr)> call;
};

// One call of each drawing operation with distinct arguments.
std::vector<forwarded_case> forwarded_cases()
{
    const vertex<double>* f = three_points.data();
    const vertex<double>* l = f + three_points.size();
    const ring* rf = two_rings.data();
    const ring* rl = rf + two_rings.size();
    const font big{1, 3, 14.5f};
    // The four image cases use each pixel type once, not each pairing of type and operation; their
    // bitmaps are temporaries that live only for the call. set_smoothing is absent because the
    // adapters do not pass it on, and set_resolution and create_subcanvas have tests of their own.
    return {
        {"begin_draw", [](base& c, subcanvas_ptr) { c.begin_draw(); }},
        {"end_draw", [](base& c, subcanvas_ptr) { c.end_draw(); }},
        {"fill_clip_with_pattern", [](base& c, subcanvas_ptr p) { c.fill_clip_with_pattern(p); }},
        {"clear", [](base& c, subcanvas_ptr) { c.clear(red); }},
        {"draw_canvas", [](base& c, subcanvas_ptr p) { c.draw_canvas({1, 2}, p, conformal_matrix(1, 2, 3, 4, 5, 6)); }},
        {"draw_polyline", [=](base& c, subcanvas_ptr) { c.draw_polyline(f, l, red, 0.5, 2); }},
        {"draw_polygon", [=](base& c, subcanvas_ptr) { c.draw_polygon(f, l, red, 0.25, 3); }},
        {"fill_polygon", [=](base& c, subcanvas_ptr) { c.fill_polygon(f, l, red); }},
        {"fill_polygon_with_pattern", [=](base& c, subcanvas_ptr p) { c.fill_polygon_with_pattern(f, l, p); }},
        {"fill_polygon_gradient",
         [=](base& c, subcanvas_ptr) { c.fill_polygon_gradient(f, l, {red, color(0, 1, 0, 1), color(0, 0, 1, 1)}); }},
        {"draw_ellipse", [](base& c, subcanvas_ptr) { c.draw_ellipse({1, 1}, 2, 3, red, 0.1, 1, 0.7); }},
        {"fill_ellipse", [](base& c, subcanvas_ptr) { c.fill_ellipse({1, 1}, 2, 3, red, 0.7); }},
        {"fill_ellipse_with_pattern",
         [](base& c, subcanvas_ptr p) { c.fill_ellipse_with_pattern({1, 1}, 2, 3, p, 0.7); }},
        {"draw_arc", [](base& c, subcanvas_ptr) { c.draw_arc({1, 1}, 2, 3, 0.1, 0.2, red, 0.3, 4, 0.4); }},
        {"fill_pie", [](base& c, subcanvas_ptr) { c.fill_pie({1, 1}, 2, 3, 0.1, 0.2, red, 0.4); }},
        {"draw_area", [](base& c, subcanvas_ptr) { c.draw_area(area_with_hole(), red, 0.2, 1); }},
        {"fill_rings", [=](base& c, subcanvas_ptr) { c.fill_rings(rf, rl, red); }},
        {"fill_area", [](base& c, subcanvas_ptr) { c.fill_area(area_with_hole(), red); }},
        {"fill_rings_with_pattern", [=](base& c, subcanvas_ptr p) { c.fill_rings_with_pattern(rf, rl, p); }},
        {"fill_area_with_pattern", [](base& c, subcanvas_ptr p) { c.fill_area_with_pattern(area_with_hole(), p); }},
        {"draw_text", [=](base& c, subcanvas_ptr) { c.draw_text({1, 2}, u"Wreck", red, big, 7); }},
        {"draw_text_rotated", [=](base& c, subcanvas_ptr) { c.draw_text_rotated({1, 2}, 0.5, u"Buoy", red, big, 5); }},
        {"draw_image_rotated",
         [](base& c, subcanvas_ptr) { c.draw_image_rotated({1, 2}, 3, 4, 0.5, bitmap<rgb_pixel>(2, 2)); }},
        {"draw_image", [](base& c, subcanvas_ptr) { c.draw_image({1, 2}, bitmap<indexed_pixel>(2, 2)); }},
        {"draw_image", [](base& c, subcanvas_ptr) { c.draw_image({1, 2}, bitmap<prgba_pixel>(1, 1)); }},
        {"draw_image_rotated",
         [](base& c, subcanvas_ptr) { c.draw_image_rotated({1, 2}, 3, 4, 0.5, bitmap<rgba_pixel>(1, 1)); }},
    };
}

} // namespace

// Pixels per millimetre are the resolution divided by 1000: 3930 gives 3.93. The second canvas has
// different values on the two axes, so swapping them would show.
TEST(canvas_base, default_resolution)
{
    recording_canvas c;
    EXPECT_EQ(c.resolution(), vertex<double>(3930.0, 3930.0));
    EXPECT_EQ(c.pixels_per_millimetre(), vertex<float>(3.93f, 3.93f));
    recording_canvas fine(vertex<double>(3000, 4000));
    EXPECT_EQ(fine.pixels_per_millimetre(), vertex<float>(3.0f, 4.0f));
}

TEST(adapter_base, reports_and_sets_the_target_resolution)
{
    recording_canvas target(vertex<double>(3000, 3000));
    adapter_base adapter(target);
    EXPECT_EQ(adapter.resolution(), vertex<double>(3000, 3000));
    EXPECT_EQ(adapter.pixels_per_millimetre(), vertex<float>(3.0f, 3.0f));
    adapter.set_resolution(2000, 2500);
    EXPECT_EQ(target.resolution(), vertex<double>(2000, 2500));
    EXPECT_EQ(adapter.resolution(), vertex<double>(2000, 2500));
}

// Every forwarded operation reaches the target as the same call with the same arguments.
TEST(adapter_base, forwards_every_operation_unchanged)
{
    for (const forwarded_case& fc : forwarded_cases()) {
        recording_canvas direct, target;
        const subcanvas_ptr pattern = direct.create_subcanvas(0.01, 0.02);
        // Creating the pattern logged a create_subcanvas call on direct; without the clear,
        // direct.calls[0] would be that one and not the call under test.
        direct.calls.clear();
        adapter_base adapter(target);
        // Both runs get the same pattern pointer because sub-canvases compare by identity; two
        // equal-looking patterns would not match.
        fc.call(direct, pattern);
        fc.call(adapter, pattern);
        ASSERT_EQ(target.calls.size(), 1u) << fc.op;
        EXPECT_EQ(target.calls[0].op, fc.op);
        EXPECT_TRUE(target.calls[0] == direct.calls[0]) << fc.op;
    }
}

TEST(adapter_base, forwards_queries_and_sub_canvases)
{
    recording_canvas target;
    target.gradient_support = true;
    adapter_base adapter(target);
    EXPECT_TRUE(adapter.supports_gradient_fill());
    EXPECT_TRUE(adapter.first_capability() && adapter.third_capability() && adapter.fourth_capability() &&
                adapter.fifth_capability());
    const font f;
    EXPECT_DOUBLE_EQ(adapter.text_width(u"abc", f), 0.003);
    EXPECT_DOUBLE_EQ(adapter.font_ascent(f), 0.002);
    EXPECT_DOUBLE_EQ(adapter.font_descent(f), 0.0005);
    EXPECT_DOUBLE_EQ(adapter.font_size(f), 0.003);
    EXPECT_DOUBLE_EQ(adapter.font_line_spacing(f), 0.004);
    const subcanvas_ptr sub = adapter.create_subcanvas(0.03, 0.015);
    ASSERT_EQ(target.created.size(), 1u);
    // The cast picks the subcanvas part of the recorder, the part that sub points to. Equal
    // addresses show that the adapter hands back the target's own sub-canvas and not a wrapper.
    EXPECT_EQ(sub.get(), static_cast<subcanvas*>(target.created[0].get()));
    EXPECT_EQ(sub->extent.width, 0.03);
    EXPECT_EQ(sub->extent.height, 0.015);
    EXPECT_EQ(sub->origin, vertex<double>(0, 0));
}

TEST(adapter_base, keeps_smoothing_back)
{
    recording_canvas target;
    adapter_base adapter(target);
    adapter.set_smoothing(false);
    rotate_adapter turned(target, {0, 0}, 1.0);
    turned.set_smoothing(false);
    EXPECT_TRUE(target.smoothing);
    EXPECT_TRUE(target.calls.empty());
}

// The offset (1, 0) from the centre turns into (0, 1), so (2, 1) maps to (1, 2); with y pointing
// down that is a clockwise turn. The second point is the centre and stays put.
TEST(rotate_adapter, quarter_turn_is_clockwise_on_the_surface)
{
    recording_canvas target;
    rotate_adapter turned(target, {1, 1}, std::numbers::pi / 2);
    const std::vector<vertex<double>> east = {{2, 1}, {1, 1}};
    turned.draw_polyline(east.data(), east.data() + 2, red, 0.0003, 0);
    ASSERT_EQ(target.calls.size(), 1u);
    const recorded_call& c = target.calls[0];
    ASSERT_EQ(c.points.size(), 2u);
    // The tolerance is needed because cos(π/2) with a double π is about 6e-17, not 0.
    EXPECT_NEAR(c.points[0].x, 1.0, 1e-15);
    EXPECT_NEAR(c.points[0].y, 2.0, 1e-15); // east of the centre lands south of it
    EXPECT_NEAR(c.points[1].x, 1.0, 1e-15);
    EXPECT_NEAR(c.points[1].y, 1.0, 1e-15);
    EXPECT_EQ(c.numbers, std::vector<double>{0.0003});
}

TEST(rotate_adapter, angle_zero_passes_vertices_through)
{
    recording_canvas target;
    rotate_adapter turned(target, {5, -3}, 0.0);
    turned.draw_polygon(three_points.data(), three_points.data() + 3, red, 0.1, 1);
    turned.fill_polygon(three_points.data(), three_points.data() + 3, red);
    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].points, three_points);
    EXPECT_EQ(target.calls[1].points, three_points);
}

TEST(rotate_adapter, adds_its_angle_to_ellipses_arcs_pies_and_texts)
{
    recording_canvas target;
    const vertex<double> centre(1, 1);
    rotate_adapter turned(target, centre, 0.2);
    const vertex<double> p(2, 1);
    // The expected position comes from rotation_about, so this test shows only that the adapter
    // applies that mapping; the direction of the turn is settled by the quarter-turn test.
    const vertex<double> mp = rotation_about(centre, 0.2)(p);
    turned.fill_ellipse(p, 0.1, 0.2, red, 0.3);
    turned.draw_ellipse(p, 0.1, 0.2, red, 0.01, 2, 0.3);
    turned.draw_arc(p, 0.1, 0.2, 1.0, 2.0, red, 0.01, 0, 0.3);
    turned.fill_pie(p, 0.1, 0.2, 1.0, 2.0, red, 0.3);
    turned.draw_text(p, u"A", red, font{}, 4);
    turned.draw_text_rotated(p, 0.3, u"B", red, font{}, 4);
    // draw_text arrives as draw_text_rotated, as the plain call has no angle to carry the turn.
    ASSERT_EQ(target.ops(), (std::vector<std::string>{"fill_ellipse", "draw_ellipse", "draw_arc", "fill_pie",
                                                       "draw_text_rotated", "draw_text_rotated"}));
    for (const recorded_call& c : target.calls)
        EXPECT_EQ(c.points, std::vector<vertex<double>>{mp}) << c.op;
    // 0.3 from the call plus 0.2 from the adapter. The index moves with the layout of numbers: a
    // line width comes before the rotation in draw_ellipse and draw_arc, but not in the fills.
    EXPECT_DOUBLE_EQ(target.calls[0].numbers[2], 0.5);
    EXPECT_DOUBLE_EQ(target.calls[1].numbers[3], 0.5);
    // Arc and pie angles stay; only their rotation turns.
    EXPECT_EQ(target.calls[2].numbers[2], 1.0);
    EXPECT_EQ(target.calls[2].numbers[3], 2.0);
    EXPECT_DOUBLE_EQ(target.calls[2].numbers[5], 0.5);
    EXPECT_DOUBLE_EQ(target.calls[3].numbers[4], 0.5);
    EXPECT_EQ(target.calls[4].numbers, std::vector<double>{0.2});
    EXPECT_EQ(target.calls[4].text, u"A");
    EXPECT_DOUBLE_EQ(target.calls[5].numbers[0], 0.5);
}

// The target sees plain rings: the first bounds the fill and the second, an outer ring of
// the area, cuts into it.
TEST(rotate_adapter, fill_area_reaches_the_target_as_rings)
{
    recording_canvas target;
    rotate_adapter turned(target, {0, 0}, 0.0);
    // Both rings are flagged as outer; fill_rings has no place for the flag, so the target cannot
    // tell them from a ring with a hole.
    Hvl::cg::area two_outer;
    two_outer.emplace_back(two_rings[0], false);
    two_outer.emplace_back(two_rings[1], false);
    turned.fill_area(two_outer, red);
    ASSERT_EQ(target.ops(), std::vector<std::string>{"fill_rings"});
    EXPECT_EQ(target.calls[0].rings, two_rings);

    turned.fill_rings(two_rings.data(), two_rings.data() + 2, red);
    EXPECT_EQ(target.calls[1].rings, two_rings);
}

TEST(rotate_adapter, passes_unturned_what_it_does_not_map)
{
    recording_canvas target;
    rotate_adapter turned(target, {1, 1}, 1.0);
    turned.draw_area(area_with_hole(), red, 0.1, 0);
    turned.fill_polygon_gradient(three_points.data(), three_points.data() + 3, {red, red, red});
    // With a null pattern nothing reaches the target, which is why the list below has two names
    // and not three.
    turned.fill_area_with_pattern(area_with_hole(), nullptr);
    ASSERT_EQ(target.ops(), (std::vector<std::string>{"draw_area", "fill_polygon_gradient"}));
    EXPECT_TRUE(Hvl::canvas::testing::same_area(target.calls[0].area, area_with_hole()));
    EXPECT_EQ(target.calls[1].points, three_points);
}

TEST(bitmap, sizes_and_pixels)
{
    bitmap<rgba_pixel> ten(10, 3);
    EXPECT_EQ(ten.width(), 10u);
    EXPECT_EQ(ten.height(), 3u);
    EXPECT_EQ(ten.bytes_per_row(), 40u);
    EXPECT_EQ(ten.resolution_x, 0.0);
    EXPECT_EQ(ten.resolution_y, 0.0);
    ASSERT_NE(ten.pixels(), nullptr);
    EXPECT_EQ(ten.pixels()[29].value, 0u);

    // If either side is 0, both are reported as 0 and there is no pixel buffer, so callers must
    // check pixels() for null.
    bitmap<rgba_pixel> no_width(0, 5);
    EXPECT_EQ(no_width.height(), 0u);
    EXPECT_EQ(no_width.pixels(), nullptr);
    bitmap<rgba_pixel> no_height(7, 0);
    EXPECT_EQ(no_height.width(), 0u);
    EXPECT_EQ(no_height.height(), 0u);
    const bitmap<rgba_pixel>& constant = no_height;
    EXPECT_EQ(constant.pixels(), nullptr);
    // 10 pixels of 3 bytes make 30: rows are not padded to a multiple of 4.
    EXPECT_EQ(bitmap<rgb_pixel>(10, 1).bytes_per_row(), 30u);
}

TEST(canvas_codes, alignment_rows_and_columns)
{
    // The cases fit code = 3 · row + column: 11 = 3 · 3 + 2 gives row 3, column 2. For 12 and 14
    // the row would be 4 and is read as 0 while the column still counts, so 14 gives row 0, column
    // 2.
    struct {
        std::uint32_t code, row, column;
    } const cases[] = {{0, 0, 0}, {4, 1, 1}, {8, 2, 2}, {9, 3, 0}, {11, 3, 2}, {12, 0, 0}, {14, 0, 2}};
    for (const auto& c : cases) {
        const text_alignment a = decode_alignment(c.code);
        EXPECT_EQ(a.row, c.row) << c.code;
        EXPECT_EQ(a.column, c.column) << c.code;
    }
}
