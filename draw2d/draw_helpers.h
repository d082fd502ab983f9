#pragma once
// Small helpers several sources of the drawing library share; not for other code.

#include "cad/primitives.h"
#include "cad/vertex.h"

#include <cstdint>

namespace Hvl::cad::draw2d::detail {

inline double squared_distance(const vertex<double>& p, const vertex<double>& q)
{
    return (q.x - p.x) * (q.x - p.x) + (q.y - p.y) * (q.y - p.y);
}

inline double double_or(const cad::primitive& p, attribute_code code, double fallback)
{
    return p.get_double_attribute(code, fallback);
}

inline std::int32_t int_or(const cad::primitive& p, attribute_code code, std::int32_t fallback)
{
    return p.get_int_attribute(code, fallback);
}

} // namespace Hvl::cad::draw2d::detail
