#pragma once
// Test helpers of the GDI+ canvas tests: render into an rgba_pixel bitmap and read its
// straight ARGB pixels back once the canvas is gone.

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "canvas/gdiplus.h"
#include "platform/gdiplus/DeviceContext.h"

namespace gdiplus_test {

using Hvl::color;
using Hvl::vertex;
using Hvl::canvas::bitmap;
using Hvl::canvas::rgba_pixel;

struct argb {
    int a = 0, r = 0, g = 0, b = 0;
    friend bool operator==(const argb&, const argb&) = default;
};

inline argb unpack(std::uint32_t v)
{
    return {int(v >> 24), int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF)};
}

// Pixel (x, y) of an image device context (CreateImageDC): premultiplied ARGB32 as cairo keeps it.
inline std::uint32_t dc_pixel(HDC dc, int x, int y)
{
    cairo_surface_t* s = DeviceContextSurface(dc);
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

struct image {
    bitmap<rgba_pixel> pixels;
    argb at(int x, int y) const { return unpack(pixels.pixel_data[std::size_t(y) * pixels.width() + x].value); }
    int alpha(int x, int y) const { return at(x, y).a; }
    // Pixels whose alpha is not 0.
    int inked() const
    {
        int n = 0;
        for (const rgba_pixel& p : pixels.pixel_data)
            n += (p.value >> 24) != 0;
        return n;
    }
    friend bool operator==(const image& a, const image& b)
    {
        if (a.pixels.pixel_data.size() != b.pixels.pixel_data.size())
            return false;
        for (std::size_t i = 0; i < a.pixels.pixel_data.size(); ++i)
            if (a.pixels.pixel_data[i].value != b.pixels.pixel_data[i].value)
                return false;
        return true;
    }
    // The largest difference of any channel of any pixel.
    int max_difference(const image& o) const
    {
        int worst = 0;
        for (std::size_t i = 0; i < pixels.pixel_data.size(); ++i) {
            const argb p = unpack(pixels.pixel_data[i].value), q = unpack(o.pixels.pixel_data[i].value);
            worst = std::max({worst, std::abs(p.a - q.a), std::abs(p.r - q.r), std::abs(p.g - q.g),
                              std::abs(p.b - q.b)});
        }
        return worst;
    }
};

// A canvas over a w × h bitmap at the resolution, drawn by the function and destroyed.
inline image render(int w, int h, double resolution, const std::function<void(Hvl::canvas::gdiplus&)>& draw)
{
    image out{bitmap<rgba_pixel>(w, h)};
    {
        Hvl::canvas::gdiplus c(out.pixels, resolution, resolution);
        draw(c);
    }
    return out;
}

// Premultiplied ARGB pixels, row by row, of a canvas's image and of a cairo surface.
inline std::vector<std::uint32_t> premultiplied(const image& img)
{
    std::vector<std::uint32_t> out;
    for (const auto& p : img.pixels.pixel_data) {
        const argb c = unpack(p.value);
        auto ch = [&](int v) { return std::uint32_t((v * c.a + 127) / 255); };
        out.push_back(std::uint32_t(c.a) << 24 | ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b));
    }
    return out;
}
inline std::vector<std::uint32_t> surface_pixels(cairo_surface_t* s)
{
    cairo_surface_flush(s);
    std::vector<std::uint32_t> out;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(reinterpret_cast<const std::uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x]);
    return out;
}
inline int channel(std::uint32_t v, int i) { return int((v >> (8 * i)) & 0xFF); }

// Pixels of a with ink (alpha of at least 64) that have no ink of b (alpha above 0)
// within one pixel.
inline int ink_outside_dilated(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b, int w, int h)
{
    int outside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if ((a[std::size_t(y) * w + x] >> 24) < 64)
                continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const int u = x + dx, v = y + dy;
                    near = u >= 0 && v >= 0 && u < w && v < h && (b[std::size_t(v) * w + u] >> 24) > 0;
                }
            outside += !near;
        }
    return outside;
}

// A canvas's image against a stored reference PNG of the same size.
struct png_comparison {
    bool loaded = false;
    int ink_outside_reference = 0;
    int reference_ink_outside = 0;
    double mean_difference[4] = {0, 0, 0, 0}; // per premultiplied channel, b g r a
};
// The comparison of two images of the same size, premultiplied ARGB; ink_a and ink_b
// carry each pixel's ink in their top byte.
inline png_comparison compare_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                                     const std::vector<std::uint32_t>& ink_a,
                                     const std::vector<std::uint32_t>& ink_b, int w, int h)
{
    png_comparison c;
    c.loaded = true;
    c.ink_outside_reference = ink_outside_dilated(ink_a, ink_b, w, h);
    c.reference_ink_outside = ink_outside_dilated(ink_b, ink_a, w, h);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int k = 0; k < 4; ++k)
            c.mean_difference[k] += std::abs(channel(a[i], k) - channel(b[i], k)) / double(a.size());
    return c;
}

// A PNG of the given size, or null.
inline cairo_surface_t* load_png(const std::string& path, int w, int h)
{
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(png) != w ||
        cairo_image_surface_get_height(png) != h) {
        cairo_surface_destroy(png);
        return nullptr;
    }
    return png;
}

inline png_comparison compare_with_png(const image& img, const std::string& path)
{
    const int w = int(img.pixels.width()), h = int(img.pixels.height());
    cairo_surface_t* png = load_png(path, w, h);
    if (png == nullptr)
        return {};
    const auto a = premultiplied(img), b = surface_pixels(png);
    cairo_surface_destroy(png);
    return compare_pixels(a, b, a, b, w, h);
}

// Two opaque pictures on a white ground, both stored as PNG files of the same size: ink
// is a pixel's distance from white.
inline png_comparison compare_pictures_on_white(const std::string& path, const std::string& reference)
{
    cairo_surface_t* first = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(first) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(first);
        return {};
    }
    const int w = cairo_image_surface_get_width(first), h = cairo_image_surface_get_height(first);
    cairo_surface_t* second = load_png(reference, w, h);
    if (second == nullptr) {
        cairo_surface_destroy(first);
        return {};
    }
    const auto a = surface_pixels(first), b = surface_pixels(second);
    cairo_surface_destroy(first);
    cairo_surface_destroy(second);
    auto ink = [](const std::vector<std::uint32_t>& pixels) {
        std::vector<std::uint32_t> out;
        out.reserve(pixels.size());
        for (const std::uint32_t v : pixels)
            out.push_back(std::uint32_t(255 - std::min({channel(v, 0), channel(v, 1), channel(v, 2)})) << 24);
        return out;
    };
    return compare_pixels(a, b, ink(a), ink(b), w, h);
}

inline const color black{0, 0, 0, 1};
inline const color red{1, 0, 0, 1};

} // namespace gdiplus_test
