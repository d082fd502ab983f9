// Dubins paths: the six words in closed form, the choice of the shortest and the
// walk that turns its normalised lengths into plane segments.
//
// Notation (unit turning radius after scaling by rho):
//   d      distance between the poses over rho
//   theta  mathematical angle of the chord from start to end
//   alpha  start angle minus theta, beta end angle minus theta, both in [0, 2 pi)
//   t p q  the three normalised lengths of a word: arc angles in radians, the
//          straight's length over rho
//
// Departures from the plain closed forms, all against round-off only:
// - A piece within kFullTurnTolerance of a full turn counts as no turn. mod2pi
//   maps an argument a round-off below 0 to 2 pi (or just below it), which would
//   put a whole loop into a path that runs straight on or ends on a circle.
// - The square and the cosine a word is solved from may miss their bound by
//   round-off exactly where a piece shrinks to nothing (a tangent point); within
//   kBoundTolerance of the size of their terms they count as on the bound.
// - Costs within kCostTieTolerance are a tie, which the earlier word keeps.

#include "geometry/DubinsPath.h"

#include "geometry/GeometryInternal.h"

#include <cmath>
#include <limits>

const int32_t kDubinsWordPieces[kDubinsWordCount][3] = {
    {-1, 0, -1}, // LSL
    {-1, 0, 1},  // LSR
    {1, 0, -1},  // RSL
    {1, 0, 1},   // RSR
    {1, -1, 1},  // RLR
    {-1, 1, -1}, // LRL
};

namespace {

using geometry_internal::kPi;
using geometry_internal::kTwoPi;
// A turn this close to a whole circle is round-off of no turn (radians); it moves
// an end by at most 1e-8 of the radius. Bearings taken from projected
// coordinates a few metres apart carry about 1e-9 rad of round-off.
constexpr double kFullTurnTolerance = 1e-8;
// Relative round-off allowed on the bound of a word's square or cosine.
constexpr double kBoundTolerance = 1e-13;
// Words whose costs differ by less than this share of the cost are equal: the
// earlier word keeps a tie that round-off alone would decide.
constexpr double kCostTieTolerance = 1e-12;
// Pieces shorter than this are not worth a segment (metres).
constexpr double kShortestPiece = 1e-9;

double Mod2Pi(double v)
{
    return v - kTwoPi * std::floor(v / kTwoPi);
}

double PieceAngle(double v)
{
    const double m = Mod2Pi(v);
    return (kTwoPi - m < kFullTurnTolerance) ? 0.0 : m;
}

// The square root of P for a straight piece; false when P lies below 0 by more
// than round-off of its terms.
bool StraightRoot(double P, double scale, double* root)
{
    if (!(P >= -kBoundTolerance * scale))
        return false;
    *root = std::sqrt(P > 0.0 ? P : 0.0);
    return true;
}

// c of a three-arc word clamped to [-1, 1]; false when it lies outside by more
// than round-off.
bool MiddleCosine(double c, double scale, double* clamped)
{
    const double slack = kBoundTolerance * scale;
    if (!(std::fabs(c) <= 1.0 + slack))
        return false;
    *clamped = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return true;
}

} // namespace

int32_t SolveDubinsWord(const DubinsIntermediate& in, int32_t word, double* t, double* p, double* q)
{
    const double d = in.d, alpha = in.alpha, beta = in.beta;
    const double sa = in.sa, sb = in.sb, ca = in.ca, cb = in.cb, cab = in.cab, dd = in.dd;
    // Size of the terms the square and the cosine are summed from.
    const double scale = 2.0 + dd + 2.0 * std::fabs(cab) + 2.0 * d * (std::fabs(sa) + std::fabs(sb));
    double root = 0.0, c = 0.0;
    switch (word) {
    case eDubinsLSL: {
        if (!StraightRoot(2.0 + dd - 2.0 * cab + 2.0 * d * (sa - sb), scale, &root))
            return eDubinsNoPath;
        const double g = std::atan2(cb - ca, d + sa - sb);
        *t = PieceAngle(g - alpha);
        *p = root;
        *q = PieceAngle(beta - g);
        return eDubinsOk;
    }
    case eDubinsLSR: {
        if (!StraightRoot(-2.0 + dd + 2.0 * cab + 2.0 * d * (sa + sb), scale, &root))
            return eDubinsNoPath;
        const double g = std::atan2(-ca - cb, d + sa + sb) - std::atan2(-2.0, root);
        *t = PieceAngle(g - alpha);
        *p = root;
        *q = PieceAngle(g - beta);
        return eDubinsOk;
    }
    case eDubinsRSL: {
        if (!StraightRoot(-2.0 + dd + 2.0 * cab - 2.0 * d * (sa + sb), scale, &root))
            return eDubinsNoPath;
        const double g = std::atan2(ca + cb, d - sa - sb) - std::atan2(2.0, root);
        *t = PieceAngle(alpha - g);
        *p = root;
        *q = PieceAngle(beta - g);
        return eDubinsOk;
    }
    case eDubinsRSR: {
        if (!StraightRoot(2.0 + dd - 2.0 * cab + 2.0 * d * (sb - sa), scale, &root))
            return eDubinsNoPath;
        const double g = std::atan2(ca - cb, d - sa + sb);
        *t = PieceAngle(alpha - g);
        *p = root;
        *q = PieceAngle(g - beta);
        return eDubinsOk;
    }
    case eDubinsRLR: {
        if (!MiddleCosine((6.0 - dd + 2.0 * cab + 2.0 * d * (sa - sb)) / 8.0, scale / 8.0, &c))
            return eDubinsNoPath;
        // t and q follow from the middle arc as the formulas give it; only the
        // finished pieces lose their round-off turns.
        const double mid = Mod2Pi(kTwoPi - std::acos(c));
        const double tt = Mod2Pi(alpha - std::atan2(ca - cb, d - sa + sb) + mid / 2.0);
        *q = PieceAngle(alpha - beta - tt + mid);
        *t = PieceAngle(tt);
        *p = PieceAngle(mid);
        return eDubinsOk;
    }
    case eDubinsLRL: {
        if (!MiddleCosine((6.0 - dd + 2.0 * cab + 2.0 * d * (sb - sa)) / 8.0, scale / 8.0, &c))
            return eDubinsNoPath;
        const double mid = Mod2Pi(kTwoPi - std::acos(c));
        const double tt = Mod2Pi(-alpha - std::atan2(ca - cb, d + sa - sb) + mid / 2.0);
        *q = PieceAngle(beta - alpha - tt + mid);
        *t = PieceAngle(tt);
        *p = PieceAngle(mid);
        return eDubinsOk;
    }
    default:
        return eDubinsNoPath;
    }
}

