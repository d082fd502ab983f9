#pragma once
// Visitors over primitives and geometry pieces, id assignment and the cursor that locates
// one primitive in a drawing.
//
// The order of the virtual operations below is a fixed contract with code that derives
// from these interfaces; do not reorder them.

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Hvl::cad {

class primitive;
class group;
class point_3d;
class line;
class area;
class point_cloud;
class triangle_mesh;
// A route: the interfaces keep its slot, but no primitive of the model is one.
class route;

// Read-only visits. Defaults do nothing; enter_group returns true (visit the children).
class visitor {
public:
    virtual ~visitor();
    virtual void visit(const triangle_mesh& mesh);
    virtual void visit(const route& r);
    virtual void visit(const area& a);
    virtual void visit(const line& l);
    virtual void visit(const point_3d& p);
    virtual void visit(const point_cloud& cloud);
    virtual bool enter_group(const group& g);
    virtual void leave_group(const group& g);
};

// Visits that may change the object; the same operations in the same order.
class modifying_visitor {
public:
    virtual ~modifying_visitor();
    virtual void visit(triangle_mesh& mesh);
    virtual void visit(route& r);
    virtual void visit(area& a);
    virtual void visit(line& l);
    virtual void visit(point_3d& p);
    virtual void visit(point_cloud& cloud);
    virtual bool enter_group(group& g);
    virtual void leave_group(group& g);
};

// Calls apply for every primitive, groups included (on entry); leave_group does nothing.
class function_visitor : public visitor {
public:
    using visitor::visit;
    void visit(const triangle_mesh& mesh) override;
    void visit(const route& r) override; // never reached: no primitive is a route
    void visit(const area& a) override;
    void visit(const line& l) override;
    void visit(const point_3d& p) override;
    void visit(const point_cloud& cloud) override;
    bool enter_group(const group& g) override;
    void leave_group(const group& g) override;
    virtual void apply(const primitive& p) = 0;
};

class modifying_function_visitor : public modifying_visitor {
public:
    using modifying_visitor::visit;
    void visit(triangle_mesh& mesh) override;
    void visit(route& r) override; // never reached: no primitive is a route
    void visit(area& a) override;
    void visit(line& l) override;
    void visit(point_3d& p) override;
    void visit(point_cloud& cloud) override;
    bool enter_group(group& g) override;
    void leave_group(group& g) override;
    virtual void apply(primitive& p) = 0;
};

// apply calls the function object; an empty one raises std::bad_function_call.
class function_call_visitor : public function_visitor {
public:
    function_call_visitor() = default;
    explicit function_call_visitor(std::function<void(const primitive&)> f) : function(std::move(f)) {}
    void apply(const primitive& p) override;

    std::function<void(const primitive&)> function;
};

class modifying_function_call_visitor : public modifying_function_visitor {
public:
    modifying_function_call_visitor() = default;
    explicit modifying_function_call_visitor(std::function<void(primitive&)> f) : function(std::move(f)) {}
    void apply(primitive& p) override;

    std::function<void(primitive&)> function;
};

// The largest id of the primitives visited.
class find_highest_id : public function_visitor {
public:
    void apply(const primitive& p) override;

    std::uint32_t highest = 0;
};

// Gives every primitive with id 0 the next id after counter, in visit order.
// Raises std::overflow_error "cad::fill_unassigned_ids: no id left" rather than wrap to 0.
class fill_unassigned_ids : public modifying_function_visitor {
public:
    explicit fill_unassigned_ids(std::uint32_t start = 0) : counter(start) {}
    void apply(primitive& p) override;

    std::uint32_t counter;
};

// Renumbers every later primitive whose id was already seen in visit order to counter + 1,
// counter + 2 ...; the first holder of an id (id 0 included) keeps it. Start the counter at
// the drawing's highest id so new ids collide with nothing.
// Raises std::overflow_error "cad::fix_duplicate_ids: no id left" rather than wrap to 0.
class fix_duplicate_ids : public modifying_function_visitor {
public:
    explicit fix_duplicate_ids(std::uint32_t start = 0) : counter(start) {}
    void apply(primitive& p) override;

    std::uint32_t counter;
    std::uint32_t renumbered = 0;
    std::unordered_set<std::uint32_t> seen;
};

// Records the child-position path of every primitive the predicate holds for.
class find_visitor : public function_visitor {
public:
    using path_type = std::deque<std::uint32_t>;

    find_visitor() = default;
    explicit find_visitor(std::function<bool(const primitive&)> p) : predicate(std::move(p)) {}

    bool enter_group(const group& g) override;
    void leave_group(const group& g) override;
    void apply(const primitive& p) override;

    std::function<bool(const primitive&)> predicate;
    path_type path;
    std::list<path_type> matches;
};

// Gives every primitive of the drawing with id 0 a fresh id (the root included, in visit
// order after the highest id present), stores the next free id in the root's int attribute
// 1500 and returns the highest id. Ids already set are kept, even when repeated.
std::uint32_t assign_missing_ids(primitive& root);

// Location of one primitive as child positions from the root downwards; empty for the root.
class cursor {
public:
    using position_type = std::uint32_t;
    // As a last position: the place after the last child of the group.
    static constexpr position_type end_position = 0xFFFFFFFFu;

    cursor() = default;
    explicit cursor(std::vector<position_type> positions) : positions_(std::move(positions)) {}
    // The one primitive with that id. std::runtime_error "cad::cursor: id not found" or
    // "cad::cursor: id found multiple times".
    cursor(const primitive& root, std::uint32_t id);
    // That very object (by identity); the same errors.
    cursor(const primitive& root, const primitive& object);

    const std::vector<position_type>& positions() const { return positions_; }
    bool empty() const { return positions_.empty(); }

    // The group holding the located primitive and its position there. An empty cursor, or a
    // last position of end_position, gives the group and its child count. A root that is no
    // group gives (null, 0) for a cursor of at most one position. Stepping through a child that is no group
    // raises std::logic_error "cad::cursor::find: cursor does not point to a group"; a
    // position past the children raises std::out_of_range
    // "cad::cursor::find: position out of range".
    std::pair<group*, position_type> find(primitive& root) const;
    std::pair<const group*, position_type> find(const primitive& root) const;

    friend bool operator==(const cursor& a, const cursor& b) { return a.positions_ == b.positions_; }
    friend bool operator!=(const cursor& a, const cursor& b) { return !(a == b); }

private:
    std::vector<position_type> positions_;
};

namespace geom {

class primitive;
class line;
class line_3d;
class arc;
class arc_3d;
class elliptical_arc;
class spline;

// Visits over geometry pieces; all defaults do nothing.
class visitor {
public:
    virtual ~visitor();
    virtual void visit(const spline& s);
    // Kept so the later operations stay in their places; no piece calls it.
    virtual void reserved();
    virtual void visit(const elliptical_arc& e);
    virtual void visit(const arc_3d& a);
    virtual void visit(const arc& a);
    virtual void visit(const line_3d& l);
    virtual void visit(const line& l);
};

class modifying_visitor {
public:
    virtual ~modifying_visitor();
    virtual void visit(spline& s);
    // Kept so the later operations stay in their places; no piece calls it.
    virtual void reserved();
    virtual void visit(elliptical_arc& e);
    virtual void visit(arc_3d& a);
    virtual void visit(arc& a);
    virtual void visit(line_3d& l);
    virtual void visit(line& l);
};

} // namespace geom

} // namespace Hvl::cad
