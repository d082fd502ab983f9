#pragma once
// The affine map of the drawing stack: world to canvas, block placements, rotated icons.

#include "cad/vertex.h"

namespace Hvl::canvas {

// Six numbers a..f; a point (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
// Default-constructed it is the identity.
struct conformal_matrix {
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double e = 0.0;
    double f = 0.0;

    constexpr conformal_matrix() = default;
    constexpr conformal_matrix(double a_, double b_, double c_, double d_, double e_, double f_)
        : a(a_), b(b_), c(c_), d(d_), e(e_), f(f_)
    {
    }

    constexpr vertex<double> operator()(const vertex<double>& p) const
    {
        return {a * p.x + c * p.y + e, b * p.x + d * p.y + f};
    }
    constexpr vertex<double> operator()(double x, double y) const { return (*this)(vertex<double>(x, y)); }

    // Throws std::runtime_error "conformal_matrix::inverse: determinant is 0" when a·d − b·c is 0.
    conformal_matrix inverse() const;

    friend constexpr bool operator==(const conformal_matrix&, const conformal_matrix&) = default;
};

// The matrix that applies m1 first and then m2.
conformal_matrix compose(const conformal_matrix& m1, const conformal_matrix& m2);

// Rotation by angle (radians, clockwise on a y-down surface) about a centre, which maps to itself.
conformal_matrix rotation_about(const vertex<double>& centre, double angle);

} // namespace Hvl::canvas