void DubinsSegmentCentre(const DubinsSegment& segment, double* x, double* y)
{
    const double mx = (segment.startX + segment.endX) / 2.0;
    const double my = (segment.startY + segment.endY) / 2.0;
    *x = mx;
    *y = my;
    const double r = segment.radius;
    const double ex = segment.endX - segment.startX, ey = segment.endY - segment.startY;
    const double c = std::hypot(ex, ey);
    if (r == 0.0 || !(c > 0.0))
        return;
    double nx = -ey / c, ny = ex / c; // left-hand normal of the chord
    // A half circle's chord may come out a round-off longer than the diameter.
    const double h2 = r * r - c * c / 4.0;
    const double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    if ((r > 0.0) != (segment.length > std::fabs(r) * kPi)) {
        nx = -nx;
        ny = -ny;
    }
    *x = mx + h * nx;
    *y = my + h * ny;
}

int32_t DubinsSolver::ComputeIntermediate(DubinsIntermediate* out, double x0, double y0, double a0, double x1,
                                          double y1, double a1) const
{
    if (!(m_rho > 0.0))
        return eDubinsBadRadius;
    const double dx = x1 - x0, dy = y1 - y0;
    DubinsIntermediate in;
    in.d = std::hypot(dx, dy) / m_rho;
    in.theta = in.d > 0.0 ? Mod2Pi(std::atan2(dy, dx)) : 0.0;
    in.alpha = Mod2Pi(a0 - in.theta);
    in.beta = Mod2Pi(a1 - in.theta);
    in.sa = std::sin(in.alpha);
    in.sb = std::sin(in.beta);
    in.ca = std::cos(in.alpha);
    in.cb = std::cos(in.beta);
    in.cab = std::cos(in.alpha - in.beta);
    in.dd = in.d * in.d;
    *out = in;
    return eDubinsOk;
}

int32_t DubinsSolver::ShortestPath(double x0, double y0, double bearing0, double x1, double y1, double bearing1,
                                   int32_t* word, double* t, double* p, double* q) const
{
    *word = 1;
    *t = *p = *q = 0.0;
    DubinsIntermediate in;
    if (ComputeIntermediate(&in, x0, y0, kPi / 2.0 - bearing0, x1, y1, kPi / 2.0 - bearing1) != eDubinsOk)
        return eDubinsBadRadius;
    int32_t status = eDubinsNoPath;
    double best = std::numeric_limits<double>::max();
    for (int32_t w = 0; w < kDubinsWordCount; ++w) {
        double wt = 0.0, wp = 0.0, wq = 0.0;
        if (SolveDubinsWord(in, w, &wt, &wp, &wq) != eDubinsOk)
            continue;
        const double cost = wt + wp + wq;
        if (status != eDubinsOk || cost < best - kCostTieTolerance * (best > 1.0 ? best : 1.0)) {
            best = cost;
            *word = w;
            *t = wt;
            *p = wp;
            *q = wq;
            status = eDubinsOk;
        }
    }
    return status;
}

DubinsPath DubinsSolver::BuildPath(double x0, double y0, double bearing0, double x1, double y1,
                                   double bearing1) const
{
    DubinsPath path;
    double lengths[3] = {0.0, 0.0, 0.0};
    path.status = ShortestPath(x0, y0, bearing0, x1, y1, bearing1, &path.word, &lengths[0], &lengths[1],
                               &lengths[2]);
    if (path.status != eDubinsOk)
        return path;
    // The walk runs on a unit circle: (u, v) offsets in units of rho, h a bearing.
    double u = 0.0, v = 0.0, h = bearing0;
    for (int i = 0; i < 3; ++i) {
        const double s = lengths[i];
        if (m_rho * s < kShortestPiece)
            continue;
        DubinsSegment segment;
        segment.type = kDubinsWordPieces[path.word][i];
        segment.startX = x0 + m_rho * u;
        segment.startY = y0 + m_rho * v;
        if (segment.type > 0) {
            u += std::cos(h) - std::cos(h + s);
            v += std::sin(h + s) - std::sin(h);
            h += s;
        } else if (segment.type < 0) {
            u += std::cos(h - s) - std::cos(h);
            v += std::sin(h) - std::sin(h - s);
            h -= s;
        } else {
            u += s * std::sin(h);
            v += s * std::cos(h);
        }
        segment.endX = x0 + m_rho * u;
        segment.endY = y0 + m_rho * v;
        segment.length = m_rho * s;
        segment.radius = segment.type * m_rho;
        path.length += segment.length;
        path.segments.push_back(segment);
    }
    return path;
}
