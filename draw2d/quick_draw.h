#pragma once
// A whole drawing (or CAD model) fitted into a target rectangle of a canvas in one call,
// and a few canvas shape helpers of the same kind.

#include <cmath>
#include <numbers>

#include "canvas/base.h"
#include "draw2d/box.h"
#include "draw2d/geometry_projection.h"
#include "draw2d/model.h"

namespace Hvl::cad
{
class primitive;
}

namespace Hvl::cad::draw2d
{

// Fills target with background and draws the drawing (its bounds measured) scaled by
// 0.95 min(w / dx, h / dy) about the centres, y turned downward. A target without positive
// width and height, or a drawing without a box, throws std::logic_error and draws nothing;
// a drawing of zero width or height draws the background only.
void quick_draw(const primitive& drawing, canvas::base& surface, const box& target,
                const Hvl::color& background, bool suppress_labels);
// Projects the model (through the default Mercator when it carries `wkte`: geographic, in
// degrees; otherwise as it is), measures and draws it. A model that makes no drawing (a hidden
// root) draws the background only.
// The point function the model form draws through: the default Mercator of degrees for a
// model carrying `wkte`, the identity otherwise.
projection_function model_projection(const cad::primitive& model);
void quick_draw(const cad::primitive& model, canvas::base& surface, const box& target,
                const Hvl::color& background, bool suppress_labels);

void fill_and_outline_rectangle(canvas::base& surface, const vertex<double>& a, const vertex<double>& b,
                                const Hvl::color& fill, const Hvl::color& outline, double width);

// n points, point i at (cx - r cos t, cy + r sin t) for t = start + i 2 pi / n.
template <class OutputIterator>
OutputIterator regular_polygon_points(const vertex<double>& centre, double radius, int n, OutputIterator out,
                                      double start_angle)
{
    const double step = 2.0 * std::numbers::pi / n;
    for (int i = 0; i < n; ++i) {
        const double t = start_angle + i * step;
        *out++ = vertex<double>(centre.x - radius * std::cos(t), centre.y + radius * std::sin(t));
    }
    return out;
}

// Nothing for n below 2.
void draw_regular_polygon(canvas::base& surface, const vertex<double>& centre, double radius, int n,
                          const Hvl::color& colour, double width, double start_angle);
void fill_regular_polygon(canvas::base& surface, const vertex<double>& centre, double radius, int n,
                          const Hvl::color& colour, double start_angle);

} // namespace Hvl::cad::draw2d
