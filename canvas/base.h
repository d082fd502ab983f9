#pragma once
// The abstract drawing surface that everything of the drawing stack paints on.
//
// Units: positions, lengths and line widths are metres on the surface, origin top left,
// x to the right, y downwards; a resolution in pixels per metre maps them to device
// pixels. Angles are radians, positive clockwise on the surface; arc and pie angles are
// measured clockwise from up and the end angle is absolute. Widths and heights are full
// sizes. Font sizes are points.
//
// The order of the virtual operations is a fixed contract with the device canvases; do
// not reorder them.

#include <memory>
#include <string>
#include <vector>

#include "cad/cg/area.h"
#include "cad/color.h"
#include "cad/vertex.h"
#include "canvas/bitmap.h"
#include "canvas/codes.h"
#include "canvas/conformal_matrix.h"

namespace Hvl::canvas {

class subcanvas;

using subcanvas_ptr = std::shared_ptr<subcanvas>;
using ring = std::vector<vertex<double>>;

inline constexpr double default_resolution = 3930.0; // pixels per metre

class base {
public:
    base() = default;
    explicit base(const vertex<double>& resolution) : resolution_(resolution) {}
    base(const base&) = default;
    base& operator=(const base&) = default;

    virtual ~base();
    virtual void set_resolution(double x, double y);
    // Pixels per metre in x and y.
    virtual vertex<double> resolution() const;
    virtual vertex<float> pixels_per_millimetre() const;
    virtual subcanvas_ptr create_subcanvas(double width, double height) = 0;
    virtual bool first_capability() const;
    virtual bool supports_gradient_fill() const;
    virtual bool third_capability() const;
    virtual bool fourth_capability() const;
    virtual bool fifth_capability() const;
    virtual void begin_draw();
    virtual void end_draw();
    virtual void set_smoothing(bool on);
    virtual void fill_clip_with_pattern(subcanvas_ptr pattern) = 0;
    virtual void clear(const color& colour) = 0;
    virtual void draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& matrix) = 0;
    // Ranges are [first, last) of contiguous vertices.
    virtual void draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour,
                               double width, std::uint32_t style) = 0;
    virtual void draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour,
                              double width, std::uint32_t style) = 0;
    virtual void fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour) = 0;
    virtual void fill_polygon_with_pattern(const vertex<double>* first, const vertex<double>* last,
                                           subcanvas_ptr pattern) = 0;
    // Three vertices and one colour for each.
    virtual void fill_polygon_gradient(const vertex<double>* first, const vertex<double>* last,
                                       const std::vector<color>& colours) = 0;
    virtual void draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                              double line_width, std::uint32_t style, double rotation) = 0;
    virtual void fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                              double rotation) = 0;
    virtual void fill_ellipse_with_pattern(const vertex<double>& centre, double width, double height,
                                           subcanvas_ptr pattern, double rotation) = 0;
    virtual void draw_arc(const vertex<double>& centre, double width, double height, double start_angle,
                          double end_angle, const color& colour, double line_width, std::uint32_t style,
                          double rotation) = 0;
    virtual void fill_pie(const vertex<double>& centre, double width, double height, double start_angle,
                          double end_angle, const color& colour, double rotation) = 0;
    virtual void draw_area(const cg::area& area, const color& colour, double line_width, std::uint32_t style) = 0;
    virtual void fill_rings(const ring* first, const ring* last, const color& colour) = 0;
    virtual void fill_area(const cg::area& area, const color& colour) = 0;
    virtual void fill_rings_with_pattern(const ring* first, const ring* last, subcanvas_ptr pattern) = 0;
    virtual void fill_area_with_pattern(const cg::area& area, subcanvas_ptr pattern) = 0;
    virtual void draw_text(const vertex<double>& position, const std::u16string& text, const color& colour,
                           const font& f, std::uint32_t alignment) = 0;
    virtual void draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                                   const color& colour, const font& f, std::uint32_t alignment) = 0;
    // Metrics in metres; 0 where a canvas cannot measure.
    virtual double text_width(const std::u16string& text, const font& f);
    virtual double font_ascent(const font& f);
    virtual double font_descent(const font& f);
    virtual double font_size(const font& f);
    virtual double font_line_spacing(const font& f);
    virtual void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                    const bitmap_i<prgba_pixel>& image) = 0;
    virtual void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                    const bitmap_i<rgba_pixel>& image) = 0;
    virtual void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                    const bitmap_i<rgb_pixel>& image) = 0;
    virtual void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                    const bitmap_i<indexed_pixel>& image) = 0;
    virtual void draw_image(const vertex<double>& position, const bitmap_i<prgba_pixel>& image) = 0;
    virtual void draw_image(const vertex<double>& position, const bitmap_i<rgba_pixel>& image) = 0;
    virtual void draw_image(const vertex<double>& position, const bitmap_i<rgb_pixel>& image) = 0;
    virtual void draw_image(const vertex<double>& position, const bitmap_i<indexed_pixel>& image) = 0;

protected:
    vertex<double> resolution_{default_resolution, default_resolution};
};

// A surface with pixels of its own, drawn into another canvas of the same device kind
// (draw_canvas) or used as a fill pattern. Its own metres run from (0, 0) at its top-left
// corner; extent and origin are in metres.
class subcanvas : public virtual base {
public:
    struct size {
        double width = 0.0;
        double height = 0.0;
    };

    subcanvas(double width, double height) : extent{width, height} {}

    size extent;
    vertex<double> origin{0.0, 0.0};
};

} // namespace Hvl::canvas
