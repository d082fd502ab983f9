#pragma once
// Boolean operations on areas: one scanbeam sweep (of the Vatti kind) for all four.
//
// Each operand counts by its even-odd region (the points enclosed by an odd number of its
// rings); hole flags and ring orientation of the operands are not read. The result's rings
// hold at least 3 vertices and never visit a point twice; outer rings run clockwise and
// holes counter-clockwise (y upwards). Vertex order and orientation are part of the
// contract: callers compare results ring by ring.
//
// Malformed input (a coordinate that is not finite, or rings that leave the sweep without
// the contour a vertex needs) throws Hvl::cg::error with the text
// "malformed area given as input to area binary operation"; the result then keeps what it
// held on entry.

#include "cad/cg/area.h"

namespace Hvl::cg {

enum area_operation : int {
    area_op_intersection = 0,
    area_op_difference = 1,
    area_op_symmetric_difference = 2,
    area_op_union = 3,
};

inline constexpr const char* malformed_area_text = "malformed area given as input to area binary operation";

// The result may be the same object as either operand or both: the operands are read
// completely before the result is written.
void area_binary_operation(int code, const area& subject, const area& clip, area& result);

area area_intersection(const area& a, const area& b);
area area_difference(const area& a, const area& b);
area area_symmetric_difference(const area& a, const area& b);
area area_union(const area& a, const area& b);

// False when either area has no rings; otherwise whether the intersection has a ring.
bool areas_intersect(const area& a, const area& b);

} // namespace Hvl::cg
