#pragma once
// Decimal rounding shared by the unit conversions here and the geometry above.

#include <cstdint>

// Rounds abs(x) * 10^n half up and restores the sign; never returns -0.0.
double RoundToDecimals(double x, int32_t n);
