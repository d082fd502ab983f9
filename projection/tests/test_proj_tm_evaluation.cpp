// The transverse Mercator series as ProjTM evaluates them (tau' = tan chi,
// double angles by identities, the latitude by a Clenshaw-summed series)
// against the same series evaluated term by term as the guidance note writes
// them, with the conformal latitude and its fixed-point inverse: the two
// must agree to rounding forwards and within the iteration's stop tolerance
// backwards, everywhere the projection is used and beyond the fold.
#include <cmath>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "projection/AuxLatitudes.h"
#include "projection/tests/projection_test_support.h"
#include "projection/DatumEllipsoid.h"
#include "projection/ProjTM.h"

namespace {

using projection_test::kPi;
using projection_test::kDeg;

// Forwards the two evaluations differ only by rounding: a micrometre, or
// 1e-13 of the value far out.
constexpr double kForwardTol_m = 1e-6;
constexpr double kForwardRelTol = 1e-13;
// The fixed-point iteration of the latitude stops when a step is below
// 1.5696e-11 rad (0.1 mm); its result is that close to the exact one.
constexpr double kLatitudeTol_rad = 1.5696105811844188e-11;
constexpr double kLongitudeTol_rad = 1e-13;

// The guidance note's forward and inverse, term by term.
void PlainForward(const ProjTM& p, double phi, double dl, double& x, double& y)
{
    bool folded = false;
    if (std::fabs(dl) > kPi / 2) {
        dl = dl >= 0 ? kPi - dl : -kPi - dl;
        folded = true;
    }
    const double chi = ConformalLatitude(phi, p.m_dE);
    const double sign = chi < 0 ? -1.0 : 1.0;
    double xi = std::atan(sign * std::tan(std::fabs(chi)) / std::cos(dl));
    const double eta = 0.5 * std::log((1 + std::cos(chi) * std::sin(dl)) / (1 - std::cos(chi) * std::sin(dl)));
    if (folded)
        xi = FoldXiOverPole(xi, p.m_nVariant);
    const double* c = p.m_dC;
    x = c[0] * xi;
    y = c[0] * eta;
    for (int k = 1; k <= 3; ++k) {
        x += c[k] * std::sin(2 * k * xi) * std::cosh(2 * k * eta);
        y += c[k] * std::cos(2 * k * xi) * std::sinh(2 * k * eta);
    }
}

void PlainInverse(const ProjTM& p, double x, double y, double& phi, double& dl)
{
    const double* c = p.m_dC;
    const double xi = x / c[0], eta = y / c[0];
    double xiP = xi, etaP = eta;
    for (int k = 1; k <= 3; ++k) {
        xiP -= c[3 + k] * std::sin(2 * k * xi) * std::cosh(2 * k * eta);
        etaP -= c[3 + k] * std::cos(2 * k * xi) * std::sinh(2 * k * eta);
    }
    const bool beyond = std::fabs(xiP) > kPi / 2;
    if (beyond)
        xiP = xiP > 0 ? kPi - xiP : -kPi - xiP;
    const double sinhEta = std::tan(2 * std::atan(std::exp(etaP)) - kPi / 2);
    dl = std::atan(sinhEta / std::cos(xiP));
    const double chi = std::atan(std::sin(xiP) / (std::cos(dl) * std::cos(xiP) + std::sin(dl) * sinhEta));
    phi = InverseConformalLatitude(chi, p.m_dE);
    if (beyond)
        dl = dl >= 0 ? kPi - dl : -kPi - dl;
}

struct Shape {
    const char* name;
    double a, inverseFlattening;
};

// Catalogued shapes, a sphere, and one too flat for the latitude series
// (n = 0.053), which takes the iteration instead.
constexpr Shape kShapes[] = {
    {"WGS 84", 6378137.0, 298.257223563},          // EPSG:7030
    {"Clarke 1880 (IGN)", 6378249.2, 293.4660212936269}, // EPSG:7011
    {"Airy 1830", 6377563.396, 299.3249646},        // EPSG:7001
    {"sphere", 6371000.0, 0.0},
    {"very flat", 6378137.0, 10.0},
};

} // namespace

