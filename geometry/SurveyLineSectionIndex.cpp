// The boxes of a survey line's sections for the search over all sections.
//
// Why a box and a factor bound a section's candidate values (x easting, y
// northing; a gate is a line through a point, its side value
// v(P) = (P - G0) x (G1 - G0) with the second point G1 one metre along the
// gate's bearing; a position lies between a section's gates when v0 <= 1e-10
// and v1 >= -1e-10, the tolerance of SideOfLine):
// - an extended end's candidate value is the distance to that end point,
//   which the box holds;
// - between the gates the value is |cross|, never below the distance to one
//   line L: the chord of a straight section (its cross-track uses the
//   section's length, not below the chord), the north line through a point
//   section (a point's cross-track is taken across heading 0), or for an arc
//   either the distance to its circle (radius |r| about the centre, the box of
//   the circle holds that) or to the tangent line at the nearer end;
// - the positions at most V from L and between the gates form a convex
//   polygon whose corners lie on the gates, each at most V / sin(a) from
//   where L crosses that gate (a the angle between L and the gate), so a box
//   holding both crossings, grown by V * k with k = 1 / min sin(a), holds
//   them all. This holds when the polygon is bounded, that is unless L
//   leaves the two gates' half-planes on the same side (a ray of L lies
//   between the gates) or runs almost along a gate: such a section gets no
//   box and every search examines it.
// The query widens the bound by a rounding margin: 1 mm, and 1e-7 of the
// distances for the cancellation in sqrt(1 - c^2) of the cross-track.
#include "geometry/SurveyLineSectionIndex.h"

#include "geometry/Angles.h"
#include "geometry/PlaneGeometry.h"
#include "geometry/Section.h"

#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>
#include <utility>

namespace
{

// The factors of the trees: a section goes into the first that holds its k.
constexpr std::array<double, 4> kFactors = {1.5, 4.0, 16.0, 64.0};
constexpr double kMinSine = 1.0 / 64.0;
// A build whose own arrays take this much hands the freed memory back.
constexpr size_t kTrimAbove = 256 * 1024;

struct Gate {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};

Gate MakeGate(double x, double y, double bearing)
{
    Gate g{x, y, 0.0, 0.0};
    PolarToPoint(x, y, 1.0, bearing, &g.x1, &g.y1);
    return g;
}

struct Bound {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();
    double k = 1.0;

    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
};

// Adds where the line through q along u (a unit vector) crosses the two
// gates; false when the gates do not bound the positions near the line.
bool AddLine(Bound& b, double qx, double qy, double ux, double uy, const Gate& g0, const Gate& g1)
{
    const double gx0 = g0.x1 - g0.x0, gy0 = g0.y1 - g0.y0;
    const double gx1 = g1.x1 - g1.x0, gy1 = g1.y1 - g1.y0;
    const double len0 = std::hypot(gx0, gy0), len1 = std::hypot(gx1, gy1);
    // Side values along the line: a + b t at q + t u.
    const double a0 = (qx - g0.x0) * gy0 - gx0 * (qy - g0.y0);
    const double b0 = ux * gy0 - gx0 * uy;
    const double a1 = (qx - g1.x0) * gy1 - gx1 * (qy - g1.y0);
    const double b1 = ux * gy1 - gx1 * uy;
    const double sin0 = std::fabs(b0) / len0, sin1 = std::fabs(b1) / len1;
    if (!(sin0 >= kMinSine && sin1 >= kMinSine))
        return false;
    // Ahead of the first gate (v0 <= 0) and behind the second (v1 >= 0):
    // one must bound t from above and the other from below.
    const bool upper0 = b0 > 0.0;
    const bool upper1 = b1 < 0.0;
    if (upper0 == upper1)
        return false;
    const double t0 = -a0 / b0, t1 = -a1 / b1;
    b.Add(qx + t0 * ux, qy + t0 * uy);
    b.Add(qx + t1 * ux, qy + t1 * uy);
    b.k = std::max({b.k, 1.0 / sin0, 1.0 / sin1});
    return true;
}

// The box and factor of a section between its gates; false without one.
bool SectionBound(const CSection& s, const Gate& g0, const Gate& g1, Bound& b)
{
    const sSectionGeometry& g = s.GetGeometry();
    const sSectionPoint& p0 = s.GetStart();
    const sSectionPoint& p1 = s.GetEnd();
    b.Add(p0.x, p0.y);
    b.Add(p1.x, p1.y);
    if (g.length == 0.0)
        return AddLine(b, p0.x, p0.y, 0.0, 1.0, g0, g1);
    if (s.IsArc()) {
        const double r = std::fabs(g.radius);
        b.Add(g.centreX - r, g.centreY - r);
        b.Add(g.centreX + r, g.centreY + r);
        const double sb = g.startBearing * kDegToRad, eb = g.endBearing * kDegToRad;
        return AddLine(b, p0.x, p0.y, std::sin(sb), std::cos(sb), g0, g1) &&
               AddLine(b, p1.x, p1.y, std::sin(eb), std::cos(eb), g0, g1);
    }
    const double chord = std::hypot(g.dx, g.dy);
    if (!(chord > 0.0))
        return false;
    return AddLine(b, p0.x, p0.y, g.dx / chord, g.dy / chord, g0, g1);
}

bool IsFinite(const Bound& b)
{
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY) &&
           std::isfinite(b.k);
}

