#pragma once
// The two fixed colour palettes of survey lines and older drawings (the 16 EGA colours and
// a 256-entry palette) and the translation between their indexes and drawing colours.

#include <cstdint>
#include <functional>

#include "cad/color.h"

namespace Hvl::cad {

// 256-entry palette. The throwing forms raise std::out_of_range
// "vga_color: palette index must be 0..255" for an index above 255.
color vga_color(std::uint32_t index);
color vga_color_or(std::uint32_t index, const color& fallback);
// 0x00RRGGBB.
std::uint32_t vga_rgb(std::uint32_t index);
std::uint32_t vga_rgb_or(std::uint32_t index, std::uint32_t fallback);
std::uint32_t nearest_vga_index(const color& colour);

// 16-entry EGA palette. The throwing forms raise std::out_of_range
// "ega_color: palette index must be 0..15" for an index above 15.
color ega_color(std::uint32_t index);
color ega_color_or(std::uint32_t index, const color& fallback);
std::uint32_t ega_rgb(std::uint32_t index);
std::uint32_t ega_rgb_or(std::uint32_t index, std::uint32_t fallback);
std::uint32_t nearest_ega_index(const color& colour);

// The index of count entries whose colour lies nearest to colour: squared distance of red,
// green and blue in single precision (alpha ignored). An exact match returns at once; a tie
// keeps the earlier index; a colour that is not a number matches nothing and gives 0.
std::uint32_t nearest_palette_index(const color& colour, std::uint32_t count,
                                    const std::function<color(std::uint32_t)>& palette);

} // namespace Hvl::cad
