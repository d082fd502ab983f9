/*
 * A list of vertices with x, y and z that serves both as an open track and as a closed polygon.
 * The closing edge is not stored: the area and inside tests join the last vertex to the first by
 * index wrapping, while GetLength, IntersectsSegment and RemoveCollinear stop at the last vertex.
 * Geometry is decided in x and y, with z merely carried along or interpolated. Overlaps, Contains
 * and Intersection combine IsInside with IntersectSegmentWithPolygon, and Intersection then passes
 * its unordered points to OrderConvex. Operations that rebuild the list work on a copy and swap it
 * in at the end.
 */
#include "geometry/RealPolygon.h"

#include "geometry/Angles.h"
#include "geometry/PlaneGeometry.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using sRealPoint = CRealPolygon::sRealPoint;

namespace {

// Written ahead of the count and required to match exactly on reading, so a change to the stored
// layout needs a new value here.
constexpr int32_t kVersion = 1;
// Has to stay in step with what sRealPoint::serialize_to writes, since the size check on reading
// multiplies the count by it.
constexpr uint32_t kVertexBlobSize = 24; // x, y, z as doubles

// Both ends count, so crossings exactly at a segment's end are accepted by the callers.
bool InUnit(double v)
{
    return v >= 0.0 && v <= 1.0;
}

// Five-decimal comparisons of the convex ordering.
double Fixed5(double v)
{
    // The result stays scaled by 100000 and serves only for comparison with 0. An area of 0.000004
    // gives floor(0.9) = 0 and so counts as no area.
    return std::floor(v * 100000.0 + 0.5);
}

// Signed: positive when a, b, c run anticlockwise. OrderConvex relies on the sign to tell inside
// from outside.
double TriangleArea(const sRealPoint& a, const sRealPoint& b, const sRealPoint& c)
{
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Orders the points of a convex region anticlockwise; empties the list when they
// span no area.
void OrderConvex(std::vector<sRealPoint>& points)
{
    // Starts from the first real triangle and inserts the remaining points one by one where they
    // belong. The points must come from a convex outline: inserted vertices are never removed
    // again, so a point that later turned out to be interior would stay.
    std::vector<sRealPoint> result;
    const size_t n = points.size();
    if (n == 0)
        return;
    result.push_back(points[0]);
    // Skips exact repeats of the first point, which would give no direction for the first edge.
    size_t second = 1;
    while (second < n && points[second].x == points[0].x && points[second].y == points[0].y)
        ++second;
    if (second >= n) {
        points.clear();
        return;
    }
    result.push_back(points[second]);
    // Looks for the first point off the line through the two already chosen; without one, all
    // points are collinear and the region has no area.
    size_t third = second + 1;
    while (third < n && Fixed5(TriangleArea(result[0], result[1], points[third])) == 0.0)
        ++third;
    if (third >= n) {
        points.clear();
        return;
    }
    result.push_back(points[third]);
    // Makes the starting triangle anticlockwise, so that a negative area in the loop below means
    // outside that edge.
    if (Fixed5(TriangleArea(result[0], result[1], result[2])) <= 0.0)
        std::swap(result[1], result[2]);

    for (size_t i = 1; i < n; ++i) {
        if (i == second || i == third)
            continue;
        const sRealPoint& p = points[i];
        const size_t m = result.size();
        for (size_t j = 0; j < m; ++j) {
            const size_t k = (j + 1) % m;
            // A point outside the edge j -> k goes between its ends. With (0, 0), (1, 0), (0, 1)
            // present, (1, 1) gives area -0.5 against the edge from (1, 0) to (0, 1) and is
            // inserted there. Repeats and points on an edge give no negative area and are dropped.
            if (Fixed5(TriangleArea(p, result[j], result[k])) < 0.0) {
                result.insert(result.begin() + static_cast<std::ptrdiff_t>(k == 0 ? 0 : k), p);
                // Stops at the first such edge, because the insertion has shifted the indices and
                // m no longer matches the list.
                break;
            }
        }
    }
    points.swap(result);
}

} // namespace

// --- serialisation -----------------------------------------------------------------

void CRealPolygon::sRealPoint::serialize_to(Hvl::IArchive& archive) const
{
    archive << x << y << z;
}

void CRealPolygon::sRealPoint::serialize_from(Hvl::IArchive& archive)
{
    archive >> x >> y >> z;
}

// Creates count default-constructed vertices, ready to be filled by SetPoint, which never extends
// the list.
CRealPolygon::CRealPolygon(uint32_t count) : m_points(count)
{
}

void CRealPolygon::serialize_to(Hvl::IArchive& archive) const
{
    archive << kVersion;
    Hvl::write_count(archive, static_cast<uint32_t>(m_points.size()));
    for (const sRealPoint& p : m_points)
        p.serialize_to(archive);
}

void CRealPolygon::serialize_from(Hvl::IArchive& archive)
{
    int32_t version = 0;
    archive >> version;
    // Nothing returns after a mismatch, so the code depends on raise_error leaving the method; the
    // same holds for the size check below.
    if (version != kVersion)
        archive.raise_error(7, "Real Polygon");
    const uint32_t count = Hvl::read_count(archive);
    // A byte block knows what it holds: refuse a count its bytes cannot carry
    // (three doubles a vertex) before reading any.
    if (const auto* block = dynamic_cast<const Hvl::ByteVectorArchive*>(&archive);
        block && uint64_t(count) * kVertexBlobSize > block->remaining())
        archive.raise_error(7, "Real Polygon");
    // Elsewhere the stored count comes from files and shared memory: the list grows
    // only as vertices really arrive, so a corrupt count cannot ask for gigabytes,
    // and a blob that ends early raises the archive's error before the polygon changes.
    std::vector<sRealPoint> points;
    points.reserve(std::min<uint32_t>(count, 4096));
    for (uint32_t i = 0; i < count; ++i) {
        sRealPoint p;
        p.serialize_from(archive);
        points.push_back(p);
    }
    // Reached only when all vertices have been read, so the old contents survive a failed read.
    m_points.swap(points);
}

// --- list operations -------------------------------------------------------------------

void CRealPolygon::Clear()
{
    m_points.clear();
}

// The result tells whether the polygon has vertices afterwards, so copying an empty polygon
// returns false although the copy was made.
bool CRealPolygon::AssignFrom(const CRealPolygon& other)
{
    if (&other != this)
        m_points = other.m_points;
    return !m_points.empty();
}

bool CRealPolygon::SetPoint(uint32_t i, double x, double y, double z)
{
    if (i >= m_points.size())
        return false;
    m_points[i] = sRealPoint(x, y, z);
    return true;
}

void CRealPolygon::Append(const CRealPolygon& other, bool reverse)
{
    if (other.m_points.empty())
        return;
    // Inserting a vector's own range into itself would read through iterators that the growth
    // invalidates. With the copy, appending A B to itself in reverse gives A B B A.
    const std::vector<sRealPoint> source = other.m_points; // the other may be this
    if (reverse)
        m_points.insert(m_points.end(), source.rbegin(), source.rend());
    else
        m_points.insert(m_points.end(), source.begin(), source.end());
}

// Anticlockwise when x0 < x1 and y0 < y1. z is not written: vertices that existed before keep
// theirs.
void CRealPolygon::SetRectangle(double x0, double y0, double x1, double y1)
{
    m_points.resize(4);
    m_points[0].x = x0;
    m_points[0].y = y0;
    m_points[1].x = x1;
    m_points[1].y = y0;
    m_points[2].x = x1;
    m_points[2].y = y1;
    m_points[3].x = x0;
    m_points[3].y = y1;
}

bool CRealPolygon::GetBounds(double* minX, double* minY, double* maxX, double* maxY) const
{
    if (m_points.empty())
        return false;
    // The extreme starting values guarantee that the first vertex replaces all four. With no
    // vertices the outputs are left untouched.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const sRealPoint& p : m_points) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    *minX = x0;
    *minY = y0;
    *maxX = x1;
    *maxY = y1;
    return true;
}

// Unlike GetBounds it always writes its outputs. With no vertices minZ stays DBL_MAX and maxZ
// -DBL_MAX, so a negative result marks an empty polygon.
double CRealPolygon::GetZRange(double* minZ, double* maxZ) const
{
    double z0 = DBL_MAX, z1 = -DBL_MAX;
    for (const sRealPoint& p : m_points) {
        z0 = std::min(z0, p.z);
        z1 = std::max(z1, p.z);
    }
    *minZ = z0;
    *maxZ = z1;
    return z1 - z0;
}

// The plain mean of the vertices, not the centre of the area: closely spaced vertices on one side
// pull the result towards them. An empty polygon gives 0 for all three.
void CRealPolygon::Centroid(double* x, double* y, double* z) const
{
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (const sRealPoint& p : m_points) {
        sx += p.x;
        sy += p.y;
        sz += p.z;
    }
    const double n = static_cast<double>(m_points.size());
    *x = n > 0 ? sx / n : 0.0;
    *y = n > 0 ? sy / n : 0.0;
    *z = n > 0 ? sz / n : 0.0;
}

// Length in the plane of the open track; neither z nor the way back to the first vertex is
// counted.
double CRealPolygon::GetLength() const
{
    double length = 0.0;
    for (size_t i = 1; i < m_points.size(); ++i)
        length += Length2D(m_points[i].x - m_points[i - 1].x, m_points[i].y - m_points[i - 1].y);
    return length;
}

// Signed area, positive for anticlockwise order; Offset and IsClockwise depend on the sign.
double CRealPolygon::Area() const
{
    const size_t n = m_points.size();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const sRealPoint& next = m_points[(i + 1) % n];
        // n is added before 1 is subtracted because the index is unsigned and would wrap at i = 0.
        const sRealPoint& prev = m_points[(i + n - 1) % n];
        // Each x is weighted by the y difference of its neighbours. The square (0, 0), (1, 0), (1,
        // 1), (0, 1) sums to 0 + 1 + 1 + 0 = 2, which halves to 1.
        sum += m_points[i].x * (next.y - prev.y);
    }
    return 0.5 * sum;
}

