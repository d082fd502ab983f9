// The renderer drawing for real: a drawing of every primitive kind onto the GDI+ canvas,
// written as a PNG file into the build's test folder for a look, and probed.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <string>

#include "canvas/gdiplus.h"
#include "canvas/tests/gdiplus_probe.h"
#include "draw2d/renderer.h"

namespace {

using namespace Hvl::cad::draw2d;
using Hvl::color;
using Hvl::vertex;

// World (0..100, 0..100), y up, at 1:1000 onto a 0.1 m square at 3000 px/m: 300 pixels.
const conformal_matrix on_canvas_matrix(0.001, 0, 0, -0.001, 0, 0.1);
// One world unit is 0.001 m on the canvas and therefore 3 pixels.
constexpr double png_res = 3000.0;

// Builds a drawing in world units, with line widths in canvas metres: 0.001 is 3 pixels wide. The
// elements are spread out so that the probed places show one of them or the bare background.
group fixture()
{
    group g;
    // The block definition: a small square.
    auto& def = g.blocks["square"];
    auto& sq = def.add(std::make_unique<line>());
    sq.vertices = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}};
    sq.width = 0.0005;

    auto& l = g.add(std::make_unique<line>());
    l.vertices = {{5, 90}, {40, 80}, {60, 95}};
    l.width = 0.001;
    l.color = {0.1f, 0.2f, 0.7f, 1};
    l.label().text = u"Line A";
    l.icon().icon_id = 1;
    l.icon().color = {1, 0, 0, 1};

    auto& a = g.add(std::make_unique<area>());
    a.rings().emplace_back(std::vector<vertex<double>>{{10, 10}, {45, 10}, {45, 40}, {10, 40}}, false);
    // The flag marks this ring as a hole, which is why the probe at (25, 25) finds the background.
    a.rings().emplace_back(std::vector<vertex<double>>{{20, 20}, {30, 20}, {30, 30}, {20, 30}}, true);
    a.fill_color = {0.9f, 0.6f, 0.1f, 0.8f};
    a.label().text = u"Area";

    auto& c = g.add(std::make_unique<circle>());
    c.center = {75, 70};
    c.radius = 10;
    c.color = {0, 0.5f, 0, 1};
    c.width = 0.0006;

    // Shapes 0 to 8 stand in a row at y = 50, from x = 55 to x = 95.
    for (std::uint32_t shape = 0; shape < 9; ++shape) {
        auto& i = g.add(std::make_unique<icon_predefined>());
        i.position = {55.0 + 5 * shape, 50};
        i.shape = shape;
        i.color = {0.5f, 0, 0.5f, 1};
    }

    auto& b = g.add(std::make_unique<block>());
    b.symbol = "square";
    // A pure shift: the square from -2 to 2 is drawn from 83 to 87 in x and from 88 to 92 in y.
    b.placement = conformal_matrix(1, 0, 0, 1, 85, 90);

    auto& cloud = g.add(std::make_unique<point_cloud>());
    cloud.points = {{60, 20, 12.3f}, {70, 25, 8.5f}, {80, 15, 21.0f}};
    cloud.attributes = {{1024, 1}};
    cloud.world_size = 3.0f;

    auto& mesh = g.add(std::make_unique<triangle_mesh>());
    mesh.points = {{55, 30, 0}, {95, 30, 10}, {75, 45, 5}};
    mesh.triangles = {{0, 1, 2}};
    // The height picks the colour, red at 0 and blue at 10, so the corner at (55, 30) is red and
    // the one at (95, 30) blue.
    mesh.color_map = {{0.0f, color(1, 0, 0, 1)}, {10.0f, color(0, 0, 1, 1)}};
    return g;
}

void write_png(const Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel>& b, const std::string& path)
{
    const int w = int(b.width()), h = int(b.height());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    // Cairo wants a flush before its pixel memory is touched directly and mark_dirty afterwards,
    // otherwise it may work with outdated contents.
    cairo_surface_flush(s);
    unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = b.pixel_data[std::size_t(y) * w + x].value, a = v >> 24;
            // Cairo's ARGB32 holds colours multiplied by alpha, while the bitmap holds them
            // unmultiplied. Adding 127 rounds the division: 200 at alpha 128 gives 25727 / 255 =
            // 100.
            auto ch = [a](std::uint32_t c) { return (c * a + 127) / 255; };
            // The stride is in bytes, so the row offset is added before the cast to 32-bit pixels.
            reinterpret_cast<std::uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x] =
                a << 24 | ch((v >> 16) & 0xFF) << 16 | ch((v >> 8) & 0xFF) << 8 | ch(v & 0xFF);
        }
    cairo_surface_mark_dirty(s);
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
}

