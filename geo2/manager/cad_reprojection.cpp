/*
 * Moves the geometry of CAD layers marked "WGS84" through a coordinate transform. The layer loop
 * wraps the transform in a point function that also counts failures, and a visitor applies it to a
 * copy of the layer. That visitor moves points, meshes and clouds itself and hands the pieces of
 * lines and area edges to an embedded geometry visitor for curves and polylines. Both visitors
 * hold copies of one function, which share the transform and the failure count behind it. A static
 * object installs the loop as the reprojection hook.
 */
#include "geo2/manager/cad_reprojection.h"

#include "cad/attributes.h"
#include "cad/primitives.h"
#include "cad/reprojection_service.h"
#include "foundation/string_format.h"
#include "geo2/manager/coordinate_transform.h"
#include "infrastructure/HLog.h"

#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace Hvl::cad {

namespace {

using v3 = vertex3d<double, double>;

constexpr double two_pi = 6.283185307179586;
constexpr int log_error = 2;
constexpr attribute_code crs_code = four_cc("wkte");
constexpr attribute_code name_code = four_cc("name");
// The deepest halving of one input segment: 2^10 pieces.
constexpr int deepest_refinement = 10;

v3 move_2d(const reprojection_point_function& f, const vertex<double>& p)
{
    return f(v3(p.x, p.y, 0.0));
}

// The angle plus whole turns, as near to the reference as possible.
double nearest_turn(double angle, double reference)
{
    // For example, angle -3.0 with reference 3.2 gives (3.2 + 3.0) / two_pi = 0.987, which rounds
    // to one turn, so the result is 3.283.
    return angle + two_pi * std::round((reference - angle) / two_pi);
}

// Azimuth of (dx, dy), clockwise from +y.
double azimuth(double dx, double dy) { return std::atan2(dx, dy); }

// New start and end angles of an arc from the azimuths of its moved end
// points: the start stays on the branch of the old start angle and the sweep
// keeps its direction and extent class; a full circle keeps 0 and 2 pi.
void moved_arc_angles(double& start_angle, double& end_angle, double start_azimuth, double end_azimuth)
{
    // Leaving before any azimuth is used keeps rounding in the moved end points from making the
    // sweep slightly more or less than a whole turn.
    if (start_angle == 0.0 && end_angle == two_pi)
        return;
    // atan2 jumps at half a turn, so the raw difference can be a whole turn off. With old angles
    // 3.0 and 3.28 and new azimuths 3.0 and -3.0 it is -6.0; brought near the old sweep of 0.28 it
    // becomes 0.283. This must run before start_angle is overwritten, because the old sweep is the
    // reference.
    const double sweep = nearest_turn(end_azimuth - start_azimuth, end_angle - start_angle);
    start_angle = nearest_turn(start_azimuth, start_angle);
    end_angle = start_angle + sweep;
}

// Adapter that lets polyline_mover work in three dimensions for both vertex kinds. A vertex type
// without a specialisation does not compile. deviation returns a squared distance, to be compared
// with a squared limit.
template <class Vertex>
struct plane_or_space;

// Plane vertices go in with z 0 and drop the z that comes out, so height does not influence the
// decision to split.
template <>
struct plane_or_space<vertex<double>> {
    static v3 lift(const vertex<double>& p) { return v3(p.x, p.y, 0.0); }
    static vertex<double> store(const v3& p) { return vertex<double>(p.x, p.y); }
    static double deviation(const v3& moved_mid, const v3& a, const v3& b)
    {
        const double dx = moved_mid.x - (a.x * 0.5 + b.x * 0.5);
        const double dy = moved_mid.y - (a.y * 0.5 + b.y * 0.5);
        return dx * dx + dy * dy;
    }
};

template <>
struct plane_or_space<v3> {
    static v3 lift(const v3& p) { return p; }
    static v3 store(const v3& p) { return p; }
    static double deviation(const v3& moved_mid, const v3& a, const v3& b)
    {
        const double dx = moved_mid.x - (a.x * 0.5 + b.x * 0.5);
        const double dy = moved_mid.y - (a.y * 0.5 + b.y * 0.5);
        const double dz = moved_mid.z - (a.z * 0.5 + b.z * 0.5);
        return dx * dx + dy * dy + dz * dz;
    }
};

v3 midpoint(const v3& a, const v3& b) { return v3(a.x * 0.5 + b.x * 0.5, a.y * 0.5 + b.y * 0.5, a.z * 0.5 + b.z * 0.5); }

// Moves a polyline; with a tolerance it inserts the moved midpoints of the
// segments that bend farther than the tolerance (squared) under the function.
template <class Vertex>
class polyline_mover {
public:
    polyline_mover(const reprojection_point_function& f, double limit) : f_(f), limit_(limit) {}

