/*
 * Packs a colour's four float channels into a 32-bit word, one byte each, and unpacks such words
 * again, with red and blue trading places between the two layouts.
 */
#include "cad/color.h"

namespace Hvl {

std::uint8_t color::channel_byte(float value)
{
    const float scaled = value * 255.0f;
    if (!(scaled > 0.0f)) // also NaN
        return 0;
    // Converting a float too large for a byte is undefined, so such values, infinity included,
    // stop here. A channel of 0.5 scales to 127.5 and gives 127.
    if (scaled >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(scaled);
}

std::uint32_t color::to_rgba32() const
{
    return std::uint32_t(channel_byte(r)) | std::uint32_t(channel_byte(g)) << 8 | std::uint32_t(channel_byte(b)) << 16 |
           std::uint32_t(channel_byte(a)) << 24;
}

std::uint32_t color::to_bgra32() const
{
    return std::uint32_t(channel_byte(b)) | std::uint32_t(channel_byte(g)) << 8 | std::uint32_t(channel_byte(r)) << 16 |
           std::uint32_t(channel_byte(a)) << 24;
}

namespace {
float unit(std::uint32_t value, int shift) { return static_cast<float>(double((value >> shift) & 0xFFu) / 255.0); }
} // namespace

color color::from_rgba32(std::uint32_t value)
{
    return color(unit(value, 0), unit(value, 8), unit(value, 16), unit(value, 24));
}

color color::from_bgra32(std::uint32_t value)
{
    return color(unit(value, 16), unit(value, 8), unit(value, 0), unit(value, 24));
}

} // namespace Hvl
