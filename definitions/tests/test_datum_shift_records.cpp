// Inversion of the datum-shift records in place.
#include "definitions/DatumShiftRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

sDatumShiftRecord MakeShift(int model, Vec t, Vec r, double ppm, int from = 4, int to = 7)
{
    sDatumShiftRecord s{};
    s.nFromDatumId = from;
    s.nToDatumId = to;
    s.nRotationModel = model;
    s.nShiftId = 33;
    s.nShiftMethod = 0;
    s.dX = t[0], s.dY = t[1], s.dZ = t[2];
    s.rX = r[0], s.rY = r[1], s.rZ = r[2];
    s.dScalePpm = ppm;
    return s;
}

// M = Rz(c) Ry(b) Rx(a) of rotation model 0, or its transpose.
std::array<Vec, 3> Model0Matrix(double a, double b, double c, bool transpose)
{
    const double sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    const double sc = std::sin(c), cc = std::cos(c);
    std::array<Vec, 3> m = {{{cc * cb, cc * sb * sa - sc * ca, cc * sb * ca + sc * sa},
                             {sc * cb, sc * sb * sa + cc * ca, sc * sb * ca - cc * sa},
                             {-sb, cb * sa, cb * ca}}};
    if (transpose)
        for (int i = 0; i < 3; ++i)
            for (int j = i + 1; j < 3; ++j)
                std::swap(m[i][j], m[j][i]);
    return m;
}

Vec Apply(const std::array<Vec, 3>& m, Vec t, double ppm, Vec p)
{
    const double scale = 1.0 + ppm * 1e-6;
    Vec out{};
    for (int i = 0; i < 3; ++i)
        out[i] = t[i] + scale * (m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2]);
    return out;
}

std::vector<std::string> DataLines(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/datum_shift/" + name);
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}

TEST(DatumShiftInversion, LinearModelNegatesAndSwaps)
{
    auto s = MakeShift(1, {100, -50, 10}, {1, 0, 0}, 2.0);
    InvertDatumShift(&s, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.dX, -100.0);
    EXPECT_EQ(s.dY, 50.0);
    EXPECT_EQ(s.dZ, -10.0);
    EXPECT_EQ(s.dScalePpm, -2.0);
    EXPECT_EQ(s.rX, -1.0);
    EXPECT_EQ(s.rY, 0.0);
    EXPECT_EQ(s.rZ, 0.0);
    EXPECT_EQ(s.nFromDatumId, 7);
    EXPECT_EQ(s.nToDatumId, 4);
    EXPECT_EQ(s.nShiftId, 33); // untouched fields stay
}

TEST(DatumShiftInversion, FirstOrderWithoutRotationNegatesExactly)
{
    auto s = MakeShift(-1, {123.456, -0.001, 98765.4321}, {0, 0, 0}, 0.0);
    InvertDatumShift(&s, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.dX, -123.456);
    EXPECT_EQ(s.dY, 0.001);
    EXPECT_EQ(s.dZ, -98765.4321);
    EXPECT_EQ(s.dScalePpm, 0.0);
}

TEST(DatumShiftInversion, ExactInverseDividesByTheScale)
{
    auto s = MakeShift(0, {100, -50, 10}, {0, 0, 0}, 1.0);
    InvertDatumShift(&s, nullptr, nullptr, nullptr);
    const double k = 1.0 / (1.0 + 1e-6);
    EXPECT_DOUBLE_EQ(s.dX, -100.0 * k);
    EXPECT_DOUBLE_EQ(s.dY, 50.0 * k);
    EXPECT_DOUBLE_EQ(s.dZ, -10.0 * k);
    EXPECT_DOUBLE_EQ(s.dScalePpm, (k - 1.0) * 1e6);
}

TEST(DatumShiftInversion, RoundingNoiseIsCleared)
{
    auto s = MakeShift(1, {5e-7, -2e-6, 0}, {5e-10, -2e-9, 0}, 5e-10);
    InvertDatumShift(&s, nullptr, nullptr, nullptr);
    EXPECT_EQ(s.dX, 0.0);
    EXPECT_EQ(std::signbit(s.dX), false);
    EXPECT_EQ(s.dY, 2e-6);
    EXPECT_EQ(s.rX, 0.0);
    EXPECT_EQ(s.rY, 2e-9);
    EXPECT_EQ(s.dScalePpm, 0.0);
}