TEST(ProjTMEvaluation, SeriesAgreeWithTheTermByTermEvaluation)
{
    for (const Shape& shape : kShapes) {
        CDatumEllipsoid ellipsoid(shape.name, shape.a, 0.0, shape.inverseFlattening, 1.0, 1.0);
        for (int variant : {1, 2, 4}) {
            SCOPED_TRACE(std::string(shape.name) + " variant " + std::to_string(variant));
            ProjTM p(&ellipsoid);
            p.m_nVariant = variant;
            int checked = 0;
            // Latitudes to the poles (the pass-through band at the equator
            // included), longitude differences across the fold at 90 deg.
            for (double latDeg : {-90.0, -89.99, -84.0, -60.0, -33.3, -1.0, -4e-7, 0.0, 3e-7, 1e-6, 0.5, 12.0,
                                  45.0, 71.7, 84.0, 89.999, 90.0}) {
                for (double dlDeg : {-179.0, -120.0, -91.0, -89.0, -30.0, -6.0, -0.01, 0.0, 1e-9, 2.5, 3.0, 10.0,
                                     45.0, 80.0, 95.0, 150.0, 179.5}) {
                    const double phi = latDeg * kDeg, dl = dlDeg * kDeg;
                    double x, y, xr, yr;
                    p.ForwardSeries(phi, dl, x, y);
                    PlainForward(p, phi, dl, xr, yr);
                    // Near the equator 90 deg out eta' grows without bound and
                    // both evaluations lose every digit; points where
                    // tanh eta' exceeds 0.99 (beyond 16000 km across the
                    // transverse sphere) are left out; the very flat shape
                    // only goes to 0.9 (its series reach 1e8 m there).
                    const double chi = ConformalLatitude(phi, p.m_dE);
                    double foldedDl = std::fabs(dl) > kPi / 2 ? kPi - std::fabs(dl) : dl;
                    const double limit = shape.inverseFlattening == 10.0 ? 0.9 : 0.99;
                    if (std::cos(chi) * std::fabs(std::sin(foldedDl)) > limit)
                        continue;
                    ++checked;
                    EXPECT_NEAR(x, xr, kForwardTol_m + kForwardRelTol * std::fabs(xr)) << latDeg << " " << dlDeg;
                    EXPECT_NEAR(y, yr, kForwardTol_m + kForwardRelTol * std::fabs(yr)) << latDeg << " " << dlDeg;

                    double lat, lon, latr, lonr;
                    p.InverseSeries(xr, yr, lat, lon);
                    PlainInverse(p, xr, yr, latr, lonr);
                    EXPECT_NEAR(lat, latr, kLatitudeTol_rad) << latDeg << " " << dlDeg;
                    // Longitude is undefined at the poles themselves.
                    if (std::fabs(latDeg) < 89.99) {
                        EXPECT_NEAR(lon, lonr, kLongitudeTol_rad) << latDeg << " " << dlDeg;
                    }
                }
            }
            EXPECT_GT(checked, 250);
        }
    }
}

// The pass-through of the conformal latitude near the equator is kept:
// below 1e-8 rad chi is the latitude itself, as the guidance note's
// functions take it, so a point there comes back to the same latitude.
TEST(ProjTMEvaluation, EquatorBandKeepsThePassThrough)
{
    CDatumEllipsoid wgs("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
    ProjTM p(&wgs);
    p.m_nVariant = 1;
    for (double phi : {5e-9, -9.9e-9, 1.5e-8}) {
        double x, y, lat, dl;
        p.ForwardSeries(phi, 0.0, x, y);
        p.InverseSeries(x, y, lat, dl);
        EXPECT_NEAR(lat, phi, 1e-18) << phi; // the series alone would be 2n phi off
        EXPECT_EQ(dl, 0.0);
    }
}
