#pragma once
// Small operations on drawings: CAD lines and area rings as survey lines and back, and two
// tidy-ups of a group's children.

#include <vector>

#include "cad/primitives.h"
#include "cad/survey_line_geometry.h" // line_from_survey_line
#include "geometry/SurveyLine.h"

namespace Hvl::cad {

// The pieces of the line, in order, as one open survey line (no names, record number or
// colour). A line without pieces gives an empty survey line.
CSurveyLine survey_line_from_line(const line& l);

// One closed survey line per ring, in ring order, named "outer edge" or "inner edge" by the
// ring's inner flag, with an empty file name, record number 0 and colour 0.
std::vector<CSurveyLine> survey_lines_from_area(const area& a);

// Gives later children that repeat an earlier child's name (an absent name counts as the
// empty one) the name + "_1", "_2" ... in order. A new name that some child already
// carries, or that an earlier renaming gave out, is passed over for the next number, so
// that no two children end up sharing a name.
void make_child_names_unique(group& g);

// Moves every direct child that is not a group, in order, into a new group named
// "Recovery Layer", which becomes the last child (also when nothing was moved).
void move_loose_primitives_to_layer(group& g);

} // namespace Hvl::cad
