// Auxiliary latitudes on the ellipsoid (isometric, conformal, authalic and
// their inverses), the polar stereographic t-function, the authalic
// q-function, and the degree-minute-second text of an angle. Angles are
// radians; e is the first eccentricity (not squared). Pure functions: no
// state, no allocation; the inverses sum series in the third flattening
// (iterations, bounded to 50 steps, only beyond the series' limit).
//
// Every latitude function returns its angle argument unchanged when its
// magnitude is below 1e-8, where the series and iterations would only add
// rounding noise.
#pragma once

#include <cstddef>

double IsometricLatitudeSphere(double phi);
double IsometricLatitude(double phi, double e);
double ConformalLatitude(double phi, double e);
// mode below 6: closed form through q; 6 or more: the series in e.
double AuthalicLatitude(double phi, double e, int mode);
double InverseIsometricLatitudeSphere(double psi);
double InverseIsometricLatitude(double psi, double e);
double InverseConformalLatitude(double chi, double e);
double InverseAuthalicLatitude(double beta, double e, int mode);
double PolarStereoT(double phi, double e);
// On a sphere (e = 0) q is 2 sin(phi), the limit of the formula.
double AuthalicQ(double phi, double e);

// The angle as "D:MM:SS.SSSS", rounded to 0.0001 arc-second, with its sign
// mark by mode: 0 none; 1 N/S after; 2 E/W after; 3 "-"/"+" before; 4 "-" or
// a blank before; any other "?" before. Bounded by bufferSize; returns
// buffer.
char* FormatDms(int mode, double angle, char* buffer, size_t bufferSize);
