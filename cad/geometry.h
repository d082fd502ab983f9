#pragma once
// Geometry pieces of lines and area rings: polylines, arcs, elliptical arcs and splines.

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "cad/vertex.h"

namespace Hvl::cad::geom {

class visitor;
class modifying_visitor;

// Abstract root of the geometry pieces.
class primitive {
public:
    virtual ~primitive();
    // A new deep copy owned by the caller.
    virtual std::unique_ptr<primitive> clone() const = 0;
    virtual void accept(visitor& v) const = 0;
    virtual void accept(modifying_visitor& v) = 0;

protected:
    primitive() = default;
    primitive(const primitive&) = default;
    primitive& operator=(const primitive&) = default;
};

// Owned pieces in drawing order. Copies clone every piece, so a copy shares nothing.
class primitive_vector : public std::vector<std::unique_ptr<primitive>> {
public:
    using base = std::vector<std::unique_ptr<primitive>>;

    primitive_vector() = default;
    primitive_vector(const primitive_vector& other);
    primitive_vector& operator=(const primitive_vector& other);
    primitive_vector(primitive_vector&&) noexcept = default;
    primitive_vector& operator=(primitive_vector&&) noexcept = default;
    ~primitive_vector() = default;
};

// Per-vertex arrays keyed by attribute code: element i belongs to vertex i of the piece
// (for an arc, element 0 to its start and element 1 to its end).
class vertex_attributes : public primitive {
public:
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> int_arrays;
    std::unordered_map<std::uint32_t, std::vector<double>> double_arrays;
};

template <class Vertex>
class line_base : public vertex_attributes {
public:
    using vertex_type = Vertex;

    line_base() = default;
    explicit line_base(std::vector<Vertex> v) : vertices(std::move(v)) {}

    std::vector<Vertex> vertices;
};

// 2-D polyline.
class line : public line_base<vertex<double>> {
public:
    using line_base::line_base;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
};

// 3-D polyline.
class line_3d : public line_base<vertex3d<double, double>> {
public:
    using line_base::line_base;
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
};

// Circular arc in plan. Angles are radians, bearings from the centre clockwise from +y:
// a point at angle a lies at (centre_x + radius sin a, centre_y + radius cos a). With
// counter_clockwise false the arc runs from start_angle to end_angle by increasing bearing.
// Start angle exactly 0 and end angle exactly 2 pi make a full circle. radius is positive.
class arc : public vertex_attributes {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    double start_angle = 0.0;
    double end_angle = 0.0;
    double radius = 0.0;
    double centre_x = 0.0;
    double centre_y = 0.0;
    bool counter_clockwise = false;
    vertex<double> start;
    vertex<double> end;
};

// Circular arc with heights; the same angle convention as arc.
class arc_3d : public vertex_attributes {
public:
    arc_3d() = default;
    // From start point s, end point e and a signed radius r: a positive r puts the centre to
    // the right of the chord from s to e and runs the arc clockwise. When |r| is below half
    // the chord the centre falls on the chord's bearing at distance |r| from s. The angles are
    // not normalised (they lie between -pi/2 and 3 pi/2); the vertex arrays stay empty.
    arc_3d(const vertex3d<double, double>& s, const vertex3d<double, double>& e, double r);

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    double start_angle = 0.0;
    double end_angle = 0.0;
    double centre_x = 0.0;
    double centre_y = 0.0;
    double centre_z = 0.0;
    double radius = 0.0;
    bool counter_clockwise = false;
    vertex3d<double, double> start;
    vertex3d<double, double> end;
};

// Elliptical arc: the arc convention on the unrotated ellipse, turned counter-clockwise by
// rotation (radians). The point at angle t lies at
// (centre_x + semi_axis_x sin t cos(rotation) - semi_axis_y cos t sin(rotation),
//  centre_y + semi_axis_x sin t sin(rotation) + semi_axis_y cos t cos(rotation)).
class elliptical_arc : public vertex_attributes {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    double start_angle = 0.0;
    double end_angle = 0.0;
    double centre_x = 0.0;
    double centre_y = 0.0;
    double semi_axis_x = 0.0;
    double semi_axis_y = 0.0;
    double rotation = 0.0;
    bool counter_clockwise = false;
    // Carried along with copies only; files neither store nor restore them.
    vertex<double> start;
    vertex<double> end;
};

// B-spline; it carries no per-vertex arrays.
class spline : public primitive {
public:
    spline() = default;
    // Checks the invariants: degree at least 1 ("spline degree must be positive"), more
    // control points than the degree ("spline does not have enough control points for the
    // given polynomial degree") and control points + degree + 1 knots; std::logic_error.
    spline(std::vector<vertex3d<double, double>> control_points, std::vector<double> knots, std::uint32_t degree);

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;

    std::vector<vertex3d<double, double>> control_points;
    std::vector<double> knots;
    // Carried along with copies only; files neither store nor restore them.
    std::map<std::uint32_t, std::int32_t> int_values;
    std::map<std::uint32_t, double> double_values;
    std::uint32_t degree = 0;
};

// Kind tests by dynamic type.
bool is_arc(const primitive& piece);
bool is_arc_3d(const primitive& piece);

} // namespace Hvl::cad::geom
