#pragma once
// Accumulators of value series that add and remove values in constant time.

#include <cstdint>

// Deviations from a reference (the first value), which keeps the sums small for
// large values close together.
class CRunningStatistics {
public:
    int32_t count = 0;
    double reference = 0.0;
    double sum = 0.0;          // of (value - reference)
    double sumOfSquares = 0.0; // of (value - reference)^2, never below 0
    double minimum = 0.0;      // smallest deviation seen
    double maximum = 0.0;      // largest deviation seen

    CRunningStatistics() = default;
    // Empties the accumulator; the next Add on it replaces the reference.
    void Reset(double referenceValue);
    void Add(double x);
    // Returns the new count; below two values the accumulator empties. Minimum and
    // maximum are not changed.
    int32_t Remove(double x);
    int32_t SetValues(int32_t n, const double* values);
    CRunningStatistics Combined(const CRunningStatistics& other) const;
    CRunningStatistics& operator+=(const CRunningStatistics& other);
    // The smallest, mean and largest value added; 0 while the count is below 1.
    double GetMinimum() const { return count < 1 ? 0.0 : reference + minimum; }
    double GetMean() const { return count < 1 ? 0.0 : reference + sum / count; }
    double GetMaximum() const { return count < 1 ? 0.0 : reference + maximum; }
};

// Values on a circle of range [low, high): raw sums and sums of the values
// shifted by one period in the upper half, to pick the less spread of the two.
class CCyclicStatistics {
public:
    double low = 0.0;
    double high = 360.0;
    double width = 360.0;
    double middle = 180.0;
    int32_t count = 0;
    int32_t useShifted = -1; // -1 not yet decided
    double sum = 0.0;
    double sumShifted = 0.0;
    double sumOfSquares = 0.0;
    double sumOfSquaresShifted = 0.0;

    CCyclicStatistics() = default;
    CCyclicStatistics(double a, double b);
    void SetRange(double a, double b);
    void Reset();
    int32_t Add(double x);
    int32_t Remove(double x);
    int32_t SetValues(int32_t n, const double* values);
    // 1 when the shifted values are less spread, else 0; cached.
    int32_t UseShifted();
    double Shifted(double x) const;
};

// Weighted sums; a weight of 0 with a non-zero sigma weighs 1 / sigma^2.
class CWeightedStatistics {
public:
    int32_t count = 0;
    double sumOfWeights = 0.0;
    double sumOfWeightedValues = 0.0;
    double sumOfWeightedSquares = 0.0;

    CWeightedStatistics() = default;
    void Reset();
    int32_t Add(double x, double sigma, double weight);
    int32_t Remove(double x, double sigma, double weight);
    // weights may be null (weights 0).
    int32_t SetValues(int32_t n, const double* values, const double* sigmas, const double* weights);
};

// Weights 1 / sigma^2; a sigma of 0 leaves the value out.
class CInverseVarianceStatistics {
public:
    int32_t count = 0;
    double sumOfWeights = 0.0;
    double sumOfWeightedValues = 0.0;
    double sumOfWeightedSquares = 0.0;

    CInverseVarianceStatistics() = default;
    void Reset();
    int32_t Add(double x, double sigma);
    int32_t Remove(double x, double sigma);
    int32_t SetValues(int32_t n, const double* values, const double* sigmas);
};
