#pragma once
// Survey lines and CAD geometry: a survey line's straight and arc sections as the pieces of
// a CAD line, and the pieces of lines and area rings collected back into survey lines.
//
// The survey-line data travel as three per-vertex double arrays: 'vxmp' (the KP of the
// vertex), 'zma1' and 'zma2' (the section's two values).

#include <cstdint>
#include <vector>

#include "cad/attributes.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/visitor.h"
#include "geometry/SurveyLine.h"

namespace Hvl::cad {

inline constexpr attribute_code kp_array_code = four_cc("vxmp");
inline constexpr attribute_code value1_array_code = four_cc("zma1");
inline constexpr attribute_code value2_array_code = four_cc("zma2");

// A new line (id 0, no attributes) whose pieces are the sections of the survey line:
// straight runs as 3-D polylines, arcs as 3-D arcs. A line without sections has no pieces.
// The caller names, colours and numbers it.
line line_from_survey_line(const CSurveyLine& survey_line);

namespace geom {

// One collected point. radius is non-zero only on the point that starts an arc (positive
// for a clockwise arc); full_circle is 1 only for the point standing for a whole circle.
struct sSurveyLinePoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double kp = 0.0;
    double radius = 0.0;
    double value1 = 0.0;
    double value2 = 0.0;
    std::uint32_t full_circle = 0;
};

// Collects the vertices of the polylines and arcs it visits; splines and elliptical arcs add
// nothing. Visit the pieces in drawing order, then make the survey line.
class surveyline_visitor : public visitor {
public:
    using visitor::visit;
    void visit(const arc_3d& a) override;
    void visit(const arc& a) override;
    void visit(const line_3d& l) override;
    void visit(const line& l) override;

    // Appends p, or lets it replace the previous point when the two lie closer than about
    // 0.00316 (squared 3-D distance below 1e-5), so pieces that meet end to start give
    // their common point once, with the later piece's values.
    void add_point(const sSurveyLinePoint& p);

    // out becomes the survey line of the points: none gives an empty line; a lone full
    // circle a point line at its centre with the circle's signed radius (any other lone
    // point an empty line); two or more one section per consecutive pair, with close an
    // extra one back to the first point. Sections without length are dropped. Names,
    // record number and colour are left to the caller.
    void make_survey_line(CSurveyLine& out, bool close) const;

    std::vector<sSurveyLinePoint> points;
};

} // namespace geom
} // namespace Hvl::cad
