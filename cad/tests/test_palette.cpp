// Colour palettes: the fixed tables, the lookups and the nearest-colour search.

#include "cad/colour_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using Hvl::color;
using namespace Hvl::cad;

namespace {

// Expects f to throw std::out_of_range with exactly this text.
template <class F>
void expect_out_of_range(F f, const std::string& text)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << text;
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(text, e.what());
    }
}

// Rows of the 256-entry palette as published, 8 entries from the row's first index: a
// compiled-in sample beside the full table of tests/data.
const std::map<unsigned, std::array<std::uint32_t, 8>> sample_rows = {
    {0, {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF}},
    {8, {0x414141, 0x808080, 0xFF0000, 0xFFAAAA, 0xBD0000, 0xBD7E7E, 0x810000, 0x815656}},
    {64, {0x608100, 0x768156, 0x4E6800, 0x5F6845, 0x3B4F00, 0x494F35, 0x7FFF00, 0xD4FFAA}},
    {136, {0x006868, 0x456868, 0x004F4F, 0x354F4F, 0x00BFFF, 0xAAEAFF, 0x008DBD, 0x7EADBD}},
    {200, {0xBF00FF, 0xEAAAFF, 0x8D00BD, 0xAD7EBD, 0x600081, 0x765681, 0x4E0068, 0x5F4568}},
    {248, {0x4F0013, 0x4F353B, 0x333333, 0x505050, 0x696969, 0x828282, 0xBEBEBE, 0xFFFFFF}},
};

// The full published table, kept in tests/data/published/palette_256.md: the markdown
// rows "| 8-15 | 414141 | 808080 | ... |".
std::map<unsigned, std::uint32_t> published_table()
{
    std::map<unsigned, std::uint32_t> table;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/published/palette_256.md");
    std::string line;
    while (std::getline(in, line)) {
        // "| 8-15 | 414141 | 808080 | ... |": the first index, then eight hex cells.
        std::istringstream cells(line);
        std::string cell;
        unsigned first = 0;
        unsigned last = 0;
        char dash = 0;
        cells >> cell; // leading "|"
        if (!(cells >> first >> dash >> last) || dash != '-' || last != first + 7)
            continue;
        std::vector<std::uint32_t> values;
        while (cells >> cell)
            if (cell != "|")
                values.push_back(static_cast<std::uint32_t>(std::stoul(cell, nullptr, 16)));
        if (values.size() == 8)
            for (unsigned k = 0; k < 8; ++k)
                table[first + k] = values[k];
    }
    return table;
}

} // namespace

TEST(Palette, SampleRowsOfTheLargePalette)
{
    for (const auto& [first, values] : sample_rows)
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_EQ(values[k], vga_rgb(first + k)) << "index " << first + k;
}

TEST(Palette, LargePaletteEqualsThePublishedTable)
{
    const auto table = published_table();
    ASSERT_EQ(256u, table.size());
    for (const auto& [index, value] : table)
        EXPECT_EQ(value, vga_rgb(index)) << "index " << index;
    // The reference and the compiled-in sample must agree, or one of them is stale.
    for (const auto& [first, values] : sample_rows)
        for (unsigned k = 0; k < 8; ++k)
            EXPECT_EQ(values[k], table.at(first + k));
}

TEST(Palette, EgaTable)
{
    const std::uint32_t expected[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    for (unsigned i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], ega_rgb(i)) << i;
}

TEST(Palette, ColoursFromEntries)
{
    EXPECT_EQ(color(1, 1, 1, 1), ega_color(15));
    EXPECT_EQ(color(170.0f / 255.0f, 0, 0, 1), ega_color(4));
    // Red is the high byte of the entry, blue the low one.
    EXPECT_EQ(color(0, 0, 170.0f / 255.0f, 1), ega_color(1));
    EXPECT_EQ(color(0x81 / 255.0f, 0x56 / 255.0f, 0x60 / 255.0f, 1), vga_color(245));
}

TEST(Palette, IndexOutOfRange)
{
    expect_out_of_range([] { ega_color(16); }, "ega_color: palette index must be 0..15");
    expect_out_of_range([] { ega_rgb(0xFFFFFFFFu); }, "ega_color: palette index must be 0..15");
    expect_out_of_range([] { vga_color(256); }, "vga_color: palette index must be 0..255");
    expect_out_of_range([] { vga_rgb(256); }, "vga_color: palette index must be 0..255");

    const color fallback(0.25f, 0.5f, 0.75f, 0.125f);
    EXPECT_EQ(fallback, ega_color_or(16, fallback)); // alpha kept as given
    EXPECT_EQ(fallback, vga_color_or(256, fallback));
    EXPECT_EQ(ega_color(15), ega_color_or(15, fallback));
    EXPECT_EQ(vga_color(255), vga_color_or(255, fallback));
    EXPECT_EQ(0x123456u, ega_rgb_or(16, 0x123456));
    EXPECT_EQ(0xFFFFFFu, ega_rgb_or(15, 0x123456));
    EXPECT_EQ(0x123456u, vga_rgb_or(256, 0x123456));
    EXPECT_EQ(0x4F353Bu, vga_rgb_or(249, 0x123456));
}

TEST(Palette, NearestIndex)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        color colour;
        std::uint32_t vga;
        std::uint32_t ega;
    } cases[] = {
        {{1, 0, 0, 1}, 1, 4},          // exact red is entry 1 and again 10: the first wins
        {{0, 0, 1, 0}, 5, 1},          // alpha plays no part
        {{1, 1, 1, 1}, 7, 15},         // white: 7 before 255
        {{0.5f, 0.5f, 0.5f, 1}, 9, 8}, // EGA: 8 lies a hair closer than 7 in single precision
        {{nan, 0, 0, 1}, 0, 0},        // never the best
        {{0, 0, 0, 1}, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.vga, nearest_vga_index(c.colour)) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
        EXPECT_EQ(c.ega, nearest_ega_index(c.colour)) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
    }
    // Every entry finds itself or the first entry of the same colour.
    for (std::uint32_t i = 0; i < 256; ++i)
        EXPECT_EQ(vga_rgb(nearest_vga_index(vga_color(i))), vga_rgb(i)) << i;
    for (std::uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i, nearest_ega_index(ega_color(i)));
}

TEST(Palette, NearestSearchOverAnyPalette)
{
    EXPECT_EQ(0u, nearest_palette_index(color(1, 1, 1, 1), 0, [](std::uint32_t) { return color(); }));
    // Two equal entries: the earlier wins.
    auto twins = [](std::uint32_t i) { return i == 0 ? color(0, 0, 0, 1) : color(0.5f, 0.5f, 0.5f, 1); };
    EXPECT_EQ(1u, nearest_palette_index(color(0.6f, 0.6f, 0.6f, 1), 3, twins));
}
