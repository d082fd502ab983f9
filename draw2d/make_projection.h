#pragma once
// A CAD model as a display drawing: every position through a point function, the CAD
// attributes (colours, widths, styles, fonts, icons, blocks, radii, colour scales) handed
// down from group to group into the display primitives.
//
// Geographic models hold degrees (longitude in x, latitude in y); radii are metres.

#include <cstdint>
#include <memory>
#include <string>

#include "cad/primitives.h"
#include "draw2d/geometry_projection.h"
#include "draw2d/model.h"
#include "draw2d/visitor.h"

namespace Hvl::cad::draw2d
{

// Null when the root is hidden (and show_hidden is false) or makes nothing. An empty
// projection is the identity. Exceptions of the projection pass through, so do those of a
// colour scale that does not parse and of a valued line under an empty scale.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, bool show_hidden, bool geographic,
                                           const std::string& unit);
// Tells tandem of every line, circle and area made; hidden objects are skipped.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, tandem_visitor& tandem, bool geographic,
                                           const std::string& unit, bool arcs_as_lines);
// Radius circles of points as geodesic circles of radius times radius_scale.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, std::int32_t icon_placement, bool show_hidden,
                                           bool geographic, const std::string& unit, double radius_scale);

} // namespace Hvl::cad::draw2d
