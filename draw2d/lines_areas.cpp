// Lines and areas: clipped to the view, thinned, stroked, filled, labelled.

#include <cmath>

#include "cad/cg/area_boolean.h"
#include "draw2d/draw_helpers.h"
#include "draw2d/renderer.h"

namespace Hvl::cad::draw2d {

namespace {

using detail::squared_distance;

// Radians from the positive x axis. Two equal points give 0, because atan2(0, 0) is 0.
double direction(const vertex<double>& from, const vertex<double>& to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

// The renderer's switch, the label's own flag and a non-empty text must all agree. Lines and areas
// both ask this before their early return, so an object without icon or label skips the placement
// work.
bool wanted_label(const renderer& r, const text_attributes& text)
{
    return !r.suppress_labels && !text.label_hidden && !text.text.empty();
}

// The point halfway along the piece, and the direction of a chord about it at least
// 0.001 long where the piece allows.
void middle_of(const std::vector<vertex<double>>& v, vertex<double>& middle, double& angle)
{
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        total += segment_length(v[i], v[i + 1]);
    const double half = total / 2;
    // Needs at least two points, or this subtraction wraps round; draw_line_piece returns earlier
    // for fewer. If all points coincide, no segment passes the test in the loop, and the last
    // segment and last point stand as the answer.
    std::size_t seg = v.size() - 2;
    double run = 0.0;
    middle = v.back();
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double length = segment_length(v[i], v[i + 1]);
        // The strict comparison also guarantees length > 0 for the division. With segments of 4
        // and 6, half is 5: the first fails (4 > 5), the second passes and gives t = (5 - 4) / 6,
        // a sixth of the way along it.
        if (run + length > half) {
            const double t = (half - run) / length;
            middle = vertex<double>(v[i].x + t * (v[i + 1].x - v[i].x), v[i].y + t * (v[i + 1].y - v[i].y));
            seg = i;
            break;
        }
        run += length;
    }
    std::size_t s = seg, e = seg + 1;
    const std::size_t last = v.size() - 1;
    // 1e-6 is 0.001 squared. Each round moves both chord ends out by one vertex, or just one of
    // them once the other has reached the end of the line. After six rounds the chord is used
    // however short it is.
    for (int widen = 0; widen < 6; ++widen) {
        if (squared_distance(v[s], v[e]) >= 1e-6 || (s == 0 && e == last))
            break;
        if (s > 0)
            --s;
        if (e < last)
            ++e;
    }
    angle = direction(v[s], v[e]);
}

} // namespace

double segment_length(const vertex<double>& p, const vertex<double>& q) { return std::hypot(q.x - p.x, q.y - p.y); }

std::vector<vertex<double>> transform_points(const std::vector<vertex<double>>& points, const conformal_matrix& m)
{
    std::vector<vertex<double>> out;
    out.reserve(points.size());
    for (const vertex<double>& p : points)
        out.push_back(m(p));
    return out;
}

// Liang-Barsky clipping: the visible part runs from p + t0 * (q - p) to p + t1 * (q - p). When the
// result is false, t0 and t1 may be half updated and must not be used. Touching the box counts as
// inside.
bool clip_segment(const vertex<double>& p, const vertex<double>& q, const box& b, double& t0, double& t1)
{
    t0 = 0.0;
    t1 = 1.0;
    const double dx = q.x - p.x, dy = q.y - p.y;
    const double pk[4] = {-dx, dx, -dy, dy};
    // Distances from p to the left, right, bottom and top edges, negative when p is outside. For p
    // = (-5, 5), q = (15, 5) and a box from 0 to 10, the left edge gives -5 / -20 = 0.25 for t0
    // and the right edge 15 / 20 = 0.75 for t1.
    const double qk[4] = {p.x - b.x_min, b.x_max - p.x, p.y - b.y_min, b.y_max - p.y};
    for (int k = 0; k < 4; ++k) {
        if (pk[k] == 0.0) {
            if (qk[k] < 0.0)
                return false; // parallel to this edge and outside it
            continue;
        }
        const double r = qk[k] / pk[k];
        // A negative pk means the segment enters through this edge and can only raise t0; a
        // positive one means it leaves and can only lower t1. Once the two cross, nothing is left
        // inside.
        if (pk[k] < 0.0) {
            if (r > t1)
                return false;
            if (r > t0)
                t0 = r;
        } else {
            if (r < t0)
                return false;
            if (r < t1)
                t1 = r;
        }
    }
    return true;
}

// Splits the line into the runs that lie inside the box. With a box from 0 to 10, the points (-5,
// 5), (5, 5), (5, 20) give one piece: (0, 5), (5, 5), (5, 10).
std::vector<std::vector<vertex<double>>> clip_polyline(const std::vector<vertex<double>>& v, const box& b)
{
    std::vector<std::vector<vertex<double>>> pieces;
    if (v.size() < 2)
        return pieces;
    bool open = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const vertex<double>& p = v[i];
        const vertex<double>& q = v[i + 1];
        double t0 = 0.0, t1 = 1.0;
        if (!clip_segment(p, q, b, t0, t1)) {
            open = false;
            continue;
        }
        if (!open)
            pieces.emplace_back();
        // Each visible segment adds only its start; its end is added by the next segment, unless
        // the line leaves the box or stops here. That keeps shared vertices from appearing twice.
        pieces.back().emplace_back(p.x + t0 * (q.x - p.x), p.y + t0 * (q.y - p.y));
        if (t1 < 1.0 || i + 2 == v.size())
            pieces.back().emplace_back(p.x + t1 * (q.x - p.x), p.y + t1 * (q.y - p.y));
        // t1 stays exactly 1.0 when no edge cut the end off, so the next segment carries on the
        // same piece.
        open = t1 == 1.0;
    }
    return pieces;
}

