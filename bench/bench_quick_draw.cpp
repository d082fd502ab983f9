// quick_draw of a CAD model (100,000 vertices: 500 polylines of 100, 500 areas of an outer
// ring of 80 and a hole of 20) into a 1920 × 1080 rgba_pixel bitmap through the GDI+ canvas,
// beside cairo drawing the same projected paths straight onto a 1920 × 1080 ARGB32 surface
// in the same run; and the projection with its bounding boxes alone, of the planar model
// and of the same model in degrees (Mercator, geodesic bisection).
#include "bench/cairo_replay.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "canvas/gdiplus.h"
#include "draw2d/boundingbox.h"
#include "draw2d/make_projection.h"
#include "draw2d/quick_draw.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <numbers>
#include <random>

namespace
{

namespace cad = Hvl::cad;
namespace d2 = Hvl::cad::draw2d;
using Hvl::vertex;

constexpr double res = 3000.0; // 1920 × 1080 pixels are 0.64 × 0.36 m
constexpr int W = 1920, H = 1080;
// In metres, and tied to the three constants above: 1920 / 3000 = 0.64 and 1080 / 3000 = 0.36, so
// a change to one needs the others changed with it.
const d2::box target{0.0, 0.0, 0.64, 0.36};
const Hvl::color white(1, 1, 1, 1);

// Planar: metres over 6400 × 3600; geographic: the same shapes over 0.064° × 0.036° near
// 4° E 52° N.
cad::group make_model(bool geographic)
{
    const double unit = geographic ? 1e-5 : 1.0;
    const double x0 = geographic ? 4.0 : 0.0, y0 = geographic ? 52.0 : 0.0;
    // Maps a point of the 6400 × 3600 plane into the model's own units: (3200, 1800) stays as it
    // is when planar and becomes (4.032, 52.018) in degrees.
    auto at = [&](double x, double y) { return vertex<double>(x0 + x * unit, y0 + y * unit); };
    cad::group root;
    if (geographic)
        root.string_attributes[cad::four_cc("wkte")] = "GEOGCRS[\"WGS 84\"]";
    root.colour_attributes[cad::four_cc("lcol")] = Hvl::color(0.1f, 0.2f, 0.6f, 1.0f);
    // The fixed seed gives both models the same draws in the same order, hence the same shapes; an
    // extra draw anywhere would shift every shape after it.
    std::mt19937 rng(7);
    // The margin of 200 keeps the areas inside the plane, since their radius reaches at most 120 +
    // 40 = 160.
    std::uniform_real_distribution<double> x(200, 6200), y(200, 3400), step(-40, 40);
    for (int i = 0; i < 500; ++i) {
        std::vector<vertex<double>> vs;
        vertex<double> p{x(rng), y(rng)};
        for (int k = 0; k < 100; ++k) {
            vs.push_back(at(p.x, p.y));
            // A random walk: each vertex lies at most 40 from the last on either axis, and the
            // clamp holds it at the border, so 6390 + 25 becomes 6400.
            p = {std::clamp(p.x + step(rng), 0.0, 6400.0), std::clamp(p.y + step(rng), 0.0, 3600.0)};
        }
        auto l = std::make_unique<cad::line>();
        l->push_back(std::make_unique<cad::geom::line>(std::move(vs)));
        l->double_attributes[cad::four_cc("lwid")] = i % 2 ? 0.0003 : 0.001;
        root.children.push_back(std::move(l));
    }
    for (int i = 0; i < 500; ++i) {
        const vertex<double> c{x(rng), y(rng)};
        std::vector<vertex<double>> outer, hole;
        // The modulo makes the last point (k = 80) repeat the first exactly, closing the ring
        // without rounding error: 81 points for 80 distinct vertices.
        for (int k = 0; k <= 80; ++k) {
            const double t = 2 * std::numbers::pi * (k % 80) / 80, r = 120 + 40 * std::sin(5 * t);
            outer.push_back(at(c.x + r * std::cos(t), c.y + r * std::sin(t)));
        }
        for (int k = 0; k <= 20; ++k) {
            // The negative angle runs the hole against the direction of the outer ring; its radius
            // of 40 stays within the outer ring's smallest, 120 - 40 = 80.
            const double t = -2 * std::numbers::pi * (k % 20) / 20;
            hole.push_back(at(c.x + 40 * std::cos(t), c.y + 40 * std::sin(t)));
        }
        auto a = std::make_unique<cad::area>();
        for (auto* ring : {&outer, &hole}) {
            cad::area_edge e;
            // Found by address, so the loop must go over pointers to the two vectors themselves,
            // not copies.
            e.inner = ring == &hole;
            e.geometry.push_back(std::make_unique<cad::geom::line>(std::move(*ring)));
            a->rings.push_back(std::move(e));
        }
        a->colour_attributes[cad::four_cc("fcol")] = Hvl::color(0.8f, 0.6f, 0.2f, 0.5f);
        a->colour_attributes[cad::four_cc("lcol")] = Hvl::color(0.2f, 0.2f, 0.2f, 1.0f);
        root.children.push_back(std::move(a));
    }
    return root;
}

const cad::group& model(bool geographic)
{
    // The first call builds both models, whichever is asked for; later calls return references to
    // the same objects.
    static const cad::group planar = make_model(false);
    static const cad::group degrees = make_model(true);
    return geographic ? degrees : planar;
}

void BM_quick_draw_cad_model(benchmark::State& state)
{
    Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel> b(W, H);
    for (auto _ : state) {
        // Made anew each iteration, so the canvas's setup and teardown count in the time, while
        // the bitmap is reused.
        Hvl::canvas::gdiplus c(b, res, res);
        d2::quick_draw(model(false), c, target, white, false);
    }
    benchmark::DoNotOptimize(b.pixel_data.data());
}
BENCHMARK(BM_quick_draw_cad_model)->Unit(benchmark::kMillisecond);

// What quick_draw asks of a canvas for the planar model, recorded once.
const std::vector<Hvl::canvas::testing::recorded_call>& calls()
{
    static const std::vector<Hvl::canvas::testing::recorded_call> c = [] {
        Hvl::canvas::testing::recording_canvas rec({res, res});
        // The arguments must match those of BM_quick_draw_cad_model, or the two benchmarks would
        // draw different pictures.
        d2::quick_draw(model(false), rec, target, white, false);
        return rec.calls;
    }();
    return c;
}

void BM_cairo_same_paths(benchmark::State& state)
{
    // calls() is evaluated before the replay function is entered, so the recording stays out of
    // what that function times.
    bench_cairo::replay_each_iteration(state, calls(), res, W, H);
}
BENCHMARK(BM_cairo_same_paths)->Unit(benchmark::kMillisecond);

void BM_make_projection_with_boxes(benchmark::State& state)
{
    const bool geographic = state.range(0) != 0;
    const cad::group& m = model(geographic);
    const d2::projection_function projection = d2::model_projection(m);
    for (auto _ : state) {
        auto drawing = d2::make_projection(m, projection, 0.1, false, geographic, "m");
        // A fresh visitor each time, so that no iteration starts from the boxes of the one before.
        d2::boundingbox_visitor measure;
        drawing->accept(measure);
        benchmark::DoNotOptimize(drawing.get());
    }
}
BENCHMARK(BM_make_projection_with_boxes)
    ->ArgName("geographic")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
