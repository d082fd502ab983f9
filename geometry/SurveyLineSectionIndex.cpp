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

#include "geometry/PlaneGeometry.h"
#include "geometry/Section.h"

#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace
{

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Value = std::pair<Box, int32_t>;

// Counts what the trees allocate, for the index's size.
template <class T>
struct CountingAllocator {
    using value_type = T;
    std::atomic<long long>* bytes;

    explicit CountingAllocator(std::atomic<long long>* counter) : bytes(counter) {}
    template <class U>
    CountingAllocator(const CountingAllocator<U>& other) : bytes(other.bytes)
    {
    }
    T* allocate(std::size_t n)
    {
        bytes->fetch_add(static_cast<long long>(n * sizeof(T)), std::memory_order_relaxed);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
        bytes->fetch_sub(static_cast<long long>(n * sizeof(T)), std::memory_order_relaxed);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const CountingAllocator<U>& other) const
    {
        return bytes == other.bytes;
    }
    template <class U>
    bool operator!=(const CountingAllocator<U>& other) const
    {
        return bytes != other.bytes;
    }
};

using Tree = bgi::rtree<Value, bgi::linear<16>, bgi::indexable<Value>, bgi::equal_to<Value>, CountingAllocator<Value>>;

// The factors of the trees: a section goes into the first that holds its k.
constexpr std::array<double, 4> kFactors = {1.5, 4.0, 16.0, 64.0};
constexpr double kMinSine = 1.0 / 64.0;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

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

} // namespace

struct CSurveyLineSectionIndex::Impl {
    std::atomic<long long> bytes{0};
    struct Class {
        double factor = 0.0;
        double diagonal = 0.0; // largest box diagonal, for the rounding margin
        std::unique_ptr<Tree> tree;
    };
    std::array<Class, kFactors.size()> classes;
    std::vector<int32_t> unboxed;
};

CSurveyLineSectionIndex::CSurveyLineSectionIndex(std::unique_ptr<Impl> impl) : m(std::move(impl)) {}

CSurveyLineSectionIndex::~CSurveyLineSectionIndex() = default;

std::shared_ptr<const CSurveyLineSectionIndex> CSurveyLineSectionIndex::Build(const std::vector<CSection>& sections)
{
    const size_t n = sections.size();
    if (n < static_cast<size_t>(kMinSections))
        return nullptr;
    // The gates as the search over all sections has them: the first start
    // gate, the joints, the last end gate.
    std::vector<Gate> gates(n + 1);
    const CSection& first = sections.front();
    gates[0] = MakeGate(first.GetStart().x, first.GetStart().y, first.GetGeometry().startBearing + 90.0);
    for (size_t i = 1; i < n; ++i)
        gates[i] = MakeGate(sections[i - 1].GetEnd().x, sections[i - 1].GetEnd().y,
                            sections[i - 1].GetJointGateBearing(sections[i]));
    const CSection& last = sections.back();
    gates[n] = MakeGate(last.GetEnd().x, last.GetEnd().y, last.GetGeometry().endBearing + 90.0);
    for (const Gate& g : gates)
        if (!(std::isfinite(g.x0) && std::isfinite(g.y0) && std::isfinite(g.x1) && std::isfinite(g.y1)))
            return nullptr;

    auto impl = std::make_unique<Impl>();
    std::array<std::vector<Value>, kFactors.size()> values;
    for (size_t i = 0; i < n; ++i) {
        Bound b;
        if (!SectionBound(sections[i], gates[i], gates[i + 1], b)) {
            if (!IsFinite(b))
                return nullptr;
            impl->unboxed.push_back(static_cast<int32_t>(i));
            continue;
        }
        if (!IsFinite(b))
            return nullptr;
        size_t c = 0;
        while (c + 1 < kFactors.size() && b.k > kFactors[c])
            ++c;
        if (b.k > kFactors[c]) {
            impl->unboxed.push_back(static_cast<int32_t>(i));
            continue;
        }
        values[c].emplace_back(Box(Point(b.minX, b.minY), Point(b.maxX, b.maxY)), static_cast<int32_t>(i));
        impl->classes[c].diagonal = std::max(impl->classes[c].diagonal, std::hypot(b.maxX - b.minX, b.maxY - b.minY));
    }
    // Examined by every search, too many of them leave nothing to gain.
    if (impl->unboxed.size() > n / 4)
        return nullptr;
    impl->unboxed.shrink_to_fit();
    for (size_t c = 0; c < kFactors.size(); ++c) {
        impl->classes[c].factor = kFactors[c];
        if (values[c].empty())
            continue;
        // Packed at once: full nodes, the least memory.
        impl->classes[c].tree =
            std::make_unique<Tree>(values[c].begin(), values[c].end(), bgi::linear<16>(), bgi::indexable<Value>(),
                                   bgi::equal_to<Value>(), CountingAllocator<Value>(&impl->bytes));
    }
    return std::shared_ptr<const CSurveyLineSectionIndex>(new CSurveyLineSectionIndex(std::move(impl)));
}

void CSurveyLineSectionIndex::Query(double x, double y, double value, std::vector<int32_t>& out) const
{
    auto append = boost::make_function_output_iterator([&out](const Value& v) { out.push_back(v.second); });
    for (const Impl::Class& c : m->classes) {
        if (!c.tree)
            continue;
        const double reach = c.factor * (value * (1.0 + 1e-4) + 1e-7 * c.diagonal) + 1e-3;
        c.tree->query(bgi::intersects(Box(Point(x - reach, y - reach), Point(x + reach, y + reach))), append);
    }
}

void CSurveyLineSectionIndex::Nearest(double x, double y, unsigned count, std::vector<int32_t>& out) const
{
    auto append = boost::make_function_output_iterator([&out](const Value& v) { out.push_back(v.second); });
    for (const Impl::Class& c : m->classes)
        if (c.tree)
            c.tree->query(bgi::nearest(Point(x, y), count), append);
}

const std::vector<int32_t>& CSurveyLineSectionIndex::Unboxed() const
{
    return m->unboxed;
}

size_t CSurveyLineSectionIndex::GetBytes() const
{
    size_t bytes = sizeof(*this) + sizeof(Impl) + m->unboxed.capacity() * sizeof(int32_t);
    for (const Impl::Class& c : m->classes)
        if (c.tree)
            bytes += sizeof(Tree);
    return bytes + static_cast<size_t>(std::max(0LL, m->bytes.load(std::memory_order_relaxed)));
}