    void move(std::vector<Vertex>& vertices)
    {
        using form = plane_or_space<Vertex>;
        // A limit of 0 turns refinement off. Fewer than two vertices form no segment, and taking
        // this path also keeps front() from being called on an empty list.
        if (limit_ == 0.0 || vertices.size() < 2) {
            for (Vertex& v : vertices)
                v = form::store(f_(form::lift(v)));
            return;
        }
        out_.clear();
        out_.reserve(vertices.size());
        v3 a = form::lift(vertices.front());
        v3 fa = f_(a);
        out_.push_back(form::store(fa));
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            const v3 b = form::lift(vertices[i]);
            const v3 fb = f_(b);
            refine(a, fa, b, fb, 0);
            out_.push_back(form::store(fb));
            a = b;
            fa = fb;
        }
        vertices.swap(out_);
    }

private:
    // Halves (a, b) while its moved midpoint deviates more than the limit.
    void refine(const v3& a, const v3& fa, const v3& b, const v3& fb, int depth)
    {
        using form = plane_or_space<Vertex>;
        if (depth == deepest_refinement)
            return;
        const v3 m = midpoint(a, b);
        const v3 fm = f_(m);
        // The negated comparison makes a NaN deviation stop the splitting here instead of running
        // to the deepest level.
        if (!(form::deviation(fm, fa, fb) > limit_))
            return;
        // Left half, midpoint, right half: this order appends the new vertices in the direction of
        // the line. Only inner points are added here, at most 1023 per segment; move() adds the
        // end points.
        refine(a, fa, m, fm, depth + 1);
        out_.push_back(form::store(fm));
        refine(m, fm, b, fb, depth + 1);
    }

    // Held by reference, so the function must outlive the mover; the geometry visitor creates the
    // mover as a temporary over its own member.
    const reprojection_point_function& f_;
    double limit_;
    std::vector<Vertex> out_;
};

} // namespace

namespace geom {

// The tolerance is squared once so that the deviation test needs no square root; a tolerance of 0
// stays exactly 0, which polyline_mover checks for.
geom_reprojection_visitor::geom_reprojection_visitor(reprojection_point_function function, double tolerance)
    : point_function(std::move(function)), max_deviation_squared(tolerance * tolerance)
{
}

geom_reprojection_visitor::~geom_reprojection_visitor() = default;

void geom_reprojection_visitor::visit(spline& s)
{
    for (v3& p : s.control_points)
        p = point_function(p);
}

void geom_reprojection_visitor::visit(elliptical_arc& e)
{
    // The point at the start angle, from the ellipse itself: files do not
    // keep the stored end points of an elliptical arc.
    const double cr = std::cos(e.rotation);
    const double sr = std::sin(e.rotation);
    const double st = std::sin(e.start_angle);
    const double ct = std::cos(e.start_angle);
    // The angle runs from the semi_axis_y direction towards semi_axis_x: with rotation 0, start
    // angle 0 gives (centre_x, centre_y + semi_axis_y) and a quarter turn gives (centre_x +
    // semi_axis_x, centre_y).
    const vertex<double> on_start(e.centre_x + e.semi_axis_x * st * cr - e.semi_axis_y * ct * sr,
                                  e.centre_y + e.semi_axis_x * st * sr + e.semi_axis_y * ct * cr);
    const v3 centre = point_function(v3(e.centre_x, e.centre_y, 0.0));
    const v3 moved_on_start = move_2d(point_function, on_start);
    const double old_dx = on_start.x - e.centre_x;
    const double old_dy = on_start.y - e.centre_y;
    const double new_dx = moved_on_start.x - centre.x;
    const double new_dy = moved_on_start.y - centre.y;
    const double old_distance = std::hypot(old_dx, old_dy);
    // A start point on the centre has no direction and would cause a division by zero, so axes and
    // rotation then stay. Otherwise one ratio scales both axes and keeps the ellipse's
    // proportions: a distance growing from 10 to 12 multiplies each axis by 1.2.
    if (old_distance > 0.0) {
        const double scale = std::hypot(new_dx, new_dy) / old_distance;
        e.semi_axis_x *= scale;
        e.semi_axis_y *= scale;
        // The start and end angles are relative to the axes, so they stay unchanged when the
        // rotation turns.
        e.rotation += std::atan2(new_dy, new_dx) - std::atan2(old_dy, old_dx);
    }
    e.centre_x = centre.x;
    e.centre_y = centre.y;
    const v3 start = move_2d(point_function, e.start);
    const v3 end = move_2d(point_function, e.end);
    e.start = vertex<double>(start.x, start.y);
    e.end = vertex<double>(end.x, end.y);
}

void geom_reprojection_visitor::visit(arc_3d& a)
{
    const v3 centre = point_function(v3(a.centre_x, a.centre_y, a.centre_z));
    const v3 start = point_function(a.start);
    const v3 end = point_function(a.end);
    a.centre_x = centre.x;
    a.centre_y = centre.y;
    a.centre_z = centre.z;
    a.start = start;
    a.end = end;
    // The radius leaves z out, in line with the azimuths below, which also use x and y only.
    a.radius = std::hypot(start.x - centre.x, start.y - centre.y);
    moved_arc_angles(a.start_angle, a.end_angle, azimuth(start.x - centre.x, start.y - centre.y),
                     azimuth(end.x - centre.x, end.y - centre.y));
}

void geom_reprojection_visitor::visit(arc& a)
{
    const v3 centre = point_function(v3(a.centre_x, a.centre_y, 0.0));
    const v3 start = move_2d(point_function, a.start);
    const v3 end = move_2d(point_function, a.end);
    a.centre_x = centre.x;
    a.centre_y = centre.y;
    a.start = vertex<double>(start.x, start.y);
    a.end = vertex<double>(end.x, end.y);
    a.radius = std::hypot(start.x - centre.x, start.y - centre.y);
    moved_arc_angles(a.start_angle, a.end_angle, azimuth(start.x - centre.x, start.y - centre.y),
                     azimuth(end.x - centre.x, end.y - centre.y));
}

void geom_reprojection_visitor::visit(line_3d& l)
{
    polyline_mover<v3>(point_function, max_deviation_squared).move(l.vertices);
}

void geom_reprojection_visitor::visit(line& l)
{
    polyline_mover<vertex<double>>(point_function, max_deviation_squared).move(l.vertices);
}

} // namespace geom

