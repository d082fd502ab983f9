#include "cad/colour_palette.h"

#include <array>
#include <limits>
#include <stdexcept>

namespace Hvl::cad {

namespace {

constexpr std::array<std::uint32_t, 16> ega_palette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA, // 0-7
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF, // 8-15
};

// 0 black; 1-7 the primaries and white; 8, 9 greys; 10-249 twenty-four hues 15 degrees
// apart from red, ten entries each (saturated and pale at five brightness levels);
// 250-255 greys from dark to white.
constexpr std::array<std::uint32_t, 256> vga_palette = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, // 0-7
    0x414141, 0x808080, 0xFF0000, 0xFFAAAA, 0xBD0000, 0xBD7E7E, 0x810000, 0x815656, // 8-15
    0x680000, 0x684545, 0x4F0000, 0x4F3535, 0xFF3F00, 0xFFBFAA, 0xBD2E00, 0xBD8D7E, // 16-23
    0x811F00, 0x816056, 0x681900, 0x684E45, 0x4F1300, 0x4F3B35, 0xFF7F00, 0xFFD4AA, // 24-31
    0xBD5E00, 0xBD9D7E, 0x814000, 0x816B56, 0x683400, 0x685645, 0x4F2700, 0x4F4235, // 32-39
    0xFFBF00, 0xFFEAAA, 0xBD8D00, 0xBDAD7E, 0x816000, 0x817656, 0x684E00, 0x685F45, // 40-47
    0x4F3B00, 0x4F4935, 0xFFFF00, 0xFFFFAA, 0xBDBD00, 0xBDBD7E, 0x818100, 0x818156, // 48-55
    0x686800, 0x686845, 0x4F4F00, 0x4F4F35, 0xBFFF00, 0xEAFFAA, 0x8DBD00, 0xADBD7E, // 56-63
    0x608100, 0x768156, 0x4E6800, 0x5F6845, 0x3B4F00, 0x494F35, 0x7FFF00, 0xD4FFAA, // 64-71
    0x5EBD00, 0x9DBD7E, 0x408100, 0x6B8156, 0x346800, 0x566845, 0x274F00, 0x424F35, // 72-79
    0x3FFF00, 0xBFFFAA, 0x2EBD00, 0x8DBD7E, 0x1F8100, 0x608156, 0x196800, 0x4E6845, // 80-87
    0x134F00, 0x3B4F35, 0x00FF00, 0xAAFFAA, 0x00BD00, 0x7EBD7E, 0x008100, 0x568156, // 88-95
    0x006800, 0x456845, 0x004F00, 0x354F35, 0x00FF3F, 0xAAFFBF, 0x00BD2E, 0x7EBD8D, // 96-103
    0x00811F, 0x568160, 0x006819, 0x45684E, 0x004F13, 0x354F3B, 0x00FF7F, 0xAAFFD4, // 104-111
    0x00BD5E, 0x7EBD9D, 0x008140, 0x56816B, 0x006834, 0x456856, 0x004F27, 0x354F42, // 112-119
    0x00FFBF, 0xAAFFEA, 0x00BD8D, 0x7EBDAD, 0x008160, 0x568176, 0x00684E, 0x45685F, // 120-127
    0x004F3B, 0x354F49, 0x00FFFF, 0xAAFFFF, 0x00BDBD, 0x7EBDBD, 0x008181, 0x568181, // 128-135
    0x006868, 0x456868, 0x004F4F, 0x354F4F, 0x00BFFF, 0xAAEAFF, 0x008DBD, 0x7EADBD, // 136-143
    0x006081, 0x567681, 0x004E68, 0x455F68, 0x003B4F, 0x35494F, 0x007FFF, 0xAAD4FF, // 144-151
    0x005EBD, 0x7E9DBD, 0x004081, 0x566B81, 0x003468, 0x455668, 0x00274F, 0x35424F, // 152-159
    0x003FFF, 0xAABFFF, 0x002EBD, 0x7E8DBD, 0x001F81, 0x566081, 0x001968, 0x454E68, // 160-167
    0x00134F, 0x353B4F, 0x0000FF, 0xAAAAFF, 0x0000BD, 0x7E7EBD, 0x000081, 0x565681, // 168-175
    0x000068, 0x454568, 0x00004F, 0x35354F, 0x3F00FF, 0xBFAAFF, 0x2E00BD, 0x8D7EBD, // 176-183
    0x1F0081, 0x605681, 0x190068, 0x4E4568, 0x13004F, 0x3B354F, 0x7F00FF, 0xD4AAFF, // 184-191
    0x5E00BD, 0x9D7EBD, 0x400081, 0x6B5681, 0x340068, 0x564568, 0x27004F, 0x42354F, // 192-199
    0xBF00FF, 0xEAAAFF, 0x8D00BD, 0xAD7EBD, 0x600081, 0x765681, 0x4E0068, 0x5F4568, // 200-207
    0x3B004F, 0x49354F, 0xFF00FF, 0xFFAAFF, 0xBD00BD, 0xBD7EBD, 0x810081, 0x815681, // 208-215
    0x680068, 0x684568, 0x4F004F, 0x4F354F, 0xFF00BF, 0xFFAAEA, 0xBD008D, 0xBD7EAD, // 216-223
    0x810060, 0x815676, 0x68004E, 0x68455F, 0x4F003B, 0x4F3549, 0xFF007F, 0xFFAAD4, // 224-231
    0xBD005E, 0xBD7E9D, 0x810040, 0x81566B, 0x680034, 0x684556, 0x4F0027, 0x4F3542, // 232-239
    0xFF003F, 0xFFAABF, 0xBD002E, 0xBD7E8D, 0x81001F, 0x815660, 0x680019, 0x68454E, // 240-247
    0x4F0013, 0x4F353B, 0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF, // 248-255
};

