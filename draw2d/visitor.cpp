/*
 * Supplies the default behaviour of three visitor classes, so that a derived visitor overrides
 * just the kinds it cares about. The defaults do nothing, except that enter_group() returns true
 * and so refuses no group.
 */
#include "draw2d/visitor.h"

namespace Hvl::cad::draw2d {

visitor::~visitor() = default;
void visitor::visit(const block&) {}
void visitor::visit(const triangle_mesh&) {}
void visitor::visit(const point_cloud&) {}
void visitor::visit(const icon_predefined&) {}
void visitor::visit_icon(const icon&) {}
void visitor::visit(const area&) {}
void visitor::visit(const circle&) {}
void visitor::visit(const line&) {}
void visitor::visit(const point&) {}
bool visitor::enter_group(const group&) { return true; }
void visitor::leave_group(const group&) {}

modifying_visitor::~modifying_visitor() = default;
void modifying_visitor::visit(block&) {}
void modifying_visitor::visit(triangle_mesh&) {}
void modifying_visitor::visit(point_cloud&) {}
void modifying_visitor::visit(icon_predefined&) {}
void modifying_visitor::visit_icon(icon&) {}
void modifying_visitor::visit(area&) {}
void modifying_visitor::visit(circle&) {}
void modifying_visitor::visit(line&) {}
void modifying_visitor::visit(point&) {}
bool modifying_visitor::enter_group(group&) { return true; }
void modifying_visitor::leave_group(group&) {}

// These handlers receive a cad source, which they may only read, together with a draw2d element
// they may change. A circle is paired with a cad line, not with a circle type of its own.
tandem_visitor::~tandem_visitor() = default;
void tandem_visitor::on_area(const cad::area&, area&) {}
void tandem_visitor::on_circle(const cad::line&, circle&) {}
void tandem_visitor::on_line(const cad::line&, line&) {}

} // namespace Hvl::cad::draw2d
