#pragma once
// Flags, interpolation and numeric helpers of the geometry library.

#include <cstdint>

// --- Flag words ----------------------------------------------------------------

// All bits of mask set in word; a word of 0 matches only a mask of 0, and a mask
// of 0 matches no other word.
bool HasFlags(uint32_t word, uint32_t mask);
void SetFlags(uint32_t* word, uint32_t mask, bool set);
void SetFlags8(uint8_t* word, uint8_t mask, bool set);
// Sets all bits of mask unless all are set, then clears them; returns HasFlags of
// the new word.
bool ToggleFlags(uint32_t* word, uint32_t mask);
int CountBits8(uint8_t value);
int CountBits16(uint32_t value); // the low 16 bits only

// --- Interpolation (1e-10 is the degeneracy tolerance) ---------------------------

double Lerp(double t, double a, double b);
double Mean2(double a, double b);
double SimpsonMean(double a, double b, double c);
double InterpolateUnclamped(double x0, double x1, double y0, double y1, double x);
// Clamped to [min(y0, y1), max(y0, y1)] unless extrapolate is set.
double InterpolateLinear(double x0, double x1, double y0, double y1, double x, bool extrapolate);
double InterpolateClamped(double x0, double x1, double y0, double y1, double x);
// Returns false when the value had to be extrapolated.
bool InterpolateLinearChecked(double x0, double x1, double y0, double y1, double x, double* y);
// False (y untouched) when x lies outside [min(x0, x1), max(x0, x1)].
bool InterpolateLinearInRange(double x0, double x1, double y0, double y1, double x, double* y);
double InterpolateCosine(double x0, double x1, double y0, double y1, double x);
double CosineTaper(double width, double x);

// --- Means and other numbers ------------------------------------------------------

double Mean(int32_t n, const double* values);
// weights may be null; a negative weight counts as 1.
double WeightedMeanOfArray(int32_t n, const double* values, const double* weights);
// Weights 1 / sigma^2 (1 where a sigma is not positive or sigmas is null); mean and
// sigmaOfMean may be null. Returns the mean.
double InverseVarianceMean(int32_t n, const double* values, const double* sigmas, double* mean,
                           double* sigmaOfMean);
// A rounded scale step (2, 5 or 10 times a power of ten) and its number of divisions.
void NiceStep(double value, double* step, int32_t* divisions);
// Scales the n values to unit length and returns their former norm (see the source
// for the n < 2 and near-zero rules).
double NormalizeVector(double* values, int32_t n);
// Approximately normal value of standard deviation sigma from the C library's rand().
double GaussianNoise(double sigma);
// Standard deviation of an axis-aligned error ellipse along a bearing (degrees).
double SigmaInDirection(double bearing, double sigmaEast, double sigmaNorth);
// sin h / h with its series near 0 (h = abs(x), or abs(pi x) when timesPi).
double Sinc(double x, bool timesPi);
double SincDerivative(double x, bool timesPi);
