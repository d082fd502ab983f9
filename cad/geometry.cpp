/*
 * Copies geometry pieces, hands them to visitors and derives a circular arc from two end points
 * and a signed radius. Copying a piece vector calls each piece's clone, which copy-constructs its
 * own concrete type. Each accept passes the piece on as that type, and the kind of visitor picks
 * the read-only or the modifying overload.
 */
#include "cad/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "cad/visitor.h"

namespace Hvl::cad::geom {

primitive::~primitive() = default;

primitive_vector::primitive_vector(const primitive_vector& other) : base()
{
    reserve(other.size());
    // A null slot stays null, so piece i of the copy matches piece i of the source.
    for (const auto& piece : other)
        push_back(piece ? piece->clone() : nullptr);
}

primitive_vector& primitive_vector::operator=(const primitive_vector& other)
{
    if (this != &other) {
        // Cloning comes before the swap, so an exception from it leaves this vector unchanged; the
        // old pieces die with copy.
        primitive_vector copy(other);
        swap(copy);
    }
    return *this;
}

std::unique_ptr<primitive> line::clone() const { return std::make_unique<line>(*this); }
void line::accept(visitor& v) const { v.visit(*this); }
void line::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> line_3d::clone() const { return std::make_unique<line_3d>(*this); }
void line_3d::accept(visitor& v) const { v.visit(*this); }
void line_3d::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> arc::clone() const { return std::make_unique<arc>(*this); }
void arc::accept(visitor& v) const { v.visit(*this); }
void arc::accept(modifying_visitor& v) { v.visit(*this); }

arc_3d::arc_3d(const vertex3d<double, double>& s, const vertex3d<double, double>& e, double r)
    : radius(std::fabs(r)), counter_clockwise(!(r > 0.0)), start(s), end(e)
{
    constexpr double half_pi = std::numbers::pi / 2.0;
    const double dx = e.x - s.x;
    const double dy = e.y - s.y;
    const double half = 0.5 * std::hypot(dx, dy);
    const double chord_bearing = half_pi - std::atan2(dy, dx);
    // Half the chord over the radius is the cosine of the angle at s between chord and centre. For
    // s (0, 0), e (6, 0) and r 5 it is 0.6 and the centre lands at (3, -4); r -5 gives (3, 4). A
    // chord longer than the diameter is cut to 1, since acos returns NaN above that.
    const double q = std::clamp(half / radius, -1.0, 1.0);
    const double a = std::acos(q);
    const double to_centre = r > 0.0 ? chord_bearing + a : chord_bearing - a;
    centre_x = s.x + radius * std::sin(to_centre);
    centre_y = s.y + radius * std::cos(to_centre);
    centre_z = (s.z + e.z) / 2.0;
    start_angle = half_pi - std::atan2(s.y - centre_y, s.x - centre_x);
    end_angle = half_pi - std::atan2(e.y - centre_y, e.x - centre_x);
}

std::unique_ptr<primitive> arc_3d::clone() const { return std::make_unique<arc_3d>(*this); }
void arc_3d::accept(visitor& v) const { v.visit(*this); }
void arc_3d::accept(modifying_visitor& v) { v.visit(*this); }

std::unique_ptr<primitive> elliptical_arc::clone() const { return std::make_unique<elliptical_arc>(*this); }
void elliptical_arc::accept(visitor& v) const { v.visit(*this); }
void elliptical_arc::accept(modifying_visitor& v) { v.visit(*this); }

spline::spline(std::vector<vertex3d<double, double>> points, std::vector<double> knot_values, std::uint32_t d)
    : control_points(std::move(points)), knots(std::move(knot_values)), degree(d)
{
    // The checks read the members because the parameters have been moved from. Degree 3 with 4
    // control points, for example, needs 8 knots.
    if (degree < 1)
        throw std::logic_error("spline degree must be positive");
    if (control_points.size() <= degree)
        throw std::logic_error("spline does not have enough control points for the given polynomial degree");
    if (knots.size() != control_points.size() + degree + 1)
        throw std::logic_error("spline knot count does not fit its control points and degree");
}

std::unique_ptr<primitive> spline::clone() const { return std::make_unique<spline>(*this); }
void spline::accept(visitor& v) const { v.visit(*this); }
void spline::accept(modifying_visitor& v) { v.visit(*this); }

bool is_arc(const primitive& piece) { return dynamic_cast<const arc*>(&piece) != nullptr; }
bool is_arc_3d(const primitive& piece) { return dynamic_cast<const arc_3d*>(&piece) != nullptr; }

} // namespace Hvl::cad::geom
