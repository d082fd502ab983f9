// Reprojection of CAD drawings through a coordinate transform: the two
// modifying visitors that move every position of a layer through one point
// function, and the layer loop that the drawing file class calls when it is
// handed a transform (installed into cad/reprojection_service.h by this
// library in every program that links it).
//
// Only a layer (a direct child of the root that is a group) whose 'wkte' text
// is exactly "WGS84" moves. A layer is moved on a copy, which replaces it only
// when every point of it moved; otherwise the layer stays as read and the
// failure is logged.
#pragma once

#include "cad/geometry.h"
#include "cad/vertex.h"
#include "cad/visitor.h"

#include <functional>

namespace Hvl::geo2 {
class coordinate_transform;
}

namespace Hvl::cad {

class group;

// Maps one position to its new place (x, y, z).
using reprojection_point_function = std::function<vertex3d<double, double>(const vertex3d<double, double>&)>;

namespace geom {

// Moves geometry pieces. Polylines keep their vertex count with tolerance 0;
// with a positive tolerance (metres in the target), a segment whose moved
// midpoint lies farther than it from the midpoint of its moved ends is split
// in halves, ten levels deep at most (1,024 pieces per input segment).
//
// Arcs move whole: centre and stored end points move, the radius becomes the
// moved centre-to-start distance and the angles the azimuths of the moved end
// points (a full circle keeps its 0 and 2 pi). An elliptical arc's centre and
// stored points move, its axes scale by the ratio of the moved to the original
// centre-to-start distance and its rotation turns with that direction. A
// spline's control points move.
class geom_reprojection_visitor : public modifying_visitor {
public:
    geom_reprojection_visitor(reprojection_point_function function, double tolerance);
    ~geom_reprojection_visitor() override;

    void visit(spline& s) override;
    void visit(elliptical_arc& e) override;
    void visit(arc_3d& a) override;
    void visit(arc& a) override;
    void visit(line_3d& l) override;
    void visit(line& l) override;

private:
    reprojection_point_function point_function;
    double max_deviation_squared;
};

} // namespace geom

// Moves CAD primitives: point objects and mesh vertices whole, point clouds in
// x and y (each point keeps its z), lines and area edges piece by piece
// through the embedded geometry visitor. Nested groups are descended into.
class reprojection_visitor : public modifying_visitor {
public:
    using modifying_visitor::visit;
    reprojection_visitor(reprojection_point_function function, double tolerance);
    ~reprojection_visitor() override;

    void visit(triangle_mesh& mesh) override;
    void visit(area& a) override;
    void visit(line& l) override;
    void visit(point_3d& p) override;
    void visit(point_cloud& cloud) override;

private:
    geom::geom_reprojection_visitor geometry_visitor;
    reprojection_point_function point_function;
};

// Gives every primitive with id 0 a fresh id (the next free id into the root's
// attribute 1500), then moves each "WGS84" layer through the transform's
// forward direction, on a copy of the transform per layer. Failures go to the
// log with severity 2: "Failed To transform layer %s - %s" (the layer stays as
// read) and "Failed to transform cad file %s".
void reproject_wgs84_layers(group& drawing, const geo2::coordinate_transform& transform);

} // namespace Hvl::cad
