#pragma once
// Colour scales kept as text in a CAD model's `cscl` attribute:
// "LOW|v1:RRGGBB|v2:RRGGBB|...|HIGH".

#include <string>

#include "cad/color.h"
#include "draw2d/interpolate_map.h"

namespace Hvl::cad::draw2d {

// The scale as a ramp. Values below the smallest entry take LOW (after a ramp of width 1e-5),
// values above the largest take HIGH; a value repeated makes a sharp step to its second colour.
// Fewer than three tokens give an empty ramp. A colour that is not at most 8 hex digits throws
// the hex conversion's exceptions (Hvl::hex_error, Hvl::hex_overflow). An entry whose number
// cannot be read is skipped.
interpolate_map<float, color> parse_color_scale(const std::string& text);

} // namespace Hvl::cad::draw2d
