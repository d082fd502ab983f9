#pragma once
// Planar areas: a flat list of closed rings, each an outer ring or a hole, with their
// measures, orientation handling, point-in-area tests and the split into parts.
//
// Rings close implicitly (the first vertex is not repeated at the end) and may hold any
// number of vertices; rings under 3 vertices have area 0 but still take part in the point
// tests. Nothing records which hole lies in which outer ring: the hole flag alone says how
// a ring counts. Every comparison in the point tests is exact; there is no tolerance.

#include <cstddef>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/vertex.h"

namespace Hvl::cg {

// The one error type of the computational-geometry functions; the texts are fixed.
class error : public std::runtime_error {
public:
    explicit error(const std::string& what) : std::runtime_error(what) {}
};

// One ring of an area: its vertices in order and whether it is a hole.
struct area_ring : std::vector<vertex<double>> {
    bool hole = false;

    area_ring() = default;
    area_ring(std::vector<vertex<double>> vertices, bool is_hole)
        : std::vector<vertex<double>>(std::move(vertices)), hole(is_hole)
    {
    }
};

// Rings are kept in the order they were added; no operation here reorders them.
class area : public std::vector<area_ring> {
public:
    using edge = area_ring;
    using std::vector<area_ring>::vector;

    // Visits the vertices of every ring in order, passing over empty rings.
    class vertex_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = vertex<double>;
        using difference_type = std::ptrdiff_t;
        using pointer = const vertex<double>*;
        using reference = const vertex<double>&;

        vertex_iterator() = default;
        vertex_iterator(std::vector<area_ring>::const_iterator ring, std::vector<area_ring>::const_iterator end)
            : ring_(ring), end_(end)
        {
            skip_empty();
        }
        reference operator*() const { return *vertex_; }
        pointer operator->() const { return &*vertex_; }
        vertex_iterator& operator++()
        {
            if (++vertex_ == ring_->end()) {
                ++ring_;
                skip_empty();
            }
            return *this;
        }
        vertex_iterator operator++(int)
        {
            vertex_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const vertex_iterator& a, const vertex_iterator& b)
        {
            if (a.ring_ != b.ring_)
                return false;
            return a.ring_ == a.end_ || a.vertex_ == b.vertex_;
        }

    private:
        void skip_empty()
        {
            while (ring_ != end_ && ring_->empty())
                ++ring_;
            if (ring_ != end_)
                vertex_ = ring_->begin();
        }
        std::vector<area_ring>::const_iterator ring_{};
        std::vector<area_ring>::const_iterator end_{};
        area_ring::const_iterator vertex_{};
    };

    // Total area: outer rings add their absolute signed area, holes subtract theirs. A
    // negative total marks an area that the point test treats as the complement of its rings.
    double total_area() const;
    bool has_nonnegative_area() const { return total_area() >= 0.0; }

    // A false flag makes the boundary of that kind of ring belong to the ring's own region;
    // a true flag makes it belong to neither side of that ring's count.
    bool contains(const vertex<double>& p, bool outer_flag, bool hole_flag) const;
    // As contains, without turning the answer over for a negative total area.
    bool contains_even_odd(const vertex<double>& p, bool outer_flag, bool hole_flag) const;

    // Outer rings counter-clockwise, holes clockwise (y upwards); rings of area 0 stay.
    area& normalize_orientation();
    // Every ring reversed and its hole flag flipped; the ring order stays.
    area& invert();
    area inverted() const;

    vertex_iterator vertices_begin() const { return vertex_iterator(begin(), end()); }
    vertex_iterator vertices_end() const { return vertex_iterator(end(), end()); }
};

// Half the shoelace sum, positive for a counter-clockwise ring; 0 under 3 vertices.
double ring_signed_area(const area_ring& ring);
bool is_outer_ring(const area_ring& ring);
// The point lies exactly on the ring's boundary (vertices and edges, ends included).
bool on_ring_boundary(const vertex<double>& p, const area_ring& ring);
// Even-odd ray count; a point on the boundary is not strictly inside.
bool ring_strictly_contains(const vertex<double>& p, const area_ring& ring);
void reverse_ring(area_ring& ring);

// One part per outer ring, largest signed area first, each hole given to the first part
// that holds its first vertex (the last part otherwise). Holes only give no parts.
std::vector<area> split_area(const area& a);
void split_area_into(const area& a, std::vector<area>& parts);

} // namespace Hvl::cg
