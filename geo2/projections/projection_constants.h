// Angles several map projections of this folder share; not for other code.
#pragma once

#include <numbers>

namespace Hvl::geo2::projection_constants {

inline constexpr double two_pi = 2.0 * std::numbers::pi;
inline constexpr double half_pi = std::numbers::pi / 2;

} // namespace Hvl::geo2::projection_constants
