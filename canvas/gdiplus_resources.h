#pragma once
// The per-canvas record of the GDI+ canvas: font families and their corrections, the
// vertex staging buffer, the bitmap over a caller's pixels and the transform the canvas
// found on its Graphics.

#include <array>

#include "platform/gdiplus/GdiPlusFlat.h"

namespace Hvl::canvas {

// The Graphics a canvas draws with and the last failure of a call on it. A canvas
// reports no failure: they are kept here, and later calls go on.
struct gdiplus_graphics {
    Gdiplus::GpGraphics* native = nullptr;
    Gdiplus::GpStatus last_status = Gdiplus::Ok;

    Gdiplus::GpStatus check(Gdiplus::GpStatus s)
    {
        if (s != Gdiplus::Ok)
            last_status = s;
        return s;
    }
};

// Per-family corrections in ems that move GDI+'s padded text placement and measure onto
// the canvas's alignment rules.
struct text_metrics {
    float ascent_factor = 0.0f;
    float width_correction = 0.0f;
    float offset_x = 0.0f;
    float offset_y = 0.0f;
};

inline constexpr std::size_t point_buffer_size = 1024;

class gdiplus_resources {
public:
    // Finds the three families; throws std::runtime_error "canvas::gdiplus: missing
    // system fonts" when one stays missing.
    gdiplus_resources();
    ~gdiplus_resources();
    gdiplus_resources(const gdiplus_resources&) = delete;
    gdiplus_resources& operator=(const gdiplus_resources&) = delete;

    std::array<Gdiplus::GpFontFamily*, 3> families{};
    std::array<text_metrics, 3> metrics{};
    std::array<Gdiplus::PointF, point_buffer_size> point_buffer{};
    Gdiplus::GpBitmap* owned_bitmap = nullptr;
    Gdiplus::GpMatrix* saved_transform = nullptr;
    bool owns_graphics = true;
};

} // namespace Hvl::canvas
