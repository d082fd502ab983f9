// The GDI+ canvas's sub-canvases, patterns and images, in device pixels.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "canvas/gdiplus_subcanvas.h"
#include "canvas/tests/gdiplus_probe.h"

namespace {

using namespace gdiplus_test;
using Hvl::canvas::gdiplus;
using Hvl::canvas::gdiplus_subcanvas;
using Hvl::canvas::subcanvas_ptr;

// At 3000 px/m a millimetre is 3 pixels, so the positions below land on whole pixels: 0.001 m is
// 3, 0.01 m is 30.
constexpr double image_res = 3000.0;

// The cast gives null for any other kind of sub-canvas and its result is dereferenced unchecked,
// so s must come from a GDI+ canvas. A null return means a sub-canvas that has no pixels, which
// UnusableSubcanvasSizesGiveNoBitmap relies on.
Gdiplus::GpBitmap* pixels_of(const subcanvas_ptr& s)
{
    return std::dynamic_pointer_cast<gdiplus_subcanvas>(s)->bitmap();
}

TEST(GdiplusImages, SubcanvasSizeAndPlacement)
{
    // The placement follows from the position {0.02, 0.03} given to draw_canvas: 0.02 × 3000 = 60
    // and 0.03 × 3000 = 90, and both double at 6000 px/m.
    struct row {
        double resolution;
        int x0, y0, w, h; // where the sub-canvas lands
    };
    // 0.01 × 0.005 m at 3000 px/m is 30 × 15 pixels; on a canvas of 6000 px/m it is
    // drawn at twice the size.
    const row rows[] = {{3000.0, 60, 90, 30, 15}, {6000.0, 120, 180, 60, 30}};
    for (const row& r : rows) {
        const image img = render(200, 220, r.resolution, [&](gdiplus& parent) {
            // The sub-canvas is made at 3000 px/m whatever the canvas it is drawn on.
            bitmap<rgba_pixel> one(1, 1);
            // One pixel is enough here, as only the maker's resolution enters the size of the
            // sub-canvas.
            gdiplus maker(one, 3000.0, 3000.0);
            subcanvas_ptr s = maker.create_subcanvas(0.01, 0.005);
            UINT w = 0, h = 0;
            Gdiplus::GdipGetImageWidth(pixels_of(s), &w);
            Gdiplus::GdipGetImageHeight(pixels_of(s), &h);
            EXPECT_EQ(w, 30u);
            EXPECT_EQ(h, 15u);
            EXPECT_EQ(s->resolution().x, 3000.0);
            s->clear(red);
            parent.draw_canvas({0.02, 0.03}, s, {});
        });
        // The first and last covered pixels, then one pixel beyond each of the four edges. In the
        // first row, (60, 90) and (89, 104) are inside, while x = 59, y = 89, x = 90 and y = 105
        // are outside.
        for (auto [x, y, inside] : {std::tuple{r.x0, r.y0, true}, {r.x0 + r.w - 1, r.y0 + r.h - 1, true},
                                    {r.x0 - 1, r.y0, false}, {r.x0, r.y0 - 1, false}, {r.x0 + r.w, r.y0, false},
                                    {r.x0, r.y0 + r.h, false}})
            EXPECT_EQ(img.alpha(x, y), inside ? 255 : 0) << r.resolution << " " << x << "," << y;
    }
}

TEST(GdiplusImages, LineInASubcanvasSpansItsWidth)
{
    const image img = render(60, 30, image_res, [&](gdiplus& parent) {
        subcanvas_ptr s = parent.create_subcanvas(0.01, 0.005);
        // The line runs at 0.0025 × 3000 = 7.5 pixels and is 3 pixels wide, so it covers y from 6
        // to 9. Row 7 lies wholly within that and must be opaque from the first column to the
        // last, with no soft ends.
        const vertex<double> v[] = {{0.0, 0.0025}, {0.01, 0.0025}};
        s->draw_polyline(v, v + 2, black, 0.001, 0);
        parent.draw_canvas({0.0, 0.0}, s, {});
    });
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(img.alpha(x, 7), 255) << x;
    // Column 30 is the first one past the 30-pixel sub-canvas.
    EXPECT_EQ(img.alpha(30, 7), 0);
}

TEST(GdiplusImages, UnusableSubcanvasSizesGiveNoBitmap)
{
    // A huge or non-finite size is refused before trunc(w × rx): it would be an
    // out-of-range conversion or a failed allocation.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last two sizes are finite and positive but still unusable: 20 m would be 60000 pixels
    // wide, and 0.0001 m is 0.3 of a pixel, which truncates to 0.
    const std::pair<double, double> sizes[] = {{nan, 0.01}, {0.01, -0.01}, {1e300, 0.01},
                                               {std::numeric_limits<double>::infinity(), 0.01}, {20.0, 0.01},
                                               {0.0001, 0.01}};
    for (auto [w, h] : sizes) {
        const image img = render(40, 40, image_res, [&](gdiplus& parent) {
            subcanvas_ptr s = parent.create_subcanvas(w, h);
            EXPECT_EQ(pixels_of(s), nullptr) << w;
            // Without a bitmap there is still an object to call. Clearing it, drawing on it, and
            // using it as a source for the parent must all run through and leave the parent blank.
            s->clear(red);
            const vertex<double> v[] = {{0.0, 0.001}, {0.01, 0.001}};
            s->draw_polyline(v, v + 2, black, 0.001, 0);
            parent.draw_canvas({0.0, 0.0}, s, {});
            parent.fill_clip_with_pattern(s);
        });
        EXPECT_EQ(img.inked(), 0) << w;
    }
}

TEST(GdiplusImages, ImageCoversItsPixels)
{
    bitmap<rgba_pixel> picture(100, 50);
    // The value holds alpha, red, green and blue from the top byte down, so this is opaque blue.
    for (auto& p : picture.pixel_data)
        p.value = 0xFF0000FFu;
    picture.resolution_x = picture.resolution_y = 3000.0;
    // Picture and canvas share one resolution, so the picture is copied pixel for pixel: columns
    // 30 to 129 and rows 30 to 79.
    const image img = render(160, 100, image_res, [&](gdiplus& c) { c.draw_image({0.01, 0.01}, picture); });
    EXPECT_EQ(img.at(30, 30), (argb{255, 0, 0, 255}));
    EXPECT_EQ(img.at(129, 79), (argb{255, 0, 0, 255}));
    EXPECT_EQ(img.alpha(29, 30), 0);
    EXPECT_EQ(img.alpha(130, 79), 0);
    EXPECT_EQ(img.alpha(129, 80), 0);
    EXPECT_EQ(img.alpha(30, 29), 0);
    // The exact count catches holes and stray pixels that the single probes above would miss.
    EXPECT_EQ(img.inked(), 100 * 50);

    // Without a resolution: its natural size, at p × resolution / 1000 pixels.
    picture.resolution_x = 0.0;
    // Only resolution_x was cleared, so one missing value is enough to switch to this rule. The
    // position is then 1.0 × 3000 / 1000 = 3 and 2.0 × 3000 / 1000 = 6, and the picture covers
    // columns 3 to 102 and rows 6 to 55.
    const image natural = render(160, 100, image_res, [&](gdiplus& c) { c.draw_image({1.0, 2.0}, picture); });
    EXPECT_EQ(natural.alpha(3, 6), 255);
    EXPECT_EQ(natural.alpha(102, 55), 255);
    EXPECT_EQ(natural.alpha(103, 55), 0);
    EXPECT_EQ(natural.alpha(2, 6), 0);
}

TEST(GdiplusImages, RotatedImageTurnsClockwiseAboutItsCorner)
{
    // The picture has no resolution set; the size passed to the call decides, so 20 × 10 pixels
    // shrink to 6 × 3. One flat colour keeps the scaling from affecting the result.
    bitmap<rgba_pixel> picture(20, 10);
    for (auto& p : picture.pixel_data)
        p.value = 0xFF00FF00u;
    // 0.002 × 0.001 m at (0.01, 0.01), a quarter turn: its top edge runs down from
    // (30, 30) to (30, 36), its height to the left, to x = 27.
    const image img = render(60, 60, image_res, [&](gdiplus& c) {
        c.draw_image_rotated({0.01, 0.01}, 0.002, 0.001, 3.14159265358979 / 2, picture);
    });
    EXPECT_EQ(img.alpha(28, 33), 255);
    EXPECT_EQ(img.alpha(31, 33), 0);
    EXPECT_EQ(img.alpha(28, 28), 0);
    EXPECT_EQ(img.alpha(28, 37), 0);
    // Three columns, 27 to 29, by six rows, 30 to 35. The turned edges still fall on pixel
    // boundaries, so no extra row or column may pick up ink.
    EXPECT_EQ(img.inked(), 3 * 6);
}

TEST(GdiplusImages, TheFourPixelFormats)
{
    bitmap<Hvl::canvas::prgba_pixel> premultiplied(2, 2);
    for (auto& p : premultiplied.pixel_data)
        p.value = 0x80800000u; // half-transparent red, premultiplied
    // The same half-transparent red as above with its colour unscaled: 0xFF here against 0x80
    // there. Both must read back as red 255 with alpha 128, which shows that each format is
    // blended by its own rule.
    bitmap<rgba_pixel> straight(2, 2);
    for (auto& p : straight.pixel_data)
        p.value = 0x80FF0000u;
    bitmap<Hvl::canvas::rgb_pixel> rgb(2, 2);
    for (auto& p : rgb.pixel_data)
        p = {0x30, 0x20, 0x10}; // blue, green, red
    // No palette is set, and index 100 is expected to come out as the grey 100, 100, 100.
    bitmap<Hvl::canvas::indexed_pixel> indexed(2, 2);
    for (auto& p : indexed.pixel_data)
        p.index = 100;
    premultiplied.resolution_x = premultiplied.resolution_y = image_res;
    straight.resolution_x = straight.resolution_y = image_res;
    rgb.resolution_x = rgb.resolution_y = image_res;
    indexed.resolution_x = indexed.resolution_y = image_res;
    // Each picture is 2 pixels wide and they start 3 pixels apart, at x = 0, 3, 6 and 9, so a
    // transparent column separates neighbours.
    const image img = render(20, 4, image_res, [&](gdiplus& c) {
        c.draw_image({0.0, 0.0}, premultiplied);
        c.draw_image({0.001, 0.0}, straight);
        c.draw_image({0.002, 0.0}, rgb);
        c.draw_image({0.003, 0.0}, indexed);
    });
    EXPECT_EQ(img.at(0, 0).r, 255);
    EXPECT_NEAR(img.at(0, 0).a, 128, 1);
    EXPECT_EQ(img.at(3, 1).r, 255);
    EXPECT_NEAR(img.at(3, 1).a, 128, 1);
    EXPECT_EQ(img.at(6, 0), (argb{255, 0x10, 0x20, 0x30}));
    EXPECT_EQ(img.at(9, 1), (argb{255, 100, 100, 100}));
}

// A 2 × 2 pixel pattern with its top-left pixel red.
subcanvas_ptr checker(gdiplus& c)
{
    // The canvas must have the resolution image_res for this to be 2 × 2 pixels. The other three
    // pixels stay transparent, so the parity of an inked pixel shows where the tiling began.
    subcanvas_ptr s = c.create_subcanvas(2.0 / image_res, 2.0 / image_res);
    const vertex<double> px[] = {{0, 0}, {1 / image_res, 0}, {1 / image_res, 1 / image_res}, {0, 1 / image_res}};
    s->fill_polygon(px, px + 4, red);
    return s;
}

TEST(GdiplusImages, PatternsTileFromTheDeviceOrigin)
{
    // The square covers pixels 3 to 14. It starts on an odd pixel on purpose for the check: tiles
    // laid from its own corner would ink odd coordinates, tiles laid from the device origin ink
    // even ones.
    const vertex<double> square[] = {{0.001, 0.001}, {0.005, 0.001}, {0.005, 0.005}, {0.001, 0.005}};
    const image img = render(20, 20, image_res, [&](gdiplus& c) { c.fill_polygon_with_pattern(square, square + 4, checker(c)); });
    for (int y = 3; y < 15; ++y)
        for (int x = 3; x < 15; ++x)
            EXPECT_EQ(img.alpha(x, y), (x % 2 == 0 && y % 2 == 0) ? 255 : 0) << x << "," << y;
    EXPECT_EQ(img.alpha(2, 2), 0);
    // The ellipse and the rings take the same tiles. (A turned ellipse turns its tiles
    // with it, as a texture brush follows the world transform.)
    const image e = render(20, 20, image_res, [&](gdiplus& c) { c.fill_ellipse_with_pattern({0.003, 0.003}, 0.004, 0.004, checker(c), 0.0); });
    EXPECT_EQ(e.alpha(8, 8), 255);
    EXPECT_EQ(e.alpha(9, 8), 0);
    // A single ring with the square's vertices encloses the same area, so the whole image can be
    // compared with the polygon's.
    const Hvl::canvas::ring rings[] = {{square, square + 4}};
    const image r = render(20, 20, image_res, [&](gdiplus& c) { c.fill_rings_with_pattern(rings, rings + 1, checker(c)); });
    EXPECT_TRUE(r == img);
}

TEST(GdiplusImages, PatternFillOfLongRangesAsOfBufferedOnes)
{
    std::vector<vertex<double>> v;
    for (int i = 0; i < 1024; ++i) {
        const double a = 2 * 3.14159265358979 * i / 1024;
        v.push_back({0.01 + 0.008 * std::cos(a), 0.01 + 0.008 * std::sin(a)});
    }
    std::vector<vertex<double>> longer = v;
    // Repeating the last vertex adds an edge of no length, so 1025 points enclose exactly what
    // 1024 do and any difference comes from the count alone.
    longer.push_back(v.back());
    auto fill = [](const std::vector<vertex<double>>& p) {
        return render(60, 60, image_res,
                      [&](gdiplus& c) { c.fill_polygon_with_pattern(p.data(), p.data() + p.size(), checker(c)); });
    };
    const image a = fill(v);
    // Two blank images would also be equal, so the ink is checked first. The radius is 24 pixels,
    // the area about 1810, and a quarter of that, about 450 pixels, is inked.
    EXPECT_GT(a.inked(), 300);
    EXPECT_TRUE(a == fill(longer));
}

TEST(GdiplusImages, DrawingAfterDevicePixelWorkKeepsItsPlace)
{
    bitmap<rgba_pixel> picture(10, 10);
    for (auto& p : picture.pixel_data)
        p.value = 0xFF0000FFu;
    picture.resolution_x = picture.resolution_y = 6000.0;
    const vertex<double> line[] = {{0.012, 0.002}, {0.018, 0.008}};
    // The operation and the line share one canvas, so a transform or other state that the
    // operation leaves behind would move the line. The pattern is made in the reference too, which
    // leaves the operation as the only difference.
    auto with = [&](const std::function<void(gdiplus&, const subcanvas_ptr&)>& op) {
        return render(60, 30, image_res, [&](gdiplus& c) {
            subcanvas_ptr s = checker(c);
            op(c, s);
            c.draw_polyline(line, line + 2, black, 0.0005, 0);
        });
    };
    const image reference = with([](gdiplus&, const subcanvas_ptr&) {});
    const vertex<double> left[] = {{0.0, 0.0}, {0.003, 0.0}, {0.003, 0.003}};
    const Hvl::canvas::ring rings[] = {{left, left + 3}};
    // Each operation must keep its ink left of x = 30, because the right half is compared with the
    // reference. The first one does fill the whole clip, but with a sub-canvas that was not drawn
    // on, so it adds no ink.
    const std::function<void(gdiplus&, const subcanvas_ptr&)> ops[] = {
        [&](gdiplus& c, const subcanvas_ptr&) { c.fill_clip_with_pattern(c.create_subcanvas(0.001, 0.001)); },
        [&](gdiplus& c, const subcanvas_ptr& s) { c.fill_polygon_with_pattern(left, left + 3, s); },
        [&](gdiplus& c, const subcanvas_ptr& s) { c.fill_rings_with_pattern(rings, rings + 1, s); },
        [&](gdiplus& c, const subcanvas_ptr& s) { c.fill_ellipse_with_pattern({0.002, 0.002}, 0.002, 0.002, s, 0.5); },
        [&](gdiplus& c, const subcanvas_ptr& s) { c.draw_canvas({0.0, 0.0}, s, {}); },
        [&](gdiplus& c, const subcanvas_ptr&) { c.draw_image({0.0, 0.0}, picture); },
        [&](gdiplus& c, const subcanvas_ptr&) { c.draw_image_rotated({0.0, 0.0}, 0.002, 0.002, 0.3, picture); },
    };
    int i = 0;
    for (const auto& op : ops) {
        const image after = with(op);
        // The line runs from (36, 6) to (54, 24), inside the compared half.
        for (int y = 0; y < 30; ++y)
            for (int x = 30; x < 60; ++x)
                ASSERT_EQ(after.at(x, y), reference.at(x, y)) << "operation " << i << " at " << x << "," << y;
        ++i;
    }
}

} // namespace
