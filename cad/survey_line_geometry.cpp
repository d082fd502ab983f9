/*
 * Converts survey lines into CAD line pieces, and visited pieces back into survey lines. On the
 * way out, straight sections gather in one open polyline, which is flushed when an arc section
 * arrives or the sections end. On the way back, the visitor reduces polylines and arcs to one list
 * of points, merging neighbours that nearly coincide, and make_survey_line turns each consecutive
 * pair into a section. KP and the two section values travel in arrays looked up by vertex index,
 * so the order in which vertices and elements are pushed matters.
 */
#include "cad/survey_line_geometry.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <type_traits>

namespace Hvl::cad {

namespace {

using point3 = vertex3d<double, double>;

void push_vertex(geom::line_3d& polyline, const point3& p, double kp, double value1, double value2)
{
    polyline.vertices.push_back(p);
    polyline.double_arrays[kp_array_code].push_back(kp);
    polyline.double_arrays[value1_array_code].push_back(value1);
    polyline.double_arrays[value2_array_code].push_back(value2);
}

// A missing or too short array reads as 0, so pieces that carry no survey data can be collected as
// well.
double element(const geom::vertex_attributes& piece, attribute_code code, std::size_t i)
{
    const auto it = piece.double_arrays.find(code);
    if (it == piece.double_arrays.end() || i >= it->second.size())
        return 0.0;
    return it->second[i];
}

} // namespace

line line_from_survey_line(const CSurveyLine& survey_line)
{
    line result;
    geom::line_3d polyline;
    auto flush = [&] {
        result.push_back(std::make_unique<geom::line_3d>(std::move(polyline)));
        // The moved-from polyline is left in an unspecified state, so a fresh one must take its
        // place before the next section adds vertices.
        polyline = geom::line_3d();
    };

    for (const CSection& section : survey_line.GetSections()) {
        const sSectionRecord r = section.GetRecord();
        const point3 start(r.startX, r.startY, r.startZ);
        const point3 end(r.endX, r.endY, r.endZ);
        if (r.radius != 0.0) {
            // Two equal ends and a radius fix no centre, so such a section gives no piece. The
            // open run is not flushed either and simply goes on.
            if (start == end)
                continue;
            if (!polyline.vertices.empty()) {
                // The arc starts where the run ends: the arc carries that point. Only the
                // KP array gives up its element, as stored files have it.
                if (polyline.vertices.back() == start) {
                    polyline.vertices.pop_back();
                    auto& kps = polyline.double_arrays[kp_array_code];
                    if (!kps.empty())
                        kps.pop_back();
                }
                // Handed on even when the joint was its only vertex: files have the
                // empty piece there.
                flush();
            }
            auto piece = std::make_unique<geom::arc_3d>(start, end, r.radius);
            piece->double_arrays[kp_array_code] = {r.startKp, r.endKp};
            // Both ends carry the values, so that a straight run after the arc, which
            // starts at the arc's end, gets them back instead of zeros.
            piece->double_arrays[value1_array_code] = {r.value1, r.value1};
            piece->double_arrays[value2_array_code] = {r.value2, r.value2};
            result.push_back(std::move(piece));
        } else {
            // An empty polyline here means that the line has just begun or that an arc came last.
            // In the second case the arc's end serves as the start: after an arc ending at (20, 0,
            // 0), a section to (30, 0, 0) adds the single vertex (30, 0, 0).
            bool have_start = false;
            if (!polyline.vertices.empty()) {
                have_start = polyline.vertices.back() == start;
            } else if (!result.empty() && geom::is_arc_3d(*result.back())) {
                have_start = static_cast<const geom::arc_3d&>(*result.back()).end == start;
            }
            // A gap between straight sections starts no new piece: (0, 0)-(10, 0) followed by (20,
            // 0)-(30, 0) gives one polyline of four vertices.
            if (!have_start)
                push_vertex(polyline, start, r.startKp, r.value1, r.value2);
            push_vertex(polyline, end, r.endKp, r.value1, r.value2);
        }
    }
    if (!polyline.vertices.empty())
        flush();
    return result;
}

namespace geom {

namespace {

template <class Line>
void collect_line(surveyline_visitor& v, const Line& l)
{
    for (std::size_t i = 0; i < l.vertices.size(); ++i) {
        sSurveyLinePoint p;
        p.x = l.vertices[i].x;
        p.y = l.vertices[i].y;
        // Must be decided at compile time, because a 2-D vertex has no z to read; its point keeps
        // z = 0.
        if constexpr (std::is_same_v<typename Line::vertex_type, vertex3d<double, double>>)
            p.z = l.vertices[i].z;
        p.kp = element(l, kp_array_code, i);
        p.value1 = element(l, value1_array_code, i);
        p.value2 = element(l, value2_array_code, i);
        v.add_point(p);
    }
}

// z_start, z_end and z_centre are 0 for a 2-D arc.
template <class Arc>
void collect_arc(surveyline_visitor& v, const Arc& a, double z_start, double z_end, double z_centre)
{
    // A point has no field for the turning direction, so the sign carries it: radius 5 stays 5
    // clockwise and becomes -5 counter-clockwise.
    const double signed_radius = a.counter_clockwise ? -a.radius : a.radius;
    // Compared exactly: only the angles 0 and 2 pi stand for a whole circle, which gives one point
    // at the centre instead of two on the rim.
    if (a.start_angle == 0.0 && a.end_angle == 2.0 * std::numbers::pi) {
        sSurveyLinePoint p;
        p.x = a.centre_x;
        p.y = a.centre_y;
        p.z = z_centre;
        p.kp = element(a, kp_array_code, 0);
        p.radius = signed_radius;
        p.value1 = element(a, value1_array_code, 0);
        p.value2 = element(a, value2_array_code, 0);
        p.full_circle = 1;
        v.add_point(p);
        return;
    }
    sSurveyLinePoint s;
    // Angles run clockwise from the positive y axis, hence sine for x and cosine for y: with
    // radius 5, angle 0 lies at (centre_x, centre_y + 5) and pi / 2 at (centre_x + 5, centre_y).
    s.x = a.centre_x + a.radius * std::sin(a.start_angle);
    s.y = a.centre_y + a.radius * std::cos(a.start_angle);
    s.z = z_start;
    s.kp = element(a, kp_array_code, 0);
    s.radius = signed_radius;
    s.value1 = element(a, value1_array_code, 0);
    s.value2 = element(a, value2_array_code, 0);
    v.add_point(s);

    // The end's values come from element 1 only; element 0 belongs to the start.
    sSurveyLinePoint e;
    // The radius stays 0, so a section leading on from here is straight. An arc that joins on
    // replaces this point by its own start, radius included.
    e.x = a.centre_x + a.radius * std::sin(a.end_angle);
    e.y = a.centre_y + a.radius * std::cos(a.end_angle);
    e.z = z_end;
    e.kp = element(a, kp_array_code, 1);
    e.value1 = element(a, value1_array_code, 1);
    e.value2 = element(a, value2_array_code, 1);
    v.add_point(e);
}

} // namespace

void surveyline_visitor::visit(const arc_3d& a) { collect_arc(*this, a, a.start.z, a.end.z, a.centre_z); }
void surveyline_visitor::visit(const arc& a) { collect_arc(*this, a, 0.0, 0.0, 0.0); }
void surveyline_visitor::visit(const line_3d& l) { collect_line(*this, l); }
void surveyline_visitor::visit(const line& l) { collect_line(*this, l); }

void surveyline_visitor::add_point(const sSurveyLinePoint& p)
{
    if (!points.empty()) {
        const sSurveyLinePoint& last = points.back();
        const double dx = p.x - last.x;
        const double dy = p.y - last.y;
        const double dz = p.z - last.z;
        if (dx * dx + dy * dy + dz * dz < 1e-5) {
            // The whole point is replaced, not just its position. When a polyline ends where an
            // arc starts, the arc's radius has to win, or the section after the joint would come
            // out straight.
            points.back() = p;
            return;
        }
    }
    points.push_back(p);
}

void surveyline_visitor::make_survey_line(CSurveyLine& out, bool close) const
{
    out = CSurveyLine();
    if (points.empty())
        return;
    if (points.size() == 1) {
        const sSurveyLinePoint& p = points.front();
        if (p.full_circle == 1) {
            out.Initialize(std::string(), std::string(), CSurveyLine::eLinePoint, 0, 0);
            out.SetToPoint(p.x, p.y, p.z, p.value1, p.value2, p.radius);
        }
        return;
    }
    std::vector<sSurveyLinePoint> chain = points;
    if (close) {
        // Repeating the first point closes the ring: four corners become a chain of five points
        // and so four sections.
        sSurveyLinePoint first = chain.front();
        first.full_circle = 0;
        chain.push_back(first);
    }
    std::vector<sSectionRecord> records;
    records.reserve(chain.size() - 1);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const sSurveyLinePoint& a = chain[i];
        const sSurveyLinePoint& b = chain[i + 1];
        sSectionRecord r;
        r.startX = a.x;
        r.startY = a.y;
        r.startZ = a.z;
        r.endX = b.x;
        r.endY = b.y;
        r.endZ = b.z;
        // Radius and values belong to the section's start point; the end point gives only its
        // position and KP. The values of the last point in the chain are therefore not used.
        r.radius = a.radius;
        r.startKp = a.kp;
        r.endKp = b.kp;
        r.value1 = a.value1;
        r.value2 = a.value2;
        records.push_back(r);
    }
    out.SetSections(&records);
}

} // namespace geom
} // namespace Hvl::cad
