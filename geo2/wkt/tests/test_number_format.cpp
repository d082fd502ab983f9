/*
 * Checks how numbers become text and how many decimals each precision policy grants. Small tables
 * pin the decimals of the balanced and unit-based policies at their limits and the exact texts of
 * the default format. A large run then compares format_number with the C library's snprintf. That
 * run asks the policy itself for the decimals, so it tests digits and notation, and only the
 * tables would notice a wrong count.
 */
#include "geo2/wkt/number_format.h"

#include "geo2/objects/unit_of_measure.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace Hvl::geo2::wkt;
using Hvl::geo2::unit_of_measure;

namespace {

// The C library's own text, trimmed as the writer trims fixed texts.
std::string c_text(double value, int digits, bool scientific)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, scientific ? "%.*e" : "%.*f", digits, value);
    std::string text = buffer;
    // Scientific texts stay untrimmed, since cutting zeros from the end would turn e+10 into e+1.
    // The search for a point protects whole numbers such as 100 in the same way.
    if (!scientific && text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        while (text.back() == '.')
            text.pop_back();
    }
    return text;
}

TEST(NumberFormat, DefaultPolicyTexts)
{
    // The limits are inclusive for fixed notation: 100000000 and 0.00001 are written out, while
    // 123456789 and 1e-09 turn scientific. Values as small as -2e-16 become "0" without a sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {6378137.0, "6378137"},
        {298.257223563, "298.257223563"},
        {0.0174532925199433, "0.01745329252"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {1e-17, "0"},
        {-2e-16, "0"},
        {1e-09, "1.000000000e-09"},
        {1.5e-10, "1.500000000e-10"},
        {20000000000.0, "2.000000000e+10"},
        {123456789.0, "1.234567890e+08"},
        {-123456789.0, "-1.234567890e+08"},
        {100000000.0, "100000000"},
        {1e-5, "0.00001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_number_default(c.value), c.text) << c.value;
    EXPECT_EQ(format_number_decimals(1.25, 3, 0), "1.25");
    EXPECT_EQ(format_number_decimals(2.0, 3, 0), "2");
    // A decimals count of -1 does not cut the fraction off.
    EXPECT_EQ(format_number_decimals(0.5, -1, 2), "0.5");
}

TEST(NumberFormat, BalancedBoundariesAreStrict)
{
    // nextafter gives the neighbouring double, so each pair shows which side a limit belongs to.
    // Exactly 1000.0 still gets 10 decimals and the next double above it gets 6; likewise 1e-5
    // gets 12 and the next one below it 9.
    const balanced_precision p(0);
    const struct {
        double value;
        int decimals;
    } cases[] = {
        {1e8, 4},        {std::nextafter(1e8, 2e8), 9}, {100000.0, 6},   {std::nextafter(100000.0, 1e6), 4},
        {1000.0, 10},    {std::nextafter(1000.0, 1e4), 6}, {1.0, 12},    {std::nextafter(1.0, 2.0), 10},
        {1e-5, 12},      {std::nextafter(1e-5, 0.0), 9}, {1e-16, 12},    {std::nextafter(1e-16, 1.0), 9},
        {0.0, 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p.decimals(c.value), c.decimals) << c.value;
    EXPECT_EQ(balanced_precision(2).decimals(0.5), 14);
    EXPECT_EQ(balanced_precision(-3).extra(), 0);
}

TEST(NumberFormat, UnitBasedDecimals)
{
    // Smaller units need fewer decimals for the same resolution: a millimeter gets three fewer
    // than a meter, and parts per million six fewer than unity.
    const struct {
        unit_of_measure unit;
        int decimals;
    } cases[] = {
        {unit_of_measure::meter(), 4},           {unit_of_measure::foot(), 4},
        {unit_of_measure::millimeter(), 1},      {unit_of_measure::degree(), 10},
        {unit_of_measure::radian(), 11},         {unit_of_measure::grad(), 9},
        {unit_of_measure::arcsecond(), 6},       {unit_of_measure::unity(), 11},
        {unit_of_measure::part_per_million(), 5}, {unit_of_measure::part_per_billion(), 2},
        {unit_of_measure::second(), 7},          {unit_of_measure::year(), 14},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unit_based_precision(c.unit, 0).decimals(123.0), c.decimals) << c.unit.name();
        // A different value and an extra of 3 add exactly 3, so for these units the count depends
        // on the unit and not on the size of the number.
        EXPECT_EQ(unit_based_precision(c.unit, 3).decimals(1e-3), c.decimals + 3) << c.unit.name();
    }
    // Unspecified kinds fall back to the balanced policy; a negative extra counts as 0.
    const unit_of_measure any(0.3, Hvl::geo2::unit_kind_any);
    EXPECT_EQ(unit_based_precision(any, 1).decimals(0.5), balanced_precision(1).decimals(0.5));
    EXPECT_EQ(unit_based_precision(unit_of_measure(0.3, 0), -4).decimals(5000.0), 6);
    // Rate kinds count as their base kinds.
    EXPECT_EQ(unit_based_precision(unit_of_measure(1.0, 11), 0).decimals(1.0), 4);
    EXPECT_EQ(unit_based_precision(unit_of_measure(1.0, 14), 0).decimals(1.0), 7);
}

TEST(NumberFormat, NegativeUnitFactorGetsTheDecimalsOfItsSize)
{
    // Position-vector rotations are flagged by a negative angular factor.
    unit_of_measure arcsecond = unit_of_measure::arcsecond();
    unit_of_measure flagged(-arcsecond.factor(), Hvl::geo2::unit_kind_angle);
    // Six is also the count of the ordinary arcsecond in the table above, so the sign of the
    // factor has no influence.
    EXPECT_EQ(unit_based_precision(flagged, 0).decimals(1.0), 6);
}

TEST(NumberFormat, MatchesPrintfOnRandomDoubles)
{
    // The fixed seed makes a failure repeatable with the same standard library; the distributions
    // below may yield other values with a different one.
    std::mt19937_64 rng(20240611);
    std::vector<double> values;
    // Three steps down and seven values upward cover each limit itself and three doubles on either
    // side, in both signs.
    for (double b : {1e-16, 1e-5, 1.0, 1e3, 1e5, 1e8}) {
        double v = b;
        for (int i = 0; i < 3; ++i)
            v = std::nextafter(v, 0.0);
        for (int i = 0; i < 7; ++i, v = std::nextafter(v, INFINITY)) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    values.push_back(DBL_MIN);
    values.push_back(DBL_TRUE_MIN);
    values.push_back(-4.9e-320);
    values.push_back(DBL_MAX);
    std::uniform_int_distribution<uint64_t> bits;
    std::uniform_int_distribution<int> exponent(-20, 308); // below 1e-16 all is 0
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    while (values.size() < 100000) {
        double v;
        if (values.size() % 5 == 0) {
            // Raw bit patterns reach the subnormals; NaN and infinity are
            // left to the C library's own spelling.
            const uint64_t b = bits(rng);
            std::memcpy(&v, &b, sizeof v);
            // Skipping leaves the vector's size unchanged, so the next round enters this branch
            // again until a finite pattern turns up.
            if (!std::isfinite(v))
                continue;
        } else {
            // Every decimal magnitude equally often, both signs.
            v = mantissa(rng) * std::pow(10.0, exponent(rng)) * (bits(rng) & 1 ? -1.0 : 1.0);
        }
        values.push_back(v);
    }
    const unit_of_measure metre = unit_of_measure::meter();
    const unit_of_measure degree = unit_of_measure::degree();
    const fixed_precision fixed(7);
    const balanced_precision balanced[] = {balanced_precision(0), balanced_precision(1), balanced_precision(2),
                                           balanced_precision(3)};
    const unit_based_precision by_unit[] = {unit_based_precision(metre, 0), unit_based_precision(degree, 2)};
    std::vector<const precision*> policies = {&fixed, &by_unit[0], &by_unit[1]};
    for (const auto& b : balanced)
        policies.push_back(&b);
    size_t checked = 0;
    size_t zeros = 0;
    // Each value meets one of the seven policies in turn. Raw patterns sit at every fifth index,
    // and 5 and 7 share no factor, so every policy gets both kinds of values.
    for (size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        const precision& p = *policies[i % policies.size()];
        const std::string text = format_number(v, p);
        const double a = std::fabs(v);
        // The bound is the double machine epsilon. The neighbours of 1e-16 fall below it too, so
        // they print as "0" whatever decimals the policy grants.
        if (a <= 2.220446049250313e-16) {
            ASSERT_EQ(text, "0") << v;
            ++zeros;
            continue;
        }
        const bool scientific = a < 1e-5 || a > 1e8;
        ASSERT_EQ(text, c_text(v, p.decimals(a), scientific)) << v;
        ++checked;
    }
    // The minimum counts keep the test from passing on a sample that hardly reaches one of the two
    // branches.
    EXPECT_GT(checked, 75000u);
    EXPECT_GT(zeros, 100u);
}

} // namespace
