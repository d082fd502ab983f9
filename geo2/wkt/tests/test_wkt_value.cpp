// WKT values: the four comparisons, the text form and the keyword test on
// text ranges.
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Hvl::geo2::wkt::text_range_equals;
using Hvl::geo2::wkt::token;
using Hvl::geo2::wkt::wkt_value;

namespace {

struct value_comparison_case {
    const char* legend;
    wkt_value a;
    wkt_value b;
    bool ignoring_texts;
    bool equals_loose;
    bool equals_strict;
    bool equals_value;
    bool exactly;
};

const value_comparison_case value_comparison_cases[] = {
    {"two quoted names", {"WGS 84", 0}, {"WGS84", 0}, true, true, false, false, false},
    {"the same quoted name", {"WGS 84", 0}, {"WGS 84", 0}, true, true, true, true, true},
    {"quoted names differing in case", {"wgs 84", 0}, {"WGS 84", 0}, true, true, false, false, false},
    {"numbers within 1e-6", {"1.0", 2}, {"1.0000005", 2}, true, true, true, true, false},
    {"numbers 2e-6 apart", {"1.0", 2}, {"1.000002", 2}, false, false, false, false, false},
    {"the texts 1 and 1.0", {"1", 2}, {"1.0", 2}, true, true, true, true, false},
    {"a text and a number of the same text", {"1", 0}, {"1", 2}, false, false, false, false, false},
    {"bare words EAST and WEST", {"EAST", 2}, {"WEST", 2}, false, false, false, false, false},
    {"bare word EAST twice", {"EAST", 2}, {"EAST", 2}, true, true, true, true, true},
    {"a number and a bare word", {"0", 2}, {"EAST", 2}, false, false, false, false, false},
    {"another kind compares exactly", {"abc", 11}, {"abc", 11}, true, true, true, true, true},
    {"another kind, other text", {"abc", 11}, {"abd", 11}, false, false, false, false, false},
    {"two unset values", {}, {}, true, true, true, true, true},
    // Values set by hand may hold what no read tree keeps; each still
    // equals itself, and only itself.
    {"infinity against itself", {"inf", 2}, {"inf", 2}, true, true, true, true, true},
    {"two texts beyond double's range", {"1e309", 2}, {"5e308", 2}, true, true, true, true, false},
    {"the two infinities", {"1e309", 2}, {"-1e309", 2}, false, false, false, false, false},
    {"infinity and the largest double",
     {"inf", 2},
     {"1.7976931348623157e308", 2},
     false,
     false,
     false,
     false,
     false},
    {"nan against itself", {"nan", 2}, {"nan", 2}, true, true, true, true, true},
    {"nan written in two cases", {"nan", 2}, {"NAN", 2}, true, true, true, true, false},
    {"nan against zero", {"nan", 2}, {"0", 2}, false, false, false, false, false},
    {"nan against infinity", {"nan", 2}, {"inf", 2}, false, false, false, false, false},
};

} // namespace

TEST(WktValue, DefaultIsUnsetAndEmpty)
{
    const wkt_value v;
    EXPECT_EQ(v.type, -1);
    EXPECT_TRUE(v.text.empty());
    const wkt_value made("9001", 2);
    EXPECT_EQ(made.type, 2);
    EXPECT_EQ(made.text, "9001");
}

TEST(WktValue, ComparisonTable)
{
    for (const auto& c : value_comparison_cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(c.a.equals_ignoring_texts(c.b), c.ignoring_texts);
        EXPECT_EQ(c.a.equals(c.b, false), c.equals_loose);
        EXPECT_EQ(c.a.equals(c.b, true), c.equals_strict);
        EXPECT_EQ(c.a.equals_value(c.b), c.equals_value);
        EXPECT_EQ(c.a == c.b, c.exactly);
        EXPECT_EQ(c.a != c.b, !c.exactly);
        // Every comparison is symmetric.
        EXPECT_EQ(c.b.equals_value(c.a), c.equals_value);
        EXPECT_EQ(c.b.equals(c.a, false), c.equals_loose);
    }
}

TEST(WktValue, ToTextQuotesTextsOnly)
{
    EXPECT_EQ(wkt_value("WGS 84", 0).to_text(), "\"WGS 84\"");
    // A quote inside is neither doubled nor escaped.
    EXPECT_EQ(wkt_value("a\"b", 0).to_text(), "\"a\"b\"");
    EXPECT_EQ(wkt_value("", 0).to_text(), "\"\"");
    EXPECT_EQ(wkt_value("298.257223563", 2).to_text(), "298.257223563");
    EXPECT_EQ(wkt_value("EAST", 2).to_text(), "EAST");
    EXPECT_EQ(wkt_value().to_text(), "");
}

TEST(WktValue, TheTreesBuildValuesOfTheirKinds)
{
    const Hvl::geo2::wkt::wkt_object tree(R"(AXIS["Easting",EAST,1.5])");
    const auto* axis = tree.find("AXIS");
    ASSERT_NE(axis, nullptr);
    ASSERT_NE(axis->value_at(2), nullptr);
    EXPECT_EQ(*axis->value_at(0), wkt_value("Easting", 0));
    EXPECT_EQ(*axis->value_at(1), wkt_value("EAST", 2));
    EXPECT_EQ(*axis->value_at(2), wkt_value("1.5", 2));
}

TEST(TextRange, EqualsItsBytesOnly)
{
    const std::string source = "PARAM_MT[\"x\"]";
    const token keyword{&source, 0, 8, 1};
    EXPECT_TRUE(text_range_equals(keyword, "PARAM_MT"));
    EXPECT_FALSE(text_range_equals(keyword, "PARAM_M"));
    EXPECT_FALSE(text_range_equals(keyword, "PARAM_MTX"));
    EXPECT_FALSE(text_range_equals(keyword, "param_mt"));
    // A range longer than the rest of the source stops at its end.
    EXPECT_TRUE(text_range_equals(token{&source, 9, 100, 7}, "\"x\"]"));
    // Empty ranges, with and without a source.
    EXPECT_TRUE(text_range_equals(token{}, ""));
    EXPECT_FALSE(text_range_equals(token{}, "PARAM_MT"));
    EXPECT_TRUE(text_range_equals(token{&source, 3, 0, 1}, ""));
    EXPECT_FALSE(text_range_equals(token{&source, 3, 0, 1}, "A"));
    // At the very end the range is empty; beyond it the offset is invalid.
    EXPECT_FALSE(text_range_equals(token{&source, static_cast<uint32_t>(source.size()), 1, 1}, "x"));
    EXPECT_THROW(text_range_equals(token{&source, static_cast<uint32_t>(source.size() + 1), 1, 1}, "x"),
                 std::out_of_range);
}
