/*
 * Computes bounds from the inside out: entering a group pushes a zero box, its contents extend the
 * back of the stack, and leaving the group pops the result, stores it and passes it to the parent.
 * Block definitions are measured on entry by a separate read-only walk, so a block met later can
 * map its definition's box through its own placement. Two starting values meet here: stack boxes
 * start at all zero, which extend replaces, while envelope starts at empty_box, which plain
 * minimum and maximum absorb.
 */
#include "draw2d/boundingbox.h"

#include <algorithm>

#include "draw2d/model.h"

namespace Hvl::cad::draw2d {

namespace {

class envelope : public visitor {
public:
    using visitor::visit;
    void visit(const triangle_mesh& m) override { add(m.points.begin(), m.points.end()); }
    void visit(const point_cloud& c) override { add(c.points.begin(), c.points.end()); }
    void visit(const area& a) override { add(a.vertices_begin(), a.vertices_end()); }
    void visit(const circle& c) override { add_box(circle_box(c)); }
    void visit(const line& l) override { add(l.vertices.begin(), l.vertices.end()); }
    void visit(const point& p) override { include(extent, p.position); }

    static box circle_box(const circle& c)
    {
        return {c.center.x - c.radius, c.center.y - c.radius, c.center.x + c.radius, c.center.y + c.radius};
    }

    box extent = empty_box;

private:
    template <class Iterator>
    void add(Iterator first, Iterator last)
    {
        for (; first != last; ++first)
            include(extent, vertex<double>(first->x, first->y));
    }
    void add_box(const box& n)
    {
        extent.x_min = std::min(extent.x_min, n.x_min);
        extent.y_min = std::min(extent.y_min, n.y_min);
        extent.x_max = std::max(extent.x_max, n.x_max);
        extent.y_max = std::max(extent.y_max, n.y_max);
    }
};

// For an empty range `out` keeps its old value and the caller skips extend_top; otherwise
// empty_box would replace a zero box on the stack.
template <class Iterator>
bool measure(Iterator first, Iterator last, box& out)
{
    if (first == last)
        return false;
    out = box_of(first, last);
    return true;
}

} // namespace

void extend(box& b, const box& n)
{
    // Without this case the origin would count as content: a zero b extended by {5, 5, 6, 6} would
    // give {0, 0, 6, 6}.
    if (is_zero(b)) {
        b = n;
        return;
    }
    if (b.x_min > n.x_min)
        b.x_min = n.x_min;
    if (b.y_min > n.y_min)
        b.y_min = n.y_min;
    if (n.x_max > b.x_max)
        b.x_max = n.x_max;
    if (n.y_max > b.y_max)
        b.y_max = n.y_max;
}

box envelope_of(const group& g)
{
    envelope e;
    g.accept(e);
    return e.extent;
}

void boundingbox_visitor::extend_top(const box& b)
{
    if (!stack.empty())
        extend(stack.back(), b);
}

bool boundingbox_visitor::enter_group(group& g)
{
    stack.push_back(box{});
    for (auto& [name, definition] : g.blocks) {
        // The map points into g.blocks, so those definitions must stay in place while blocks are
        // being resolved. A later definition of the same name replaces the earlier entry.
        definitions[name] = &definition;
        definition.bounds = envelope_of(definition);
    }
    return true;
}

void boundingbox_visitor::leave_group(group& g)
{
    if (stack.empty())
        return;
    g.bounds = stack.back();
    stack.pop_back();
    // A group that measured nothing is held back, since its zero box would stretch a parent of {5,
    // 5, 6, 6} to the origin.
    if (!stack.empty() && !is_zero(g.bounds))
        extend(stack.back(), g.bounds);
}

void boundingbox_visitor::visit(line& l)
{
    if (measure(l.vertices.begin(), l.vertices.end(), l.bounds))
        extend_top(l.bounds);
}

void boundingbox_visitor::visit(circle& c)
{
    c.bounds = envelope::circle_box(c);
    extend_top(c.bounds);
}

void boundingbox_visitor::visit(area& a)
{
    if (a.empty() || a.front().empty())
        return;
    a.bounds = box_of(a.vertices_begin(), a.vertices_end());
    extend_top(a.bounds);
}

void boundingbox_visitor::visit(point_cloud& c)
{
    if (measure(c.points.begin(), c.points.end(), c.bounds))
        extend_top(c.bounds);
}

void boundingbox_visitor::visit(triangle_mesh& m)
{
    if (measure(m.points.begin(), m.points.end(), m.bounds))
        extend_top(m.bounds);
}

void boundingbox_visitor::visit(point& p)
{
    extend_top({p.position.x, p.position.y, p.position.x, p.position.y});
}

void boundingbox_visitor::visit(block& b)
{
    const auto it = definitions.find(b.symbol);
    if (it == definitions.end())
        return;
    // A definition with nothing measurable would map the corners of empty_box and grow
    // every enclosing box to the largest doubles, leaving the drawing unfit to draw.
    if (it->second->bounds == empty_box)
        return;
    // All four corners are mapped because a turn can make any of them the extreme: with {0, 0, 1,
    // 1} turned by 45 degrees, (0, 0) and (1, 1) both land on x = 0, while the other two reach
    // about -0.707 and 0.707.
    box mapped = empty_box;
    for (const vertex<double>& c : corners(it->second->bounds))
        include(mapped, b.placement(c));
    b.bounds = mapped;
    extend_top(b.bounds);
}

} // namespace Hvl::cad::draw2d
