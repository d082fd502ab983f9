#include "geo2/objects/latitude_series.h"

#include <cmath>
#include <numbers>

namespace Hvl::geo2 {

double third_flattening_of_eccentricity(double e)
{
    // n = (1 - b/a) / (1 + b/a) with b/a = sqrt(1 - e^2); e^2 / (1 + b/a)^2
    // keeps the digits for small e.
    const double ba = std::sqrt((1.0 - e) * (1.0 + e));
    return e * e / ((1.0 + ba) * (1.0 + ba));
}

latitude_series geodetic_from_conformal_series(double n)
{
    latitude_series s;
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    s.c[0] = n * (2.0 + n * (-2.0 / 3 + n * (-2.0 + n * (116.0 / 45 + n * (26.0 / 45 + n * (-2854.0 / 675))))));
    s.c[1] = n2 * (7.0 / 3 + n * (-8.0 / 5 + n * (-227.0 / 45 + n * (2704.0 / 315 + n * (2323.0 / 945)))));
    s.c[2] = n3 * (56.0 / 15 + n * (-136.0 / 35 + n * (-1262.0 / 105 + n * (73814.0 / 2835))));
    s.c[3] = n4 * (4279.0 / 630 + n * (-332.0 / 35 + n * (-399572.0 / 14175)));
    s.c[4] = n5 * (4174.0 / 315 + n * (-144838.0 / 6237));
    s.c[5] = n6 * (601676.0 / 22275);
    return s;
}

latitude_series geodetic_from_authalic_series(double n)
{
    latitude_series s;
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    s.c[0] = n * (4.0 / 3 + n * (4.0 / 45 + n * (-16.0 / 35 + n * (-2582.0 / 14175 +
                                                                    n * (60136.0 / 467775 +
                                                                         n * (28112932.0 / 212837625))))));
    s.c[1] = n2 * (46.0 / 45 + n * (152.0 / 945 + n * (-11966.0 / 14175 +
                                                       n * (-21016.0 / 51975 + n * (251310128.0 / 638512875)))));
    s.c[2] = n3 * (3044.0 / 2835 + n * (3802.0 / 14175 + n * (-94388.0 / 66825 + n * (-8797648.0 / 10945935))));
    s.c[3] = n4 * (6059.0 / 4725 + n * (41072.0 / 93555 + n * (-1472637812.0 / 638512875)));
    s.c[4] = n5 * (768272.0 / 467775 + n * (455935736.0 / 638512875));
    s.c[5] = n6 * (4210684958.0 / 1915538625);
    return s;
}

double geodetic_from_isometric_by_series(double psi, double n)
{
    if (std::fabs(psi) > 40.0)
        return std::copysign(std::numbers::pi / 2.0, psi);
    const double s = std::sinh(psi), d = 1.0 + s * s;
    return std::atan(s) + sine_series_sum(geodetic_from_conformal_series(n), 2.0 * s / d, (1.0 - s * s) / d);
}

} // namespace Hvl::geo2
