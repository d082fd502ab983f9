/*
 * Draws a one-line model or drawing into in-memory device contexts and reads single pixels back to
 * check what landed where. Two owners carry the fixtures: one holds a device context and samples
 * its cairo surface, the other is the small model whose line is 10 by 5 units. The tests reach the
 * renderer through a raw handle, a device context object and the cad render service, and compare
 * background, line and untouched pixels.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/render_service.h"
#include "canvas/tests/gdiplus_probe.h"
#include "draw2d/boundingbox.h"
#include "draw2d/device_context.h"
#include "platform/gdiplus/DeviceContext.h"
#include "platform/mfc/DC.h"

namespace
{

namespace cad = Hvl::cad;
namespace d2 = Hvl::cad::draw2d;

// An image device context, deleted with its owner.
class image_dc
{
  public:
    image_dc(int w, int h) : dc_(CreateImageDC(w, h)) {}
    ~image_dc() { DeleteDC(dc_); }
    // A copy would hold the same handle, and the second destructor would delete it again.
    image_dc(const image_dc&) = delete;
    image_dc& operator=(const image_dc&) = delete;
    HDC handle() const { return dc_; }
    // ARGB32 as cairo keeps it.
    std::uint32_t pixel(int x, int y) const { return gdiplus_test::dc_pixel(dc_, x, y); }
    // Zero is fully transparent black, so this relies on the image starting out cleared. One
    // changed pixel anywhere ends the scan with false.
    bool untouched() const
    {
        cairo_surface_t* s = DeviceContextSurface(dc_);
        const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (pixel(x, y) != 0)
                    return false;
        return true;
    }

  private:
    HDC dc_;
};

// Opaque with every channel below half, so a black line pixel softened by antialiasing still
// counts.
bool dark(std::uint32_t argb)
{
    return (argb >> 24) == 255 && ((argb >> 16) & 255) < 128 && ((argb >> 8) & 255) < 128 &&
           (argb & 255) < 128;
}

constexpr std::uint32_t dc_white = 0xFFFFFFFFu;

std::unique_ptr<cad::group> dc_model()
{
    auto root = std::make_unique<cad::group>();
    auto l = std::make_unique<cad::line>();
    l->push_back(std::make_unique<cad::geom::line>(std::vector<Hvl::vertex<double>>{{0, 0}, {10, 5}}));
    // Metres: 0.002 × 3000 pixels per metre = 6.
    l->double_attributes[cad::four_cc("lwid")] = 0.002; // 6 pixels
    root->children.push_back(std::move(l));
    return root;
}

TEST(DeviceContext, RectangleOfPixelsAtThreeThousandPerMetre)
{
    // 3000 × 1500 pixels: a target of 1.0 × 0.5 m, so the line runs from (75, 1462.5) to
    // (2925, 37.5) pixels.
    const auto model = dc_model();
    image_dc dc(3000, 1500);
    d2::render_drawing_to_dc(*model, dc.handle(), RECT{0, 0, 3000, 1500}, Hvl::color(1, 1, 1, 1), true);
    // The probes lie on the line itself: 3 pixels right of the start at x = 75 the line has
    // climbed 1.5, from 1462.5 to 1461.
    EXPECT_TRUE(dark(dc.pixel(78, 1461)));
    EXPECT_TRUE(dark(dc.pixel(2922, 39)));
    EXPECT_TRUE(dark(dc.pixel(1500, 750)));
    EXPECT_EQ(dc.pixel(10, 10), dc_white);
    EXPECT_EQ(dc.pixel(2990, 1490), dc_white);
}

// Each side has to be checked by itself: {10, 10, 0, 0} is −10 by −10, whose area is a positive
// 100. For the last rectangle the width is −4294967295, which would wrap to 1 in 32 bits.
TEST(DeviceContext, EmptyOrInvertedRectanglesFailBeforeAnyBitmap)
{
    const auto model = dc_model();
    image_dc dc(20, 20);
    // The last spans more than 32 bits of width: it must not wrap into a small positive size.
    for (const RECT r : {RECT{0, 0, 20, 0}, RECT{10, 10, 0, 0}, RECT{0, 20, 20, 0},
                         RECT{2147483647, 0, -2147483647 - 1, 10}}) {
        try {
            d2::render_drawing_to_dc(*model, dc.handle(), r, Hvl::color(1, 1, 1, 1), false);
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& e) {
            // The exact text matters, as another logic_error from deeper in the renderer would
            // otherwise pass for this check.
            EXPECT_EQ(std::string(e.what()), "invalid width/height passed to quick_draw()");
        }
    }
    EXPECT_TRUE(dc.untouched());
}

TEST(DeviceContext, DrawingsAndOffsets)
{
    d2::group drawing;
    auto l = std::make_unique<d2::line>();
    l->vertices = {{0, 0}, {10, 5}};
    l->width = 0.002;
    drawing.children.push_back(std::move(l));
    d2::boundingbox_visitor measure;
    drawing.accept(measure);
    image_dc dc(400, 300);
    // The rectangle at (100, 50): the image lands there, the rest stays untouched.
    d2::render_draw2d_to_dc(drawing, dc.handle(), RECT{100, 50, 400, 300}, Hvl::color(1, 1, 1, 1), false);
    EXPECT_EQ(dc.pixel(50, 20), 0u);
    EXPECT_EQ(dc.pixel(105, 55), dc_white);
    // The middle of the 300 × 250 rectangle is (100 + 150, 50 + 125), where the middle of the
    // centred line falls.
    EXPECT_TRUE(dark(dc.pixel(250, 175)));

    CDC object(dc.handle());
    image_dc other(50, 50);
    CDC other_object(other.handle());
    d2::render_draw2d_to_cdc(drawing, &other_object, RECT{0, 0, 50, 50}, Hvl::color(1, 1, 1, 1), false);
    EXPECT_EQ(other.pixel(2, 2), dc_white);
}

TEST(DeviceContext, NullDeviceContextObjectDrawsNothing)
{
    const auto model = dc_model();
    image_dc dc(20, 20);
    // A null handle: the canvas on it keeps its failure to itself and draws nowhere.
    EXPECT_NO_THROW(
        d2::render_drawing_to_cdc(*model, nullptr, RECT{0, 0, 20, 20}, Hvl::color(1, 1, 1, 1), false));
    EXPECT_TRUE(dc.untouched());
}

TEST(DeviceContext, RenderServiceIsInstalled)
{
    const auto model = dc_model();
    image_dc dc(300, 300);
    cad::render_arguments arguments;
    arguments.background = Hvl::color(1, 0, 0, 1);
    // Goes through the cad entry point instead of calling draw2d directly. The red background
    // shows that the arguments reach the renderer, and the null pointer below must give white.
    cad::render_drawing_to_dc(*model, dc.handle(), RECT{0, 0, 300, 300}, &arguments);
    EXPECT_EQ(dc.pixel(2, 2), 0xFFFF0000u);
    EXPECT_TRUE(dark(dc.pixel(150, 150)));
    image_dc plain(300, 300);
    cad::render_drawing_to_dc(*model, plain.handle(), RECT{0, 0, 300, 300}, nullptr);
    EXPECT_EQ(plain.pixel(2, 2), dc_white);
}

} // namespace
