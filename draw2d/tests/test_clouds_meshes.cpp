/*
 * Checks how the renderer draws point clouds and triangle meshes, and the figure text that
 * FormatSounding makes for clouds. The drawing tests build a small group, pass a renderer over it
 * and compare the calls recorded by the canvas; at 1:1000 one world unit is 1 mm. A cloud point
 * gives a dot followed by texts for the whole part, the decimals and the underline, or the dot
 * alone when dots are asked for or the height cannot be formatted. Recorded calls pile up on the
 * canvas, so a test that draws twice clears them in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "draw2d/model.h"
#include "draw2d/renderer.h"
#include "draw2d/tests/render_fixture.h"

using namespace Hvl::cad::draw2d;
using namespace draw2d_test;

namespace {

// The group owns the cloud; the returned reference lets a test set colour, size or attributes
// afterwards and stays usable while the group keeps the child. Positions are doubles but heights
// are floats, which matters where a height lies close to a rounding step.
point_cloud& add_cloud(group& g, std::vector<Hvl::vertex3d<double, float>> points)
{
    auto& c = g.add(std::make_unique<point_cloud>());
    c.points = std::move(points);
    return c;
}

// Each triangle is three zero-based indices into points.
triangle_mesh& add_mesh(group& g, std::vector<Hvl::vertex3d<double, double>> points,
                        std::vector<std::array<unsigned, 3>> triangles)
{
    auto& m = g.add(std::make_unique<triangle_mesh>());
    m.points = std::move(points);
    m.triangles = std::move(triangles);
    return m;
}

// Passes only for a std::runtime_error, or a class derived from it such as sounding_value_error,
// with exactly this text. ADD_FAILURE records a missing exception without throwing, and an
// exception of another type leaves the helper and fails the test.
void expect_throws_text(const std::function<void()>& f, const char* text)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), text);
    }
}

} // namespace

TEST(format_sounding, table)
{
    // The rows show the sign modes: 0 writes only a minus, 1 writes plus or minus, and 2 writes no
    // sign but underlines positive values. Rounding goes towards positive infinity, so 12.34
    // becomes 12.4 while -12.3456 becomes -12.345. A value that rounds to zero loses its minus
    // (-0.04 gives "0"), but -0.5 keeps it on a zero whole part, "-0".
    struct sounding_case {
        double value;
        std::int32_t decimals;
        std::uint32_t sign_mode;
        double rounded;
        const char* whole;
        const char* fraction;
        bool underline;
    } const cases[] = {
        {12.34, 1, 2, 12.4, "12", "4", true},
        {12.3, 1, 0, 12.3, "12", "3", false},
        {12.300009, 1, 0, 12.3, "12", "3", false}, // within 0.00001 above a step stays on it
        {-0.04, 1, 0, 0.0, "0", "0", false},
        {-0.5, 1, 0, -0.5, "-0", "5", false},
        {3.0, 0, 1, 3.0, "+3", "", false},
        {-3.0, 0, 1, -3.0, "-3", "", false},
        {-3.0, 0, 2, -3.0, "3", "", false},
        {7.0, 0, 2, 7.0, "7", "", true},
        {1.234, 2, 0, 1.24, "1", "24", false},
        {0.05, 2, 0, 0.05, "0", "05", false},
        {-12.3456, 3, 1, -12.345, "-12", "345", false},
        {0.0001, 4, 2, 0.0001, "0", "0001", true},
        // Past the 32-bit range the figure still comes out whole.
        {3000000000.0, 1, 0, 3000000000.0, "3000000000", "0", false},
    };
    for (const sounding_case& sc : cases) {
        SCOPED_TRACE(sc.value);
        const sounding_text t = FormatSounding(sc.value, sc.decimals, sc.sign_mode);
        // Steps such as 0.1 have no exact binary form, so the number is compared with a tolerance
        // and the texts exactly.
        EXPECT_NEAR(t.value, sc.rounded, 1e-12);
        EXPECT_EQ(t.integer_text, sc.whole);
        EXPECT_EQ(t.fraction_text, sc.fraction);
        EXPECT_EQ(t.underline, sc.underline);
    }
}

TEST(format_sounding, invalid_decimals_and_values)
{
    for (const std::int32_t d : {5, -1})
        expect_throws_text([d] { (void)FormatSounding(1.0, d, 0); },
                           "invalid number of decimals given for formatting sounding");
    // Values whose digits do not fit an integer are refused: converting them is undefined.
    for (const double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e16, -9.1e14})
        expect_throws_text([v] { (void)FormatSounding(v, 1, 0); }, "invalid value given for formatting sounding");
    // Together with -9.1e14 above this brackets the limit for one decimal: 9e14 is 9e15 tenths,
    // below 2^53 (about 9.007e15), up to which a double holds every integer exactly, while 9.1e15
    // is beyond it.
    EXPECT_EQ(FormatSounding(9e14, 1, 0).integer_text, "900000000000000");
}

TEST(renderer_clouds, soundings_keep_5_mm_apart)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    r.sounding_angle = 0.3;
    group g;
    // 4 mm, then 1.5 mm beyond, then 0.5 mm beyond: only the first and third are figures.
    auto& cloud = add_cloud(g, {{50, 50, 12.34f}, {54, 50, 3.0f}, {55.5, 50, 4.0f}, {56, 50, 5.0f}});
    cloud.color = color(0, 0, 1, 1);
    g.accept(r);
    // The gap is measured from the last figure drawn, not from the previous point: 55.5 is 1.5 mm
    // from the skipped point but 5.5 mm from the first, so it is drawn. Each figure makes four
    // calls: dot, whole part, decimals, underline.
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_ellipse", "draw_text_rotated", "draw_text_rotated",
                                                 "draw_text_rotated", "fill_ellipse", "draw_text_rotated",
                                                 "draw_text_rotated", "draw_text_rotated"}));
    // The height of a figure in a cloud left at its default size: 8 points of 1/72 inch, about
    // 2.82 mm. The product is taken in float and then widened, because the dot's size is compared
    // exactly below.
    const double h = static_cast<double>(8.0f * 0.00035277777f);
    const vertex<double> p = on_canvas(50, 50);
    EXPECT_EQ(c.calls[0].points[0], p);
    EXPECT_EQ(c.calls[0].numbers, (std::vector<double>{h / 10, h / 10, 0.0}));
    EXPECT_EQ(c.calls[0].colours[0], color(0, 0, 1, 1));
    const double a = 0.3;
    // A position u along the text and v across it, counted from the point's canvas position and
    // turned by the sounding angle.
    const auto at = [&](double u, double v) {
        return vertex<double>(p.x + u * std::cos(a) - v * std::sin(a), p.y + u * std::sin(a) + v * std::cos(a));
    };
    // 12.34 rounds up to 12.4. The whole part and its underline sit slightly before the point
    // along the text, and the decimals after it at 0.8 of the size; dividing by 0.00035277778
    // turns metres back into font points.
    struct text_case {
        std::u16string text;
        vertex<double> position;
        float size;
        std::uint32_t alignment;
    } const texts[] = {
        {u"12", at(-0.025 * h, 0), static_cast<float>(h / 0.00035277778), 8},
        {u"4", at(0.07 * h, 0), static_cast<float>(0.8 * h / 0.00035277778), 3},
        {u"_", at(-0.08 * h, 0.015 * h), static_cast<float>(h / 0.00035277778), 8},
    };
    for (int k = 0; k < 3; ++k) {
        // Call 0 is the dot, so text k is call 1 + k.
        const recorded_call& t = c.calls[1 + k];
        EXPECT_EQ(t.text, texts[k].text);
        EXPECT_NEAR(t.points[0].x, texts[k].position.x, 1e-15);
        EXPECT_NEAR(t.points[0].y, texts[k].position.y, 1e-15);
        EXPECT_EQ(t.text_font, (Hvl::canvas::font{0, 0, texts[k].size}));
        EXPECT_EQ(t.codes[0], texts[k].alignment);
        EXPECT_EQ(t.numbers[0], 0.3);
    }
    // With four calls to a figure, the second one has its dot at index 4 and its whole part at 5.
    EXPECT_EQ(c.calls[4].points[0], on_canvas(55.5, 50));
    EXPECT_EQ(c.calls[5].text, u"4");
}

TEST(renderer_clouds, dots_decimals_colours_and_sizes)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    auto& dots = add_cloud(g, {{10, 10, 1.0f}, {10.5, 10, 2.0f}, {11, 10, 3.0f}, {-1, 10, 4.0f}});
    dots.attributes = {{1021, 0}};                                     // present, whatever its value
    dots.color_map = {{0.0f, color(0, 0, 0, 1)}, {4.0f, color(1, 1, 1, 1)}};
    g.accept(r);
    // 0.5 mm is closer than 0.6 mm; the last point lies outside the view.
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_ellipse", "fill_ellipse"}));
    EXPECT_EQ(c.calls[0].numbers, (std::vector<double>{0.0006, 0.0006, 0.0}));
    // Heights between two map entries are blended: 1.0 is a quarter of the way from 0 (black) to 4
    // (white), hence 0.25 in each channel.
    EXPECT_EQ(c.calls[0].colours[0], color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(c.calls[1].points[0], on_canvas(11, 10));

    c.calls.clear();
    group figures;
    auto& two = add_cloud(figures, {{30, 30, 12.34f}});
    two.attributes = {{1024, 2}};
    two.world_size = 3.0f; // 3 world units at 1:1000: 3 mm figures
    figures.accept(r);
    const auto texts = c.named("draw_text_rotated");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, u"12");
    // The attribute's 2 decimals win over the renderer's default of 1. As a float 12.34 is off by
    // less than 0.000001, within the 0.00001 allowed above a step, so the decimals stay 34 and do
    // not become 35.
    EXPECT_EQ(texts[1].text, u"34");
    EXPECT_FLOAT_EQ(texts[0].text_font.size, static_cast<float>(0.003 / 0.00035277778));
    // The dot scales with the figure, at a tenth of its height: 3 mm gives 0.3 mm.
    EXPECT_NEAR(c.named("fill_ellipse")[0].numbers[0], 0.0003, 1e-15);

    c.calls.clear();
    // The reference is to the cloud inside the group, so the next pass sees the change.
    two.hidden = true;
    figures.accept(r);
    EXPECT_TRUE(c.calls.empty());
}

TEST(renderer_clouds, bad_height_keeps_its_dot_and_the_pass_goes_on)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    add_cloud(g, {{10, 10, std::numeric_limits<float>::quiet_NaN()}, {20, 10, 1e16f}, {30, 10, 1.5f}});
    add_circle(g, 50, 50, 5);
    g.accept(r);
    // The points are 10 mm apart, so spacing drops none of them. All three have dots but only 1.5
    // has texts, and the circle's arc still follows.
    EXPECT_EQ(c.ops(), (std::vector<std::string>{"fill_ellipse", "fill_ellipse", "fill_ellipse", "draw_text_rotated",
                                                 "draw_text_rotated", "draw_text_rotated", "draw_arc"}));

    // An invalid number of decimals still ends the visit at the first figure.
    c.calls.clear();
    group bad;
    add_cloud(bad, {{10, 10, 1.0f}, {30, 10, 1.0f}}).attributes = {{1024, 7}};
    expect_throws_text([&] { bad.accept(r); }, "invalid number of decimals given for formatting sounding");
    // The dot is drawn before its height is formatted, so it is already on the canvas when the
    // exception leaves; the point at x 30 is not reached.
    EXPECT_EQ(c.ops(), std::vector<std::string>{"fill_ellipse"});
}

TEST(renderer_meshes, graded_solid_and_tiny_triangles)
{
    const color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    // A graded fill needs both a colour map and a canvas that supports gradients. If either is
    // missing, the mesh is drawn in its own colour.
    struct mesh_case {
        const char* legend;
        bool gradient_support;
        bool with_map;
        std::vector<std::string> ops;
    } const cases[] = {
        {"graded", true, true, {"set_smoothing", "fill_polygon_gradient", "fill_polygon_gradient", "set_smoothing"}},
        {"no map", true, false, {"set_smoothing", "draw_polygon", "fill_polygon", "set_smoothing"}},
        {"no gradient support", false, true, {"set_smoothing", "draw_polygon", "fill_polygon", "set_smoothing"}},
    };
    for (const mesh_case& mc : cases) {
        SCOPED_TRACE(mc.legend);
        recording_canvas c;
        c.gradient_support = mc.gradient_support;
        renderer r = make_renderer(c);
        group g;
        // A large triangle, and one whose box is 0.5 × 0.5 mm (under 4 × 0.3² mm²).
        auto& m = add_mesh(g, {{10, 10, 0}, {40, 10, 10}, {10, 40, 5}, {60, 60, 0}, {60.5, 60, 0}, {60, 60.5, 0}},
                           {{0, 1, 2}, {3, 4, 5}});
        // Green occurs nowhere in the map, so the mesh's own colour cannot be mistaken for a
        // graded one.
        m.color = color(0, 1, 0, 1);
        if (mc.with_map)
            m.color_map = {{0.0f, red}, {10.0f, blue}};
        g.accept(r);
        ASSERT_EQ(c.ops(), mc.ops);
        // Smoothing is switched off before the first triangle and on again after the last, so
        // whatever is drawn next on this canvas is not affected.
        EXPECT_FALSE(c.calls.front().flag);
        EXPECT_TRUE(c.calls.back().flag);
        EXPECT_TRUE(c.smoothing);
        const recorded_call& first = c.calls[1];
        EXPECT_EQ(first.points,
                  (std::vector<vertex<double>>{on_canvas(10, 10), on_canvas(40, 10), on_canvas(10, 40)}));
        if (mc.gradient_support && mc.with_map) {
            // Heights 0, 10 and 5 on a map from red at 0 to blue at 10: the first two take the end
            // colours and the third is half of each.
            EXPECT_EQ(first.colours, (std::vector<color>{red, blue, color(0.5f, 0, 0.5f, 1)}));
        } else {
            EXPECT_EQ(first.colours[0], color(0, 1, 0, 1));
            // The width has passed through a float, and 0.0003f widened to double is not equal to
            // 0.0003, so the exact comparison needs the same conversion.
            EXPECT_EQ(first.numbers, std::vector<double>{double(0.0003f)});
            EXPECT_EQ(first.codes[0], 0u);
            EXPECT_EQ(c.calls[2].colours[0], color(0, 1, 0, 1));
        }
    }
}

TEST(renderer_meshes, culling_by_box_and_by_vertex)
{
    // A triangle around the whole view has no vertex inside it; one far away never shows.
    const std::vector<Hvl::vertex3d<double, double>> points = {
        {-50, -50, 0}, {300, -50, 0}, {-50, 300, 0}, {200, 200, 0}, {300, 200, 0}, {200, 300, 0}};
    for (const bool by_box : {true, false}) {
        recording_canvas c;
        renderer r = make_renderer(c);
        // By box, a triangle stays if its bounds meet the view, here -50..300 against 0..100. By
        // vertex, at least one corner must lie inside, so the surrounding triangle is lost
        // although it covers the view.
        r.mesh_cull_by_box = by_box;
        group g;
        add_mesh(g, points, {{0, 1, 2}, {3, 4, 5}});
        g.accept(r);
        // Without a colour map a large triangle shows as one draw_polygon, so the count tells how
        // many passed the culling.
        EXPECT_EQ(c.named("draw_polygon").size(), by_box ? 1u : 0u) << by_box;
    }
}

TEST(renderer_meshes, vertex_dots)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // Without triangles the vertices themselves are drawn as dots. The one at 10.5 is dropped as
    // too near to 10, the one at 200 lies outside the view, and 11 is kept at 1 mm.
    auto& no_triangles = add_mesh(g, {{10, 10, 0}, {10.5, 10, 0}, {11, 10, 0}, {200, 10, 0}}, {});
    no_triangles.color = color(1, 0, 1, 1);
    g.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_ellipse", "fill_ellipse"}));
    EXPECT_EQ(c.calls[0].numbers, (std::vector<double>{0.0006, 0.0006, 0.0}));
    EXPECT_EQ(c.calls[0].colours[0], color(1, 0, 1, 1));
    EXPECT_EQ(c.calls[1].points[0], on_canvas(11, 10));

    c.calls.clear();
    // Switching triangles off gives dots even for a mesh that has some: one for each vertex here,
    // since they lie at least 30 mm apart.
    r.mesh_as_triangles = false;
    group mesh;
    add_mesh(mesh, {{10, 10, 0}, {40, 10, 0}, {10, 40, 0}}, {{0, 1, 2}});
    mesh.accept(r);
    EXPECT_EQ(c.ops(), (std::vector<std::string>(3, "fill_ellipse")));
}
