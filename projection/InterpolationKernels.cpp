// Cell kernels, natural cubic splines (unit spacing), bicubic patches, Keys
// cubic convolution (a = -0.5; Keys, IEEE Trans. ASSP 29 (1981) 1153) and
// the plane through three points.
//
// The bicubic coefficients come from the cubic Hermite basis on [0, 1]:
// with H = [[1, 0, 0, 0], [0, 0, 1, 0], [-3, 3, -2, -1], [2, -2, 1, 1]], the
// polynomial through values f, first derivatives f_t, f_u and cross
// derivatives f_tu at the four corners has the coefficient matrix
// C = H F H^T, F = [[f(0,0), f(0,1), f_u(0,0), f_u(0,1)],
//                   [f(1,0), f(1,1), f_u(1,0), f_u(1,1)],
//                   [f_t(0,0), f_t(0,1), f_tu(0,0), f_tu(0,1)],
//                   [f_t(1,0), f_t(1,1), f_tu(1,0), f_tu(1,1)]],
// C[i][j] multiplying t^i u^j. This is the same patch as the 16 x 16 weight
// matrix of the classic bicubic routine, written as two 4 x 4 products.
#include "projection/InterpolationKernels.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

bool BadCell(double sx, double sy)
{
    return !(sx > 0.0) || !(sy > 0.0);
}

constexpr double kHermite[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {-3, 3, -2, -1}, {2, -2, 1, 1}};

double KeysWeight(int node, double s)
{
    const double s2 = s * s, s3 = s2 * s;
    switch (node) {
    case -1: return -0.5 * s3 + s2 - 0.5 * s;
    case 0: return 1.5 * s3 - 2.5 * s2 + 1.0;
    case 1: return -1.5 * s3 + 2.0 * s2 + 0.5 * s;
    default: return 0.5 * s3 - 0.5 * s2;
    }
}

} // namespace

double BilinearInterpolate(double z00, double z10, double z01, double z11, double dx, double sx, double dy,
                           double sy)
{
    if (BadCell(sx, sy))
        return kNoValue;
    const double tx = dx / sx, ty = dy / sy;
    return z00 + (z10 - z00) * tx + (z01 - z00) * ty + (z00 - z10 - z01 + z11) * tx * ty;
}

double TriangleInterpolate(double z00, double z10, double z01, double dx, double sx, double dy, double sy)
{
    if (BadCell(sx, sy))
        return kNoValue;
    const double tx = dx / sx, ty = dy / sy;
    if (tx + ty > 1.5)
        return kNoValue;
    if (tx + ty >= 1.0) {
        // Onto the hypotenuse from z10 to z01.
        const double w = ((sx - dx) * sx + dy * sy) / (sx * sx + sy * sy);
        return (1.0 - w) * z10 + w * z01;
    }
    return (1.0 - tx - ty) * z00 + tx * z10 + ty * z01;
}

double EdgeInterpolate(double z0, double z1, double d, double s, double dAcross, double sAcross)
{
    if (BadCell(s, sAcross))
        return kNoValue;
    if (dAcross / sAcross > 0.5)
        return kNoValue;
    const double t = d / s;
    return (1.0 - t) * z0 + t * z1;
}

double CornerValue(double z0, double dx, double sx, double dy, double sy)
{
    if (BadCell(sx, sy))
        return kNoValue;
    return dx / sx + dy / sy <= 0.5 ? z0 : kNoValue;
}

double DiagonalInterpolate(double z00, double z11, double dx, double sx, double dy, double sy)
{
    if (BadCell(sx, sy))
        return kNoValue;
    if (std::fabs(dx / sx - dy / sy) > 0.5)
        return kNoValue;
    const double w = (dx * sx + dy * sy) / (sx * sx + sy * sy);
    return (1.0 - w) * z00 + w * z11;
}

