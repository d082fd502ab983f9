// Fourier series of the geodetic latitude in the conformal and in the
// authalic latitude, with coefficients to sixth order in the third
// flattening n = f / (2 - f) (C. F. F. Karney, Transverse Mercator with an
// accuracy of a few nanometers, J. Geodesy 85, 2011, and On auxiliary
// latitudes, Survey Review 56, 2024):
//   phi = x + sum c[k] sin(2 (k + 1) x), k = 0..5.
// The first omitted terms are of order n^7: below 1e-18 rad for every
// catalogued ellipsoid (n near 0.0017), so the series replaces the
// iterations for the latitude. Beyond series_third_flattening_limit the
// callers iterate instead.
#pragma once

namespace Hvl::geo2 {

inline constexpr double series_third_flattening_limit = 0.01;

struct latitude_series {
    double c[6] = {};
};

// n from the first eccentricity e (0 <= e < 1).
double third_flattening_of_eccentricity(double e);

latitude_series geodetic_from_conformal_series(double n);
latitude_series geodetic_from_authalic_series(double n);

// The geodetic latitude of the isometric latitude psi by the conformal
// series (n within the limit): chi = atan(sinh psi), its double angle's sine
// and cosine from sinh psi itself; full relative precision near the
// equator, +-pi/2 beyond |psi| = 40, where it is that to the last bit.
double geodetic_from_isometric_by_series(double psi, double n);

// sum c[k] sin(2 (k + 1) x) from sin 2x and cos 2x (Clenshaw's recurrence).
inline double sine_series_sum(const latitude_series& s, double sin2x, double cos2x)
{
    const double two_cos = 2.0 * cos2x;
    double u1 = 0.0, u2 = 0.0;
    for (int k = 5; k >= 0; --k) {
        const double u0 = s.c[k] + two_cos * u1 - u2;
        u2 = u1;
        u1 = u0;
    }
    return u1 * sin2x;
}

} // namespace Hvl::geo2
