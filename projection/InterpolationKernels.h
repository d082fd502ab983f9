// Interpolation kernels of the grids: inside one cell (bilinear, and the
// partial forms used when some corners hold no value), natural cubic
// splines with unit spacing, bicubic patches, cubic convolution (Keys,
// a = -0.5) and the plane through three points.
//
// sx, sy are the cell sizes along the first and second coordinate, dx, dy
// the point's offsets from the cell's first corner. The cell kernels give
// kNoValue for a cell size that is not positive or a point too far from the
// corners they have.
#pragma once

inline constexpr double kNoValue = -999.0;

double BilinearInterpolate(double z00, double z10, double z01, double z11, double dx, double sx, double dy,
                           double sy);
// The right angle at z00; z10 along the first coordinate, z01 the second.
double TriangleInterpolate(double z00, double z10, double z01, double dx, double sx, double dy, double sy);
double EdgeInterpolate(double z0, double z1, double d, double s, double dAcross, double sAcross);
double CornerValue(double z0, double dx, double sx, double dy, double sy);
double DiagonalInterpolate(double z00, double z11, double dx, double sx, double dy, double sy);

// Natural spline through values[0 .. n-1] at the indices, evaluated at the
// fractional index t (straight lines beyond the ends). The setup writes n
// second derivatives. Fewer than two values: the one value, or NaN for none.
void CubicSplineSetup(int n, const double* values, double* secondDerivatives);
double CubicSplineEvaluate(int n, double t, const double* values, const double* secondDerivatives);
void CubicSplineSetup4(const double* values, double* secondDerivatives);
double CubicSplineEvaluate4(double t, const double* values, const double* secondDerivatives);

// A 4 x 4 window row by row (rows along the second coordinate, columns along
// the first); the patch covers the centre cell. The cell sizes d1, d2 cancel
// out. coefficients[4i + j] multiplies t^i u^j.
void BicubicSetup(double d1, double d2, const double* window, double* coefficients);
double BicubicEvaluate(double t, double u, const double* coefficients);

// Row r of the window lies at second-coordinate offset 2 - r, column c at
// first-coordinate offset c - 1; x, y are the offsets inside the centre cell.
double CubicConvolutionInterpolate(double x, double y, const double* window);

// The plane through three corners at (x, y); 0.0 when they lie on a line.
double PlaneInterpolate(double x, double y, double x0, double y0, double z0, double x1, double y1, double z1,
                        double x2, double y2, double z2);
