/*
 * Inverts, chains and builds six-number affine maps.
 */
#include "canvas/conformal_matrix.h"

#include <cmath>
#include <stdexcept>

namespace Hvl::canvas {

conformal_matrix conformal_matrix::inverse() const
{
    const double det = a * d - b * c;
    // Only an exact 0 is refused; a tiny determinant still divides and can give very large
    // entries.
    if (det == 0.0)
        throw std::runtime_error("conformal_matrix::inverse: determinant is 0");
    return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
}

conformal_matrix compose(const conformal_matrix& m1, const conformal_matrix& m2)
{
    // m1's translation passes through m2's linear part before m2's own is added, so the order
    // matters.
    return {m2.a * m1.a + m2.c * m1.b,        m2.b * m1.a + m2.d * m1.b,
            m2.a * m1.c + m2.c * m1.d,        m2.b * m1.c + m2.d * m1.d,
            m2.a * m1.e + m2.c * m1.f + m2.e, m2.b * m1.e + m2.d * m1.f + m2.f};
}

conformal_matrix rotation_about(const vertex<double>& centre, double angle)
{
    const double cs = std::cos(angle);
    const double sn = std::sin(angle);
    // The translation is the centre minus its rotated image.
    return {cs, sn, -sn, cs, centre.x - cs * centre.x + sn * centre.y, centre.y - sn * centre.x - cs * centre.y};
}

} // namespace Hvl::canvas
