#pragma once
// Measures a drawing in one pass: every group, line, circle, area, block, point cloud and
// triangle mesh gets its stored bounds, the root group the bounds of the drawing.

#include <deque>
#include <string>
#include <unordered_map>

#include "draw2d/box.h"
#include "draw2d/visitor.h"

namespace Hvl::cad::draw2d {

// Extends b by n; an all-zero b (not measured yet) is replaced instead.
void extend(box& b, const box& n);

class boundingbox_visitor : public modifying_visitor {
public:
    boundingbox_visitor() = default;

    using modifying_visitor::visit;
    void visit(block& b) override;
    void visit(triangle_mesh& m) override;
    void visit(point_cloud& c) override;
    void visit(area& a) override;
    void visit(circle& c) override;
    void visit(line& l) override;
    void visit(point& p) override;
    // Registers the group's block definitions and measures each of them.
    bool enter_group(group& g) override;
    void leave_group(group& g) override;

    std::deque<box> stack; // one per group being visited, innermost at the back
    // Definitions by name; entries outlive the group that registered them.
    std::unordered_map<std::string, const group*> definitions;

private:
    void extend_top(const box& b);
};

// The extent of what a read-only walk visits, by plain minimum and maximum; empty_box
// when nothing counted. Blocks and icons add nothing.
box envelope_of(const group& g);

} // namespace Hvl::cad::draw2d