// A box in single precision about the index's origin, rounded outwards, so
// that it holds the box it was made from.
struct FlatBox {
    float minX, minY, maxX, maxY;
};

float Down(double v)
{
    float f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}

float Up(double v)
{
    float f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

FlatBox Enclosing(const FlatBox* first, const FlatBox* last)
{
    FlatBox b = *first;
    for (const FlatBox* p = first + 1; p < last; ++p) {
        b.minX = std::min(b.minX, p->minX);
        b.minY = std::min(b.minY, p->minY);
        b.maxX = std::max(b.maxX, p->maxX);
        b.maxY = std::max(b.maxY, p->maxY);
    }
    return b;
}

bool Intersects(const FlatBox& b, double minX, double minY, double maxX, double maxY)
{
    return b.minX <= maxX && b.maxX >= minX && b.minY <= maxY && b.maxY >= minY;
}

double SquaredDistance(const FlatBox& b, double x, double y)
{
    const double dx = std::max({static_cast<double>(b.minX) - x, 0.0, x - static_cast<double>(b.maxX)});
    const double dy = std::max({static_cast<double>(b.minY) - y, 0.0, y - static_cast<double>(b.maxY)});
    return dx * dx + dy * dy;
}

// Children a node of the trees holds; levels up to this many deep hold
// any count of sections an int32_t numbers.
constexpr uint32_t kFanout = 16;
constexpr size_t kMostLevels = 9;

} // namespace

// Each class of factor is a packed tree over one run of the boxes: its
// sections' boxes in section order (a route's neighbours lie side by side),
// then each level above of the boxes holding kFanout of the level below,
// up to a level of at most kFanout. All classes share one array of boxes
// and one of section numbers, sized once.
struct CSurveyLineSectionIndex::Impl {
    struct Level {
        uint32_t start = 0; // into boxes
        uint32_t count = 0;
    };
    struct Class {
        double factor = 0.0;
        double diagonal = 0.0; // largest box diagonal, for the rounding margin
        std::array<Level, kMostLevels> levels{};
        uint32_t depth = 0; // levels in use; 0 without sections
    };
    double originX = 0.0, originY = 0.0;
    std::array<Class, kFactors.size()> classes;
    std::vector<FlatBox> boxes;
    std::vector<int32_t> sections; // of the leaves, as boxes holds them
    std::vector<int32_t> unboxed;

    // Appends the sections of class c whose boxes meet the box given (about the origin).
    void Query(const Class& c, double minX, double minY, double maxX, double maxY, std::vector<int32_t>& out) const;
    void Nearest(const Class& c, double x, double y, unsigned count, std::vector<int32_t>& out) const;
};

