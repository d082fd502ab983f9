/*
 * Passes drawing calls on to another canvas, either unchanged or turned by a fixed angle. The
 * forwarding methods call the same operation on the target, so the resolution, text measurements
 * and capabilities a caller reads are the target's own. The rotating methods first compute turned
 * geometry: point lists go through mapped into temporary rings, single centres and positions go
 * through the matrix, and the stored angle is added to a rotation argument. A target may itself be
 * an adapter. Then the outer one acts first and the angles add up: 0.5 outside and 0.25 inside
 * turn an ellipse by 0.75.
 */
#include "canvas/adapters.h"

namespace Hvl::canvas {

// The constructor already calls the target, so the target must be fully built by then. resolution_
// gives the base part a starting value, while resolution() does not read it and asks the target
// each time. The parameter ends in an underscore so that target in the body means the member
// pointer.
adapter_base::adapter_base(base& target_) : target(&target_) { resolution_ = target->resolution(); }

// Both the base part and the target get the new values. The target is changed itself, and nothing
// here puts its old resolution back when the adapter goes away.
void adapter_base::set_resolution(double x, double y)
{
    // The base:: qualifier is required: an unqualified call would be virtual and come back to this
    // method without end.
    base::set_resolution(x, y);
    target->set_resolution(x, y);
}
vertex<double> adapter_base::resolution() const { return target->resolution(); }
vertex<float> adapter_base::pixels_per_millimetre() const { return target->pixels_per_millimetre(); }
// The subcanvas is handed out as the target made it, not wrapped in an adapter, so a
// rotate_adapter does not turn what is drawn into it.
subcanvas_ptr adapter_base::create_subcanvas(double width, double height)
{
    return target->create_subcanvas(width, height);
}
bool adapter_base::first_capability() const { return target->first_capability(); }
bool adapter_base::supports_gradient_fill() const { return target->supports_gradient_fill(); }
bool adapter_base::third_capability() const { return target->third_capability(); }
bool adapter_base::fourth_capability() const { return target->fourth_capability(); }
bool adapter_base::fifth_capability() const { return target->fifth_capability(); }
// Begin and end act on the target's own drawing; the adapter opens no separate one. A caller that
// has already begun drawing on the target therefore begins it a second time by calling this.
void adapter_base::begin_draw() { target->begin_draw(); }
void adapter_base::end_draw() { target->end_draw(); }
void adapter_base::fill_clip_with_pattern(subcanvas_ptr pattern) { target->fill_clip_with_pattern(pattern); }
void adapter_base::clear(const color& colour) { target->clear(colour); }
void adapter_base::draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& matrix)
{
    target->draw_canvas(position, source, matrix);
}
void adapter_base::draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour,
                                 double width, std::uint32_t style)
{
    target->draw_polyline(first, last, colour, width, style);
}
void adapter_base::draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour,
                                double width, std::uint32_t style)
{
    target->draw_polygon(first, last, colour, width, style);
}
void adapter_base::fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour)
{
    target->fill_polygon(first, last, colour);
}
void adapter_base::fill_polygon_with_pattern(const vertex<double>* first, const vertex<double>* last,
                                             subcanvas_ptr pattern)
{
    target->fill_polygon_with_pattern(first, last, pattern);
}
void adapter_base::fill_polygon_gradient(const vertex<double>* first, const vertex<double>* last,
                                         const std::vector<color>& colours)
{
    target->fill_polygon_gradient(first, last, colours);
}
void adapter_base::draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                                double line_width, std::uint32_t style, double rotation)
{
    target->draw_ellipse(centre, width, height, colour, line_width, style, rotation);
}
void adapter_base::fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                                double rotation)
{
    target->fill_ellipse(centre, width, height, colour, rotation);
}
void adapter_base::fill_ellipse_with_pattern(const vertex<double>& centre, double width, double height,
                                             subcanvas_ptr pattern, double rotation)
{
    target->fill_ellipse_with_pattern(centre, width, height, pattern, rotation);
}
void adapter_base::draw_arc(const vertex<double>& centre, double width, double height, double start_angle,
                            double end_angle, const color& colour, double line_width, std::uint32_t style,
                            double rotation)
{
    target->draw_arc(centre, width, height, start_angle, end_angle, colour, line_width, style, rotation);
}
void adapter_base::fill_pie(const vertex<double>& centre, double width, double height, double start_angle,
                            double end_angle, const color& colour, double rotation)
{
    target->fill_pie(centre, width, height, start_angle, end_angle, colour, rotation);
}
// Goes straight to the target's draw_area, not through this object's draw_polygon or
// draw_polyline. A derived adapter that overrides only those two does not see area outlines.
void adapter_base::draw_area(const cg::area& area, const color& colour, double line_width, std::uint32_t style)
{
    target->draw_area(area, colour, line_width, style);
}
void adapter_base::fill_rings(const ring* first, const ring* last, const color& colour)
{
    target->fill_rings(first, last, colour);
}
// Does not pass through this object's fill_rings either, so a derived class that changes filled
// shapes has to override both, as rotate_adapter does.
void adapter_base::fill_area(const cg::area& area, const color& colour) { target->fill_area(area, colour); }
void adapter_base::fill_rings_with_pattern(const ring* first, const ring* last, subcanvas_ptr pattern)
{
    target->fill_rings_with_pattern(first, last, pattern);
}
void adapter_base::fill_area_with_pattern(const cg::area& area, subcanvas_ptr pattern)
{
    target->fill_area_with_pattern(area, pattern);
}
void adapter_base::draw_text(const vertex<double>& position, const std::u16string& text, const color& colour,
                             const font& f, std::uint32_t alignment)
{
    target->draw_text(position, text, colour, f, alignment);
}
void adapter_base::draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                                     const color& colour, const font& f, std::uint32_t alignment)
{
    target->draw_text_rotated(position, angle, text, colour, f, alignment);
}
// Text is measured by the canvas that will draw it, so a layout computed through the adapter
// matches the target's fonts. A turn leaves these lengths alone, which is why rotate_adapter
// inherits them.
double adapter_base::text_width(const std::u16string& text, const font& f) { return target->text_width(text, f); }
double adapter_base::font_ascent(const font& f) { return target->font_ascent(f); }
double adapter_base::font_descent(const font& f) { return target->font_descent(f); }
double adapter_base::font_size(const font& f) { return target->font_size(f); }
double adapter_base::font_line_spacing(const font& f) { return target->font_line_spacing(f); }
// There is one overload for each pixel type because a virtual function cannot be a template. Each
// passes the image on with its type intact, so the target's matching overload is chosen; a new
// pixel type needs its own pair of methods.
void adapter_base::draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                      const bitmap_i<prgba_pixel>& image)
{
    target->draw_image_rotated(position, width, height, angle, image);
}
void adapter_base::draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                      const bitmap_i<rgba_pixel>& image)
{
    target->draw_image_rotated(position, width, height, angle, image);
}
void adapter_base::draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                      const bitmap_i<rgb_pixel>& image)
{
    target->draw_image_rotated(position, width, height, angle, image);
}
void adapter_base::draw_image_rotated(const vertex<double>& position, double width, double height, double angle,
                                      const bitmap_i<indexed_pixel>& image)
{
    target->draw_image_rotated(position, width, height, angle, image);
}
void adapter_base::draw_image(const vertex<double>& position, const bitmap_i<prgba_pixel>& image)
{
    target->draw_image(position, image);
}
void adapter_base::draw_image(const vertex<double>& position, const bitmap_i<rgba_pixel>& image)
{
    target->draw_image(position, image);
}
void adapter_base::draw_image(const vertex<double>& position, const bitmap_i<rgb_pixel>& image)
{
    target->draw_image(position, image);
}
void adapter_base::draw_image(const vertex<double>& position, const bitmap_i<indexed_pixel>& image)
{
    target->draw_image(position, image);
}

