/*
 * Paints display primitives on a canvas as a visitor. The constructors take a matrix from drawing
 * to surface coordinates and a visible shape, from which setup_view derives the world box used for
 * culling, the scale and the view rotation. Colours and widths can be replaced through hooks,
 * which is how a block reference paints its definition in its own attributes. Groups register
 * their block definitions when entered, so a definition has to be registered before a reference to
 * it is visited. The free functions build icon shapes from ellipses, polygons and segments in
 * surface units.
 */
#include "draw2d/renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "canvas/adapters.h"

namespace Hvl::cad::draw2d {

namespace {

cg::area rectangle_area(double x0, double y0, double x1, double y1)
{
    cg::area a;
    a.emplace_back(std::vector<vertex<double>>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, false);
    return a;
}

double distance(const vertex<double>& p, const vertex<double>& q) { return std::hypot(q.x - p.x, q.y - p.y); }

const Hvl::color opaque_black(0, 0, 0, 1);

} // namespace

// The visible shape reaches 0.0005 beyond the surface on each side, so a position exactly on the
// edge still passes the strict comparison in strictly_inside.
renderer::renderer(canvas::base& surface, const conformal_matrix& m, const canvas_size& size)
    : canvas(&surface), matrix(m),
      viewport(rectangle_area(-0.0005, -0.0005, size.width + 0.0005, size.height + 0.0005))
{
    clear_hooks();
    setup_view();
}

renderer::renderer(canvas::base& surface, const conformal_matrix& m, const cg::area& viewport_area)
    : canvas(&surface), matrix(m), viewport(viewport_area)
{
    clear_hooks();
    setup_view();
}

renderer::renderer(canvas::subcanvas& surface, const conformal_matrix& m)
    : canvas(&surface), matrix(m), viewport(rectangle_area(0.0, 0.0, surface.extent.width, surface.extent.height))
{
    clear_hooks();
    setup_view();
}

renderer::~renderer() = default;

// A null hook means that a primitive keeps its own colour or width.
void renderer::clear_hooks()
{
    line_color_hook = nullptr;
    line_width_hook = nullptr;
    fill_color_hook = nullptr;
    text_color_hook = nullptr;
}

// Needs matrix and viewport in place, and a matrix that can be inverted. The derived values are
// not refreshed when either changes later.
void renderer::setup_view()
{
    if (viewport.empty())
        throw std::logic_error("cad::renderer: no viewport shape given");
    const conformal_matrix inverse = matrix.inverse();
    world_box = empty_box;
    canvas_box = empty_box;
    // Each vertex is mapped back on its own. Under a rotated matrix the resulting upright box is
    // larger than the visible shape, so culling may keep something out of sight but does not drop
    // something visible.
    for (auto v = viewport.vertices_begin(); v != viewport.vertices_end(); ++v) {
        include(world_box, inverse(*v));
        include(canvas_box, *v);
    }
    const vertex<double> c((world_box.x_min + world_box.x_max) / 2, (world_box.y_min + world_box.y_max) / 2);
    const vertex<double> p0 = matrix(c);
    const vertex<double> p1 = matrix(c.x + 100.0, c.y);
    // Surface length per drawing unit, measured over a step of 100 units along x: if that step
    // covers 0.05 on the surface, the scale is 0.0005.
    scale = distance(p0, p1) * 0.01;
    // The direction of the drawing's x axis on the surface; it stays 0 when the matrix only scales
    // and flips y.
    view_rotation = std::atan2(p1.y - p0.y, p1.x - p0.x);
}

bool renderer::overlaps_view(const box& b) const
{
    // An all-zero box is taken as not measured, so the object is drawn rather than lost.
    if (is_zero(b))
        return true;
    // Boxes that merely touch do not overlap: one ending at x = 5 is skipped when the view starts
    // at 5.
    return !(b.x_min >= world_box.x_max || world_box.x_min >= b.x_max || b.y_min >= world_box.y_max ||
             world_box.y_min >= b.y_max);
}

bool renderer::strictly_inside(const vertex<double>& p) const
{
    return world_box.x_min < p.x && p.x < world_box.x_max && world_box.y_min < p.y && p.y < world_box.y_max;
}

void renderer::visit(const point& p)
{
    if (p.hidden || !strictly_inside(p.position))
        return;
    const vertex<double> anchor = matrix(p.position);
    // The label's flag decides for the icon as well, so both get the same extra angle.
    const float angle = p.label().angle_absolute ? static_cast<float>(view_rotation) : 0.0f;
    draw_icon(anchor, p.icon(), angle);
    draw_label(anchor, p, p.icon(), p.label(), angle);
}

void renderer::visit_icon(const icon& i)
{
    if (i.hidden || !strictly_inside(i.position))
        return;
    draw_icon(matrix(i.position), i, i.angle);
}

void renderer::visit(const icon_predefined& i)
{
    if (i.hidden || !strictly_inside(i.position))
        return;
    const vertex<double> centre = matrix(i.position);
    // The fallback is chosen before the hooks run, so they receive the colour that would otherwise
    // be drawn.
    const Hvl::color base = i.color.a > 0.0f ? i.color : opaque_black;
    const Hvl::color fill = fill_color_hook ? fill_color_hook(base, i) : base;
    const Hvl::color stroke = line_color_hook ? line_color_hook(base, i) : base;
    const double width = line_width_hook ? line_width_hook(0.0003f, i) : 0.0003f;
    const double rotation = static_cast<double>(i.angle) + (i.rotate_with_view ? view_rotation : 0.0);

    canvas::rotate_adapter turned(*canvas, centre, rotation);
    // Without rotation the shape goes straight to the canvas; otherwise the adapter turns it about
    // its own centre.
    draw_icon_shape(rotation == 0.0 ? *canvas : turned, centre, i.shape, fill, stroke, width, false);
}

void renderer::visit(const circle& c)
{
    if (c.hidden || !overlaps_view(c.bounds))
        return;
    const Hvl::color colour = line_color_hook ? line_color_hook(c.color, c) : c.color;
    const float width = line_width_hook ? line_width_hook(static_cast<float>(c.width), c) : static_cast<float>(c.width);
    const double diameter = 2.0 * c.radius;
    const vertex<double> origin = matrix(0.0, 0.0);
    // Lengths of the mapped unit vectors, hence positive even when the matrix flips y. At a scale
    // of 0.001 a radius of 20 gives a diameter of 0.04 on the surface.
    const double sx = distance(matrix(1.0, 0.0), origin);
    const double sy = distance(matrix(0.0, 1.0), origin);
    const double w = sx * diameter;
    const double h = sy * diameter;
    // Drops circles too small to make out: at the same scale a radius of 0.04 gives 0.00008 and
    // draws nothing.
    if (w > 0.0001 && h > 0.0001)
        canvas->draw_arc(matrix(c.center), w, h, 0.0, 2 * std::numbers::pi, colour, width, 0, 0.0);
}

// The cache keeps the addresses of the group's own map entries, so the drawing must stay alive and
// its block maps unchanged while the renderer uses them. A later definition of the same name
// replaces the earlier one.
bool renderer::enter_group(const group& g)
{
    // Definitions register whatever the group's flags: blocks elsewhere may show them.
    for (const auto& [name, definition] : g.blocks)
        symbol_cache[name] = &definition;
    if (g.hidden)
        return false;
    if (is_zero(g.bounds))
        return true;
    return overlaps_view(g.bounds);
}

// Definitions stay registered after their group ends, so later siblings can still refer to them.
void renderer::leave_group(const group&) {}

void renderer::visit(const block& b)
{
    const auto it = symbol_cache.find(b.symbol);
    if (it == symbol_cache.end())
        return;
    // Stops definitions that contain themselves: when A holds B and B holds A, the second A is
    // skipped instead of recursing without end. Two references to A side by side are both drawn,
    // since the name is added only to the copy below.
    if (std::find(symbols_in_progress.begin(), symbols_in_progress.end(), b.symbol) != symbols_in_progress.end())
        return;
    renderer sub(*this);
    // The placement applies first, then the view. With a placement that doubles and shifts x by
    // 10, definition x = 3 becomes 16 in the drawing and is then mapped to the surface.
    sub.matrix = compose(b.placement, matrix);
    const conformal_matrix to_definition = b.placement.inverse();
    // Bounds inside the definition are in its own coordinates, so the visible box has to be
    // brought there before culling. All four corners are mapped because the placement may rotate.
    sub.world_box = empty_box;
    for (const vertex<double>& c : corners(world_box))
        include(sub.world_box, to_definition(c));
    const Hvl::color line_colour = b.line_color;
    const Hvl::color fill_colour = b.fill_color;
    const float width = static_cast<float>(b.line_width);
    // The hooks ignore the colour or width they are given, so the reference's values win over
    // those in the definition. A nested reference installs its own in turn.
    sub.line_color_hook = [line_colour](const Hvl::color&, const primitive&) { return line_colour; };
    sub.fill_color_hook = [fill_colour](const Hvl::color&, const primitive&) { return fill_colour; };
    sub.line_width_hook = [width](float, const primitive&) { return width; };
    sub.symbols_in_progress.push_back(b.symbol);
    it->second->accept(sub);
}

// Sizes are fixed surface lengths, so an icon does not grow when the view is enlarged.
void draw_icon_shape(canvas::base& c, const vertex<double>& centre, std::uint32_t shape, const Hvl::color& fill,
                     const Hvl::color& stroke, double width, bool chevrons)
{
    const double x = centre.x, y = centre.y;
    constexpr double half = 0.0009; // half of the 0.0018 icon
    switch (shape) {
    case 0:
        c.fill_ellipse(centre, 0.00054, 0.00054, fill, 0.0);
        break;
    case 1:
        c.fill_ellipse(centre, 0.0018, 0.0018, fill, 0.0);
        break;
    case 2:
        c.draw_ellipse(centre, 0.0018, 0.0018, stroke, width, 0, 0.0);
        break;
    case 3:
        fill_rectangle(c, {x - half, y - half}, {x + half, y + half}, fill);
        break;
    case 4:
        draw_rectangle_outline(c, {x - half, y - half}, {x + half, y + half}, stroke, width);
        break;
    case 5:
        draw_cross(c, centre, 0.00126, stroke, width, 0.0); // 0.7 × 0.0018
        break;
    case 6:
        draw_cross(c, centre, 0.00126, stroke, width, std::numbers::pi / 4);
        break;
    case 7:
    case 8:
        if (chevrons) {
            // Tip on the centre, opening towards −x (7) or +x (8).
            const double dx = shape == 7 ? -0.0036 : 0.0036;
            const vertex<double> chevron[3] = {{x + dx, y + 0.00216}, {x, y}, {x + dx, y - 0.00216}};
            c.draw_polyline(chevron, chevron + 3, stroke, width, 0);
        } else {
            // Shape 7 puts the arrow head 0.0036 from the centre towards +x, shape 8 towards −x.
            draw_arrow(c, centre, 0.0036, stroke, width, shape == 7 ? std::numbers::pi / 2 : 3 * std::numbers::pi / 2);
        }
        break;
    default:
        // An unknown shape number still leaves a small dot, so the position remains visible.
        c.fill_ellipse(centre, 0.0006, 0.0006, fill, 0.0);
        break;
    }
}

void fill_rectangle(canvas::base& c, const vertex<double>& a, const vertex<double>& b, const Hvl::color& colour)
{
    const vertex<double> ring[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    c.fill_polygon(ring, ring + 4, colour);
}

void draw_rectangle_outline(canvas::base& c, const vertex<double>& a, const vertex<double>& b,
                            const Hvl::color& colour, double width)
{
    const vertex<double> ring[4] = {{a.x, a.y}, {b.x, a.y}, {b.x, b.y}, {a.x, b.y}};
    c.draw_polygon(ring, ring + 4, colour, width, 0);
}

void draw_box_outline(canvas::base& c, const box& b, const Hvl::color& colour, double width)
{
    draw_rectangle_outline(c, {b.x_min, b.y_min}, {b.x_max, b.y_max}, colour, width);
}

void draw_segment(canvas::base& c, const vertex<double>& p, const vertex<double>& q, const Hvl::color& colour,
                  double width)
{
    const vertex<double> line[2] = {p, q};
    c.draw_polyline(line, line + 2, colour, width, 0);
}

void draw_cross(canvas::base& c, const vertex<double>& centre, double L, const Hvl::color& colour, double width,
                double theta)
{
    // L is the reach from the centre, so each stroke is 2L long. Angle 0 gives an upright plus,
    // π/4 a diagonal cross.
    const double s = std::sin(theta), k = std::cos(theta);
    draw_segment(c, {centre.x - L * s, centre.y - L * k}, {centre.x + L * s, centre.y + L * k}, colour, width);
    draw_segment(c, {centre.x - L * k, centre.y + L * s}, {centre.x + L * k, centre.y - L * s}, colour, width);
}

void draw_arrow(canvas::base& c, const vertex<double>& centre, double L, const Hvl::color& colour, double width,
                double theta)
{
    // At angle 0 the head lies at (x, y - L) and the tail at (x, y + L), which points up on a
    // surface whose y runs downward.
    const double s = std::sin(-theta), k = std::cos(-theta);
    const vertex<double> head(centre.x - L * s, centre.y - L * k);
    draw_segment(c, head, {centre.x + L * s, centre.y + L * k}, colour, width);
    // The two barbs run back from the head, 0.52 radians (about 30 degrees) to either side of the
    // shaft, each a quarter of L long.
    const double psi = std::numbers::pi + 0.52 - theta;
    for (const double a : {psi, psi - 1.04})
        draw_segment(c, head, {head.x - L / 4 * std::sin(a), head.y - L / 4 * std::cos(a)}, colour, width);
}

// Turns a direction by half a turn when it would leave text upside down: 3π/4 becomes -π/4, while
// exactly ±π/2 stays. One half turn is added or taken off, so the input must lie within ±3π/2 to
// end up in range.
double fold_upright(double angle)
{
    if (angle < -std::numbers::pi / 2)
        angle += std::numbers::pi;
    if (angle > std::numbers::pi / 2)
        angle -= std::numbers::pi;
    return angle;
}

} // namespace Hvl::cad::draw2d
