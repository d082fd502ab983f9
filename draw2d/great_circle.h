#pragma once
// Forward intersection of two great circles on the unit sphere.

#include "cad/vertex.h"

namespace Hvl::cad::draw2d {

// p1, p2: (longitude, latitude) in radians; courses in radians clockwise from north.
// The point where the great circles along the courses meet, reached going forwards from p1;
// its longitude is not brought back into any range. Identical points give p1.
// Throws Hvl::geo2::geo_error when the circles coincide ("infinite intersection point"), when
// the forward directions disagree, or when p1 and p2 are antipodal, where the circles meet at
// both points ("ambiguous intersection point").
vertex<double> intersect_great_circles(const vertex<double>& p1, double course1, const vertex<double>& p2,
                                       double course2);

} // namespace Hvl::cad::draw2d
