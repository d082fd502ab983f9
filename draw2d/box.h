#pragma once
// The extent of display primitives and views.

#include <iterator>
#include <limits>
#include <vector>

#include "cad/vertex.h"

namespace Hvl::cad::draw2d {

// A box with x_max < x_min or y_max < y_min has no extent. All four zero stands for
// "not measured yet": the bounding-box visitor replaces it, the renderer lets it pass.
struct box {
    double x_min = 0.0;
    double y_min = 0.0;
    double x_max = 0.0;
    double y_max = 0.0;

    friend constexpr bool operator==(const box&, const box&) = default;
};

inline constexpr box empty_box{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};

constexpr bool is_zero(const box& b)
{
    return b.x_min == 0.0 && b.y_min == 0.0 && b.x_max == 0.0 && b.y_max == 0.0;
}

// (x_min, y_min), (x_max, y_min), (x_max, y_max), (x_min, y_max).
template <class OutputIterator>
OutputIterator corners(const box& b, OutputIterator out)
{
    *out++ = vertex<double>(b.x_min, b.y_min);
    *out++ = vertex<double>(b.x_max, b.y_min);
    *out++ = vertex<double>(b.x_max, b.y_max);
    *out++ = vertex<double>(b.x_min, b.y_max);
    return out;
}

inline std::vector<vertex<double>> corners(const box& b)
{
    std::vector<vertex<double>> out;
    out.reserve(4);
    corners(b, std::back_inserter(out));
    return out;
}

// Plain minimum and maximum, no rule for the zero box.
inline void include(box& b, const vertex<double>& p)
{
    if (p.x < b.x_min)
        b.x_min = p.x;
    if (p.y < b.y_min)
        b.y_min = p.y;
    if (p.x > b.x_max)
        b.x_max = p.x;
    if (p.y > b.y_max)
        b.y_max = p.y;
}

// The box of a sequence of points (anything with x and y); empty_box for none.
template <class Iterator>
box box_of(Iterator first, Iterator last)
{
    box b = empty_box;
    for (; first != last; ++first)
        include(b, vertex<double>(first->x, first->y));
    return b;
}

} // namespace Hvl::cad::draw2d