// False also for fewer than three vertices and for outlines without area, so false does not prove
// anticlockwise order.
bool CRealPolygon::IsClockwise() const
{
    return Area() < 0.0;
}

// One vertex inside is enough. Two bars crossing like a plus sign overlap with no vertex of either
// inside the other, and give false here; Overlaps covers that case.
bool CRealPolygon::ContainsAnyVertexOf(const CRealPolygon& other) const
{
    if (&other == this)
        return false;
    const size_t n = m_points.size();
    if (n < 3)
        return false;
    for (const sRealPoint& q : other.m_points) {
        bool odd = false;
        for (size_t i = 0, k = n - 1; i < n; k = i++) {
            const sRealPoint& vi = m_points[i];
            const sRealPoint& vk = m_points[k];
            // Casts a ray towards larger x. The half-open spans count a vertex at the height of
            // the ray for only one of two edges passing through it, and skip horizontal edges, so
            // the division below never has a zero divisor.
            if ((vi.y <= q.y && q.y < vk.y) || (vk.y <= q.y && q.y < vi.y)) {
                const double x = vi.x + (vk.x - vi.x) * (q.y - vi.y) / (vk.y - vi.y);
                if (x > q.x)
                    odd = !odd;
            }
        }
        if (odd)
            return true;
    }
    return false;
}

