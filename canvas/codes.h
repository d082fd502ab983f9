#pragma once
// The code tables of the canvas: font families and styles, line styles, text alignment.

#include <cstdint>

namespace Hvl::canvas {

// Indexes the canvas's table of three families directly; other values are not defined.
enum font_family : std::uint32_t {
    sans_serif = 0,
    serif = 1,
    monospace = 2,
};

// Weight code plus twice the slant code; any other value is regular.
enum font_style : std::uint32_t {
    regular = 0,
    bold = 1,
    italic = 2,
    bold_italic = 3,
};

// Any other value is solid.
enum line_style : std::uint32_t {
    solid = 0,
    dash = 1,
    dot = 2,
    dash_dot = 3,
    dash_dot_dot = 4,
};

// The font request of the text operations: size in points (1 pt = 0.00035277777 m).
struct font {
    std::uint32_t family = sans_serif;
    std::uint32_t style = regular;
    float size = 10.0f;

    friend bool operator==(const font&, const font&) = default;
};

// A text alignment code is 3 × row + column. Column 0 puts the left edge at the position,
// 1 the centre, 2 the right edge; row 0 the top of the text, 1 the middle of its ascent,
// 2 its baseline, 3 the bottom of its em box.
struct text_alignment {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

// Codes 0..11 are used; a larger code aligns as row 0 and its column, the code modulo 3.
constexpr text_alignment decode_alignment(std::uint32_t code)
{
    if (code > 11)
        return {0, code % 3};
    return {code / 3, code % 3};
}

} // namespace Hvl::canvas