// Maps a world position to metres and then to a pixel, cutting off the fraction: (15, 15) falls
// near column 45, row 255. The position must lie inside the 0..100 square, since world y = 0 would
// already give row 300, past the last one.
std::uint32_t pixel(const Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel>& b, double wx, double wy)
{
    const vertex<double> p = on_canvas_matrix(wx, wy);
    return b.pixel_data[std::size_t(p.y * png_res) * b.width() + std::size_t(p.x * png_res)].value;
}

TEST(renderer_on_gdiplus, every_kind_into_a_png)
{
    const group g = fixture();
    Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel> b(300, 300);
    {
        // The inner block ends the canvas's life before the bitmap is read below.
        Hvl::canvas::gdiplus c(b, png_res, png_res);
        c.clear({1, 1, 1, 1});
        renderer r(c, on_canvas_matrix, canvas_size{0.1, 0.1});
        g.accept(r);
    }
    const std::filesystem::path dir = std::filesystem::path(HVL_BINARY_DIR) / "testtmp";
    std::filesystem::create_directories(dir);
    write_png(b, (dir / "draw2d_every_kind.png").string());
    EXPECT_TRUE(std::filesystem::exists(dir / "draw2d_every_kind.png"));

    // The area's fill and its hole, the mesh's red corner, the background.
    const std::uint32_t fill = pixel(b, 15, 15); // orange at 0.8 over white
    // 0.8 of (0.9, 0.6, 0.1) over white gives about (0.92, 0.68, 0.28), hence red above green
    // above blue. Comparing the order leaves room for rounding.
    EXPECT_GT((fill >> 16) & 0xFF, (fill >> 8) & 0xFF);
    EXPECT_GT((fill >> 8) & 0xFF, fill & 0xFF);
    EXPECT_EQ(pixel(b, 25, 25), 0xFFFFFFFFu);
    // The mesh height at (58, 31) is (58 - 55) / 4 = 0.75, close to the red end of the map.
    EXPECT_GT((pixel(b, 58, 31) >> 16) & 0xFF, 200u);
    EXPECT_EQ(pixel(b, 95, 5), 0xFFFFFFFFu);
}

// The parts an SVG can state, without labels, against librsvg's rendering of the SVG
// that draw2d/tests/data/make_renderer_svg.py computes from the same numbers.
TEST(renderer_on_gdiplus, svg_parts_match_librsvg)
{
    group g;
    auto& def = g.blocks["square"];
    def.add(std::make_unique<line>()).vertices = {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}};
    auto& l = g.add(std::make_unique<line>());
    l.vertices = {{5, 90}, {40, 80}, {60, 95}};
    l.width = 0.001;
    l.color = {0.1f, 0.2f, 0.7f, 1};
    // The reference holds no text, so a label drawn in spite of suppress_labels would show up as
    // ink outside it.
    l.label().text = u"suppressed";
    auto& a = g.add(std::make_unique<area>());
    a.rings().emplace_back(std::vector<vertex<double>>{{10, 10}, {45, 10}, {45, 40}, {10, 40}}, false);
    a.rings().emplace_back(std::vector<vertex<double>>{{20, 20}, {30, 20}, {30, 30}, {20, 30}}, true);
    a.fill_color = {0.9f, 0.6f, 0.1f, 0.8f};
    auto& c = g.add(std::make_unique<circle>());
    c.center = {75, 70};
    c.radius = 10;
    c.color = {0, 0.5f, 0, 1};
    c.width = 0.0006;
    for (auto [x, shape] : {std::pair{60.0, 1u}, {70.0, 3u}}) {
        auto& i = g.add(std::make_unique<icon_predefined>());
        i.position = {x, 50};
        i.shape = shape;
        i.color = {0.5f, 0, 0.5f, 1};
    }
    auto& b = g.add(std::make_unique<block>());
    b.symbol = "square";
    b.placement = conformal_matrix(1, 0, 0, 1, 85, 90);

    const gdiplus_test::image img = gdiplus_test::render(300, 300, png_res, [&](Hvl::canvas::gdiplus& canvas) {
        renderer r(canvas, on_canvas_matrix, canvas_size{0.1, 0.1});
        // Has to be set before accept(), which does the drawing.
        r.suppress_labels = true;
        g.accept(r);
    });
    const auto cmp = gdiplus_test::compare_with_png(img, std::string(HVL_TEST_DATA_DIR) + "/renderer_scene_rsvg.png");
    ASSERT_TRUE(cmp.loaded);
    // Makes sure that something was drawn at all. The area alone covers 950 square units at 9
    // pixels each, about 8550 pixels.
    EXPECT_GT(img.inked(), 2000);
    // Ink is compared both ways: the first count catches strokes too many, the second strokes that
    // are absent. The channel means then catch wrong colours.
    EXPECT_EQ(cmp.ink_outside_reference, 0);
    EXPECT_EQ(cmp.reference_ink_outside, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(cmp.mean_difference[k], 2.0) << "channel " << k;
}

} // namespace
