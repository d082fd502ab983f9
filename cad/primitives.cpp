/*
 * Implements the drawing tree: copying, visiting, attribute lookup and adding children. Copying a
 * group clones its children, and child groups do the same in turn, so the copy owns a separate
 * tree. Visiting goes depth first: a group asks the visitor whether to enter, passes it to each
 * child and reports leaving, while a leaf hands itself over as its concrete type.
 */
#include "cad/primitives.h"

#include "cad/visitor.h"

#include <utility>

namespace Hvl::cad {

// --- primitive ---

primitive::~primitive() = default;

int primitive::kind() const { return 0; }

// The reference returned is to the stored value or to fallback itself, so a caller that passes a
// temporary must copy the result before that statement ends.
const std::int32_t& primitive::get_int_attribute(attribute_code code, const std::int32_t& fallback) const
{
    auto it = int_attributes.find(code);
    return it == int_attributes.end() ? fallback : it->second;
}

const double& primitive::get_double_attribute(attribute_code code, const double& fallback) const
{
    auto it = double_attributes.find(code);
    return it == double_attributes.end() ? fallback : it->second;
}

const color& primitive::get_colour_attribute(attribute_code code, const color& fallback) const
{
    auto it = colour_attributes.find(code);
    return it == colour_attributes.end() ? fallback : it->second;
}

bool primitive::has_colour_attribute(attribute_code code) const { return colour_attributes.contains(code); }

bool primitive::attribute_equals(attribute_code code, std::string_view text) const
{
    auto it = string_attributes.find(code);
    return it != string_attributes.end() && it->second == text;
}

// --- group ---

group::group(const group& other) : primitive(other)
{
    children.reserve(other.children.size());
    for (const auto& child : other.children)
        children.push_back(child ? child->clone() : nullptr);
}

group& group::operator=(const group& other)
{
    if (this != &other) {
        // Copying first keeps this group intact if a clone throws, and lets other be a group
        // inside this one, as the old children die only after the copy is complete.
        group copy(other);
        *this = std::move(copy);
    }
    return *this;
}

group::~group() = default;

std::unique_ptr<primitive> group::clone() const { return std::make_unique<group>(*this); }

void group::accept(visitor& v) const
{
    // A refused group gets no leave_group call, so a visitor that keeps a stack must push only
    // when it returns true.
    if (!v.enter_group(*this))
        return;
    // unique_ptr does not pass constness on to its object, so the cast is what makes the child
    // const. No child may be null here.
    for (const auto& child : children)
        static_cast<const primitive&>(*child).accept(v);
    v.leave_group(*this);
}

void group::accept(modifying_visitor& v)
{
    if (!v.enter_group(*this))
        return;
    // The loop holds iterators into children, so the visitor must not add or remove children of
    // this group while it runs; enter_group comes before it and may.
    for (const auto& child : children)
        child->accept(v);
    v.leave_group(*this);
}

int group::kind() const { return 1; }

namespace {

// Appends a new child of the kind made of the arguments and returns it.
template <class Child, class... Arguments>
Child& append_child(group::child_vector& children, Arguments&&... arguments)
{
    auto child = std::make_unique<Child>(std::forward<Arguments>(arguments)...);
    // Taken before the move empties child. The object stays where it is on the heap, so the
    // reference survives growth of the vector.
    Child& result = *child;
    children.push_back(std::move(child));
    return result;
}

} // namespace

point_3d& group::add_point() { return add_point(vertex3d<double, double>(0.0, 0.0, 0.0)); }

point_3d& group::add_point(const vertex3d<double, double>& position)
{
    return append_child<point_3d>(children, position);
}

group& group::add_group() { return append_child<group>(children); }

line& group::add_line() { return append_child<line>(children); }

triangle_mesh& group::add_triangle_mesh() { return append_child<triangle_mesh>(children); }

// --- leaves ---

std::unique_ptr<primitive> point_3d::clone() const { return std::make_unique<point_3d>(*this); }
void point_3d::accept(visitor& v) const { v.visit(*this); }
void point_3d::accept(modifying_visitor& v) { v.visit(*this); }
int point_3d::kind() const { return 2; }

std::unique_ptr<primitive> line::clone() const { return std::make_unique<line>(*this); }
void line::accept(visitor& v) const { v.visit(*this); }
void line::accept(modifying_visitor& v) { v.visit(*this); }
int line::kind() const { return 3; }

namespace {

// Square of the distance 1e-4, which saves a square root: a gap of 0.00005 gives 2.5e-9 and counts
// as closed, 0.0002 gives 4e-8 and does not.
constexpr double closed_tolerance_squared = 1e-8;

template <class Vertices>
bool ends_meet_2d(const Vertices& v)
{
    if (v.empty())
        return false;
    const auto& a = v.front();
    const auto& b = v.back();
    if (a.x == b.x && a.y == b.y)
        return true;
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < closed_tolerance_squared;
}

// Heights count: ends that agree in plan but differ by 0.01 in z give 1e-4 and stay open.
template <class Vertices>
bool ends_meet_3d(const Vertices& v)
{
    if (v.empty())
        return false;
    const auto& a = v.front();
    const auto& b = v.back();
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return true;
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < closed_tolerance_squared;
}

} // namespace

bool line::has_closed_part() const
{
    // Each piece is tested alone, so four separate straight pieces that trace a square do not
    // count. A null piece fails both casts and is skipped.
    for (const auto& piece : *this) {
        if (const auto* l2 = dynamic_cast<const geom::line*>(piece.get()); l2 && ends_meet_2d(l2->vertices))
            return true;
        if (const auto* l3 = dynamic_cast<const geom::line_3d*>(piece.get()); l3 && ends_meet_3d(l3->vertices))
            return true;
    }
    return false;
}

std::unique_ptr<primitive> area::clone() const { return std::make_unique<area>(*this); }
void area::accept(visitor& v) const { v.visit(*this); }
void area::accept(modifying_visitor& v) { v.visit(*this); }
int area::kind() const { return 4; }

std::unique_ptr<primitive> point_cloud::clone() const { return std::make_unique<point_cloud>(*this); }
void point_cloud::accept(visitor& v) const { v.visit(*this); }
void point_cloud::accept(modifying_visitor& v) { v.visit(*this); }
int point_cloud::kind() const { return 5; }

std::unique_ptr<primitive> triangle_mesh::clone() const { return std::make_unique<triangle_mesh>(*this); }
void triangle_mesh::accept(visitor& v) const { v.visit(*this); }
void triangle_mesh::accept(modifying_visitor& v) { v.visit(*this); }
int triangle_mesh::kind() const { return 6; }

// The indices are stored as given, so the caller must make sure that the vertices exist.
std::size_t triangle_mesh::add_triangle(unsigned a, unsigned b, unsigned c)
{
    triangles.push_back({a, b, c});
    return triangles.size() - 1;
}

// --- kind tests ---

bool is_point_3d(const primitive& p) { return dynamic_cast<const point_3d*>(&p) != nullptr; }
bool is_line(const primitive& p) { return dynamic_cast<const line*>(&p) != nullptr; }
bool is_area(const primitive& p) { return dynamic_cast<const area*>(&p) != nullptr; }
bool is_point_cloud(const primitive& p) { return dynamic_cast<const point_cloud*>(&p) != nullptr; }
bool is_triangle_mesh(const primitive& p) { return dynamic_cast<const triangle_mesh*>(&p) != nullptr; }

// Built on the first call and the same object each time, so a visitor can compare addresses to
// tell whether it met a group.
const group& empty_group()
{
    static const group empty;
    return empty;
}

const triangle_mesh& empty_triangle_mesh()
{
    static const triangle_mesh empty;
    return empty;
}

const area& empty_area()
{
    static const area empty;
    return empty;
}

} // namespace Hvl::cad
