#pragma once
// The device canvas on GDI+: draws on a device context, on a caller's Graphics or
// Image, or straight into a caller's bitmap_i pixels.
//
// One world unit of the Graphics is one millimetre of the canvas: set-up prepends a
// scale of resolution / 1000 to the transform it found there. Pens are the full line
// width the caller gives. GDI+ failures are kept as the Graphics' last status and
// otherwise ignored. One thread at a time per canvas.

#include <memory>
#include <vector>

#include "canvas/base.h"
#include "canvas/gdiplus_resources.h"

namespace Hvl::canvas {

// A colour as GDI+'s ARGB, each channel saturated as color::channel_byte does.
Gdiplus::ARGB to_argb(const color& c);

class gdiplus : public virtual base {
public:
    gdiplus(HDC dc, double resolution_x, double resolution_y);
    // Borrows the caller's Graphics and gives it back with its transform on destruction.
    gdiplus(gdiplus_graphics& graphics, double resolution_x, double resolution_y);
    gdiplus(Gdiplus::GpImage* image, double resolution_x, double resolution_y);
    // Drawing goes into the caller's pixels, which must outlive the canvas; they hold
    // the pixel type's layout once the canvas is gone.
    gdiplus(bitmap_i<rgba_pixel>& bitmap, double resolution_x, double resolution_y);
    gdiplus(bitmap_i<rgb_pixel>& bitmap, double resolution_x, double resolution_y);
    ~gdiplus() override;
    gdiplus(const gdiplus&) = delete;
    gdiplus& operator=(const gdiplus&) = delete;

    void attach_image(Gdiplus::GpImage* image);
    void translate_origin(const vertex<double>& offset);
    // x, y, width, height in metres.
    void set_clip_rect(double x, double y, double width, double height);

    gdiplus_graphics* graphics() const { return graphics_; }
    gdiplus_resources* resources() const { return resources_.get(); }

    subcanvas_ptr create_subcanvas(double width, double height) override;
    bool first_capability() const override { return true; }
    bool supports_gradient_fill() const override { return true; }
    bool third_capability() const override { return true; }
    bool fourth_capability() const override { return true; }
    bool fifth_capability() const override { return true; }
    void begin_draw() override {}
    void end_draw() override {}
    void set_smoothing(bool on) override;
    void fill_clip_with_pattern(subcanvas_ptr pattern) override;
    void clear(const color& colour) override;
    void draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& matrix) override;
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
    // Without a surface: the GDI+ part of a sub-canvas, which supplies both.
    gdiplus();
    // Makes an owned Graphics on the image, a new resource record, and sets up.
    void open_on_image(Gdiplus::GpImage* image);
    void setup_graphics();
    void release();

    gdiplus_graphics* graphics_ = nullptr;
    std::unique_ptr<gdiplus_resources> resources_;

private:
    Gdiplus::GpPen* make_pen(const color& colour, double width, std::uint32_t style);
    void stroke_range(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                      std::uint32_t style,
                      Gdiplus::GpStatus (*call)(Gdiplus::GpGraphics*, Gdiplus::GpPen*, const Gdiplus::GpPointF*, INT));
    // The range as GDI+ points, each vertex mapped by the function; up to 1024 land in
    // the point buffer, more in the temporary vector.
    template <class F>
    const Gdiplus::PointF* convert(const vertex<double>* first, const vertex<double>* last,
                                   std::vector<Gdiplus::PointF>& temporary, F map);
    const Gdiplus::PointF* to_world(const vertex<double>* first, const vertex<double>* last,
                                    std::vector<Gdiplus::PointF>& temporary);
    const Gdiplus::PointF* to_device(const vertex<double>* first, const vertex<double>* last,
                                     std::vector<Gdiplus::PointF>& temporary);
    void add_ring_polygon(Gdiplus::GpPath* path, const vertex<double>* first, const vertex<double>* last, bool device);
    void fill_rings_with(const ring* first, const ring* last, Gdiplus::GpBrush* brush, bool device);
    void restore_millimetres();
    void to_saved_transform();
    Gdiplus::GpTexture* texture_of(const subcanvas_ptr& pattern);
    template <class P>
    void image_at(const vertex<double>& position, const bitmap_i<P>& image, Gdiplus::PixelFormat format);
    template <class P>
    void image_rotated(const vertex<double>& position, double width, double height, double angle,
                       const bitmap_i<P>& image, Gdiplus::PixelFormat format);
    Gdiplus::GpFont* make_font(const font& f, bool for_drawing);
    template <class F>
    void rotated_about(const vertex<double>& centre, double rotation, F draw);
    template <class P>
    void open_on_pixels(bitmap_i<P>& bitmap, Gdiplus::PixelFormat format);

    std::unique_ptr<gdiplus_graphics> own_graphics_;
};

} // namespace Hvl::canvas
