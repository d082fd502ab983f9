#include "foundation/Rounding.h"

#include <cmath>

double RoundToDecimals(double x, int32_t n)
{
    // 10^2 written out: the common case needs no pow.
    const double f = n == 2 ? 100.0 : std::pow(10.0, n);
    const double r = std::floor(std::fabs(x) * f + 0.5);
    if (r == 0.0)
        return 0.0;
    return r * (x < 0.0 ? -1.0 : 1.0) / f;
}