bool CRealPolygon::IntersectsSegment(double x0, double y0, double x1, double y1) const
{
    const double sx = x1 - x0;
    const double sy = y1 - y0;
    // Written as i + 1 < size so that an empty list does not wrap around. The edge from the last
    // vertex back to the first is not tested.
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        const sRealPoint& v = m_points[i];
        const double ex = m_points[i + 1].x - v.x;
        const double ey = m_points[i + 1].y - v.y;
        const double det = ex * sy - ey * sx;
        // Nearly parallel pairs are skipped, so an edge running along the segment is no hit by
        // itself.
        if (std::fabs(det) < 1e-6)
            continue;
        // t is the position along the polygon's edge and u the position along the given segment;
        // both must lie in 0..1 for a real crossing.
        const double t = ((v.y - y0) * sx - (v.x - x0) * sy) / det;
        const double u = (ex * (v.y - y0) - ey * (v.x - x0)) / det;
        if (InUnit(t) && InUnit(u))
            return true;
    }
    return false;
}

// The first and last vertices always stay, since the track is taken as open.
int32_t CRealPolygon::RemoveCollinear()
{
    const size_t n = m_points.size();
    if (n < 3)
        return 0;
    std::vector<sRealPoint> kept;
    kept.reserve(n);
    kept.push_back(m_points[0]);
    for (size_t i = 1; i + 1 < n; ++i) {
        const sRealPoint& a = m_points[i - 1];
        const sRealPoint& b = m_points[i];
        const sRealPoint& c = m_points[i + 1];
        // Each vertex is judged against its neighbours in the original list, not against the last
        // one kept. SideOfLine works with an area tolerance, so only practically exact alignment
        // removes a vertex.
        if (SideOfLine(a.x, a.y, b.x, b.y, c.x, c.y) != 0)
            kept.push_back(b);
    }
    kept.push_back(m_points[n - 1]);
    const int32_t removed = static_cast<int32_t>(n - kept.size());
    m_points.swap(kept);
    return removed;
}