TEST(DatumShiftInversion, CentreInModeOneTakesTheTranslations)
{
    for (int model : {0, 1, -1, 3}) {
        auto s = MakeShift(model, {10, 20, 30}, {1, 2, 3}, 1.5);
        sDatumCentreRecord c{4, 7, 1, 0, 1, 2, 3};
        sDatumEpochRecord e{4, 7, 1, 0, 2010.0, 2020.0, 0.0};
        InvertDatumShift(&s, &c, nullptr, &e);
        EXPECT_EQ(c.dX, 11.0) << model;
        EXPECT_EQ(c.dY, 22.0);
        EXPECT_EQ(c.dZ, 33.0);
        EXPECT_EQ(s.dX, -10.0);
        EXPECT_EQ(s.dY, -20.0);
        EXPECT_EQ(s.dZ, -30.0);
        EXPECT_EQ(s.dScalePpm, -1.5);
        EXPECT_EQ(s.rZ, -3.0);
        EXPECT_EQ(c.nFromDatumId, 7);
        EXPECT_EQ(c.nToDatumId, 4);
        EXPECT_EQ(c.nMode, 1);
        EXPECT_EQ(e.nFromDatumId, 7);
        EXPECT_EQ(e.nToDatumId, 4);
        EXPECT_EQ(e.dReferenceEpoch, 2010.0); // the epochs stay
    }
}

TEST(DatumShiftInversion, CentreInOtherModesKeepsTranslationsAndScale)
{
    auto s = MakeShift(0, {10, 20, 30}, {1, 2, 3}, 1.5);
    sDatumCentreRecord c{4, 7, 2, 0, 1, 2, 3};
    InvertDatumShift(&s, &c, nullptr, nullptr);
    EXPECT_EQ(s.dX, 10.0);
    EXPECT_EQ(s.dScalePpm, 1.5);
    EXPECT_EQ(s.rX, -1.0);
    EXPECT_EQ(c.dX, 1.0);
    EXPECT_EQ(c.nFromDatumId, 7);
}

TEST(DatumShiftInversion, CentreInModeZeroIsClearedWithOrWithoutRates)
{
    for (bool withRates : {false, true}) {
        auto s = MakeShift(0, {10, 20, 30}, {1, 2, 3}, 1.5);
        auto r = MakeShift(0, {0.1, 0.2, 0.3}, {0.01, 0.02, 0.03}, 0.01);
        sDatumCentreRecord c{4, 7, 0, 0, 100, 200, 300};
        InvertDatumShift(&s, &c, withRates ? &r : nullptr, nullptr);
        EXPECT_EQ(c.dX, 0.0);
        EXPECT_EQ(c.dY, 0.0);
        EXPECT_EQ(c.dZ, 0.0);
        EXPECT_EQ(c.nFromDatumId, 7);
    }
}

TEST(DatumShiftInversion, RatesFollowTheShiftsModel)
{
    // Linear shift: the rates are negated whatever their own model says.
    auto s = MakeShift(2, {10, 20, 30}, {1, 2, 3}, 1.5);
    auto r = MakeShift(0, {0.1, 0.2, 0.3}, {0.01, 0.02, 0.03}, 0.01, 9, 11);
    InvertDatumShift(&s, nullptr, &r, nullptr);
    EXPECT_EQ(r.dX, -0.1);
    EXPECT_EQ(r.dScalePpm, -0.01);
    EXPECT_EQ(r.rZ, -0.03);
    EXPECT_EQ(r.nFromDatumId, 11); // its own ids swapped
    EXPECT_EQ(r.nToDatumId, 9);

    // Otherwise by the rates' own model: -1 first order, else exact.
    auto s2 = MakeShift(0, {10, 20, 30}, {1, 2, 3}, 1.5);
    auto r2 = MakeShift(-1, {1, 2, 3}, {0, 0, 1}, 0.0);
    auto r3 = r2;
    InvertDatumShift(&s2, nullptr, &r2, nullptr);
    const double c = 1.0 / 3600.0 * 0.017453292519943295;
    EXPECT_DOUBLE_EQ(r2.dX, -(1.0 + c * 2.0));
    EXPECT_DOUBLE_EQ(r2.dY, -(2.0 - c * 1.0));
    EXPECT_DOUBLE_EQ(r2.dZ, -3.0);
    r3.nRotationModel = 0;
    InvertDatumShift(&s2, nullptr, &r3, nullptr);
    EXPECT_DOUBLE_EQ(r3.dX, -(std::cos(c) * 1.0 + std::sin(c) * 2.0));
}

