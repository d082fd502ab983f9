/*
 * Measures closed rings, orients them, tests points against them and assigns holes to outer rings.
 * The area methods loop over their rings and lean on the free ring functions: signed area gives
 * size and direction, the boundary and ray tests give membership. split_area_into uses contains to
 * choose the part for a hole, so a change in the ring tests reaches the split as well.
 */
#include "cad/cg/area.h"

#include <algorithm>
#include <cmath>

namespace Hvl::cg {

double ring_signed_area(const area_ring& ring)
{
    const std::size_t n = ring.size();
    if (n < 3)
        return 0.0;
    // The summation order is fixed (inner vertices, then the last, then the first) so that
    // every caller sees the same rounding.
    double sum = 0.0;
    // For the square (0,0), (1,0), (1,1), (0,1) the two inner vertices add 1 each, the last and
    // the first add 0, and half of 2 gives area 1.
    for (std::size_t i = 1; i + 1 < n; ++i)
        sum += ring[i].x * (ring[i + 1].y - ring[i - 1].y);
    sum += ring[n - 1].x * (ring[0].y - ring[n - 2].y);
    sum += ring[0].x * (ring[1].y - ring[n - 1].y);
    return sum / 2.0;
}

bool is_outer_ring(const area_ring& ring)
{
    return !ring.hole;
}

void reverse_ring(area_ring& ring)
{
    std::reverse(ring.begin(), ring.end());
}

bool on_ring_boundary(const vertex<double>& p, const area_ring& ring)
{
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const vertex<double>& a = ring[i];
        const vertex<double>& b = ring[(i + 1) % n];
        if (p == a)
            return true;
        const double lo = std::min(a.y, b.y);
        const double hi = std::max(a.y, b.y);
        if (p.y < lo || p.y > hi)
            continue;
        if (a.y == b.y) {
            // Horizontal at the point's height (the range check put it there).
            if (p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x))
                return true;
            continue;
        }
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x == p.x)
            return true;
    }
    return false;
}

// Counts the edges that pass to the left of the point at its height; an odd count means inside.
bool ring_strictly_contains(const vertex<double>& p, const area_ring& ring)
{
    const std::size_t n = ring.size();
    bool inside = false;
    for (std::size_t i = 0; i < n; ++i) {
        const vertex<double>& a = ring[i];
        const vertex<double>& b = ring[(i + 1) % n];
        const bool horizontal_here = a.y == p.y && b.y == p.y;
        if (horizontal_here && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x))
            return false;
        if ((a.y > p.y && b.y > p.y) || (a.y < p.y && b.y < p.y))
            continue;
        // An edge with equal end heights gets this far only when it lies at the point's height,
        // and it must not reach the division.
        const double x = a.y == b.y ? a.x : a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
        if (x == p.x)
            return false;
        if (horizontal_here)
            continue;
        // A vertex at the point's height counts for the edge whose upper end it is.
        if (x < p.x && p.y != std::min(a.y, b.y))
            inside = !inside;
    }
    return inside;
}

double area::total_area() const
{
    double sum = 0.0;
    for (const area_ring& ring : *this) {
        const double a = std::fabs(ring_signed_area(ring));
        sum += ring.hole ? -a : a;
    }
    return sum;
}

// A boundary point with a false flag turns the state as if it were inside the ring. With a true
// flag the strict test decides, and that refuses boundary points.
bool area::contains_even_odd(const vertex<double>& p, bool outer_flag, bool hole_flag) const
{
    bool state = false;
    for (const area_ring& ring : *this) {
        const bool flag = ring.hole ? hole_flag : outer_flag;
        if (!flag && on_ring_boundary(p, ring)) {
            state = !state;
            continue;
        }
        if (ring_strictly_contains(p, ring))
            state = !state;
    }
    return state;
}

// An inverted unit square has total area -1: the point (5,5) lies in no ring, the count gives
// false, and the answer is turned to true.
bool area::contains(const vertex<double>& p, bool outer_flag, bool hole_flag) const
{
    if (empty())
        return false;
    const bool state = contains_even_odd(p, outer_flag, hole_flag);
    return total_area() < 0.0 ? !state : state;
}

area& area::normalize_orientation()
{
    for (area_ring& ring : *this) {
        const double a = ring_signed_area(ring);
        if ((ring.hole && a > 0.0) || (!ring.hole && a < 0.0))
            reverse_ring(ring);
    }
    return *this;
}

area& area::invert()
{
    for (area_ring& ring : *this) {
        reverse_ring(ring);
        ring.hole = !ring.hole;
    }
    return *this;
}

area area::inverted() const
{
    area copy = *this;
    copy.invert();
    return copy;
}

void split_area_into(const area& a, std::vector<area>& parts)
{
    // Parts present before the call are neither sorted nor searched.
    const std::size_t first = parts.size();
    for (const area_ring& ring : a)
        if (is_outer_ring(ring)) {
            area part;
            part.push_back(ring);
            parts.push_back(std::move(part));
        }
    if (parts.size() == first)
        return;
    // Signed areas are compared, so clockwise outer rings, being negative, come smallest first: -1
    // stands before -100. Equal areas keep their input order.
    std::stable_sort(parts.begin() + static_cast<std::ptrdiff_t>(first), parts.end(),
                     [](const area& l, const area& r) { return ring_signed_area(l.front()) > ring_signed_area(r.front()); });
    for (const area_ring& ring : a) {
        if (is_outer_ring(ring))
            continue;
        // The last part is the fallback, so the loop below does not test it.
        std::size_t target = parts.size() - 1;
        // A hole without vertices has no point to test; it goes to the last part.
        if (!ring.empty())
            for (std::size_t i = first; i + 1 < parts.size(); ++i)
                if (parts[i].contains(ring.front(), false, false)) {
                    target = i;
                    break;
                }
        parts[target].push_back(ring);
    }
}

std::vector<area> split_area(const area& a)
{
    std::vector<area> parts;
    split_area_into(a, parts);
    return parts;
}

} // namespace Hvl::cg
