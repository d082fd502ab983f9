#pragma once
// The CAD object model: a drawing is a tree of primitives under a root group.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cad/attributes.h"
#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/triangle_mesh.h"
#include "cad/vertex.h"

namespace Hvl::cad {

class visitor;
class modifying_visitor;

// Abstract root of the object model: five attribute maps and an id (0 = not yet assigned).
class primitive {
public:
    primitive() = default;
    primitive(const primitive&) = default;
    primitive(primitive&&) noexcept = default;
    primitive& operator=(const primitive&) = default;
    primitive& operator=(primitive&&) noexcept = default;
    virtual ~primitive();

    // A new deep copy owned by the caller; it keeps the id and all attributes.
    virtual std::unique_ptr<primitive> clone() const = 0;
    virtual void accept(visitor& v) const = 0;
    virtual void accept(modifying_visitor& v) = 0;
    // 1 group, 2 point_3d, 3 line, 4 area, 5 point_cloud, 6 triangle_mesh; 0 here.
    virtual int kind() const;

    // The stored value, or the caller's default object itself when the code is absent.
    const std::int32_t& get_int_attribute(attribute_code code, const std::int32_t& fallback) const;
    const double& get_double_attribute(attribute_code code, const double& fallback) const;
    const color& get_colour_attribute(attribute_code code, const color& fallback) const;
    bool has_colour_attribute(attribute_code code) const;
    // True only when the text attribute exists and equals text byte for byte.
    bool attribute_equals(attribute_code code, std::string_view text) const;

    sorted_map<attribute_code, std::int32_t> int_attributes;
    sorted_map<attribute_code, double> double_attributes;
    sorted_map<attribute_code, color> colour_attributes;
    sorted_map<attribute_code, std::string> string_attributes; // UTF-8
    sorted_map<std::string, std::string> custom_attributes;   // free key names ("FileType")
    std::uint32_t id = 0;
};

class point_3d;
class line;
class triangle_mesh;

// Owned children in order. The layers of a drawing are the named groups under the root.
class group : public primitive {
public:
    using child_vector = std::vector<std::unique_ptr<primitive>>;

    group() = default;
    group(const group& other);
    group& operator=(const group& other);
    group(group&&) noexcept = default;
    group& operator=(group&&) noexcept = default;
    ~group() override;

    // Read a zmt drawing file (path as wide text) into a new group; a failed read destroys the
    // half-built group and passes the error on. Defined with the zmt reader.
    explicit group(const std::u16string& path);
    // Read the zmt stream in [start, start + size) of a stream into a new group; size 0 reads
    // to the end. Defined with the zmt reader.
    group(std::istream& stream, std::uint64_t start, std::uint64_t size);

    std::unique_ptr<primitive> clone() const override;
    // enter_group, then (when it returns true) each child in order and leave_group.
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;

    // Append a point with empty attributes and id 0 and return it.
    point_3d& add_point();
    point_3d& add_point(const vertex3d<double, double>& position);
    // Append an empty child group, line or triangle mesh (id 0) and return it.
    group& add_group();
    line& add_line();
    triangle_mesh& add_triangle_mesh();

    child_vector children;
};

class point_3d : public primitive, public vertex3d<double, double> {
public:
    point_3d() = default;
    explicit point_3d(const vertex3d<double, double>& position) : vertex3d<double, double>(position) {}

    vertex3d<double, double>& position() { return *this; }
    const vertex3d<double, double>& position() const { return *this; }

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;
};

// Geometry pieces in drawing order.
class line : public primitive, public geom::primitive_vector {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;

    // True when a polyline piece with at least one vertex ends where it starts (exactly, or
    // with a squared distance below 1e-8). Arcs, elliptical arcs and splines never count.
    virtual bool has_closed_part() const;
};

// One ring of an area.
struct area_edge {
    geom::primitive_vector geometry;
    bool inner = false; // true for a hole
};

class area : public primitive {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;

    std::list<area_edge> rings;
};

class point_cloud : public primitive {
public:
    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;

    std::vector<vertex3d<double, double>> points;
};

class triangle_mesh : public primitive, public cg::triangle_mesh<vertex3d<double, double>, unsigned> {
public:
    using mesh_base = cg::triangle_mesh<vertex3d<double, double>, unsigned>;

    std::unique_ptr<primitive> clone() const override;
    void accept(visitor& v) const override;
    void accept(modifying_visitor& v) override;
    int kind() const override;

    // Append the triangle of three vertex indices; its index.
    std::size_t add_triangle(unsigned a, unsigned b, unsigned c);
};

// One process-wide empty group, triangle mesh and area: the starting points
// of visitors that keep the last object of a kind they meet.
const group& empty_group();
const triangle_mesh& empty_triangle_mesh();
const area& empty_area();

// Kind tests by dynamic type (derived classes count).
bool is_point_3d(const primitive& p);
bool is_line(const primitive& p);
bool is_area(const primitive& p);
bool is_point_cloud(const primitive& p);
bool is_triangle_mesh(const primitive& p);

// Helpers over sequences of primitive pointers (a group's children).

// The first child whose text attribute code equals text exactly, else the end position.
template <class Sequence>
auto find_child_by_attribute(Sequence& children, attribute_code code, std::string_view text)
    -> decltype(std::begin(children))
{
    auto it = std::begin(children);
    for (; it != std::end(children); ++it)
        if (*it && (*it)->attribute_equals(code, text))
            break;
    return it;
}

// Whether the predicate (taking a const primitive) holds for a child; stops at the first.
template <class Sequence, class Predicate>
bool any_child(const Sequence& children, Predicate&& predicate)
{
    for (const auto& child : children)
        if (child && predicate(static_cast<const primitive&>(*child)))
            return true;
    return false;
}

// Read-only accept of each primitive, in order.
template <class Sequence>
void accept_all(const Sequence& primitives, visitor& v)
{
    for (const auto& p : primitives)
        static_cast<const primitive&>(*p).accept(v);
}

} // namespace Hvl::cad
