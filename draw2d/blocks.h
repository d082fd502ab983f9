#pragma once
// Block definitions in CAD models: a hidden group named "%%b_" + name holds a symbol once;
// a point whose `blkn` names it places the symbol, turned by `blka` and scaled by `blks`.

#include <string>

#include "cad/primitives.h"

namespace Hvl::cad::draw2d
{

extern const std::string block_prefix; // "%%b_"

// block_prefix followed by the definition's own name.
std::string block_definition_name(const std::string& definition_name);
// The primitive's text attribute `name`, or one shared empty string when it has none.
const std::string& name_of(const cad::primitive& p);
// A group whose name is the prefix (letter case counts) and at least one more character.
bool is_block_definition(const cad::primitive& p);
// An empty hidden group named after the definition; the caller adds the symbol's content.
cad::group make_block_definition(const std::string& definition_name);
// Appends a reference point to the group (which owns it); `blka` only when the angle is not 0,
// `blks` only when the scale is not 1.
cad::point_3d* add_block_reference(cad::group& parent, const vertex3d<double, double>& position,
                                   const std::string& definition_name, double angle, double scale);

} // namespace Hvl::cad::draw2d