// The matrix and the number hold the same turn in two forms: points need the matrix, while
// ellipses and text take a plain angle. Both are initialised from the parameter angle_, not from
// each other, so the order of the members does not matter.
rotate_adapter::rotate_adapter(base& target_, const vertex<double>& centre, double angle_)
    : adapter_base(target_), angle(angle_), rotation(rotation_about(centre, angle_))
{
}

// Copies the range [first, last) through the matrix, keeping the number and order of the points;
// no closing point is added. With a half turn about (10, 10), the point (12, 10) becomes (8, 10),
// up to rounding. The caller's points are not modified.
ring rotate_adapter::mapped(const vertex<double>* first, const vertex<double>* last) const
{
    ring out;
    // last must not lie before first: the negative difference would turn into a huge size here. An
    // empty range reserves nothing and gives an empty ring.
    out.reserve(static_cast<std::size_t>(last - first));
    for (const vertex<double>* p = first; p != last; ++p)
        out.push_back(rotation(*p));
    return out;
}

void rotate_adapter::draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour,
                                   double width, std::uint32_t style)
{
    // The mapped points need a named local, since the target receives bare pointers into it. They
    // are valid only until this method returns.
    const ring m = mapped(first, last);
    target->draw_polyline(m.data(), m.data() + m.size(), colour, width, style);
}
void rotate_adapter::draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour,
                                  double width, std::uint32_t style)
{
    const ring m = mapped(first, last);
    target->draw_polygon(m.data(), m.data() + m.size(), colour, width, style);
}
void rotate_adapter::fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour)
{
    const ring m = mapped(first, last);
    target->fill_polygon(m.data(), m.data() + m.size(), colour);
}
// Width and height stay as they are because a rotation keeps lengths; only the centre moves and
// the tilt grows. With angle 0.5 and rot 0.25 the target gets 0.75. The parameter is called rot
// because one named rotation would hide the matrix that is called on the centre.
void rotate_adapter::draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                                  double line_width, std::uint32_t style, double rot)
{
    target->draw_ellipse(rotation(centre), width, height, colour, line_width, style, angle + rot);
}
void rotate_adapter::fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                                  double rot)
{
    target->fill_ellipse(rotation(centre), width, height, colour, angle + rot);
}
// The start and end angles go through untouched and the turn enters by the last argument alone.
// Adding it to them as well would count it twice.
void rotate_adapter::draw_arc(const vertex<double>& centre, double width, double height, double start_angle,
                              double end_angle, const color& colour, double line_width, std::uint32_t style,
                              double rot)
{
    target->draw_arc(rotation(centre), width, height, start_angle, end_angle, colour, line_width, style, angle + rot);
}
void rotate_adapter::fill_pie(const vertex<double>& centre, double width, double height, double start_angle,
                              double end_angle, const color& colour, double rot)
{
    target->fill_pie(rotation(centre), width, height, start_angle, end_angle, colour, angle + rot);
}
// Each ring is mapped separately and the order is kept, so the target can still tell the first
// ring from the later ones. An empty range still reaches the target, as an empty range.
void rotate_adapter::fill_rings(const ring* first, const ring* last, const color& colour)
{
    std::vector<ring> rings;
    rings.reserve(static_cast<std::size_t>(last - first));
    for (const ring* r = first; r != last; ++r)
        rings.push_back(mapped(r->data(), r->data() + r->size()));
    // The outer vector owns all the mapped rings and must live through this call, because the
    // target reads them by pointer.
    target->fill_rings(rings.data(), rings.data() + rings.size(), colour);
}
// Builds plain rings from the area's rings and so ends in the target's fill_rings, not its
// fill_area. An area without rings results in a call with an empty range.
void rotate_adapter::fill_area(const cg::area& area, const color& colour)
{
    std::vector<ring> rings;
    rings.reserve(area.size());
    for (const cg::area_ring& r : area)
        rings.push_back(mapped(r.data(), r.data() + r.size()));
    target->fill_rings(rings.data(), rings.data() + rings.size(), colour);
}
void rotate_adapter::fill_area_with_pattern(const cg::area&, subcanvas_ptr) {}
// The plain draw_text has no angle to pass the turn in, so the call changes to draw_text_rotated
// with the adapter's angle alone. Mapping only the position would move the text but leave it
// unturned.
void rotate_adapter::draw_text(const vertex<double>& position, const std::u16string& text, const color& colour,
                               const font& f, std::uint32_t alignment)
{
    target->draw_text_rotated(rotation(position), angle, text, colour, f, alignment);
}
// The text's own angle is added to the adapter's: 0.5 and 0.1 give 0.6. The parameter is named
// text_angle so that angle still means the member.
void rotate_adapter::draw_text_rotated(const vertex<double>& position, double text_angle, const std::u16string& text,
                                       const color& colour, const font& f, std::uint32_t alignment)
{
    target->draw_text_rotated(rotation(position), angle + text_angle, text, colour, f, alignment);
}

} // namespace Hvl::canvas
