#pragma once
// Growing, shrinking and cleaning areas in place. Both operations end with a union of the
// area with itself, which resolves the overlaps and self-crossings their vertex moves make;
// its error (Hvl::cg::error, "malformed area given as input to area binary operation")
// reaches the caller unchanged.

#include <cmath>
#include <iterator>

#include "cad/cg/area.h"

namespace Hvl::cg {

// The factor by which a corner moves along its bisector is d / cos(h), h the half turn.
// A ring that turns back on itself (cos h near 0) would throw that corner without bound, so
// the move is clipped at 10 |d|; every corner turning by less than about 168.5 degrees
// moves exactly by the mitre.
inline double mitre_factor(double d, double cos_half_turn)
{
    constexpr double min_cos = 0.1;
    if (std::fabs(cos_half_turn) < min_cos)
        return std::signbit(cos_half_turn) ? -d / min_cos : d / min_cos;
    return d / cos_half_turn;
}

// One offset vertex for corner c between p and n: both adjacent edges end up parallel to
// their old lines at distance d, to the right of the direction of travel.
vertex<double> offset_corner(const vertex<double>& p, const vertex<double>& c, const vertex<double>& n, double d);

// Writes one offset vertex per vertex of [first, last) to out, which may be first itself;
// a ring of fewer than 3 vertices writes nothing. Returns the end of what was written.
template <class ForwardIt, class OutIt>
OutIt offset_ring(ForwardIt first, ForwardIt last, OutIt out, double d)
{
    if (std::distance(first, last) < 3)
        return out;
    // Neighbours are read at their old positions, so the first vertex and the previous one
    // are kept aside before the destination overwrites them.
    const vertex<double> first_old = *first;
    ForwardIt last_it = first;
    for (ForwardIt it = std::next(first); it != last; ++it)
        last_it = it;
    vertex<double> prev_old = *last_it;
    for (ForwardIt it = first; it != last; ++it) {
        const vertex<double> c = *it;
        ForwardIt nx = std::next(it);
        const vertex<double> n = nx == last ? first_old : *nx;
        *out = offset_corner(prev_old, c, n, d);
        ++out;
        prev_old = c;
    }
    return out;
}

// Normalises the orientation, offsets every ring by d (positive grows the area) and unites
// the area with itself.
void offset_area(area& a, double d);

// Inserts into every ring edge the area's vertices that lie within tol of the edge and
// farther than tol from both its ends, nearest to the edge start first.
void insert_near_vertices(area& a, double tol);

// insert_near_vertices, then removes vertices of (near) zero triangle area with their
// neighbours while a ring keeps more than 3, then unites the area with itself.
void clean_area(area& a, double tol);

} // namespace Hvl::cg
