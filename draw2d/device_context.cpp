/*
 * Paints a drawing on a device context by way of an intermediate bitmap. The public functions
 * differ in the type of drawing and the kind of handle they accept, and all end in render_to_dc,
 * which checks the rectangle, lets quick_draw fill the bitmap and then puts it on the device
 * context in one step. During static initialisation the render service is also registered with the
 * CAD library, which leads its calls into the same path.
 */
#include "draw2d/device_context.h"

#include <cstdint>
#include <stdexcept>

#include "cad/primitives.h"
#include "canvas/bitmap.h"
#include "canvas/gdiplus.h"
#include "draw2d/quick_draw.h"
#include "platform/mfc/DC.h"

namespace Hvl::cad::draw2d
{

namespace
{

// Bitmap, both canvases and the target box must share this figure, or the image would be scaled
// when it is drawn.
constexpr double pixels_per_metre = 3000.0;

template <class Drawing>
void render_to_dc(const Drawing& drawing, HDC dc, const RECT& rect, const Hvl::color& background,
                  bool suppress_labels)
{
    // In 64 bits and checked before the bitmap is made: an inverted rectangle would
    // otherwise become a huge unsigned size.
    const std::int64_t w = static_cast<std::int64_t>(rect.right) - rect.left;
    const std::int64_t h = static_cast<std::int64_t>(rect.bottom) - rect.top;
    if (w <= 0 || h <= 0)
        throw std::logic_error("invalid width/height passed to quick_draw()");
    // In metres and starting at zero, since the bitmap knows nothing of the rectangle's position:
    // 600 pixels become 0.2.
    const box target{0.0, 0.0, static_cast<double>(w) / pixels_per_metre,
                     static_cast<double>(h) / pixels_per_metre};
    canvas::bitmap<canvas::rgba_pixel> image(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h));
    image.resolution_x = pixels_per_metre;
    image.resolution_y = pixels_per_metre;
    {
        // The inner scope ends this canvas before the bitmap is read for the device context.
        canvas::gdiplus onto_image(image, pixels_per_metre, pixels_per_metre);
        quick_draw(drawing, onto_image, target, background, suppress_labels);
    }
    canvas::gdiplus onto_dc(dc, pixels_per_metre, pixels_per_metre);
    // Only here does the rectangle's position count: a left edge of 300 pixels places the image at
    // 0.1.
    onto_dc.draw_image(vertex<double>(rect.left / pixels_per_metre, rect.top / pixels_per_metre), image);
}

HDC handle_of(const CDC* dc_object)
{
    return dc_object != nullptr ? dc_object->GetSafeHdc() : nullptr;
}

// What CZmtFile::Render reaches through the CAD library's render service.
void render_service(const cad::group& root, cad::device_context dc, const RECT& target,
                    const cad::render_arguments* arguments)
{
    // A named local, because the reference below may bind to it and has to stay valid through the
    // call.
    const cad::render_arguments defaults;
    const cad::render_arguments& a = arguments != nullptr ? *arguments : defaults;
    render_drawing_to_dc(root, static_cast<HDC>(dc), target, a.background, a.suppress_labels);
}

struct render_service_installer {
    render_service_installer() { cad::set_render_drawing_to_dc(render_service); }
};
// Constructing this object is what registers the service. That may happen before other files'
// static objects exist, so the constructor should not rely on them.
const render_service_installer installer;

} // namespace

void render_drawing_to_dc(const cad::primitive& model, HDC dc, const RECT& rect, const Hvl::color& background,
                          bool suppress_labels)
{
    render_to_dc(model, dc, rect, background, suppress_labels);
}

void render_drawing_to_cdc(const cad::primitive& model, const CDC* dc_object, const RECT& rect,
                           const Hvl::color& background, bool suppress_labels)
{
    render_to_dc(model, handle_of(dc_object), rect, background, suppress_labels);
}

void render_draw2d_to_dc(const primitive& drawing, HDC dc, const RECT& rect, const Hvl::color& background,
                         bool suppress_labels)
{
    render_to_dc(drawing, dc, rect, background, suppress_labels);
}

void render_draw2d_to_cdc(const primitive& drawing, const CDC* dc_object, const RECT& rect,
                          const Hvl::color& background, bool suppress_labels)
{
    render_to_dc(drawing, handle_of(dc_object), rect, background, suppress_labels);
}

} // namespace Hvl::cad::draw2d

// Named in the library's link options, so that every program linking the library keeps this
// file and its installer of the render service.
extern "C" const int hvl_draw2d_render_anchor = 1;