void CRealPolygon::AverageGroups(uint32_t n)
{
    // A group of one changes nothing, and a group of zero would keep the loop below from
    // advancing.
    if (n < 2)
        return;
    std::vector<sRealPoint> means;
    for (size_t start = 0; start < m_points.size(); start += n) {
        // The last group may be short and is divided by its own size: 7 vertices with n = 3 form
        // groups of 3, 3 and 1 and leave 3 vertices.
        const size_t end = std::min(m_points.size(), start + n);
        // The sums accumulate in a default-constructed sRealPoint, so its default coordinates have
        // to be 0.
        sRealPoint m;
        for (size_t i = start; i < end; ++i) {
            m.x += m_points[i].x;
            m.y += m_points[i].y;
            m.z += m_points[i].z;
        }
        const double k = static_cast<double>(end - start);
        m.x /= k;
        m.y /= k;
        m.z /= k;
        means.push_back(m);
    }
    m_points.swap(means);
}

// --- hull, offset --------------------------------------------------------------------------

void CRealPolygon::ConvexHull(CRealPolygon& out) const
{
    // Up to three vertices are copied as they are, in their given order, so the hull is
    // anticlockwise only for larger inputs.
    if (m_points.size() <= 3) {
        if (&out != this)
            out.m_points = m_points;
        return;
    }
    struct Record {
        sRealPoint p;
        double angle;
        double distance;
    };
    // The vertices are copied before out is cleared, which allows out to be this polygon.
    std::vector<Record> records;
    records.reserve(m_points.size() + 1);
    for (const sRealPoint& p : m_points)
        records.push_back({p, 0.0, 0.0});
    out.m_points.clear();

    size_t pivotIndex = 0;
    for (size_t i = 1; i < records.size(); ++i) {
        const sRealPoint& p = records[i].p;
        const sRealPoint& best = records[pivotIndex].p;
        // The lowest vertex, and the rightmost among equals, is certainly on the hull. Seen from
        // it, all other vertices lie at angles from 0 to 180, so sorting by angle walks round the
        // outline once.
        if (p.y < best.y || (p.y == best.y && p.x > best.x))
            pivotIndex = i;
    }
    const sRealPoint pivot = records[pivotIndex].p;
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(pivotIndex));
    for (Record& r : records) {
        r.angle = PseudoAngle(pivot, r.p);
        r.distance = Length2D(r.p.x - pivot.x, r.p.y - pivot.y);
    }
    // Among equal angles the nearest comes first, which the filter below depends on to keep the
    // farthest.
    std::stable_sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        if (a.angle != b.angle)
            return a.angle < b.angle;
        return a.distance < b.distance;
    });
    std::vector<Record> unique;
    for (size_t i = 0; i < records.size(); ++i) {
        // Only the last record of a run with the same angle is kept; the nearer ones lie on the
        // line from the pivot to it and cannot be corners.
        if (i + 1 < records.size() && records[i + 1].angle == records[i].angle)
            continue; // a farther point shares the direction
        unique.push_back(records[i]);
    }
    // The pivot is added again at the end so that the last corner is also tested against the
    // closing edge.
    unique.push_back({pivot, 0.0, 0.0});

    std::vector<sRealPoint>& hull = out.m_points;
    hull.push_back(pivot);
    hull.push_back(unique[0].p);
    for (size_t i = 1; i < unique.size(); ++i) {
        const sRealPoint& r = unique[i].p;
        while (hull.size() >= 2) {
            const sRealPoint& a = hull[hull.size() - 2];
            const sRealPoint& b = hull[hull.size() - 1];
            // SideOfLine returns 1 when r lies to the right of a -> b, which makes b a dent.
            // Corners are removed until the turn is to the left or straight, which keeps the hull
            // anticlockwise.
            if (SideOfLine(a.x, a.y, b.x, b.y, r.x, r.y) != 1)
                break;
            hull.pop_back();
        }
        const sRealPoint& last = hull.back();
        if (!(last.x == r.x && last.y == r.y && last.z == r.z))
            hull.push_back(r);
    }
    hull.pop_back(); // the closing pivot
}

