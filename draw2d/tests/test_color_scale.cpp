#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw2d/color_scale.h"
#include "foundation/hex.h"

using Hvl::color;
using Hvl::cad::draw2d::parse_color_scale;

namespace
{

void expect_scale_colour(const color& got, float r, float g, float b)
{
    EXPECT_FLOAT_EQ(got.r, r);
    EXPECT_FLOAT_EQ(got.g, g);
    EXPECT_FLOAT_EQ(got.b, b);
    EXPECT_FLOAT_EQ(got.a, 1.0f);
}

TEST(ColorScale, EntriesWithOuterRampsAndInterpolation)
{
    const auto scale = parse_color_scale("000000|0:0000FF|100:FF0000|FFFFFF");
    ASSERT_EQ(scale.size(), 4u);
    auto it = scale.begin();
    EXPECT_EQ(it->first, -0.00001f);
    expect_scale_colour(it->second, 0, 0, 0);
    ++it;
    EXPECT_EQ(it->first, 0.0f);
    expect_scale_colour(it->second, 0, 0, 1);
    ++it;
    EXPECT_EQ(it->first, 100.0f);
    expect_scale_colour(it->second, 1, 0, 0);
    ++it;
    EXPECT_EQ(it->first, 100.0f + 0.00001f);
    expect_scale_colour(it->second, 1, 1, 1);
    expect_scale_colour(scale.query(50.0f), 0.5f, 0.0f, 0.5f);
}

TEST(ColorScale, RepeatedValuesStepAndTheOuterColourWins)
{
    // 10 red, 10.00001 green, then the high colour under 10.00001 too.
    const auto twice = parse_color_scale("000000|10:FF0000|10:00FF00|FFFFFF");
    ASSERT_EQ(twice.size(), 3u);
    expect_scale_colour(twice.at(10.0f), 1, 0, 0);
    expect_scale_colour(twice.at(10.0f + 0.00001f), 1, 1, 1);

    // A third entry for the same value replaces the second one's colour.
    const auto thrice = parse_color_scale("000000|10:FF0000|10:00FF00|10:0000FF|20:FFFF00|FFFFFF");
    expect_scale_colour(thrice.at(10.0f), 1, 0, 0);
    expect_scale_colour(thrice.at(10.0f + 0.00001f), 0, 0, 1);

    // Above 256 the step is lost in rounding: outer colours replace the extreme entries,
    // a repeated value replaces its first colour.
    const auto large = parse_color_scale("000000|300:FF0000|300:00FF00|400:0000FF|FFFFFF");
    ASSERT_EQ(large.size(), 2u);
    expect_scale_colour(large.at(300.0f), 0, 0, 0);
    expect_scale_colour(large.at(400.0f), 1, 1, 1);
}

TEST(ColorScale, TokenForms)
{
    struct token_case {
        std::string text;
        std::size_t entries; // map size
    };
    const std::vector<token_case> cases = {
        {"FF0000|0000FF", 0},               // two tokens
        {"", 0},                            // one empty token
        {"000000|12.5:FF0000|FFFFFF", 3},   // colon separator
        {"000000|12.5 , ff0000|FFFFFF", 3}, // blanks around the separator
        {"000000|abc:FF0000|FFFFFF", 0},    // the number cannot be read: skipped
        {"000000|abc:FF0000|5:00FF00|FFFFFF", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto scale = parse_color_scale(c.text);
        EXPECT_EQ(scale.size(), c.entries);
        if (c.entries == 3 && scale.contains(12.5f))
            expect_scale_colour(scale.at(12.5f), 1, 0, 0);
    }
    // The separator read takes the first F, so the colour read is "F0000": red 15/255.
    const auto blank = parse_color_scale("000000|12.5 FF0000|FFFFFF");
    ASSERT_TRUE(blank.contains(12.5f));
    expect_scale_colour(blank.at(12.5f), 15.0f / 255.0f, 0.0f, 0.0f);
}

TEST(ColorScale, TopByteIgnored)
{
    const auto scale = parse_color_scale("80FF0000|1:80FF0000|FFFFFF");
    expect_scale_colour(scale.at(1.0f), 1, 0, 0);
    expect_scale_colour(scale.begin()->second, 1, 0, 0);
}

TEST(ColorScale, BadColoursThrowTheHexConversionsExceptions)
{
    EXPECT_THROW(parse_color_scale("#000000|0:0000FF|FFFFFF"), Hvl::hex_error);
    EXPECT_THROW(parse_color_scale("000000|0:0x0000FF|FFFFFF"), Hvl::hex_error);
    EXPECT_THROW(parse_color_scale("000000|0:0000FF|FFFFFFFFF"), Hvl::hex_overflow);
    // The outer colours are read before the entries.
    EXPECT_THROW(parse_color_scale("000000|0:0000FF|GG"), Hvl::hex_error);
}

} // namespace