void CSurveyLineSectionIndex::Impl::Query(const Class& c, double minX, double minY, double maxX, double maxY,
                                          std::vector<int32_t>& out) const
{
    if (c.depth == 0)
        return;
    // Depth first; the stack never holds more than kFanout entries a level.
    std::array<std::pair<uint32_t, uint32_t>, kFanout * kMostLevels> stack; // level, entry of the level
    size_t top = 0;
    auto visit = [&](uint32_t level, uint32_t first, uint32_t last) {
        const Level& l = c.levels[level];
        for (uint32_t j = first; j < last; ++j) {
            if (!Intersects(boxes[l.start + j], minX, minY, maxX, maxY))
                continue;
            if (level == 0)
                out.push_back(sections[l.start + j]);
            else
                stack[top++] = {level, j};
        }
    };
    visit(c.depth - 1, 0, c.levels[c.depth - 1].count);
    while (top > 0) {
        const auto [level, j] = stack[--top];
        const uint32_t below = c.levels[level - 1].count;
        visit(level - 1, j * kFanout, std::min(j * kFanout + kFanout, below));
    }
}

void CSurveyLineSectionIndex::Impl::Nearest(const Class& c, double x, double y, unsigned count,
                                            std::vector<int32_t>& out) const
{
    if (c.depth == 0 || count == 0)
        return;
    // Best first: the nearest box of what is open next, a leaf once it is nearest.
    struct Open {
        double distance;
        uint32_t level;
        uint32_t entry;
        bool operator>(const Open& o) const { return distance > o.distance; }
    };
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    auto push = [&](uint32_t level, uint32_t first, uint32_t last) {
        const Level& l = c.levels[level];
        for (uint32_t j = first; j < last; ++j)
            open.push({SquaredDistance(boxes[l.start + j], x, y), level, j});
    };
    push(c.depth - 1, 0, c.levels[c.depth - 1].count);
    while (!open.empty()) {
        const Open o = open.top();
        open.pop();
        if (o.level == 0) {
            out.push_back(sections[c.levels[0].start + o.entry]);
            if (--count == 0)
                return;
            continue;
        }
        push(o.level - 1, o.entry * kFanout, std::min(o.entry * kFanout + kFanout, c.levels[o.level - 1].count));
    }
}

