/*
 * Checks accumulators that hold each value as its difference from a reference, the first value
 * added, so that sums over large, close values lose few digits. Means and extremes are formed by
 * adding the reference back, and merging two accumulators has to move one set of differences onto
 * the other's reference. The cyclic form keeps a second sum for angles moved by one turn, and the
 * weighted forms take a weight from a standard deviation.
 */
#include "geometry/RunningStatistics.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RunningStatistics, AddRemoveReset)
{
    CRunningStatistics s;
    for (double v : {1000.0, 1001.0, 1002.0})
        s.Add(v);
    // The differences from 1000 are 0, 1 and 2, which gives the sum 3 and the squares 0 + 1 + 4 =
    // 5.
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.reference, 1000);
    EXPECT_EQ(s.sum, 3);
    EXPECT_EQ(s.sumOfSquares, 5);
    EXPECT_EQ(s.minimum, 0);
    EXPECT_EQ(s.maximum, 2);
    EXPECT_EQ(s.Remove(1002), 2);
    EXPECT_EQ(s.maximum, 2); // extremes are not updated by a removal
    // Removing 1002 left a square sum of 1. The difference 4000 takes 16,000,000 from it, so the
    // result is held at 0.
    EXPECT_EQ(s.Remove(5000), 1);
    EXPECT_EQ(s.sumOfSquares, 0); // driven negative, clamped
    EXPECT_EQ(s.Remove(1000), 0);
    EXPECT_EQ(s.reference, 0);
    s.Reset(50);
    EXPECT_EQ(s.reference, 50);
    // The first value added to an empty accumulator replaces even a reference given to Reset.
    s.Add(60);
    EXPECT_EQ(s.reference, 60);
    const double v[] = {3, -1, 4};
    // With 3 as the reference the differences are 0, -4 and 1, so the minimum is -4.
    EXPECT_EQ(s.SetValues(3, v), 3);
    EXPECT_EQ(s.minimum, -4);
    EXPECT_EQ(s.SetValues(3, nullptr), 0);
    EXPECT_EQ(s.count, 0);
}

TEST(RunningStatistics, MergeMatchesDirectSums)
{
    CRunningStatistics a, b;
    a.Add(10);
    a.Add(11);
    b.Add(20);
    b.Add(22);
    const CRunningStatistics m = a.Combined(b);
    EXPECT_EQ(m.count, 4);
    EXPECT_EQ(m.reference, 10);
    // Against reference 10, b's values count as 10 and 12. The sum is 0 + 1 + 10 + 12 = 23 and the
    // squares are 0 + 1 + 100 + 144 = 245.
    EXPECT_DOUBLE_EQ(m.sum, 23);
    EXPECT_DOUBLE_EQ(m.sumOfSquares, 245);
    EXPECT_DOUBLE_EQ(m.minimum, 0);
    EXPECT_DOUBLE_EQ(m.maximum, 12);
    EXPECT_EQ(a.count, 2); // unchanged
    // Against one accumulator over all values, with a mean and sample deviation.
    const double values[] = {101.5, 99.25, 100.0, 102.75, 98.5, 100.125};
    CRunningStatistics all, first, second;
    all.SetValues(6, values);
    first.SetValues(2, values);
    second.SetValues(4, values + 2);
    // Both accumulators start with 101.5 and so share a reference, which is why their sums can be
    // compared directly.
    first += second;
    EXPECT_EQ(first.count, all.count);
    EXPECT_NEAR(first.sum, all.sum, 1e-12);
    EXPECT_NEAR(first.sumOfSquares, all.sumOfSquares, 1e-9);
    EXPECT_NEAR(first.minimum, all.minimum, 1e-12);
    EXPECT_NEAR(first.maximum, all.maximum, 1e-12);
    const double mean = all.reference + all.sum / all.count;
    const double sd = std::sqrt((all.sumOfSquares - all.sum * all.sum / all.count) / (all.count - 1));
    EXPECT_NEAR(mean, 100.35416666666667, 1e-12);
    EXPECT_NEAR(sd, 1.5419481724969446, 1e-12); // numpy.std(values, ddof=1)
}

