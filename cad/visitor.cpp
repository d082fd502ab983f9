/*
 * Supplies the default behaviour of the visitors and the tree operations built on them: numbering
 * primitives, finding them by predicate and addressing them by position. The function visitors
 * funnel the separate visit overloads and enter_group into one apply, which the id passes
 * implement. A find_visitor records matches as paths of child positions; a cursor keeps one such
 * path and resolves it against a root again at each find. Since a cursor holds positions and not
 * pointers, changing the order or number of siblings can make it lead elsewhere.
 */
#include "cad/visitor.h"

#include <limits>
#include <stdexcept>

#include "cad/primitives.h"

namespace Hvl::cad {

// --- interface defaults ---

visitor::~visitor() = default;
// The defaults ignore what they are given and enter_group returns true, so a derived visitor
// overrides just the kinds it handles.
void visitor::visit(const triangle_mesh&) {}
void visitor::visit(const route&) {}
void visitor::visit(const area&) {}
void visitor::visit(const line&) {}
void visitor::visit(const point_3d&) {}
void visitor::visit(const point_cloud&) {}
bool visitor::enter_group(const group&) { return true; }
void visitor::leave_group(const group&) {}

modifying_visitor::~modifying_visitor() = default;
void modifying_visitor::visit(triangle_mesh&) {}
void modifying_visitor::visit(route&) {}
void modifying_visitor::visit(area&) {}
void modifying_visitor::visit(line&) {}
void modifying_visitor::visit(point_3d&) {}
void modifying_visitor::visit(point_cloud&) {}
bool modifying_visitor::enter_group(group&) { return true; }
void modifying_visitor::leave_group(group&) {}

// --- function visitors ---

void function_visitor::visit(const triangle_mesh& mesh) { apply(mesh); }
void function_visitor::visit(const route&) {}
void function_visitor::visit(const area& a) { apply(a); }
void function_visitor::visit(const line& l) { apply(l); }
void function_visitor::visit(const point_3d& p) { apply(p); }
void function_visitor::visit(const point_cloud& cloud) { apply(cloud); }
bool function_visitor::enter_group(const group& g)
{
    // A group is passed on here and not again in leave_group, so apply sees it once per traversal.
    apply(g);
    return true;
}
void function_visitor::leave_group(const group&) {}

void modifying_function_visitor::visit(triangle_mesh& mesh) { apply(mesh); }
void modifying_function_visitor::visit(route&) {}
void modifying_function_visitor::visit(area& a) { apply(a); }
void modifying_function_visitor::visit(line& l) { apply(l); }
void modifying_function_visitor::visit(point_3d& p) { apply(p); }
void modifying_function_visitor::visit(point_cloud& cloud) { apply(cloud); }
bool modifying_function_visitor::enter_group(group& g)
{
    apply(g);
    return true;
}
void modifying_function_visitor::leave_group(group&) {}

void function_call_visitor::apply(const primitive& p) { function(p); }
void modifying_function_call_visitor::apply(primitive& p) { function(p); }

// --- ids ---

namespace {
constexpr std::uint32_t last_id = std::numeric_limits<std::uint32_t>::max();
} // namespace

void find_highest_id::apply(const primitive& p)
{
    if (p.id > highest)
        highest = p.id;
}

// Ids already set stay untouched. The counter must start at or above the highest id in use, or a
// new id could repeat one.
void fill_unassigned_ids::apply(primitive& p)
{
    if (p.id != 0)
        return;
    // Wrapping would hand out 0 ("unassigned") and then ids already in use.
    if (counter == last_id)
        throw std::overflow_error("cad::fill_unassigned_ids: no id left");
    ++counter;
    p.id = counter;
}

// The first primitive seen with an id keeps it and later ones are renumbered: with the counter at
// 9, a second 5 becomes 10.
void fix_duplicate_ids::apply(primitive& p)
{
    if (seen.count(p.id) != 0) {
        if (counter == last_id)
            throw std::overflow_error("cad::fix_duplicate_ids: no id left");
        ++counter;
        p.id = counter;
        ++renumbered;
    }
    // Records the id the primitive ends up with, so new ids are also checked against what follows.
    seen.insert(p.id);
}

std::uint32_t assign_missing_ids(primitive& root)
{
    // Two passes are needed because the highest id may come after the first unassigned one. Ids 0,
    // 7, 0 give a highest of 7, become 8, 7, 9, and store 10 as the next free id.
    find_highest_id highest;
    static_cast<const primitive&>(root).accept(highest);
    fill_unassigned_ids fill(highest.highest);
    root.accept(fill);
    // The int map keeps the 32-bit pattern of the id.
    root.int_attributes[next_free_id_code] = static_cast<std::int32_t>(fill.counter + 1u);
    return fill.counter;
}

// --- find visitor ---

bool find_visitor::enter_group(const group& g)
{
    // Tested before the push, so a group's path is its own position among its siblings and the
    // root's path is empty.
    if (predicate(g))
        matches.push_back(path);
    // Opens a level for the children. In a root holding a line and then a group, the line is at
    // {0}, the group at {1} and the group's first child at {1, 0}.
    path.push_back(0);
    return true;
}

void find_visitor::leave_group(const group&)
{
    // Drops the children's level, then moves the parent's level on to the next sibling.
    if (!path.empty())
        path.pop_back();
    if (!path.empty())
        ++path.back();
}

void find_visitor::apply(const primitive& p)
{
    if (predicate(p))
        matches.push_back(path);
    if (!path.empty())
        ++path.back();
}

// --- cursor ---

namespace {

// Walks the tree and insists on exactly one match, since a cursor must stand for a single place.
std::vector<cursor::position_type> single_match(const primitive& root, std::function<bool(const primitive&)> predicate)
{
    find_visitor finder(std::move(predicate));
    root.accept(finder);
    if (finder.matches.empty())
        throw std::runtime_error("cad::cursor: id not found");
    if (finder.matches.size() > 1)
        throw std::runtime_error("cad::cursor: id found multiple times");
    const auto& path = finder.matches.front();
    return std::vector<cursor::position_type>(path.begin(), path.end());
}

// One template serves the const and the mutable find. Each position but the last selects a child
// group to descend into; the last is returned as an index in the group reached. For {1, 0} that is
// child 1 of the root, with index 0.
template <class Group, class Primitive>
std::pair<Group*, cursor::position_type> find_in(Primitive& root, const std::vector<cursor::position_type>& positions)
{
    Group* current = dynamic_cast<Group*>(&root);
    // An empty path stands for the root itself and resolves to the position after its last child.
    if (positions.empty())
        return current ? std::pair<Group*, cursor::position_type>(current, static_cast<cursor::position_type>(current->children.size()))
                       : std::pair<Group*, cursor::position_type>(nullptr, 0);

    for (std::size_t i = 0; i + 1 < positions.size(); ++i) {
        if (!current)
            throw std::logic_error("cad::cursor::find: cursor does not point to a group");
        // Positions may come from an outdated cursor: never index past the children.
        if (positions[i] >= current->children.size())
            throw std::out_of_range("cad::cursor::find: position out of range");
        current = dynamic_cast<Group*>(current->children[positions[i]].get());
        if (!current)
            throw std::logic_error("cad::cursor::find: cursor does not point to a group");
    }
    // Reached with null when a one-step path meets a root that is not a group; longer paths throw
    // in the loop instead.
    if (!current)
        return {nullptr, 0};

    const auto count = static_cast<cursor::position_type>(current->children.size());
    const cursor::position_type last = positions.back();
    if (last == cursor::end_position)
        return {current, count};
    // A position equal to the child count is accepted as the place after the last child, so
    // callers must not index with it unchecked.
    if (last > count)
        throw std::out_of_range("cad::cursor::find: position out of range");
    return {current, last};
}

} // namespace

cursor::cursor(const primitive& root, std::uint32_t id)
    : positions_(single_match(root, [id](const primitive& p) { return p.id == id; }))
{
}

// Compares addresses, so the object must be the very instance in the tree; an equal copy is not
// found, while a shared or unassigned id does no harm.
cursor::cursor(const primitive& root, const primitive& object)
    : positions_(single_match(root, [&object](const primitive& p) { return &p == &object; }))
{
}

std::pair<group*, cursor::position_type> cursor::find(primitive& root) const
{
    return find_in<group>(root, positions_);
}

std::pair<const group*, cursor::position_type> cursor::find(const primitive& root) const
{
    return find_in<const group>(root, positions_);
}

namespace geom {

// The geometry visitors follow the same do-nothing pattern, without group callbacks.
visitor::~visitor() = default;
void visitor::visit(const spline&) {}
void visitor::reserved() {}
void visitor::visit(const elliptical_arc&) {}
void visitor::visit(const arc_3d&) {}
void visitor::visit(const arc&) {}
void visitor::visit(const line_3d&) {}
void visitor::visit(const line&) {}

modifying_visitor::~modifying_visitor() = default;
void modifying_visitor::visit(spline&) {}
void modifying_visitor::reserved() {}
void modifying_visitor::visit(elliptical_arc&) {}
void modifying_visitor::visit(arc_3d&) {}
void modifying_visitor::visit(arc&) {}
void modifying_visitor::visit(line_3d&) {}
void modifying_visitor::visit(line&) {}

} // namespace geom

} // namespace Hvl::cad
