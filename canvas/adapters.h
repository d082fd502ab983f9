/*
 * Lets code written against the base canvas draw onto another canvas, as it is or turned.
 * adapter_base implements its overrides by calling through the target pointer, and rotate_adapter
 * overrides part of them again to change the geometry before using the same pointer. Whatever
 * rotate_adapter leaves alone falls back to plain forwarding. So an operation added to base needs
 * an override in adapter_base to reach the target, and a second one in rotate_adapter if it has to
 * turn. The order of use is fixed by the pointer: the target exists first, then the adapter is
 * built over it and used.
 */
#pragma once
// Canvases without a device of their own: a forwarding adapter and a rotating one.

#include "canvas/base.h"

namespace Hvl::canvas {

// Forwards every operation to a target canvas, which it does not own and which must
// outlive it. Smoothing is the one operation kept back: an adapter is a short-lived view
// and must not change how the target draws afterwards.
class adapter_base : public base {
public:
    // Takes a reference, so there is always a target to call and the methods do not test for null.
    // Being explicit, it keeps a canvas from turning silently into an adapter in a function call.
    explicit adapter_base(base& target);

    // Changes the target as well as this object, so other users of the target see the new
    // resolution too.
    void set_resolution(double x, double y) override;
    // Read from the target on each call, so a change made directly on the target shows here at
    // once.
    vertex<double> resolution() const override;
    vertex<float> pixels_per_millimetre() const override;
    subcanvas_ptr create_subcanvas(double width, double height) override;
    // The capability answers are the target's and rotate_adapter does not alter them. They tell
    // what the target can do, not which operations get turned on the way.
    bool first_capability() const override;
    bool supports_gradient_fill() const override;
    bool third_capability() const override;
    bool fourth_capability() const override;
    bool fifth_capability() const override;
    void begin_draw() override;
    void end_draw() override;
    void fill_clip_with_pattern(subcanvas_ptr pattern) override;
    // Acts on the target itself, and rotate_adapter inherits it with the colour as its only
    // argument, so there is nothing to turn.
    void clear(const color& colour) override;
    // Inherited by rotate_adapter, so the position and matrix arrive there as given. A caller that
    // wants the source turned has to put the turn into the matrix.
    void draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& matrix) override;
    // The points are the half-open range from first up to but not including last, as in the other
    // methods that take two pointers. The adapters do not keep the pointers after the call.
    void draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                       std::uint32_t style) override;
    void draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                      std::uint32_t style) override;
    void fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour) override;
    void fill_polygon_with_pattern(const vertex<double>* first, const vertex<double>* last,
                                   subcanvas_ptr pattern) override;
    void fill_polygon_gradient(const vertex<double>* first, const vertex<double>* last,
                               const std::vector<color>& colours) override;
    void draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double line_width, std::uint32_t style, double rotation) override;
    void fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double rotation) override;
    void fill_ellipse_with_pattern(const vertex<double>& centre, double width, double height, subcanvas_ptr pattern,
                                   double rotation) override;
    void draw_arc(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double line_width, std::uint32_t style, double rotation) override;
    void fill_pie(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double rotation) override;
    void draw_area(const cg::area& area, const color& colour, double line_width, std::uint32_t style) override;
    void fill_rings(const ring* first, const ring* last, const color& colour) override;
    void fill_area(const cg::area& area, const color& colour) override;
    void fill_rings_with_pattern(const ring* first, const ring* last, subcanvas_ptr pattern) override;
    void fill_area_with_pattern(const cg::area& area, subcanvas_ptr pattern) override;
    void draw_text(const vertex<double>& position, const std::u16string& text, const color& colour, const font& f,
                   std::uint32_t alignment) override;
    void draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                           const color& colour, const font& f, std::uint32_t alignment) override;
    double text_width(const std::u16string& text, const font& f) override;
    double font_ascent(const font& f) override;
    double font_descent(const font& f) override;
    double font_size(const font& f) override;
    double font_line_spacing(const font& f) override;
    void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                            const bitmap_i<prgba_pixel>& image) override;
    void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                            const bitmap_i<rgba_pixel>& image) override;
    void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                            const bitmap_i<rgb_pixel>& image) override;
    void draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                            const bitmap_i<indexed_pixel>& image) override;
    void draw_image(const vertex<double>& position, const bitmap_i<prgba_pixel>& image) override;
    void draw_image(const vertex<double>& position, const bitmap_i<rgba_pixel>& image) override;
    void draw_image(const vertex<double>& position, const bitmap_i<rgb_pixel>& image) override;
    void draw_image(const vertex<double>& position, const bitmap_i<indexed_pixel>& image) override;

protected:
    // Not owned: nothing here deletes it. It is protected so that derived adapters can send
    // changed geometry straight to the target; going through their own virtual methods instead
    // would apply the change again.
    base* target;
};

// Turns geometry by an angle about a centre before it reaches the target: vertices and
// centres are mapped, ellipse, arc, pie and text angles get the adapter's angle added.
// Pattern and gradient fills, outlines of areas and images pass unturned; nothing that
// turns with it draws them.
class rotate_adapter : public adapter_base {
public:
    // The turn is fixed from these arguments at construction. The centre is not stored by itself;
    // it survives only inside the matrix.
    rotate_adapter(base& target, const vertex<double>& centre, double angle);

    void draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                       std::uint32_t style) override;
    void draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                      std::uint32_t style) override;
    void fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour) override;
    // The rotation argument is the ellipse's own tilt, to which the adapter's angle is added. A
    // tilt of 0 thus reaches the target as the adapter's angle.
    void draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double line_width, std::uint32_t style, double rotation) override;
    void fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double rotation) override;
    // start_angle and end_angle are passed on unchanged, as in fill_pie; the turn is carried by
    // rotation.
    void draw_arc(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double line_width, std::uint32_t style, double rotation) override;
    void fill_pie(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double rotation) override;
    // Maps every ring into new storage, so the cost grows with the total number of points, and the
    // caller's rings stay as they were.
    void fill_rings(const ring* first, const ring* last, const color& colour) override;
    // The rings reach the target's fill_rings without their hole flags: the first ring
    // bounds, the others cut out.
    void fill_area(const cg::area& area, const color& colour) override;
    void fill_area_with_pattern(const cg::area& area, subcanvas_ptr pattern) override;
    // Becomes a draw_text_rotated call on the target, so the target's draw_text is not used even
    // when the angle is 0.
    void draw_text(const vertex<double>& position, const std::u16string& text, const color& colour, const font& f,
                   std::uint32_t alignment) override;
    void draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                           const color& colour, const font& f, std::uint32_t alignment) override;

    // Must describe the same turn as the matrix below. Changing one without the other would move
    // centres by one angle and tilt shapes and text by another.
    double angle;
    // Applied to a point as a function call, it gives the turned point. It includes the centre, so
    // points need no shifting before or after.
    conformal_matrix rotation;

private:
    // Returns a new ring by value, so the caller owns the mapped points and has to keep them alive
    // while the target reads them.
    ring mapped(const vertex<double>* first, const vertex<double>* last) const;
};

} // namespace Hvl::canvas
