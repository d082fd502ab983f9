// Angle steps the map projections share: the longitude difference reduced
// once into [-pi, pi], its mirror for a point on the far side of the central
// meridian, and the latitude limit short of the poles; and the fractions of
// pi and the degree factors the library's sources share.
#pragma once

#include <cmath>
#include <numbers>

namespace projection_angles {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2;
inline constexpr double kQuarterPi = std::numbers::pi / 4;
inline constexpr double kDegToRad = 0.017453292519943295; // pi / 180
inline constexpr double kRadToDeg = 57.29577951308232;    // 180 / pi

// Within 2e-5 rad of a pole (pi/2 - 2e-5): latitudes are limited to it and
// not folded beyond it.
inline constexpr double kPoleLimit = 1.5707763267948966;

inline double ReduceOnce(double dl)
{
    if (dl > std::numbers::pi)
        dl -= 2 * std::numbers::pi;
    else if (dl < -std::numbers::pi)
        dl += 2 * std::numbers::pi;
    return dl;
}

// Mirrors dl into [-pi/2, pi/2] for a point more than 90 deg from the
// central meridian; true when it did.
inline bool FoldLongitude(double& dl)
{
    if (std::fabs(dl) <= std::numbers::pi / 2)
        return false;
    dl = dl >= 0 ? std::numbers::pi - dl : -std::numbers::pi - dl;
    return true;
}

} // namespace projection_angles
