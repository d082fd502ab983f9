#include "draw2d/color_scale.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

#include "foundation/hex.h"

namespace Hvl::cad::draw2d
{

namespace
{

// Step between an entry and the one that repeats it, and the width of the outer ramps.
constexpr float scale_step = 0.00001f;

color colour_of_hex(const std::string& digits)
{
    // The top byte is ignored: scales are opaque.
    return color::from_bgra32(hex_to_uint32(digits) | 0xFF000000u);
}

std::vector<std::string> split_at_bars(const std::string& text)
{
    std::vector<std::string> tokens;
    std::string::size_type start = 0;
    for (;;) {
        const auto bar = text.find('|', start);
        if (bar == std::string::npos) {
            tokens.push_back(text.substr(start));
            return tokens;
        }
        tokens.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
}

} // namespace

interpolate_map<float, color> parse_color_scale(const std::string& text)
{
    interpolate_map<float, color> scale;
    const std::vector<std::string> tokens = split_at_bars(text);
    if (tokens.size() < 3)
        return scale;

    // Both outer colours first: a bad one throws whatever the entries hold.
    const color low = colour_of_hex(tokens.front());
    const color high = colour_of_hex(tokens.back());

    float lowest = std::numeric_limits<float>::max();
    float highest = -std::numeric_limits<float>::max();
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
        std::istringstream entry(tokens[i]);
        float value = 0.0f;
        if (!(entry >> value))
            continue;
        char separator = 0;
        entry >> separator;
        std::string digits;
        entry >> digits;
        const color c = colour_of_hex(digits);
        if (scale.contains(value))
            scale[value + scale_step] = c;
        else
            scale[value] = c;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    if (highest >= lowest) {
        scale[lowest - scale_step] = low;
        scale[highest + scale_step] = high;
    }
    return scale;
}

} // namespace Hvl::cad::draw2d
