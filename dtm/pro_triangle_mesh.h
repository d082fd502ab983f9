// The triangle mesh of a PRO layer's DTM, rebuilt from the engine's link
// graph: the graph is walked from a start point, each point's neighbours are
// ordered by direction, and every pair of angularly consecutive neighbours
// that are linked to each other gives a triangle with the point, found once
// from its smallest-numbered corner. A pair whose turn (in ascending
// direction) is half a turn or more spans the outside of the DTM at a hull
// point and gives no triangle.
#pragma once

#include "cad/primitives.h"

#include <string>
#include <vector>

class CTMProjectFile;

namespace Hvl::geo2 {
class transform;
}

namespace Hvl::cad::pro {

// The attributes the mesh's group carries, which the layer reader sets too.
inline constexpr attribute_code lcol_code = four_cc("lcol");
inline constexpr attribute_code name_code = four_cc("name");
inline constexpr attribute_code text_code = four_cc("text");

// The mesh, appended to the layer group with lcol, name and text set, of the
// DTM of the layer (index) in the link graph of the engine's current DTM,
// walked from the start point (a point number) and from every point of the
// layer that walk did not reach; null, and the group unchanged, when no
// point has links. The records of the mesh's points without a name (or
// whose description cannot be read) are appended to skip_records. The
// caller holds the project's context guard.
triangle_mesh* read_triangle_mesh(CTMProjectFile& project, int layer_index, int start_point, group& layer,
                                  const std::string& name, const color& colour, const Hvl::geo2::transform& transform,
                                  std::vector<int>& skip_records);

} // namespace Hvl::cad::pro
