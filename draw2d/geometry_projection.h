#pragma once
// CAD geometry pieces (polylines, arcs, elliptical arcs, splines) as display vertex lists.
//
// Curves are approximated by adaptive bisection: a part is split while its projected midpoint
// lies farther than the tolerance from the midpoint of its projected chord. In geographic mode
// the source coordinates are degrees on WGS 84 (longitude in x, latitude in y): segments follow
// geodesics, arcs are geodesic circles of radii in metres, and a gap between consecutive pieces
// is bridged along a geodesic.

#include <functional>
#include <vector>

#include "cad/geometry.h"
#include "cad/visitor.h"
#include "draw2d/model.h"

namespace Hvl::cad::draw2d
{

// Source position to display position; only x and y of the result are kept.
using projection_function = std::function<vertex3d<double, double>(const vertex3d<double, double>&)>;

} // namespace Hvl::cad::draw2d

namespace Hvl::cad::geom
{

// One visitor serves the pieces of one display line (or one area ring) in order, so that
// consecutive pieces can be joined; the output is the line's vertex list or the ring itself.
class geometry_projection : public visitor
{
  public:
    // attribute_output: the display line's per-vertex arrays, or null.
    geometry_projection(const draw2d::projection_function& projection, double tolerance,
                        std::vector<vertex<double>>& output, draw2d::vertex_attribute_map* attribute_output,
                        bool geographic);

    void visit(const spline& s) override;
    void visit(const elliptical_arc& e) override;
    void visit(const arc_3d& a) override;
    void visit(const arc& a) override;
    void visit(const line_3d& l) override;
    void visit(const line& l) override;

  private:
    vertex<double> project(double x, double y, double z = 0.0) const;
    void join_to(const vertex<double>& first);
    void bisect_segment(const vertex<double>& a, const vertex<double>& b, const vertex<double>& pa,
                        const vertex<double>& pb, int depth);
    template <class Vertex>
    void project_polyline(const std::vector<Vertex>& vertices, const vertex_attributes& attributes);
    // Planar (around the projected centre) or geodesic (radius a in metres) arc points.
    void bisect_arc(std::vector<vertex<double>>& points, const vertex<double>& centre, double t, double w,
                    double a, double b, double phi, bool geodesic, const vertex<double>& p_start,
                    const vertex<double>& p_end, int depth) const;
    void arc_points(std::vector<vertex<double>>& points, const vertex<double>& centre, double t, double w,
                    double a, double b, double phi, bool geodesic) const;
    vertex<double> arc_point(const vertex<double>& centre, double u, double a, double b, double phi,
                             bool geodesic) const;
    vertex<double> projected_spline_point(const spline& s, double u) const;
    // Appends the interior points of [u0, u1], whose ends and middle are
    // projected to p0, p1 and pm.
    void bisect_spline(const spline& s, double u0, double u1, const vertex<double>& p0,
                       const vertex<double>& pm, const vertex<double>& p1, int depth);

    const draw2d::projection_function& projection_;
    double tolerance2_;
    std::vector<vertex<double>>& output_;
    draw2d::vertex_attribute_map* attribute_output_;
    bool geographic_;
    vertex<double> last_point_;
};

// Non-rational B-spline value of the control points' x and y at parameter u (de Boor); the span
// is clamped to the control points, so u outside the knots continues the outer polynomial pieces.
vertex<double> spline_point(const spline& s, double u);
// Degree at least 1, more control points than the degree, control points + degree + 1 knots,
// all finite and non-decreasing: the checks the file format leaves to its readers.
bool spline_is_evaluable(const spline& s);

} // namespace Hvl::cad::geom