// Centroid of one ring by the shoelace formula. The ring may be open or closed, since a repeated
// last point adds a zero cross product, and may run either way, since the sign cancels in the
// division. For a concave ring the result can lie outside it.
vertex<double> label_anchor(const std::vector<vertex<double>>& ring)
{
    if (ring.size() < 3)
        return {0.0, 0.0};
    const box b = box_of(ring.begin(), ring.end());
    const double W = b.x_max - b.x_min, H = b.y_max - b.y_min;
    if (W == 0.0 || H == 0.0)
        return {(b.x_min + b.x_max) / 2, (b.y_min + b.y_max) / 2};
    // Normalised to the box, so that large coordinates keep their precision.
    double A2 = 0.0, Sx = 0.0, Sy = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const vertex<double>& p = ring[i];
        const vertex<double>& q = ring[(i + 1) % ring.size()];
        const double u0 = (p.x - b.x_min) / W, v0 = (p.y - b.y_min) / H;
        const double u1 = (q.x - b.x_min) / W, v1 = (q.y - b.y_min) / H;
        const double cross = u0 * v1 - u1 * v0;
        A2 += cross;
        Sx += (u0 + u1) * cross;
        Sy += (v0 + v1) * cross;
    }
    if (A2 == 0.0)
        return ring.front();
    // A2 is twice the signed area, hence the factor 3 rather than 6. A rectangle has A2 = 2 and Sx
    // = 3, so x lands at 3 / 6, half the width.
    return {b.x_min + W * Sx / (3 * A2), b.y_min + H * Sy / (3 * A2)};
}

// Distances are measured from the last kept point, not the previous one, so slow drifts still add
// up. With spacing 1, x values 0, 0.4, 0.9, 1.2, 1.5 keep 0, 1.2 and 1.5: the last point stays
// even when it is close.
std::vector<vertex<double>> renderer::thinned(const std::vector<vertex<double>>& points) const
{
    std::vector<vertex<double>> kept;
    if (points.empty())
        return kept;
    kept.reserve(points.size());
    kept.push_back(points.front());
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        if (segment_length(kept.back(), points[i]) >= min_spacing)
            kept.push_back(points[i]);
    if (points.size() > 1 && points.back() != kept.back())
        kept.push_back(points.back());
    return kept;
}

void renderer::visit(const line& l)
{
    if (l.hidden || l.vertices.size() < 2 || !overlaps_view(l.bounds))
        return;
    const box& b = l.bounds;
    // A line wholly inside the view skips clipping. A zero box does not qualify, so such a line is
    // clipped segment by segment.
    if (!is_zero(b) && b.x_min >= world_box.x_min && b.y_min >= world_box.y_min && world_box.x_max >= b.x_max &&
        world_box.y_max >= b.y_max) {
        draw_line_piece(l, transform_points(l.vertices, matrix));
        return;
    }
    // Clipping happens in world coordinates, before the matrix. Each piece is then drawn as a line
    // of its own, with its own icon and label.
    for (const auto& piece : clip_polyline(l.vertices, world_box))
        draw_line_piece(l, transform_points(piece, matrix));
}