TEST(DatumShiftInversion, RatesWithoutShiftAreLeftAlone)
{
    auto r = MakeShift(1, {0.1, 0.2, 0.3}, {0.01, 0.02, 0.03}, 0.01);
    const auto before = r;
    InvertDatumShift(nullptr, nullptr, &r, nullptr);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

TEST(DatumShiftInversion, RatesOnTheirOwn)
{
    auto r = MakeShift(1, {0.1, 0.2, 0.3}, {0.01, 0.02, 0.03}, 0.01, 9, 11);
    sDatumEpochRecord e{9, 11, 1, 0, 2010.0, 2020.0, 0.0};
    InvertDatumShiftRates(&r, &e);
    EXPECT_EQ(r.dX, -0.1);
    EXPECT_EQ(r.dScalePpm, -0.01);
    EXPECT_EQ(r.rY, -0.02);
    EXPECT_EQ(r.nFromDatumId, 11);
    EXPECT_EQ(e.nFromDatumId, 11);
    EXPECT_EQ(e.nToDatumId, 9);
    InvertDatumShiftRates(nullptr, &e); // nothing to do
}

TEST(DatumShiftInversion, TwiceGivesTheRecordBack)
{
    for (int model : {1, 2, 0, 3}) {
        for (int flags : {0, 1}) {
            auto s = MakeShift(model, {-565.04, -49.91, -465.84}, {-1.9848, 1.7439, -9.0587}, -4.0772);
            s.nRotationFlags = flags;
            s.nRotationUnit = flags; // micro-radians with the coordinate frame
            const auto before = s;
            InvertDatumShift(&s, nullptr, nullptr, nullptr);
            InvertDatumShift(&s, nullptr, nullptr, nullptr);
            if (model == 1 || model == 2) {
                EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << model;
            } else {
                // The second inversion builds its matrix from the negated
                // angles, Rz(-c) Ry(-b) Rx(-a), which is the transpose of
                // the first one's only to first order: the translations come
                // back within (ab + bc + ca) |T|, plus rounding.
                const double f = flags == 1 ? 1e-6 : 4.84813681109536e-6;
                const double a = before.rX * f, b = before.rY * f, c = before.rZ * f;
                const double t = std::hypot(before.dX, before.dY, before.dZ);
                const double tol_m = 2.0 * (std::fabs(a * b) + std::fabs(b * c) + std::fabs(c * a)) * t + 1e-9;
                EXPECT_NEAR(s.dX, before.dX, tol_m);
                EXPECT_NEAR(s.dY, before.dY, tol_m);
                EXPECT_NEAR(s.dZ, before.dZ, tol_m);
                EXPECT_NEAR(s.dScalePpm, before.dScalePpm, 1e-9);
                EXPECT_EQ(s.rX, before.rX);
                EXPECT_EQ(s.nFromDatumId, before.nFromDatumId);
            }
        }
    }
}

// The exact inverse, applied through the transpose of the forward matrix,
// takes points near the earth's surface back to where they came from.
TEST(DatumShiftInversion, ExactInverseMatchesNumpy)
{
    const auto lines = DataLines("exact_inverse.txt");
    ASSERT_EQ(lines.size(), 15u);
    sDatumShiftRecord inverted{};
    int checked = 0;
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string tag;
        int n = 0;
        in >> tag >> n;
        if (tag == "case") {
            int flags = 0, unit = 0;
            Vec t, r, ti;
            double s = 0, si = 0;
            std::string bar;
            in >> flags >> unit >> t[0] >> t[1] >> t[2] >> r[0] >> r[1] >> r[2] >> s >> bar >> ti[0] >> ti[1] >> ti[2] >> si;
            inverted = MakeShift(0, t, r, s);
            inverted.nRotationFlags = flags;
            inverted.nRotationUnit = unit;
            InvertDatumShift(&inverted, nullptr, nullptr, nullptr);
            constexpr double tol_m = 1e-9; // well below the 1e-6 m clean-up
            EXPECT_NEAR(inverted.dX, ti[0], tol_m) << line;
            EXPECT_NEAR(inverted.dY, ti[1], tol_m);
            EXPECT_NEAR(inverted.dZ, ti[2], tol_m);
            EXPECT_NEAR(inverted.dScalePpm, si, 1e-9);
            EXPECT_EQ(inverted.rX, -r[0]);
        } else {
            Vec p, q;
            in >> p[0] >> p[1] >> p[2] >> q[0] >> q[1] >> q[2];
            // The inverted record's rotations in the forward record's sense.
            const double f = inverted.nRotationUnit == 1 ? 1e-6 : 0.017453292519943295 / 3600.0;
            const double sign = inverted.nRotationFlags == 1 ? 1.0 : -1.0;
            const auto mt = Model0Matrix(sign * f * inverted.rX, sign * f * inverted.rY, sign * f * inverted.rZ, true);
            const Vec back = Apply(mt, {inverted.dX, inverted.dY, inverted.dZ}, inverted.dScalePpm, q);
            constexpr double tol_m = 1e-6; // the micrometre the clean-up allows
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], p[i], tol_m) << line;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 12);
}

// Without rotations both the first-order and the exact inverse reproduce
// PROJ's inverse Helmert of the original parameters.
TEST(DatumShiftInversion, ZeroRotationInversesMatchProj)
{
    const auto lines = DataLines("helmert_inverse_zero_rotation.txt");
    ASSERT_EQ(lines.size(), 6u);
    for (int model : {-1, 0}) {
        auto s = MakeShift(model, {-87.0, -98.0, -121.0}, {0, 0, 0}, 3.0);
        InvertDatumShift(&s, nullptr, nullptr, nullptr);
        const auto identity = Model0Matrix(0, 0, 0, false);
        for (const auto& line : lines) {
            std::istringstream in(line);
            Vec q, p;
            in >> q[0] >> q[1] >> q[2] >> p[0] >> p[1] >> p[2];
            const Vec back = Apply(identity, {s.dX, s.dY, s.dZ}, s.dScalePpm, q);
            constexpr double tol_m = 1e-9;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(back[i], p[i], tol_m) << "model " << model << ": " << line;
        }
    }
}

} // namespace
