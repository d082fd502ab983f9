#pragma once
// Draws a display model onto a canvas: maps world to canvas coordinates through a matrix,
// skips what cannot be visible, thins vertices that would fall on top of each other,
// clips lines and areas to the viewport, and draws each kind with fixed canvas sizes.
// Canvas lengths are metres on the output surface: a width of 0.0003 is 0.3 mm.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "canvas/base.h"
#include "draw2d/model.h"
#include "draw2d/visitor.h"

namespace Hvl::cad::draw2d {

// Width and height in canvas metres.
struct canvas_size {
    double width = 0.0;
    double height = 0.0;
};

class renderer : public visitor {
public:
    using color_hook = std::function<Hvl::color(const Hvl::color&, const primitive&)>;
    using width_hook = std::function<float(float, const primitive&)>;

    // The viewport is the size's rectangle widened by 0.0005 on every side.
    renderer(canvas::base& surface, const conformal_matrix& matrix, const canvas_size& size);
    // The viewport is a copy of the given area (canvas coordinates).
    renderer(canvas::base& surface, const conformal_matrix& matrix, const cg::area& viewport);
    // The viewport is the sub-canvas's extent.
    renderer(canvas::subcanvas& surface, const conformal_matrix& matrix);
    renderer(const renderer&) = default;
    ~renderer() override;

    void set_scale_denominator(double value) { scale = 1.0 / value; }
    void clear_hooks();

    using visitor::visit;
    void visit(const block& b) override;
    void visit(const triangle_mesh& m) override;
    void visit(const point_cloud& c) override;
    void visit(const icon_predefined& i) override;
    void visit_icon(const icon& i) override;
    void visit(const area& a) override;
    void visit(const circle& c) override;
    void visit(const line& l) override;
    void visit(const point& p) override;
    bool enter_group(const group& g) override;
    void leave_group(const group& g) override;

    // Labels and icons; anchors are canvas points, angles radians.
    void draw_icon(const vertex<double>& anchor, const icon_attributes& icon, double angle);
    void draw_predefined_icon(const vertex<double>& anchor, const icon_attributes& icon, float angle);
    void draw_label(const vertex<double>& anchor, const primitive& owner, const icon_attributes& icon,
                    const text_attributes& text, float angle);
    void draw_text_label(const vertex<double>& anchor, const primitive& owner, const text_attributes& text,
                         float angle);
    // Thins a piece of a line (canvas coordinates), strokes it and places its label and icon.
    void draw_line_piece(const line& l, const std::vector<vertex<double>>& points);

    // Bounds of all zero count as unset and pass.
    bool overlaps_view(const box& bounds) const;
    bool strictly_inside(const vertex<double>& world) const;

    color_hook line_color_hook;
    width_hook line_width_hook;
    color_hook fill_color_hook;
    color_hook text_color_hook;
    canvas::base* canvas;
    conformal_matrix matrix; // world to canvas
    cg::area viewport;       // canvas coordinates
    box world_box;
    box canvas_box;
    double min_spacing = 0.0003;
    double scale = 1.0;         // canvas units per world unit at the view centre
    double view_rotation = 0.0; // direction of the world x axis on the canvas
    bool mesh_as_triangles = true;
    double label_gap = 0.001;
    bool mesh_cull_by_box = true;
    bool suppress_labels = false;
    std::uint32_t sounding_decimals = 1;
    double sounding_angle = 0.0;
    std::uint32_t sounding_sign_mode = 2;
    std::unordered_map<std::string, const group*> symbol_cache;
    // The symbols whose definitions are being drawn above this renderer: a block that
    // refers to one of them again would recurse without end.
    std::vector<std::string> symbols_in_progress;

private:
    void setup_view();
    std::vector<vertex<double>> thinned(const std::vector<vertex<double>>& points) const;
};

// Shape helpers on a canvas (line style 0).
void fill_rectangle(canvas::base& c, const vertex<double>& a, const vertex<double>& b, const Hvl::color& colour);
void draw_rectangle_outline(canvas::base& c, const vertex<double>& a, const vertex<double>& b,
                            const Hvl::color& colour, double width);
void draw_box_outline(canvas::base& c, const box& b, const Hvl::color& colour, double width);
void draw_segment(canvas::base& c, const vertex<double>& p, const vertex<double>& q, const Hvl::color& colour,
                  double width);
// Two strokes of half-length L through the centre, turned by theta.
void draw_cross(canvas::base& c, const vertex<double>& centre, double L, const Hvl::color& colour, double width,
                double theta);
// A shaft of half-length L with a two-stroke head, pointing by theta.
void draw_arrow(canvas::base& c, const vertex<double>& centre, double L, const Hvl::color& colour, double width,
                double theta);

// A predefined icon shape 0..8 (any other code a dot) about its centre. Shapes 7 and 8 are
// chevrons for the icons of labelled primitives, arrows for the predefined-icon primitive.
void draw_icon_shape(canvas::base& c, const vertex<double>& centre, std::uint32_t shape, const Hvl::color& fill,
                     const Hvl::color& stroke, double width, bool chevrons);

// Below −π/2 adds π, then above π/2 subtracts π.
double fold_upright(double angle);

// Icon providers draw a named icon into a sub-canvas of the canvas they are given, or
// answer an empty pointer. The registry and its cache are process-wide and unlocked.
using icon_provider = std::function<canvas::subcanvas_ptr(const std::string& name, canvas::base& surface)>;
void register_icon_provider(icon_provider provider);
void clear_icon_cache();
// The first non-empty answer of the providers in registration order; throwing providers
// are passed over. Every answer, an empty one too, is cached by name.
canvas::subcanvas_ptr find_icon(const std::string& name, canvas::base& surface);

// Liang–Barsky: the parameters t0 ≤ t1 of the part of p→q inside the box, or false.
bool clip_segment(const vertex<double>& p, const vertex<double>& q, const box& b, double& t0, double& t1);
// The pieces of a polyline inside the box, in order.
std::vector<std::vector<vertex<double>>> clip_polyline(const std::vector<vertex<double>>& vertices, const box& b);
std::vector<vertex<double>> transform_points(const std::vector<vertex<double>>& points, const conformal_matrix& m);
double segment_length(const vertex<double>& p, const vertex<double>& q);
// The centroid of a ring in coordinates normalised to its box; the box centre for a flat
// ring, (0, 0) under 3 vertices.
vertex<double> label_anchor(const std::vector<vertex<double>>& ring);

// A depth figure: the whole part with its sign, the decimals without a point, and whether
// it is underlined.
struct sounding_text {
    double value = 0.0; // the rounded value
    std::string integer_text;
    std::string fraction_text;
    bool underline = false;
};

// The value cannot be formatted (not finite, or too large for exact integer digits).
class sounding_value_error : public std::runtime_error {
public:
    sounding_value_error() : std::runtime_error("invalid value given for formatting sounding") {}
};

// Rounds up to the next step of 10^−decimals (a value at most 0.00001 above a step stays
// on it). Throws std::runtime_error "invalid number of decimals given for formatting
// sounding" for decimals outside 0..4, sounding_value_error for a value it cannot format.
sounding_text FormatSounding(double value, std::int32_t decimals, std::uint32_t sign_mode);

} // namespace Hvl::cad::draw2d
