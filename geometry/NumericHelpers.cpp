/*
 * Does small arithmetic on plain values: bit masks, interpolation between two points, means, axis
 * steps, vector scaling, noise and the sinc function. Nothing is kept between calls except in
 * GaussianNoise, which draws on the C library's shared rand(). InterpolateClamped goes through
 * InterpolateLinear to InterpolateUnclamped, while InterpolateLinearInRange tests x before handing
 * over to InterpolateLinearChecked. Near-equal end points get a fixed fallback value instead of a
 * division.
 */
#include "geometry/GeometryInternal.h"
#include "geometry/NumericHelpers.h"

#include <cmath>
#include <cstdlib>

namespace {

using geometry_internal::kPi;
constexpr double kEps = 2.220446049250313e-16;
constexpr double kRootEps = 1.4901161193847656e-08;   // sqrt(eps)
constexpr double kRoot4Eps = 1.220703125e-04;         // sqrt(sqrt(eps))

constexpr int kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

bool WithinValues(double y, double y0, double y1)
{
    const double lo = y0 < y1 ? y0 : y1;
    const double hi = y0 < y1 ? y1 : y0;
    return y >= lo && y <= hi;
}

} // namespace

// All bits of the mask must be set: word 5 with mask 3 gives false. An empty mask matches only an
// empty word.
bool HasFlags(uint32_t word, uint32_t mask)
{
    if (word == 0)
        return mask == 0;
    if (mask == 0)
        return false;
    return (word & mask) == mask;
}

void SetFlags(uint32_t* word, uint32_t mask, bool set)
{
    if (set)
        *word |= mask;
    else
        *word &= ~mask;
}

void SetFlags8(uint8_t* word, uint8_t mask, bool set)
{
    if (set)
        *word = static_cast<uint8_t>(*word | mask);
    else
        *word = static_cast<uint8_t>(*word & ~mask);
}

// A partly set mask is filled, not inverted: word 1 with mask 3 becomes 3 and returns true, and
// the next call clears it to 0 and returns false.
bool ToggleFlags(uint32_t* word, uint32_t mask)
{
    if ((*word & mask) != mask)
        *word |= mask;
    else
        *word &= ~mask;
    return HasFlags(*word, mask);
}

// Adds the counts of the two halves: 0xB5 gives 3 + 2 = 5.
int CountBits8(uint8_t value)
{
    return kNibbleBits[value & 0xF] + kNibbleBits[value >> 4];
}

// Bits above the lowest 16 are ignored, so 0x1000F gives 4.
int CountBits16(uint32_t value)
{
    return kNibbleBits[value & 0xF] + kNibbleBits[(value >> 4) & 0xF] +
           kNibbleBits[(value >> 8) & 0xF] + kNibbleBits[(value >> 12) & 0xF];
}

double Lerp(double t, double a, double b)
{
    return (b - a) * t + a;
}

double Mean2(double a, double b)
{
    return (a + b) * 0.5;
}

double SimpsonMean(double a, double b, double c)
{
    return (a + 4.0 * b + c) * 0.16666666666666666;
}

// Equal values are tested first, so they give y0 even where x0 and x1 coincide; otherwise
// coincident x gives the midpoint. The tolerance is absolute, whatever the units.
double InterpolateUnclamped(double x0, double x1, double y0, double y1, double x)
{
    if (std::fabs(y1 - y0) < 1e-10)
        return y0;
    if (std::fabs(x1 - x0) < 1e-10)
        return (y0 + y1) / 2.0;
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

double InterpolateLinear(double x0, double x1, double y0, double y1, double x, bool extrapolate)
{
    double y = InterpolateUnclamped(x0, x1, y0, y1, x);
    // Limits y rather than x: from (0, 100) to (10, 200), x = 15 gives 250, cut to 200.
    if (!extrapolate) {
        const double lo = y0 < y1 ? y0 : y1;
        const double hi = y0 < y1 ? y1 : y0;
        if (y < lo)
            y = lo;
        if (y > hi)
            y = hi;
    }
    return y;
}

double InterpolateClamped(double x0, double x1, double y0, double y1, double x)
{
    return InterpolateLinear(x0, x1, y0, y1, x, false);
}

// Writes y even when it returns false. Near an end point the end value is taken as it is, so
// rounding can't push it just outside the range and fail the final test.
bool InterpolateLinearChecked(double x0, double x1, double y0, double y1, double x, double* y)
{
    if (std::fabs(y1 - y0) < 1e-10)
        *y = y0;
    else if (std::fabs(x1 - x0) < 1e-10)
        *y = (y0 + y1) / 2.0;
    else if (std::fabs(x - x0) < 1e-10)
        *y = y0;
    else if (std::fabs(x - x1) < 1e-10)
        *y = y1;
    else
        *y = y0 + (x - x0) / (x1 - x0) * (y1 - y0);
    return WithinValues(*y, y0, y1);
}

// An x outside the range leaves y untouched.
bool InterpolateLinearInRange(double x0, double x1, double y0, double y1, double x, double* y)
{
    if (!WithinValues(x, x0, x1))
        return false;
    return InterpolateLinearChecked(x0, x1, y0, y1, x, y);
}

// Needs x0 < x1, because the end tests compare x directly. The weight s rises from 0 to 1 with a
// flat slope at both ends; a quarter of the way along it is about 0.146.
double InterpolateCosine(double x0, double x1, double y0, double y1, double x)
{
    if (std::fabs(y1 - y0) < 1e-10)
        return y0;
    if (std::fabs(x1 - x0) < 1e-10)
        return (y0 + y1) / 2.0;
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    const double s = (1.0 - std::cos(kPi * (x - x0) / (x1 - x0))) / 2.0;
    return (1.0 - s) * y0 + s * y1;
}

// Falls from 1 at x = 0 to 0 at x = width. The zero-width test comes first, so 0.5 is returned
// there for any x.
double CosineTaper(double width, double x)
{
    if (std::fabs(width) < 1e-10)
        return 0.5;
    if (x <= 0.0)
        return 1.0;
    if (x >= width)
        return 0.0;
    return 0.5 + 0.5 * std::cos(kPi * x / width);
}

double Mean(int32_t n, const double* values)
{
    if (n < 1)
        return 0.0;
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += values[i];
    return sum / n;
}

double WeightedMeanOfArray(int32_t n, const double* values, const double* weights)
{
    if (n < 1)
        return 0.0;
    double s = 0.0;
    double w = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        // A negative weight counts as 1, not as 0: values 10 and 20 with weights 3 and -1 give (30
        // + 20) / 4 = 12.5.
        const double wi = (weights != nullptr && weights[i] >= 0.0) ? weights[i] : 1.0;
        s += wi * values[i];
        w += wi;
    }
    // Also catches weights that are all zero, before a division by their sum.
    if (s == 0.0)
        return s;
    if (w > 0.0)
        return s / w;
    return s / (n > 1 ? n : 1);
}

