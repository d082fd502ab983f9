#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "projection/InterpolationKernels.h"
#include "reference_file.h"

namespace {

constexpr double kTol = 1e-12; // reference values are the same formulas solved by numpy

const double kValues[] = {1.5, -0.25, 2.0, 3.75, 3.0, -1.0, 0.5};
const double kWindows[2][16] = {
    {1.0, 2.0, 4.0, 7.0, 0.5, 1.5, 3.0, 5.5, -1.0, 0.0, 2.5, 4.0, -2.0, -1.5, 1.0, 2.0},
    {10.0, 11.5, 9.0, 8.25, 12.0, 14.0, 13.5, 9.75, 11.0, 15.5, 16.0, 12.5, 9.5, 12.0, 14.25, 13.0},
};

TEST(InterpolationKernels, AgainstNumpyReference)
{
    const auto rows = projection_test::ReadReferenceRows("interpolation_reference.txt");
    int checked = 0;
    for (const auto& row : rows) {
        const std::string& kind = row[0];
        if (kind == "spline_m") {
            const int n = std::stoi(row[1]);
            std::vector<double> m(n);
            CubicSplineSetup(n, kValues, m.data());
            for (int i = 0; i < n; ++i)
                EXPECT_NEAR(m[i], std::stod(row[2 + i]), kTol) << n << " " << i;
            ++checked;
        } else if (kind == "spline") {
            const int n = std::stoi(row[1]);
            std::vector<double> m(n);
            CubicSplineSetup(n, kValues, m.data());
            const double t = std::stod(row[2]);
            EXPECT_NEAR(CubicSplineEvaluate(n, t, kValues, m.data()), std::stod(row[3]), kTol) << n << " " << t;
            ++checked;
        } else if (kind == "bicubic" || kind == "convolution") {
            const double* window = kWindows[std::stoi(row[1])];
            const double t = std::stod(row[2]), u = std::stod(row[3]), expected = std::stod(row[4]);
            if (kind == "bicubic") {
                double c[16];
                BicubicSetup(2.5, 0.5, window, c);
                EXPECT_NEAR(BicubicEvaluate(t, u, c), expected, kTol) << row[1] << " " << t << " " << u;
            } else {
                EXPECT_NEAR(CubicConvolutionInterpolate(t, u, window), expected, kTol) << row[1] << " " << t << " " << u;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 50);
}

TEST(InterpolationKernels, PatchesMeetTheWindowAtTheCentreCell)
{
    for (const double* window : kWindows) {
        double c[16];
        BicubicSetup(1.0, 1.0, window, c);
        EXPECT_NEAR(BicubicEvaluate(0, 0, c), window[5], kTol);  // row 1, column 1
        EXPECT_NEAR(BicubicEvaluate(1, 0, c), window[6], kTol);  // row 1, column 2
        EXPECT_NEAR(BicubicEvaluate(1, 1, c), window[10], kTol); // row 2, column 2
        EXPECT_NEAR(BicubicEvaluate(0, 1, c), window[9], kTol);  // row 2, column 1
        // Row r lies at offset 2 - r: y = 0 is row 2, y = 1 is row 1.
        EXPECT_NEAR(CubicConvolutionInterpolate(0, 0, window), window[9], kTol);
        EXPECT_NEAR(CubicConvolutionInterpolate(1, 1, window), window[6], kTol);
    }
}

TEST(InterpolationKernels, SplineOnALineAndShortInputs)
{
    const double line[6] = {1, 3, 5, 7, 9, 11};
    for (int n : {4, 6}) {
        double m[6];
        CubicSplineSetup(n, line, m);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(m[i], 0.0, 1e-14);
        for (double t : {-2.0, 0.0, 0.4, 2.5, n - 1.0, n + 1.5})
            EXPECT_NEAR(CubicSplineEvaluate(n, t, line, m), 1.0 + 2.0 * t, 1e-12) << n << " " << t;
    }
    // Four values take the closed form.
    double m4Closed[4];
    CubicSplineSetup4(kValues, m4Closed);
    double mGeneral[4];
    CubicSplineSetup(4, kValues, mGeneral);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(mGeneral[i], m4Closed[i]);
    EXPECT_EQ(CubicSplineEvaluate4(1.5, kValues, m4Closed), CubicSplineEvaluate(4, 1.5, kValues, m4Closed));

    double one[1] = {0};
    CubicSplineSetup(1, kValues, one);
    EXPECT_EQ(CubicSplineEvaluate(1, 0.7, kValues, one), 1.5);
    EXPECT_TRUE(std::isnan(CubicSplineEvaluate(0, 0.7, kValues, one)));
    double two[2];
    CubicSplineSetup(2, kValues, two);
    EXPECT_NEAR(CubicSplineEvaluate(2, 0.5, kValues, two), 0.625, 1e-15);
    EXPECT_TRUE(std::isnan(CubicSplineEvaluate(4, std::nan(""), kValues, m4Closed)));
}

TEST(CellKernels, EdgeCases)
{
    struct Case {
        const char* legend;
        double value, expected;
    };
    const Case cases[] = {
        {"bilinear at z00", BilinearInterpolate(1, 2, 3, 4, 0, 10, 0, 20), 1},
        {"bilinear at z11", BilinearInterpolate(1, 2, 3, 4, 10, 10, 20, 20), 4},
        {"bilinear centre", BilinearInterpolate(1, 2, 3, 4, 5, 10, 10, 20), 2.5},
        {"bilinear sx 0", BilinearInterpolate(1, 2, 3, 4, 0, 0, 0, 20), kNoValue},
        {"bilinear sy NaN", BilinearInterpolate(1, 2, 3, 4, 0, 1, 0, std::nan("")), kNoValue},
        {"triangle inside", TriangleInterpolate(1, 2, 3, 2, 10, 3, 10), 1 + 0.2 * 1 + 0.3 * 2},
        {"triangle hypotenuse", TriangleInterpolate(1, 2, 3, 7, 10, 5, 10), 0.6 * 2 + 0.4 * 3},
        {"triangle far", TriangleInterpolate(1, 2, 3, 8, 10, 8, 10), kNoValue},
        {"edge", EdgeInterpolate(1, 3, 2.5, 10, 4, 10), 1.5},
        {"edge across", EdgeInterpolate(1, 3, 2.5, 10, 6, 10), kNoValue},
        {"corner near", CornerValue(7, 2.5, 10, 2.5, 10), 7},
        {"corner far", CornerValue(7, 3, 10, 3, 10), kNoValue},
        {"diagonal", DiagonalInterpolate(2, 6, 5, 10, 5, 10), 4},
        {"diagonal off", DiagonalInterpolate(2, 6, 8, 10, 1, 10), kNoValue},
        {"plane", PlaneInterpolate(2, 3, 0, 0, 1, 1, 0, 3, 0, 1, -1), 1 + 2 * 2 - 2 * 3},
        {"plane on a line", PlaneInterpolate(2, 3, 0, 0, 1, 1, 1, 3, 2, 2, -1), 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.legend;
}

} // namespace