static_assert(ega_palette.size() == 16 && vga_palette.size() == 256);

color from_rgb(std::uint32_t value)
{
    return color(static_cast<float>((value >> 16) & 255u) / 255.0f, static_cast<float>((value >> 8) & 255u) / 255.0f,
                 static_cast<float>(value & 255u) / 255.0f, 1.0f);
}

} // namespace

color vga_color(std::uint32_t index) { return from_rgb(vga_rgb(index)); }

color vga_color_or(std::uint32_t index, const color& fallback)
{
    return index < vga_palette.size() ? from_rgb(vga_palette[index]) : fallback;
}

std::uint32_t vga_rgb(std::uint32_t index)
{
    if (index >= vga_palette.size())
        throw std::out_of_range("vga_color: palette index must be 0..255");
    return vga_palette[index];
}

std::uint32_t vga_rgb_or(std::uint32_t index, std::uint32_t fallback)
{
    return index < vga_palette.size() ? vga_palette[index] : fallback;
}

std::uint32_t nearest_vga_index(const color& colour)
{
    return nearest_palette_index(colour, 256, [](std::uint32_t i) { return vga_color(i); });
}

color ega_color(std::uint32_t index) { return from_rgb(ega_rgb(index)); }

color ega_color_or(std::uint32_t index, const color& fallback)
{
    return index < ega_palette.size() ? from_rgb(ega_palette[index]) : fallback;
}

std::uint32_t ega_rgb(std::uint32_t index)
{
    if (index >= ega_palette.size())
        throw std::out_of_range("ega_color: palette index must be 0..15");
    return ega_palette[index];
}

std::uint32_t ega_rgb_or(std::uint32_t index, std::uint32_t fallback)
{
    return index < ega_palette.size() ? ega_palette[index] : fallback;
}

std::uint32_t nearest_ega_index(const color& colour)
{
    return nearest_palette_index(colour, 16, [](std::uint32_t i) { return ega_color(i); });
}

std::uint32_t nearest_palette_index(const color& colour, std::uint32_t count,
                                    const std::function<color(std::uint32_t)>& palette)
{
    if (count < 1)
        return 0;
    float best_distance = std::numeric_limits<float>::max();
    std::uint32_t best_index = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const color p = palette(i);
        // Single precision in this order of additions, so that near ties (EGA 7 and 8 for
        // mid grey) fall the same way everywhere.
        const float dr = p.r - colour.r;
        const float dg = p.g - colour.g;
        const float db = p.b - colour.b;
        const float d = (dr * dr + dg * dg) + db * db;
        if (d == 0.0f)
            return i;
        if (d < best_distance) {
            best_distance = d;
            best_index = i;
        }
    }
    return best_index;
}

} // namespace Hvl::cad
