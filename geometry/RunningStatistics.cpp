/*
 * Running sums are kept for series of values, so that values can be added or taken out without the
 * series being stored. Each SetValues empties its accumulator and feeds the array through Add,
 * which first clears the sums when the count is zero. Remove subtracts what Add put in, so it
 * needs the same arguments, and it empties the accumulator when fewer than two values are held.
 * The cyclic accumulator keeps raw and shifted sums side by side and decides between them only
 * when UseShifted is called.
 */
#include "geometry/RunningStatistics.h"

#include <cmath>

// --- CRunningStatistics ----------------------------------------------------------

void CRunningStatistics::Reset(double referenceValue)
{
    *this = CRunningStatistics();
    reference = referenceValue;
}

void CRunningStatistics::Add(double x)
{
    // The first value becomes the reference, so its own deviation is 0 and both extremes start
    // there. For 100, 103, 98 the deviations are 0, 3, -2, giving sum 1, squares 13 and extremes
    // -2 and 3.
    if (count == 0) {
        reference = x;
        sum = sumOfSquares = minimum = maximum = 0.0;
    }
    const double d = x - reference;
    sum += d;
    sumOfSquares += d * d;
    if (d < minimum)
        minimum = d;
    if (d > maximum)
        maximum = d;
    ++count;
}

int32_t CRunningStatistics::Remove(double x)
{
    if (count < 2) {
        *this = CRunningStatistics();
        return 0;
    }
    const double d = x - reference;
    sum -= d;
    sumOfSquares -= d * d;
    // Rounding in the subtraction can leave a tiny negative number where a sum of squares cannot
    // be negative.
    if (sumOfSquares < 0.0)
        sumOfSquares = 0.0;
    return --count;
}