CSurveyLineSectionIndex::CSurveyLineSectionIndex(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

CSurveyLineSectionIndex::~CSurveyLineSectionIndex() = default;

std::shared_ptr<const CSurveyLineSectionIndex> CSurveyLineSectionIndex::Build(const std::vector<CSection>& sections)
{
    const size_t n = sections.size();
    if (n < static_cast<size_t>(kMinSections))
        return nullptr;
    // The gates as the search over all sections has them: the first start
    // gate, the joints, the last end gate.
    auto gate = [&sections, n](size_t i) {
        if (i == 0)
            return MakeGate(sections[0].GetStart().x, sections[0].GetStart().y,
                            sections[0].GetGeometry().startBearing + 90.0);
        const CSection& before = sections[i - 1];
        if (i == n)
            return MakeGate(before.GetEnd().x, before.GetEnd().y, before.GetGeometry().endBearing + 90.0);
        return MakeGate(before.GetEnd().x, before.GetEnd().y, before.GetJointGateBearing(sections[i]));
    };
    auto finite = [](const Gate& g) {
        return std::isfinite(g.x0) && std::isfinite(g.y0) && std::isfinite(g.x1) && std::isfinite(g.y1);
    };

    auto impl = std::make_unique<Impl>();
    impl->originX = sections.front().GetStart().x;
    impl->originY = sections.front().GetStart().y;
    // Each section's class (kFactors.size() for none) and box, in section order.
    const auto none = static_cast<unsigned char>(kFactors.size());
    std::vector<unsigned char> classOf(n, none);
    std::vector<FlatBox> boxOf(n);
    std::array<uint32_t, kFactors.size()> counts{};
    Gate g0 = gate(0);
    if (!finite(g0))
        return nullptr;
    for (size_t i = 0; i < n; ++i) {
        const Gate g1 = gate(i + 1);
        if (!finite(g1))
            return nullptr;
        Bound b;
        const bool bounded = SectionBound(sections[i], g0, g1, b);
        g0 = g1;
        if (!IsFinite(b))
            return nullptr;
        size_t c = 0;
        while (c + 1 < kFactors.size() && b.k > kFactors[c])
            ++c;
        if (!bounded || b.k > kFactors[c]) {
            impl->unboxed.push_back(static_cast<int32_t>(i));
            continue;
        }
        classOf[i] = static_cast<unsigned char>(c);
        boxOf[i] = {Down(b.minX - impl->originX), Down(b.minY - impl->originY), Up(b.maxX - impl->originX),
                    Up(b.maxY - impl->originY)};
        ++counts[c];
        impl->classes[c].diagonal = std::max(impl->classes[c].diagonal, std::hypot(b.maxX - b.minX, b.maxY - b.minY));
    }
    // Examined by every search, too many of them leave nothing to gain.
    if (impl->unboxed.size() > n / 4)
        return nullptr;
    impl->unboxed.shrink_to_fit();

    // The leaves of every class, then the levels above each.
    size_t total = 0, leaves = 0;
    for (size_t c = 0; c < kFactors.size(); ++c) {
        leaves += counts[c];
        for (size_t k = counts[c]; k > 0; k = k > kFanout ? (k + kFanout - 1) / kFanout : 0)
            total += k;
    }
    impl->boxes.resize(total);
    impl->sections.resize(leaves);
    uint32_t at = 0;
    for (size_t c = 0; c < kFactors.size(); ++c) {
        Impl::Class& cls = impl->classes[c];
        cls.factor = kFactors[c];
        cls.levels[0] = {at, counts[c]};
        cls.depth = counts[c] > 0 ? 1 : 0;
        at += counts[c];
    }
    std::array<uint32_t, kFactors.size()> next{};
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = classOf[i];
        if (c == none)
            continue;
        const uint32_t slot = impl->classes[c].levels[0].start + next[c]++;
        impl->boxes[slot] = boxOf[i];
        impl->sections[slot] = static_cast<int32_t>(i);
    }
    for (Impl::Class& cls : impl->classes) {
        while (cls.depth > 0 && cls.levels[cls.depth - 1].count > kFanout) {
            const Impl::Level below = cls.levels[cls.depth - 1];
            const Impl::Level level{at, (below.count + kFanout - 1) / kFanout};
            for (uint32_t j = 0; j < level.count; ++j) {
                const FlatBox* first = impl->boxes.data() + below.start + j * kFanout;
                impl->boxes[level.start + j] = Enclosing(first, first + std::min(kFanout, below.count - j * kFanout));
            }
            cls.levels[cls.depth++] = level;
            at += level.count;
        }
    }
    // The build's own arrays go back to the system rather than stay with
    // the allocator: a long line is built once and steered by for hours.
    const size_t scratch = n * (sizeof(unsigned char) + sizeof(FlatBox));
    classOf = {};
    boxOf = {};
    if (scratch >= kTrimAbove)
        malloc_trim(0);
    return std::shared_ptr<const CSurveyLineSectionIndex>(new CSurveyLineSectionIndex(std::move(impl)));
}

void CSurveyLineSectionIndex::Query(double x, double y, double value, std::vector<int32_t>& out) const
{
    for (const Impl::Class& c : m->classes) {
        if (c.depth == 0)
            continue;
        const double reach = c.factor * (value * (1.0 + 1e-4) + 1e-7 * c.diagonal) + 1e-3;
        // Taken about the origin as the boxes are, which keeps their order.
        m->Query(c, (x - reach) - m->originX, (y - reach) - m->originY, (x + reach) - m->originX,
                 (y + reach) - m->originY, out);
    }
}

void CSurveyLineSectionIndex::Nearest(double x, double y, unsigned count, std::vector<int32_t>& out) const
{
    for (const Impl::Class& c : m->classes)
        m->Nearest(c, x - m->originX, y - m->originY, count, out);
}

const std::vector<int32_t>& CSurveyLineSectionIndex::Unboxed() const
{
    return m->unboxed;
}

size_t CSurveyLineSectionIndex::GetBytes() const
{
    return sizeof(*this) + sizeof(Impl) + m->unboxed.capacity() * sizeof(int32_t) +
           m->boxes.capacity() * sizeof(FlatBox) + m->sections.capacity() * sizeof(int32_t);
}
