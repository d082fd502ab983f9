#pragma once
// Angles, bearings and rounding.
//
// Plane conventions shared by every geometry helper: x is easting, y northing; a
// bearing is clockwise from north, computed as atan2(dx, dy); angles are degrees
// unless a name says Rad (radians) or Gon (400 to the full circle). A signed arc
// radius is positive for a clockwise (starboard) turn with its centre to the right
// of the direction of travel, negative for an anticlockwise turn, 0 for straight.

#include "foundation/Dms.h"
#include "foundation/Rounding.h"

#include <cstdint>

constexpr double kDegToRad = 0.017453292519943295; // pi / 180
constexpr double kRadToDeg = 57.29577951308232;    // 180 / pi

// --- Range reduction -------------------------------------------------------

// a in [0, 360); NaN comes back unchanged.
double NormalizeAngle360(double a);
// a in (-180, 180].
double NormalizeAngle180(double a);
// a in [0, 400) and (-200, 200] gon.
double NormalizeGon400(double a);
double NormalizeGon200(double a);
// a in [0, 2 pi) and (-pi, pi] radians.
double NormalizeRad2Pi(double a);
double NormalizeRadPi(double a);
// Floating remainder of a / 2 pi with the sign of a.
double ModTwoPi(double a);
// One step of wrapping into [0, period); period 0 leaves x alone.
double WrapOnce(double x, double period);
// x brought into the home interval [lo, hi) (lo >= 0) or (lo, hi] (lo < 0) when it
// lies at most one period outside; anything further gives fallback.
double WrapToRange(double x, double lo, double hi, double fallback);

// --- Differences, means and tests -------------------------------------------

// a - b moved once into [-180, 180].
double AngleDifference(double a, double b);
// a - b without any wrap.
double PlainDifference(double a, double b);
double MeanAngle360(double a, double b);
double MeanAngle180(double a, double b);
// Turn rate from b to a over dt; 0 when dt is 0.
double AngleRate(double a, double b, double dt);
// True when b lies strictly within tolerance of a, the wrap respected.
bool IsAngleWithin(double a, double b, double tolerance);
// True when reference lies strictly inside the smaller angle from a to b.
bool IsBetweenBearings(const double* reference, const double* a, const double* b);

// --- Interpolation of angles -------------------------------------------------

double InterpolateBearing(double t, double a0, double a1);
// Angle at x between (x0, a0) and (x1, a1) along the shorter way round, clamped to
// the two known angles; (-180, 180] and [0, 360) respectively.
double InterpolateAngle180(double x0, double x1, double a0, double a1, double x);
double InterpolateAngle360(double x0, double x1, double a0, double a1, double x);
// As above in units of s degrees (s 0 counts as 1); -1.0 stands for "no angle";
// no clamp and no range reduction.
double InterpolateAngleInUnits(double x0, double x1, double a0, double a1, double x, double s);

// --- Bearings ----------------------------------------------------------------

// Bearing of (dx, dy) in [0, 360) degrees / [0, 2 pi) radians; 0 for a zero vector.
double BearingFromDelta(double dx, double dy);
double BearingRadFromDelta(double dx, double dy);
// Bearing of the path to the point (dx, dy) away along an arc of signed radius r,
// at its start (atStart) or at its end; the chord bearing when r is 0.
double TangentBearingRadFromDelta(double dx, double dy, double r, bool atStart);
double TangentBearingRad(double x0, double y0, double x1, double y1, double r, bool atStart);
double TangentBearingFromDelta(double dx, double dy, double r, bool atStart);
// Callers that name no end mean the bearing at the start of the path.
double TangentBearing(double x0, double y0, double x1, double y1, double r, bool atStart = true);

// --- Degrees, minutes and seconds ---------------------------------------------

// Splits abs(a); the hemisphere letter is N/S (latitude) or E/W, chosen by a >= 0.
void DegreesToDms(double a, bool isLatitude, int32_t* degrees, int32_t* minutes, double* seconds,
                  char* hemisphere);
// Degrees and decimal minutes; returns the letter's character code.
int DegreesToDm(double a, bool isLatitude, int32_t* degrees, double* minutes, char* hemisphere);
// DmsToDegrees (negative for the letters S, s, W and w) comes with foundation/Dms.h.

// --- Rounding ------------------------------------------------------------------

// Half away from zero; values outside the 32-bit range (and NaN) give INT32_MIN.
int32_t RoundToInt(double x);
// Rounds x * scale to an integer and divides back; x unchanged when out of range.
double RoundToScale(double x, double scale);
// Rounds x to a multiple of step; 0.0 when step is 0.
double RoundToStep(double x, double step);
// RoundToDecimals lives in foundation, where the unit conversions use it too.
