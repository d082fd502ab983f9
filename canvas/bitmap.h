#pragma once
// Pixel types and images handed to the canvas's image operations.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Hvl::canvas {

// 32-bit premultiplied ARGB.
struct prgba_pixel {
    std::uint32_t value = 0;
};
// 32-bit ARGB as the device canvas lays it out (alpha in the high byte); 0 is transparent black.
struct rgba_pixel {
    std::uint32_t value = 0;
};
// 24-bit RGB, bytes blue, green, red in memory.
struct rgb_pixel {
    std::uint8_t b = 0;
    std::uint8_t g = 0;
    std::uint8_t r = 0;
};
// 8-bit palette index.
struct indexed_pixel {
    std::uint8_t index = 0;
};

static_assert(sizeof(prgba_pixel) == 4);
static_assert(sizeof(rgba_pixel) == 4);
static_assert(sizeof(rgb_pixel) == 3);
static_assert(sizeof(indexed_pixel) == 1);

// An image: rows one after the other, top row first.
template <class P>
class bitmap_i {
public:
    using pixel_type = P;

    // Pixels per metre; 0 means not set.
    double resolution_x = 0.0;
    double resolution_y = 0.0;

    virtual ~bitmap_i() = default;
    virtual std::uint32_t width() const = 0;
    virtual std::uint32_t height() const = 0;
    virtual std::uint32_t bytes_per_row() const { return width() * static_cast<std::uint32_t>(sizeof(P)); }
    virtual P* pixels() = 0;
    virtual const P* pixels() const = 0;
};

// An image that owns its pixels. Only the width is stored; the height follows from the
// pixel count.
template <class P>
class bitmap : public bitmap_i<P> {
public:
    std::vector<P> pixel_data;
    std::uint32_t pixel_width = 0;

    bitmap() = default;
    // width × height pixels of value 0; no height gives width 0 too.
    bitmap(std::uint32_t width, std::uint32_t height)
        : pixel_data(static_cast<std::size_t>(width) * height), pixel_width(height == 0 ? 0 : width)
    {
    }

    std::uint32_t width() const override { return pixel_width; }
    std::uint32_t height() const override
    {
        return pixel_width == 0 ? 0 : static_cast<std::uint32_t>(pixel_data.size() / pixel_width);
    }
    P* pixels() override { return pixel_data.empty() ? nullptr : pixel_data.data(); }
    const P* pixels() const override { return pixel_data.empty() ? nullptr : pixel_data.data(); }
};

} // namespace Hvl::canvas