void renderer::draw_line_piece(const line& l, const std::vector<vertex<double>>& points)
{
    const std::vector<vertex<double>> v = thinned(points);
    // A piece that only touched the view has two equal points, which thinning reduces to one.
    if (v.size() < 2)
        return;
    const Hvl::color colour = line_color_hook ? line_color_hook(l.color, l) : l.color;
    const float width = line_width_hook ? line_width_hook(static_cast<float>(l.width), l) : static_cast<float>(l.width);
    canvas->draw_polyline(v.data(), v.data() + v.size(), colour, width, l.style);

    const bool label = wanted_label(*this, l.label());
    if (l.icon().name.empty() && l.icon().icon_id == no_icon && !label)
        return;
    vertex<double> middle;
    double middle_angle = 0.0;
    if ((label && l.label_placement == 0) || l.icon_placement == 0)
        middle_of(v, middle, middle_angle);

    // An end cut off at the canvas edge is not a real end of the line. The strict test against a
    // box 0.0003 smaller keeps icons and labels away from such ends.
    const box inner{canvas_box.x_min + 0.0003, canvas_box.y_min + 0.0003, canvas_box.x_max - 0.0003,
                    canvas_box.y_max - 0.0003};
    const auto qualifies = [&inner](const vertex<double>& p) {
        return inner.x_min < p.x && p.x < inner.x_max && inner.y_min < p.y && p.y < inner.y_max;
    };
    const vertex<double>& first = v.front();
    const vertex<double>& last = v.back();
    const double first_angle = direction(v[0], v[1]);
    const double last_angle = direction(v[v.size() - 2], v.back());

    switch (l.icon_placement) {
    case 0:
        draw_icon(middle, l.icon(), middle_angle);
        break;
    case 1:
        if (qualifies(first))
            draw_icon(first, l.icon(), first_angle);
        break;
    case 2:
        if (qualifies(last))
            draw_icon(last, l.icon(), last_angle);
        break;
    // Other values draw no icon; make_projection stores -1 as unsigned for lines that name none.
    default:
        break;
    }

    if (!label)
        return;
    switch (l.label_placement) {
    case 0:
        draw_text_label(middle, l, l.label(), static_cast<float>(fold_upright(middle_angle)));
        break;
    case 1:
        if (qualifies(first)) {
            // A copy, so that the alignment set for this end does not change the line's own label.
            text_attributes at_start(l.label());
            at_start.alignment = 9;
            draw_text_label(first, l, at_start, static_cast<float>(fold_upright(first_angle)));
        }
        break;
    case 2:
        if (qualifies(last)) {
            text_attributes at_end(l.label());
            at_end.alignment = 11;
            draw_text_label(last, l, at_end, static_cast<float>(fold_upright(last_angle)));
        }
        break;
    default:
        break;
    }
}

void renderer::visit(const area& a)
{
    if (a.hidden || a.empty())
        return;
    cg::area mapped;
    mapped.reserve(a.size());
    // Rings are mapped and thinned before clipping, so the intersection runs on fewer points and
    // in canvas coordinates, as does the label anchor.
    for (const cg::area_ring& r : a)
        mapped.emplace_back(thinned(transform_points(r, matrix)), r.hole);
    cg::area clipped;
    try {
        clipped = cg::area_intersection(mapped, viewport);
    } catch (const cg::error&) {
        return; // an area the clipping cannot follow (a coordinate not finite) is not drawn
    }

    const Hvl::color fill = fill_color_hook ? fill_color_hook(a.fill_color, a) : a.fill_color;
    // Filled first, so that the outline lies on top.
    if (fill.a > 0.0f)
        canvas->fill_area(clipped, fill);
    const float width =
        line_width_hook ? line_width_hook(static_cast<float>(a.line_width), a) : static_cast<float>(a.line_width);
    if (width > 0.0f) {
        const Hvl::color colour = line_color_hook ? line_color_hook(a.line_color, a) : a.line_color;
        canvas->draw_area(clipped, colour, width, a.line_style);
    }

    const bool label = wanted_label(*this, a.label());
    if (clipped.empty() || clipped.front().empty())
        return;
    if (a.icon().name.empty() && a.icon().icon_id == no_icon && !label)
        return;
    // Only the first ring gets the icon and label, even when clipping splits the area into
    // several.
    const vertex<double> anchor = label_anchor(clipped.front());
    const float angle = a.label().angle_absolute ? static_cast<float>(view_rotation) : 0.0f;
    draw_icon(anchor, a.icon(), angle);
    draw_label(anchor, a, a.icon(), a.label(), angle);
}

} // namespace Hvl::cad::draw2d