int32_t CRunningStatistics::SetValues(int32_t n, const double* values)
{
    *this = CRunningStatistics();
    if (n < 1 || values == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        Add(values[i]);
    return count;
}

CRunningStatistics CRunningStatistics::Combined(const CRunningStatistics& other) const
{
    CRunningStatistics r = *this;
    r += other;
    return r;
}

CRunningStatistics& CRunningStatistics::operator+=(const CRunningStatistics& other)
{
    // The other's deviations are moved to this reference by adding d to each. With reference 10
    // and the other holding 13 and 15 (reference 13, sum 2, squares 4), d is 3, sB is 8 and the
    // other's part of squares is 34, which is 3² + 5².
    const double d = other.reference - reference;
    const double sB = other.sum + d * other.count;
    const double squares = sumOfSquares + other.sumOfSquares +
                           2.0 * (other.sum * other.reference - reference * sB) +
                           (other.reference * other.reference - reference * reference) * other.count;
    // Members change only after sB and squares are computed, so adding an accumulator to itself
    // works.
    count += other.count;
    sum += sB;
    sumOfSquares = squares;
    // fmin/fmax take the other side of a NaN.
    minimum = std::fmin(minimum, other.minimum + d);
    maximum = std::fmax(maximum, other.maximum + d);
    return *this;
}

// --- CCyclicStatistics ------------------------------------------------------------

CCyclicStatistics::CCyclicStatistics(double a, double b)
{
    SetRange(a, b);
}

void CCyclicStatistics::SetRange(double a, double b)
{
    // The bounds may come in either order. The shifted sums depend on width and middle, so sums
    // gathered under an earlier range have to be dropped.
    low = a < b ? a : b;
    high = a < b ? b : a;
    width = high - low;
    middle = (low + high) / 2.0;
    Reset();
}

void CCyclicStatistics::Reset()
{
    count = 0;
    useShifted = -1;
    sum = sumShifted = sumOfSquares = sumOfSquaresShifted = 0.0;
}

double CCyclicStatistics::Shifted(double x) const
{
    // With a middle above 0 the upper half moves down a period: in 0 to 360, 350 becomes -10.
    // Otherwise the lower half moves up: in -180 to 180, -170 becomes 190.
    if (middle > 0.0)
        return x >= middle ? x - width : x;
    return x < middle ? x + width : x;
}

int32_t CCyclicStatistics::Add(double x)
{
    // A new value can change which form is less spread, so the cached choice is dropped.
    useShifted = -1;
    if (count == 0)
        sum = sumShifted = sumOfSquares = sumOfSquaresShifted = 0.0;
    const double s = Shifted(x);
    sum += x;
    sumOfSquares += x * x;
    sumShifted += s;
    sumOfSquaresShifted += s * s;
    return ++count;
}

int32_t CCyclicStatistics::Remove(double x)
{
    useShifted = -1;
    if (count < 2) {
        count = 0;
        sum = sumShifted = sumOfSquares = sumOfSquaresShifted = 0.0;
        return 0;
    }
    const double s = Shifted(x);
    sum -= x;
    sumOfSquares -= x * x;
    if (sumOfSquares < 0.0)
        sumOfSquares = 0.0;
    sumShifted -= s;
    sumOfSquaresShifted -= s * s;
    if (sumOfSquaresShifted < 0.0)
        sumOfSquaresShifted = 0.0;
    return --count;
}

int32_t CCyclicStatistics::SetValues(int32_t n, const double* values)
{
    if (n < 1 || values == nullptr) {
        Reset();
        return 0;
    }
    count = 0;
    for (int32_t i = 0; i < n; ++i)
        Add(values[i]);
    return count;
}

int32_t CCyclicStatistics::UseShifted()
{
    if (useShifted >= 0)
        return useShifted;
    // Count times the squares minus the squared sum is count² times the variance, which compares
    // spreads without dividing. For 350 and 10 the raw figure is 115600 and the shifted one 400,
    // so the result is 1. Ties, including an empty accumulator, give 0.
    const double spreadShifted = count * sumOfSquaresShifted - sumShifted * sumShifted;
    const double spread = count * sumOfSquares - sum * sum;
    useShifted = spreadShifted < spread ? 1 : 0;
    return useShifted;
}

// --- CWeightedStatistics -----------------------------------------------------------

namespace {

double WeightFor(double sigma, double weight)
{
    // A non-zero weight wins over sigma. Sigma 2 with weight 0 gives 0.25; when both are 0 the
    // weight stays 0, so the value is counted but adds nothing to the sums.
    if (weight == 0.0 && sigma != 0.0)
        return 1.0 / (sigma * sigma);
    return weight;
}

} // namespace

void CWeightedStatistics::Reset()
{
    *this = CWeightedStatistics();
}

int32_t CWeightedStatistics::Add(double x, double sigma, double weight)
{
    if (count == 0)
        sumOfWeights = sumOfWeightedValues = sumOfWeightedSquares = 0.0;
    const double w = WeightFor(sigma, weight);
    sumOfWeights += w;
    sumOfWeightedValues += w * x;
    sumOfWeightedSquares += w * x * x;
    return ++count;
}

int32_t CWeightedStatistics::Remove(double x, double sigma, double weight)
{
    if (count < 2) {
        Reset();
        return 0;
    }
    const double w = WeightFor(sigma, weight);
    sumOfWeights -= w;
    sumOfWeightedValues -= w * x;
    sumOfWeightedSquares -= w * x * x;
    return --count;
}

int32_t CWeightedStatistics::SetValues(int32_t n, const double* values, const double* sigmas,
                                       const double* weights)
{
    Reset();
    if (n < 1 || values == nullptr || sigmas == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        Add(values[i], sigmas[i], weights != nullptr ? weights[i] : 0.0);
    return count;
}

// --- CInverseVarianceStatistics ---------------------------------------------------------

void CInverseVarianceStatistics::Reset()
{
    *this = CInverseVarianceStatistics();
}

int32_t CInverseVarianceStatistics::Add(double x, double sigma)
{
    if (count == 0)
        sumOfWeights = sumOfWeightedValues = sumOfWeightedSquares = 0.0;
    // Skipping here avoids a division by zero and leaves the count alone, so SetValues can return
    // less than n.
    if (sigma == 0.0)
        return count;
    const double w = 1.0 / (sigma * sigma);
    sumOfWeights += w;
    sumOfWeightedValues += w * x;
    sumOfWeightedSquares += w * x * x;
    return ++count;
}

int32_t CInverseVarianceStatistics::Remove(double x, double sigma)
{
    if (count < 2) {
        Reset();
        return 0;
    }
    if (sigma == 0.0)
        return count;
    const double w = 1.0 / (sigma * sigma);
    sumOfWeights -= w;
    sumOfWeightedValues -= w * x;
    sumOfWeightedSquares -= w * x * x;
    return --count;
}

int32_t CInverseVarianceStatistics::SetValues(int32_t n, const double* values, const double* sigmas)
{
    Reset();
    if (n < 1 || values == nullptr || sigmas == nullptr)
        return 0;
    for (int32_t i = 0; i < n; ++i)
        Add(values[i], sigmas[i]);
    return count;
}