// Moves each edge by d along its normal and puts each vertex where its two moved edges meet.
// Positive d grows the polygon and negative d shrinks it. Sharp corners travel further than d: a
// right angle moves by about 1.41 d.
void CRealPolygon::Offset(double d)
{
    const size_t n = m_points.size();
    if (n < 2)
        return;
    const bool clockwise = Area() < 0.0;
    // The results go to a separate list, because the next vertex still needs its neighbours at
    // their old positions.
    std::vector<sRealPoint> moved(n);
    for (size_t i = 0; i < n; ++i) {
        const sRealPoint& v = m_points[i];
        const sRealPoint& p = m_points[(i + n - 1) % n];
        const sRealPoint& q = m_points[(i + 1) % n];
        const double bp = BearingFromDelta(p.x - v.x, p.y - v.y);
        const double bq = BearingFromDelta(q.x - v.x, q.y - v.y);
        // The outward normal of both edges, seen from the vertex; the winding decides the side.
        // For the corner (0, 0) of an anticlockwise square with neighbours (0, 1) and (1, 0), the
        // directions are 270 and 180, so the corner moves to (-d, -d).
        const double dirP = NormalizeAngle360(clockwise ? bp + 90.0 : bp - 90.0);
        const double dirQ = NormalizeAngle360(clockwise ? bq - 90.0 : bq + 90.0);
        double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
        PolarToPoint(v.x, v.y, d, dirP, &ax0, &ay0);
        PolarToPoint(p.x, p.y, d, dirP, &ax1, &ay1);
        PolarToPoint(v.x, v.y, d, dirQ, &bx0, &by0);
        PolarToPoint(q.x, q.y, d, dirQ, &bx1, &by1);
        double x = 0.0, y = 0.0;
        if (!LinesIntersectByPoints(ax0, ay0, ax1, ay1, bx0, by0, bx1, by1, &x, &y)) {
            // Parallel neighbouring edges (a straight run or a reversal) never meet:
            // the vertex moves with its incoming edge instead.
            x = ax0;
            y = ay0;
        }
        moved[i] = sRealPoint(x, y, v.z);
    }
    m_points.swap(moved);
}

