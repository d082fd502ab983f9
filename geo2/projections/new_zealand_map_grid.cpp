// Source: EPSG Guidance Note 7-2, section 3.7 (New Zealand Map Grid), with
// the coefficient tables of the Department of Lands and Survey's
// definition. Complex values are (real, imaginary) pairs; the quotient of
// the Newton steps is Smith's, NaN when the denominator is zero.
#include "geo2/objects/unit_base.h"
#include "geo2/projections/new_zealand_map_grid.h"

#include <cmath>
#include <limits>

namespace Hvl::geo2 {

namespace {
using unit::traits::degrees_per_radian;
constexpr double latitude_unit = 0.036; // degrees to 1e5 arc-seconds

struct cplx {
    double re;
    double im;
};

inline cplx operator+(cplx a, cplx b) { return {a.re + b.re, a.im + b.im}; }
inline cplx operator*(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline cplx operator*(double k, cplx a) { return {k * a.re, k * a.im}; }

cplx smith_divide(cplx num, cplx den)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(den.re) || std::isnan(den.im))
        return {nan, nan};
    if (std::fabs(den.re) > std::fabs(den.im)) {
        const double r = den.im / den.re, d = den.re + r * den.im;
        if (d == 0.0 || std::isnan(d))
            return {nan, nan};
        return {(num.re + num.im * r) / d, (num.im - num.re * r) / d};
    }
    const double r = den.re / den.im, d = den.im + r * den.re;
    if (d == 0.0 || std::isnan(d))
        return {nan, nan};
    return {(num.re * r + num.im) / d, (num.im * r - num.re) / d};
}

constexpr double series_a[10] = {0.6399175073, -0.1358797613, 0.063294409, -0.02526853, 0.0117879,
                                 -0.0055161,   0.0026906,     -0.001333,   0.00067,     -0.00034};
constexpr cplx series_b[6] = {{0.7557853228, 0.0},         {0.249204646, 0.003371507},
                              {-0.001541739, 0.04105856},  {-0.10162907, 0.01727609},
                              {-0.26623489, -0.36249218},  {-0.6870983, -1.1651967}};
constexpr cplx series_c[6] = {{1.3231270439, 0.0},         {-0.577245789, -0.007809598},
                              {0.508307513, -0.112208952}, {-0.15094762, 0.18200602},
                              {1.01418179, 1.64497696},    {1.9660549, 2.5127645}};
constexpr double series_d[9] = {1.5627014243, 0.5185406398, -0.03333098, -0.1052906, -0.0368594,
                                0.007317,     0.0122,       0.00394,     -0.0013};

// x (c1 + x (c2 + ... + x cn)), real or complex.
template <typename T, std::size_t n>
T horner(const T (&c)[n], T x)
{
    T s = c[n - 1];
    for (std::size_t i = n - 1; i-- > 0;)
        s = c[i] + x * s;
    return x * s;
}
} // namespace

new_zealand_map_grid::new_zealand_map_grid(const datum_ellipsoid& ellipsoid, const plane_pair& origin,
                                           const plane_pair& false_origin, double scale_factor)
    : map_projection(ellipsoid, origin, false_origin, scale_factor)
{
    mark_parameters_set({pp_latitude_of_origin, pp_longitude_of_origin, pp_false_easting, pp_false_northing});
    if (scale_factor != 1.0)
        mark_parameters_set({pp_scale_factor});
}

std::unique_ptr<transform> new_zealand_map_grid::clone() const
{
    return std::make_unique<new_zealand_map_grid>(*this);
}

std::unique_ptr<transform> new_zealand_map_grid::inverse() const
{
    return std::make_unique<reverse_new_zealand_map_grid>(*this);
}

double new_zealand_map_grid::standard_parameter_value(projection_parameter_id_t id)
{
    switch (id) {
    case pp_latitude_of_origin:
        return -41.0;
    case pp_longitude_of_origin:
        return 173.0;
    case pp_false_easting:
        return 2510000.0;
    case pp_false_northing:
        return 6023150.0;
    case pp_scale_factor:
        return 1.0;
    default:
        return 0.0;
    }
}

vertex3 new_zealand_map_grid::forward_map(const vertex3& geographic) const
{
    refuse_if_faulty(geographic);
    const double dphi = (geographic.y - origin_.y) * degrees_per_radian * latitude_unit;
    const double dpsi = horner(series_a, dphi);
    const cplx w = horner(series_b, cplx{dpsi, geographic.x - origin_.x});
    const double a = ellipsoid_.semi_major_axis();
    return apply_false_origin(scale_axes(vertex3(a * w.im, a * w.re, geographic.z), false), false);
}

vertex3 new_zealand_map_grid::inverse_map(const vertex3& grid) const
{
    refuse_if_faulty(grid);
    const vertex3 p = scale_axes(apply_false_origin(grid, true), true);
    const double a = ellipsoid_.semi_major_axis();
    const cplx z{p.y / a, p.x / a};
    cplx zeta = horner(series_c, z);
    const cplx* b = series_b;
    for (int step = 0; step < 2; ++step) {
        const cplx num =
            z + zeta * zeta *
                    (b[1] + zeta * (2.0 * b[2] + zeta * (3.0 * b[3] + zeta * (4.0 * b[4] + zeta * (5.0 * b[5])))));
        const cplx den =
            b[0] + zeta * (2.0 * b[1] + zeta * (3.0 * b[2] + zeta * (4.0 * b[3] + zeta * (5.0 * b[4] + zeta * (6.0 * b[5])))));
        zeta = smith_divide(num, den);
    }
    const double dphi = horner(series_d, zeta.re);
    return vertex3(origin_.x + zeta.im, origin_.y + dphi / latitude_unit / degrees_per_radian, p.z);
}

std::unique_ptr<transform> reverse_new_zealand_map_grid::clone() const
{
    return std::make_unique<reverse_new_zealand_map_grid>(*this);
}

std::unique_ptr<transform> reverse_new_zealand_map_grid::inverse() const
{
    return std::make_unique<new_zealand_map_grid>(static_cast<const new_zealand_map_grid&>(*this));
}

} // namespace Hvl::geo2
