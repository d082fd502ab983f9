#pragma once
// An off-screen surface of the GDI+ canvas: a 32-bit ARGB bitmap of trunc(w × rx) by
// trunc(h × ry) pixels at its parent's resolution, drawn with the GDI+ canvas's own
// operations, placed with draw_canvas or tiled as a pattern.

#include "canvas/gdiplus.h"

namespace Hvl::canvas {

class gdiplus_subcanvas : public subcanvas, public gdiplus {
public:
    // A size that is not finite, not positive in pixels or beyond the surface limit
    // gives a sub-canvas without bitmap, which draws nothing.
    gdiplus_subcanvas(const gdiplus& parent, double width, double height);
    ~gdiplus_subcanvas() override;

    // Null when the size gave no pixels.
    Gdiplus::GpBitmap* bitmap() const { return bitmap_; }

private:
    Gdiplus::GpBitmap* bitmap_ = nullptr;
};

} // namespace Hvl::canvas
