#pragma once
// Test helpers of the GDI+ canvas tests: render into an rgba_pixel bitmap and read its
// straight ARGB pixels back once the canvas is gone.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "canvas/gdiplus.h"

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

inline const color black{0, 0, 0, 1};
inline const color red{1, 0, 0, 1};

} // namespace gdiplus_test