// Values 10 and 20 with sigmas 1 and 2 get weights 1 and 0.25, so the mean is 12 and its sigma
// about 0.894. A sigma of 0 or below counts as 1; an empty input gives mean 0 and sigma 1.
double InverseVarianceMean(int32_t n, const double* values, const double* sigmas, double* mean,
                           double* sigmaOfMean)
{
    double s = 0.0;
    double w = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        double wi = 1.0;
        if (sigmas != nullptr && sigmas[i] > 0.0)
            wi = 1.0 / (sigmas[i] * sigmas[i]);
        s += wi * values[i];
        w += wi;
    }
    if (n < 1 || w <= 0.0)
        w = n > 1 ? n : 1;
    const double m = s / w;
    if (mean != nullptr)
        *mean = m;
    if (sigmaOfMean != nullptr)
        *sigmaOfMean = 1.0 / std::sqrt(w);
    return m;
}

// For 37 the power is 10 and q is 3.7, so the step is 50 with 5 divisions. The sign is carried
// over, and 0 gives step 0 with 2 divisions.
void NiceStep(double value, double* step, int32_t* divisions)
{
    const double sign = value == 0.0 ? 0.0 : (value < 0.0 ? -1.0 : 1.0);
    const double l = std::log10(std::fabs(value));
    // log10 of 0 (or of infinity, or NaN) has no integer part to take.
    const int e = std::isfinite(l) ? static_cast<int>(std::trunc(l)) : 0;
    const double p = e == 2 ? 100.0 : std::pow(10.0, e);
    const double q = std::fabs(value) / p;
    double candidate = 2.0;
    if (q <= 2.0)
        candidate = 2.0;
    else if (q <= 5.0)
        candidate = 5.0;
    else if (q <= 10.0)
        candidate = 10.0;
    *step = candidate * p * sign;
    *divisions = candidate == 2.0 ? 2 : 5;
}

// Returns the length before scaling: (3, 4) becomes (0.6, 0.8) and gives 5. values[0] is read even
// for n = 0, so one element must exist.
double NormalizeVector(double* values, int32_t n)
{
    if (n < 2) {
        const double first = values[0];
        values[0] = 1.0;
        return first;
    }
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += values[i] * values[i];
    const double norm = std::sqrt(sum);
    // A vector this short stays unscaled, and the 0 tells the caller so.
    if (norm < 1e-6)
        return 0.0;
    for (int32_t i = 0; i < n; ++i)
        values[i] /= norm;
    return norm;
}

double GaussianNoise(double sigma)
{
    // Twelve uniform draws on [0, 1] have mean 6 and variance 1. The scale is the
    // generator's own range: glibc's rand() reaches 2^31 - 1, not 32767.
    double sum = 0.0;
    for (int i = 0; i < 12; ++i)
        sum += std::rand() / static_cast<double>(RAND_MAX);
    // The result stays within six sigma either way.
    return (sum - 6.0) * sigma;
}

double SigmaInDirection(double bearing, double sigmaEast, double sigmaNorth)
{
    if (sigmaEast == 0.0 || sigmaNorth == 0.0)
        return 1.0;
    const double sx2 = sigmaEast * sigmaEast;
    const double sy2 = sigmaNorth * sigmaNorth;
    // The doubled angle gives sigmaNorth at bearing 0 and sigmaEast at 90 degrees.
    const double c2 = std::cos(2.0 * bearing * 0.017453292519943295);
    return std::sqrt((c2 * (sy2 - sx2) + sy2 + sx2) / 2.0);
}

double Sinc(double x, bool timesPi)
{
    const double h = timesPi ? std::fabs(kPi * x) : std::fabs(x);
    // Close to 0 a series replaces the quotient, which would be 0/0 at 0 itself.
    if (h > kRoot4Eps)
        return std::sin(h) / h;
    if (h < kEps)
        return 1.0;
    if (h < kRootEps)
        return 1.0 - h * h / 6.0;
    return 1.0 - h * h / 6.0 + h * h * h * h / 120.0;
}

double SincDerivative(double x, bool timesPi)
{
    const double y = timesPi ? kPi * x : x;
    const double q = y * y;
    // The limits apply to the square, so the series takes over below about |y| = 0.011, where
    // these two large terms would nearly cancel. The derivative is with respect to y, also when y
    // is pi times x.
    if (q > kRoot4Eps)
        return std::cos(y) / y - std::sin(y) / q;
    if (q < kEps)
        return 0.0;
    if (q < kRootEps)
        return -y / 3.0;
    return y * y * y / 30.0 - y / 3.0;
}
