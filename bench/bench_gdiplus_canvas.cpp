// The renderer onto the GDI+ canvas over a 1920 × 1080 rgba_pixel bitmap, beside cairo
// drawing the same mapped paths straight onto a 1920 × 1080 ARGB32 surface with the
// same widths, fills and antialiasing, and the renderer onto a canvas that draws
// nothing (its own share). The drawing: 100,000 vertices, half in 500 polylines, half in
// 500 areas of an outer ring and a hole.
#include "bench/cairo_replay.h"
#include "canvas/gdiplus.h"
#include "canvas/tests/recording_canvas.h"
#include "draw2d/renderer.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <random>

namespace {

namespace d2 = Hvl::cad::draw2d;
using Hvl::color;
using Hvl::vertex;

constexpr double res = 3000.0; // 1920 × 1080 pixels are 0.64 × 0.36 m
constexpr int W = 1920, H = 1080;
// Negates y and adds 0.36, so the top world edge, y = 0.36, lands on canvas y = 0 and world y = 0
// lands on 0.36, the bottom edge.
const d2::conformal_matrix view(1, 0, 0, -1, 0, 0.36); // world metres, y up
const d2::canvas_size size{0.64, 0.36};

// Built on the first call and kept for the life of the program, so all the benchmarks, and the
// recording made for cairo, see one and the same geometry.
const d2::group& drawing()
{
    static const d2::group g = [] {
        d2::group g;
        // The fixed seed gives the same drawing on every run of a build, which keeps timings of
        // separate runs comparable.
        std::mt19937 rng(7);
        // Start points and centres stay 0.02 m from the edges. An area reaches at most 0.016 m
        // from its centre, so no area is cut by the canvas edge.
        std::uniform_real_distribution<double> x(0.02, 0.62), y(0.02, 0.34), step(-0.004, 0.004);
        for (int i = 0; i < 500; ++i) {
            // The group takes ownership and add hands back a reference, so the line is filled in
            // place after it has been added.
            auto& l = g.add(std::make_unique<d2::line>());
            vertex<double> p{x(rng), y(rng)};
            for (int k = 0; k < 100; ++k) {
                l.vertices.push_back(p);
                // A random walk of up to 4 mm per axis and step. 99 steps could carry it almost
                // 0.4 m, so each coordinate is clamped to the canvas. The point is stored before
                // the step, so the last step computed is dropped.
                p = {std::clamp(p.x + step(rng), 0.0, 0.64), std::clamp(p.y + step(rng), 0.0, 0.36)};
            }
            // At 3000 pixels per metre the odd lines are 0.9 pixels wide and the even ones 3
            // pixels, so both thin and wide strokes are timed.
            l.width = i % 2 ? 0.0003 : 0.001;
            l.color = {0.1f, 0.2f, 0.6f, 1.0f};
        }
        for (int i = 0; i < 500; ++i) {
            auto& a = g.add(std::make_unique<d2::area>());
            const vertex<double> c{x(rng), y(rng)};
            Hvl::cg::area_ring outer, hole;
            for (int k = 0; k < 80; ++k) {
                // The radius swings five times around the ring between 0.008 and 0.016 m: k = 4 is
                // 18 degrees, where the sine is 1 and r is 0.016; k = 12 is 54 degrees, where it
                // is -1 and r is 0.008.
                const double t = 2 * std::numbers::pi * k / 80, r = 0.012 + 0.004 * std::sin(5 * t);
                outer.emplace_back(c.x + r * std::cos(t), c.y + r * std::sin(t));
            }
            for (int k = 0; k < 20; ++k) {
                // The negative angle runs the hole against the direction of the outer ring. Its
                // radius of 0.004 m is half the smallest outer radius, so the hole lies wholly
                // inside.
                const double t = -2 * std::numbers::pi * k / 20;
                hole.emplace_back(c.x + 0.004 * std::cos(t), c.y + 0.004 * std::sin(t));
            }
            hole.hole = true;
            a.rings().push_back(outer);
            a.rings().push_back(hole);
            a.fill_color = {0.8f, 0.6f, 0.2f, 0.5f};
            a.line_color = {0.2f, 0.2f, 0.2f, 1.0f};
        }
        return g;
    }();
    return g;
}

// What the renderer asks of a canvas, recorded once, for cairo to draw directly.
const std::vector<Hvl::canvas::testing::recorded_call>& calls()
{
    static const std::vector<Hvl::canvas::testing::recorded_call> c = [] {
        // Resolution, view and size are the ones the GDI+ benchmark uses; a change to only one of
        // the two would have cairo draw other paths than GDI+.
        Hvl::canvas::testing::recording_canvas rec({res, res});
        d2::renderer r(rec, view, size);
        drawing().accept(r);
        return rec.calls;
    }();
    return c;
}

void BM_renderer_on_gdiplus_canvas(benchmark::State& state)
{
    // The bitmap is made once, outside the loop, so its allocation is not timed; the canvas and
    // the renderer are built anew in each iteration and do count.
    Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel> b(W, H);
    for (auto _ : state) {
        Hvl::canvas::gdiplus c(b, res, res);
        // Each pass starts from the same background; otherwise it would draw over the pixels left
        // by the pass before.
        c.clear({1, 1, 1, 1});
        d2::renderer r(c, view, size);
        drawing().accept(r);
    }
    benchmark::DoNotOptimize(b.pixel_data.data());
}
BENCHMARK(BM_renderer_on_gdiplus_canvas)->Unit(benchmark::kMillisecond);

void BM_cairo_same_paths(benchmark::State& state)
{
    // calls() is evaluated before the function is entered, so building the drawing and recording
    // it stay out of the timed loop.
    bench_cairo::replay_each_iteration(state, calls(), res, W, H);
}
BENCHMARK(BM_cairo_same_paths)->Unit(benchmark::kMillisecond);

// Draws nothing: what remains is the renderer's own work.
class null_canvas : public Hvl::canvas::base {
public:
    using base::base;
    using ptr = Hvl::canvas::subcanvas_ptr;
    using V = vertex<double>;
    // Methods of this class that take such a pointer ignore it, so a null one is never
    // dereferenced here.
    ptr create_subcanvas(double, double) override { return nullptr; }
    void fill_clip_with_pattern(ptr) override {}
    void clear(const color&) override {}
    void draw_canvas(const V&, ptr, const Hvl::canvas::conformal_matrix&) override {}
    void draw_polyline(const V*, const V*, const color&, double, std::uint32_t) override {}
    void draw_polygon(const V*, const V*, const color&, double, std::uint32_t) override {}
    void fill_polygon(const V*, const V*, const color&) override {}
    void fill_polygon_with_pattern(const V*, const V*, ptr) override {}
    void fill_polygon_gradient(const V*, const V*, const std::vector<color>&) override {}
    void draw_ellipse(const V&, double, double, const color&, double, std::uint32_t, double) override {}
    void fill_ellipse(const V&, double, double, const color&, double) override {}
    void fill_ellipse_with_pattern(const V&, double, double, ptr, double) override {}
    void draw_arc(const V&, double, double, double, double, const color&, double, std::uint32_t, double) override {}
    void fill_pie(const V&, double, double, double, double, const color&, double) override {}
    // Areas and rings have separate entry points and both are empty, so no outline is walked here
    // whichever of them is called.
    void draw_area(const Hvl::cg::area&, const color&, double, std::uint32_t) override {}
    void fill_rings(const Hvl::canvas::ring*, const Hvl::canvas::ring*, const color&) override {}
    void fill_area(const Hvl::cg::area&, const color&) override {}
    void fill_rings_with_pattern(const Hvl::canvas::ring*, const Hvl::canvas::ring*, ptr) override {}
    void fill_area_with_pattern(const Hvl::cg::area&, ptr) override {}
    void draw_text(const V&, const std::u16string&, const color&, const Hvl::canvas::font&, std::uint32_t) override {}
    void draw_text_rotated(const V&, double, const std::u16string&, const color&, const Hvl::canvas::font&,
                           std::uint32_t) override
    {
    }
    // Each pixel format is its own virtual overload; one left out would fall back to the base
    // class.
    void draw_image_rotated(const V&, double, double, double, const Hvl::canvas::bitmap_i<Hvl::canvas::prgba_pixel>&) override {}
    void draw_image_rotated(const V&, double, double, double, const Hvl::canvas::bitmap_i<Hvl::canvas::rgba_pixel>&) override {}
    void draw_image_rotated(const V&, double, double, double, const Hvl::canvas::bitmap_i<Hvl::canvas::rgb_pixel>&) override {}
    void draw_image_rotated(const V&, double, double, double, const Hvl::canvas::bitmap_i<Hvl::canvas::indexed_pixel>&) override {}
    void draw_image(const V&, const Hvl::canvas::bitmap_i<Hvl::canvas::prgba_pixel>&) override {}
    void draw_image(const V&, const Hvl::canvas::bitmap_i<Hvl::canvas::rgba_pixel>&) override {}
    void draw_image(const V&, const Hvl::canvas::bitmap_i<Hvl::canvas::rgb_pixel>&) override {}
    void draw_image(const V&, const Hvl::canvas::bitmap_i<Hvl::canvas::indexed_pixel>&) override {}
};

void BM_renderer_on_null_canvas(benchmark::State& state)
{
    // One canvas serves all iterations, since nothing drawn on it is kept. It has the resolution
    // of the GDI+ canvas, so the time found here can be set against that benchmark's.
    null_canvas c({res, res});
    for (auto _ : state) {
        d2::renderer r(c, view, size);
        drawing().accept(r);
    }
}
BENCHMARK(BM_renderer_on_null_canvas)->Unit(benchmark::kMillisecond);

} // namespace

// The drawing and the recording are made on first use, so a filter on the command line can pick
// any one benchmark to run alone.
BENCHMARK_MAIN();
