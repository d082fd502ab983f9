#include "platform/gtk/RecordedDrawing.h"

#include <cairo.h>

namespace Hvl::gtk
{

namespace
{

void SetColour(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

} // namespace

bool RenderSegmentsToPng(const std::vector<GdiSegment>& segments, int width, int height, COLORREF background,
                         const std::string& path)
{
    if (width <= 0 || height <= 0)
        return false;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(image);
    SetColour(cr, background);
    cairo_paint(cr);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    for (const GdiSegment& s : segments) {
        SetColour(cr, s.colour);
        // Pixel centres, so that a one-pixel line covers whole pixels.
        cairo_move_to(cr, s.x1 + 0.5, s.y1 + 0.5);
        cairo_line_to(cr, s.x2 + 0.5, s.y2 + 0.5);
        if (s.x1 == s.x2 && s.y1 == s.y2) {
            cairo_new_path(cr);
            cairo_rectangle(cr, s.x1, s.y1, 1.0, 1.0);
            cairo_fill(cr);
        } else {
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const bool ok = cairo_surface_write_to_png(image, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(image);
    return ok;
}

} // namespace Hvl::gtk
