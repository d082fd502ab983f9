/*
 * Turns source lines, arcs, elliptical arcs and splines into display vertices, splitting curves
 * until their chords lie close enough to the projected shape. The visit overloads append to one
 * shared output, so the pieces of a line have to be visited in drawing order. The recursive bisect
 * functions emit interior points only; their callers push the end points around them, which keeps
 * the list ordered and avoids doubled points within a piece. In geographic mode last_point_
 * carries the source position where a piece ended, and join_to uses it to fill the gap before the
 * next piece is emitted.
 */
#include "draw2d/geometry_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geo2/objects/ellipsoid.h"
#include "geo2/operations/operation.h"
#include "geo2/projections/sphere.h"

namespace Hvl::cad::geom
{

namespace
{

constexpr double two_pi = 2.0 * std::numbers::pi;
constexpr double degree = std::numbers::pi / 180.0;
// Depths count from 0 up to and including the limit, so a part gains at most 2^(limit + 1) - 1
// interior points: 127 for a segment, 511 for an arc, 2047 for a spline. This bounds the work when
// a projection never becomes flat enough.
constexpr int segment_depth_limit = 6;
constexpr int arc_depth_limit = 8;
constexpr int spline_depth_limit = 10;

const geo2::ellipsoid& wgs84()
{
    // Semi-major axis in metres and inverse flattening; built on the first call and shared by all
    // later ones.
    static const geo2::ellipsoid e(6378137.0, 298.257223563);
    return e;
}

double squared_distance(const vertex<double>& a, const vertex<double>& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

vertex<double> midpoint(const vertex<double>& a, const vertex<double>& b)
{
    return {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
}

// The geodesic routines give longitudes in [-pi, pi); a result is kept on the side of the
// position it was computed from, so a piece crossing the antimeridian stays continuous.
vertex<double> degrees_near(const geo2::vertex3& radians, double reference_longitude)
{
    const double lon = radians.x / degree;
    // std::remainder picks the nearest whole turn: a result of -179 near a reference of 179
    // differs by -358, which becomes 2, so the longitude returned is 181.
    return {reference_longitude + std::remainder(lon - reference_longitude, 360.0), radians.y / degree};
}

geo2::vertex3 to_radians(const vertex<double>& p)
{
    return {p.x * degree, p.y * degree, 0.0};
}

// The point at distance metres along azimuth (radians) from a position in degrees.
vertex<double> geodesic_point(const vertex<double>& from, double distance, double azimuth)
{
    return degrees_near(geo2::geodesic_direct(wgs84(), to_radians(from), distance, azimuth), from.x);
}

vertex<double> geodesic_midpoint(const vertex<double>& a, const vertex<double>& b)
{
    // The inverse problem gives the length and the starting azimuth at a; going half that length
    // from a is the midpoint, with its longitude kept near a's. Where no geodesic can be found the
    // exception passes through to bisect_segment.
    const auto [s, azimuth] = geo2::geodesic_inverse(wgs84(), to_radians(a), to_radians(b));
    return geodesic_point(a, s / 2.0, azimuth);
}

bool is_none(const vertex<double>& p)
{
    // NaN in x marks "no previous point". It has to be tested with isnan, since NaN compares
    // unequal even to itself.
    return std::isnan(p.x);
}

} // namespace

// The projection and the output are held by reference and have to outlive this object; a lambda
// passed directly would be converted to a temporary std::function that is gone after the
// statement. The tolerance is kept squared so that the distance tests need no square root.
geometry_projection::geometry_projection(const draw2d::projection_function& projection, double tolerance,
                                         std::vector<vertex<double>>& output,
                                         draw2d::vertex_attribute_map* attribute_output, bool geographic)
    : projection_(projection), tolerance2_(tolerance * tolerance), output_(output),
      attribute_output_(attribute_output), geographic_(geographic),
      last_point_(std::numeric_limits<double>::quiet_NaN(), 0.0)
{
}

vertex<double> geometry_projection::project(double x, double y, double z) const
{
    const vertex3d<double, double> p = projection_(vertex3d<double, double>(x, y, z));
    return {p.x, p.y};
}

void geometry_projection::join_to(const vertex<double>& first)
{
    // Only points strictly between the two ends are added: the previous piece has already emitted
    // its end, and the coming piece emits its own start. Equal ends need no bridge.
    if (!is_none(last_point_) && (last_point_.x != first.x || last_point_.y != first.y))
        bisect_segment(last_point_, first, project(last_point_.x, last_point_.y), project(first.x, first.y),
                       0);
    // Cleared so that the same end is not bridged from twice; the piece that called this sets it
    // again once it is done.
    last_point_ = {std::numeric_limits<double>::quiet_NaN(), 0.0};
}

void geometry_projection::bisect_segment(const vertex<double>& a, const vertex<double>& b,
                                         const vertex<double>& pa, const vertex<double>& pb, int depth)
{
    // Written as a negated comparison so that a NaN distance, from a projection without a result,
    // also stops the split. A chord already shorter than the tolerance ends here before the
    // costlier geodesic is solved.
    if (!(squared_distance(pa, pb) > tolerance2_) || depth > segment_depth_limit)
        return;
    vertex<double> m;
    try {
        m = geodesic_midpoint(a, b);
    } catch (const geo2::undefined_result&) {
        // No geodesic (nearly antipodal ends): the segment keeps its end points only.
        return;
    }
    const vertex<double> pm = project(m.x, m.y);
    // m lies on the geodesic in source degrees, so this compares the projected path with the
    // straight display chord. The left half, pm and the right half must be emitted in this order
    // to keep the vertices running from a to b.
    if (squared_distance(pm, midpoint(pa, pb)) > tolerance2_) {
        bisect_segment(a, m, pa, pm, depth + 1);
        output_.push_back(pm);
        bisect_segment(m, b, pm, pb, depth + 1);
    }
}

// Planar mode copies the vertices one to one, as straight lines need no extra points. Geographic
// mode joins to the previous piece and then inserts geodesic points between neighbouring vertices.
template <class Vertex>
void geometry_projection::project_polyline(const std::vector<Vertex>& vertices,
                                           const vertex_attributes& attributes)
{
    if (vertices.empty())
        return;
    const auto projected = [this](const Vertex& v) {
        if constexpr (std::is_same_v<Vertex, vertex3d<double, double>>)
            return project(v.x, v.y, v.z);
        else
            return project(v.x, v.y);
    };
    if (!geographic_) {
        output_.reserve(output_.size() + vertices.size());
        for (const Vertex& v : vertices)
            output_.push_back(projected(v));
        if (attribute_output_ != nullptr)
            for (const auto& [code, values] : attributes.double_arrays) {
                // One value per vertex is appended, in step with output_, because no vertices are
                // inserted in this mode.
                auto& target = (*attribute_output_)[code];
                target.insert(target.end(), values.begin(), values.end());
            }
        return;
    }
    join_to(vertices.front());
    vertex<double> previous = projected(vertices.front());
    // Each round emits a segment's start and its interior, and the last vertex follows after the
    // loop. A single vertex skips the loop and is still emitted once; writing i + 1 < size avoids
    // the unsigned wrap of size - 1.
    for (std::size_t i = 0; i + 1 < vertices.size(); ++i) {
        const vertex<double> next = projected(vertices[i + 1]);
        output_.push_back(previous);
        bisect_segment(vertices[i], vertices[i + 1], previous, next, 0);
        previous = next;
    }
    output_.push_back(previous);
    last_point_ = vertices.back();
}

void geometry_projection::visit(const line& l)
{
    project_polyline(l.vertices, l);
}

void geometry_projection::visit(const line_3d& l)
{
    project_polyline(l.vertices, l);
}

// The angle u runs from the +y axis towards +x: 0 gives (0, b) and π/2 gives (a, 0) before phi
// turns the offset. In the geodesic case u is an azimuth and a a distance in metres, while b and
// phi are not used.
vertex<double> geometry_projection::arc_point(const vertex<double>& centre, double u, double a, double b,
                                              double phi, bool geodesic) const
{
    if (geodesic) {
        const vertex<double> p = geodesic_point(centre, a, u);
        return project(p.x, p.y);
    }
    const double ox = a * std::sin(u), oy = b * std::cos(u);
    const double c = std::cos(phi), s = std::sin(phi);
    return {centre.x + ox * c - oy * s, centre.y + ox * s + oy * c};
}

void geometry_projection::bisect_arc(std::vector<vertex<double>>& points, const vertex<double>& centre,
                                     double t, double w, double a, double b, double phi, bool geodesic,
                                     const vertex<double>& p_start, const vertex<double>& p_end,
                                     int depth) const
{
    if (depth > arc_depth_limit)
        return;
    const vertex<double> p_mid = arc_point(centre, t + w / 2.0, a, b, phi, geodesic);
    // There is no chord length test as for segments: a full circle starts and ends at the same
    // point, and such a test would stop it at once. Here its middle lies a diameter away from the
    // chord's, so it is split.
    if (squared_distance(p_mid, midpoint(p_start, p_end)) > tolerance2_) {
        bisect_arc(points, centre, t, w / 2.0, a, b, phi, geodesic, p_start, p_mid, depth + 1);
        points.push_back(p_mid);
        bisect_arc(points, centre, t + w / 2.0, w / 2.0, a, b, phi, geodesic, p_mid, p_end, depth + 1);
    }
}

// centre: the projected centre in planar mode, the source centre (degrees) in geographic mode.
void geometry_projection::arc_points(std::vector<vertex<double>>& points, const vertex<double>& centre,
                                     double t, double w, double a, double b, double phi, bool geodesic) const
{
    // A zero sweep emits nothing, not even its end points.
    if (w == 0.0)
        return;
    const vertex<double> p_start = arc_point(centre, t, a, b, phi, geodesic);
    const vertex<double> p_end = arc_point(centre, t + w, a, b, phi, geodesic);
    points.push_back(p_start);
    bisect_arc(points, centre, t, w, a, b, phi, geodesic, p_start, p_end, 0);
    points.push_back(p_end);
}

void geometry_projection::visit(const arc& a)
{
    double t0 = a.start_angle, t1 = a.end_angle;
    // Angles read from a file may be anything; a non-finite one has no arc, and a huge
    // difference is brought near in one step instead of by millions of turns.
    if (!std::isfinite(t0) || !std::isfinite(t1) || !std::isfinite(a.radius))
        return;
    if (t0 - t1 > 64.0 * two_pi)
        t1 += two_pi * std::floor((t0 - t1) / two_pi);
    // Brings the end to or past the start. From 3π/2 to π/2 the end becomes 5π/2 and the sweep π;
    // counter-clockwise, one turn less gives -π, the other way round to the same end. Exactly 0 to
    // 2π keeps its positive full turn, while equal angles marked counter-clockwise sweep a whole
    // turn of -2π.
    while (t0 > t1)
        t1 += two_pi;
    double sweep = t1 - t0;
    if (a.counter_clockwise && !(t0 == 0.0 && t1 == two_pi))
        sweep -= two_pi;

    const vertex<double> source_centre(a.centre_x, a.centre_y);
    if (geographic_)
        join_to(geodesic_point(source_centre, a.radius, t0));
    // In planar mode only the centre is projected; the radius and angles are then applied to it
    // directly in display coordinates.
    const vertex<double> centre = geographic_ ? source_centre : project(a.centre_x, a.centre_y);

    if (attribute_output_ == nullptr) {
        arc_points(output_, centre, t0, sweep, a.radius, a.radius, 0.0, geographic_);
    } else {
        // Collected apart from output_ so that the running length covers this arc alone. An
        // array's two values are the start and end of a ramp along that length: with 10 and 20, a
        // point a quarter of the way along gets 12.5.
        std::vector<vertex<double>> points;
        arc_points(points, centre, t0, sweep, a.radius, a.radius, 0.0, geographic_);
        std::vector<double> running(points.size(), 0.0);
        for (std::size_t i = 1; i < points.size(); ++i)
            running[i] = running[i - 1] + std::sqrt(squared_distance(points[i - 1], points[i]));
        const double total = running.empty() ? 0.0 : running.back();
        for (const auto& [code, values] : a.double_arrays) {
            if (values.size() != 2)
                continue;
            auto& target = (*attribute_output_)[code];
            const double s = values[0], e = values[1];
            // A zero-length arc keeps its start value instead of 0/0.
            for (const double length : running)
                target.push_back(total > 0.0 ? s + (e - s) * length / total : s);
        }
        output_.insert(output_.end(), points.begin(), points.end());
    }

    // The end is stored as a source position. The whole turns added to t1 above do not move it, so
    // the original end angle serves.
    if (geographic_)
        last_point_ = geodesic_point(source_centre, a.radius, a.end_angle);
}

void geometry_projection::visit(const arc_3d& a)
{
    arc flat;
    flat.start_angle = a.start_angle;
    flat.end_angle = a.end_angle;
    flat.centre_x = a.centre_x;
    flat.centre_y = a.centre_y;
    flat.radius = a.radius;
    flat.counter_clockwise = a.counter_clockwise;
    visit(flat);
}

void geometry_projection::visit(const elliptical_arc& e)
{
    double start = e.start_angle, end = e.end_angle;
    // Negated so that NaN angles are dropped together with arcs that are too short.
    if (!(std::fabs(start - end) >= 1e-7))
        return;
    constexpr double ten_pi = 31.41592653589793;
    // fmod keeps the sign of its argument, so five turns are added first to make moderately
    // negative angles positive. From -π/2 to π/2 gives 3π/2 and π/2; the end then gains a turn and
    // the sweep is π. From 0 to 2π both become 0, and the added turn makes a full ellipse.
    start = std::fmod(start + ten_pi, two_pi);
    end = std::fmod(end + ten_pi, two_pi);
    // A counter-clockwise arc is traced as the same arc the other way, so its points run from
    // end_angle to start_angle.
    if (e.counter_clockwise)
        std::swap(start, end);
    if (!(end > start + 1e-7))
        end += two_pi;
    const vertex<double> centre = project(e.centre_x, e.centre_y);
    // Planar in both modes: the ellipse has no geodesic form here.
    arc_points(output_, centre, start, end - start, e.semi_axis_x, e.semi_axis_y, e.rotation, false);
}

bool spline_is_evaluable(const spline& s)
{
    const std::size_t count = s.control_points.size();
    // These sizes keep the indices in spline_point in range: its span k is at most count - 1, and
    // the highest knot it reads is k + degree.
    if (s.degree < 1 || count <= s.degree || s.knots.size() != count + s.degree + 1)
        return false;
    for (std::size_t i = 0; i < s.knots.size(); ++i)
        if (!std::isfinite(s.knots[i]) || (i > 0 && s.knots[i] < s.knots[i - 1]))
            return false;
    return true;
}

vertex<double> spline_point(const spline& s, double u)
{
    const std::size_t p = s.degree;
    const std::size_t count = s.control_points.size();
    const std::vector<double>& knots = s.knots;
    // The largest span k in [p, count - 1] with knots[k] <= u, p when there is none.
    std::size_t low = p, high = count - 1;
    // From the last inner span on, k stays at count - 1, so u at the last knot still has a full
    // set of control points. Otherwise the bisection keeps knots[high] above u. With degree 2,
    // four control points and knots 0 0 0 0.5 1 1 1, u = 0.25 gives k = 2 and u = 0.5 gives k = 3.
    if (u >= knots[high]) {
        low = high;
    } else {
        while (high - low > 1) {
            const std::size_t mid = (low + high) / 2;
            if (knots[mid] <= u)
                low = mid;
            else
                high = mid;
        }
    }
    const std::size_t k = low;
    std::vector<vertex<double>> d(p + 1);
    for (std::size_t j = 0; j <= p; ++j)
        d[j] = {s.control_points[j + k - p].x, s.control_points[j + k - p].y};
    for (std::size_t r = 1; r <= p; ++r)
        for (std::size_t j = p; j >= r; --j) {
            const double left = knots[j + k - p];
            const double span = knots[j + 1 + k - r] - left;
            // Repeated knots can make the span zero; the weight 0 then takes d[j - 1] and avoids a
            // division by zero.
            const double alpha = span != 0.0 ? (u - left) / span : 0.0;
            d[j] = {(1.0 - alpha) * d[j - 1].x + alpha * d[j].x, (1.0 - alpha) * d[j - 1].y + alpha * d[j].y};
        }
    return d[p];
}

vertex<double> geometry_projection::projected_spline_point(const spline& s, double u) const
{
    const vertex<double> p = spline_point(s, u);
    return project(p.x, p.y);
}

void geometry_projection::bisect_spline(const spline& s, double u0, double u1, const vertex<double>& p0,
                                        const vertex<double>& pm, const vertex<double>& p1, int depth)
{
    if (depth > spline_depth_limit)
        return;
    // The middle alone cannot tell a flat part: a symmetric S-bend has its
    // middle on the chord. The quarter points, against the chord's quarter
    // points, see it; they are the halves' middles when the part is split.
    const double um = (u0 + u1) / 2.0;
    const vertex<double> q1 = projected_spline_point(s, (u0 + um) / 2.0);
    const vertex<double> q3 = projected_spline_point(s, (um + u1) / 2.0);
    const vertex<double> c = midpoint(p0, p1);
    if (squared_distance(pm, c) > tolerance2_ || squared_distance(q1, midpoint(p0, c)) > tolerance2_ ||
        squared_distance(q3, midpoint(c, p1)) > tolerance2_) {
        // q1 and q3 become the middles of the halves, so a call evaluates only two new curve
        // points.
        bisect_spline(s, u0, um, p0, q1, pm, depth + 1);
        output_.push_back(pm);
        bisect_spline(s, um, u1, pm, q3, p1, depth + 1);
    }
}

void geometry_projection::visit(const spline& s)
{
    // The curve runs over [first knot, last knot]: the joins use its ends there.
    if (!spline_is_evaluable(s))
        return;
    const double u_first = s.knots.front(), u_last = s.knots.back();
    const vertex<double> first = spline_point(s, u_first);
    const vertex<double> last = spline_point(s, u_last);
    // The bridge has to be appended before the curve's first point.
    if (geographic_)
        join_to(first);
    const vertex<double> p_first = project(first.x, first.y);
    const vertex<double> p_last = project(last.x, last.y);
    output_.push_back(p_first);
    const vertex<double> p_middle = projected_spline_point(s, (u_first + u_last) / 2.0);
    bisect_spline(s, u_first, u_last, p_first, p_middle, p_last, 0);
    output_.push_back(p_last);
    if (geographic_)
        last_point_ = last;
}

} // namespace Hvl::cad::geom