// --- static tests -------------------------------------------------------------------------

namespace {

// P on the segment A B, exactly.
bool OnSegment(const sRealPoint& a, const sRealPoint& b, const sRealPoint& p)
{
    // A zero cross product only places P on the infinite line; the range test below limits it to
    // the segment. There is no tolerance, so points a rounding error away are left to the caller's
    // crossing count.
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross != 0.0)
        return false;
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

} // namespace

// Sends a vertical line through the point and counts, separately above and below it, whether the
// number of edges met is odd. In the unit square, (0.5, 0.5) meets one edge each way and is
// inside; (0.5, 2) meets two below and none above and is outside.
bool CRealPolygon::IsInside(const CRealPolygon& polygon, const sRealPoint& point, bool boundaryInside)
{
    const std::vector<sRealPoint>& v = polygon.m_points;
    const size_t n = v.size();
    if (n < 3)
        return false;
    // Every edge alike: a point on the boundary gets the boundary answer before
    // the half-open crossing rule could treat left and right edges differently.
    for (size_t i = 0; i < n; ++i)
        if (OnSegment(v[i], v[(i + 1) % n], point))
            return boundaryInside;
    bool above = false;
    bool below = false;
    for (size_t i = 0; i < n; ++i) {
        const sRealPoint& a = v[i];
        const sRealPoint& b = v[(i + 1) % n];
        // Half-open spans in both modes: with open spans a point straight below or
        // above a vertex met neither of its edges and came out on the wrong side.
        const bool takes = (a.x <= point.x && point.x < b.x) || (b.x <= point.x && point.x < a.x);
        if (!takes)
            continue;
        // Vertical edges never get here, since their half-open span is empty; the divisor is
        // therefore not 0.
        const double ye = a.y + (b.y - a.y) * (point.x - a.x) / (b.x - a.x);
        if (ye > point.y)
            above = !above;
        else if (ye < point.y)
            below = !below;
    }
    // A closed outline meets the vertical line an even number of times, so both parities agree for
    // a point off the boundary. They differ when an edge comes out exactly at the point's height
    // although OnSegment did not match it, and then the boundary answer applies.
    if (above == below)
        return above;
    return boundaryInside;
}

// Counts turns round the point instead of parity, so an area enclosed twice in the same direction
// is inside here but outside for IsInside. Boundary points get no special answer.
bool CRealPolygon::IsInsideWinding(const CRealPolygon& polygon, const sRealPoint& point)
{
    const std::vector<sRealPoint>& v = polygon.m_points;
    const size_t n = v.size();
    int winding = 0;
    for (size_t i = 0; i < n; ++i) {
        const sRealPoint& a = v[i];
        const sRealPoint& b = v[(i + 1) % n];
        const double l = (point.y - a.y) * (b.x - a.x) - (b.y - a.y) * (point.x - a.x);
        // An upward edge with the point on its left adds a turn, a downward edge with the point on
        // its right takes one away. The half-open spans keep a shared vertex from being counted by
        // both edges of a passing outline.
        if (a.y <= point.y && point.y < b.y && l > 0.0)
            ++winding;
        else if (b.y <= point.y && point.y < a.y && l < 0.0)
            --winding;
    }
    return winding != 0;
}

