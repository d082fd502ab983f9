// The GDI+ canvas's surfaces, transform and vector drawing, probed pixel by pixel on
// bitmaps of 3000 px/m (one millimetre is 3 pixels).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "canvas/gdiplus_subcanvas.h"
#include "canvas/tests/gdiplus_probe.h"
#include "platform/gdiplus/DeviceContext.h"

#include <cairo.h>

namespace {

using namespace gdiplus_test;
using Hvl::canvas::gdiplus;
using Hvl::canvas::ring;

constexpr double res = 3000.0;
constexpr double pi = 3.14159265358979323846;

TEST(GdiplusCanvas, StartsGdiplusOnceForTheProcess) { EXPECT_EQ(Gdiplus::GdiplusStartupCount(), 1); }

TEST(GdiplusCanvas, ColourChannelsSaturate)
{
    // Channels saturate at 0 and 255 rather than keep their low 8 bits (which would turn
    // 1.004 into 0 and -0.004 into 255); a non-finite product gets a defined value, never
    // an undefined conversion.
    struct row {
        color c;
        Gdiplus::ARGB expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {
        {{1.004f, -0.004f, nan, 2.0f}, 0xFFFF0000u},
        {{0.5f, 0.25f, 1.0f, 0.999f}, 0xFE7F3FFFu},
        {{-1e30f, 1e30f, 0.0f, std::numeric_limits<float>::infinity()}, 0xFF00FF00u},
    };
    for (const row& r : rows)
        EXPECT_EQ(Hvl::canvas::to_argb(r.c), r.expected) << std::hex << r.expected;
}

TEST(GdiplusCanvas, PolylineLandsOnItsDevicePixels)
{
    // (1, 1)-(2, 1) world millimetres: device x 3 to 6 at a full width of 3 pixels.
    const vertex<double> v[] = {{0.001, 0.0015}, {0.002, 0.0015}};
    const image img = render(12, 10, res, [&](gdiplus& c) { c.draw_polyline(v, v + 2, black, 0.001, 0); });
    for (int x = 0; x < 12; ++x)
        EXPECT_EQ(img.alpha(x, 4), x >= 3 && x < 6 ? 255 : 0) << x;
    // The pen's full width, not half of it: rows 3, 4 and 5 are inked.
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(img.alpha(4, y), y >= 3 && y <= 5 ? 255 : 0) << y;
}

TEST(GdiplusCanvas, LinesBelowOnePixelFadeByTheirWidth)
{
    struct row {
        double width;
        int alpha; // of the centre row
    };
    // 0.0003 m is 0.9 px: alpha 0.9 × 255 truncated; the pen is drawn one pixel wide.
    const row rows[] = {{0.0003, 229}, {0.001, 255}, {0.0001, 76}};
    for (const row& r : rows) {
        const vertex<double> v[] = {{0.001, 0.0015}, {0.003, 0.0015}};
        const image img = render(12, 10, res, [&](gdiplus& c) { c.draw_polyline(v, v + 2, black, r.width, 0); });
        EXPECT_EQ(img.alpha(6, 4), r.alpha) << r.width;
    }
}

TEST(GdiplusCanvas, WidthsThatAreNotUsableDrawNothing)
{
    // A pen of negative, huge or non-finite width is refused and nothing is drawn: its
    // sub-pixel alpha would be an undefined conversion.
    const double widths[] = {-0.001, std::numeric_limits<double>::quiet_NaN(), 1e300,
                             std::numeric_limits<double>::infinity()};
    for (double w : widths) {
        const vertex<double> v[] = {{0.001, 0.0015}, {0.003, 0.0015}};
        const image img = render(12, 10, res, [&](gdiplus& c) { c.draw_polyline(v, v + 2, black, w, 0); });
        EXPECT_EQ(img.inked(), 0) << w;
    }
}

TEST(GdiplusCanvas, LongRangesDrawAsTheBufferedOnes)
{
    // 1024 vertices fit the point buffer, 1025 go through a temporary vector; the
    // extra vertex repeats the last one.
    std::vector<vertex<double>> v;
    for (int i = 0; i < 1024; ++i)
        v.push_back({0.001 + 0.00002 * i, 0.002 + ((i % 2) ? 0.004 : 0.0)});
    std::vector<vertex<double>> longer = v;
    longer.push_back(v.back());
    auto line = [](const std::vector<vertex<double>>& p) {
        return render(80, 30, res, [&](gdiplus& c) { c.draw_polyline(p.data(), p.data() + p.size(), black, 0.0003, 0); });
    };
    auto fill = [](const std::vector<vertex<double>>& p) {
        return render(80, 30, res, [&](gdiplus& c) { c.fill_polygon(p.data(), p.data() + p.size(), red); });
    };
    EXPECT_GT(line(v).inked(), 100);
    EXPECT_TRUE(line(v) == line(longer));
    EXPECT_TRUE(fill(v) == fill(longer));
}

TEST(GdiplusCanvas, LineStyles)
{
    const vertex<double> v[] = {{0.0, 0.0015}, {0.02, 0.0015}};
    auto draw = [&](std::uint32_t style) {
        return render(60, 10, res, [&](gdiplus& c) { c.draw_polyline(v, v + 2, black, 0.001, style); });
    };
    EXPECT_TRUE(draw(7) == draw(0)); // any unknown style is solid
    // Dash-dot in pen widths 3 on, 1 off, 1 on, 1 off: 9, 3, 3, 3 pixels at 3 px wide.
    const image dd = draw(3);
    for (int x = 0; x < 54; ++x) {
        const int phase = x % 18;
        const bool on = phase < 9 || (phase >= 12 && phase < 15);
        EXPECT_EQ(dd.alpha(x, 4), on ? 255 : 0) << x;
    }
}

TEST(GdiplusCanvas, EllipsesAndPies)
{
    const vertex<double> centre{0.01, 0.01};
    EXPECT_EQ(render(60, 60, res, [&](gdiplus& c) { c.fill_ellipse(centre, 0.0, 0.01, red, 0.0); }).inked(), 0);
    // A pie from 1.0 to 1.0 is the whole ellipse, turned by its rotation.
    const image pie = render(60, 60, res, [&](gdiplus& c) { c.fill_pie(centre, 0.016, 0.006, 1.0, 1.0, red, 0.5); });
    const image ellipse = render(60, 60, res, [&](gdiplus& c) { c.fill_ellipse(centre, 0.016, 0.006, red, 0.5); });
    EXPECT_TRUE(pie == ellipse);
    EXPECT_GT(pie.inked(), 300);
    // Turned by 0.5 rad clockwise, the long axis leaves the horizontal: a point on it
    // below right of the centre is inside.
    EXPECT_EQ(pie.alpha(30 + int(20 * std::cos(0.5)), 30 + int(20 * std::sin(0.5))), 255);
    EXPECT_EQ(pie.alpha(30 + 20, 30), 0);
}

TEST(GdiplusCanvas, ArcsStartAtTheTopAndRunClockwise)
{
    const vertex<double> centre{0.01, 0.01}; // device (30, 30), radius 24 px
    auto arc = [&](double a0, double a1) {
        return render(60, 60, res, [&](gdiplus& c) { c.draw_arc(centre, 0.016, 0.016, a0, a1, black, 0.001, 0, 0.0); });
    };
    const image quarter = arc(0.0, pi / 2);
    EXPECT_GT(quarter.alpha(31, 6), 200);  // top, just clockwise of it
    EXPECT_GT(quarter.alpha(54, 29), 200); // right
    EXPECT_EQ(quarter.alpha(30, 54), 0);   // bottom
    EXPECT_EQ(quarter.alpha(6, 30), 0);    // left
    const image full = arc(0.0, 2 * pi);
    for (auto [x, y] : {std::pair{30, 6}, {54, 30}, {30, 54}, {6, 30}})
        EXPECT_GT(full.alpha(x, y), 200) << x << "," << y;
}

TEST(GdiplusCanvas, NearlyUniformGradientIsAPlainFill)
{
    const vertex<double> t[] = {{0.001, 0.001}, {0.015, 0.002}, {0.004, 0.015}};
    const std::vector<color> colours{{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0.005f, 0, 1}};
    const image g = render(50, 50, res, [&](gdiplus& c) { c.fill_polygon_gradient(t, t + 3, colours); });
    const image plain = render(50, 50, res, [&](gdiplus& c) { c.fill_polygon(t, t + 3, colours[0]); });
    EXPECT_TRUE(g == plain);
    EXPECT_EQ(g.at(20, 20), (argb{255, 255, 0, 0}));
}

TEST(GdiplusCanvas, GradientTriangleHasItsCentreColourAtTheCentroid)
{
    // Sides of 0.01 m at 30000 px/m: about 170 levels over some 170 pixels from the
    // centre to a corner, under one level a pixel.
    constexpr double r = 30000.0;
    const double h = 0.01 * std::sqrt(3.0) / 2;
    const vertex<double> t[] = {{0.0005, 0.0005 + h}, {0.0105, 0.0005 + h}, {0.0055, 0.0005}};
    const std::vector<color> colours{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    const image g = render(330, 300, r, [&](gdiplus& c) { c.fill_polygon_gradient(t, t + 3, colours); });
    const double cx = (t[0].x + t[1].x + t[2].x) / 3 * r, cy = (t[0].y + t[1].y + t[2].y) / 3 * r;
    const argb centre = g.at(int(cx), int(cy));
    EXPECT_NEAR(centre.r, 84, 1);
    EXPECT_NEAR(centre.g, 84, 1);
    EXPECT_NEAR(centre.b, 84, 1);
    EXPECT_NEAR(centre.a, 254, 1);
    // Near each corner its own colour rules.
    EXPECT_GT(g.at(int(t[0].x * r) + 8, int(t[0].y * r) - 4).r, 200);
    EXPECT_GT(g.at(int(t[1].x * r) - 8, int(t[1].y * r) - 4).g, 200);
    EXPECT_GT(g.at(int(t[2].x * r), int(t[2].y * r) + 8).b, 200);
}

TEST(GdiplusCanvas, GradientsOnTwoThreadsMatchOneThread)
{
    // Each canvas stages its triangle in its own storage, shared with no other canvas.
    auto scene = [](gdiplus& c) {
        for (int i = 0; i < 60; ++i) {
            const double d = 0.0002 * i;
            const vertex<double> t[] = {{0.001 + d, 0.001}, {0.012 + d, 0.003}, {0.004, 0.012 + d}};
            c.fill_polygon_gradient(t, t + 3, {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 1}});
        }
    };
    const image reference = render(60, 60, res, scene);
    image a, b;
    std::thread ta([&] { a = render(60, 60, res, scene); });
    std::thread tb([&] { b = render(60, 60, res, scene); });
    ta.join();
    tb.join();
    EXPECT_TRUE(a == reference);
    EXPECT_TRUE(b == reference);
}

ring square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

TEST(GdiplusCanvas, AreasAndRingsCutTheirHoles)
{
    Hvl::cg::area area;
    area.emplace_back(square(0.001, 0.001, 0.019, 0.019), false);
    area.emplace_back(square(0.005, 0.005, 0.010, 0.010), true);
    const image a = render(60, 60, res, [&](gdiplus& c) { c.fill_area(area, red); });
    EXPECT_EQ(a.alpha(6, 6), 255);
    EXPECT_EQ(a.alpha(22, 22), 0); // in the hole
    EXPECT_EQ(a.alpha(50, 50), 255);

    // A second ring of 2 vertices is no hole.
    const ring rings[] = {square(0.001, 0.001, 0.019, 0.019), {{0.005, 0.005}, {0.010, 0.010}}};
    const image r = render(60, 60, res, [&](gdiplus& c) { c.fill_rings(rings, rings + 2, red); });
    EXPECT_EQ(r.alpha(22, 22), 255);
    EXPECT_EQ(r.alpha(23, 21), 255);
}

TEST(GdiplusCanvas, OverlappingHolesUnderBothRules)
{
    // Holes 4..12 and 8..16 mm overlap in 8..12 mm (pixels 24..36).
    const ring outer = square(0.001, 0.001, 0.019, 0.019);
    const ring h1 = square(0.004, 0.004, 0.012, 0.012);
    const ring h2 = square(0.008, 0.008, 0.016, 0.016);
    const ring rings[] = {outer, h1, h2};
    const image each = render(60, 60, res, [&](gdiplus& c) { c.fill_rings(rings, rings + 3, red); });
    Hvl::cg::area area;
    area.emplace_back(outer, false);
    area.emplace_back(h1, true);
    area.emplace_back(h2, true);
    const image together = render(60, 60, res, [&](gdiplus& c) { c.fill_area(area, red); });
    // fill_rings cuts each hole on its own: the common part stays a hole.
    EXPECT_EQ(each.alpha(30, 30), 0);
    EXPECT_EQ(each.alpha(15, 15), 0);
    EXPECT_EQ(each.alpha(42, 42), 0);
    // fill_area cuts the holes as one even-odd path: the common part is filled again.
    EXPECT_EQ(together.alpha(30, 30), 255);
    EXPECT_EQ(together.alpha(15, 15), 0);
    EXPECT_EQ(together.alpha(42, 42), 0);
    EXPECT_EQ(together.alpha(52, 52), 255);
}

TEST(GdiplusCanvas, CallersGraphicsGetsItsTransformBack)
{
    HDC dc = CreateImageDC(40, 40);
    ASSERT_NE(dc, nullptr);
    Hvl::canvas::gdiplus_graphics graphics;
    ASSERT_EQ(Gdiplus::GdipCreateFromHDC(dc, &graphics.native), Gdiplus::Ok);
    Gdiplus::GpMatrix* before = nullptr;
    Gdiplus::GdipCreateMatrix2(2, 0, 0, 2, 5, 7, &before);
    Gdiplus::GdipSetWorldTransform(graphics.native, before);
    {
        gdiplus c(graphics, res, res);
        const vertex<double> v[] = {{0.0, 0.0}, {0.002, 0.002}};
        c.draw_polyline(v, v + 2, black, 0.0003, 0);
        const double pi_ish = 1.0;
        c.draw_ellipse({0.002, 0.002}, 0.002, 0.001, black, 0.0003, 0, pi_ish);
    }
    Gdiplus::GpMatrix* after = nullptr;
    Gdiplus::GdipCreateMatrix(&after);
    Gdiplus::GdipGetWorldTransform(graphics.native, after);
    Gdiplus::REAL e[6];
    Gdiplus::GdipGetMatrixElements(after, e);
    EXPECT_EQ((std::vector<float>(e, e + 6)), (std::vector<float>{2, 0, 0, 2, 5, 7}));
    EXPECT_EQ(graphics.last_status, Gdiplus::Ok);
    Gdiplus::GdipDeleteMatrix(before);
    Gdiplus::GdipDeleteMatrix(after);
    Gdiplus::GdipDeleteGraphics(graphics.native);
    DeleteDC(dc);
}

TEST(GdiplusCanvas, BitmapHoldsStraightPixelsOnceTheCanvasIsGone)
{
    const vertex<double> sq[] = {{0, 0}, {0.01, 0}, {0.01, 0.01}, {0, 0.01}};
    const image img = render(20, 20, res, [&](gdiplus& c) { c.fill_polygon(sq, sq + 4, {1, 0, 0, 0.5f}); });
    const argb p = img.at(10, 10);
    EXPECT_EQ(p.r, 255); // not 127, the premultiplied value
    EXPECT_EQ(p.g, 0);
    EXPECT_EQ(p.b, 0);
    EXPECT_TRUE(p.a == 127 || p.a == 128) << p.a;
    EXPECT_EQ(img.at(35 % 20, 35 % 20).a, p.a);
}

TEST(GdiplusCanvas, TwentyFourBitCanvasWritesRgbPixelOrder)
{
    bitmap<Hvl::canvas::rgb_pixel> b(10, 10);
    {
        gdiplus c(b, res, res);
        c.clear({1.0f, 0.5f, 0.0f, 1.0f});
    }
    const auto& p = b.pixel_data[55];
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.g, 127);
    EXPECT_EQ(p.b, 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(b.pixel_data.data());
    EXPECT_EQ(bytes[0], 0);   // blue first
    EXPECT_EQ(bytes[2], 255); // red last
}

TEST(GdiplusCanvas, NonFiniteVertexLeavesTheRestIntact)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const vertex<double> good[] = {{0.001, 0.0015}, {0.005, 0.0015}};
    const vertex<double> bad[] = {{0.001, 0.005}, {nan, 0.005}, {0.006, 0.005}};
    Gdiplus::GpStatus status = Gdiplus::Ok;
    const image img = render(20, 20, res, [&](gdiplus& c) {
        c.draw_polyline(good, good + 2, black, 0.001, 0);
        c.draw_polyline(bad, bad + 3, black, 0.001, 0);
        c.fill_ellipse({nan, 0.003}, 0.002, 0.002, red, 0.0);
        status = c.graphics()->last_status;
        const vertex<double> after[] = {{0.001, 0.0055}, {0.005, 0.0055}};
        c.draw_polyline(after, after + 2, black, 0.001, 0);
    });
    EXPECT_EQ(status, Gdiplus::InvalidParameter);
    EXPECT_EQ(img.alpha(8, 4), 255);  // before
    EXPECT_EQ(img.alpha(8, 16), 255); // after
    EXPECT_EQ(img.alpha(16, 15), 0);  // the refused line's own end
}

TEST(GdiplusCanvas, ForeignDeviceContextDrawsNothing)
{
    int not_a_dc = 0;
    gdiplus c(reinterpret_cast<HDC>(&not_a_dc), res, res);
    c.clear(red);
    EXPECT_EQ(c.graphics()->native, nullptr);
    EXPECT_NE(c.graphics()->last_status, Gdiplus::Ok);
}

TEST(GdiplusCanvas, DeviceContextCanvasDrawsIntoItsSurface)
{
    HDC dc = CreateImageDC(20, 20);
    {
        gdiplus c(dc, res, res);
        c.clear(red);
    }
    cairo_surface_t* s = DeviceContextSurface(dc);
    cairo_surface_flush(s);
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s));
    EXPECT_EQ(data[0], 0xFFFF0000u);
    DeleteDC(dc);
}

} // namespace
