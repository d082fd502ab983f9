#pragma once
// Small helpers several sources of the geometry library share; not for other code.

#include "geometry/Angles.h"

#include <cmath>
#include <numbers>

namespace geometry_internal {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline double SinDeg(double a) { return std::sin(a * kDegToRad); }
inline double CosDeg(double a) { return std::cos(a * kDegToRad); }

// Into [-1, 1], so that round-off cannot take asin or acos out of its domain.
inline double Clamp1(double v)
{
    if (v > 1.0)
        return 1.0;
    if (v < -1.0)
        return -1.0;
    return v;
}

// One step into [-180, 180].
inline double OnceInto180(double d)
{
    if (d > 180.0)
        return d - 360.0;
    if (d < -180.0)
        return d + 360.0;
    return d;
}

// Stores v where the caller asked for it (out not null).
inline void SetIf(double* out, double v)
{
    if (out != nullptr)
        *out = v;
}

} // namespace geometry_internal