// Members are initialised in declaration order, geometry_visitor first, so it copies the function
// before the other member takes it by move. Swapping the two members in the class would hand it a
// moved-from function.
reprojection_visitor::reprojection_visitor(reprojection_point_function function, double tolerance)
    : geometry_visitor(function, tolerance), point_function(std::move(function))
{
}

reprojection_visitor::~reprojection_visitor() = default;

void reprojection_visitor::visit(triangle_mesh& mesh)
{
    for (v3& v : mesh.points)
        v = point_function(v);
}

void reprojection_visitor::visit(area& a)
{
    for (area_edge& edge : a.rings)
        for (auto& piece : edge.geometry)
            piece->accept(geometry_visitor);
}

void reprojection_visitor::visit(line& l)
{
    for (auto& piece : l)
        piece->accept(geometry_visitor);
}

void reprojection_visitor::visit(point_3d& p)
{
    const v3 moved = point_function(v3(p.x, p.y, p.z));
    p.x = moved.x;
    p.y = moved.y;
    p.z = moved.z;
}

void reprojection_visitor::visit(point_cloud& cloud)
{
    for (v3& p : cloud.points) {
        // The stored z goes into the function and can influence the new x and y, although the
        // resulting z is dropped.
        const v3 moved = point_function(p);
        p.x = moved.x;
        p.y = moved.y;
    }
}

void reproject_wgs84_layers(group& drawing, const geo2::coordinate_transform& transform)
{
    try {
        // Runs before any layer is copied, so the copies carry the new ids; if it throws, no layer
        // has been moved yet.
        assign_missing_ids(drawing);
    } catch (const std::exception& e) {
        HLog::Log(log_error, "Failed to transform cad file %s", e.what());
        return;
    }
    for (auto& child : drawing.children) {
        auto* layer = dynamic_cast<group*>(child.get());
        if (!layer || !layer->attribute_equals(crs_code, "WGS84"))
            continue;
        const auto name_it = layer->string_attributes.find(name_code);
        const std::string name = name_it != layer->string_attributes.end() ? name_it->second : "Unknown";
        try {
            group moved(*layer);
            // The visitors keep two copies of the function. Shared pointers make both use one
            // transform and one counter, so the count read after the walk covers all calls.
            auto moving = std::make_shared<geo2::coordinate_transform>(transform);
            auto failed = std::make_shared<std::size_t>(0);
            reprojection_point_function function = [moving, failed](const v3& v) {
                const v3 out = moving->forward(v);
                if (!moving->last_succeeded())
                    ++*failed;
                return out;
            };
            {
                reprojection_visitor visitor(std::move(function), 0.0);
                moved.accept(visitor);
            }
            // One failed call discards the whole copy, so a layer is not left partly moved; the
            // loop goes on with the next layer. The count is of calls, not vertices: an elliptical
            // arc makes four.
            if (*failed != 0) {
                HLog::Log(log_error, "Failed To transform layer %s - %s", name.c_str(),
                          Hvl::format("%zu points could not be transformed", *failed).c_str());
                continue;
            }
            *layer = std::move(moved);
        } catch (const std::exception& e) {
            HLog::Log(log_error, "Failed To transform layer %s - %s", name.c_str(), e.what());
        }
    }
}

namespace {

struct reprojection_installer {
    reprojection_installer() { set_reproject_layers(&reproject_wgs84_layers); }
};
// The constructor runs during static initialisation, which is what registers the loop; the object
// itself holds no state.
const reprojection_installer installer;

} // namespace

} // namespace Hvl::cad

// Named in the library's link options, so that the linker keeps this file
// (and its installer) in every program that links the library.
extern "C" const int hvl_geo2_manager_reprojection_anchor = 1;
