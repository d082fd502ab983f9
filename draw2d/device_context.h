#pragma once
// Drawings painted into a device context: rendered at 3000 pixels per metre into an RGBA
// bitmap of the rectangle's size through a GDI+ canvas, then drawn on the device context.

#include "cad/color.h"
#include "cad/render_service.h"
#include "draw2d/model.h"
#include "platform/win32/Types.h"

class CDC;

namespace Hvl::cad
{

// The arguments CZmtFile::Render hands through; a null pointer means opaque white with labels.
struct render_arguments {
    Hvl::color background{1, 1, 1, 1};
    bool suppress_labels = false;
};

} // namespace Hvl::cad

namespace Hvl::cad::draw2d
{

// A rectangle without positive width and height throws std::logic_error
// "invalid width/height passed to quick_draw()" before any bitmap is made; nothing reaches
// the device context on any error.
void render_drawing_to_dc(const cad::primitive& model, HDC dc, const RECT& rect, const Hvl::color& background,
                          bool suppress_labels);
// dc_object may be null: a null handle.
void render_drawing_to_cdc(const cad::primitive& model, const CDC* dc_object, const RECT& rect,
                           const Hvl::color& background, bool suppress_labels);
void render_draw2d_to_dc(const primitive& drawing, HDC dc, const RECT& rect, const Hvl::color& background,
                         bool suppress_labels);
void render_draw2d_to_cdc(const primitive& drawing, const CDC* dc_object, const RECT& rect,
                          const Hvl::color& background, bool suppress_labels);

} // namespace Hvl::cad::draw2d