// Appends to list without clearing it and returns the size of the whole list, so the result is a
// hit count only if the list came in empty.
uint32_t CRealPolygon::IntersectSegmentWithPolygon(const CRealPolygon& polygon, const sRealPoint& a,
                                                   const sRealPoint& b, std::vector<sRealPoint>& list)
{
    const std::vector<sRealPoint>& v = polygon.m_points;
    const size_t n = v.size();
    if (n < 3)
        return 0;
    const double sx = b.x - a.x;
    const double sy = b.y - a.y;
    int previous = 0;
    for (size_t i = 0; i < n; ++i) {
        const sRealPoint& vi = v[i];
        const sRealPoint& vj = v[(i + 1) % n];
        const double dx = vj.x - vi.x;
        const double dy = vj.y - vi.y;
        const double den = sy * dx - sx * dy;
        // 0 is no hit, 1 a crossing inside both, 2 and 3 the start and end of the polygon's edge,
        // 4 and 5 the ends a and b of the segment. Later tests override earlier ones, so a segment
        // end wins over a polygon vertex.
        int kind = 0;
        double t = 0.0;
        if (den != 0.0) {
            t = ((vi.y - a.y) * sx - (vi.x - a.x) * sy) / den;
            const double u = ((vi.y - a.y) * dx - (vi.x - a.x) * dy) / den;
            if (InUnit(t) && InUnit(u)) {
                kind = 1;
                if (t == 0.0)
                    kind = 2;
                if (t == 1.0)
                    kind = 3;
                if (u == 0.0)
                    kind = 4;
                if (u == 1.0)
                    kind = 5;
            }
        }
        // A hit at an edge's start is left out if the previous edge already reported the same
        // vertex as its end. The first edge has no predecessor, so vertex 0 can appear twice. z is
        // interpolated along the polygon's edge, not along a b.
        if (kind == 1 || kind == 3 || kind == 4 || kind == 5 || (kind == 2 && previous != 3))
            list.emplace_back(vi.x + t * dx, vi.y + t * dy, vi.z + t * (vj.z - vi.z));
        previous = kind;
    }
    return static_cast<uint32_t>(list.size());
}

// Returns 0 for no crossing, leaving out untouched. Parallel segments always give 0, even if they
// overlap. The point and its z are interpolated along p0 p1.
int32_t CRealPolygon::SegmentIntersection(const sRealPoint& p0, const sRealPoint& p1,
                                          const sRealPoint& p2, const sRealPoint& p3, sRealPoint* out)
{
    const double den = (p3.y - p2.y) * (p1.x - p0.x) - (p3.x - p2.x) * (p1.y - p0.y);
    if (den == 0.0)
        return 0;
    const double t = ((p0.y - p2.y) * (p3.x - p2.x) - (p0.x - p2.x) * (p3.y - p2.y)) / den;
    const double u = ((p0.y - p2.y) * (p1.x - p0.x) - (p0.x - p2.x) * (p1.y - p0.y)) / den;
    if (!InUnit(t) || !InUnit(u))
        return 0;
    if (out != nullptr)
        *out = sRealPoint(p0.x + t * (p1.x - p0.x), p0.y + t * (p1.y - p0.y), p0.z + t * (p1.z - p0.z));
    // The order of the tests ranks the ends: p3 gives 5, p2 gives 4, p1 gives 3 and p0 gives 2, so
    // segments that meet with p1 on p3 return 5.
    if (u == 1.0)
        return 5;
    if (u == 0.0)
        return 4;
    if (t == 1.0)
        return 3;
    if (t == 0.0)
        return 2;
    return 1;
}

// Touching ends count as a hit. Unlike SegmentIntersection it treats nearly parallel segments as
// not meeting, through the 1e-6 limit.
bool CRealPolygon::SegmentsIntersect(double x0, double y0, double x1, double y1, double x2,
                                     double y2, double x3, double y3)
{
    const double den = (y3 - y2) * (x1 - x0) - (x3 - x2) * (y1 - y0);
    if (std::fabs(den) < 1e-6)
        return false;
    const double ua = ((y0 - y2) * (x3 - x2) - (x0 - x2) * (y3 - y2)) / den;
    const double ub = ((y0 - y2) * (x1 - x0) - (x0 - x2) * (y1 - y0)) / den;
    return InUnit(ua) && InUnit(ub);
}

