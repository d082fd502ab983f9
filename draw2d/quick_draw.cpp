/*
 * Fits a drawing into a target rectangle of a canvas and paints it through a renderer. The CAD
 * model form first projects the model into a display drawing and measures it, then hands over to
 * the display form, which relies on the stored box. Target and box are checked before the
 * background is painted, so a rejected call leaves the surface untouched. The shape helpers at the
 * end build a ring of points and pass it straight to the canvas.
 */
#include "draw2d/quick_draw.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "cad/cg/area.h"
#include "cad/primitives.h"
#include "draw2d/boundingbox.h"
#include "draw2d/make_projection.h"
#include "draw2d/renderer.h"
#include "geo2/projections/mercator.h"

namespace Hvl::cad::draw2d
{

namespace
{

void fill_box(canvas::base& surface, const box& b, const Hvl::color& colour)
{
    const std::vector<vertex<double>> ring = corners(b);
    surface.fill_polygon(ring.data(), ring.data() + ring.size(), colour);
}

void check_target(const box& target)
{
    // Written as negated comparisons so that NaN extents are rejected along with zero and reversed
    // ones.
    if (!(target.x_max - target.x_min > 0.0) || !(target.y_max - target.y_min > 0.0))
        throw std::logic_error("invalid width/height passed to quick_draw()");
}

} // namespace

void quick_draw(const primitive& drawing, canvas::base& surface, const box& target,
                const Hvl::color& background, bool suppress_labels)
{
    check_target(target);
    const double w = target.x_max - target.x_min, h = target.y_max - target.y_min;
    const box b = drawing.bounding_box();
    if (b.x_max < b.x_min || b.y_max < b.y_min)
        throw std::logic_error("'drawing' does not have a bounding box defined.");
    fill_box(surface, target, background);
    const double dx = b.x_max - b.x_min, dy = b.y_max - b.y_min;
    // A point (no extent at all) has no scale to fit by; a drawing that is only a
    // north-south or east-west line is fitted by the side it has, or it would vanish.
    if (dx == 0.0 && dy == 0.0)
        return;
    // The smaller ratio wins so that both sides fit. A 200 by 50 drawing in a 0.2 by 0.1 target
    // has ratios 0.001 and 0.002; s is 0.001, k 0.00095, and the result measures 0.19 by 0.0475.
    const double s = dx == 0.0 ? h / dy : dy == 0.0 ? w / dx : (w / dx <= h / dy) ? w / dx : h / dy;
    const double k = 0.95 * s;
    // The drawing's centre goes to the origin before scaling, because scaling about any other
    // point would also shift it away from the target's centre.
    const conformal_matrix to_origin(1, 0, 0, 1, -(b.x_min + b.x_max) / 2.0, -(b.y_min + b.y_max) / 2.0);
    const conformal_matrix scaled(k, 0, 0, -k, 0, 0);
    const conformal_matrix to_target(1, 0, 0, 1, (target.x_min + target.x_max) / 2.0,
                                     (target.y_min + target.y_max) / 2.0);
    // The target itself is the viewport, in surface coordinates; the renderer maps it back through
    // the matrix to find what is visible.
    cg::area viewport;
    viewport.push_back(cg::area_ring(corners(target), false));
    renderer r(surface, compose(compose(to_origin, scaled), to_target), viewport);
    r.suppress_labels = suppress_labels;
    drawing.accept(r);
}

projection_function model_projection(const cad::primitive& model)
{
    // Only the presence of the attribute counts; its value is not read here.
    if (!model.string_attributes.contains(four_cc("wkte")))
        return [](const vertex3d<double, double>& v) { return v; };
    // Geographic models hold degrees; the projection takes radians.
    auto mercator = std::make_shared<const geo2::mercator>();
    // The captured shared pointer keeps the projection object alive for as long as the returned
    // function or a copy of it exists.
    return [mercator](const vertex3d<double, double>& v) {
        constexpr double degree = std::numbers::pi / 180.0;
        return mercator->apply(geo2::vertex3(v.x * degree, v.y * degree, v.z));
    };
}

void quick_draw(const cad::primitive& model, canvas::base& surface, const box& target,
                const Hvl::color& background, bool suppress_labels)
{
    // The same test as in model_projection, so the flag and the chosen projection agree.
    const bool geographic = model.string_attributes.contains(four_cc("wkte"));
    const projection_function projection = model_projection(model);
    std::unique_ptr<primitive> drawing = make_projection(model, projection, 0.1, false, geographic, "m");
    if (!drawing) {
        // Nothing to draw (a hidden root): the target still gets its background.
        check_target(target);
        fill_box(surface, target, background);
        return;
    }
    // Has to run before the call below, which takes its scale from the drawing's stored bounds.
    boundingbox_visitor measure;
    drawing->accept(measure);
    quick_draw(*drawing, surface, target, background, suppress_labels);
}

void fill_and_outline_rectangle(canvas::base& surface, const vertex<double>& a, const vertex<double>& b,
                                const Hvl::color& fill, const Hvl::color& outline, double width)
{
    const std::vector<vertex<double>> ring = corners(box{a.x, a.y, b.x, b.y});
    // Filled first, so that the inner half of the outline is not painted over.
    surface.fill_polygon(ring.data(), ring.data() + ring.size(), fill);
    surface.draw_polygon(ring.data(), ring.data() + ring.size(), outline, width, 0);
}

void draw_regular_polygon(canvas::base& surface, const vertex<double>& centre, double radius, int n,
                          const Hvl::color& colour, double width, double start_angle)
{
    if (n < 2)
        return;
    std::vector<vertex<double>> ring;
    // With n = 4 and start angle 0 the first point is (cx - r, cy) and the second (cx, cy + r).
    regular_polygon_points(centre, radius, n, std::back_inserter(ring), start_angle);
    surface.draw_polygon(ring.data(), ring.data() + ring.size(), colour, width, 0);
}

// Builds the same ring as draw_regular_polygon, so equal centre, radius, n and start angle make
// fill and outline coincide.
void fill_regular_polygon(canvas::base& surface, const vertex<double>& centre, double radius, int n,
                          const Hvl::color& colour, double start_angle)
{
    if (n < 2)
        return;
    std::vector<vertex<double>> ring;
    regular_polygon_points(centre, radius, n, std::back_inserter(ring), start_angle);
    surface.fill_polygon(ring.data(), ring.data() + ring.size(), colour);
}

} // namespace Hvl::cad::draw2d
