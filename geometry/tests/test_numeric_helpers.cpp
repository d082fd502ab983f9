/*
 * Checks the scalar helpers one family at a time: flag words, interpolation, means, axis steps,
 * small vector and sinc functions, and a random generator. The tests share no state, and each
 * passes literal inputs whose results can be worked out by hand. Helpers with several results
 * write them through pointers, so outputs are often preset to see whether a call wrote them.
 */
#include "geometry/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

TEST(Flags, HasSetToggle)
{
    // A mask of several bits needs them all, so 4 fails against 5. A zero mask matches only a zero
    // word.
    struct C {
        uint32_t word, mask;
        bool has;
    } cases[] = {{0, 0, true}, {5, 0, false}, {7, 5, true}, {4, 5, false}, {0, 1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(HasFlags(c.word, c.mask), c.has) << c.word << " " << c.mask;

    // A partly set mask counts as not set: toggling 5 on the word 4 fills in the missing bit and
    // returns true. The second toggle finds both bits set and clears them.
    uint32_t w = 4;
    EXPECT_TRUE(ToggleFlags(&w, 5));
    EXPECT_EQ(w, 5u);
    EXPECT_FALSE(ToggleFlags(&w, 5));
    EXPECT_EQ(w, 0u);
    SetFlags(&w, 0x1000, true);
    SetFlags(&w, 0x3, true);
    SetFlags(&w, 0x1, false);
    EXPECT_EQ(w, 0x1002u);
    uint8_t b = 0xF0;
    SetFlags8(&b, 0x81, true);
    EXPECT_EQ(b, 0xF1);
    SetFlags8(&b, 0xF0, false);
    EXPECT_EQ(b, 0x01);
}

TEST(Flags, BitCounts)
{
    for (unsigned v = 0; v < 256; ++v)
        EXPECT_EQ(CountBits8(static_cast<uint8_t>(v)), __builtin_popcount(v)) << v;
    EXPECT_EQ(CountBits16(0xFFFF), 16);
    EXPECT_EQ(CountBits16(0x1FFFF), 16); // the low 16 bits only
    EXPECT_EQ(CountBits16(0x8421), 4);
}

TEST(Interpolation, LinearAndGuards)
{
    // The last argument allows extrapolation. Without it x = 20 is held at the end value 100; with
    // it the line runs on to 200.
    EXPECT_DOUBLE_EQ(InterpolateLinear(0, 10, 0, 100, 20, false), 100);
    EXPECT_DOUBLE_EQ(InterpolateLinear(0, 10, 0, 100, 20, true), 200);
    EXPECT_DOUBLE_EQ(InterpolateLinear(0, 10, 100, 0, -5, false), 100);
    // An interval of zero width has no slope, so the mean of the two ordinates is returned: (10 +
    // 20) / 2.
    EXPECT_DOUBLE_EQ(InterpolateLinear(3, 3, 10, 20, 99, false), 15);
    EXPECT_DOUBLE_EQ(InterpolateClamped(0, 10, 0, 100, 2.5), 25);
    EXPECT_DOUBLE_EQ(InterpolateUnclamped(0, 10, 5, 5, 99), 5);
    double y = 0;
    // False here only reports that x lies outside; the extrapolated 200 is still written.
    // InterpolateLinearInRange below leaves its output alone instead.
    EXPECT_FALSE(InterpolateLinearChecked(0, 10, 0, 100, 20, &y));
    EXPECT_DOUBLE_EQ(y, 200);
    EXPECT_TRUE(InterpolateLinearChecked(0, 10, 0, 100, 10 + 1e-12, &y));
    EXPECT_DOUBLE_EQ(y, 100); // snapped to the end
    y = -7;
    EXPECT_FALSE(InterpolateLinearInRange(0, 10, 0, 100, 11, &y));
    EXPECT_DOUBLE_EQ(y, -7); // untouched
    // The abscissas may run downwards.
    EXPECT_TRUE(InterpolateLinearInRange(10, 0, 100, 0, 4, &y));
    EXPECT_DOUBLE_EQ(y, 40);
    EXPECT_DOUBLE_EQ(InterpolateCosine(0, 10, 0, 100, 5), 50);
    EXPECT_DOUBLE_EQ(InterpolateCosine(0, 10, 0, 100, -1), 0);
    EXPECT_DOUBLE_EQ(InterpolateCosine(0, 10, 0, 100, 11), 100);
    EXPECT_DOUBLE_EQ(CosineTaper(10, 5), 0.5);
    EXPECT_DOUBLE_EQ(CosineTaper(10, 0), 1);
    EXPECT_DOUBLE_EQ(CosineTaper(10, 10), 0);
    // A zero length gives 0.5 rather than a division by zero.
    EXPECT_DOUBLE_EQ(CosineTaper(0, 3), 0.5);
    EXPECT_DOUBLE_EQ(Lerp(0.25, 10, 20), 12.5);
    EXPECT_DOUBLE_EQ(SimpsonMean(1, 2, 3), 2);
}

TEST(Means, PlainWeightedInverseVariance)
{
    const double v[] = {1, 2, 3, 6};
    EXPECT_DOUBLE_EQ(Mean(4, v), 3);
    EXPECT_DOUBLE_EQ(Mean(0, v), 0);
    // Used as weights these would give 38 / 10 = 3.8; the expected 3 is the plain mean, the same
    // result as for null weights.
    const double negative[] = {-1, -2, -3, -4};
    EXPECT_DOUBLE_EQ(WeightedMeanOfArray(4, v, negative), 3);
    const double w[] = {1, 0, 0, 1};
    EXPECT_DOUBLE_EQ(WeightedMeanOfArray(4, v, w), 3.5);
    EXPECT_DOUBLE_EQ(WeightedMeanOfArray(4, v, nullptr), 3);
    const double sig[] = {1, 0, 0, 2}; // zero sigmas weigh 1
    double mean = 0, sm = 0;
    // Weights are 1 / sigma², so sigma 2 weighs 0.25 and the result is 7.5 / 3.25.
    const double expected = (1 * 1 + 2 + 3 + 6 * 0.25) / (1 + 1 + 1 + 0.25);
    EXPECT_DOUBLE_EQ(InverseVarianceMean(4, v, sig, &mean, &sm), expected);
    EXPECT_DOUBLE_EQ(mean, expected);
    EXPECT_DOUBLE_EQ(sm, 1 / std::sqrt(3.25));
}

TEST(NiceStep, StepsAndDivisions)
{
    // The step keeps the sign of the value. 200 stays as it is, but 1000 moves on to 2000.
    struct C {
        double v, step;
        int div;
    } cases[] = {{37, 50, 5}, {-150, -200, 2}, {0, 0, 2}, {0.5, 2, 2}, {0.05, 0.2, 2},
                 {7, 10, 5}, {200, 200, 2}, {1000, 2000, 2}};
    for (const auto& c : cases) {
        double step = -1;
        int32_t div = -1;
        NiceStep(c.v, &step, &div);
        EXPECT_NEAR(step, c.step, 1e-12) << c.v;
        EXPECT_EQ(div, c.div) << c.v;
    }
}

TEST(Numbers, VectorSigmaSinc)
{
    double v[] = {3, 4};
    EXPECT_DOUBLE_EQ(NormalizeVector(v, 2), 5);
    EXPECT_DOUBLE_EQ(v[0], 0.6);
    // Too short to have a usable direction: 0 is returned and the vector stays unscaled.
    double tiny[] = {1e-7, 0};
    EXPECT_DOUBLE_EQ(NormalizeVector(tiny, 2), 0);
    EXPECT_DOUBLE_EQ(tiny[0], 1e-7);
    double one[] = {7};
    EXPECT_DOUBLE_EQ(NormalizeVector(one, 1), 7);
    EXPECT_DOUBLE_EQ(one[0], 1);

    // The first sigma acts along 90 degrees and the second along 0; between them the squares
    // combine with sin² and cos².
    EXPECT_NEAR(SigmaInDirection(90, 3, 4), 3, 1e-12);
    EXPECT_NEAR(SigmaInDirection(0, 3, 4), 4, 1e-12);
    EXPECT_NEAR(SigmaInDirection(30, 3, 4), std::sqrt(9 * 0.25 + 16 * 0.75), 1e-12);
    EXPECT_DOUBLE_EQ(SigmaInDirection(30, 0, 4), 1);

    EXPECT_DOUBLE_EQ(Sinc(0, false), 1);
    EXPECT_NEAR(Sinc(1, true), 0, 1e-15);
    // Every branch against sin(h) / h where that is accurate, and the series below.
    for (double x : {1e-20, 1e-9, 1e-5, 1e-3, 0.5, 2.0, -3.0})
        EXPECT_NEAR(Sinc(x, false), x == 1e-20 ? 1.0 : std::sin(x) / x, 1e-15) << x;
    for (double x : {1e-3, 0.5, 2.0, -3.0})
        EXPECT_NEAR(SincDerivative(x, false), std::cos(x) / x - std::sin(x) / (x * x), 1e-12) << x;
    EXPECT_DOUBLE_EQ(SincDerivative(0, false), 0);
    // The closed formula loses its digits for small x, so the leading series term -x / 3 is the
    // reference.
    EXPECT_NEAR(SincDerivative(1e-5, false), -1e-5 / 3, 1e-18);
}

TEST(GaussianNoise, UnitSpreadWithTheLibraryGenerator)
{
    // With the generator's own range the twelve-draw sum has mean 0 and standard
    // deviation sigma; a divisor of 32767 made it about 65536 times too wide.
    std::srand(12345);
    const int n = 20000;
    double sum = 0, squares = 0;
    for (int i = 0; i < n; ++i) {
        const double g = GaussianNoise(2.0);
        // Twelve draws centred on zero reach at most 6 either way, times sigma 2.
        EXPECT_LE(std::fabs(g), 12.0);
        sum += g;
        squares += g * g;
    }
    const double mean = sum / n;
    const double sd = std::sqrt(squares / n - mean * mean);
    // The standard error of the mean is 2 / sqrt(20000), about 0.014, so 0.1 leaves ample room.
    EXPECT_NEAR(mean, 0.0, 0.1);
    EXPECT_NEAR(sd, 2.0, 0.1);
}

} // namespace
