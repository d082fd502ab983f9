#pragma once
// The yardstick of the drawing benchmarks: cairo drawing what a renderer asked of a canvas
// (polylines, area fills and outlines, polygon fills) straight onto an ARGB32 surface, with
// the canvas's widths, joins, fills and antialiasing.
#include "canvas/tests/recording_canvas.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <vector>

namespace bench_cairo
{

// Pens as the canvas makes them: under one pixel one pixel wide, faded by the width.
inline void stroke(cairo_t* cr, const Hvl::color& c, double width_m, double res)
{
    const double px = width_m * res;
    const double alpha = px < 1.0 ? c.a * px : c.a;
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
    cairo_set_line_width(cr, std::max(1.0, px));
    cairo_stroke(cr);
}

inline void ring_path(cairo_t* cr, const std::vector<Hvl::vertex<double>>& r, bool close, double res)
{
    if (r.empty())
        return;
    cairo_move_to(cr, r[0].x * res, r[0].y * res);
    for (std::size_t i = 1; i < r.size(); ++i)
        cairo_line_to(cr, r[i].x * res, r[i].y * res);
    if (close)
        cairo_close_path(cr);
}

// Draws the calls onto the surface after painting it white.
inline void replay(cairo_surface_t* s, const std::vector<Hvl::canvas::testing::recorded_call>& recorded,
                   double res)
{
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 1.5);
    for (const auto& call : recorded) {
        if (call.op == "draw_polyline") {
            ring_path(cr, call.points, false, res);
            stroke(cr, call.colours[0], call.numbers[0], res);
        } else if (call.op == "fill_area") {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            for (const auto& r : call.area)
                ring_path(cr, r, true, res);
            const Hvl::color& c = call.colours[0];
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_fill(cr);
        } else if (call.op == "draw_area") {
            for (const auto& r : call.area)
                ring_path(cr, r, true, res);
            stroke(cr, call.colours[0], call.numbers[0], res);
        } else if (call.op == "fill_polygon") {
            ring_path(cr, call.points, true, res);
            const Hvl::color& c = call.colours[0];
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_fill(cr);
        }
    }
    cairo_destroy(cr);
}

// The benchmark loop of the yardstick: the calls replayed onto one w × h surface.
inline void replay_each_iteration(benchmark::State& state,
                                  const std::vector<Hvl::canvas::testing::recorded_call>& recorded,
                                  double res, int w, int h)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    for (auto _ : state)
        replay(s, recorded, res);
    cairo_surface_destroy(s);
}

} // namespace bench_cairo
