#pragma once
// Colour with opacity as four floats in 0..1, and its two packed 32-bit forms.

#include <cstdint>

namespace Hvl {

struct color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr color() = default;
    constexpr color(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

    // Red in the low byte: r | g << 8 | b << 16 | a << 24 (bytes R, G, B, A in memory).
    std::uint32_t to_rgba32() const;
    // Blue in the low byte: b | g << 8 | r << 16 | a << 24 (bytes B, G, R, A in memory).
    std::uint32_t to_bgra32() const;

    static color from_rgba32(std::uint32_t value);
    static color from_bgra32(std::uint32_t value);

    // One channel as a byte: the value times 255 in single precision, truncated toward zero.
    // Values outside 0..1 saturate (and NaN gives 0) instead of wrapping round.
    static std::uint8_t channel_byte(float value);

    friend bool operator==(const color& x, const color& y)
    {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    friend bool operator!=(const color& x, const color& y) { return !(x == y); }
};

} // namespace Hvl