void CubicSplineSetup(int n, const double* y, double* m)
{
    if (n <= 0)
        return;
    if (n == 4) {
        CubicSplineSetup4(y, m);
        return;
    }
    m[0] = 0.0;
    m[n - 1] = 0.0;
    if (n < 3)
        return;
    // M(i-1) + 4 M(i) + M(i+1) = 6 (y(i+1) - 2 y(i) + y(i-1)): forward
    // elimination keeps the reduced diagonal, back substitution solves.
    std::vector<double> diagonal(n);
    for (int i = 1; i <= n - 2; ++i) {
        const double rhs = 6.0 * (y[i + 1] - 2.0 * y[i] + y[i - 1]);
        if (i == 1) {
            diagonal[i] = 4.0;
            m[i] = rhs;
        } else {
            const double factor = 1.0 / diagonal[i - 1];
            diagonal[i] = 4.0 - factor;
            m[i] = rhs - factor * m[i - 1];
        }
    }
    m[n - 2] /= diagonal[n - 2];
    for (int i = n - 3; i >= 1; --i)
        m[i] = (m[i] - m[i + 1]) / diagonal[i];
}

double CubicSplineEvaluate(int n, double t, const double* y, const double* m)
{
    if (n <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    if (n == 1)
        return y[0];
    if (t <= 0.0)
        return y[0] + t * (y[1] - y[0] - m[1] / 6.0);
    if (t >= n - 1)
        return y[n - 1] + (t - (n - 1)) * (y[n - 1] - y[n - 2] + m[n - 2] / 6.0);
    if (!(t < n - 1)) // NaN
        return t;
    const int i = static_cast<int>(std::floor(t));
    const double h = t - i;
    return y[i] + h * ((y[i + 1] - y[i] - m[i] / 3.0 - m[i + 1] / 6.0) + h * (m[i] / 2.0 + h * (m[i + 1] - m[i]) / 6.0));
}

void CubicSplineSetup4(const double* y, double* m)
{
    m[0] = 0.0;
    m[1] = (8.0 * y[0] - 18.0 * y[1] + 12.0 * y[2] - 2.0 * y[3]) / 5.0;
    m[2] = (8.0 * y[3] - 18.0 * y[2] + 12.0 * y[1] - 2.0 * y[0]) / 5.0;
    m[3] = 0.0;
}

double CubicSplineEvaluate4(double t, const double* y, const double* m)
{
    return CubicSplineEvaluate(4, t, y, m);
}

void BicubicSetup(double /*d1*/, double /*d2*/, const double* window, double* coefficients)
{
    auto z = [window](int r, int c) { return window[4 * r + c]; };
    // Corner (t, u) of the patch is window row 1 + u, column 1 + t.
    double f[4][4];
    for (int t = 0; t < 2; ++t) {
        for (int u = 0; u < 2; ++u) {
            const int r = 1 + u, c = 1 + t;
            f[t][u] = z(r, c);
            f[t][2 + u] = (z(r + 1, c) - z(r - 1, c)) / 2.0;
            f[2 + t][u] = (z(r, c + 1) - z(r, c - 1)) / 2.0;
            f[2 + t][2 + u] = (z(r + 1, c + 1) - z(r - 1, c + 1) - z(r + 1, c - 1) + z(r - 1, c - 1)) / 4.0;
        }
    }
    double hf[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += kHermite[i][k] * f[k][j];
            hf[i][j] = sum;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += hf[i][k] * kHermite[j][k];
            coefficients[4 * i + j] = sum;
        }
}

double BicubicEvaluate(double t, double u, const double* c)
{
    double result = 0.0;
    for (int i = 3; i >= 0; --i)
        result = t * result + ((c[4 * i + 3] * u + c[4 * i + 2]) * u + c[4 * i + 1]) * u + c[4 * i];
    return result;
}

double CubicConvolutionInterpolate(double x, double y, const double* window)
{
    double result = 0.0;
    for (int r = 0; r < 4; ++r) {
        const double wy = KeysWeight(2 - r, y);
        for (int c = 0; c < 4; ++c)
            result += wy * KeysWeight(c - 1, x) * window[4 * r + c];
    }
    return result;
}

double PlaneInterpolate(double x, double y, double x0, double y0, double z0, double x1, double y1, double z1,
                        double x2, double y2, double z2)
{
    const double d = (y1 - y2) * x0 + (y2 - y0) * x1 + (y0 - y1) * x2;
    if (d == 0.0)
        return 0.0;
    const double a = ((z2 - z0) * y1 + (z1 - z2) * y0 + (z0 - z1) * y2) / d;
    const double b = ((x1 - x2) * z0 + (x2 - x0) * z1 + (x0 - x1) * z2) / d;
    return z0 + a * (x0 - x) + b * (y0 - y);
}
