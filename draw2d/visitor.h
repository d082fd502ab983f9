#pragma once
// The two visitor interfaces over display primitives, and the callback through which the
// projection reports what it made.
//
// Both visitors have the same twelve operations in the same order, a fixed contract; do
// not reorder them.

namespace Hvl::cad {
class area;
class line;
}

namespace Hvl::cad::draw2d {

class block;
class triangle_mesh;
class point_cloud;
class icon_predefined;
class icon;
class area;
class circle;
class line;
class point;
class group;

// Read-only walks. Defaults do nothing; enter_group returns true.
class visitor {
public:
    virtual ~visitor();
    virtual void visit(const block& b);
    virtual void visit(const triangle_mesh& m);
    virtual void visit(const point_cloud& c);
    virtual void visit(const icon_predefined& i);
    virtual void visit_icon(const icon& i);
    virtual void visit(const area& a);
    virtual void visit(const circle& c);
    virtual void visit(const line& l);
    virtual void visit(const point& p);
    virtual bool enter_group(const group& g);
    virtual void leave_group(const group& g);
};

// Walks that write into the primitives; the same operations in the same order.
class modifying_visitor {
public:
    virtual ~modifying_visitor();
    virtual void visit(block& b);
    virtual void visit(triangle_mesh& m);
    virtual void visit(point_cloud& c);
    virtual void visit(icon_predefined& i);
    virtual void visit_icon(icon& i);
    virtual void visit(area& a);
    virtual void visit(circle& c);
    virtual void visit(line& l);
    virtual void visit(point& p);
    virtual bool enter_group(group& g);
    virtual void leave_group(group& g);
};

// Told each (CAD object, display primitive) pair the projection makes; the base does nothing.
class tandem_visitor {
public:
    virtual ~tandem_visitor();
    virtual void on_area(const cad::area& source, area& made);
    virtual void on_circle(const cad::line& source, circle& made);
    virtual void on_line(const cad::line& source, line& made);
};

} // namespace Hvl::cad::draw2d