TEST(RunningStatistics, MinimumMeanMaximum)
{
    CRunningStatistics s;
    EXPECT_EQ(s.GetMinimum(), 0.0);
    EXPECT_EQ(s.GetMean(), 0.0);
    EXPECT_EQ(s.GetMaximum(), 0.0);
    // Large values close together, the first one the reference.
    for (double x : {1e7 + 3.0, 1e7 + 1.0, 1e7 + 8.0})
        s.Add(x);
    EXPECT_DOUBLE_EQ(s.GetMinimum(), 1e7 + 1.0);
    EXPECT_DOUBLE_EQ(s.GetMean(), 1e7 + 4.0);
    EXPECT_DOUBLE_EQ(s.GetMaximum(), 1e7 + 8.0);
    s.Reset(5.0);
    EXPECT_EQ(s.GetMean(), 0.0); // empty, whatever the reference
}

TEST(CyclicStatistics, ChoosesTheLessSpreadForm)
{
    CCyclicStatistics c;
    const double north[] = {350, 355, 5, 10};
    c.SetValues(4, north);
    // Moved by one turn, the values are -10, -5, 5 and 10: a spread of 20 instead of 350.
    EXPECT_EQ(c.UseShifted(), 1);
    EXPECT_DOUBLE_EQ(c.sumShifted, -10 - 5 + 5 + 10);
    const double south[] = {170, 180, 190};
    c.SetValues(3, south);
    // -1 means undecided. UseShifted stores its choice, and a change of the data drops it again.
    EXPECT_EQ(c.useShifted, -1);
    EXPECT_EQ(c.UseShifted(), 0);
    EXPECT_EQ(c.useShifted, 0);
    EXPECT_EQ(c.Remove(170), 2);
    EXPECT_EQ(c.useShifted, -1);
    CCyclicStatistics signedRange(180, -180);
    EXPECT_EQ(signedRange.low, -180);
    EXPECT_EQ(signedRange.middle, 0);
    EXPECT_DOUBLE_EQ(signedRange.Shifted(-170), 190);
    EXPECT_DOUBLE_EQ(signedRange.Shifted(170), 170);
    signedRange.Add(170);
    signedRange.Add(-170);
    EXPECT_EQ(signedRange.UseShifted(), 1);
}

TEST(WeightedStatistics, WeightRules)
{
    CWeightedStatistics w;
    EXPECT_EQ(w.Add(10, 2, 0), 1); // weight from sigma: 0.25
    EXPECT_EQ(w.Add(20, 0, 0), 2); // weight 0, counted
    EXPECT_EQ(w.Add(30, 5, 1), 3); // explicit weight wins
    EXPECT_DOUBLE_EQ(w.sumOfWeights, 1.25);
    EXPECT_DOUBLE_EQ(w.sumOfWeightedValues, 2.5 + 30);
    EXPECT_EQ(w.Remove(30, 5, 1), 2);
    EXPECT_DOUBLE_EQ(w.sumOfWeights, 0.25);
    const double v[] = {1, 2}, s[] = {1, 2};
    EXPECT_EQ(w.SetValues(2, v, s, nullptr), 2);
    EXPECT_DOUBLE_EQ(w.sumOfWeightedSquares, 1 + 0.25 * 4);
    EXPECT_EQ(w.SetValues(2, v, nullptr, nullptr), 0);

    CInverseVarianceStatistics iv;
    EXPECT_EQ(iv.Add(5, 0), 0); // ignored
    EXPECT_EQ(iv.Add(5, 0.5), 1);
    EXPECT_EQ(iv.Add(7, 0), 1);
    EXPECT_DOUBLE_EQ(iv.sumOfWeights, 4);
    EXPECT_EQ(iv.Add(9, 1), 2);
    // A sigma of 0 gives no usable weight, so this removal is ignored just as the adding was.
    EXPECT_EQ(iv.Remove(9, 0), 2);
    EXPECT_EQ(iv.Remove(9, 1), 1);
    EXPECT_DOUBLE_EQ(iv.sumOfWeightedValues, 20);
    EXPECT_EQ(iv.Remove(5, 0.5), 0);
    EXPECT_EQ(iv.sumOfWeights, 0);
}

} // namespace