// Rises anticlockwise from 0 to below 360 in the same order as the true angle, without
// trigonometry, and agrees with it at multiples of 45. The direction (2, 1) gives 30 where the
// true angle is about 26.6, so the result is for sorting only. Coinciding points give 0.
double CRealPolygon::PseudoAngle(const sRealPoint& p0, const sRealPoint& p1)
{
    const double dx = p1.x - p0.x;
    const double dy = p1.y - p0.y;
    const double s = std::fabs(dx) + std::fabs(dy);
    const double q = s == 0.0 ? 0.0 : dy / s;
    if (dx < 0.0)
        return (2.0 - q) * 90.0;
    double a = q * 90.0;
    if (dy < 0.0)
        a += 360.0;
    return a;
}

namespace {

bool AnyEdgeMeets(const CRealPolygon& a, const CRealPolygon& b)
{
    const size_t n = b.m_points.size();
    for (size_t i = 0; i < n; ++i) {
        // A new list for each edge, because IntersectSegmentWithPolygon returns the total size of
        // the list.
        std::vector<sRealPoint> hits;
        if (CRealPolygon::IntersectSegmentWithPolygon(a, b.m_points[i], b.m_points[(i + 1) % n], hits) > 0)
            return true;
    }
    return false;
}

} // namespace

// The first two tests find a polygon lying wholly or partly within the other; the last finds
// outlines that cross with no vertex inside. Boundary points count, so polygons that merely touch
// overlap.
bool CRealPolygon::Overlaps(const CRealPolygon& a, const CRealPolygon& b)
{
    if (a.m_points.size() < 3 || b.m_points.size() < 3)
        return false;
    for (const sRealPoint& p : b.m_points)
        if (IsInside(a, p, true))
            return true;
    for (const sRealPoint& p : a.m_points)
        if (IsInside(b, p, true))
            return true;
    return AnyEdgeMeets(a, b);
}

bool CRealPolygon::Contains(const CRealPolygon& a, const CRealPolygon& b)
{
    if (a.m_points.size() < 3 || b.m_points.size() < 3)
        return false;
    for (const sRealPoint& p : b.m_points)
        if (!IsInside(a, p, true))
            return false;
    // All vertices of b may lie in a while an edge of b leaves through a notch, so the edges are
    // checked too. A mere touch reported by AnyEdgeMeets also gives false.
    return !AnyEdgeMeets(a, b);
}

// Collects all possible corners of the common region: edge crossings and the vertices of each
// polygon within the other. Squares from (0, 0) to (2, 2) and from (1, 1) to (3, 3) give (2, 1),
// (1, 2), (1, 1) and (2, 2). OrderConvex requires the common region to be convex, which convex
// inputs ensure.
bool CRealPolygon::Intersection(const CRealPolygon& a, const CRealPolygon& b, CRealPolygon& out)
{
    if (a.m_points.size() < 3 || b.m_points.size() < 3) {
        out.m_points.clear();
        return false;
    }
    std::vector<sRealPoint> points;
    const size_t nb = b.m_points.size();
    for (size_t i = 0; i < nb; ++i)
        IntersectSegmentWithPolygon(a, b.m_points[i], b.m_points[(i + 1) % nb], points);
    for (const sRealPoint& p : b.m_points)
        if (IsInside(a, p, true))
            points.push_back(p);
    for (const sRealPoint& p : a.m_points)
        if (IsInside(b, p, true))
            points.push_back(p);
    // Cleared only after both inputs have been read, so out may be one of them.
    out.m_points.clear();
    if (points.size() < 3)
        return false;
    OrderConvex(points);
    out.m_points.insert(out.m_points.end(), points.begin(), points.end());
    // Points that span no area (polygons touching along an edge or at a corner)
    // are no intersection polygon.
    return !out.m_points.empty();
}

// Compares all pairs of vertices, so the time grows with the square of their number. Fewer than
// two vertices give 0.
double CRealPolygon::Diameter(const CRealPolygon& polygon)
{
    const std::vector<sRealPoint>& v = polygon.m_points;
    double best = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            best = std::max(best, Length2D(v[i].x - v[j].x, v[i].y - v[j].y));
    return best;
}
