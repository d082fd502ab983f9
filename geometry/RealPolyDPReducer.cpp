// Douglas-Peucker reduction of a track, after a radial-distance pre-filter.
//
// Departure from the recursive formulation: the ranges still to be examined
// are kept on an explicit stack instead of the call stack, because the depth
// of the recursion can reach the vertex count (long swath edges bending one
// way) and overflow the thread's stack. The survivors are marked and then
// collected in input order, which is the order the recursion produces.

#include "geometry/RealPolyDPReducer.h"

#include <utility>

namespace {

// Squared distance from q to the segment a b, the projection clamped to the
// segment; a segment of zero length measures the distance to a.
double SquaredSegmentDistance(double qx, double qy, double ax, double ay, double dx, double dy, double l2)
{
    const double t = (qx - ax) * dx + (qy - ay) * dy;
    double ex = qx - ax;
    double ey = qy - ay;
    if (t <= 0.0) {
        // distance to a
    } else if (t >= l2) {
        ex = qx - (ax + dx);
        ey = qy - (ay + dy);
    } else {
        const double f = t / l2;
        ex = qx - (ax + dx * f);
        ey = qy - (ay + dy * f);
    }
    return ex * ex + ey * ey;
}

} // namespace

void CRealPolyDPReducer::Reduce(const CRealPolygon& in, CRealPolygon& out)
{
    const std::vector<CRealPolygon::sRealPoint>& src = in.m_points;
    if (src.empty())
        return;

    const double tol2 = m_dTolerance * m_dTolerance;
    const sPoint2 first{src.front().x, src.front().y};
    const sPoint2 last{src.back().x, src.back().y};

    // Radial pre-filter: a point stays when it lies at least the tolerance
    // from the last point kept.
    std::vector<sPoint2> filtered;
    filtered.reserve(src.size());
    filtered.push_back(first);
    for (size_t i = 1; i < src.size(); ++i) {
        const sPoint2& k = filtered.back();
        const double dx = src[i].x - k.x;
        const double dy = src[i].y - k.y;
        if (dx * dx + dy * dy >= tol2)
            filtered.push_back({src[i].x, src[i].y});
    }
    if (filtered.back().x != last.x || filtered.back().y != last.y)
        filtered.push_back(last);

    std::vector<sPoint2> result;
    result.push_back(first);
    ReduceRange(m_dTolerance, filtered, 0, filtered.size() - 1, result);
    result.push_back(last);

    out.m_points.resize(result.size());
    for (size_t i = 0; i < result.size(); ++i)
        out.m_points[i] = CRealPolygon::sRealPoint(result[i].x, result[i].y, 0.0);
}

void CRealPolyDPReducer::ReduceRange(double tolerance, const std::vector<sPoint2>& points, size_t first,
                                     size_t last, std::vector<sPoint2>& result)
{
    if (last < first + 2)
        return;
    const double tol2 = tolerance * tolerance;

    std::vector<char> keep(last - first + 1, 0);
    std::vector<std::pair<size_t, size_t>> pending;
    pending.emplace_back(first, last);
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (b < a + 2)
            continue;
        const sPoint2& A = points[a];
        const sPoint2& B = points[b];
        const double dx = B.x - A.x;
        const double dy = B.y - A.y;
        const double l2 = dx * dx + dy * dy;
        double maxD2 = 0.0;
        size_t farthest = a;
        for (size_t i = a + 1; i < b; ++i) {
            const double d2 = SquaredSegmentDistance(points[i].x, points[i].y, A.x, A.y, dx, dy, l2);
            if (d2 > maxD2) { // the first of equal distances wins
                maxD2 = d2;
                farthest = i;
            }
        }
        if (!(maxD2 > tol2)) // also ends a NaN tolerance, which would repeat the range forever
            continue;
        keep[farthest - first] = 1;
        pending.emplace_back(farthest, b);
        pending.emplace_back(a, farthest);
    }
    for (size_t i = first + 1; i < last; ++i)
        if (keep[i - first])
            result.push_back(points[i]);
}
